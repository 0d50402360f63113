// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The misspelled words of one editor, marked by a wavy line painted under the text (no
// text format: a format change would lay the line out again and make the editor repaint
// its whole view on every key). A line is checked when it is first painted, so only what
// comes into view is ever checked. An edit moves the marks of its line with the text and
// drops the mark of the word being typed; the edited lines in view are checked again
// once typing pauses, so a key press does no dictionary work.
#include <QObject>
#include <QPixmap>
#include <QTimer>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class MemoEditor;
class QPainter;
class QPointF;
class QTextBlock;
class SpellChecker;

class SpellMarks : public QObject
{
    Q_OBJECT

public:
    // How long typing must pause before the edited lines are checked again.
    static constexpr int kPauseMs = 300;

    // Paints under `editor`'s text; lives as long as the editor.
    explicit SpellMarks(MemoEditor& editor);

    // Spelling with `checker` (null: off); every line is checked again when next painted.
    void SetChecker(const SpellChecker* checker);
    // The checker's words changed (a word added or ignored).
    void Recheck();
    // The misspelled word at a text position: its start and length; nothing when none.
    [[nodiscard]] std::optional<std::pair<int, int>> MisspelledAt(int position) const;
    // The marks of a line as they are painted (start and length in the line); nothing
    // while the line has not been checked.
    [[nodiscard]] std::optional<std::vector<std::pair<int, int>>> MarksOf(
        const QTextBlock& block) const;
    // Checks the edited lines in view again (what the pause after typing runs).
    void CheckEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed(int position, int removed, int added);
    void Paint(QPainter& painter, const QTextBlock& block, const QPointF& origin);
    void Check(QTextBlock& block) const;
    void PrepareWave();
    void PaintWave(QPainter& painter, qreal left, qreal right, qreal baseline);

    MemoEditor& m_editor;
    const SpellChecker* m_checker = nullptr;
    // Marks computed under another generation are out of date (checker or words changed).
    unsigned m_generation = 1;
    std::shared_ptr<size_t> m_live = std::make_shared<size_t>(0);
    QTimer m_pause;
    // A strip of the wave, drawn again when the font, the palette or the screen changes.
    QPixmap m_wave;
    qreal m_waveRadius = 0;
    qreal m_waveDrop = 1; // from the baseline to the middle of the wave
    unsigned m_fontGeneration = 0; // counts the editor's font changes
};
