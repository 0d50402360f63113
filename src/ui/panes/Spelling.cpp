// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/Spelling.h"

#include <QActionGroup>
#include <QMenu>
#include <QTextBlock>
#include <QTextCursor>

#include "messages/MessageIds.h"
#include "platform/Registry.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/NoteHighlighter.h"

namespace {

constexpr std::u16string_view kOnValue = u"SpellCheck";
constexpr std::u16string_view kLanguageValue = u"SpellLanguage";

struct StoredSpelling
{
    bool on = true;
    std::string language;
};

StoredSpelling LoadStored()
{
    StoredSpelling stored;
    RegistryKey key;
    if (!key.Create())
        return stored;
    uint32_t type = 0;
    uint32_t value = 1;
    uint32_t size = sizeof(value);
    if (key.QueryValue(kOnValue, &type, &value, &size) && type == REG_DWORD)
        stored.on = value != 0;
    char16_t text[64] = {};
    size = sizeof(text);
    if (key.QueryValue(kLanguageValue, &type, text, &size) && type == REG_SZ) {
        for (size_t i = 0; i < size / 2 && text[i]; ++i)
            if (text[i] < 0x80)
                stored.language += char(text[i]);
    }
    return stored;
}

} // namespace

Spelling::Spelling(
    const std::vector<std::string>& folders, std::string personalList, const std::string& locale)
    : m_dictionaries(FindSpellDictionaries(folders))
{
    m_checker.SetPersonalList(std::move(personalList));
    StoredSpelling stored = LoadStored();
    m_on = stored.on;
    int index = ChooseDictionary(m_dictionaries, stored.language, locale);
    if (index >= 0)
        (void)m_checker.Open(m_dictionaries[size_t(index)]);
}

Spelling::~Spelling() = default;

void Spelling::Attach(MemoDetailsView& view, MemoEditor& editor, NoteHighlighter& highlighter)
{
    m_highlighters.push_back(&highlighter);
    highlighter.SetSpellChecker(m_on && m_checker.IsOpen() ? &m_checker : nullptr);
    editor.SetMenuExtension([this, &view, &editor, &highlighter](QMenu& menu, const QPoint& at) {
        ExtendContextMenu(view, editor, highlighter, menu, at);
    });
}

void Spelling::Apply()
{
    for (NoteHighlighter* highlighter : m_highlighters)
        highlighter->SetSpellChecker(m_on && m_checker.IsOpen() ? &m_checker : nullptr);
}

void Spelling::SetOn(bool on)
{
    m_on = on;
    Apply();
    Save();
    RebuildMenu();
}

bool Spelling::SetLanguage(const std::string& language)
{
    for (const SpellDictionary& dictionary : m_dictionaries) {
        if (dictionary.language != language)
            continue;
        // The highlighters let go of the checker while it changes its dictionary.
        for (NoteHighlighter* highlighter : m_highlighters)
            highlighter->SetSpellChecker(nullptr);
        bool opened = m_checker.Open(dictionary);
        Apply();
        if (opened)
            Save();
        RebuildMenu();
        return opened;
    }
    return false;
}

void Spelling::Save() const
{
    RegistryKey key;
    if (!key.Create())
        return;
    uint32_t on = m_on ? 1 : 0;
    (void)key.SetValue(kOnValue, REG_DWORD, &on, sizeof(on));
    if (m_checker.IsOpen()) {
        std::u16string text(m_checker.Language().begin(), m_checker.Language().end());
        (void)key.SetValue(kLanguageValue, REG_SZ, text.c_str(), uint32_t((text.size() + 1) * 2));
    }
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
    if (!m_menu)
        return;
    m_menu->clear();
    QAction* check = m_menu->addAction(MessageText(kMsgCheckSpelling));
    check->setObjectName(QStringLiteral("CheckSpelling"));
    check->setCheckable(true);
    check->setChecked(m_on);
    connect(check, &QAction::toggled, this, [this](bool on) { SetOn(on); });
    m_menu->addSeparator();
    if (m_dictionaries.empty()) {
        m_menu->addAction(MessageText(kMsgNoDictionary))->setEnabled(false);
        return;
    }
    auto* group = new QActionGroup(m_menu);
    for (size_t i = 0; i < m_dictionaries.size(); ++i) {
        const std::string& language = m_dictionaries[i].language;
        // Mnemonics 1..9, then the letters the entry above does not use.
        static constexpr char kKeys[] = "123456789abdefghijklmnopqrstuvwxyz";
        QString number
            = i + 1 < sizeof(kKeys) ? QStringLiteral("&%1 ").arg(QChar(kKeys[i])) : QString();
        QAction* action = m_menu->addAction(number + QString::fromStdString(language));
        action->setObjectName(QString::fromStdString(language));
        action->setCheckable(true);
        action->setChecked(m_checker.IsOpen() && m_checker.Language() == language);
        action->setEnabled(m_on);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, language] { SetLanguage(language); });
    }
}

void Spelling::ExtendContextMenu(MemoDetailsView& view, MemoEditor& editor,
    NoteHighlighter& highlighter, QMenu& menu, const QPoint& at)
{
    if (!m_on || !m_checker.IsOpen())
        return;
    int position = editor.cursorForPosition(at).position();
    std::optional<std::pair<int, int>> word = highlighter.MisspelledAt(position);
    if (!word)
        return;
    QTextCursor cursor(editor.document());
    cursor.setPosition(word->first);
    cursor.setPosition(word->first + word->second, QTextCursor::KeepAnchor);
    QString text = cursor.selectedText();
    std::u16string wide = FromQString(text);
    std::vector<std::u16string> suggestions = m_checker.Suggest(wide);
    bool writable = !view.IsReadOnly();
    if (suggestions.empty())
        menu.addAction(MessageText(kMsgNoSuggestions))->setEnabled(false);
    for (size_t i = 0; i < suggestions.size() && i < 8; ++i) {
        QString suggestion = ToQString(suggestions[i]);
        QAction* action = menu.addAction(QString(suggestion).replace(u'&', QStringLiteral("&&")));
        action->setObjectName(QStringLiteral("Suggestion"));
        action->setEnabled(writable);
        connect(action, &QAction::triggered, &editor, [&editor, cursor, suggestion]() mutable {
            // One undo step, through the editor as typing would go.
            cursor.beginEditBlock();
            cursor.insertText(suggestion);
            cursor.endEditBlock();
            editor.setTextCursor(cursor);
        });
    }
    menu.addSeparator();
    QAction* add = menu.addAction(MessageText(kMsgAddToDictionary));
    add->setObjectName(QStringLiteral("AddToDictionary"));
    connect(add, &QAction::triggered, this, [this, wide] {
        (void)m_checker.Add(wide);
        for (NoteHighlighter* each : m_highlighters)
            each->Recheck();
    });
    QAction* ignore = menu.addAction(MessageText(kMsgIgnoreWord));
    ignore->setObjectName(QStringLiteral("IgnoreWord"));
    connect(ignore, &QAction::triggered, this, [this, wide] {
        m_checker.Ignore(wide);
        for (NoteHighlighter* each : m_highlighters)
            each->Recheck();
    });
    menu.addSeparator();
}
