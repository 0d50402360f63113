// SPDX-License-Identifier: GPL-3.0-or-later
// The tree's listing of a folder and what a re-read after outside changes drops and adds,
// without any widget: real files below a temporary root, the real store.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/LastError.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"
#include "ui/panes/TreeListing.h"

namespace {

// An entry as the test names it: a folder's label with "/", a note's file name.
std::string Named(bool folder, std::u16string_view label, std::u16string_view uri)
{
    // A folder's URI ends in "/", so the part after the last slash would be empty and the label is
    // taken instead. A note's label lacks the extension: "A" stands for "A.txt", which only the
    // URI shows in full.
    std::u16string_view name = folder ? label : uri.substr(uri.rfind(u'/') + 1);
    // Each UTF-16 unit is narrowed to one char, which keeps the text intact for ASCII names only.
    std::string text(name.begin(), name.end());
    return folder ? text + "/" : text;
}

std::vector<std::string> Names(const TreeListing& listing)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < listing.Count(); ++i)
        names.push_back(Named(listing.IsFolder(i), listing.Label(i), listing.Uri(i)));
    return names;
}

// The children a folder shows after it was read, as the tree items hold them.
std::vector<TreeEntry> Shown(const TreeListing& listing)
{
    // Each entry gets strings of its own, so the snapshot does not depend on the listing it was
    // taken from.
    std::vector<TreeEntry> shown;
    for (size_t i = 0; i < listing.Count(); ++i)
        shown.push_back({ listing.IsFolder(i), std::u16string(listing.Label(i)),
            std::u16string(listing.Uri(i)) });
    return shown;
}

// Files are written and removed through host paths with "/", while the listing reads the same
// folder through the device root and a path with backslashes.
class TreeListingTest : public ::testing::Test
{
protected:
    void Make(const std::string& path)
    {
        // The trailing slash decides between a folder and a note, so the path must not be empty.
        if (path.back() == '/')
            store.env.MakeHostDir(path);
        else
            store.env.WriteHostFile(path, "text of " + path + "\r\n");
    }
    void Remove(const std::string& path)
    {
        // std::remove takes a file or an empty folder; a folder that still has entries fails here.
        // The assertion leaves this helper only, and the test itself goes on.
        ASSERT_EQ(std::remove((store.env.HostRoot() + "/" + path).c_str()), 0) << path;
    }
    // Both arguments have to name the same folder: the first is where the files are read, the
    // second is what the entries' URIs are built on. Both end in their separator.
    [[nodiscard]] bool Read(TreeListing& listing, const std::u16string& below = u"a\\",
        const std::u16string& uri = u"vellu://default/a/")
    {
        return listing.Read(store.env.DeviceRoot(), below, uri);
    }

    NoteStoreEnvironment store;
};

TEST_F(TreeListingTest, ListsFoldersFirstThenNotesEachIgnoringCaseAndNoHiddenNames)
{
    // Created out of order and with both kinds mixed, so the expected order cannot come from the
    // order of creation. Besides the two dot names, other.bin is left out as well.
    for (const char* path :
        { "a/b.txt", "a/A.txt", "a/z/", "a/C/", "a/.hidden.txt", "a/.dot/", "a/other.bin" })
        Make(path);
    TreeListing listing;
    ASSERT_TRUE(Read(listing));
    EXPECT_EQ(Names(listing), (std::vector<std::string> { "C/", "z/", "A.txt", "b.txt" }));
    EXPECT_EQ(listing.Label(2), u"A");
    EXPECT_EQ(listing.Uri(2), u"vellu://default/a/A.txt");
}

TEST_F(TreeListingTest, AMissingFolderListsNothing)
{
    TreeListing listing;
    // A folder that is not there counts as a successful read with no entries, unlike the failure
    // in the next test.
    ASSERT_TRUE(Read(listing, u"gone\\", u"vellu://default/gone/"));
    EXPECT_EQ(listing.Count(), 0u);
}

