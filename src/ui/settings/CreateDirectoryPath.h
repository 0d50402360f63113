// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Makes a folder exist with every missing parent. No Qt.
#include <string_view>

// `path` is a device path beginning with "\" (otherwise ERROR_INVALID_NAME). Each prefix
// ending before a backslash, then the whole path: an existing folder is accepted, an
// existing file fails with ERROR_FILE_EXISTS, a missing one is created (its failure,
// with the platform's code, fails the whole).
[[nodiscard]] bool CreateDirectoryPath(std::u16string_view path);
