// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "store/URIIterator.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

namespace {

// Walks note URIs with URIIterator and compares the segments it yields, each with its leaf flag,
// against tables of expected lists. Walk runs the whole loop from Init to AtEnd for the
// parameterized cases. Two plain tests cover the rest: Init failing on a URI that was never set,
// and First going back to the start after the end was reached.
struct Segment
{
    std::u16string text;
    bool leaf;
    bool operator==(const Segment&) const = default;
};

std::vector<Segment> Walk(const NoteURI& uri)
{
    URIIterator it(uri);
    // ASSERT_ macros need a void function, so a failure here is recorded and the walk goes on.
    EXPECT_TRUE(it.Init());
    std::vector<Segment> segments;
    for (it.First(); !it.AtEnd(); it.Next()) {
        segments.push_back({ std::u16string(it.Get()), it.IsLeaf() });
        // Stops a walk that never ends: 101 segments then fail the size check instead of hanging
        // the test.
        if (segments.size() > 100)
            break;
    }
    return segments;
}

struct WalkRow
{
    const char* name;
    const char16_t* uri;
    std::vector<Segment> segments;
};
VELLU_PRINTABLE_ROW(WalkRow)

class URIIteratorTest : public ::testing::TestWithParam<WalkRow>
{
};

TEST_P(URIIteratorTest, YieldsSegmentsAfterRepository)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(GetParam().uri));
    std::vector<Segment> got = Walk(uri);
    // Has to stop the test on a mismatch, because the loop indexes the expected list by the size
    // of got.
    ASSERT_EQ(got.size(), GetParam().segments.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, GetParam().segments[i].text) << i;
        EXPECT_EQ(got[i].leaf, GetParam().segments[i].leaf) << i;
    }
}

const WalkRow kWalkRows[] = {
    { "NoteInFolder", u"vellu://default/a/b.txt", { { u"a", false }, { u"b.txt", true } } },
    { "Folder", u"vellu://default/a/", { { u"a", false } } },
    { "Root", u"vellu://default/", {} },
    { "DeepFolder", u"vellu://default/x/yy/zzz/",
        { { u"x", false }, { u"yy", false }, { u"zzz", false } } },
    { "NoteInRoot", u"vellu://default/memo.txt", { { u"memo.txt", true } } },
    { "EmptySegmentEndsWalk", u"vellu://default/a//b.txt", { { u"a", false } } },
    { "VirtualFolder", u"vellu://@vfolder/recent/", { { u"recent", false } } },
};
INSTANTIATE_TEST_SUITE_P(URIs, URIIteratorTest, ::testing::ValuesIn(kWalkRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST(URIIteratorInitTest, NullURIFails)
{
    NoteURI uri;
    URIIterator it(uri);
    EXPECT_FALSE(it.Init());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(URIIteratorInitTest, FirstRestartsWalk)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"vellu://default/a/b.txt"));
    URIIterator it(uri);
    ASSERT_TRUE(it.Init());
    it.First();
    it.Next();
    EXPECT_EQ(it.Get(), u"b.txt");
    it.Next();
    EXPECT_TRUE(it.AtEnd());
    it.First();
    EXPECT_EQ(it.Get(), u"a");
    EXPECT_FALSE(it.IsLeaf());
}

} // namespace