// A folder below the system's longest path is not an empty folder: the reason comes back.
TEST_F(TreeListingTest, AFolderBeyondTheLongestPathFailsWithItsReason)
{
    // The folders are made relative to an open descriptor, one level at a time, because a call
    // with the whole path would itself fail once the path is too long.
    int fd = ::open(store.env.HostRoot().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    std::u16string below;
    std::u16string uri = u"vellu://default/";
    for (int i = 0; i < 20; ++i) {
        // Each name has 5 + 2 + 243 = 250 characters, which fits the usual limit of 255 for one
        // name. Twenty levels with their separators make 5020 characters, beyond the 4096 that
        // Linux allows for a path. Counting from 10 keeps the number at two digits.
        std::string name = "level" + std::to_string(10 + i) + std::string(243, 'x');
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        // Checked after the parent is closed, so a failure here does not leave that descriptor
        // open.
        ASSERT_GE(next, 0);
        fd = next;
        below += std::u16string(name.begin(), name.end()) + u"\\";
        uri += std::u16string(name.begin(), name.end()) + u"/";
    }
    // With a note at the bottom, an empty listing would be a wrong answer and not merely an
    // unhelpful one.
    int note = ::openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(note, 0);
    ::close(note);
    ::close(fd);
    TreeListing listing;
    // Cleared first, so that an error left by an earlier call cannot pass for the reason of this
    // failure.
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(Read(listing, below, uri));
    EXPECT_NE(GetLastError(), ERROR_SUCCESS);
}

// The names are relative to the folder "a/", with a trailing slash for a folder. The first three
// lists drive the file changes, the last two are what the comparison must report.
struct ChangeRow
{
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> removed;
    std::vector<std::string> created;
    std::vector<std::string> gone; // as shown, last first
    std::vector<std::string> added; // as listed
};
VELLU_PRINTABLE_ROW(ChangeRow)

class TreeChangesTest : public TreeListingTest, public ::testing::WithParamInterface<ChangeRow>
{
};

TEST_P(TreeChangesTest, ARereadDropsWhatIsGoneAndAddsWhatIsNew)
{
    const ChangeRow& row = GetParam();
    Make("a/");
    for (const std::string& path : row.before)
        Make("a/" + path);
    TreeListing first;
    ASSERT_TRUE(Read(first));
    // Taken before the files change: it stands for the items the tree still shows when the folder
    // is read again.
    std::vector<TreeEntry> shown = Shown(first);
    for (const std::string& path : row.removed)
        Remove("a/" + path);
    for (const std::string& path : row.created)
        Make("a/" + path);

    TreeListing again;
    ASSERT_TRUE(Read(again));
    // The two results index different lists: gone counts in the shown entries, added in the new
    // listing. Reading one with the other's list would name the wrong entries.
    TreeChanges changes = CompareWithListing(shown, again);
    std::vector<std::string> gone;
    // The highest index comes first, so items can be taken out one by one without shifting those
    // still to go. With a, b, c shown and a and c removed, the indexes are 2 and 0.
    for (size_t i : changes.gone)
        gone.push_back(Named(shown[i].folder, shown[i].label, shown[i].uri));
    std::vector<std::string> added;
    for (size_t i : changes.added)
        added.push_back(Named(again.IsFolder(i), again.Label(i), again.Uri(i)));
    EXPECT_EQ(gone, row.gone);
    EXPECT_EQ(added, row.added);
}

// A rename has no result of its own: it is one entry gone and one added.
INSTANTIATE_TEST_SUITE_P(Rows, TreeChangesTest,
    ::testing::Values(ChangeRow { "Unchanged", { "x.txt", "f/" }, {}, {}, {}, {} },
        ChangeRow { "NoteCreated", { "x.txt" }, {}, { "fresh.txt" }, {}, { "fresh.txt" } },
        ChangeRow { "NotesRemoved", { "a.txt", "b.txt", "c.txt" }, { "a.txt", "c.txt" }, {},
            { "c.txt", "a.txt" }, {} },
        ChangeRow { "NoteRenamed", { "old.txt" }, { "old.txt" }, { "renamed.txt" }, { "old.txt" },
            { "renamed.txt" } },
        ChangeRow { "FolderReplaced", { "f/" }, { "f/" }, { "g/" }, { "f/" }, { "g/" } },
        // A folder and a note share the label "plan": each is known by its own kind.
        ChangeRow { "NoteGoneBesideFolderOfItsLabel", { "plan/", "plan.txt" }, { "plan.txt" }, {},
            { "plan.txt" }, {} },
        ChangeRow { "FolderGoneBesideNoteOfItsLabel", { "plan/", "plan.txt" }, { "plan/" }, {},
            { "plan/" }, {} },
        ChangeRow {
            "FolderComesBesideNoteOfItsLabel", { "plan.txt" }, {}, { "plan/" }, {}, { "plan/" } },
        ChangeRow { "HiddenNamesNeverCome", { "x.txt" }, {}, { ".hidden.txt", ".dot/" }, {}, {} }),
    [](const ::testing::TestParamInfo<ChangeRow>& row) { return row.param.name; });

} // namespace
