// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "store/DirectoryScanner.h"
#include "support/TestEnvironment.h"

namespace {

// Records every hook call with the path the scanner held at that moment.
class RecordingScanner : public DirectoryScanner
{
public:
    // One line per hook call in the order the calls came: the kind, the name where there is one,
    // and the path. Tests that do not depend on the file system's order compare sorted copies.
    std::vector<std::string> events;
    // Name of the file at which FoundFile stops the scan; it has to be set before Scan.
    std::string stopAtFile;

protected:
    void InitialScan() override { events.push_back("init " + Utf8(GetPath())); }
    void AfterScan() override { events.push_back("after " + Utf8(GetPath())); }
    // The path already includes the folder and ends in a backslash when this runs, as in "pre sub"
    // with a path ending in sub\.
    void PreDirectory(std::u16string_view name) override
    {
        events.push_back("pre " + Utf8(name) + " " + Utf8(GetPath()));
    }
    // Runs with the same path as the matching PreDirectory: the folder is taken off the path only
    // afterwards.
    void PostDirectory(std::u16string_view name) override
    {
        events.push_back("post " + Utf8(name) + " " + Utf8(GetPath()));
    }
    // The path ends in the file name here. The event is recorded before the stop, so the stopping
    // file is itself the last one in the list.
    void FoundFile(std::u16string_view name) override
    {
        events.push_back("file " + Utf8(name) + " " + Utf8(GetPath()));
        if (Utf8(name) == stopAtFile)
            StopScan();
    }
    // A hidden folder's path has no closing backslash, unlike that of a folder given to
    // PreDirectory, since it is reported as an entry and not entered.
    void FoundHidden(std::u16string_view name, bool isFolder) override
    {
        events.push_back(std::string(isFolder ? "hidden folder " : "hidden ") + Utf8(name) + " "
            + Utf8(GetPath()));
    }
};

class DirectoryScannerTest : public ::testing::Test
{
protected:
    // Builds a small tree with a file at each of three levels and one empty folder, enough to show
    // nesting, the return to a parent and a folder without entries.
    void SetUp() override
    {
        env.WriteHostFile("top.txt", "1");
        env.WriteHostFile("sub/inner.txt", "2");
        env.WriteHostFile("sub/deeper/deep.txt", "3");
        env.MakeHostDir("empty");
    }

    // The root as the scanner holds it during a walk, with one closing backslash.
    std::string Root() const { return Utf8(env.DeviceRoot()) + "\\"; }

    // Events without the order the file system chose: sorted copy.
    static std::vector<std::string> Sorted(std::vector<std::string> events)
    {
        std::sort(events.begin(), events.end());
        return events;
    }

    TestEnvironment env;
};

TEST_F(DirectoryScannerTest, WalksWholeTreeWithPathsForEveryHook)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    EXPECT_TRUE(scanner.Scan());
    const std::string r = Root();
    // front() and back() below are undefined on an empty vector, so the test has to end here if
    // nothing was recorded.
    ASSERT_GE(scanner.events.size(), 2u);
    // First and last place are checked on the unsorted events, as the sorted comparison below no
    // longer shows them.
    EXPECT_EQ(scanner.events.front(), "init " + r);
    EXPECT_EQ(scanner.events.back(), "after " + r);
    // Eleven events: init and after, three files, and a pre and a post for each of three folders.
    EXPECT_EQ(Sorted(scanner.events),
        Sorted({
            "init " + r,
            "file top.txt " + r + "top.txt",
            "pre sub " + r + "sub\\",
            "file inner.txt " + r + "sub\\inner.txt",
            "pre deeper " + r + "sub\\deeper\\",
            "file deep.txt " + r + "sub\\deeper\\deep.txt",
            "post deeper " + r + "sub\\deeper\\",
            "post sub " + r + "sub\\",
            "pre empty " + r + "empty\\",
            "post empty " + r + "empty\\",
            "after " + r,
        }));
}

