// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/LastError.h"
#include "store/NoteURI.h"
#include "support/PrintRow.h"
#include "support/TestStrings.h"

namespace {

// Every accessor for one URI text; nullptr for a field means "the call fails".
struct URIRow
{
    const char* name;
    const char16_t* text;
    const char16_t* repository;
    // Starts with the slash that ends the repository name, so the root's path is "/" and not
    // empty.
    const char16_t* path;
    bool leaf;
    bool root;
    // Decided by the lower-case endings .chi and .chs alone; a.CHI counts as not encrypted.
    bool encrypted;
    // The text up to and including the slash before the last segment. The root is its own parent,
    // so a loop that climbs upwards has to stop on IsRoot and not on a failing call.
    const char16_t* parent;
    // The path without its first slash and with the others turned into backslashes. A folder keeps
    // its trailing one: /a/b/ gives a\b\, and the root gives an empty string.
    const char16_t* filePath;
    const char16_t* baseName;
    size_t maxSegment;
};
VELLU_PRINTABLE_ROW(URIRow)

class NoteURIAccessorTest : public ::testing::TestWithParam<URIRow>
{
};

TEST_P(NoteURIAccessorTest, AnswersEveryQuestion)
{
    const URIRow& row = GetParam();
    NoteURI uri;
    // Asserted, not just expected: with a null URI the checks that follow would only repeat this
    // one failure.
    ASSERT_TRUE(uri.Init(row.text));
    EXPECT_FALSE(uri.IsNull());
    EXPECT_EQ(uri.GetFullURI(), row.text);

    std::u16string repository;
    ASSERT_TRUE(uri.GetRepositoryName(repository));
    EXPECT_EQ(repository, row.repository);
    EXPECT_EQ(uri.GetPath(), row.path);
    EXPECT_EQ(uri.IsLeaf(), row.leaf);
    EXPECT_EQ(uri.IsRoot(), row.root);
    EXPECT_EQ(uri.IsEncrypted(), row.encrypted);

    NoteURI parent;
    ASSERT_TRUE(uri.GetParent(parent));
    EXPECT_EQ(parent.GetFullURI(), row.parent);

    std::u16string filePath;
    ASSERT_TRUE(uri.GetFilePath(filePath));
    EXPECT_EQ(filePath, row.filePath);
    std::u16string baseName;
    ASSERT_TRUE(uri.GetBaseName(baseName));
    EXPECT_EQ(baseName, row.baseName);
    EXPECT_EQ(uri.MaxSegmentLength(), row.maxSegment);
}

const URIRow kURIRows[] = {
    { "StoreRoot", u"vellu://default/", u"default", u"/", false, true, false, u"vellu://default/",
        u"", u"", 7 },
    { "Folder", u"vellu://default/work/", u"default", u"/work/", false, false, false,
        u"vellu://default/", u"work\\", u"work", 7 },
    { "NoteInFolder", u"vellu://default/work/plan.txt", u"default", u"/work/plan.txt", true, false,
        false, u"vellu://default/work/", u"work\\plan.txt", u"plan.txt", 8 },
    { "NestedFolder", u"vellu://default/a/b/", u"default", u"/a/b/", false, false, false,
        u"vellu://default/a/", u"a\\b\\", u"b", 7 },
    { "NoteInNestedFolder", u"vellu://default/a/b.txt", u"default", u"/a/b.txt", true, false, false,
        u"vellu://default/a/", u"a\\b.txt", u"b.txt", 7 },
    { "RandomNamedNote", u"vellu://default/1234567890123456.chs", u"default",
        u"/1234567890123456.chs", true, false, true, u"vellu://default/", u"1234567890123456.chs",
        u"1234567890123456.chs", 20 },
    { "NamedCipherNote", u"vellu://default/plan.chi", u"default", u"/plan.chi", true, false, true,
        u"vellu://default/", u"plan.chi", u"plan.chi", 8 },
    { "UpperCaseCipherIsNotEncrypted", u"vellu://default/a.CHI", u"default", u"/a.CHI", true, false,
        false, u"vellu://default/", u"a.CHI", u"a.CHI", 7 },
    { "UpperCaseScheme", u"VELLU://default/x.txt", u"default", u"/x.txt", true, false, false,
        u"VELLU://default/", u"x.txt", u"x.txt", 7 },
    { "VirtualFolderRoot", u"vellu://@vfolder/", u"@vfolder", u"/", false, true, false,
        u"vellu://@vfolder/", u"", u"", 8 },
    { "VirtualFolder", u"vellu://@vfolder/recent/", u"@vfolder", u"/recent/", false, false, false,
        u"vellu://@vfolder/", u"recent\\", u"recent", 8 },
    { "EmptyRepositoryName", u"vellu:///x.txt", u"", u"/x.txt", true, false, false, u"vellu:///",
        u"x.txt", u"x.txt", 5 },
    { "AnyRepositoryName", u"vellu://other/x", u"other", u"/x", true, false, false,
        u"vellu://other/", u"x", u"x", 5 },
    { "EmptySegments", u"vellu://default//", u"default", u"//", false, false, false,
        u"vellu://default/", u"\\", u"", 7 },
    { "ShortEncryptedTail", u"vellu://d/.chi", u"d", u"/.chi", true, false, true, u"vellu://d/",
        u".chi", u".chi", 4 },
};
INSTANTIATE_TEST_SUITE_P(Texts, NoteURIAccessorTest, ::testing::ValuesIn(kURIRows),
    [](const auto& row) { return std::string(row.param.name); });

struct RefusedRow
{
    const char* name;
    const char16_t* text;
};
VELLU_PRINTABLE_ROW(RefusedRow)

class NoteURIRefusedTest : public ::testing::TestWithParam<RefusedRow>
{
};

TEST_P(NoteURIRefusedTest, FailsWithInvalidDataAndKeepsOldValue)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"vellu://default/keep.txt"));
    // Cleared first, so that the code checked below must come from the refused Init and not from
    // an earlier call.
    SetLastError(ERROR_SUCCESS);
    // Init runs on an object that already holds a URI. It has to check the whole text before it
    // lets go of the old one.
    EXPECT_FALSE(uri.Init(GetParam().text));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_EQ(uri.GetFullURI(), u"vellu://default/keep.txt");
}

