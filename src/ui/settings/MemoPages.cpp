// SPDX-License-Identifier: GPL-3.0-or-later
// The "Memo" and "Toppage" pages: where the notes live and which one opens at start.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/CreateDirectoryPath.h"
#include "ui/settings/FolderChooser.h"
#include "ui/settings/HistoryCombo.h"
#include "ui/settings/SettingsPages.h"

namespace {

// The sheet reads these numbers from the controls' objectNames and passes them to OnCommand as
// controlId.
constexpr int kRootLabel = 1049, kRootCombo = 1002, kRootBrowse = 1003, kRootNote = 1050;
constexpr int kSyncCheck = 1021, kSyncNote = 1051, kReadOnlyCheck = 1037;
constexpr int kTopLabel = 1061, kTopEdit = 1046, kUseSelected = 1047, kUseBlank = 1048;

// The longest path the stored settings can hold (the field keeps 260 with its NUL).
constexpr qsizetype kMaxPathChars = Property::kPathChars - 1;

QLabel* Note(QWidget& page, int id)
{
    auto* label = MakeControl<QLabel>(&page, id);
    label->setWordWrap(true);
    return label;
}

} // namespace

MemoPage::MemoPage(Property& settings)
    : SettingsPage(106, 121, settings)
{ }

void MemoPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QVBoxLayout(&page);
    layout->addWidget(MakeControl<QLabel>(&page, kRootLabel));
    auto* row = new QHBoxLayout;
    auto* combo = MakeHistoryCombo(&page, kRootCombo);
    combo->setMinimumContentsLength(24);
    row->addWidget(combo, 1);
    auto* browse = MakeControl<QPushButton>(&page, kRootBrowse, QStringLiteral("..."));
    browse->setAccessibleName(MessageText(kMsgBrowse));
    browse->setAutoDefault(false);
    row->addWidget(browse);
    layout->addLayout(row);
    layout->addWidget(Note(page, kRootNote));
    layout->addWidget(MakeControl<QCheckBox>(&page, kSyncCheck));
    layout->addWidget(Note(page, kSyncNote));
    layout->addWidget(MakeControl<QCheckBox>(&page, kReadOnlyCheck));
    layout->addStretch(1);
}

void MemoPage::Init(QWidget& page)
{
    static const DialogText kTexts[] = {
        { kRootLabel, 234 },
        { kRootNote, 235 },
        { kSyncCheck, 236 },
        { kSyncNote, 237 },
        { kReadOnlyCheck, 238 },
    };
    SetDialogTexts(&page, -1, kTexts);
    auto* combo = FindControl<QComboBox>(&page, kRootCombo);
    LoadHistory(*combo, u"TopDirHistory");
    // Stored in either form, shown as the Linux paths they are.
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemText(i, ToQString(ToDisplayPath(FromQString(combo->itemText(i)))));
    if (combo->currentText().isEmpty())
        combo->setEditText(ToQString(ToDisplayPath(m_settings.rootFolder)));
    // The root folder is what a new user types first: the field has the focus with its
    // text selected, so typing replaces it.
    combo->setFocus(Qt::OtherFocusReason);
    if (combo->lineEdit())
        combo->lineEdit()->selectAll();
    FindControl<QCheckBox>(&page, kSyncCheck)->setChecked(m_settings.keepTitle == 0);
    FindControl<QCheckBox>(&page, kReadOnlyCheck)->setChecked(m_settings.openReadOnly != 0);
}

bool MemoPage::OnCommand(QWidget& page, int controlId, int code, QWidget*)
{
    if (controlId != kRootBrowse || code != BN_CLICKED)
        return false;
    FolderChooser chooser;
    auto* combo = FindControl<QComboBox>(&page, kRootCombo);
    std::u16string start = FromQString(combo->currentText().trimmed());
    if (start.empty())
        start = m_settings.rootFolder;
    if (chooser.Run(page.window(), MessageView(kMsgChooseFolder), nullptr, start) == IDOK)
        combo->setEditText(ToQString(ToDisplayPath(chooser.ChosenPath())));
    chooser.Release();
    return true;
}

