// SPDX-License-Identifier: GPL-3.0-or-later
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// Runs the file services on files below the environment's root and checks the return value, the
// last error and what is then on the disk. Files are prepared and read back through env, on the
// host side, so a fault in one service is not hidden by another. GetLastError is read right after
// the call it belongs to, because a later call may change it. Flags such as read-only are stored
// as host permissions, which HostMode reads directly.
class FileSystemTest : public testing::Test
{
protected:
    TestEnvironment env;

    // Expects `rel` with backslashes between its parts; the rows of Dispositions use slashes and
    // are converted afterwards.
    std::u16string Dev(std::u16string_view rel) const
    {
        return env.DeviceRoot() + u"\\" + std::u16string(rel);
    }

    static std::string ReadAll(const FileHandle& file)
    {
        std::string out;
        char buffer[256];
        uint32_t read = 0;
        // Reads from the current position, so callers that have written must seek back first. End
        // of file and a failed read both end the loop, and the caller sees the difference only in
        // the content.
        while (ReadFile(file, buffer, sizeof buffer, &read) && read > 0)
            out.append(buffer, read);
        return out;
    }

    mode_t HostMode(const std::string& rel) const
    {
        // Zeroed first, so a failed stat gives mode 0 and not leftover memory.
        struct stat st
        {
        };
        stat((env.HostRoot() + "/" + rel).c_str(), &st);
        // Removes the file type and keeps the permission bits, together with set-user, set-group
        // and sticky.
        return st.st_mode & 07777;
    }
};

struct DispositionRow
{
    const char* name;
    // A plain number, so a row can also pass a value that is no disposition, such as 9.
    uint32_t disposition;
    uint32_t access;
    const char* target; // below root; "old.txt" exists with "old", "dir" is a folder
    bool succeeds;
    ErrorCode error; // the last error after the call (also on success)
    // An empty string means that the file exists with no content, which is not the same as
    // nullptr.
    const char* content; // the file's content afterwards (nullptr: must not exist)
};
VELLU_PRINTABLE_ROW(DispositionRow)

const DispositionRow kDispositionRows[] = {
    { "CreateNewOnMissingCreates", CREATE_NEW, GENERIC_WRITE, "new.txt", true, ERROR_SUCCESS, "" },
    { "CreateNewOnExistingFailsWithFileExists", CREATE_NEW, GENERIC_WRITE, "old.txt", false,
        ERROR_FILE_EXISTS, "old" },
    { "CreateAlwaysOnExistingTruncatesAndSaysSo", CREATE_ALWAYS, GENERIC_WRITE, "old.txt", true,
        ERROR_ALREADY_EXISTS, "" },
    { "CreateAlwaysOnMissingCreates", CREATE_ALWAYS, GENERIC_WRITE, "new.txt", true, ERROR_SUCCESS,
        "" },
    { "OpenExistingOnMissingFailsWithFileNotFound", OPEN_EXISTING, GENERIC_READ, "new.txt", false,
        ERROR_FILE_NOT_FOUND, nullptr },
    { "OpenExistingKeepsContent", OPEN_EXISTING, GENERIC_READ, "old.txt", true, ERROR_SUCCESS,
        "old" },
    { "OpenAlwaysOnExistingKeepsContentAndSaysSo", OPEN_ALWAYS, GENERIC_WRITE, "old.txt", true,
        ERROR_ALREADY_EXISTS, "old" },
    { "OpenAlwaysOnMissingCreates", OPEN_ALWAYS, GENERIC_WRITE, "new.txt", true, ERROR_SUCCESS,
        "" },
    { "TruncateExistingEmptiesTheFile", TRUNCATE_EXISTING, GENERIC_WRITE, "old.txt", true,
        ERROR_SUCCESS, "" },
    { "TruncateExistingOnMissingFails", TRUNCATE_EXISTING, GENERIC_WRITE, "new.txt", false,
        ERROR_FILE_NOT_FOUND, nullptr },
    { "TruncateExistingWithoutWriteAccessIsInvalid", TRUNCATE_EXISTING, GENERIC_READ, "old.txt",
        false, ERROR_INVALID_PARAMETER, "old" },
    { "MissingFolderFailsWithPathNotFound", OPEN_EXISTING, GENERIC_READ, "nowhere/new.txt", false,
        ERROR_PATH_NOT_FOUND, nullptr },
    { "CreateInMissingFolderFailsWithPathNotFound", CREATE_NEW, GENERIC_WRITE, "nowhere/new.txt",
        false, ERROR_PATH_NOT_FOUND, nullptr },
    { "FileUsedAsFolderFailsWithPathNotFound", OPEN_EXISTING, GENERIC_READ, "old.txt/x", false,
        ERROR_PATH_NOT_FOUND, nullptr },
    { "OpeningAFolderIsDenied", OPEN_EXISTING, GENERIC_READ, "dir", false, ERROR_ACCESS_DENIED,
        nullptr },
    { "UnknownDispositionIsInvalid", 9, GENERIC_READ, "old.txt", false, ERROR_INVALID_PARAMETER,
        "old" },
};

