// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/common/QtMessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "messages/MessageIds.h"
#include "ui/common/FocusRing.h"
#include "ui/common/QtText.h"

namespace {

// The icon sits in the second hexadecimal digit of the style, apart from the button set in the
// lowest one.
QMessageBox::Icon IconOf(uint32_t style)
{
    switch (style & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowOnGuiThread(OwnerWindow owner, const QString& text, const QString& caption, uint32_t style)
{
    QWidget* parent = FromOwner(owner);
    // Without an owner a running modal dialog goes before the active window, so that the box
    // belongs to the dialog the person is in.
    if (!parent)
        parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                   : QApplication::activeWindow();
    if (!parent) {
        // The program is not the active one (or there is no window manager): the box
        // still belongs over the program's window, not in the middle of the screen.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Qt::Window leaves out dialogs, menus and tool tips. If no window fits, the parent
            // stays null and the box stands alone.
            if (window->isVisible() && window->windowType() == Qt::Window) {
                parent = window;
                break;
            }
        }
    }
    QMessageBox box(IconOf(style), caption, text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("MessageBox"));
    struct Choice
    {
        // 0 for Yes and No, whose texts come from Qt's standard buttons; the number is not looked
        // up for them.
        unsigned message;
        QMessageBox::ButtonRole role;
        int result;
    };
    // The button texts come from the table like every other label ("OK", "Cancel").
    std::vector<Choice> choices;
    // Each case lists at least one choice, and its first becomes the default button, so the order
    // within a list matters.
    switch (style & 0x0F) {
    case MB_OKCANCEL:
        choices = { { kMsgOk, QMessageBox::AcceptRole, IDOK },
            { kMsgCancel, QMessageBox::RejectRole, IDCANCEL } };
        break;
    case MB_YESNOCANCEL:
        choices = { { 0, QMessageBox::YesRole, IDYES }, { 0, QMessageBox::NoRole, IDNO },
            { kMsgCancel, QMessageBox::RejectRole, IDCANCEL } };
        break;
    case MB_YESNO:
        choices = { { 0, QMessageBox::YesRole, IDYES }, { 0, QMessageBox::NoRole, IDNO } };
        break;
    case MB_KEEPOVERWRITERELOAD:
        choices = { { kMsgKeepBoth, QMessageBox::AcceptRole, IDKEEPBOTH },
            { kMsgOverwrite, QMessageBox::DestructiveRole, IDOVERWRITE },
            { kMsgReload, QMessageBox::ResetRole, IDRELOAD },
            { 191, QMessageBox::RejectRole, IDCANCEL } };
        break;
    case MB_KEEPBOTHCANCEL:
        choices = { { kMsgKeepBoth, QMessageBox::AcceptRole, IDKEEPBOTH },
            { 191, QMessageBox::RejectRole, IDCANCEL } };
        break;
    default:
        choices = { { kMsgOk, QMessageBox::AcceptRole, IDOK } };
        break;
    }
    std::vector<std::pair<QAbstractButton*, int>> buttons;
    for (const Choice& choice : choices) {
        QAbstractButton* button = nullptr;
        if (choice.result == IDYES)
            button = box.addButton(QMessageBox::Yes);
        else if (choice.result == IDNO)
            button = box.addButton(QMessageBox::No);
        else
            button = box.addButton(MessageText(choice.message), choice.role);
        // The result in decimal names the button, just as dialog controls carry their identifier
        // as objectName.
        button->setObjectName(QString::number(choice.result));
        // Kept to translate the clicked button back into a platform result; the value exec returns
        // is not used for this.
        buttons.emplace_back(button, choice.result);
    }
    // The cast holds because the buttons addButton makes here are push buttons.
    box.setDefaultButton(static_cast<QPushButton*>(buttons.front().first));
    ShowKeyboardFocus(box);
    // Escape (and the close button) answer like Cancel where there is one, else like
    // the only button; a Yes/No box cannot be escaped, as on the platform.
    for (auto& [button, result] : buttons)
        if (result == IDCANCEL || (buttons.size() == 1))
            box.setEscapeButton(button);
    // Runs an event loop of its own until the box closes, so other events of the program are
    // handled before this returns.
    box.exec();
    QAbstractButton* clicked = box.clickedButton();
    for (auto& [button, result] : buttons)
        if (button == clicked)
            return result;
    // No listed button was clicked, as when code closes the box: Cancel's result is taken if the
    // set has one, else that of the first button.
    for (auto& [button, result] : buttons)
        if (result == IDCANCEL)
            return result;
    return buttons.front().second;
}

} // namespace

int ShowQtMessageBox(
    OwnerWindow owner, std::u16string_view text, std::u16string_view caption, uint32_t style)
{
    // The caller gets this if the job does not run.
    int result = IDCANCEL;
    QString qtext = ToQString(text);
    QString qcaption = ToQString(caption);
    // The job may use these locals by reference, since RunOnGuiThread waits for it to end. A
    // worker thread therefore stands still until the box is answered, and must not hold a lock
    // that the GUI thread needs meanwhile.
    RunOnGuiThread([&] { result = ShowOnGuiThread(owner, qtext, qcaption, style); });
    return result;
}

void InstallQtMessageBox()
{
    SetMessageBoxHandler(&ShowQtMessageBox);
}
