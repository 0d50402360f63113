// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spelling as you type: the dictionary in use (the one chosen, else the locale's), on or
// off ("SpellCheck" and "SpellLanguage" in the settings), the Tools > Spelling menu,
// and the editor's context-menu entries for a misspelled word: its suggestions, "Add to
// dictionary" (the personal word list) and "Ignore".
#include <QObject>

#include <string>
#include <vector>

#include "spell/SpellChecker.h"

class MemoDetailsView;
class MemoEditor;
class NoteHighlighter;
class QAction;
class QMenu;
class QPoint;

class Spelling : public QObject
{
    Q_OBJECT

public:
    // `folders` are searched for dictionaries; `personalList` is the word list's file;
    // `locale` picks the language when none was chosen (LANG's form, "en_GB.UTF-8").
    Spelling(const std::vector<std::string>& folders, std::string personalList,
        const std::string& locale);
    ~Spelling() override;

    // The editor's marks follow the checker; its context menu gets the entries.
    // A suggestion replaces the word only while `view` is not read-only.
    void Attach(MemoDetailsView& view, MemoEditor& editor, NoteHighlighter& highlighter);
    // Tools > Spelling, inserted before `before`.
    void AddMenu(QMenu* menu, QAction* before);

    void SetOn(bool on);
    [[nodiscard]] bool IsOn() const { return m_on; }
    // Opens the dictionary of `language`; false when there is none such.
    bool SetLanguage(const std::string& language);
    [[nodiscard]] const std::vector<SpellDictionary>& Dictionaries() const
    {
        return m_dictionaries;
    }
    [[nodiscard]] SpellChecker& Checker() { return m_checker; }
    [[nodiscard]] QMenu* Menu() const { return m_menu; }
    // The entries for the word at `at` (viewport coordinates) put at the top of `menu`.
    void ExtendContextMenu(MemoDetailsView& view, MemoEditor& editor, NoteHighlighter& highlighter,
        QMenu& menu, const QPoint& at);

private:
    void Apply();
    void RebuildMenu();
    void Save() const;

    std::vector<SpellDictionary> m_dictionaries;
    SpellChecker m_checker;
    std::vector<NoteHighlighter*> m_highlighters;
    bool m_on = true;
    QMenu* m_menu = nullptr;
};
