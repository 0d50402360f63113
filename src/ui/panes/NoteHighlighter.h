// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor's formats: links (underlined, in the palette's link colour) on every line,
// misspelled words (a wavy underline) only on the lines in view and a margin around
// them, so that a long note types as fast with spelling as without. A line that scrolls
// into view is checked then.
#include <QSyntaxHighlighter>
#include <QTimer>

#include <optional>

class QPlainTextEdit;
class QWidget;
class SpellChecker;

class NoteHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    // Block states: the spelling of a block was checked, or left for when it is seen.
    static constexpr int kChecked = 1;
    static constexpr int kUnchecked = 2;
    // Lines checked above and below the view.
    static constexpr int kMarginLines = 40;

    explicit NoteHighlighter(QPlainTextEdit& editor);

    // Spelling with `checker` (null: off); the lines in view are checked again.
    void SetSpellChecker(const SpellChecker* checker);
    // The checker's words changed (a word added or ignored).
    void Recheck();
    // The misspelled word at a text position: its start and length; nothing when none.
    [[nodiscard]] std::optional<std::pair<int, int>> MisspelledAt(int position) const;
    // Checks the lines in view that were left unchecked (runs after scrolls and edits).
    void CheckVisible();

protected:
    void highlightBlock(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateViewRange();

    QPlainTextEdit& m_editor;
    QWidget* m_viewport; // asked for its size only while the editor lives
    const SpellChecker* m_checker = nullptr;
    int m_firstBlock = 0;
    int m_lastBlock = 0;
    QTimer m_viewTimer;
};
