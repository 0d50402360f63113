// SPDX-License-Identifier: GPL-3.0-or-later
// The recent notes and the back-and-forth history, over a set of notes that exist.
#include <set>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Registry.h"
#include "settings/Property.h"
#include "settings/RecentNotes.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"

namespace {

// Checks two lists of note addresses: the recent notes, newest first and limited in number, and a
// back-and-forth history with a current position. The first tests use a set of addresses in place
// of files, so a note is deleted by taking it out of the set. In the history, Target only names
// the next note; the position moves when Opened reports that note. The later tests use real
// folders and the registry to check that each root folder keeps its own stored list, and that
// damaged lists decode as far as they are sound.
std::u16string Uri(std::u16string_view name)
{
    return u"vellu://default/" + std::u16string(name) + u".txt";
}

struct Notes
{
    std::set<std::u16string> present;
    RecentNotes::Exists Exists()
    {
        // Holds a pointer to this object and looks at the set on each call, so later changes
        // count, and the Notes object must outlive the list that uses the function. The set finds
        // only a full string, hence the copy.
        return [this](std::u16string_view uri) { return present.count(std::u16string(uri)) != 0; };
    }
};

TEST(NoteHistoryTest, BackAndForthOverFiveNotes_SkipsAndDropsTheDeletedOne)
{
    Notes notes;
    NoteHistory history(notes.Exists());
    for (std::u16string_view name : { u"a", u"b", u"c", u"d", u"e" }) {
        notes.present.insert(Uri(name));
        history.Opened(Uri(name));
    }
    // The history is not told about this; it finds out when it next asks whether the note exists.
    notes.present.erase(Uri(u"c"));
    // Each step: the target, then the open that the tree reports back.
    struct Step
    {
        int direction;
        const char16_t* expected; // nullptr: nowhere to go
    };
    // Starts at e. Going back gives d, then b because c is gone, then a, then nothing; going
    // forward passes over the same gap from b to d.
    const Step steps[] = { { -1, u"d" }, { -1, u"b" }, { -1, u"a" }, { -1, nullptr }, { 1, u"b" },
        { 1, u"d" }, { 1, u"e" }, { 1, nullptr } };
    for (const Step& step : steps) {
        std::u16string target = history.Target(step.direction);
        if (!step.expected) {
            EXPECT_TRUE(target.empty());
            EXPECT_FALSE(history.CanGo(step.direction));
            continue;
        }
        ASSERT_EQ(target, Uri(step.expected)) << "direction " << step.direction;
        // Reporting the open moves the position. Without it each further step would name the same
        // target again.
        history.Opened(target);
    }
    EXPECT_EQ(history.Entries(),
        (std::vector<std::u16string> { Uri(u"a"), Uri(u"b"), Uri(u"d"), Uri(u"e") }));
}

TEST(NoteHistoryTest, RefusedSwitchKeepsThePosition_ANewNoteDropsTheOnesAhead)
{
    Notes notes;
    for (std::u16string_view name : { u"a", u"b", u"c", u"x" })
        notes.present.insert(Uri(name));
    NoteHistory history(notes.Exists());
    history.Opened(Uri(u"a"));
    history.Opened(Uri(u"b"));
    history.Opened(Uri(u"c"));
    // Back to b, refused at the save question: nothing was opened.
    EXPECT_EQ(history.Target(-1), Uri(u"b"));
    // Positions count from 0, so c is 2. Asking for a target moved nothing, and a refused switch
    // needs no undoing.
    EXPECT_EQ(history.Position(), 2u);
    EXPECT_EQ(history.Target(-1), Uri(u"b"));
    // Recognized as b although the case differs, so the position goes back to 1 and c stays ahead.
    // Taken for a new note, it would have dropped c.
    history.Opened(u"vellu://default/B.TXT"); // the same note, in other letters
    EXPECT_EQ(history.Position(), 1u);
    EXPECT_TRUE(history.CanGo(1));
    // Opening the same note again is no new step.
    history.Opened(Uri(u"b"));
    EXPECT_EQ(history.Entries().size(), 3u);
    // Opened from position 1, so c, the only entry ahead, gives way to x.
    history.Opened(Uri(u"x"));
    EXPECT_EQ(history.Entries(), (std::vector<std::u16string> { Uri(u"a"), Uri(u"b"), Uri(u"x") }));
    EXPECT_FALSE(history.CanGo(1));
}

TEST(RecentNotesTest, NewestFirst_AtMostTen_GoneAndDoubledLeaveOut)
{
    Notes notes;
    RecentNotes recent(notes.Exists());
    // Adds na to nl, twelve notes. The limit of ten pushes out the two oldest, na and nb, which
    // leaves nl in front and nc at the back.
    for (int i = 0; i < 12; ++i) {
        std::u16string uri = Uri(u"n" + std::u16string(1, char16_t(u'a' + i)));
        notes.present.insert(uri);
        recent.Add(uri);
    }
    ASSERT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    EXPECT_EQ(recent.Entries().front(), Uri(u"nl"));
    EXPECT_EQ(recent.Entries().back(), Uri(u"nc"));
    // nf is already listed, so it moves to the front and pushes nothing out.
    recent.Add(Uri(u"nf"));
    EXPECT_EQ(recent.Entries()[0], Uri(u"nf"));
    EXPECT_EQ(recent.Entries()[1], Uri(u"nl"));
    EXPECT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    // A gone note is never shown, and gives its place up at the next open.
    notes.present.erase(Uri(u"nl"));
    EXPECT_EQ(recent.Present().size(), RecentNotes::kMaximum - 1);
    EXPECT_EQ(recent.Present()[1], Uri(u"nk"));
    notes.present.insert(Uri(u"na"));
    // The gone nl leaves before the limit applies, so na, nf, nk and the rest down to nc make ten
    // again. Cutting to ten first would have cost nc its place.
    recent.Add(Uri(u"na"));
    EXPECT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    EXPECT_EQ(recent.Entries()[1], Uri(u"nf"));
    EXPECT_EQ(recent.Entries().back(), Uri(u"nc"));

    RecentNotes loaded(notes.Exists());
    // Load sifts too: the gone note and the second spelling of nb stay out, and the rest keeps its
    // stored order.
    loaded.Load({ Uri(u"nb"), Uri(u"gone"), u"vellu://default/NB.txt", Uri(u"nc") });
    EXPECT_EQ(loaded.Entries(), (std::vector<std::u16string> { Uri(u"nb"), Uri(u"nc") }));
}

TEST(RecentNotesTest, StoredListSurvivesAndLeavesTheOtherValuesAlone_OnlyNoteFilesExist)
{
    TestEnvironment env;
    env.WriteHostFile("work/plan.txt", "plan\r\n");
    // A folder named like a note, so that the name alone cannot pass for an existing note file.
    env.MakeHostDir("folder.txt");
    ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), RepositoryOptions {}));
    EXPECT_TRUE(NoteFileExists(u"vellu://default/work/plan.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/work/gone.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/folder.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/work/"));
    EXPECT_FALSE(NoteFileExists(u"not a uri"));
    ASSERT_TRUE(SaveBookmarkList({ u"vellu://default/work/plan.txt" }));
    // x.txt does not exist, yet it comes back from the store: saving and loading do not filter,
    // that is left to RecentNotes.
    std::vector<std::u16string> list { u"vellu://default/work/plan.txt", u"vellu://default/x.txt" };
    ASSERT_TRUE(SaveRecentNoteList(env.DeviceRoot(), list));
    EXPECT_EQ(LoadRecentNoteList(env.DeviceRoot()), list);
    EXPECT_EQ(
        LoadBookmarkList(), (std::vector<std::u16string> { u"vellu://default/work/plan.txt" }));
    // The repository is shared by the whole process, so it is reset while the temporary root still
    // exists.
    Repository::Instance().ResetForTests();
}

