// SPDX-License-Identifier: GPL-3.0-or-later
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "support/TestEnvironment.h"

namespace {

// Checks directory listing against a real folder on the host. Each test starts from the same small
// set of files that SetUp writes into a fresh environment, then asks for entries by device path
// and compares names, attributes and error codes. A listing starts with FindFirstFile, which
// already fills in the first entry, and goes on with FindNextFile until that fails. The last error
// then tells why it ended, so it has to be read before another call can change it. Later tests
// hold ListFolderEntries, the callback form, to the same results.
class FindFileTest : public testing::Test
{
protected:
    TestEnvironment env;

    void SetUp() override
    {
        env.WriteHostFile("Memo.TXT", "12345");
        env.WriteHostFile("b.txt", "");
        env.WriteHostFile("c.chi", "");
        env.WriteHostFile("noext", "");
        env.WriteHostFile("tool", "");
        env.WriteHostFile("tool.exe", "");
        env.MakeHostDir("Folder");
        // The execute bit is what the "*.exe" row depends on: "tool" gets it here, while
        // "tool.exe" does not.
        chmod((env.HostRoot() + "/tool").c_str(), 0755);
    }

    // Collects names in the order the listing gives them, so callers also check that order. An
    // invalid handle yields an empty vector, and the end-of-list error is checked only when
    // something was found.
    std::vector<std::u16string> Find(std::u16string_view lastPart)
    {
        std::vector<std::u16string> names;
        FindData data;
        FindHandle handle
            = FindFirstFile(env.DeviceRoot() + u"\\" + std::u16string(lastPart), &data);
        if (!handle.IsValid())
            return names;
        // A do loop, because FindFirstFile has already put an entry into data; calling
        // FindNextFile first would lose it.
        do
            names.push_back(data.name);
        while (FindNextFile(handle, &data));
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        return names;
    }
};

struct PatternRow
{
    const char* name;
    std::u16string_view pattern;
    std::vector<std::u16string> expected;
};

TEST_F(FindFileTest, PatternsMatchAsOnTheDevice)
{
    // Expected names stand in code unit order, capitals before small letters, so "Memo.TXT" comes
    // before "b.txt". "*.*" also finds names without a dot, such as "noext". "?.*" finds "b.txt"
    // but not "Memo.TXT", which has four characters before its dot. "*.exe" goes by kind instead
    // of spelling: it gives folders and the executable "tool", and leaves out "tool.exe".
    const PatternRow rows[] = {
        { "StarDotStarMatchesEverything", u"*.*",
            { u".", u"..", u"Folder", u"Memo.TXT", u"b.txt", u"c.chi", u"noext", u"tool",
                u"tool.exe" } },
        { "StarMatchesEverything", u"*",
            { u".", u"..", u"Folder", u"Memo.TXT", u"b.txt", u"c.chi", u"noext", u"tool",
                u"tool.exe" } },
        { "ExtensionIgnoresCase", u"*.txt", { u"Memo.TXT", u"b.txt" } },
        { "UpperCasePatternMatchesLowerCaseName", u"B.TXT", { u"b.txt" } },
        { "QuestionMarkIsOneCharacter", u"?.*", { u".", u"..", u"b.txt", u"c.chi" } },
        { "QuestionMarkNeedsACharacter", u"?.txt", { u"b.txt" } },
        { "NameDotStarAlsoMatchesNameWithoutExtension", u"noext.*", { u"noext" } },
        { "ExactName", u"c.chi", { u"c.chi" } },
        { "ExeMeansExecutableFilesAndFolders", u"*.exe", { u".", u"..", u"Folder", u"tool" } },
        { "NothingMatches", u"*.zzz", {} },
    };
    for (const PatternRow& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Find(row.pattern), row.expected);
    }
}

TEST_F(FindFileTest, ReportsAttributesSizeAndTime)
{
    FindData data;
    // The path is in lower case but the entry must carry the name as stored on disk, "Memo.TXT".
    // Its size of 5 is the length of "12345".
    FindHandle handle = FindFirstFile(env.DeviceRoot() + u"\\memo.txt", &data);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(data.name, u"Memo.TXT");
    EXPECT_EQ(data.size, 5u);
    EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_NORMAL);
    EXPECT_GT(FileTimeToU64(data.lastWriteTime), 0u);

    handle = FindFirstFile(env.DeviceRoot() + u"\\folder", &data);
    ASSERT_TRUE(handle.IsValid());
    // An exact comparison: a plain folder carries the directory bit and no other.
    EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FindFileTest, NoMatchAndMissingFolderAreDistinguished)
{
    FindData data;
    // Both calls return an invalid handle, so the error code alone separates an existing folder
    // without matches from a folder that is not there.
    FindHandle none = FindFirstFile(env.DeviceRoot() + u"\\*.zzz", &data);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    FindHandle missing = FindFirstFile(env.DeviceRoot() + u"\\nowhere\\*.*", &data);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FindFileTest, NamesWithABackslashAreNotListedAndBadBytesAreEscaped)
{
    // The C++ escape makes one real backslash in the host name. Device paths use that character as
    // their separator, so such a name could not be told from a file "slash.txt" in a folder
    // "back".
    env.WriteHostFile("back\\slash.txt", "");
    env.WriteHostFile("bad\xFF.txt", "");
    std::vector<std::u16string> names = Find(u"*.txt");
    // The byte FF is never valid in UTF-8. It comes back as the lone surrogate DCFF, that is DC00
    // + FF, which keeps the original byte recoverable from the wide name.
    EXPECT_EQ(names, (std::vector<std::u16string> { u"Memo.TXT", u"b.txt", u"bad\xDCFF.txt" }));
}