const RefusedRow kRefusedRows[] = {
    { "NoSlashAfterRepository", u"vellu://default" },
    { "SingleSlashScheme", u"vellu:/default/" },
    { "OtherScheme", u"http://default/" },
    { "SchemeOnly", u"vellu://" },
    { "Empty", u"" },
    { "ShortPrefix", u"vellu" },
    { "LeadingSpace", u" vellu://default/" },
};
INSTANTIATE_TEST_SUITE_P(Texts, NoteURIRefusedTest, ::testing::ValuesIn(kRefusedRows),
    [](const auto& row) { return std::string(row.param.name); });

struct NotePathRow
{
    const char* name;
    const char16_t* relativePath;
    const char16_t* uri;
};
VELLU_PRINTABLE_ROW(NotePathRow)

class NoteURIFromNotePathTest : public ::testing::TestWithParam<NotePathRow>
{
};

TEST_P(NoteURIFromNotePathTest, BuildsDefaultRepositoryURI)
{
    NoteURI uri;
    ASSERT_TRUE(uri.InitByNotePath(GetParam().relativePath));
    EXPECT_EQ(uri.GetFullURI(), GetParam().uri);
}

const NotePathRow kNotePathRows[] = {
    { "LeadingBackslashSkipped", u"\\a\\b.txt", u"vellu://default/a/b.txt" },
    { "Relative", u"a\\b.txt", u"vellu://default/a/b.txt" },
    { "FolderKeepsTrailingSlash", u"work\\plans\\", u"vellu://default/work/plans/" },
    { "EmptyIsRoot", u"", u"vellu://default/" },
    { "OnlyOneLeadingBackslashSkipped", u"\\\\x.txt", u"vellu://default//x.txt" },
};
INSTANTIATE_TEST_SUITE_P(Paths, NoteURIFromNotePathTest, ::testing::ValuesIn(kNotePathRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NoteURITest, StoresTextUnchangedIncludingCase)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"Vellu://Default/Work/Plan.TXT"));
    EXPECT_EQ(uri.GetFullURI(), u"Vellu://Default/Work/Plan.TXT");
}

