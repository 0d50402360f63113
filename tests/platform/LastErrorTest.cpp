// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "support/PrintRow.h"

namespace {

// Checks the translation between errno values and Win32-style error codes in both directions, and
// the per-thread last error. A table of rows drives two parameterized tests, one for the direct
// mapping and one for the path through errno and SetLastErrorFromErrno. The remaining tests pin
// code numbers, thread separation and the text shown for a code.
struct ErrnoRow
{
    const char* name;
    int err;
    ErrorCode code;
};
VELLU_PRINTABLE_ROW(ErrnoRow)

const ErrnoRow kErrnoRows[] = {
    { "NoError", 0, ERROR_SUCCESS },
    { "MissingFile", ENOENT, ERROR_FILE_NOT_FOUND },
    { "NotAFolderOnTheWay", ENOTDIR, ERROR_PATH_NOT_FOUND },
    { "PermissionDenied", EACCES, ERROR_ACCESS_DENIED },
    { "OperationNotPermitted", EPERM, ERROR_ACCESS_DENIED },
    { "FolderWhereFileExpected", EISDIR, ERROR_ACCESS_DENIED },
    { "OutOfMemory", ENOMEM, ERROR_NOT_ENOUGH_MEMORY },
    { "AlreadyThere", EEXIST, ERROR_ALREADY_EXISTS },
    { "DiskFull", ENOSPC, ERROR_DISK_FULL },
    { "QuotaExceeded", EDQUOT, ERROR_DISK_FULL },
    { "TooManyOpenFiles", EMFILE, ERROR_TOO_MANY_OPEN_FILES },
    { "BadDescriptor", EBADF, ERROR_INVALID_HANDLE },
    { "BadArgument", EINVAL, ERROR_INVALID_PARAMETER },
    { "NameTooLong", ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE },
    { "FolderNotEmpty", ENOTEMPTY, ERROR_DIR_NOT_EMPTY },
    { "OtherDevice", EXDEV, ERROR_NOT_SAME_DEVICE },
    { "ReadOnlyFileSystem", EROFS, ERROR_WRITE_PROTECT },
    { "Busy", EBUSY, ERROR_SHARING_VIOLATION },
    { "BadExecutable", ENOEXEC, ERROR_BAD_EXE_FORMAT },
    { "UnknownErrno", EHOSTDOWN, ERROR_GEN_FAILURE },
};

class ErrnoMapping : public testing::TestWithParam<ErrnoRow>
{
};

TEST_P(ErrnoMapping, MapsToTheWin32Code)
{
    // Several errno values may share a code: EACCES, EPERM and EISDIR all become
    // ERROR_ACCESS_DENIED. One without a code of its own, here EHOSTDOWN, falls back to
    // ERROR_GEN_FAILURE.
    EXPECT_EQ(ErrorFromErrno(GetParam().err), GetParam().code);
}

TEST_P(ErrnoMapping, SetLastErrorFromErrnoLeavesTheSameCode)
{
    // Set directly before the call, since any library call in between could change errno.
    errno = GetParam().err;
    SetLastErrorFromErrno();
    EXPECT_EQ(GetLastError(), GetParam().code);
}

// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Rows, ErrnoMapping, testing::ValuesIn(kErrnoRows),
    [](const auto& p) { return std::string(p.param.name); });

class LastErrorTest : public testing::Test
{
};

TEST_F(LastErrorTest, KeepsTheNumbersMessagesShow)
{
    // Compared with literal numbers because users see them in messages; renumbering a constant
    // would compile without complaint.
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, 2u);
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, 3u);
    EXPECT_EQ(ERROR_ACCESS_DENIED, 5u);
    EXPECT_EQ(ERROR_FILE_EXISTS, 80u);
    EXPECT_EQ(ERROR_ALREADY_EXISTS, 183u);
    EXPECT_EQ(ERROR_BADDB, 1009u);
}

TEST_F(LastErrorTest, IsPerThread)
{
    SetLastError(ERROR_ACCESS_DENIED);
    // A value the worker must overwrite, so that reading ERROR_SUCCESS proves a new thread starts
    // without an error.
    ErrorCode seenOnWorker = 12345;
    std::thread worker([&] {
        seenOnWorker = GetLastError();
        SetLastError(ERROR_DISK_FULL);
    });
    worker.join();
    EXPECT_EQ(seenOnWorker, ERROR_SUCCESS);
    // The worker's ERROR_DISK_FULL must not have reached this thread.
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The words a code is shown with are the system's for the errno it stands for; a
// missing folder on the way reads as missing, as the errno behind it said.
TEST_F(LastErrorTest, ReasonIsTheSystemsWordsForTheCode)
{
    // Not an exact inverse of the table above: ENOTDIR becomes ERROR_PATH_NOT_FOUND, but that code
    // goes back to ENOENT. Likewise EBUSY becomes a sharing violation, while a lock violation also
    // leads back to EBUSY.
    const std::pair<ErrorCode, int> rows[] = {
        { ERROR_FILE_NOT_FOUND, ENOENT },
        { ERROR_PATH_NOT_FOUND, ENOENT },
        { ERROR_ACCESS_DENIED, EACCES },
        { ERROR_INVALID_HANDLE, EBADF },
        { ERROR_LOCK_VIOLATION, EBUSY },
        { ERROR_BROKEN_PIPE, EPIPE },
        { ERROR_DISK_FULL, ENOSPC },
        { ERROR_DIRECTORY, ENOTDIR },
        { ERROR_GEN_FAILURE, EIO },
        { ERROR_NO_UNICODE_TRANSLATION, EILSEQ },
    };
    for (const auto& [code, err] : rows) {
        EXPECT_EQ(ErrnoFromError(code), err) << code;
        EXPECT_EQ(ErrorReason(code), std::strerror(err)) << code;
    }
    // A code without an errno gives 0, and its text falls back to the plain number, 13.
    EXPECT_EQ(ErrnoFromError(ERROR_INVALID_DATA), 0);
    EXPECT_EQ(ErrorReason(ERROR_INVALID_DATA), "error 13");
}

} // namespace
