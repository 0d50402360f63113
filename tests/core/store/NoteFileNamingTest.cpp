// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <set>

#include "messages/MessageManager.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "platform/Random.h"
#include "store/File.h"
#include "store/NoteFileNaming.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"

namespace {

// Pins down how a note's text or path becomes a headline, how that headline becomes a free file
// name, and how the caret file beside a note is saved, loaded, moved and deleted. Pure string
// rules run as tables of rows, while the rules that depend on existing files use this fixture,
// which creates them through the test environment and passes device paths to the code under test.
// The default headline comes from the shared message table, so it is reset around each fixture
// test.
class NoteFileNamingTest : public ::testing::Test
{
protected:
    void SetUp() override { MessageManager::Instance().ResetForTests(); }
    void TearDown() override { MessageManager::Instance().ResetForTests(); }

    // Turns a "/" path below the root into the device path the naming code returns:
    // "work/plan(2).txt" becomes the root followed by "\work\plan(2).txt". The loop covers the
    // whole string, so a "/" inside the root is converted too.
    std::u16string Full(const std::string& rel) const
    {
        std::u16string path = env.DeviceRoot() + u"\\" + U16(rel);
        for (auto& c : path) {
            if (c == u'/')
                c = u'\\';
        }
        return path;
    }

    TestEnvironment env;
};

// ---- kinds ----

struct KindRow
{
    const char* name;
    const char16_t* fileName;
    int kind;
};
VELLU_PRINTABLE_ROW(KindRow)

class NoteFileKindTest : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(NoteFileKindTest, KindFollowsLastFourCharactersIgnoringCase)
{
    EXPECT_EQ(GetNoteFileKind(GetParam().fileName), GetParam().kind);
}

// The extension counts only when something stands before it: ".txt" has four characters and no
// kind, "a.txt" has five and is plain. Only the last four characters decide, so "note.txt.tdt" is
// a caret file in spite of the ".txt" inside it.
const KindRow kKindRows[] = {
    { "PlainLower", u"memo.txt", NOTE_FILE_PLAIN },
    { "PlainUpper", u"A.TXT", NOTE_FILE_PLAIN },
    { "NamedCipher", u"plan.chi", NOTE_FILE_ENCRYPTED },
    { "NamedCipherUpper", u"A.CHI", NOTE_FILE_ENCRYPTED },
    { "RandomCipher", u"0123456789012345.chs", NOTE_FILE_ENCRYPTED },
    { "RandomCipherUpper", u"x.CHS", NOTE_FILE_ENCRYPTED },
    { "CaretFile", u"note.txt.tdt", NOTE_FILE_CARET },
    { "OtherFile", u"readme.doc", NOTE_FILE_NONE },
    { "BackupIsNoKind", u"note.txt.tmp", NOTE_FILE_NONE },
    { "BareExtensionIsNoKind", u".txt", NOTE_FILE_NONE },
    { "ShorterThanExtension", u"txt", NOTE_FILE_NONE },
    { "Empty", u"", NOTE_FILE_NONE },
    { "FiveCharacters", u"a.txt", NOTE_FILE_PLAIN },
    { "NoDot", u"abctxt", NOTE_FILE_NONE },
};
INSTANTIATE_TEST_SUITE_P(Names, NoteFileKindTest, ::testing::ValuesIn(kKindRows),
    [](const auto& row) { return std::string(row.param.name); });

// ---- headlines ----

struct HeadlineRow
{
    const char* name;
    // A note's text in the text rows, a file path in the path rows.
    const char16_t* input;
    const char16_t* headline;
};
VELLU_PRINTABLE_ROW(HeadlineRow)

class HeadlineFromTextTest : public ::testing::TestWithParam<HeadlineRow>
{
protected:
    // Several rows expect "memo", which holds only while the message table has its built-in
    // entries.
    void SetUp() override { MessageManager::Instance().ResetForTests(); }
};

TEST_P(HeadlineFromTextTest, TakesCleanedFirstLine)
{
    // The old content shows that the result replaces the string and is not appended to it.
    std::u16string headline = u"stale";
    ASSERT_TRUE(GetHeadlineFromText(GetParam().input, headline));
    EXPECT_EQ(headline, GetParam().headline);
}

// Forbidden characters are dropped first and trailing spaces trimmed afterwards: "  Shopping:
// list?  " loses ':' and '?', then its last two spaces, while the leading ones stay. In "plan\t
// \t" the tabs go and the space left at the end is trimmed. The trim does not reach other white
// space such as U+3000. A first line with nothing left gives the default, even when the body below
// it has text.
const HeadlineRow kTextRows[] = {
    { "FirstLineOnly", u"plan\r\nsecond line", u"plan" },
    { "LineFeedOnly", u"plan\nsecond", u"plan" },
    { "CarriageReturnOnly", u"plan\rsecond", u"plan" },
    { "ForbiddenDroppedLeadingSpacesKept", u"  Shopping: list?  \r\nmilk\r\n", u"  Shopping list" },
    { "OnlyForbiddenGivesDefault", u"???\r\nbody", u"memo" },
    { "EmptyGivesDefault", u"", u"memo" },
    { "OnlySpacesGiveDefault", u"   \r\nbody", u"memo" },
    { "EmptyFirstLineGivesDefault", u"\r\nbody", u"memo" },
    { "TabRemovedNotReplaced", u"a\tb", u"ab" },
    { "AllElevenForbidden", u"a\\b/c:d,e;f*g?h<i>j\"k\tl", u"abcdefghijkl" },
    { "TrailingTabKept", u"plan\t \t", u"plan" },
    { "TrailingOtherWhiteSpaceKept", u"plan\u3000", u"plan\u3000" },
    { "TextEndsAtNul", u"ab\0cd", u"ab" },
    { "NoLineEnd", u"just one line", u"just one line" },
    { "NumberGroupKept", u"idea(2)", u"idea(2)" },
};
INSTANTIATE_TEST_SUITE_P(Texts, HeadlineFromTextTest, ::testing::ValuesIn(kTextRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NoteFileNamingTest, HeadlineFromText_HasNoLengthLimit)
{
    // The headline itself stays uncut; shortening to what a file name can hold belongs to the step
    // that builds the name.
    std::u16string line(2000, u'x');
    std::u16string headline;
    ASSERT_TRUE(GetHeadlineFromText(line + u"\r\nmore", headline));
    EXPECT_EQ(headline, line);
}

TEST_F(NoteFileNamingTest, HeadlineFromText_DefaultFollowsMessageTable)
{
    // The default headline is the 14th line of the table, so thirteen filler lines have to come
    // before "notiz". TearDown puts the built-in table back, or later tests expecting "memo" would
    // see this word.
    ASSERT_TRUE(MessageManager::Instance().LoadFromBytes(
        "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n11\r\n12\r\n13\r\nnotiz\r\n"));
    std::u16string headline;
    ASSERT_TRUE(GetHeadlineFromText(u"", headline));
    EXPECT_EQ(headline, u"notiz");
}

class HeadlineFromPathTest : public ::testing::TestWithParam<HeadlineRow>
{
};

TEST_P(HeadlineFromPathTest, SpellsFileNameWithoutExtensionAndNumber)
{
    std::u16string headline = u"stale";
    // Success is expected for each row, including those whose headline comes out empty. An empty
    // result is no error here; the default word is put in later, when a file name is built from
    // it.
    ASSERT_TRUE(GetHeadlineFromPath(GetParam().input, headline));
    EXPECT_EQ(headline, GetParam().headline);
}

// The folder and the extension go first, then at most one number group at the very end:
// "a(1)(2).txt" becomes "a(1)(2)" and then "a(1)". A group that holds a letter, lacks its closing
// bracket or stands at the front is part of the headline.
const HeadlineRow kPathRows[] = {
    { "Plain", u"idea.txt", u"idea" },
    { "NumberedCut", u"idea(2).txt", u"idea" },
    { "EmptyNumberCut", u"idea().txt", u"idea" },
    { "NonDigitGroupKept", u"idea(x).txt", u"idea(x)" },
    { "OnlyNumberGivesEmpty", u"(12).txt", u"" },
    { "InFolder", u"folder\\x(3).chi", u"x" },
    { "InFolderOnlyNumber", u"folder\\(3).txt", u"" },
    { "DeepFolder", u"a\\b\\c\\plan.chs", u"plan" },
    { "FourCharactersKept", u"abcd", u"abcd" },
    { "NumberNotAtEndKept", u"(1)idea.txt", u"(1)idea" },
    { "UnclosedGroupKept", u"idea(2.txt", u"idea(2" },
    { "OnlyLastGroupCut", u"a(1)(2).txt", u"a(1)" },
};
INSTANTIATE_TEST_SUITE_P(Paths, HeadlineFromPathTest, ::testing::ValuesIn(kPathRows),
    [](const auto& row) { return std::string(row.param.name); });

struct StemRow
{
    const char* name;
    const char16_t* headline;
    // Count of UTF-16 units left in front of the number group, or the full length when there is
    // none.
    size_t stem;
};
VELLU_PRINTABLE_ROW(StemRow)

class HeadlineStemLengthTest : public ::testing::TestWithParam<StemRow>
{
};

TEST_P(HeadlineStemLengthTest, DropsTrailingNumberGroup)
{
    EXPECT_EQ(HeadlineStemLength(GetParam().headline), GetParam().stem);
}

// Empty brackets count as a group, so "idea()" has stem 4, but one letter inside makes them plain
// text, so "idea(2a)" keeps all 8. The space in "plan (3)" belongs to the stem, which is why the
// result is 5 and not 4.
const StemRow kStemRows[] = {
    { "Empty", u"", 0 },
    { "NoGroup", u"idea", 4 },
    { "Numbered", u"idea(2)", 4 },
    { "LongNumber", u"idea(12345)", 4 },
    { "EmptyGroup", u"idea()", 4 },
    { "LetterInGroup", u"idea(2a)", 8 },
    { "OnlyGroup", u"(7)", 0 },
    { "OnlyClosing", u")", 1 },
    { "NoOpening", u"12)", 3 },
    { "SpaceBeforeGroup", u"plan (3)", 5 },
};
INSTANTIATE_TEST_SUITE_P(Headlines, HeadlineStemLengthTest, ::testing::ValuesIn(kStemRows),
    [](const auto& row) { return std::string(row.param.name); });

struct SameStemRow
{
    const char* name;
    const char16_t* current;
    const char16_t* next;
    bool same;
};
VELLU_PRINTABLE_ROW(SameStemRow)

class SameHeadlineStemTest : public ::testing::TestWithParam<SameStemRow>
{
};

TEST_P(SameHeadlineStemTest, ComparesStemsCaseSensitively)
{
    EXPECT_EQ(IsSameHeadlineStem(GetParam().current, GetParam().next), GetParam().same);
}

// A true result means the note keeps its file name on saving. "idea(2)" and "idea(7)" both reduce
// to "idea", so a number given only to avoid a clash does not cause a rename. A change of case
// alone does, unlike in the kind check, which ignores case.
const SameStemRow kSameStemRows[] = {
    { "NumberedFileKeepsNameForBareHeadline", u"idea(2)", u"idea", true },
    { "OtherNumberKeepsName", u"idea(2)", u"idea(7)", true },
    { "ChangedText", u"plan", u"plan B", false },
    { "CaseChangeRenames", u"plan", u"Plan", false },
    { "LongerStem", u"plan", u"plans", false },
    { "Identical", u"memo", u"memo", true },
};
INSTANTIATE_TEST_SUITE_P(Pairs, SameHeadlineStemTest, ::testing::ValuesIn(kSameStemRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST(DropInvalidFileCharsTest, DropsExactlyTheElevenCharacters)
{
    EXPECT_EQ(DropInvalidFileChars(u"a/b"), u"ab");
    EXPECT_EQ(DropInvalidFileChars(u"\\/:,;*?<>\"\t"), u"");
    // Characters outside the eleven stay, '|' among them, and so do dots, quotes and brackets.
    EXPECT_EQ(DropInvalidFileChars(u"a|b.c'd [e]"), u"a|b.c'd [e]");
}

TEST(DropInvalidFileCharsTest, DropsNulSoNameIsNotCutOnHost)
{
    // The explicit length of 5 carries the NUL into the call; a view made from the bare literal
    // would end after "ab".
    EXPECT_EQ(DropInvalidFileChars(std::u16string_view(u"ab\0cd", 5)), u"abcd");
}

// ---- free names ----

TEST_F(NoteFileNamingTest, UniqueFileName_FreeNameNeedsNoNumber)
{
    UniqueFileName name;
    // The root has no trailing backslash, so the separator in fullPath is added by the call. An
    // empty folder leaves relativePath as the bare file name.
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"plan", u".txt", name));
    EXPECT_EQ(name.fullPath, Full("plan.txt"));
    EXPECT_EQ(name.relativePath, u"plan.txt");
    EXPECT_EQ(name.headline, u"plan");
}

TEST_F(NoteFileNamingTest, UniqueFileName_NumbersAfterTakenNames)
{
    env.WriteHostFile("work/plan.txt", "a");
    env.WriteHostFile("work/plan(1).txt", "b");
    UniqueFileName name;
    // The folder is passed with its trailing backslash and comes back unchanged at the front of
    // relativePath. With "plan" and "plan(1)" taken the number is 2, and headline carries it too,
    // so it matches the name on disk.
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"work\\", u"plan", u".txt", name));
    EXPECT_EQ(name.relativePath, u"work\\plan(2).txt");
    EXPECT_EQ(name.fullPath, Full("work/plan(2).txt"));
    EXPECT_EQ(name.headline, u"plan(2)");
}

