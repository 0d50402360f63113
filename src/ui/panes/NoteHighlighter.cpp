// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/NoteHighlighter.h"

#include <QPlainTextEdit>

#include "text/NoteLinks.h"

// Formats the links of each text block Qt hands over, attached to the editor's own document and
// keeping the editor for its palette, which is read anew for every block with a colon.
NoteHighlighter::NoteHighlighter(QPlainTextEdit& editor)
    : QSyntaxHighlighter(editor.document())
    , m_editor(editor)
{ }

void NoteHighlighter::highlightBlock(const QString& text)
{
    // Most lines hold no ':' and so no link: they cost one scan.
    if (!text.contains(u':'))
        return;
    // Borrows the string's UTF-16 buffer without copying, so the view must not outlive text.
    std::u16string_view line { reinterpret_cast<const char16_t*>(text.utf16()),
        size_t(text.size()) };
    QTextCharFormat format;
    format.setForeground(m_editor.palette().color(QPalette::Link));
    format.setFontUnderline(true);
    for (const NoteLink& link : FindNoteLinks(line))
        setFormat(int(link.start), int(link.length), format);
}
