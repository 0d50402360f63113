// SPDX-License-Identifier: GPL-3.0-or-later
// The recent notes and the back-and-forth history, over a set of notes that exist.
#include <set>

#include <gtest/gtest.h>

#include "settings/Property.h"
#include "settings/RecentNotes.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"

namespace {

std::u16string Uri(std::u16string_view name)
{
    return u"vellu://default/" + std::u16string(name) + u".txt";
}

struct Notes
{
    std::set<std::u16string> present;
    RecentNotes::Exists Exists()
    {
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
    notes.present.erase(Uri(u"c"));
    // Each step: the target, then the open that the tree reports back.
    struct Step
    {
        int direction;
        const char16_t* expected; // nullptr: nowhere to go
    };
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
    EXPECT_EQ(history.Position(), 2u);
    EXPECT_EQ(history.Target(-1), Uri(u"b"));
    history.Opened(u"vellu://default/B.TXT"); // the same note, in other letters
    EXPECT_EQ(history.Position(), 1u);
    EXPECT_TRUE(history.CanGo(1));
    // Opening the same note again is no new step.
    history.Opened(Uri(u"b"));
    EXPECT_EQ(history.Entries().size(), 3u);
    history.Opened(Uri(u"x"));
    EXPECT_EQ(history.Entries(), (std::vector<std::u16string> { Uri(u"a"), Uri(u"b"), Uri(u"x") }));
    EXPECT_FALSE(history.CanGo(1));
}

TEST(RecentNotesTest, NewestFirst_AtMostTen_GoneAndDoubledLeaveOut)
{
    Notes notes;
    RecentNotes recent(notes.Exists());
    for (int i = 0; i < 12; ++i) {
        std::u16string uri = Uri(u"n" + std::u16string(1, char16_t(u'a' + i)));
        notes.present.insert(uri);
        recent.Add(uri);
    }
    ASSERT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    EXPECT_EQ(recent.Entries().front(), Uri(u"nl"));
    EXPECT_EQ(recent.Entries().back(), Uri(u"nc"));
    recent.Add(Uri(u"nf"));
    EXPECT_EQ(recent.Entries()[0], Uri(u"nf"));
    EXPECT_EQ(recent.Entries()[1], Uri(u"nl"));
    EXPECT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    // A gone note is never shown, and gives its place up at the next open.
    notes.present.erase(Uri(u"nl"));
    EXPECT_EQ(recent.Present().size(), RecentNotes::kMaximum - 1);
    EXPECT_EQ(recent.Present()[1], Uri(u"nk"));
    notes.present.insert(Uri(u"na"));
    recent.Add(Uri(u"na"));
    EXPECT_EQ(recent.Entries().size(), RecentNotes::kMaximum);
    EXPECT_EQ(recent.Entries()[1], Uri(u"nf"));
    EXPECT_EQ(recent.Entries().back(), Uri(u"nc"));

    RecentNotes loaded(notes.Exists());
    loaded.Load({ Uri(u"nb"), Uri(u"gone"), u"vellu://default/NB.txt", Uri(u"nc") });
    EXPECT_EQ(loaded.Entries(), (std::vector<std::u16string> { Uri(u"nb"), Uri(u"nc") }));
}

TEST(RecentNotesTest, StoredListSurvivesAndLeavesTheOtherValuesAlone_OnlyNoteFilesExist)
{
    TestEnvironment env;
    env.WriteHostFile("work/plan.txt", "plan\r\n");
    env.MakeHostDir("folder.txt");
    ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), RepositoryOptions {}));
    EXPECT_TRUE(NoteFileExists(u"vellu://default/work/plan.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/work/gone.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/folder.txt"));
    EXPECT_FALSE(NoteFileExists(u"vellu://default/work/"));
    EXPECT_FALSE(NoteFileExists(u"not a uri"));
    ASSERT_TRUE(SaveBookmarkList({ u"vellu://default/work/plan.txt" }));
    std::vector<std::u16string> list { u"vellu://default/work/plan.txt", u"vellu://default/x.txt" };
    ASSERT_TRUE(SaveRecentNoteList(list));
    EXPECT_EQ(LoadRecentNoteList(), list);
    EXPECT_EQ(
        LoadBookmarkList(), (std::vector<std::u16string> { u"vellu://default/work/plan.txt" }));
    Repository::Instance().ResetForTests();
}

} // namespace
