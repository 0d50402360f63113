// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Device paths: absolute from "\", parts separated by backslashes, UTF-16. "\" is the
// host "/"; a first part "My Documents" (any case) is the user's documents folder.
// Host names that are not UTF-8 round-trip: each bad byte b becomes U+DC00+b
// (surrogate escape) in the device path and turns back into b on the way out.
#include <string>
#include <string_view>

// Host path bytes for a device path. A path that does not start with "\" is taken
// relative to the process's working folder, as the host would.
[[nodiscard]] std::string ToHostPath(std::u16string_view devicePath);

// Device path for an absolute host path.
[[nodiscard]] std::u16string FromHostPath(std::string_view hostPath);

// UTF-8 (with surrogate escapes for bad bytes) <-> UTF-16, as used for host names.
[[nodiscard]] std::u16string HostNameToWide(std::string_view hostName);
[[nodiscard]] std::string WideToHostName(std::u16string_view name);
// WideToHostName appended to `out`.
void AppendHostName(std::string& out, std::u16string_view name);

// A path typed by the user or read from a stored path setting: "/" becomes "\", and a
// leading "~" (alone or before a separator) is the home folder.
[[nodiscard]] std::u16string NormalizeExternalPath(std::u16string_view path);

// An absolute device path as the host path it stands for, with its links, "." and ".."
// resolved when it names something that exists, without a trailing backslash: one
// folder reached by two paths gets one answer. A relative path comes back as it is.
[[nodiscard]] std::u16string RealDevicePath(std::u16string_view devicePath);

// The path a person reads for a device path: the Linux path an absolute one stands for
// ("/home/ann/Documents/VelluRoot"), a relative one with "/" ("Work/plan.txt"); UTF-16
// for the window.
[[nodiscard]] std::u16string ToDisplayPath(std::u16string_view devicePath);

// The host documents folder: XDG_DOCUMENTS_DIR, ~/.config/user-dirs.dirs, else ~/Documents.
[[nodiscard]] std::string HostDocumentsFolder();

// The program folder (vfolder.xml, VelluMsg.txt) as a device path with a trailing
// backslash: $XDG_DATA_HOME/vellu/ (default ~/.local/share/vellu/), created on first need.
[[nodiscard]] std::u16string ProgramFolder();
