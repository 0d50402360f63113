// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Internal to the platform layer: the XDG base folders (implemented in DevicePath.cpp).
#include <string>

// The user's home folder: $HOME when absolute, else the password database's entry.
[[nodiscard]] std::string HostHomeFolder();
// $XDG_CONFIG_HOME when absolute, else ~/.config (no trailing slash).
[[nodiscard]] std::string HostConfigHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share (no trailing slash).
[[nodiscard]] std::string HostDataHome();
// Creates the folder and its missing parents; the last level with `mode`.
bool MakeHostFolders(const std::string& folder, unsigned mode);
