// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/SpellMarks.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBlockUserData>
#include <QTextLayout>

#include <cmath>
#include <memory>

#include "spell/SpellChecker.h"
#include "text/NoteLinks.h"
#include "ui/panes/MemoEditor.h"

namespace {

// The length of the drawn wave, in device-independent pixels.
constexpr qreal kWaveStrip = 256;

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

// What tells one layout of a line from another: the font, the tab stops, the lines it
// was broken into and their width.
struct LayoutKey
{
    unsigned font = 0;
    qreal tabStop = 0;
    int lines = 0;
    qreal width = 0;

    bool operator==(const LayoutKey&) const = default;
};

// A wave under (a piece of) a word: its line of the layout and its ends.
struct WavePiece
{
    int line = 0;
    qreal left = 0;
    qreal right = 0;
};

// What a line's check found, kept with the line.
struct LineSpelling : QTextBlockUserData
{
    explicit LineSpelling(std::shared_ptr<size_t> counter)
        : live(std::move(counter))
    {
        ++*live;
    }
    ~LineSpelling() override { --*live; }
    LineSpelling(const LineSpelling&) = delete;
    LineSpelling& operator=(const LineSpelling&) = delete;

    std::shared_ptr<size_t> live; // how many lines of the document hold a check
    unsigned generation = 0;
    int length = 0; // of the text the marks belong to
    bool edited = false; // moved with an edit, to be checked again
    std::vector<std::pair<int, int>> marks;
    // The marks' waves as measured on the line's layout, while it is laid out the same.
    bool piecesMeasured = false;
    LayoutKey piecesKey;
    std::vector<WavePiece> pieces;
};

LineSpelling* SpellingOf(const QTextBlock& block)
{
    return static_cast<LineSpelling*>(block.userData());
}

// Whether the marks were found for the line's text as it is: every edit passes
// Changed, which moves them or leaves them out of date.
bool Current(const QTextBlock& block, const LineSpelling* data, unsigned generation)
{
    return data && data->generation == generation && data->length == block.length() - 1;
}

} // namespace

SpellMarks::SpellMarks(MemoEditor& editor)
    : QObject(&editor)
    , m_editor(editor)
{
    m_pause.setSingleShot(true);
    m_pause.setInterval(kPauseMs);
    connect(&m_pause, &QTimer::timeout, this, [this] { CheckEdited(); });
    connect(editor.document(), &QTextDocument::contentsChange, this, &SpellMarks::Changed);
    // Edited lines that scroll into view are checked at the next pause.
    connect(editor.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (m_checker)
            m_pause.start();
    });
    // A new font or palette draws the wave anew.
    editor.installEventFilter(this);
}

bool SpellMarks::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_editor
        && (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange)) {
        m_wave = QPixmap();
        ++m_fontGeneration;
    }
    return false;
}

void SpellMarks::SetChecker(const SpellChecker* checker)
{
    if (checker == m_checker)
        return;
    m_checker = checker;
    // Off, the editor paints as it would without spelling.
    if (checker)
        m_editor.SetUnderlay([this](QPainter& painter, const QTextBlock& block,
                                 const QPointF& origin) { Paint(painter, block, origin); });
    else
        m_editor.SetUnderlay({});
    Recheck();
}

void SpellMarks::Recheck()
{
    ++m_generation;
    m_editor.viewport()->update();
}

void SpellMarks::Check(QTextBlock& block) const
{
    auto* data = SpellingOf(block);
    if (!data) {
        data = new LineSpelling(m_live);
        block.setUserData(data);
    }
    QString text = block.text();
    data->generation = m_generation;
    data->length = int(text.size());
    data->edited = false;
    data->marks.clear();
    data->piecesMeasured = false;
    std::u16string_view line = View(text);
    std::vector<NoteLink> links
        = text.contains(u':') ? FindNoteLinks(line) : std::vector<NoteLink> {};
    for (const SpellWord& word : SplitSpellWords(line))
        if (!InsideLink(links, word.start)
            && !m_checker->Check(line.substr(word.start, word.length)))
            data->marks.emplace_back(int(word.start), int(word.length));
}

void SpellMarks::Changed(int position, int removed, int added)
{
    if (!m_checker)
        return;
    QTextBlock block = m_editor.document()->findBlock(position);
    LineSpelling* data = SpellingOf(block);
    int length = block.length() - 1;
    int at = position - block.position();
    int delta = added - removed;
    if (position + added > block.position() + length) {
        // New lines: this one and the ones after it that the edit reached are checked
        // when painted.
        if (data)
            data->generation = 0;
        for (QTextBlock next = block.next();
             *m_live > 0 && next.isValid() && next.position() <= position + added;
             next = next.next())
            if (LineSpelling* later = SpellingOf(next))
                later->generation = 0;
        return;
    }
    if (!data || data->generation != m_generation)
        return;
    // Marks found for another text are not moved but found again.
    if (data->length != length - delta) {
        data->generation = 0;
        return;
    }
    std::vector<std::pair<int, int>> kept;
    kept.reserve(data->marks.size());
    for (std::pair<int, int> mark : data->marks) {
        // A mark touching the edit is the word being typed: it waits for the check.
        if (mark.first + mark.second < at)
            kept.push_back(mark);
        else if (mark.first > at + removed && mark.first + delta + mark.second <= length)
            kept.emplace_back(mark.first + delta, mark.second);
    }
    data->marks = std::move(kept);
    data->piecesMeasured = false;
    data->length = length;
    data->edited = true;
    m_pause.start();
}