class Dispositions : public FileSystemTest, public testing::WithParamInterface<DispositionRow>
{
};

TEST_P(Dispositions, BehaveAsDocumented)
{
    const DispositionRow& row = GetParam();
    // Both entries exist for every row, so "new.txt" and "nowhere" are the missing ones.
    env.WriteHostFile("old.txt", "old");
    env.MakeHostDir("dir");
    std::u16string target = Dev(U16(row.target));
    // Rows write targets with slashes so that the same string serves the host-side checks below;
    // the device path needs backslashes.
    for (char16_t& c : target)
        if (c == u'/')
            c = u'\\';
    // No row expects this value, so a successful call that left the last error untouched would
    // fail the check against ERROR_SUCCESS.
    SetLastError(12345);
    FileHandle file = OpenFile(target, row.access, FILE_SHARE_READ, row.disposition);
    EXPECT_EQ(file.IsValid(), row.succeeds);
    // Read before Close, which might set an error of its own.
    EXPECT_EQ(GetLastError(), row.error);
    file.Close();
    // For "CreateAlwaysOnExisting" the content must be empty although the file began as "old". The
    // "dir" row has no content to compare and its folder stays, so it is left out of the check for
    // absence.
    if (row.content) {
        EXPECT_EQ(env.ReadHostFile(row.target), row.content);
    } else if (std::string(row.target) != "dir") {
        EXPECT_FALSE(env.HostExists(row.target));
    }
}

