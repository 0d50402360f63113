// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Qt side of the message-box port: a QMessageBox with the caption, icon and button
// set of the platform style, answering IDOK, IDCANCEL, IDYES or IDNO. A call from another
// thread is carried to the GUI thread and waited for there.
#include <cstdint>
#include <string_view>

#include "platform/MessageBox.h"

class QWidget;

// Installs the Qt handler for ShowMessageBox (start-up of the real program).
void InstallQtMessageBox();

// The handler itself (the owner null: the application's active window, else none).
int ShowQtMessageBox(
    OwnerWindow owner, std::u16string_view text, std::u16string_view caption, uint32_t style);

// Runs `job` on the GUI thread and waits for it; runs it at once on the GUI thread.
template <typename Job> void RunOnGuiThread(Job&& job);

#include "ui/common/GuiThread.h"