TEST_F(NoteFileNamingTest, UniqueFileName_FillsFirstGap)
{
    env.WriteHostFile("plan.txt", "a");
    // The first free number wins, not the highest one plus one: "plan(1)" is free, so the existing
    // "plan(2)" has no effect.
    env.WriteHostFile("plan(2).txt", "b");
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"plan", u".txt", name));
    EXPECT_EQ(name.relativePath, u"plan(1).txt");
    EXPECT_EQ(name.headline, u"plan(1)");
}

TEST_F(NoteFileNamingTest, UniqueFileName_OtherExtensionDoesNotTakeName)
{
    env.WriteHostFile("plan.txt", "a");
    UniqueFileName name;
    // A name is taken only together with its extension, so a plain and an encrypted note may share
    // one headline without a number.
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"plan", u".chi", name));
    EXPECT_EQ(name.relativePath, u"plan.chi");
}

TEST_F(NoteFileNamingTest, UniqueFileName_DropsForbiddenCharacters)
{
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"a/b:c", u".txt", name));
    EXPECT_EQ(name.relativePath, u"abc.txt");
    EXPECT_EQ(name.headline, u"abc");
}

TEST_F(NoteFileNamingTest, UniqueFileName_EmptyHeadlineBecomesDefault)
{
    std::u16string headline;
    // Two ways to an empty name: a path that was only a number group, and below it "?*", which is
    // empty once the forbidden characters are dropped. The default must therefore be applied after
    // the dropping, not before.
    ASSERT_TRUE(GetHeadlineFromPath(u"folder\\(3).txt", headline));
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", headline, u".txt", name));
    EXPECT_EQ(name.relativePath, u"memo.txt");
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"?*", u".txt", name));
    EXPECT_EQ(name.headline, u"memo");
}

