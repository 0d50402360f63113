// SPDX-License-Identifier: GPL-3.0-or-later
// Where a URI leads in the tree: the top-level item and the labels below it, without any
// widget.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "store/NoteURI.h"
#include "support/PrintRow.h"
#include "ui/panes/TreeAddress.h"

// A failing row names the top-level item.
void PrintTo(TreeAddress::Top top, std::ostream* out)
{
    *out << (top == TreeAddress::Top::Notes           ? "Notes"
            : top == TreeAddress::Top::VirtualFolders ? "VirtualFolders"
                                                      : "None");
}

namespace {

struct AddressRow
{
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::u16string uri;
    TreeAddress::Top top;
    std::vector<std::u16string> segments;
    bool lastIsNote;
};
VELLU_PRINTABLE_ROW(AddressRow)

class TreeAddressTest : public ::testing::TestWithParam<AddressRow>
{
};

TEST_P(TreeAddressTest, LeadsToItsTopLevelItemAndLabels)
{
    const AddressRow& row = GetParam();
    NoteURI uri;
    // A URI that does not parse ends the row here, before an address is asked of it.
    ASSERT_TRUE(uri.Init(row.uri));
    TreeAddress address = AddressOf(uri);
    EXPECT_EQ(address.top, row.top);
    EXPECT_EQ(address.segments, row.segments);
    EXPECT_EQ(address.lastIsNote, row.lastIsNote);
}

using Top = TreeAddress::Top;
// A note's segment keeps its extension. The last row parses as a URI but belongs to another
// repository, so it leads to no top-level item and has no segments.
INSTANTIATE_TEST_SUITE_P(Rows, TreeAddressTest,
    ::testing::Values(AddressRow { "TheRoot", u"vellu://default/", Top::Notes, {}, false },
        AddressRow { "AFolder", u"vellu://default/a/b/", Top::Notes, { u"a", u"b" }, false },
        AddressRow { "ANote", u"vellu://default/a/n.txt", Top::Notes, { u"a", u"n.txt" }, true },
        AddressRow { "ANoteAtTheRoot", u"vellu://default/n.chi", Top::Notes, { u"n.chi" }, true },
        AddressRow { "AVirtualFolder", u"vellu://@vfolder/Recent/", Top::VirtualFolders,
            { u"Recent" }, false },
        AddressRow { "ANameWithSpaces", u"vellu://default/my notes/plan 2.txt", Top::Notes,
            { u"my notes", u"plan 2.txt" }, true },
        AddressRow { "AnotherRepository", u"vellu://other/a.txt", Top::None, {}, false }),
    [](const ::testing::TestParamInfo<AddressRow>& row) { return row.param.name; });

} // namespace
