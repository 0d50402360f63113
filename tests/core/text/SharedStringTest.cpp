// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/SharedString.h"

#include <gtest/gtest.h>

#include "support/TestStrings.h"

namespace {

// Checks a string handle whose copies share one counted text record. Copying a handle raises the
// count, destroying or reassigning one lowers it, and the text lives until the last handle is
// gone. Set gives the handle a new record and leaves the old one to the other handles. A handle
// without a record is null and has a count of 0.
class SharedStringTest : public ::testing::Test
{
};

TEST_F(SharedStringTest, NewHandle_IsNull)
{
    SharedString s;
    EXPECT_TRUE(s.IsNull());
    EXPECT_EQ(s.Get(), nullptr);
    EXPECT_EQ(s.ShareCount(), 0);
}

TEST_F(SharedStringTest, SetFromText_OwnsACopyWithOneHandle)
{
    std::u16string text = u"vellu://default/a.txt";
    SharedString s;
    ASSERT_TRUE(s.Set(text));
    // Changing the source afterwards shows that Set made its own copy.
    text[0] = u'X';
    EXPECT_EQ(s.View(), u"vellu://default/a.txt");
    EXPECT_EQ(s.ShareCount(), 1);
}

TEST_F(SharedStringTest, CopyShares_AndLastHandleKeepsTextAlive)
{
    SharedString copy;
    {
        SharedString original;
        ASSERT_TRUE(original.Set(u"shared"));
        copy = original;
        EXPECT_TRUE(copy.SharesWith(original));
        EXPECT_EQ(copy.Get(), original.Get());
        EXPECT_EQ(original.ShareCount(), 2);
    }
    EXPECT_EQ(copy.ShareCount(), 1);
    EXPECT_EQ(copy.View(), u"shared");
}

TEST_F(SharedStringTest, AssignNullHandle_MakesTargetNull)
{
    SharedString target;
    ASSERT_TRUE(target.Set(u"x"));
    SharedString empty;
    target = empty;
    EXPECT_TRUE(target.IsNull());
}

TEST_F(SharedStringTest, AssignHandleOfSameRecord_ChangesNothing)
{
    SharedString a;
    ASSERT_TRUE(a.Set(u"same"));
    SharedString b = a;
    const char16_t* before = a.Get();
    // Both handles already hold this record, so the count must end at 2 again and the text must
    // stay where it is.
    a = b;
    EXPECT_EQ(a.Get(), before);
    EXPECT_EQ(a.ShareCount(), 2);
    SharedString& self = a;
    a = self;
    EXPECT_EQ(a.View(), u"same");
    EXPECT_EQ(a.ShareCount(), 2);
}

TEST_F(SharedStringTest, SetFromText_ReleasesOldRecordOnly)
{
    SharedString a;
    ASSERT_TRUE(a.Set(u"old"));
    SharedString b = a;
    ASSERT_TRUE(a.Set(u"new"));
    EXPECT_FALSE(a.SharesWith(b));
    EXPECT_EQ(b.View(), u"old");
    EXPECT_EQ(b.ShareCount(), 1);
    EXPECT_EQ(a.View(), u"new");
}

TEST_F(SharedStringTest, ManyCopies_DoNotOverflowTheCount)
{
    SharedString a;
    ASSERT_TRUE(a.Set(u"many"));
    // With the original this makes 70001 handles, more than a 16-bit counter could hold (65535).
    std::vector<SharedString> copies(70000, a);
    EXPECT_EQ(a.ShareCount(), 70001);
    copies.clear();
    EXPECT_EQ(a.ShareCount(), 1);
    EXPECT_EQ(a.View(), u"many");
}

} // namespace
