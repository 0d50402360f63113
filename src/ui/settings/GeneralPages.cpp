// SPDX-License-Identifier: GPL-3.0-or-later
// The "Security", "Date" and "Memo view" pages: numbers, formats and flags.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "settings/Property.h"
#include "spell/SpellChecker.h"
#include "store/Repository.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordSetup.h"
#include "ui/settings/SettingsPages.h"

namespace {

// Ids need to be distinct only within one page, as each lookup starts from the page widget: 1059
// and 1060 also serve on the font page.
constexpr int kTimeoutLabel = 1052, kTimeoutEdit = 1010, kTimeoutNote = 1053;
constexpr int kRandomCheck = 1071, kRandomNote = 1072;
constexpr int kPasswordButton = 1073; // "Register password." / "Change password"
constexpr int kFormatLabel = 1090, kFormatBf01 = 1091, kFormatXc01 = 1092;
constexpr int kDate1Label = 1056, kDate1Edit = 1017, kDate2Label = 1057, kDate2Edit = 1018;
constexpr int kDateReference = 1025;
constexpr int kCaretCheck = 1019, kCaretNote = 1058, kTabLabel = 1059, kTabEdit = 1020;
constexpr int kTabNote = 1060, kNoSaveDialogCheck = 1070;
constexpr int kSpellCheck = 1093, kSpellLabel = 1094, kSpellLanguage = 1095;

// Room for the stored date formats (256 characters with the NUL).
constexpr qsizetype kMaxDateFormatChars = 254;

// Wraps the text, so that a long explanation grows downwards instead of forcing the page wider.
QLabel* Note(QWidget& page, int id)
{
    auto* label = MakeControl<QLabel>(&page, id);
    label->setWordWrap(true);
    return label;
}

} // namespace

SecurityPage::SecurityPage(Property& settings, Repository& repository)
    : SettingsPage(111, 126, settings)
    , m_repository(repository)
{ }

void SecurityPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    layout->addWidget(MakeControl<QLabel>(&page, kTimeoutLabel), 0, 0);
    layout->addWidget(MakeControl<QLineEdit>(&page, kTimeoutEdit), 0, 1);
    layout->addWidget(Note(page, kTimeoutNote), 1, 0, 1, 2);
    layout->addWidget(MakeControl<QCheckBox>(&page, kRandomCheck), 2, 0, 1, 2);
    layout->addWidget(Note(page, kRandomNote), 3, 0, 1, 2);
    auto* password = MakeControl<QPushButton>(&page, kPasswordButton);
    // Qt makes a focused auto-default button the dialog's default one; switched off, Enter does
    // not open the password dialog just because this button has the focus.
    password->setAutoDefault(false);
    layout->addWidget(password, 4, 0, 1, 2, Qt::AlignLeft);
    // Reading takes both formats whatever is chosen here.
    layout->addWidget(MakeControl<QLabel>(&page, kFormatLabel), 5, 0, 1, 2);
    // The two radio buttons have the same parent, so Qt keeps them exclusive without a button
    // group.
    layout->addWidget(MakeControl<QRadioButton>(&page, kFormatBf01), 6, 0, 1, 2);
    layout->addWidget(MakeControl<QRadioButton>(&page, kFormatXc01), 7, 0, 1, 2);
    layout->setRowStretch(8, 1);
}

// Either check being present means a password is already registered, whichever format it belongs
// to. OnCommand makes the same test to pick the dialog, so the two must stay in step or the button
// would name the wrong action.
void SecurityPage::ShowPasswordButton(QWidget& page)
{
    FindControl<QPushButton>(&page, kPasswordButton)
        ->setText(MessageText(m_settings.fingerprintPresent || m_settings.xc01CheckPresent
                ? kMsgChangePassword
                : kMsgRegisterPassword));
}

// Opens the password dialog as soon as the button is clicked, without waiting for Apply. The click
// counts as handled whatever the dialog's outcome.
bool SecurityPage::OnCommand(QWidget& page, int controlId, int code, QWidget*)
{
    if (controlId != kPasswordButton || code != BN_CLICKED)
        return false;
    // The notes of the open store; before the first start opened one, the chosen root.
    Repository& repository = m_repository;
    // An own copy of the path, so the dialog's argument does not depend on the repository or the
    // setting keeping its text unchanged meanwhile.
    std::u16string root(
        repository.IsOpen() ? repository.RootFolder() : std::u16string_view(m_settings.rootFolder));
    PasswordManager* manager = repository.GetPasswordManager();
    // The results are dropped on purpose: what the button must say next is read from the settings
    // again below, not from how the dialog ended.
    if (m_settings.fingerprintPresent || m_settings.xc01CheckPresent)
        (void)RunChangePassword(page.window(), manager, root, { m_settings, repository });
    else
        (void)RunRegisterPassword(page.window(), manager, root, { m_settings, repository });
    ShowPasswordButton(page);
    return true;
}