bool MemoPage::Apply(QWidget& page)
{
    m_settings.keepTitle = FindControl<QCheckBox>(&page, kSyncCheck)->isChecked() ? 0 : 1;

    auto* combo = FindControl<QComboBox>(&page, kRootCombo);
    OwnerWindow owner = ToOwner(page.window());
    QString text = combo->currentText();
    qsizetype start = 0;
    while (start < text.size() && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    std::u16string path = NormalizeExternalPath(FromQString(text.mid(start)));
    if (path.empty()) {
        FocusAndSelect(combo);
        return false;
    }
    size_t end = path.find_last_not_of(u'\\');
    // Only backslashes ("\", "\\", ...) would name the device's own root.
    if (end == std::u16string::npos) {
        ShowMessageBox(owner, MessageView(kMsgRootFolderBackslash), u"Vellu", MB_ICONERROR);
        FocusAndSelect(combo);
        return false;
    }
    path.resize(end + 1);
    // A longer path could not be read back from the stored settings.
    if (qsizetype(path.size()) > kMaxPathChars) {
        FocusAndSelect(combo);
        return false;
    }

    // Only an existing folder given from "\" is taken as it is; a relative name or a
    // file in the way goes through the question and fails to be created.
    uint32_t attributes = path.front() == u'\\' ? GetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    bool isFolder
        = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!isFolder) {
        if (ShowMessageBox(owner, MessageView(kMsgCreateDirectoryQuestion),
                MessageView(kMsgCreateDirectory), MB_OKCANCEL | MB_ICONQUESTION)
            != IDOK) {
            FocusAndSelect(combo);
            return false;
        }
        if (!CreateDirectoryPath(path)) {
            ShowMessageBox(owner, MessageView(kMsgCreateDirectoryFailed), u"ERROR", MB_ICONERROR);
            FocusAndSelect(combo);
            return false;
        }
    }
    // A history that cannot be written stays as it was; the page carries on.
    // The history is stored in the form the settings hold paths in.
    std::vector<std::u16string> shown;
    shown.reserve(size_t(combo->count()));
    for (int i = 0; i < combo->count(); ++i)
        shown.push_back(NormalizeExternalPath(FromQString(combo->itemText(i))));
    (void)SaveHistory(u"TopDirHistory", shown, path, kTopDirHistoryMax);
    m_settings.openReadOnly = FindControl<QCheckBox>(&page, kReadOnlyCheck)->isChecked() ? 1 : 0;
    m_settings.rootFolder = path;
    return true;
}

// The address is copied into the page's own string, so the caller's text need not outlive the
// constructor.
TopPage::TopPage(Property& settings, std::u16string_view currentNoteUri)
    : SettingsPage(127, 127, settings)
    , m_currentNoteUri(currentNoteUri)
{ }

void TopPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    layout->addWidget(MakeControl<QLabel>(&page, kTopLabel), 0, 0, 1, 2);
    auto* edit = MakeControl<QLineEdit>(&page, kTopEdit);
    // The user cannot type here; the text changes only through the two buttons and stays
    // selectable for copying.
    edit->setReadOnly(true);
    layout->addWidget(edit, 1, 0, 1, 2);
    auto* useSelected = MakeControl<QPushButton>(&page, kUseSelected);
    auto* useBlank = MakeControl<QPushButton>(&page, kUseBlank);
    useSelected->setAutoDefault(false);
    useBlank->setAutoDefault(false);
    layout->addWidget(useSelected, 2, 0);
    layout->addWidget(useBlank, 2, 1);
    layout->setRowStretch(3, 1);
}

void TopPage::Init(QWidget& page)
{
    static const DialogText kTexts[]
        = { { kTopLabel, 231 }, { kUseSelected, 232 }, { kUseBlank, 233 } };
    SetDialogTexts(&page, -1, kTexts);
    FindControl<QLineEdit>(&page, kTopEdit)->setText(ToQString(m_settings.defaultNote));
}

bool TopPage::OnCommand(QWidget& page, int controlId, int code, QWidget*)
{
    // The setText and clear calls below fire textChanged, which comes straight back here as
    // EN_CHANGE; this test ends that inner call.
    if (code != BN_CLICKED)
        return false;
    auto* edit = FindControl<QLineEdit>(&page, kTopEdit);
    // With no current note the address is empty, and this button then clears the field just as the
    // other one does.
    if (controlId == kUseSelected)
        edit->setText(ToQString(m_currentNoteUri));
    else if (controlId == kUseBlank)
        edit->clear();
    else
        return false;
    return true;
}

// An empty field is a valid choice and is stored as an empty defaultNote, so this page never
// refuses.
bool TopPage::Apply(QWidget& page)
{
    QString text = FindControl<QLineEdit>(&page, kTopEdit)->text().left(kMaxPathChars);
    m_settings.defaultNote = FromQString(text);
    return true;
}