TEST_F(DirectoryScannerTest, HiddenEntries_AreReportedAsHiddenAndNeverWalked)
{
    env.WriteHostFile(".notes.txt", "h");
    env.WriteHostFile("sub/.caret", "h");
    // Only the folder .git is expected below; an event for inside.txt would mean that a hidden
    // folder had been walked.
    env.WriteHostFile(".git/inside.txt", "h");
    env.MakeHostDir("sub/.empty");
    // Begins with two dots but is a real entry. Only the exact names "." and ".." may be passed
    // over, so a test on the first two characters would lose this file.
    env.WriteHostFile("sub/..twodots.txt", "h");
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    EXPECT_TRUE(scanner.Scan());
    const std::string r = Root();
    EXPECT_EQ(Sorted(scanner.events),
        Sorted({
            "init " + r,
            "hidden .notes.txt " + r + ".notes.txt",
            "hidden folder .git " + r + ".git",
            "file top.txt " + r + "top.txt",
            "pre sub " + r + "sub\\",
            "hidden .caret " + r + "sub\\.caret",
            "hidden folder .empty " + r + "sub\\.empty",
            "hidden ..twodots.txt " + r + "sub\\..twodots.txt",
            "file inner.txt " + r + "sub\\inner.txt",
            "pre deeper " + r + "sub\\deeper\\",
            "file deep.txt " + r + "sub\\deeper\\deep.txt",
            "post deeper " + r + "sub\\deeper\\",
            "post sub " + r + "sub\\",
            "pre empty " + r + "empty\\",
            "post empty " + r + "empty\\",
            "after " + r,
        }));
}

TEST_F(DirectoryScannerTest, SubfolderContentsComeBetweenItsPreAndPost)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    ASSERT_TRUE(scanner.Scan());
    // Gives the index of the first event that starts with the prefix; rfind with position 0
    // compares at the start only. The space closing each prefix keeps "pre sub " from matching a
    // longer folder name.
    auto at = [&](const std::string& prefix) {
        return std::find_if(scanner.events.begin(), scanner.events.end(),
                   [&](const std::string& e) { return e.rfind(prefix, 0) == 0; })
            - scanner.events.begin();
    };
    // Only nesting is compared. Whether inner.txt or deeper comes first within sub is up to the
    // file system.
    EXPECT_LT(at("pre sub "), at("file inner.txt "));
    EXPECT_LT(at("file deep.txt "), at("post deeper "));
    EXPECT_LT(at("post deeper "), at("post sub "));
}

TEST_F(DirectoryScannerTest, RootWithTrailingBackslashesWalksSameFolder)
{
    RecordingScanner plain;
    ASSERT_TRUE(plain.Init(env.DeviceRoot(), 0));
    ASSERT_TRUE(plain.Scan());
    RecordingScanner doubled;
    // The literal is two backslashes, which must not show up doubled in the reported paths.
    ASSERT_TRUE(doubled.Init(env.DeviceRoot() + u"\\\\", 0));
    ASSERT_TRUE(doubled.Scan());
    EXPECT_EQ(Sorted(doubled.events), Sorted(plain.events));
    // After the walk the path is back at the root, with the extra backslashes reduced to one.
    EXPECT_EQ(doubled.GetPath(), env.DeviceRoot() + u"\\");
}

TEST_F(DirectoryScannerTest, SkipFilesReportsOnlyFolders)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), DirectoryScanner::kSkipFiles));
    ASSERT_TRUE(scanner.Scan());
    const std::string r = Root();
    // Folders are still walked at every depth: deeper is reported although no file is.
    EXPECT_EQ(Sorted(scanner.events),
        Sorted({ "init " + r, "pre sub " + r + "sub\\", "pre deeper " + r + "sub\\deeper\\",
            "post deeper " + r + "sub\\deeper\\", "post sub " + r + "sub\\",
            "pre empty " + r + "empty\\", "post empty " + r + "empty\\", "after " + r }));
}

