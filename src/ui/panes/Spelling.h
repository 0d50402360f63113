// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Spelling as you type: the dictionary in use (the one chosen, else the system
// language's), on or off ("SpellCheck" and "SpellLanguage" in the settings), the
// Tools > Spelling menu, and the editor's context-menu entries for a misspelled word: its
// suggestions, "Add to dictionary" (the personal word list) and "Ignore".
#include <QObject>
#include <QPointer>

#include <string>
#include <vector>

#include "spell/SpellChecker.h"

class MemoDetailsView;
class MemoEditor;
class Property;
class QAction;
class QMenu;
class QPoint;
class SpellMarks;

class Spelling : public QObject
{
    Q_OBJECT

public:
    // `folders` are searched for dictionaries; `personalList` is the word list's file;
    // `locale` is the system language (LANG's form, "en_GB.UTF-8"). The choices are
    // read from `settings` and written back to it.
    Spelling(Property& settings, const std::vector<std::string>& folders, std::string personalList,
        const std::string& locale);
    ~Spelling() override;

    // Marks the misspelled words of `editor`; its context menu gets the entries. A
    // suggestion replaces the word only while `view` is not read-only.
    void Attach(MemoDetailsView& view, MemoEditor& editor);
    // Tools > Spelling, inserted before `before`.
    void AddMenu(QMenu* menu, QAction* before);

    void SetOn(bool on);
    [[nodiscard]] bool IsOn() const { return m_on; }
    // Opens the dictionary of `language` ("" follows the system language) and keeps the
    // choice; false when there is no such dictionary (nothing changes then).
    bool SetLanguage(const std::string& language);
    // The language chosen; "" while the system language is followed.
    [[nodiscard]] const std::string& Chosen() const { return m_chosen; }
    // The dictionary the system language picks ("" when none).
    [[nodiscard]] std::string SystemLanguage() const;
    // Takes the choices the options sheet wrote into the settings.
    void ApplySettings();
    [[nodiscard]] const std::vector<SpellDictionary>& Dictionaries() const
    {
        return m_dictionaries;
    }
    [[nodiscard]] SpellChecker& Checker() { return m_checker; }
    [[nodiscard]] QMenu* Menu() const { return m_menu; }
    // The marks of an attached editor (null for another).
    [[nodiscard]] SpellMarks* MarksOf(const MemoEditor& editor) const;
    // The entries for the word at `at` (viewport coordinates) put at the top of `menu`.
    void ExtendContextMenu(
        MemoDetailsView& view, MemoEditor& editor, QMenu& menu, const QPoint& at);

private:
    void Apply();
    bool Open(const std::string& language);
    void RebuildMenu();
    void Save() const;

    Property& m_settings;
    std::vector<SpellDictionary> m_dictionaries;
    std::string m_locale;
    std::string m_chosen;
    SpellChecker m_checker;
    // The editors' marks, which may outlive this object (they are the editors' children).
    std::vector<std::pair<const MemoEditor*, QPointer<SpellMarks>>> m_marks;
    bool m_on = true;
    QMenu* m_menu = nullptr;
};