TEST_F(FindFileTest, SymbolicLinksAreMarkedSoThatWalksCanAvoidLoops)
{
    ASSERT_EQ(symlink(env.HostRoot().c_str(), (env.HostRoot() + "/Folder/up").c_str()), 0);
    FindData data;
    FindHandle handle = FindFirstFile(env.DeviceRoot() + u"\\Folder\\up", &data);
    ASSERT_TRUE(handle.IsValid());
    // The link shows its target's directory bit together with the reparse bit; a recursive caller
    // needs the second one to know it should not descend.
    EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    handle = FindFirstFile(env.DeviceRoot() + u"\\Folder", &data);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FindFileTest, ClosedHandleStopsTheWalk)
{
    FindData data;
    FindHandle handle = FindFirstFile(env.DeviceRoot() + u"\\*.*", &data);
    ASSERT_TRUE(handle.IsValid());
    handle.Close();
    // A closed handle reports a different error from a finished listing, so a caller can tell the
    // two apart.
    EXPECT_FALSE(FindNextFile(handle, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace

namespace {

TEST_F(FindFileTest, KindOnlyListingTellsFoldersFilesAndLinksLikeTheFullOne)
{
    ASSERT_EQ(
        symlink((env.HostRoot() + "/Folder").c_str(), (env.HostRoot() + "/linked").c_str()), 0);
    ASSERT_EQ(
        symlink((env.HostRoot() + "/gone").c_str(), (env.HostRoot() + "/dangling").c_str()), 0);
    // Lists the root at the given detail and keeps only the directory and reparse bits, since
    // those are what both detail levels must agree on.
    auto list = [&](FindDetail detail) {
        std::vector<std::pair<std::u16string, uint32_t>> entries;
        FindData data;
        FindHandle handle = FindFirstFile(env.DeviceRoot() + u"\\*.*", &data, detail);
        EXPECT_TRUE(handle.IsValid());
        do
            entries.emplace_back(data.name,
                data.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        while (FindNextFile(handle, &data));
        return entries;
    };
    auto full = list(FindDetail::Full);
    EXPECT_EQ(list(FindDetail::KindOnly), full);
    // Equality alone would also hold if both listings were wrong in the same way, so the link
    // entries are checked on their own.
    auto linked = std::find_if(
        full.begin(), full.end(), [](const auto& e) { return e.first == u"linked"; });
    ASSERT_NE(linked, full.end());
    EXPECT_EQ(linked->second, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    // A link whose target does not exist is left out. Checking the full listing is enough, as the
    // other was just found equal to it.
    EXPECT_EQ(std::count_if(
                  full.begin(), full.end(), [](const auto& e) { return e.first == u"dangling"; }),
        0);
}

// The count includes ".", ".." and the descriptor opendir itself uses, so three open descriptors
// give 6. Only differences between two calls mean anything.
size_t OpenDescriptors()
{
    size_t count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

// A walk keeps hundreds of listings made ahead: once made, a listing holds its folder
// open only when an entry needs a look of its own (a full listing, a link), and the
// entries it reports are the same either way.
TEST_F(FindFileTest, MadeListing_HoldsItsFolderOpenOnlyForEntriesStillToLookAt)
{
    env.MakeHostDir("plain/sub");
    env.WriteHostFile("plain/a.txt", "a");
    env.WriteHostFile("plain/b.txt", "bb");
    env.MakeHostDir("linked");
    env.WriteHostFile("linked/a.txt", "a");
    ASSERT_EQ(symlink((env.HostRoot() + "/plain/a.txt").c_str(),
                  (env.HostRoot() + "/linked/to-a.txt").c_str()),
        0);
    struct Row
    {
        const char* folder;
        FindDetail detail;
        // How many descriptors the listing keeps open between being made and being closed.
        size_t held;
        std::vector<std::u16string> names;
    };
    // The same folder appears at both detail levels to show that detail alone makes the
    // difference. In "linked" even the kind-only listing holds one descriptor, because of the link
    // "to-a.txt".
    const std::vector<Row> rows = {
        { "plain", FindDetail::KindOnly, 0, { u".", u"..", u"a.txt", u"b.txt", u"sub" } },
        { "plain", FindDetail::Full, 1, { u".", u"..", u"a.txt", u"b.txt", u"sub" } },
        { "linked", FindDetail::KindOnly, 1, { u".", u"..", u"a.txt", u"to-a.txt" } },
    };
    for (const Row& row : rows) {
        size_t before = OpenDescriptors();
        FindData data;
        FindHandle handle = FindFirstFile(
            env.DeviceRoot() + u"\\" + HostNameToWide(row.folder) + u"\\*.*", &data, row.detail);
        ASSERT_TRUE(handle.IsValid()) << row.folder;
        // Measured before the first FindNextFile, while all later entries are still to come.
        EXPECT_EQ(OpenDescriptors(), before + row.held) << row.folder;
        std::vector<std::u16string> names;
        do
            names.push_back(data.name);
        while (FindNextFile(handle, &data));
        EXPECT_EQ(names, row.names) << row.folder;
        // Closed explicitly, because the handle would otherwise live until the end of the loop
        // body, after the count below.
        handle.Close();
        EXPECT_EQ(OpenDescriptors(), before) << row.folder;
    }
}

} // namespace

namespace {

// The entries one listing call hands over, sorted, with their kind bits.
using Entries = std::vector<std::pair<std::u16string, uint32_t>>;
constexpr uint32_t kKindBits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

TEST_F(FindFileTest, FolderEntriesAreWhatTheListingFindsWithoutDotEntries)
{
    ASSERT_EQ(
        symlink((env.HostRoot() + "/Folder").c_str(), (env.HostRoot() + "/linked").c_str()), 0);
    ASSERT_EQ(
        symlink((env.HostRoot() + "/gone").c_str(), (env.HostRoot() + "/dangling").c_str()), 0);
    ASSERT_EQ(
        symlink((env.HostRoot() + "/b.txt").c_str(), (env.HostRoot() + "/link.txt").c_str()), 0);
    env.WriteHostFile("back\\slash.txt", "");
    // The set includes a pattern with no match, the special "*.exe", and "*.txt", which has to
    // pick up the link and skip the name with a backslash.
    for (std::u16string_view pattern :
        { u"*.*", u"*", u"*.txt", u"?.*", u"*.exe", u"noext.*", u"B.TXT", u"*.zzz" }) {
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        Entries expected;
        FindData data;
        FindHandle handle
            = FindFirstFile(env.DeviceRoot() + u"\\" + std::u16string(pattern), &data);
        // For "*.zzz" the handle is invalid and expected stays empty.
        if (handle.IsValid()) {
            do
                if (data.name != u"." && data.name != u"..")
                    expected.emplace_back(data.name, data.attributes & kKindBits);
            while (FindNextFile(handle, &data));
        }
        Entries visited;
        // Must return true even when nothing matches; unlike FindFirstFile, an empty result is no
        // failure here.
        EXPECT_TRUE(ListFolderEntries(env.DeviceRoot() + u"\\" + std::u16string(pattern),
            [&](std::u16string_view name, uint32_t attributes) {
                visited.emplace_back(std::u16string(name), attributes & kKindBits);
                return true;
            }));
        // Both sides are sorted because only the set of entries is compared, not the order of the
        // callbacks. An entry reported twice would still show.
        std::sort(visited.begin(), visited.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(visited, expected);
    }
}

TEST_F(FindFileTest, FolderEntriesStopWhenAskedAndTellAMissingFolder)
{
    size_t calls = 0;
    // Returning false ends the listing after one callback, and the call still counts as a success.
    EXPECT_TRUE(ListFolderEntries(env.DeviceRoot() + u"\\*.*", [&](std::u16string_view, uint32_t) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1u);

    calls = 0;
    auto count = [&](std::u16string_view, uint32_t) {
        ++calls;
        return true;
    };
    // An empty folder gives no callbacks at all, since "." and ".." are not handed over.
    EXPECT_TRUE(ListFolderEntries(env.DeviceRoot() + u"\\Folder\\*.*", count));
    EXPECT_EQ(calls, 0u);
    EXPECT_FALSE(ListFolderEntries(env.DeviceRoot() + u"\\nowhere\\*.*", count));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A file used as a folder on the way gives the same error as a missing folder.
    EXPECT_FALSE(ListFolderEntries(env.DeviceRoot() + u"\\b.txt\\*.*", count));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(calls, 0u);
}

} // namespace
