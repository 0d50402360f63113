// SPDX-License-Identifier: GPL-3.0-or-later
// The "External Apps" page: the file association and the two applications.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/FolderChooser.h"
#include "ui/settings/SettingsPages.h"

namespace {

// Edits three settings on one page: a check box for the file association and two application
// paths, each with a browse button. Init copies the settings into the controls, and Apply copies
// them back. Browsing changes only the text of an edit field, so nothing reaches the settings
// before Apply. Paths are shown in display form and normalized again by ReadPath when stored.
constexpr int kAssocCheck = 1064, kApp1Label = 1065, kApp1Edit = 1025, kApp1Browse = 1067;
constexpr int kApp2Label = 1066, kApp2Edit = 1026, kApp2Browse = 1068, kCaution = 1069;
constexpr qsizetype kMaxPathChars = Property::kPathChars - 1;

// Cuts the text to kMaxPathChars UTF-16 units without a message, and does so before normalizing.
std::u16string ReadPath(QWidget& page, int editId)
{
    QString text = FindControl<QLineEdit>(&page, editId)->text().left(kMaxPathChars);
    return NormalizeExternalPath(FromQString(text));
}

} // namespace

ExternalAppsPage::ExternalAppsPage(Property& settings)
    : SettingsPage(135, 272, settings)
{ }

void ExternalAppsPage::BuildTemplate(QWidget& page)
{
    auto* layout = new QGridLayout(&page);
    layout->addWidget(MakeControl<QCheckBox>(&page, kAssocCheck), 0, 0, 1, 3);
    // One row per application: label, edit field, browse button.
    const int rows[2][3]
        = { { kApp1Label, kApp1Edit, kApp1Browse }, { kApp2Label, kApp2Edit, kApp2Browse } };
    for (int i = 0; i < 2; ++i) {
        // The check box has grid row 0. Application 0 takes rows 1 and 2, application 1 rows 3 and
        // 4, which leaves row 5 for the caution text.
        layout->addWidget(MakeControl<QLabel>(&page, rows[i][0]), 1 + 2 * i, 0, 1, 3);
        layout->addWidget(MakeControl<QLineEdit>(&page, rows[i][1]), 2 + 2 * i, 0, 1, 2);
        auto* browse = MakeControl<QPushButton>(&page, rows[i][2], QStringLiteral("..."));
        browse->setAutoDefault(false);
        layout->addWidget(browse, 2 + 2 * i, 2);
    }
    auto* caution = MakeControl<QPlainTextEdit>(&page, kCaution);
    caution->setAccessibleName(MessageText(kMsgCautionName));
    caution->setReadOnly(true);
    layout->addWidget(caution, 5, 0, 1, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(0, 1);
}

// The label texts must be set first, because the names of the browse buttons are built from them.
void ExternalAppsPage::Init(QWidget& page)
{
    static const DialogText kTexts[]
        = { { kAssocCheck, 273 }, { kApp1Label, 274 }, { kApp2Label, 275 } };
    SetDialogTexts(&page, -1, kTexts);
    // Two "..." buttons on one page: each is named after the field it fills.
    for (auto [labelId, browseId] :
        { std::pair { kApp1Label, kApp1Browse }, { kApp2Label, kApp2Browse } }) {
        // Drops the mnemonic mark and a final colon, so a label "&Viewer:" would give the field
        // name "Viewer".
        QString field = FindControl<QLabel>(&page, labelId)->text().remove(u'&');
        if (field.endsWith(u':'))
            field.chop(1);
        FindControl<QPushButton>(&page, browseId)
            ->setAccessibleName(FormatMessageText(kMsgBrowseFor, field));
    }
    FindControl<QCheckBox>(&page, kAssocCheck)->setChecked(m_settings.useSoftwareAssoc != 0);
    FindControl<QLineEdit>(&page, kApp1Edit)->setText(ToQString(ToDisplayPath(m_settings.extApp1)));
    FindControl<QLineEdit>(&page, kApp2Edit)->setText(ToQString(ToDisplayPath(m_settings.extApp2)));
    FindControl<QPlainTextEdit>(&page, kCaution)
        ->setPlainText(
            MessageText(kMsgBackupCaution).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Returns true only for a click on one of the two browse buttons, whether or not a file was then
// chosen.
bool ExternalAppsPage::OnCommand(QWidget& page, int controlId, int code, QWidget*)
{
    if (code != BN_CLICKED || (controlId != kApp1Browse && controlId != kApp2Browse))
        return false;
    FolderChooser chooser;
    int editId = controlId == kApp1Browse ? kApp1Edit : kApp2Edit;
    auto* edit = FindControl<QLineEdit>(&page, editId);
    // The chooser starts from what the field holds now, even if it was not applied yet; a blank
    // field starts it at the root folder.
    std::u16string start = FromQString(edit->text().trimmed());
    if (start.empty())
        start = m_settings.rootFolder;
    // On Cancel the field keeps its text.
    if (chooser.Run(page.window(), MessageView(kMsgChooseApplication), u"*.exe", start) == IDOK)
        edit->setText(ToQString(ToDisplayPath(chooser.ChosenPath())));
    chooser.Release();
    return true;
}

// Takes whatever the fields hold: there is no check that the applications exist, and the result is
// always true.
bool ExternalAppsPage::Apply(QWidget& page)
{
    m_settings.useSoftwareAssoc = FindControl<QCheckBox>(&page, kAssocCheck)->isChecked() ? 1 : 0;
    m_settings.extApp1 = ReadPath(page, kApp1Edit);
    m_settings.extApp2 = ReadPath(page, kApp2Edit);
    return true;
}
