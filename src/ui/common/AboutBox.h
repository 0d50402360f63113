// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box (template 103): the program's name and version, and the notices of the
// program and of the libraries it uses.
class QWidget;

inline constexpr int kAboutBoxId = 103;
inline constexpr const char* kVelluVersionText = "Vellu version 1.13";

void ShowAboutBox(QWidget* owner);
// The notices shown in control 1025.
[[nodiscard]] const char* AboutNotices();
