#include "platform/LastError.h"

#include <cerrno>
#include <cstring>
#include <utility>

namespace {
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

void SetLastErrorFromErrno()
{
    SetLastError(ErrorFromErrno(errno));
}

std::string ErrorReason(ErrorCode code)
{
    // The errno each code stands for; the first of several that map to it.
    static constexpr std::pair<ErrorCode, int> kErrnoOf[] = {
        { ERROR_FILE_NOT_FOUND, ENOENT },
        { ERROR_PATH_NOT_FOUND, ENOTDIR },
        { ERROR_TOO_MANY_OPEN_FILES, EMFILE },
        { ERROR_ACCESS_DENIED, EACCES },
        { ERROR_NOT_ENOUGH_MEMORY, ENOMEM },
        { ERROR_NOT_SAME_DEVICE, EXDEV },
        { ERROR_WRITE_PROTECT, EROFS },
        { ERROR_SHARING_VIOLATION, EBUSY },
        { ERROR_NOT_SUPPORTED, EOPNOTSUPP },
        { ERROR_ALREADY_EXISTS, EEXIST },
        { ERROR_FILE_EXISTS, EEXIST },
        { ERROR_INVALID_PARAMETER, EINVAL },
        { ERROR_DISK_FULL, ENOSPC },
        { ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG },
        { ERROR_DIR_NOT_EMPTY, ENOTEMPTY },
        { ERROR_NO_UNICODE_TRANSLATION, EILSEQ },
    };
    for (const auto& [known, err] : kErrnoOf) {
        if (known == code) {
            char buffer[256];
            // The GNU strerror_r returns the text, which may not be in `buffer`.
            return ::strerror_r(err, buffer, sizeof(buffer));
        }
    }
    return "error " + std::to_string(code);
}