void SecurityPage::Init(QWidget& page)
{
    static const DialogText kTexts[] = {
        { kTimeoutLabel, 251 },
        { kTimeoutNote, 252 },
        { kRandomCheck, 286 },
        { kRandomNote, 287 },
        { kFormatLabel, kMsgCipherFormatLabel },
        { kFormatBf01, kMsgCipherFormatBf01 },
        { kFormatXc01, kMsgCipherFormatXc01 },
    };
    SetDialogTexts(&page, -1, kTexts);
    FindControl<QLineEdit>(&page, kTimeoutEdit)->setText(QString::number(m_settings.passTimeOut));
    FindControl<QCheckBox>(&page, kRandomCheck)->setChecked(m_settings.useSafeFileName != 0);
    // Any stored value other than kCipherBf01 shows as the Xc01 choice, so one of the two buttons
    // is always set. Apply then writes one of the two known values.
    const bool xc01 = m_settings.cipherFormat != Property::kCipherBf01;
    FindControl<QRadioButton>(&page, kFormatXc01)->setChecked(xc01);
    FindControl<QRadioButton>(&page, kFormatBf01)->setChecked(!xc01);
    ShowPasswordButton(page);
}

// The timeout is checked before anything is stored, so a refusal leaves all three settings of this
// page as they were.
bool SecurityPage::Apply(QWidget& page)
{
    auto* edit = FindControl<QLineEdit>(&page, kTimeoutEdit);
    long long minutes = ParsePageNumber(edit->text().left(63));
    // 1 and 60 are both accepted; 0 and 61 are refused. There is no message here, only the focus
    // returning to the field and false for the caller.
    if (minutes < 1 || minutes > 60) {
        edit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The range check above makes this narrowing from long long lossless.
    m_settings.passTimeOut = uint32_t(minutes);
    m_settings.useSafeFileName = FindControl<QCheckBox>(&page, kRandomCheck)->isChecked() ? 1 : 0;
    m_settings.cipherFormat = FindControl<QRadioButton>(&page, kFormatXc01)->isChecked()
        ? Property::kCipherXc01
        : Property::kCipherBf01;
    return true;
}

DatePage::DatePage(Property& settings)
    : SettingsPage(118, 124, settings)
{ }

void DatePage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    layout->addWidget(MakeControl<QLabel>(&page, kDate1Label), 0, 0);
    layout->addWidget(MakeControl<QLineEdit>(&page, kDate1Edit), 0, 1);
    layout->addWidget(MakeControl<QLabel>(&page, kDate2Label), 1, 0);
    layout->addWidget(MakeControl<QLineEdit>(&page, kDate2Edit), 1, 1);
    auto* reference = MakeControl<QPlainTextEdit>(&page, kDateReference);
    // The reference list has no label beside it, so its name for screen readers is set directly.
    reference->setAccessibleName(MessageText(kMsgDateCodesName));
    reference->setReadOnly(true);
    // Lines that wrapped would break up the columns, which are lined up by the tab stop set in
    // Init.
    reference->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(reference, 2, 0, 1, 2);
    // The reference list takes the spare height; the two format fields keep their own.
    layout->setRowStretch(2, 1);
}

void DatePage::Init(QWidget& page)
{
    static const DialogText kTexts[] = { { kDate1Label, 243 }, { kDate2Label, 244 } };
    SetDialogTexts(&page, -1, kTexts);
    FindControl<QLineEdit>(&page, kDate1Edit)->setText(ToQString(m_settings.dateFormat1));
    FindControl<QLineEdit>(&page, kDate2Edit)->setText(ToQString(m_settings.dateFormat2));
    auto* reference = FindControl<QPlainTextEdit>(&page, kDateReference);
    // The message text uses Windows line ends; the edit gets plain "\n" so each line break counts
    // once.
    reference->setPlainText(
        MessageText(kMsgDateFormatReference).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // One tab stop of 16 dialog units; a horizontal dialog unit is a quarter of the
    // average character width.
    reference->setTabStopDistance(4.0 * QFontMetrics(reference->font()).averageCharWidth());
}

// Never refuses: the formats are stored as typed, and a longer text is cut to the first 254 UTF-16
// units without a message.
bool DatePage::Apply(QWidget& page)
{
    m_settings.dateFormat1
        = FromQString(FindControl<QLineEdit>(&page, kDate1Edit)->text().left(kMaxDateFormatChars));
    m_settings.dateFormat2
        = FromQString(FindControl<QLineEdit>(&page, kDate2Edit)->text().left(kMaxDateFormatChars));
    return true;
}

MemoViewPage::MemoViewPage(Property& settings)
    : SettingsPage(122, 125, settings)
{ }

void MemoViewPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    layout->addWidget(MakeControl<QCheckBox>(&page, kCaretCheck), 0, 0, 1, 2);
    layout->addWidget(Note(page, kCaretNote), 1, 0, 1, 2);
    layout->addWidget(MakeControl<QLabel>(&page, kTabLabel), 2, 0);
    layout->addWidget(MakeControl<QLineEdit>(&page, kTabEdit), 2, 1);
    layout->addWidget(Note(page, kTabNote), 3, 0, 1, 2);
    layout->addWidget(MakeControl<QCheckBox>(&page, kNoSaveDialogCheck), 4, 0, 1, 2);
    layout->addWidget(MakeControl<QCheckBox>(&page, kSpellCheck), 5, 0, 1, 2);
    auto* label = MakeControl<QLabel>(&page, kSpellLabel);
    auto* language = MakeControl<QComboBox>(&page, kSpellLanguage);
    // Lets the label's shortcut key move the focus to the language list, which a plain label could
    // not do by itself.
    label->setBuddy(language);
    layout->addWidget(label, 6, 0);
    layout->addWidget(language, 6, 1);
    layout->setRowStretch(7, 1);
}

