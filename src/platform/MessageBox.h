// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The front ends' message box: the window installs a QMessageBox, vellu-cli a line on
// stderr, tests scripted answers. The core never includes this: it returns outcomes
// (messages/Notice.h) and the front end shows them.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/Ports.h"

using MessageBoxHandler = std::function<int(
    OwnerWindow owner, std::u16string_view text, std::u16string_view caption, uint32_t style)>;

// Installs the handler (the previous one is returned). An empty handler restores the
// default, which fails loudly (abort with a diagnostic) so that an unscripted call
// never hangs.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// The one routine that shows message boxes. Raises the modal-UI flag while it is up.
int ShowMessageBox(
    OwnerWindow owner, std::u16string_view text, std::u16string_view caption, uint32_t style);
