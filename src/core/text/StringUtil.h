// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small in-place edits and searches on UTF-16 paths and texts.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Removes every trailing backslash of a NUL-terminated buffer (or a string).
void StripTrailingBackslashes(char16_t* buffer);
void StripTrailingBackslashes(std::u16string& text);

// Cuts the text at the first space of its trailing run of U+0020 (tabs are kept).
void TrimTrailingSpaces(char16_t* text);
void TrimTrailingSpaces(std::u16string& text);

// Position of the first backslash, or none.
[[nodiscard]] std::optional<size_t> FindFirstBackslash(std::u16string_view text);

// The path up to and including its last backslash, or an empty string.
[[nodiscard]] std::u16string CopyDirectoryPart(std::u16string_view path);
// The same into a caller's buffer of `capacity` characters (terminator included);
// false with ERROR_INSUFFICIENT_BUFFER (buffer set empty) when it does not fit.
[[nodiscard]] bool CopyDirectoryPart(std::u16string_view path, char16_t* out, size_t capacity);