TEST_F(NoteFileNamingTest, UniqueFileName_FolderOfThatNameTakesName)
{
    // A folder blocks a file of the same name, so the check must look at any entry and not only at
    // files.
    env.MakeHostDir("plan.txt");
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"plan", u".txt", name));
    EXPECT_EQ(name.relativePath, u"plan(1).txt");
}

TEST_F(NoteFileNamingTest, UniqueFileName_TakenNameIsComparedAsFileSystemDoes)
{
    // The host file system tells names apart by case, so "Plan.txt" does not take "plan".
    env.WriteHostFile("Plan.txt", "a");
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", u"plan", u".txt", name));
    EXPECT_EQ(name.relativePath, u"plan.txt");
}

TEST_F(NoteFileNamingTest, UniqueFileName_LongHeadlineIsCutToAFileNameTheHostTakes)
{
    std::u16string line(600, u'w');
    std::u16string headline;
    ASSERT_TRUE(GetHeadlineFromText(line + u"\r\nbody", headline));
    UniqueFileName name;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", headline, u".txt", name));
    EXPECT_EQ(name.headline, std::u16string(kMaxHeadlineNameBytes, u'w'));
    // Creating the file proves that the host accepts a name of this length. It also takes the
    // name, which the numbering check further down depends on.
    File file;
    ASSERT_TRUE(file.Open(name.fullPath, GENERIC_WRITE, 0, CREATE_NEW)) << GetLastError();
    file.Close();
    // The next save of the same text keeps the name instead of renaming it.
    EXPECT_TRUE(IsSameHeadlineStem(name.headline, headline));
    // And a second note of that headline is numbered beside it.
    UniqueFileName second;
    ASSERT_TRUE(GetUniqueFileName(env.DeviceRoot(), u"", headline, u".txt", second));
    // The number is added after the cut, so a numbered name is longer than kMaxHeadlineNameBytes.
    // The limit has to leave room for the number and the extension within what the host allows.
    EXPECT_EQ(second.headline, name.headline + u"(1)");
    ASSERT_TRUE(file.Open(second.fullPath, GENERIC_WRITE, 0, CREATE_NEW)) << GetLastError();
}