// The names must be unique and hold only letters, digits and underscores, as gtest builds the test
// names from them.
INSTANTIATE_TEST_SUITE_P(Rows, Dispositions, testing::ValuesIn(kDispositionRows),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(FileSystemTest, WriteSeekTruncateAndSize)
{
    FileHandle file = OpenFile(Dev(u"a.txt"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_TRUE(file.IsValid());
    ASSERT_TRUE(WriteFile(file, "hello world", 11));
    uint64_t size = 0;
    ASSERT_TRUE(GetFileSize(file, &size));
    EXPECT_EQ(size, 11u);
    uint64_t pos = 0;
    // Six back from the end of 11 bytes is position 5, just after "hello".
    ASSERT_TRUE(SetFilePointer(file, -6, FILE_END, &pos));
    EXPECT_EQ(pos, 5u);
    // Cuts the file at the current position, so the 5 bytes before it remain.
    ASSERT_TRUE(SetEndOfFile(file));
    // The position is still 5, now the end of the file, and ReadAll would find nothing without
    // this.
    ASSERT_TRUE(SetFilePointer(file, 0, FILE_BEGIN));
    EXPECT_EQ(ReadAll(file), "hello");
    ASSERT_TRUE(FlushFile(file));
    // A target before the start of the file is refused with its own error.
    EXPECT_FALSE(SetFilePointer(file, -1, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
}

TEST_F(FileSystemTest, ClosedHandleFailsWithInvalidHandle)
{
    // Never opened, so it stands for any handle without a descriptor.
    FileHandle file;
    // Starts at 7 so that the check below can see a failed read set it to 0.
    uint32_t read = 7;
    char c;
    EXPECT_FALSE(ReadFile(file, &c, 1, &read));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(WriteFile(file, "x", 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FileSystemTest, MovedHandleOwnsTheDescriptor)
{
    env.WriteHostFile("a.txt", "abc");
    FileHandle first = OpenFile(Dev(u"a.txt"), GENERIC_READ, 0, OPEN_EXISTING);
    FileHandle second = std::move(first);
    // The source must be empty after the move; otherwise both destructors would close the same
    // descriptor.
    EXPECT_FALSE(first.IsValid());
    ASSERT_TRUE(second.IsValid());
    EXPECT_EQ(ReadAll(second), "abc");
}

TEST_F(FileSystemTest, CopyWithoutOverwriteRefusesAnExistingTarget)
{
    env.WriteHostFile("a.txt", "new");
    env.WriteHostFile("b.txt", "keep");
    // The last argument, true, means fail if the target exists.
    EXPECT_FALSE(CopyFile(Dev(u"a.txt"), Dev(u"b.txt"), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(env.ReadHostFile("b.txt"), "keep");
    // The listing also shows that a refused copy leaves no extra file behind.
    EXPECT_EQ(env.ListHost(), (std::vector<std::string> { "a.txt", "b.txt" }));
}

TEST_F(FileSystemTest, CopyWithOverwriteReplacesTheTargetAndKeepsTheTime)
{
    env.WriteHostFile("a.txt", "new content");
    env.WriteHostFile("b.txt", "old");
    std::string a = env.HostRoot() + "/a.txt";
    // A time long past, which a newly written copy would not get unless it is carried over.
    timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, a.c_str(), times, 0), 0);
    ASSERT_TRUE(CopyFile(Dev(u"a.txt"), Dev(u"b.txt"), false)) << GetLastError();
    EXPECT_EQ(env.ReadHostFile("b.txt"), "new content");
    EXPECT_EQ(env.ReadHostFile("a.txt"), "new content");
    struct stat st
    {
    };
    stat((env.HostRoot() + "/b.txt").c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
    // Only the two names may remain, so a temporary file used on the way must be gone.
    EXPECT_EQ(env.ListHost(), (std::vector<std::string> { "a.txt", "b.txt" }));
}

TEST_F(FileSystemTest, CopyToNewNameAndErrors)
{
    env.WriteHostFile("a.txt", "x");
    env.MakeHostDir("dir");
    ASSERT_TRUE(CopyFile(Dev(u"a.txt"), Dev(u"dir\\c.txt"), true));
    EXPECT_EQ(env.ReadHostFile("dir/c.txt"), "x");
    // A missing source is ERROR_FILE_NOT_FOUND, while a missing folder on the target side below is
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CopyFile(Dev(u"missing.txt"), Dev(u"d.txt"), true));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFile(Dev(u"a.txt"), Dev(u"nowhere\\d.txt"), true));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // Overwriting is allowed here, so the call must notice that both paths are one file before it
    // empties the target; the content has to survive.
    EXPECT_FALSE(CopyFile(Dev(u"a.txt"), Dev(u"a.txt"), false));
    EXPECT_EQ(env.ReadHostFile("a.txt"), "x");
}

TEST_F(FileSystemTest, CopyOntoReadOnlyTargetIsDenied)
{
    env.WriteHostFile("a.txt", "new");
    env.WriteHostFile("b.txt", "old");
    ASSERT_TRUE(SetFileAttributes(Dev(u"b.txt"), FILE_ATTRIBUTE_READONLY));
    // Permission to overwrite does not lift the read-only flag.
    EXPECT_FALSE(CopyFile(Dev(u"a.txt"), Dev(u"b.txt"), false));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(env.ReadHostFile("b.txt"), "old");
}

TEST_F(FileSystemTest, MoveNeverOverwrites)
{
    env.WriteHostFile("a.txt", "a");
    env.WriteHostFile("b.txt", "b");
    // A plain POSIX rename would replace b.txt without a word, so the refusal has to come from the
    // service.
    EXPECT_FALSE(MoveFile(Dev(u"a.txt"), Dev(u"b.txt")));
    // Moving reports ERROR_ALREADY_EXISTS, where copying onto an existing file reports
    // ERROR_FILE_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(env.ReadHostFile("a.txt"), "a");
    EXPECT_EQ(env.ReadHostFile("b.txt"), "b");
}

TEST_F(FileSystemTest, MoveRenamesFilesAndFolders)
{
    env.WriteHostFile("dir/a.txt", "a");
    ASSERT_TRUE(MoveFile(Dev(u"dir\\a.txt"), Dev(u"c.txt")));
    EXPECT_EQ(env.ReadHostFile("c.txt"), "a");
    // The same call renames a folder; it is empty by now, since its file was moved out above.
    ASSERT_TRUE(MoveFile(Dev(u"dir"), Dev(u"renamed")));
    EXPECT_EQ(env.ListHost(), (std::vector<std::string> { "c.txt", "renamed" }));
    env.MakeHostDir("other");
    // The target is an empty folder, which a plain POSIX rename would also replace.
    EXPECT_FALSE(MoveFile(Dev(u"renamed"), Dev(u"other")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST_F(FileSystemTest, MoveReportsWhichSideIsMissing)
{
    env.WriteHostFile("a.txt", "a");
    // The error names the side at fault: a missing source file here, a missing target folder
    // below.
    EXPECT_FALSE(MoveFile(Dev(u"missing.txt"), Dev(u"b.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFile(Dev(u"a.txt"), Dev(u"nowhere\\b.txt")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSystemTest, ReplaceFileSwapsInTheNewContent)
{
    env.WriteHostFile("a.tmp", "new");
    env.WriteHostFile("a.txt", "old");
    // The first path holds the new content and the second is the file to replace. Unlike MoveFile,
    // this overwrites, and the first name is gone afterwards.
    ASSERT_TRUE(ReplaceFile(Dev(u"a.tmp"), Dev(u"a.txt")));
    EXPECT_EQ(env.ListHost(), (std::vector<std::string> { "a.txt" }));
    EXPECT_EQ(env.ReadHostFile("a.txt"), "new");
}

TEST_F(FileSystemTest, DeleteFileRules)
{
    env.WriteHostFile("a.txt", "a");
    env.WriteHostFile("ro.txt", "r");
    env.MakeHostDir("dir");
    ASSERT_TRUE(SetFileAttributes(Dev(u"ro.txt"), FILE_ATTRIBUTE_READONLY));

    EXPECT_TRUE(DeleteFile(Dev(u"a.txt")));
    // Deleting the same file twice is an error, not a silent success.
    EXPECT_FALSE(DeleteFile(Dev(u"a.txt")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // On Linux the right to delete comes from the folder, not from the file's own mode, so the
    // service must check the read-only flag itself.
    EXPECT_FALSE(DeleteFile(Dev(u"ro.txt")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Folders are refused here; RemoveDirectory is the call for them.
    EXPECT_FALSE(DeleteFile(Dev(u"dir")));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(env.ListHost(), (std::vector<std::string> { "dir", "ro.txt" }));
}

TEST_F(FileSystemTest, FolderCreationAndRemoval)
{
    ASSERT_TRUE(CreateDirectory(Dev(u"d")));
    EXPECT_FALSE(CreateDirectory(Dev(u"d")));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Parents are not created on the way: "x" is missing, so "x\y" fails.
    EXPECT_FALSE(CreateDirectory(Dev(u"x\\y")));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    env.WriteHostFile("d/f.txt", "f");
    // A folder with content is refused and its file kept, as the deletion below still finds it.
    EXPECT_FALSE(RemoveDirectory(Dev(u"d")));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(RemoveDirectory(Dev(u"d\\f.txt")));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    // The folder itself is missing but its parent exists, so this is ERROR_FILE_NOT_FOUND and not
    // ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(RemoveDirectory(Dev(u"gone")));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Once its last file is gone, the same folder can be removed.
    ASSERT_TRUE(DeleteFile(Dev(u"d\\f.txt")));
    EXPECT_TRUE(RemoveDirectory(Dev(u"d")));
    EXPECT_TRUE(env.ListHost().empty());
    EXPECT_TRUE(FlushDirectory(env.DeviceRoot()));
}

TEST_F(FileSystemTest, AttributesFollowTheUsersWritePermission)
{
    env.WriteHostFile("a.txt", "a");
    env.MakeHostDir("dir");
    EXPECT_EQ(GetFileAttributes(Dev(u"a.txt")), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributes(Dev(u"dir")), FILE_ATTRIBUTE_DIRECTORY);
    // INVALID_FILE_ATTRIBUTES is the failure value, and the reason is in the last error.
    EXPECT_EQ(GetFileAttributes(Dev(u"none")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    ASSERT_TRUE(SetFileAttributes(Dev(u"a.txt"), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributes(Dev(u"a.txt")), FILE_ATTRIBUTE_READONLY);
    // Read-only takes the write bit from owner, group and others alike.
    EXPECT_EQ(HostMode("a.txt") & 0222, 0u);
    ASSERT_TRUE(SetFileAttributes(Dev(u"a.txt"), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributes(Dev(u"a.txt")), FILE_ATTRIBUTE_NORMAL);
    // Only the owner's bit must come back; nothing is required of the other two.
    EXPECT_NE(HostMode("a.txt") & S_IWUSR, 0u);
}

TEST_F(FileSystemTest, ExecutableMeansTheUserMayRunIt)
{
    env.WriteHostFile("tool", "#!/bin/sh\n");
    env.WriteHostFile("text.txt", "x");
    chmod((env.HostRoot() + "/tool").c_str(), 0755);
    EXPECT_TRUE(IsExecutableFile(Dev(u"tool")));
    EXPECT_FALSE(IsExecutableFile(Dev(u"text.txt")));
    // Folders usually carry execute bits too, where they mean the right to enter, so the mode
    // alone must not decide.
    EXPECT_FALSE(IsExecutableFile(env.DeviceRoot()));
    EXPECT_FALSE(IsExecutableFile(Dev(u"missing")));
}

} // namespace