TEST_F(DirectoryScannerTest, SkipFoldersReportsOnlyRootFiles)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), DirectoryScanner::kSkipFolders));
    ASSERT_TRUE(scanner.Scan());
    const std::string r = Root();
    // Compared unsorted, since with a single file in the root the order is fixed.
    EXPECT_EQ(scanner.events,
        (std::vector<std::string> { "init " + r, "file top.txt " + r + "top.txt", "after " + r }));
}

TEST_F(DirectoryScannerTest, StopInHookEndsWalkAtEveryLevel)
{
    RecordingScanner scanner;
    scanner.stopAtFile = "deep.txt";
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    // A stop makes Scan return false, so that result alone does not mean an error occurred.
    EXPECT_FALSE(scanner.Scan());
    // Nothing is reported after the stop except the closing hooks of the open folders.
    auto stop = std::find_if(scanner.events.begin(), scanner.events.end(),
        [](const std::string& e) { return e.rfind("file deep.txt", 0) == 0; });
    ASSERT_NE(stop, scanner.events.end());
    // Only what follows the stop is compared, because the file system decides whether empty was
    // walked before it.
    std::vector<std::string> rest(stop + 1, scanner.events.end());
    const std::string r = Root();
    // The open folders are closed from the inside out, then AfterScan runs, so whatever a subclass
    // begins in PreDirectory is still matched by its PostDirectory.
    EXPECT_EQ(rest,
        (std::vector<std::string> {
            "post deeper " + r + "sub\\deeper\\", "post sub " + r + "sub\\", "after " + r }));
}

// Stops from the very first hook. The base version runs first so that the init event is recorded.
class StopAtStartScanner : public RecordingScanner
{
protected:
    void InitialScan() override
    {
        RecordingScanner::InitialScan();
        StopScan();
    }
};

TEST_F(DirectoryScannerTest, StopBeforeWalkSkipsWalkButCallsAfterScan)
{
    StopAtStartScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    EXPECT_FALSE(scanner.Scan());
    const std::string r = Root();
    // AfterScan runs even when no entry was looked at, so a subclass can rely on it to finish what
    // InitialScan began.
    EXPECT_EQ(scanner.events, (std::vector<std::string> { "init " + r, "after " + r }));
}

TEST_F(DirectoryScannerTest, MissingRootWalksNothingAndSucceeds)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot() + u"\\missing", 0));
    EXPECT_TRUE(scanner.Scan());
    // The two are the opening and closing hooks, which run for a missing folder as well.
    EXPECT_EQ(scanner.events.size(), 2u);
}

TEST_F(DirectoryScannerTest, ScanCanRunAgain)
{
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), DirectoryScanner::kSkipFolders));
    ASSERT_TRUE(scanner.Scan());
    // No second Init is needed: the stop state and the path are ready for another walk.
    ASSERT_TRUE(scanner.Scan());
    // Three events for each run: init, top.txt and after.
    EXPECT_EQ(scanner.events.size(), 6u);
}

TEST_F(DirectoryScannerTest, LongPathsBeyondOldLimitAreWalked)
{
    // Twelve folder names of 50 characters, each with its slash, make 612 characters, and far.txt
    // brings the relative path to 619. Each single name stays well within the usual limit of 255
    // bytes, so only the total length is put to the test.
    std::string rel;
    for (int i = 0; i < 12; ++i)
        rel.append(50, char('a' + i)).append("/");
    env.WriteHostFile(rel + "far.txt", "x");
    RecordingScanner scanner;
    ASSERT_TRUE(scanner.Init(env.DeviceRoot(), 0));
    ASSERT_TRUE(scanner.Scan());
    bool found = std::any_of(scanner.events.begin(), scanner.events.end(),
        [](const std::string& e) { return e.rfind("file far.txt ", 0) == 0; });
    EXPECT_TRUE(found);
}