TEST(RecentNotesTest, EachRootHasItsOwnList_AFolderReachedTwoWaysHasOne_TheOldestRootsLeave)
{
    TestEnvironment env;
    env.MakeHostDir("one");
    env.MakeHostDir("two");
    ASSERT_EQ(symlink((env.HostRoot() + "/one").c_str(), (env.HostRoot() + "/link").c_str()), 0);
    std::u16string one = env.DeviceRoot() + u"\\one", two = env.DeviceRoot() + u"\\two";
    ASSERT_TRUE(SaveRecentNoteList(one, { Uri(u"a"), Uri(u"b") }));
    ASSERT_TRUE(SaveRecentNoteList(two, { Uri(u"c") }));
    EXPECT_EQ(LoadRecentNoteList(one), (std::vector<std::u16string> { Uri(u"a"), Uri(u"b") }));
    EXPECT_EQ(LoadRecentNoteList(two), std::vector<std::u16string> { Uri(u"c") });
    // A trailing backslash or a symbolic link leads to the same folder, so both find the same
    // list. A root never written gives an empty one.
    EXPECT_EQ(LoadRecentNoteList(one + u"\\"), LoadRecentNoteList(one));
    EXPECT_EQ(LoadRecentNoteList(env.DeviceRoot() + u"\\link"), LoadRecentNoteList(one));
    EXPECT_EQ(LoadRecentNoteList(env.DeviceRoot() + u"\\three"), std::vector<std::u16string> {});
    // Written through the link, it is the same folder's list.
    ASSERT_TRUE(SaveRecentNoteList(env.DeviceRoot() + u"\\link", { Uri(u"d") }));
    EXPECT_EQ(LoadRecentNoteList(one), std::vector<std::u16string> { Uri(u"d") });

    // Twenty more roots written after "one" push it out; "two", written again, stays.
    for (size_t i = 0; i < kRecentRootsMaximum; ++i) {
        // With twenty roots this comes just before the nineteenth, so only the last two are newer
        // than "two". Before the loop "one" was the more recent of the pair, so it is the
        // rewriting that saves "two".
        if (i == kRecentRootsMaximum - 2) {
            ASSERT_TRUE(SaveRecentNoteList(two, { Uri(u"c") }));
        }
        std::u16string other = env.DeviceRoot() + u"\\r" + std::u16string(1, char16_t(u'a' + i));
        ASSERT_TRUE(SaveRecentNoteList(other, { Uri(u"e") }));
    }
    EXPECT_EQ(LoadRecentNoteList(one), std::vector<std::u16string> {});
    EXPECT_EQ(LoadRecentNoteList(two), std::vector<std::u16string> { Uri(u"c") });
}