// Fills the controls from the settings. The language list is built again each time from the
// dictionaries present, then the stored choice is looked up in it.
void MemoViewPage::Init(QWidget& page)
{
    static const DialogText kTexts[] = {
        { kCaretCheck, 245 },
        { kCaretNote, 246 },
        { kTabLabel, 247 },
        { kTabNote, 248 },
        { kNoSaveDialogCheck, 283 },
        { kSpellCheck, kMsgSpellCheckOption },
        { kSpellLabel, kMsgSpellLanguageLabel },
    };
    SetDialogTexts(&page, -1, kTexts);
    FindControl<QCheckBox>(&page, kCaretCheck)->setChecked(m_settings.keepCaret != 0);
    FindControl<QLineEdit>(&page, kTabEdit)->setText(QString::number(m_settings.tabstop));
    FindControl<QCheckBox>(&page, kNoSaveDialogCheck)->setChecked(m_settings.disableSaveDlg != 0);
    FindControl<QCheckBox>(&page, kSpellCheck)->setChecked(m_settings.spellCheck != 0);

    // The dictionaries found now, as Tools > Spelling lists them; the first entry
    // follows the system language (item data "").
    auto* language = FindControl<QComboBox>(&page, kSpellLanguage);
    // Removes the shortcut mark and the colon, which belong to the visible label and not to a
    // spoken name.
    language->setAccessibleName(MessageText(kMsgSpellLanguageLabel).remove(u'&').remove(u':'));
    // Without this, a second Init on the same controls would list each language twice.
    language->clear();
    std::vector<SpellDictionary> dictionaries = FindSpellDictionaries(DefaultDictionaryFolders());
    // An index into `dictionaries`, or negative when none fits the system language. The sign must
    // be tested before indexing; it also decides whether the first entry can name the dictionary
    // it stands for.
    int system = ChooseDictionary(dictionaries, "", SystemLocale());
    language->addItem(system < 0 ? MessageText(kMsgSpellFollowSystem).remove(u'&')
                                 : FormatMessageText(kMsgSpellFollowSystemAs,
                                     QString::fromStdString(dictionaries[size_t(system)].language))
                                       .remove(u'&'),
        QString());
    // Compared with the item data, not the visible text, because the first entry's text is a
    // translated phrase.
    QString chosen = ToQString(m_settings.spellLanguage);
    for (const SpellDictionary& dictionary : dictionaries) {
        QString name = ToQString(HostNameToWide(dictionary.language));
        // The name serves as both text and data; Apply stores the data, and findData below needs
        // it to find the choice again.
        language->addItem(name, name);
    }
    // A chosen dictionary that is no longer installed stays chosen until another is.
    if (!chosen.isEmpty() && language->findData(chosen) < 0)
        language->addItem(chosen, chosen);
    // findData returns -1 when nothing matches; max turns that into 0, the entry that follows the
    // system language.
    language->setCurrentIndex(std::max(0, language->findData(chosen)));
}

// Returns false only for a refused tab width. The flags are stored as 1 or 0, whatever nonzero
// value had ticked the box in Init.
bool MemoViewPage::Apply(QWidget& page)
{
    m_settings.keepCaret = FindControl<QCheckBox>(&page, kCaretCheck)->isChecked() ? 1 : 0;
    auto* edit = FindControl<QLineEdit>(&page, kTabEdit);
    long long width = ParsePageNumber(edit->text().left(29));
    // The width must be at least 1. As with the timeout on the security page, a refusal only moves
    // the focus to the field.
    if (width <= 0) {
        edit->setFocus(Qt::OtherFocusReason);
        return false;
    }
    m_settings.tabstop = uint32_t(width);
    m_settings.disableSaveDlg
        = FindControl<QCheckBox>(&page, kNoSaveDialogCheck)->isChecked() ? 1 : 0;
    m_settings.spellCheck = FindControl<QCheckBox>(&page, kSpellCheck)->isChecked() ? 1 : 0;
    // Takes the item data, so the first entry stores its own data and not its translated wording,
    // and a language kept from an absent dictionary is stored unchanged.
    m_settings.spellLanguage
        = FromQString(FindControl<QComboBox>(&page, kSpellLanguage)->currentData().toString());
    return true;
}