// A null URI is neither leaf nor root, so a caller can't conclude from a false IsLeaf that it
// holds a folder; IsNull has to be asked first.
TEST(NoteURITest, NullURIAnswersNothing)
{
    NoteURI uri;
    EXPECT_TRUE(uri.IsNull());
    EXPECT_TRUE(uri.GetFullURI().empty());
    EXPECT_TRUE(uri.GetPath().empty());
    EXPECT_FALSE(uri.IsLeaf());
    EXPECT_FALSE(uri.IsRoot());
    EXPECT_FALSE(uri.IsEncrypted());
    std::u16string text;
    EXPECT_FALSE(uri.GetRepositoryName(text));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
    EXPECT_FALSE(uri.GetFilePath(text));
    EXPECT_FALSE(uri.GetBaseName(text));
    NoteURI parent;
    EXPECT_FALSE(uri.GetParent(parent));
}

TEST(NoteURITest, CopiesShareOneText)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"vellu://default/a.txt"));
    NoteURI copy(uri);
    NoteURI assigned;
    assigned.Assign(uri);
    // Compares the addresses of the characters, not the characters: a copy that merely had equal
    // text would fail here.
    EXPECT_EQ(copy.GetFullURI().data(), uri.GetFullURI().data());
    EXPECT_EQ(assigned.GetFullURI().data(), uri.GetFullURI().data());
    EXPECT_EQ(assigned.MaxSegmentLength(), uri.MaxSegmentLength());
    // A new Init must give this object another text and leave the shared one alone, or the copies
    // would change with it.
    ASSERT_TRUE(uri.Init(u"vellu://default/b.txt"));
    EXPECT_EQ(copy.GetFullURI(), u"vellu://default/a.txt");
}

TEST(NoteURITest, SameItemIgnoresCase)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"vellu://default/Work/Plan.txt"));
    EXPECT_TRUE(uri.IsSameItem(u"VELLU://DEFAULT/work/plan.TXT"));
    EXPECT_TRUE(uri.IsSameItem(uri));
    // The same beginning isn't enough; the longer name of the file beside the note is a different
    // item.
    EXPECT_FALSE(uri.IsSameItem(u"vellu://default/Work/Plan.txt.tdt"));
    NoteURI other;
    // A letter outside ASCII, so a comparison that folds only A to Z fails here.
    ASSERT_TRUE(other.Init(u"vellu://default/\u00c4.txt"));
    EXPECT_TRUE(other.IsSameItem(u"vellu://default/\u00e4.txt"));
}

TEST(NoteURITest, ParentOfParentReachesRoot)
{
    NoteURI uri;
    ASSERT_TRUE(uri.Init(u"vellu://default/a/b/c.txt"));
    NoteURI step;
    ASSERT_TRUE(uri.GetParent(step));
    EXPECT_EQ(step.GetFullURI(), u"vellu://default/a/b/");
    // Source and result are the same object, so GetParent must have finished reading the old text
    // before it stores the new one.
    ASSERT_TRUE(step.GetParent(step));
    EXPECT_EQ(step.GetFullURI(), u"vellu://default/a/");
    ASSERT_TRUE(step.GetParent(step));
    EXPECT_EQ(step.GetFullURI(), u"vellu://default/");
    EXPECT_TRUE(step.IsRoot());
}

} // namespace
