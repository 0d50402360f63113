// SPDX-License-Identifier: GPL-3.0-or-later
// The bookmark list over a real note store below a temporary root.
#include "settings/BookmarkList.h"

#include <gtest/gtest.h>

#include "settings/Property.h"
#include "support/NoteStoreEnvironment.h"

namespace {

// Checks a bookmark list that turns item addresses into records with an id, a uri and a title,
// over real files below a temporary root. The fixture writes two notes and starts the numbering at
// the first bookmark id, so each test begins with an empty list and can expect literal ids from
// 41000 up. Tests fill the list with Add or Load, look records up by index or by id, and send it
// through the registry with Serialize, SaveBookmarkList and LoadBookmarkList.
class BookmarkListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store.env.WriteHostFile("a.txt", "a\r\n");
        store.env.WriteHostFile("work/plan.txt", "plan\r\n");
        ASSERT_TRUE(list.Init(BookmarkList::kFirstBookmarkId));
    }

    // Declared before the list, so it is built first and destroyed last: the list never outlives
    // the store its titles come from.
    NoteStoreEnvironment store;
    BookmarkList list;
};

TEST_F(BookmarkListTest, Add_HandsOutIdsInOrderWithTitlesFromTheStore)
{
    const char16_t* uris[]
        = { u"vellu://default/a.txt", u"vellu://default/work/", u"vellu://default/" };
    for (const char16_t* uri : uris)
        ASSERT_NE(list.Add(uri), nullptr);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Get(0).id, 41000);
    EXPECT_EQ(list.Get(1).id, 41001);
    EXPECT_EQ(list.Get(2).id, 41002);
    EXPECT_EQ(list.Get(0).title, u"a");
    EXPECT_EQ(list.Get(1).title, u"work");
    EXPECT_EQ(list.Get(2).title, u"[root]");
    EXPECT_EQ(list.Find(41001)->uri, u"vellu://default/work/");
    EXPECT_EQ(list.Find(41003), nullptr);
}

TEST_F(BookmarkListTest, IsBookmarkId_OwnsExactlyTheIdsHandedOut)
{
    // The same address twice makes two records with two ids; Add does not merge duplicates.
    ASSERT_NE(list.Add(u"vellu://default/a.txt"), nullptr);
    ASSERT_NE(list.Add(u"vellu://default/a.txt"), nullptr);
    struct Row
    {
        uint32_t id;
        bool owned;
    } rows[]
        = { { 40999, false }, { 41000, true }, { 41001, true }, { 41002, false }, { 0, false } };
    // 40999 and 41002 sit just outside the two ids in use, so an off-by-one at either end shows.
    for (const Row& row : rows)
        EXPECT_EQ(list.IsBookmarkId(row.id), row.owned) << row.id;
}

TEST_F(BookmarkListTest, Add_RefusesATextThatIsNotAnItemAddress)
{
    EXPECT_EQ(list.Add(u"not a uri"), nullptr);
    EXPECT_EQ(list.Count(), 0u);
    // A refused address must not use up an id, or the ids would no longer follow the positions in
    // the list.
    EXPECT_EQ(list.NextId(), 41000);
}

TEST_F(BookmarkListTest, Load_RenumbersFromTheFirstId)
{
    ASSERT_NE(list.Add(u"vellu://default/a.txt"), nullptr);
    ASSERT_NE(list.Add(u"vellu://default/work/plan.txt"), nullptr);
    // Load replaces the two records instead of appending, so 41001, valid a moment ago, belongs to
    // nothing afterwards.
    ASSERT_TRUE(list.Load({ u"vellu://default/work/plan.txt" }));
    ASSERT_EQ(list.Count(), 1u);
    EXPECT_EQ(list.Get(0).id, 41000);
    EXPECT_EQ(list.Get(0).title, u"plan");
    EXPECT_FALSE(list.IsBookmarkId(41001));
}

TEST_F(BookmarkListTest, SerializeAndLoad_RoundTripThroughTheRegistry)
{
    std::vector<std::u16string> stored
        = { u"vellu://default/work/plan.txt", u"\\", u"vellu://default/a.txt" };
    ASSERT_TRUE(list.Load(stored));
    // The lone backslash loads as a record with an empty uri, and Serialize has to turn it back
    // into a backslash for the lists to match.
    EXPECT_TRUE(list.Get(1).uri.empty());
    ASSERT_TRUE(SaveBookmarkList(list.Serialize()));
    std::optional<std::vector<std::u16string>> back = LoadBookmarkList();
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, stored);
}

TEST_F(BookmarkListTest, Load_KeepsEntriesWhoseTitleCannotBeComputed)
{
    store.WriteEncryptedFile("1234567890123456.chs", "secret headline\r\n", "pw");
    store.prompt.Cancel();
    ASSERT_TRUE(list.Load({ u"vellu://default/1234567890123456.chs", u"vellu://default/gone.txt",
        u"garbage", u"vellu://default/a.txt" }));
    ASSERT_EQ(list.Count(), 4u);
    // Only the encrypted note asks for a password, and the cancelled prompt is not repeated.
    EXPECT_EQ(store.prompt.CallCount(), 1);
    EXPECT_EQ(list.Get(0).title, u"1234567890123456.chs");
    EXPECT_EQ(list.Get(2).title, u"garbage");
    EXPECT_EQ(list.Get(3).title, u"a");
    // Entries without a computed title still take an id, so the fourth one gets 41003.
    EXPECT_EQ(list.Get(3).id, 41003);
    EXPECT_EQ(list.Serialize(),
        (std::vector<std::u16string> { u"vellu://default/1234567890123456.chs",
            u"vellu://default/gone.txt", u"garbage", u"vellu://default/a.txt" }));
}

TEST_F(BookmarkListTest, EncryptedRandomName_TakesItsHeadlineWithThePassword)
{
    store.WriteEncryptedFile("1234567890123456.chs", "secret headline\r\nbody", "pw");
    store.prompt.Answer(u"pw");
    const BookmarkRecord* record = list.Add(u"vellu://default/1234567890123456.chs");
    ASSERT_NE(record, nullptr);
    // The title is the first line alone, without its line break or the body.
    EXPECT_EQ(record->title, u"secret headline");
}

TEST_F(BookmarkListTest, Clear_StartsOverAtTheFirstId)
{
    ASSERT_NE(list.Add(u"vellu://default/a.txt"), nullptr);
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.IsBookmarkId(41000));
    EXPECT_EQ(list.Add(u"vellu://default/a.txt")->id, 41000);
}

} // namespace
