// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/settings/CreateDirectoryPath.h"

#include "platform/FileSystem.h"
#include "platform/LastError.h"

namespace {

// Makes one level exist: an existing folder is fine, a file in the way is not.
bool EnsureFolder(std::u16string_view path)
{
    uint32_t attributes = GetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return true;
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    if (CreateDirectory(path))
        return true;
    // Someone else may have made it meanwhile.
    ErrorCode error = GetLastError();
    attributes = GetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    SetLastError(error);
    return false;
}

} // namespace

bool CreateDirectoryPath(std::u16string_view path)
{
    if (path.empty() || path.front() != u'\\') {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] == u'\\' && path[i - 1] != u'\\' && !EnsureFolder(path.substr(0, i)))
            return false;
    }
    if (path.size() == 1 || path.back() == u'\\')
        return true;
    return EnsureFolder(path);
}
