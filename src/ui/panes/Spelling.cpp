// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/Spelling.h"

#include <QActionGroup>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "settings/Property.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/SpellMarks.h"

// Shares one spell checker among the marks of the attached editors and keeps the settings and the
// Spelling menu in step with the choice. A new language runs in a fixed order: Open picks the
// dictionary, Apply hands the checker to the marks, Save writes the settings and RebuildMenu
// renews the ticks. Open takes the checker away from the marks before it changes dictionary, so a
// caller with editors attached must follow it with Apply. For the context menu, the marks tell
// which word is misspelled and the checker supplies the suggestions.
Spelling::Spelling(Property& settings, const std::vector<std::string>& folders,
    std::string personalList, const std::string& locale)
    : m_settings(settings)
    , m_dictionaries(FindSpellDictionaries(folders))
    , m_locale(locale)
    , m_chosen(WideToHostName(settings.spellLanguage))
    , m_on(settings.spellCheck != 0)
{
    m_checker.SetPersonalList(std::move(personalList));
    // A chosen dictionary that has gone stays chosen (it may come back); the system
    // language's is used meanwhile.
    (void)Open(m_chosen);
}

// An editor destroyed earlier took its marks along and left a null QPointer, so each entry is
// tested before use.
Spelling::~Spelling()
{
    // The checker goes with this object.
    for (const auto& entry : m_marks)
        if (entry.second)
            entry.second->SetChecker(nullptr);
}

void Spelling::Attach(MemoDetailsView& view, MemoEditor& editor)
{
    auto* marks = new SpellMarks(editor);
    m_marks.emplace_back(&editor, marks);
    marks->SetChecker(m_on && m_checker.IsOpen() ? &m_checker : nullptr);
    editor.SetMenuExtension([this, &view, &editor](QMenu& menu, const QPoint& at) {
        ExtendContextMenu(view, editor, menu, at);
    });
}

// Null comes back for an editor that was not attached and also for one whose marks have been
// deleted.
SpellMarks* Spelling::MarksOf(const MemoEditor& editor) const
{
    for (const auto& [attached, marks] : m_marks)
        if (attached == &editor)
            return marks.data();
    return nullptr;
}

void Spelling::Apply()
{
    for (const auto& entry : m_marks)
        if (entry.second)
            entry.second->SetChecker(m_on && m_checker.IsOpen() ? &m_checker : nullptr);
}

bool Spelling::Open(const std::string& language)
{
    int index = ChooseDictionary(m_dictionaries, language, m_locale);
    if (index < 0) {
        m_checker.Close();
        return false;
    }
    const SpellDictionary& dictionary = m_dictionaries[size_t(index)];
    // Leaving here keeps the marks attached and the loaded dictionary in use. If the system
    // language picked "en_GB" and the user then chooses "en_GB" by name, only m_chosen changes.
    if (m_checker.IsOpen() && m_checker.Language() == dictionary.language)
        return true;
    // The marks let go of the checker while it changes its dictionary.
    for (const auto& entry : m_marks)
        if (entry.second)
            entry.second->SetChecker(nullptr);
    return m_checker.Open(dictionary);
}

std::string Spelling::SystemLanguage() const
{
    // The empty language leaves the locale to decide, so the answer does not depend on what is
    // chosen or open.
    int index = ChooseDictionary(m_dictionaries, "", m_locale);
    return index < 0 ? std::string() : m_dictionaries[size_t(index)].language;
}

void Spelling::SetOn(bool on)
{
    // The dictionary stays open while spelling is off; Apply only takes it from the marks, so
    // turning it on again loads nothing.
    m_on = on;
    Apply();
    Save();
    RebuildMenu();
}

bool Spelling::SetLanguage(const std::string& language)
{
    // The empty string is accepted even without dictionaries. Other names must match exactly: with
    // only "en_GB" found, "en" is refused.
    bool known = language.empty()
        || std::any_of(m_dictionaries.begin(), m_dictionaries.end(),
            [&](const SpellDictionary& dictionary) { return dictionary.language == language; });
    if (!known)
        return false;
    m_chosen = language;
    // The result is kept for the end: when Open fails, the choice is still stored and ticked, so
    // false can also come back with m_chosen changed.
    bool opened = Open(m_chosen);
    Apply();
    Save();
    RebuildMenu();
    return opened;
}

void Spelling::ApplySettings()
{
    std::string chosen = WideToHostName(m_settings.spellLanguage);
    bool on = m_settings.spellCheck != 0;
    // With nothing changed, the marks keep their results. There is no Save further down, as these
    // values came from the settings.
    if (chosen == m_chosen && on == m_on)
        return;
    m_chosen = chosen;
    m_on = on;
    (void)Open(m_chosen);
    Apply();
    RebuildMenu();
}

void Spelling::Save() const
{
    m_settings.spellCheck = m_on ? 1 : 0;
    m_settings.spellLanguage = HostNameToWide(m_chosen);
    // A choice that cannot be stored still holds until the program ends.
    (void)m_settings.SaveSpelling();
}

void Spelling::AddMenu(QMenu* menu, QAction* before)
{
    if (!menu)
        return;
    m_menu = new QMenu(MessageText(kMsgSpelling), menu);
    m_menu->setObjectName(QStringLiteral("SpellingMenu"));
    m_menu->setAccessibleName(MessageText(kMsgSpelling).remove(u'&'));
    menu->insertMenu(before, m_menu);
    RebuildMenu();
}