TEST(RecentNotesTest, TheSingleListOfOlderVersions_IsTheSettingsRootsList_UntilThatListIsWritten)
{
    TestEnvironment env;
    env.MakeHostDir("one");
    env.MakeHostDir("two");
    std::u16string one = env.DeviceRoot() + u"\\one", two = env.DeviceRoot() + u"\\two";
    std::vector<std::u16string> old { Uri(u"a"), Uri(u"b") };
    ASSERT_TRUE(SaveStringList(u"RecentNotes", old));
    // Without a root in the settings, the list is the first root's that asks.
    EXPECT_EQ(LoadRecentNoteList(two), old);

    RegistryKey key;
    ASSERT_TRUE(key.Create());
    // Stored as a person typed it: forward slashes and a trailing one.
    std::string host = env.HostRoot() + "/one/";
    // Turns each byte into one unit, which is right only for a path in plain ASCII.
    std::u16string typed(host.begin(), host.end());
    ASSERT_TRUE(key.SetValue(
        u"TopDir", REG_SZ, typed.c_str(), uint32_t((typed.size() + 1) * sizeof(char16_t))));
    EXPECT_EQ(LoadRecentNoteList(one), old);
    // The same call returned the old list before the settings named a root. Now the list belongs
    // to that root alone.
    EXPECT_EQ(LoadRecentNoteList(two), std::vector<std::u16string> {});
    // Another root's list leaves it alone.
    ASSERT_TRUE(SaveRecentNoteList(two, { Uri(u"c") }));
    EXPECT_EQ(LoadRecentNoteList(one), old);
    // Its own root takes it over.
    ASSERT_TRUE(SaveRecentNoteList(one, { Uri(u"b"), Uri(u"a") }));
    // Once the root has its own list the old value is removed; left in place, there would be two
    // lists for one root.
    EXPECT_EQ(LoadStringList(u"RecentNotes"), std::nullopt);
    EXPECT_EQ(LoadRecentNoteList(one), (std::vector<std::u16string> { Uri(u"b"), Uri(u"a") }));
    EXPECT_EQ(LoadRecentNoteList(two), std::vector<std::u16string> { Uri(u"c") });
}

TEST(RecentNotesTest, StoredListsDecode_KeepingWhatComesBeforeADamagedEntry)
{
    using Lists = std::vector<RootRecentNotes>;
    struct Row
    {
        const char* name;
        std::vector<std::u16string> stored;
        Lists decoded;
    };
    std::u16string a = Uri(u"a"), b = Uri(u"b");
    // Each root is stored as its path, a count and that many notes. Decoding stops at the first
    // entry that does not fit: a count of 3 with two notes left drops r2 but keeps r1 before it. A
    // count of 0 is valid and gives an empty list.
    const Row rows[] = {
        { "two roots", { u"\\r1", u"2", a, b, u"\\r2", u"0" },
            { { u"\\r1", { a, b } }, { u"\\r2", {} } } },
        { "nothing", {}, {} },
        { "a root without its count", { u"\\r1" }, {} },
        { "a count that is no number", { u"\\r1", u"2x", a, b }, {} },
        { "a negative count", { u"\\r1", u"-1", a }, {} },
        { "more notes than a list keeps", { u"\\r1", u"11" }, {} },
        { "fewer notes than counted", { u"\\r1", u"1", a, u"\\r2", u"3", a, b },
            { { u"\\r1", { a } } } },
        { "a root twice: the first wins", { u"\\r1", u"1", a, u"\\r1", u"1", b },
            { { u"\\r1", { a } } } },
    };
    for (const Row& row : rows) {
        Lists decoded = DecodeRecentNoteLists(row.stored);
        EXPECT_EQ(decoded, row.decoded) << row.name;
        // Encodes the decoded lists and not the stored text, since a damaged text could not come
        // back unchanged.
        EXPECT_EQ(DecodeRecentNoteLists(EncodeRecentNoteLists(decoded)), decoded) << row.name;
    }
}

} // namespace