// The two multi-byte cases together fix the limit at 200 bytes: 66 kana take 198 and a 67th would
// make 201, while 50 emoji take exactly 200. Sizes are counted in UTF-16 units, so those 50 emoji
// report 100. A text exactly at the limit is not cut.
TEST(FitHeadlineToFileNameTest, CutsByHostBytesNeverInsideACharacter)
{
    std::u16string shortOne = u"plan";
    EXPECT_EQ(FitHeadlineToFileName(shortOne), shortOne);
    std::u16string kana(100, u'\u3042'); // three bytes each: 66 fit
    EXPECT_EQ(FitHeadlineToFileName(kana).size(), 66u);
    std::u16string pairs;
    for (int i = 0; i < 60; ++i)
        pairs += u"\U0001F600"; // four bytes each: 50 fit, as whole pairs
    EXPECT_EQ(FitHeadlineToFileName(pairs).size(), 100u);
    std::u16string exact(kMaxHeadlineNameBytes, u'a');
    EXPECT_EQ(FitHeadlineToFileName(exact).size(), kMaxHeadlineNameBytes);
}

TEST_F(NoteFileNamingTest, IsFileExist_ReportsFilesAndFolders)
{
    env.WriteHostFile("a.txt", "");
    env.MakeHostDir("sub");
    EXPECT_TRUE(IsFileExist(Full("a.txt")));
    EXPECT_TRUE(IsFileExist(Full("sub")));
    EXPECT_FALSE(IsFileExist(Full("missing.txt")));
    // A missing parent folder also reads as "does not exist" and not as a failure of its own.
    EXPECT_FALSE(IsFileExist(Full("nofolder/missing.txt")));
}