void Spelling::RebuildMenu()
{
    // SetOn, SetLanguage and ApplySettings may run before AddMenu has made a menu.
    if (!m_menu)
        return;
    m_menu->clear();
    QAction* check = m_menu->addAction(MessageText(kMsgCheckSpelling));
    check->setObjectName(QStringLiteral("CheckSpelling"));
    check->setCheckable(true);
    // Set before the signal is connected; otherwise building the menu with spelling on would call
    // SetOn, which builds the menu again.
    check->setChecked(m_on);
    connect(check, &QAction::toggled, this, [this](bool on) { SetOn(on); });
    m_menu->addSeparator();
    if (m_dictionaries.empty()) {
        m_menu->addAction(MessageText(kMsgNoDictionary))->setEnabled(false);
        return;
    }
    auto* group = new QActionGroup(m_menu);
    std::string system = SystemLanguage();
    QAction* follow = m_menu->addAction(system.empty()
            ? MessageText(kMsgSpellFollowSystem)
            : FormatMessageText(kMsgSpellFollowSystemAs, QString::fromStdString(system)));
    follow->setObjectName(QStringLiteral("FollowSystemLanguage"));
    follow->setCheckable(true);
    follow->setChecked(m_chosen.empty());
    follow->setEnabled(m_on);
    group->addAction(follow);
    // The signal is triggered, not toggled: the exclusive group also toggles the entry that loses
    // its tick, and that must not choose a language.
    connect(follow, &QAction::triggered, this, [this] { SetLanguage(std::string()); });
    for (size_t i = 0; i < m_dictionaries.size(); ++i) {
        const std::string& language = m_dictionaries[i].language;
        // Mnemonics 1..9, then the letters the entries above do not use.
        static constexpr char kKeys[] = "123456789abdefghijklmnopqrtuvwxyz";
        // sizeof counts the closing zero, so the 33 keys serve indexes 0 to 32: index 0 gives "&1
        // ", index 9 gives "&a ", and index 33 gets no key.
        QString number
            = i + 1 < sizeof(kKeys) ? QStringLiteral("&%1 ").arg(QChar(kKeys[i])) : QString();
        QAction* action = m_menu->addAction(number + QString::fromStdString(language));
        action->setObjectName(QString::fromStdString(language));
        action->setCheckable(true);
        // If the chosen dictionary is gone, no language is ticked, and neither is the follow
        // entry, because m_chosen is not empty.
        action->setChecked(m_chosen == language);
        action->setEnabled(m_on);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language] { SetLanguage(language); });
    }
}

void Spelling::ExtendContextMenu(
    MemoDetailsView& view, MemoEditor& editor, QMenu& menu, const QPoint& at)
{
    SpellMarks* marks = MarksOf(editor);
    if (!m_on || !m_checker.IsOpen() || !marks)
        return;
    int position = editor.cursorForPosition(at).position();
    std::optional<std::pair<int, int>> word = marks->MisspelledAt(position);
    if (!word)
        return;
    QTextCursor cursor(editor.document());
    cursor.setPosition(word->first);
    // The selection covers the word: start 12 and length 5 put the anchor at 12 and the position
    // at 17.
    cursor.setPosition(word->first + word->second, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    std::u16string wide = FromQString(text);
    std::vector<std::u16string> suggestions = m_checker.Suggest(wide);
    bool writable = !view.IsReadOnly();
    if (suggestions.empty())
        menu.addAction(MessageText(kMsgNoSuggestions))->setEnabled(false);
    for (size_t i = 0; i < suggestions.size() && i < 8; ++i) {
        QString suggestion = ToQString(suggestions[i]);
        // A doubled ampersand shows as a character instead of marking a mnemonic; the unchanged
        // suggestion is what gets inserted.
        QAction* action = menu.addAction(QString(suggestion).replace(u'&', QStringLiteral("&&")));
        action->setObjectName(QStringLiteral("Suggestion"));
        action->setEnabled(writable);
        connect(action, &QAction::triggered, &editor, [&editor, cursor, suggestion]() mutable {
            // One undo step, through the editor as typing would go.
            cursor.beginEditBlock();
            // The cursor still selects the misspelled word, so inserting replaces it.
            cursor.insertText(suggestion);
            cursor.endEditBlock();
            editor.setTextCursor(cursor);
        });
    }
    menu.addSeparator();
    QAction* add = menu.addAction(MessageText(kMsgAddToDictionary));
    add->setObjectName(QStringLiteral("AddToDictionary"));
    // The editors share one checker, so a word added from one of them has to be checked again in
    // the others too.
    connect(add, &QAction::triggered, this, [this, wide] {
        (void)m_checker.Add(wide);
        for (const auto& entry : m_marks)
            if (entry.second)
                entry.second->Recheck();
    });
    QAction* ignore = menu.addAction(MessageText(kMsgIgnoreWord));
    ignore->setObjectName(QStringLiteral("IgnoreWord"));
    connect(ignore, &QAction::triggered, this, [this, wide] {
        m_checker.Ignore(wide);
        for (const auto& entry : m_marks)
            if (entry.second)
                entry.second->Recheck();
    });
    menu.addSeparator();
}
