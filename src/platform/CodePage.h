// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The system code page (CP_ACP): UTF-8 unless VELLU_CODEPAGE names another (CP932,
// CP1252, ...), converted with iconv. Read once, on first use; tests may call
// ResetCodePageForTests after changing the environment.
#include <cstddef>
#include <string_view>

enum class CodePageKind { Utf8, ShiftJis, SingleByte, OtherMultiByte };

[[nodiscard]] CodePageKind SystemCodePageKind();
// The iconv name of the system code page ("UTF-8", "CP932", "CP1252", ...).
[[nodiscard]] const char* SystemCodePageName();
void ResetCodePageForTests();

// MultiByteToWideChar(CP_ACP, 0, ...): converts `n` bytes (n < 0: up to and including
// the NUL). With out == nullptr returns the number of UTF-16 units needed. Returns 0 on
// failure (ERROR_INSUFFICIENT_BUFFER when `outCapacity` is too small). Bytes the code
// page cannot decode become U+FFFD (UTF-8) or the code page's default character.
[[nodiscard]] int MultiByteToWideChar(const char* bytes, int n, char16_t* out, int outCapacity);
// WideCharToMultiByte(CP_ACP, 0, ...): the same in the other direction; characters the
// code page cannot hold become "?".
[[nodiscard]] int WideCharToMultiByte(const char16_t* text, int n, char* out, int outCapacity);

// CharNextW: the next character position (steps over a surrogate pair as one).
[[nodiscard]] const char16_t* CharNextW(const char16_t* p);