// Folders listed ahead on helper threads: every hook sees exactly the walk made without,
// in the same order, on a tree wide and deep enough to keep the helpers busy (hidden
// folders, a linked folder, empty folders, a stop deep inside).
class ListAheadTest : public DirectoryScannerTest
{
protected:
    void SetUp() override
    {
        // The base tree is kept because the stop tests look for top.txt and deep.txt in it.
        DirectoryScannerTest::SetUp();
        // Six by four gives 24 folders, each with three files, an empty folder and a hidden one.
        for (int a = 0; a < 6; ++a)
            for (int b = 0; b < 4; ++b) {
                std::string folder = "wide/a" + std::to_string(a) + "/b" + std::to_string(b);
                env.MakeHostDir(folder + "/empty");
                for (int f = 0; f < 3; ++f)
                    env.WriteHostFile(folder + "/n" + std::to_string(f) + ".txt", "x");
                env.WriteHostFile(folder + "/.hidden/in.txt", "x");
            }
        // The link points to a folder inside the same tree. However the scanner treats it, both
        // ways of walking must treat it alike.
        ASSERT_EQ(::symlink((env.HostRoot() + "/wide/a0").c_str(),
                      (env.HostRoot() + "/wide/link").c_str()),
            0);
    }

    // Walks the tree with a fresh scanner and returns the events unsorted; ok, when given,
    // receives the result of Scan.
    std::vector<std::string> Walk(
        uint32_t flags, const std::string& stopAt = {}, bool* ok = nullptr)
    {
        RecordingScanner scanner;
        scanner.stopAtFile = stopAt;
        EXPECT_TRUE(scanner.Init(env.DeviceRoot(), flags));
        bool scanned = scanner.Scan();
        if (ok)
            *ok = scanned;
        return scanner.events;
    }
};

TEST_F(ListAheadTest, ReportsExactlyTheWalkWithout)
{
    for (uint32_t flags : { 0u, DirectoryScanner::kKindOnly, DirectoryScanner::kSkipFiles }) {
        std::vector<std::string> plain = Walk(flags);
        // Guards against comparing two nearly empty walks. Even with files skipped, 24 folders and
        // their empty ones give 96 events, wide and its six folders 14, and the base tree 8, 118
        // in all.
        EXPECT_GT(plain.size(), 100u);
        // Compared without sorting: both walks read the same unchanged tree, and the order of the
        // hooks is part of what must match.
        EXPECT_EQ(Walk(flags | DirectoryScanner::kListAhead), plain) << "flags " << flags;
    }
}

TEST_F(ListAheadTest, StopInHookEndsTheWalkAsWithout)
{
    // One stop in the root, one at a name found in many folders, where the first one reached
    // counts, and one two levels down.
    for (const char* stopAt : { "top.txt", "n1.txt", "deep.txt" }) {
        // Both start as true, so the false expected below can only come from Walk.
        bool plainOk = true;
        bool aheadOk = true;
        std::vector<std::string> plain = Walk(0, stopAt, &plainOk);
        EXPECT_EQ(Walk(DirectoryScanner::kListAhead, stopAt, &aheadOk), plain) << stopAt;
        EXPECT_FALSE(plainOk);
        EXPECT_FALSE(aheadOk);
    }
}

// Listings made ahead hold folders open: under a low limit of descriptors they stay
// within it, and the walk is the one made without.
TEST_F(ListAheadTest, UnderALowDescriptorLimit_ReportsExactlyTheWalkWithout)
{
    // Counts the entries for descriptors now in use. The count also takes in ".", ".." and the
    // descriptor of this very listing, so it comes out slightly high.
    size_t open = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++open;
        closedir(dir);
    }
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (uint32_t flags : { 0u, DirectoryScanner::kKindOnly }) {
        std::vector<std::string> plain = Walk(flags);
        rlimit low = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        low.rlim_cur = rlim_t(open + 40);
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
        bool ok = false;
        std::vector<std::string> ahead = Walk(flags | DirectoryScanner::kListAhead, {}, &ok);
        // The limit holds for the whole process, so it is restored before the results are checked.
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
        // Running out of descriptors must not turn into a failed scan.
        EXPECT_TRUE(ok) << "flags " << flags;
        EXPECT_EQ(ahead, plain) << "flags " << flags;
    }
}

} // namespace
