// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panes/NewFolderDialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "ui/common/QtText.h"

namespace {
// Asks for a folder name: the box is built first, then emptied and focused on each start, and OK
// copies its text to m_name, which the caller reads through Name() afterwards.
constexpr int kNameId = 1008;
constexpr int kMaxNameChars = 259;
} // namespace

bool NewFolderDialog::BuildTemplate(QDialog& dialog, int)
{
    auto* layout = new QVBoxLayout(&dialog);
    auto* name = MakeControl<QLineEdit>(&dialog, kNameId);
    name->setMaxLength(kMaxNameChars);
    name->setMinimumWidth(240);
    name->setAccessibleName(MessageText(kMsgFolderNameField));
    layout->addWidget(name);
    layout->addLayout(MakeOkCancelRow(dialog, EnterOnCancel::PressesCancel));
    return true;
}

void NewFolderDialog::OnInit(QDialog& dialog)
{
    static const DialogText texts[] = { { IDOK, 190 }, { IDCANCEL, 191 } };
    SetDialogTexts(&dialog, kMsgNewFolder, texts);
    auto* name = FindControl<QLineEdit>(&dialog, kNameId);
    name->clear();
    name->setFocus();
}

bool NewFolderDialog::OnOK()
{
    QString text = FindControl<QLineEdit>(Window(), kNameId)->text();
    // Only a box with no characters is refused, so a name of spaces passes; m_name keeps its
    // earlier value on refusal.
    if (text.isEmpty())
        return false;
    // The cut holds the name to 259 UTF-16 units even without the box's own limit.
    m_name = FromQString(text.left(kMaxNameChars));
    return true;
}
