// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The thread's last-error value, with the Win32 numbers the program shows in its
// messages, and the one mapping from errno.
#include <cstdint>
#include <string>

using ErrorCode = uint32_t;

inline constexpr ErrorCode ERROR_SUCCESS = 0;
inline constexpr ErrorCode ERROR_INVALID_FUNCTION = 1;
inline constexpr ErrorCode ERROR_FILE_NOT_FOUND = 2;
inline constexpr ErrorCode ERROR_PATH_NOT_FOUND = 3;
inline constexpr ErrorCode ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr ErrorCode ERROR_ACCESS_DENIED = 5;
inline constexpr ErrorCode ERROR_INVALID_HANDLE = 6;
inline constexpr ErrorCode ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ErrorCode ERROR_INVALID_DATA = 13;
inline constexpr ErrorCode ERROR_NOT_SAME_DEVICE = 17;
inline constexpr ErrorCode ERROR_NO_MORE_FILES = 18;
inline constexpr ErrorCode ERROR_WRITE_PROTECT = 19;
inline constexpr ErrorCode ERROR_SHARING_VIOLATION = 32;
inline constexpr ErrorCode ERROR_GEN_FAILURE = 31;
inline constexpr ErrorCode ERROR_LOCK_VIOLATION = 33;
inline constexpr ErrorCode ERROR_HANDLE_EOF = 38;
inline constexpr ErrorCode ERROR_NOT_SUPPORTED = 50;
inline constexpr ErrorCode ERROR_FILE_EXISTS = 80;
inline constexpr ErrorCode ERROR_INVALID_PARAMETER = 87;
inline constexpr ErrorCode ERROR_INVALID_PASSWORD = 86;
inline constexpr ErrorCode ERROR_BROKEN_PIPE = 109;
inline constexpr ErrorCode ERROR_DISK_FULL = 112;
inline constexpr ErrorCode ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr ErrorCode ERROR_INVALID_NAME = 123;
inline constexpr ErrorCode ERROR_DIR_NOT_EMPTY = 145;
inline constexpr ErrorCode ERROR_NEGATIVE_SEEK = 131;
inline constexpr ErrorCode ERROR_ALREADY_EXISTS = 183;
inline constexpr ErrorCode ERROR_BAD_EXE_FORMAT = 193;
inline constexpr ErrorCode ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr ErrorCode ERROR_NO_DATA = 232;
inline constexpr ErrorCode ERROR_DIRECTORY = 267;
inline constexpr ErrorCode ERROR_FILE_TOO_LARGE = 223;
// RegistryKey::QueryValue sets this when the buffer is too small, after storing the needed byte
// count in the caller's size.
inline constexpr ErrorCode ERROR_MORE_DATA = 234;
inline constexpr ErrorCode ERROR_CANCELLED = 1223;
// Set when the registry file cannot be opened, fails its check or holds a foreign table.
inline constexpr ErrorCode ERROR_BADDB = 1009;
inline constexpr ErrorCode ERROR_BADKEY = 1010;
inline constexpr ErrorCode ERROR_NO_UNICODE_TRANSLATION = 1113;

void SetLastError(ErrorCode code);
[[nodiscard]] ErrorCode GetLastError();

// Maps an errno value to the code above that a Win32 call would have left.
[[nodiscard]] ErrorCode ErrorFromErrno(int err);
// SetLastError(ErrorFromErrno(errno)).
void SetLastErrorFromErrno();
// The errno value a code stands for (the one ErrorFromErrno maps to it); 0 for the
// program's own codes.
[[nodiscard]] int ErrnoFromError(ErrorCode code);
// Why, in the system's own words ("No such file or directory", "No space left on device"),
// without regard to the locale, for the codes ErrorFromErrno gives; other codes read
// "error N".
[[nodiscard]] std::string ErrorReason(ErrorCode code);
