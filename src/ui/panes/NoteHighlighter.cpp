// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/NoteHighlighter.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "spell/SpellChecker.h"
#include "text/NoteLinks.h"

namespace {

std::u16string_view View(const QString& text)
{
    return { reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()) };
}

bool InsideLink(const std::vector<NoteLink>& links, size_t start)
{
    for (const NoteLink& link : links)
        if (start >= link.start && start < link.start + link.length)
            return true;
    return false;
}

} // namespace

NoteHighlighter::NoteHighlighter(QPlainTextEdit& editor)
    : QSyntaxHighlighter(editor.document())
    , m_editor(editor)
    , m_viewport(editor.viewport())
{
    m_viewTimer.setSingleShot(true);
    m_viewTimer.setInterval(0);
    connect(&m_viewTimer, &QTimer::timeout, this, [this] { CheckVisible(); });
    auto later = [this] {
        if (m_checker)
            m_viewTimer.start();
    };
    connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this, later);
    // The editor moves its scroll bar quietly when it follows the caret: a scroll shows
    // as an update of the whole view, or one that moves it.
    connect(
        &editor, &QPlainTextEdit::updateRequest, this, [this, later](const QRect& rect, int dy) {
            if (dy != 0 || rect.contains(m_viewport->rect()))
                later();
        });
    // One character typed is formatted with its line; a load, a paste or a new line may
    // bring unchecked lines into view.
    connect(editor.document(), &QTextDocument::contentsChange, this,
        [later](int, int removed, int added) {
            if (removed + added > 1)
                later();
        });
    m_viewport->installEventFilter(this);
    UpdateViewRange();
}

void NoteHighlighter::SetSpellChecker(const SpellChecker* checker)
{
    if (checker == m_checker)
        return;
    m_checker = checker;
    Recheck();
}

void NoteHighlighter::Recheck()
{
    // Every block is formatted again: the ones out of view only for their links.
    UpdateViewRange();
    rehighlight();
}

void NoteHighlighter::UpdateViewRange()
{
    QTextDocument* document = m_editor.document();
    int topLine = m_editor.verticalScrollBar()->value();
    int top = document->findBlockByLineNumber(topLine).blockNumber();
    if (top < 0)
        top = 0;
    int lineHeight = std::max(1, m_editor.fontMetrics().lineSpacing());
    int lines = m_viewport->height() / lineHeight + 1;
    m_firstBlock = std::max(0, top - kMarginLines);
    m_lastBlock = top + lines + kMarginLines;
}

void NoteHighlighter::CheckVisible()
{
    if (!m_checker)
        return;
    UpdateViewRange();
    QTextDocument* document = m_editor.document();
    for (QTextBlock block = document->findBlockByNumber(m_firstBlock);
         block.isValid() && block.blockNumber() <= m_lastBlock; block = block.next()) {
        if (block.userState() == kUnchecked)
            rehighlightBlock(block);
    }
}

void NoteHighlighter::highlightBlock(const QString& text)
{
    std::vector<NoteLink> links;
    // Most lines hold no ':' and so no link: they cost one scan.
    if (text.contains(u':')) {
        links = FindNoteLinks(View(text));
        QTextCharFormat format;
        format.setForeground(m_editor.palette().color(QPalette::Link));
        format.setFontUnderline(true);
        for (const NoteLink& link : links)
            setFormat(int(link.start), int(link.length), format);
    }
    if (!m_checker) {
        setCurrentBlockState(-1);
        return;
    }
    int number = currentBlock().blockNumber();
    if (number < m_firstBlock || number > m_lastBlock) {
        setCurrentBlockState(kUnchecked);
        return;
    }
    setCurrentBlockState(kChecked);
    std::u16string_view line = View(text);
    for (const SpellWord& word : SplitSpellWords(line)) {
        if (InsideLink(links, word.start) || m_checker->Check(line.substr(word.start, word.length)))
            continue;
        QTextCharFormat format;
        // No colour of its own: the wavy line takes the text's colour from the palette.
        format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        setFormat(int(word.start), int(word.length), format);
    }
}

std::optional<std::pair<int, int>> NoteHighlighter::MisspelledAt(int position) const
{
    if (!m_checker)
        return std::nullopt;
    QTextBlock block = m_editor.document()->findBlock(position);
    if (!block.isValid())
        return std::nullopt;
    QString text = block.text();
    std::u16string_view line = View(text);
    size_t column = size_t(position - block.position());
    std::vector<NoteLink> links
        = text.contains(u':') ? FindNoteLinks(line) : std::vector<NoteLink> {};
    for (const SpellWord& word : SplitSpellWords(line)) {
        if (column < word.start || column > word.start + word.length)
            continue;
        if (InsideLink(links, word.start) || m_checker->Check(line.substr(word.start, word.length)))
            return std::nullopt;
        return std::make_pair(block.position() + int(word.start), int(word.length));
    }
    return std::nullopt;
}

bool NoteHighlighter::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize && m_checker)
        m_viewTimer.start();
    return QSyntaxHighlighter::eventFilter(watched, event);
}