// ---- random names ----

TEST_F(NoteFileNamingTest, RandomFileName_IsSixteenDigitsAndChs)
{
    SRand(12345);
    std::u16string name;
    ASSERT_TRUE(MakeRandomFileName(env.DeviceRoot(), name));
    // Sixteen digits and the four characters of ".chs" make 20.
    ASSERT_EQ(name.size(), 20u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_TRUE(name[i] >= u'0' && name[i] <= u'9') << Utf8(name);
    EXPECT_EQ(name.substr(16), u".chs");
    EXPECT_EQ(GetNoteFileKind(name), NOTE_FILE_ENCRYPTED);
}

TEST_F(NoteFileNamingTest, RandomFileName_FollowsRandModuloTenThousand)
{
    SRand(99);
    char expected[64];
    // Each declarator is evaluated in turn, so a to d get the draws in a fixed order. As arguments
    // of one call, the order of the four draws would be unspecified. A remainder of 42 is printed
    // as "0042", which keeps the name at sixteen digits.
    int a = Rand() % 10000, b = Rand() % 10000, c = Rand() % 10000, d = Rand() % 10000;
    std::snprintf(expected, sizeof expected, "%04d%04d%04d%04d.chs", a, b, c, d);
    // Seeding again replays the same four draws inside the function. The root ends with a
    // backslash this time, so both spellings of the folder are covered.
    SRand(99);
    std::u16string name;
    ASSERT_TRUE(MakeRandomFileName(env.DeviceRoot() + u"\\", name));
    EXPECT_EQ(Utf8(name), expected);
}

TEST_F(NoteFileNamingTest, RandomFileName_DrawsAgainWhenTaken)
{
    SRand(7);
    std::u16string first;
    ASSERT_TRUE(MakeRandomFileName(env.DeviceRoot(), first));
    env.WriteHostFile(Utf8(first), "taken");
    // The same seed makes the first draw repeat the name that was just written to disk, so the
    // call can succeed only by drawing once more.
    SRand(7);
    std::u16string second;
    ASSERT_TRUE(MakeRandomFileName(env.DeviceRoot(), second));
    EXPECT_NE(second, first);
    EXPECT_EQ(second.size(), 20u);
}

TEST_F(NoteFileNamingTest, RandomFileName_DifferentDrawsGiveDifferentNames)
{
    SRand(1);
    std::set<std::u16string> names;
    // No file is created in the loop, so the names differ because the generator moves on, not
    // because taken names are skipped. The fixed seed makes the outcome repeatable.
    for (int i = 0; i < 50; ++i) {
        std::u16string name;
        ASSERT_TRUE(MakeRandomFileName(env.DeviceRoot(), name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 50u);
}

// ---- caret files ----

TEST_F(NoteFileNamingTest, CaretFile_SavesFiveBytesLittleEndian)
{
    env.WriteHostFile("work/memo.txt", "text");
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"work\\memo.txt", 0x01020304));
    // The caret file's name is the full note name plus ".tdt". It holds a leading byte 1 and then
    // the position, lowest byte first: 0x01020304 is stored as 04 03 02 01. The length is given
    // because positions often contain zero bytes.
    EXPECT_EQ(env.ReadHostFile("work/memo.txt.tdt"), std::string("\x01\x04\x03\x02\x01", 5));
    int32_t position = -1;
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"work\\memo.txt", position));
    EXPECT_EQ(position, 0x01020304);
}

