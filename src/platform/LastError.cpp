// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/LastError.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>
#include <string>

namespace {
// Keeps one error code per thread and translates between errno values and these codes in both
// directions. A failed system call's errno goes through ErrorFromErrno into the thread's slot,
// where GetLastError finds it; ErrorReason goes back through ErrnoFromError to get the wording.
// Since the slot is thread-local, no locking is needed, but a code set on one thread is not seen
// on another.
thread_local ErrorCode t_lastError = ERROR_SUCCESS;
}

void SetLastError(ErrorCode code)
{
    t_lastError = code;
}

ErrorCode GetLastError()
{
    return t_lastError;
}

ErrorCode ErrorFromErrno(int err)
{
    // Several errno values share a code, so the way back can lose detail: ENOTDIR becomes
    // ERROR_PATH_NOT_FOUND, which ErrnoFromError turns into ENOENT.
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EROFS:
        return ERROR_WRITE_PROTECT;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case ENOSYS:
    case EOPNOTSUPP:
        return ERROR_NOT_SUPPORTED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case EPIPE:
        return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ERROR_DISK_FULL;
    case E2BIG:
        return ERROR_INSUFFICIENT_BUFFER;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EILSEQ:
        return ERROR_NO_UNICODE_TRANSLATION;
    case ECANCELED:
        return ERROR_CANCELLED;
    default:
        return ERROR_GEN_FAILURE;
    }
}

// Must run before any other call that could change errno.
void SetLastErrorFromErrno()
{
    SetLastError(ErrorFromErrno(errno));
}

int ErrnoFromError(ErrorCode code)
{
    // Also takes codes ErrorFromErrno never returns, such as ERROR_LOCK_VIOLATION and
    // ERROR_DIRECTORY.
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return ENOENT;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EBUSY;
    case ERROR_NOT_SUPPORTED:
        return EOPNOTSUPP;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_BROKEN_PIPE:
        return EPIPE;
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    case ERROR_GEN_FAILURE:
        return EIO; // what the host reports most for a failing device
    default:
        // Zero means no errno fits, and ErrorReason then prints the number instead.
        return 0;
    }
}

std::string ErrorReason(ErrorCode code)
{
    int err = ErrnoFromError(code);
    if (err == 0)
        return "error " + std::to_string(code);
    // The same words whatever the locale, so that a message reads the same everywhere.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    // The locale object is created once, on first use, and kept for the life of the process; if
    // that failed, the text falls back to the number.
    return c ? strerror_l(err, c) : "error " + std::to_string(code);
}