void SpellMarks::CheckEdited()
{
    if (!m_checker)
        return;
    QWidget* viewport = m_editor.viewport();
    QTextBlock block = m_editor.cursorForPosition(QPoint(0, 0)).block();
    int last = m_editor.cursorForPosition(QPoint(0, viewport->height())).blockNumber();
    bool changed = false;
    for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
        LineSpelling* data = SpellingOf(block);
        if (!data || !data->edited || data->generation != m_generation)
            continue;
        std::vector<std::pair<int, int>> before = data->marks;
        Check(block);
        changed = changed || data->marks != before;
    }
    if (changed)
        viewport->update();
}

std::optional<std::vector<std::pair<int, int>>> SpellMarks::MarksOf(const QTextBlock& block) const
{
    const LineSpelling* data = SpellingOf(block);
    if (!m_checker || !Current(block, data, m_generation))
        return std::nullopt;
    return data->marks;
}

std::optional<std::pair<int, int>> SpellMarks::MisspelledAt(int position) const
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

void SpellMarks::Paint(QPainter& painter, const QTextBlock& block, const QPointF& origin)
{
    if (!m_checker)
        return;
    LineSpelling* data = SpellingOf(block);
    if (!Current(block, data, m_generation)) {
        QTextBlock checked = block;
        Check(checked);
        data = SpellingOf(block);
    }
    QTextLayout* layout = block.layout();
    if (data->marks.empty() || !layout || layout->lineCount() == 0)
        return;
    PrepareWave();
    // Where the waves go is measured once for a layout: measuring shapes the line's text,
    // which the editor does again to draw it.
    LayoutKey key { m_fontGeneration, m_editor.tabStopDistance(), layout->lineCount(),
        layout->lineAt(0).width() };
    if (!data->piecesMeasured || !(data->piecesKey == key)) {
        data->pieces.clear();
        for (const std::pair<int, int>& mark : data->marks) {
            int end = mark.first + mark.second;
            // A long word may be broken over lines: each piece gets its own wave.
            for (int i = layout->lineForTextPosition(mark.first).lineNumber();
                 i >= 0 && i < layout->lineCount(); ++i) {
                QTextLine line = layout->lineAt(i);
                if (line.textStart() >= end)
                    break;
                int from = std::max(mark.first, line.textStart());
                int to = std::min(end, line.textStart() + line.textLength());
                qreal left = line.cursorToX(from);
                qreal right = line.cursorToX(to);
                data->pieces.push_back({ i, std::min(left, right), std::max(left, right) });
            }
        }
        data->piecesKey = key;
        data->piecesMeasured = true;
    }
    QPointF at = origin + layout->position();
    for (const WavePiece& piece : data->pieces) {
        QTextLine line = layout->lineAt(piece.line);
        PaintWave(
            painter, at.x() + piece.left, at.x() + piece.right, at.y() + line.y() + line.ascent());
    }
}

void SpellMarks::PaintWave(QPainter& painter, qreal left, qreal right, qreal baseline)
{
    // On whole pixels, so that the strip is copied, not resampled.
    qreal top = std::round(baseline + m_waveDrop - m_waveRadius);
    qreal height = 2 * m_waveRadius + 1;
    qreal ratio = m_wave.devicePixelRatio();
    qreal strip = m_wave.width() / ratio;
    // One copy from the strip a word, two for a word longer than the strip.
    for (qreal x = left; x < right; x += strip) {
        qreal width = std::min(strip, right - x);
        painter.drawPixmap(
            QRectF(x, top, width, height), m_wave, QRectF(0, 0, width * ratio, height * ratio));
    }
}

void SpellMarks::PrepareWave()
{
    qreal ratio = m_editor.viewport()->devicePixelRatioF();
    if (!m_wave.isNull() && ratio == m_wave.devicePixelRatio())
        return;
    QFontMetricsF metrics(m_editor.font());
    // The wave keeps to the room below the baseline, whatever the font's size.
    qreal radius = std::max(1.5, metrics.descent() / 2.5);
    qreal period = 4 * radius;
    QColor colour = m_editor.palette().color(QPalette::Text);
    m_waveDrop = std::max(1.0, metrics.underlinePos()) + radius / 2;
    m_waveRadius = radius;
    // A strip of whole periods, longer than most words.
    int periods = int(std::ceil(kWaveStrip / period));
    m_wave = QPixmap(
        int(std::ceil(periods * period * ratio)), int(std::ceil((2 * radius + 1) * ratio)));
    m_wave.setDevicePixelRatio(ratio);
    m_wave.fill(Qt::transparent);
    QPainter tile(&m_wave);
    tile.setRenderHint(QPainter::Antialiasing);
    tile.setPen(QPen(colour, 1));
    QPainterPath path;
    qreal middle = radius + 0.5;
    path.moveTo(0, middle);
    for (int i = 0; i < periods; ++i) {
        qreal x = i * period;
        path.quadTo(x + period / 4, middle - radius, x + period / 2, middle);
        path.quadTo(x + 3 * period / 4, middle + radius, x + period, middle);
    }
    tile.drawPath(path);
}