TEST_F(NoteFileNamingTest, CaretFile_SaveTruncatesLongerFile)
{
    // Twelve old bytes must shrink to five. Without truncation seven of them would stay behind the
    // new position, 42 or 0x2a.
    env.WriteHostFile("memo.txt.tdt", std::string(12, 'z'));
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"memo.txt", 42));
    EXPECT_EQ(env.ReadHostFile("memo.txt.tdt"), std::string("\x01\x2a\x00\x00\x00", 5));
}

struct CaretRow
{
    const char* name;
    // A std::string with an explicit length, since the contents hold zero bytes that would end a
    // plain literal early.
    std::string bytes;
    int32_t position;
};
VELLU_PRINTABLE_ROW(CaretRow)

class CaretFileContentTest : public ::testing::TestWithParam<CaretRow>
{
protected:
    TestEnvironment env;
};

TEST_P(CaretFileContentTest, LoadsPositionOrZero)
{
    env.WriteHostFile("memo.txt.tdt", GetParam().bytes);
    int32_t position = -1;
    // Loading succeeds for any content, and without memo.txt itself being there. Only a missing
    // caret file counts as a failure.
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"memo.txt", position));
    EXPECT_EQ(position, GetParam().position);
}

// Content that is too short or starts with another byte than 1 gives position 0, and bytes after
// the fifth are ignored. The value is signed and passed on without a range check: four 0xff bytes
// load as -1, so a caller has to clamp it to the text.
const CaretRow kCaretRows[] = {
    { "FiveBytes", std::string("\x01\x10\x00\x00\x00", 5), 16 },
    { "Negative", std::string("\x01\xff\xff\xff\xff", 5), -1 },
    { "FourBytesGiveZero", std::string("\x01\x10\x00\x00", 4), 0 },
    { "WrongVersionGivesZero", std::string("\x02\x10\x00\x00\x00", 5), 0 },
    { "EmptyGivesZero", std::string(), 0 },
    { "LongerFileReadsFirstFive", std::string("\x01\x05\x00\x00\x00xyz", 8), 5 },
};
INSTANTIATE_TEST_SUITE_P(Contents, CaretFileContentTest, ::testing::ValuesIn(kCaretRows),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(NoteFileNamingTest, CaretFile_MissingFileFailsWithPositionZero)
{
    // The 7 must be overwritten: even on failure the caller gets a usable position, the start of
    // the text.
    int32_t position = 7;
    EXPECT_FALSE(LoadCaretPos(env.DeviceRoot(), u"memo.txt", position));
    EXPECT_EQ(position, 0);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(NoteFileNamingTest, CaretFile_DeleteRemovesOnlyCaretFile)
{
    env.WriteHostFile("memo.txt", "text");
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"memo.txt", 3));
    EXPECT_TRUE(DeleteCaretFile(env.DeviceRoot(), u"memo.txt"));
    EXPECT_FALSE(env.HostExists("memo.txt.tdt"));
    EXPECT_TRUE(env.HostExists("memo.txt"));
    // The second delete reports false because the caret file is already gone, with the note still
    // in place.
    EXPECT_FALSE(DeleteCaretFile(env.DeviceRoot(), u"memo.txt"));
}

