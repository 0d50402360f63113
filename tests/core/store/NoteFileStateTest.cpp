// SPDX-License-Identifier: GPL-3.0-or-later
// The outside-change check itself: what another program may have done to an open
// note's file between loading and saving, told apart from what is no change.
#include "store/NoteFileState.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "support/TestEnvironment.h"

namespace {

// Runs one scenario per row: write a note, capture its state as loading would, let the row's
// callback alter the disk, then check the file against the captured state. The answer separates no
// change, changed content, a vanished file and one replaced by its plain or encrypted twin. A last
// test covers a note that had no file when it was captured.
struct ChangeRow
{
    const char* name;
    const char* note; // below the root, "/" separators
    std::function<void(TestEnvironment&)> outside; // what happens after loading
    DiskChange expected;
    const char16_t* twin; // Replaced: the twin's relative path
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in failures instead
// of its raw bytes.
[[maybe_unused]] void PrintTo(const ChangeRow& row, std::ostream* out)
{
    *out << row.name;
}

void Touch(TestEnvironment& env, const char* note)
{
    // Another mtime, same bytes: a sync tool rewriting the file.
    timespec times[2] = { { 1000000000, 0 }, { 1000000000, 0 } };
    // A fixed time far in the past is sure to differ from that of a file written moments ago.
    // ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(::utimensat(AT_FDCWD, (env.HostRoot() + "/" + note).c_str(), times, 0), 0);
}

void Remove(TestEnvironment& env, const char* note)
{
    ASSERT_EQ(std::remove((env.HostRoot() + "/" + note).c_str()), 0);
}

// The time stamp alone is no change, and the size alone cannot rule one out: "zzzz" has the same
// four bytes in length as "text", so the content must be compared. In the twin rows the original
// is removed and the same stem appears with the other extension.
const ChangeRow kChangeRows[] = {
    { "Untouched", "a.txt", [](TestEnvironment&) {}, DiskChange::None, u"" },
    { "SameBytesNewTime", "a.txt", [](TestEnvironment& env) { Touch(env, "a.txt"); },
        DiskChange::None, u"" },
    { "OtherBytesSameSize", "a.txt",
        [](TestEnvironment& env) {
            env.WriteHostFile("a.txt", "zzzz");
            // Makes the time differ even when both writes fall within one tick of the file
            // system's clock.
            Touch(env, "a.txt");
        },
        DiskChange::Changed, u"" },
    { "Longer", "a.txt", [](TestEnvironment& env) { env.WriteHostFile("a.txt", "text and more"); },
        DiskChange::Changed, u"" },
    { "Deleted", "a.txt", [](TestEnvironment& env) { Remove(env, "a.txt"); }, DiskChange::Vanished,
        u"" },
    { "EncryptedElsewhere", "f/a.txt",
        [](TestEnvironment& env) {
            Remove(env, "f/a.txt");
            env.WriteHostFile("f/a.chi", "cipher");
        },
        DiskChange::Replaced, u"f\\a.chi" },
    { "DecryptedElsewhere", "a.chi",
        [](TestEnvironment& env) {
            Remove(env, "a.chi");
            env.WriteHostFile("a.txt", "text");
        },
        DiskChange::Replaced, u"a.txt" },
};

class NoteFileStateTest : public ::testing::TestWithParam<ChangeRow>
{
protected:
    TestEnvironment env;
};

// Widens byte by byte, so row paths must be ASCII.
std::u16string Relative(const char* note)
{
    std::u16string out;
    for (const char* p = note; *p; ++p)
        out.push_back(*p == '/' ? u'\\' : char16_t(*p));
    return out;
}

TEST_P(NoteFileStateTest, CheckNoteFile_TellsWhatHappenedOutside)
{
    const ChangeRow& row = GetParam();
    env.WriteHostFile(row.note, "text");
    std::u16string relative = Relative(row.note);
    NoteFileState loaded;
    // The capture has to come before the row's callback, as it is the baseline for the later
    // check.
    ASSERT_TRUE(CaptureNoteFileState(env.DeviceRoot() + u"\\" + relative, loaded));
    ASSERT_TRUE(loaded.exists);
    row.outside(env);
    DiskCheck check = CheckNoteFile(env.DeviceRoot(), relative, loaded);
    EXPECT_EQ(int(check.change), int(row.expected));
    EXPECT_EQ(check.twinPath, row.twin);
    // The new state describes the note's own path, so it reports no file for a replaced note even
    // though the twin exists.
    EXPECT_EQ(
        check.now.exists, row.expected == DiskChange::None || row.expected == DiskChange::Changed);
}
INSTANTIATE_TEST_SUITE_P(Rows, NoteFileStateTest, ::testing::ValuesIn(kChangeRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NoteFileStateNewNoteTest, CheckNoteFile_AFileWhereNoneWasLoadedIsAChange)
{
    TestEnvironment env;
    // A default state means "no file", so a path that is still empty matches it, and a file
    // appearing there counts as changed.
    NoteFileState loaded; // a new note: nothing was there when the pane took it
    EXPECT_EQ(int(CheckNoteFile(env.DeviceRoot(), u"n.txt", loaded).change), int(DiskChange::None));
    env.WriteHostFile("n.txt", "made elsewhere");
    EXPECT_EQ(
        int(CheckNoteFile(env.DeviceRoot(), u"n.txt", loaded).change), int(DiskChange::Changed));
}

} // namespace
