// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The frame's view of the password manager: wiring to the frame's timer and time-out
// handling, and the few questions the window asks of it.
#include <cstdint>
#include <memory>

class MainFrame;
class PasswordCheckTimer;
class PasswordManager;

// Wires the manager's timer (returned; the frame keeps it as long as it serves the
// manager) and its time-out to the frame.
[[nodiscard]] std::unique_ptr<PasswordCheckTimer> InitPasswordManager(
    PasswordManager& manager, MainFrame& frame);
[[nodiscard]] bool HasPassword(const PasswordManager& manager);
void ForgetPassword(PasswordManager& manager);
void TouchPassword(PasswordManager& manager);
void CheckPasswordTimeout(PasswordManager& manager);
// The "PassTimeOut" setting, in minutes, after the settings were loaded or changed.
void SetPasswordTimeout(PasswordManager& manager, uint32_t minutes);