TEST_F(NoteFileNamingTest, CaretFile_MoveReplacesCaretOfNewPath)
{
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"old.txt", 11));
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"new.txt", 99));
    // Takes the full paths of the two notes, not of their caret files, and neither note has to
    // exist. The moved position 11 replaces the 99 stored for the new path.
    EXPECT_TRUE(MoveCaretFile(Full("old.txt"), Full("new.txt")));
    EXPECT_FALSE(env.HostExists("old.txt.tdt"));
    int32_t position = 0;
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"new.txt", position));
    EXPECT_EQ(position, 11);
}

TEST_F(NoteFileNamingTest, CaretFile_MoveWithoutCaretDropsStaleOneAndSucceeds)
{
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"new.txt", 99));
    // There is nothing to move, yet the old 99 has to go, or the note arriving at this path would
    // open at another note's position. A note without a caret file is normal, so the result is
    // still true.
    EXPECT_TRUE(MoveCaretFile(Full("old.txt"), Full("new.txt")));
    EXPECT_FALSE(env.HostExists("new.txt.tdt"));
}

TEST_F(NoteFileNamingTest, CaretFile_MoveOntoSamePathKeepsIt)
{
    ASSERT_TRUE(SaveCaretPos(env.DeviceRoot(), u"memo.txt", 5));
    // Clearing the target before moving would destroy the only copy here, so equal paths need to
    // leave the file alone.
    EXPECT_TRUE(MoveCaretFile(Full("memo.txt"), Full("memo.txt")));
    int32_t position = 0;
    ASSERT_TRUE(LoadCaretPos(env.DeviceRoot(), u"memo.txt", position));
    EXPECT_EQ(position, 5);
}

} // namespace
