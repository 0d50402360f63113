// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/MatchHighlight.h"

#include <QTextBlock>

#include "platform/SecureString.h"
#include "search/SearchEngine.h"
#include "text/CodePageText.h"
#include "ui/common/PaletteColours.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"

// Runs a prepared engine over the active editor's text and paints each match as an extra
// selection, which leaves the caret and the user's own selection alone. Both editors lose their
// old marks first, so an unprepared engine or text that won't convert leaves the note unmarked.
// The engine works on code page bytes, so each hit is mapped back to character positions, and the
// next search starts at the byte where the last match ended.
void HighlightMatches(MemoDetailsView& view, SearchEngine& engine)
{
    for (MemoEditor* editor : { view.WrapEditor(), view.NoWrapEditor() })
        if (editor)
            editor->setExtraSelections({});
    MemoEditor* editor = view.ActiveEditor();
    if (!editor || !engine.IsPrepared())
        return;
    QString plain = editor->toPlainText();
    SecureWString text(std::u16string_view(
        reinterpret_cast<const char16_t*>(plain.utf16()), size_t(plain.size())));
    SecureAString bytes;
    if (!ToCodePageString(text.View(), bytes))
        return;

    MarkColours colours = SearchMarkColours(editor->palette());
    QTextCharFormat mark;
    mark.setBackground(colours.background);
    mark.setForeground(colours.text);
    QList<QTextEdit::ExtraSelection> marks;
    // Byte offsets become editor characters incrementally, so the note is counted once.
    size_t countedBytes = 0;
    size_t countedChars = 0;
    int32_t position = 0;
    while (marks.size() < kMaxMatchMarks && engine.SearchForward(bytes.CStr(), position, false)) {
        size_t start = size_t(engine.MatchStart());
        size_t end = size_t(engine.MatchEnd());
        if (end <= start) {
            // An empty match marks nothing; step over one character.
            position = int32_t(start + 1);
            // A position equal to the length is still searched; only a step beyond it, after an
            // empty match at the very end, stops the loop.
            if (size_t(position) > bytes.Length())
                break;
            continue;
        }
        // Counting resumes at the previous match's start, not its end: after a match at bytes 10
        // to 14, one at 30 adds the characters of bytes 10 to 30.
        countedChars += CountWideChars(bytes.CStr() + countedBytes, start - countedBytes);
        size_t length = CountWideChars(bytes.CStr() + start, end - start);
        countedBytes = start;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(editor->document());
        selection.cursor.setPosition(int(countedChars));
        selection.cursor.setPosition(int(countedChars + length), QTextCursor::KeepAnchor);
        selection.format = mark;
        marks.push_back(selection);
        position = int32_t(end);
    }
    editor->setExtraSelections(marks);
}
