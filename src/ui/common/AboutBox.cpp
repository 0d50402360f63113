// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/AboutBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "messages/MessageIds.h"
#include "platform/Ports.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"

namespace {

// Shows a modal box with the window icon, the version line and a scrollable text of licence
// notices. ShowAboutBox hands an AboutBox to RunDialog, which calls BuildTemplate to create the
// controls and then OnInit to fill in the title and texts. The two steps share only the control
// numbers, 1028 for the version and 1025 for the notices, so these must agree in both.
class AboutBox : public DialogBase
{
public:
    // Overriding this builds the layout in place, so no builder has to be registered for the box's
    // template number.
    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        auto* top = new QHBoxLayout;
        auto* picture = new QLabel(&dialog);
        picture->setPixmap(dialog.windowIcon().pixmap(32, 32));
        top->addWidget(picture);
        top->addWidget(MakeControl<QLabel>(&dialog, 1028), 1);
        layout->addLayout(top);
        auto* notices = MakeControl<QPlainTextEdit>(&dialog, 1025);
        notices->setReadOnly(true);
        notices->setMinimumSize(420, 260);
        notices->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        layout->addWidget(notices);
        auto* row = new QHBoxLayout;
        row->addStretch();
        // With the IDCANCEL number, a click ends the dialog through the framework's cancel route.
        // There is no IDOK control here, so Enter falls through to Qt's default button, which is
        // this one.
        auto* close = MakeControl<QPushButton>(&dialog, IDCANCEL);
        close->setText(MessageText(kMsgClose));
        close->setDefault(true);
        row->addWidget(close);
        layout->addLayout(row);
        return true;
    }
    void OnInit(QDialog& dialog) override
    {
        // The message carries a menu mnemonic mark, which a window title would show as a plain
        // ampersand.
        dialog.setWindowTitle(MessageText(kMsgAboutVellu).remove(u'&'));
        FindControl<QLabel>(&dialog, 1028)->setText(QString::fromLatin1(kVelluVersionText));
        FindControl<QPlainTextEdit>(&dialog, 1025)->setPlainText(QString::fromUtf8(AboutNotices()));
    }
};

} // namespace

// The result points to a string literal, so callers neither free it nor need to copy it. Its first
// line spells out the version separately from kVelluVersionText, so a version change has to touch
// both.
const char* AboutNotices()
{
    // One line per paragraph: the box wraps them to its own width.
    return "Vellu version 1.13\n"
           "\n"
           "A personal notes manager: plain-text notes in a folder tree, encrypted notes, "
           "searches and virtual folders.\n"
           "\n"
           "Copyright (C) the Vellu developers.\n"
           "\n"
           "This program uses the following libraries, under their own licences:\n"
           "\n"
           "Blowfish block cipher and MD5 digest (RFC 1321): libgcrypt, GNU Lesser General "
           "Public License 2.1 or later, with libgpg-error under the same licence. The CBC "
           "chaining and the file format are Vellu's own.\n"
           "\n"
           "Regular expressions: Oniguruma, Copyright (c) 2002-2021 K.Kosako, BSD 2-Clause "
           "License.\n"
           "\n"
           "XML parser: Expat, Copyright (c) 1998-2000 Thai Open Source Software Center Ltd "
           "and Clark Cooper, Copyright (c) 2001-2022 Expat maintainers, MIT License.\n"
           "\n"
           "Settings store: SQLite, dedicated to the public domain.\n"
           "\n"
           "User interface and utility library: Qt 6, The Qt Company Ltd, GNU Lesser General "
           "Public License 3.\n"
           "\n"
           "Credits: the Vellu developers, and everyone who reported a problem or sent a "
           "translation of the message file.\n";
}

void ShowAboutBox(QWidget* owner)
{
    AboutBox box;
    (void)RunDialog(box, kAboutBoxId, owner);
}
