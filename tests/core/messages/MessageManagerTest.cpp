// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages/MessageManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"
#include "support/TestStrings.h"

namespace {

using namespace std::string_view_literals;

// Checks the table of numbered interface texts: the built-in English ones, their replacement line
// by line from a message file, and the fallback when that file is unusable. Parsing is tested on
// the fixture's own table through LoadFromBytes, without touching the disk. Finding the file and
// reporting errors is tested on the shared instance through Load, after the file has been written
// to the test's program folder. Expected built-in texts come from a third table that loads
// nothing, so neither of the others can spoil the comparison.
class MessageManagerTest : public ::testing::Test
{
protected:
    // The instance lives as long as the process, so texts loaded by one test would still be there
    // in the next without this reset.
    void TearDown() override { MessageManager::Instance().ResetForTests(); }

    // Writes VelluMsg.txt into the program folder of the test environment.
    void WriteMessageFile(std::string_view bytes)
    {
        std::string path = ToHostPath(ProgramFolder() + MessageManager::kFileName);
        // Binary mode keeps the bytes as given, which matters since CRLF and a lone LF mean
        // different things here. An existing file is replaced.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes
        // on.
        ASSERT_TRUE(out.good()) << path;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // The built-in text n, from a table that never saw a file.
    static std::u16string_view Builtin(unsigned n) { return BuiltinTable().GetFull(n); }
    static const MessageManager& BuiltinTable()
    {
        // Built on first use and kept until the program ends, so the views that Builtin returns
        // stay valid in any test.
        static const MessageManager table;
        return table;
    }

    TestEnvironment env;
    MessageManager table;
};

struct BuiltinRow
{
    unsigned number;
    // A view with its own length, because a text may hold NULs. The sv suffix in the rows keeps
    // them: text 278 has 29 characters, but a plain literal would be cut at the first NUL, after
    // 10.
    std::u16string_view text;
};
VELLU_PRINTABLE_ROW(BuiltinRow)

class MessageManagerBuiltinTest : public MessageManagerTest,
                                  public ::testing::WithParamInterface<BuiltinRow>
{
};

TEST_P(MessageManagerBuiltinTest, HoldsExactText)
{
    MessageManager& messages = MessageManager::Instance();
    messages.Load(); // no file in the program folder
    EXPECT_EQ(messages.GetFull(GetParam().number), GetParam().text);
}

// The number becomes part of the test name, so a number may appear only once among the rows;
// GoogleTest requires unique names.
INSTANTIATE_TEST_SUITE_P(Rows, MessageManagerBuiltinTest,
    ::testing::Values(BuiltinRow { 1, u"English"sv }, BuiltinRow { 15, u"Save memo failed(%d)."sv },
        BuiltinRow { 30, u"Memo has been modified. Save changes?"sv },
        BuiltinRow { 48, u"Decryption failed.(%d)"sv },
        BuiltinRow { 66, u"Can't set root folder as '/'"sv }, BuiltinRow { 92, u"Filter type"sv },
        BuiltinRow { 157, u"New &Memo\tCtrl+N"sv }, BuiltinRow { 169, u"Find Next\tF3"sv },
        BuiltinRow { 170, u"Find Prev\tShift+F3"sv },
        BuiltinRow { 276,
            u"CAUTION:\r\nIf external application creates backup file, VELLU is \r\n"
            u"*NOT DELETE* it. Please check yourself before encryption whether backup "
            u"file exists or not."sv },
        BuiltinRow { 278, u"app(*.exe)\0*.exe\0all(*.*)\0*.*"sv },
        BuiltinRow { 283, u"Disable save dialog"sv },
        BuiltinRow { 287, u"When encrypting, generate file name by random number."sv }),
    [](const auto& p) { return "Text" + std::to_string(p.param.number); });

TEST_F(MessageManagerTest, Builtin67_IsTheDateFormatHelp)
{
    std::u16string_view text = table.GetFull(67);
    EXPECT_TRUE(text.starts_with(u"%y\t:Year(2001)\r\n%Y\t:Year(01)\r\n"));
    EXPECT_NE(text.find(u"%%\t:\"%\"\r\n%n\t:newline\r\n"), std::u16string_view::npos);
    EXPECT_TRUE(text.ends_with(u"\r\n%Fn\t:file path"));
    // 16 line feeds make 17 lines, as the last line has none. Together with the checks of both
    // ends this catches a lost or added line without repeating the whole text.
    EXPECT_EQ(std::count(text.begin(), text.end(), u'\n'), 16);
}

TEST_F(MessageManagerTest, BuiltinTable_HasEveryTextNonEmpty)
{
    // Text numbers start at 1 and kCount is itself a valid number, hence the inclusive bound.
    for (unsigned n = 1; n <= MessageManager::kCount; ++n) {
        ASSERT_NE(table.Get(n), nullptr) << n;
        EXPECT_FALSE(table.GetView(n).empty()) << n;
    }
}

TEST_F(MessageManagerTest, Get_OutOfRangeIsNull)
{
    MessageManager& messages = MessageManager::Instance();
    messages.Load();
    EXPECT_EQ(messages.Get(0), nullptr);
    EXPECT_EQ(messages.Get(MessageManager::kCount + 1), nullptr);
    EXPECT_EQ(messages.Get(100000), nullptr);
    // GetView gives an empty view where Get gives null. A text that a file has emptied also looks
    // like this, so only Get can tell a number out of range.
    EXPECT_TRUE(messages.GetView(MessageManager::kCount + 1).empty());
    ASSERT_NE(messages.Get(1), nullptr);
    EXPECT_EQ(std::u16string_view(messages.Get(1)), u"English");
    EXPECT_EQ(std::u16string_view(messages.Get(287)),
        u"When encrypting, generate file name by random number.");
}

// A text with NULs inside is a list. GetList splits it at the NULs, GetView stops at the first
// one, and GetFull returns everything.
TEST_F(MessageManagerTest, Builtin278_SplitsIntoFilterList)
{
    std::vector<std::u16string_view> parts = table.GetList(278);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], u"app(*.exe)");
    EXPECT_EQ(parts[1], u"*.exe");
    EXPECT_EQ(parts[2], u"all(*.*)");
    EXPECT_EQ(parts[3], u"*.*");
    EXPECT_EQ(table.GetView(278), u"app(*.exe)");
}

// A message file's bytes and the texts it must give; texts not named are built-in.
struct FileRow
{
    const char* name;
    std::string_view bytes;
    // The expected return value of LoadFromBytes: false when the file is refused, and then
    // firstBuiltin is 1 because no line of it may be used.
    bool applied;
    std::vector<std::pair<unsigned, std::u16string_view>> texts;
    unsigned firstBuiltin; // this text and all after it are built-in
};
VELLU_PRINTABLE_ROW(FileRow)

class MessageFileTest : public MessageManagerTest, public ::testing::WithParamInterface<FileRow>
{
};

TEST_P(MessageFileTest, ReplacesTextsLineByLine)
{
    const FileRow& row = GetParam();
    EXPECT_EQ(table.LoadFromBytes(row.bytes), row.applied);
    for (const auto& [number, text] : row.texts)
        EXPECT_EQ(table.GetFull(number), text) << "text " << number;
    // Covers the rest of the table, so a file that spills into texts it has no line for is caught.
    for (unsigned n = row.firstBuiltin; n <= MessageManager::kCount; ++n)
        ASSERT_EQ(table.GetFull(n), Builtin(n)) << "text " << n;
    EXPECT_EQ(table.Get(0), nullptr);
    EXPECT_EQ(table.Get(MessageManager::kCount + 1), nullptr);
}

// Lines end at CRLF only; a lone CR or LF is part of the text. The split comes before the escapes
// are resolved, so a backslash at the end of a line stays and does not join two lines. Escapes are
// read once from left to right: in \\t the first two characters give one backslash and the t is
// ordinary. An unknown escape such as \q keeps both characters. A final CRLF opens no further
// text, yet an empty file still counts as one empty line. Four-byte UTF-8 sequences are refused
// like invalid bytes.
INSTANTIATE_TEST_SUITE_P(Rows, MessageFileTest,
    ::testing::Values(FileRow { "TwoLines", "Deutsch\r\nNeues Memo", true,
                          { { 1, u"Deutsch" }, { 2, u"Neues Memo" } }, 3 },
        FileRow { "EmptyLineInside", "A\r\n\r\nB\r\nC\r\n", true,
            { { 1, u"A" }, { 2, u"" }, { 3, u"B" }, { 4, u"C" } }, 5 },
        FileRow { "BeginsWithCrLf", "\r\nSecond\r\n", true, { { 1, u"" }, { 2, u"Second" } }, 3 },
        FileRow { "FinalCrLfAddsNoText", "Only\r\n", true, { { 1, u"Only" } }, 2 },
        FileRow { "EmptyFileEmptiesText1", "", true, { { 1, u"" } }, 2 },
        FileRow { "LfOnlyIsOneText", "a\nb\nc\n", true, { { 1, u"a\nb\nc\n" } }, 2 },
        FileRow { "LoneCrIsOrdinary", "a\rb\r\r\nc", true, { { 1, u"a\rb\r" }, { 2, u"c" } }, 3 },
        FileRow { "TabEscape", "x\\tyz\r\n", true, { { 1, u"x\tyz" } }, 2 },
        FileRow {
            "AllEscapes", "\\\\ \\n \\r \\t \\q\r\n", true, { { 1, u"\\ \n \r \t \\q" } }, 2 },
        FileRow { "DoubleBackslashBeforeT", "\\\\t\r\n", true, { { 1, u"\\t" } }, 2 },
        FileRow { "TrailingBackslashKept", "end\\\r\nnext\\", true,
            { { 1, u"end\\" }, { 2, u"next\\" } }, 3 },
        FileRow { "NulList", "a\\0b\\0", true, { { 1, u"a\0b\0"sv } }, 2 },
        FileRow { "ByteFFIgnoresFile", "Deutsch\r\nNeu\xFF\r\n", false, {}, 1 },
        FileRow { "FourByteFormIgnoresFile", "Emoji \xF0\x9F\x98\x80\r\n", false, {}, 1 },
        FileRow { "ByteOrderMarkStaysInText1",
            "\xEF\xBB\xBF"
            "English\r\n",
            true, { { 1, u"\uFEFFEnglish" } }, 2 },
        FileRow { "Utf8Text",
            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC\r\n"
            "\xE3\x81\x82",
            true, { { 1, u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC" }, { 2, u"\u3042" } },
            3 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(MessageManagerTest, NulListFromFile_SplitsIntoParts)
{
    std::string file;
    // A line's position is its text number, so 277 lines have to come first for the list to land
    // on 278.
    for (int i = 1; i < 278; ++i)
        file += "t" + std::to_string(i) + "\r\n";
    // The list ends with a NUL escape, unlike the built-in one. It must still give four parts,
    // without an empty fifth.
    file += "Programme(*.exe)\\0*.exe\\0Alle(*.*)\\0*.*\\0\r\n";
    ASSERT_TRUE(table.LoadFromBytes(file));
    std::vector<std::u16string_view> parts = table.GetList(278);
    ASSERT_EQ(parts.size(), 4u);
    EXPECT_EQ(parts[0], u"Programme(*.exe)");
    EXPECT_EQ(parts[3], u"*.*");
    EXPECT_EQ(table.GetView(277), u"t277");
    EXPECT_EQ(table.GetFull(279), Builtin(279));
}

// Thirteen surplus lines are dropped, and the file still counts as applied.
TEST_F(MessageManagerTest, MoreLinesThanTexts_RestIgnored)
{
    constexpr unsigned last = MessageManager::kCount;
    std::string file;
    for (unsigned i = 1; i <= last + 13; ++i)
        file += "line" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(table.LoadFromBytes(file));
    EXPECT_EQ(table.GetFull(1), u"line1");
    std::string lastLine = "line" + std::to_string(last);
    EXPECT_EQ(table.GetFull(last), std::u16string(lastLine.begin(), lastLine.end()));
    EXPECT_EQ(table.Get(last + 1), nullptr);
}

TEST_F(MessageManagerTest, ExactlyOneLineTooMany_LastTextEndsAtItsCrLf)
{
    std::string file;
    constexpr unsigned last = MessageManager::kCount;
    for (unsigned i = 1; i <= last; ++i)
        file += "m" + std::to_string(i) + "\r\n";
    // The surplus line has an escape and no CRLF of its own. None of it may run into the last
    // text, which has to end at its own line break.
    file += "extra\\t";
    ASSERT_TRUE(table.LoadFromBytes(file));
    std::string lastLine = "m" + std::to_string(last);
    EXPECT_EQ(table.GetFull(last), std::u16string(lastLine.begin(), lastLine.end()));
}

// A translation written for the 287 texts of earlier versions still applies; the texts
// added after it stay English.
TEST_F(MessageManagerTest, FileOfTheFirst287Texts_KeepsTheLaterOnesBuiltIn)
{
    std::string file;
    for (int i = 1; i <= 287; ++i)
        file += "old" + std::to_string(i) + "\r\n";
    ASSERT_TRUE(table.LoadFromBytes(file));
    EXPECT_EQ(table.GetFull(287), u"old287");
    for (unsigned n = 288; n <= MessageManager::kCount; ++n)
        EXPECT_EQ(table.GetFull(n), Builtin(n)) << n;
    // The file has replaced texts 1 to 287, so this also shows that kMsgKeepBoth is numbered above
    // them.
    EXPECT_EQ(table.GetView(kMsgKeepBoth), u"Keep both");
}

TEST_F(MessageManagerTest, InvalidFileAfterGoodOne_BackToBuiltins)
{
    ASSERT_TRUE(table.LoadFromBytes("Deutsch\r\n"));
    // 0x80 cannot begin a UTF-8 character. The refusal also drops what the earlier file had set:
    // the table goes back to English instead of keeping "Deutsch".
    EXPECT_FALSE(table.LoadFromBytes("\x80"));
    EXPECT_EQ(table.GetFull(1), u"English");
}

TEST_F(MessageManagerTest, Load_ReadsMessageFileFromProgramFolder)
{
    WriteMessageFile("Deutsch\r\nNeues Memo\r\n");
    MessageManager& messages = MessageManager::Instance();
    messages.Load();
    EXPECT_EQ(messages.GetView(1), u"Deutsch");
    EXPECT_EQ(messages.GetView(2), u"Neues Memo");
    EXPECT_EQ(messages.GetView(3), u"Return to list");
    // The file is still in the folder, so English afterwards shows that the reset does not read it
    // again.
    messages.ResetForTests();
    EXPECT_EQ(messages.GetView(1), u"English");
}

TEST_F(MessageManagerTest, Load_IgnoresFileWithFFByte)
{
    // The first line is valid and the bad byte comes in the second. A file is used whole or not at
    // all, so text 1 must stay English too.
    WriteMessageFile("Deutsch\r\n\xFF\r\n");
    MessageManager& messages = MessageManager::Instance();
    messages.Load();
    EXPECT_EQ(messages.GetView(1), u"English");
    EXPECT_EQ(messages.GetView(2), u"New Memo");
}

struct IgnoredFileRow
{
    const char* name;
    std::string_view bytes;
    unsigned badLine;
};

const IgnoredFileRow kIgnoredFiles[] = {
    { "BadByteOnLineOne", "\xFF\r\nNew\r\n", 1 },
    { "BadByteOnLineThree", "Deutsch\r\nNeues Memo\r\nZur\xC3\r\n", 3 },
    { "LinesWithoutCrCountedAsAnEditorDoes", "a\nb\nc\n\xE2\x82\n", 4 },
    { "CutOffSequenceAtTheEnd", "a\r\n\xE2\x82", 2 },
};

class MessageFileIgnoredTest : public MessageManagerTest,
                               public ::testing::WithParamInterface<IgnoredFileRow>
{
};

TEST_P(MessageFileIgnoredTest, SaysOnStandardErrorWhichLineAndWhy)
{
    const IgnoredFileRow& row = GetParam();
    // A value no row expects, so the check below fails if LoadFromBytes leaves badLine unset.
    unsigned badLine = 99;
    EXPECT_FALSE(table.LoadFromBytes(row.bytes, &badLine));
    EXPECT_EQ(badLine, row.badLine);

    WriteMessageFile(row.bytes);
    MessageManager& messages = MessageManager::Instance();
    ::testing::internal::CaptureStderr();
    messages.Load();
    std::string said = ::testing::internal::GetCapturedStderr();
    std::string path = ToHostPath(ProgramFolder() + MessageManager::kFileName);
    // Compares the whole output, so a second message or other noise fails too. The path is in its
    // host form, followed by the line number, as in "path:3: not valid UTF-8".
    EXPECT_EQ(said,
        path + ":" + std::to_string(row.badLine)
            + ": not valid UTF-8; the file is ignored and the built-in texts are used\n");
    EXPECT_EQ(messages.GetView(1), u"English");
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageFileIgnoredTest, ::testing::ValuesIn(kIgnoredFiles),
    [](const ::testing::TestParamInfo<IgnoredFileRow>& param) {
        return std::string(param.param.name);
    });

TEST_F(MessageManagerTest, Load_AFileThatCannotBeRead_IsReportedWithTheReason)
{
    // A folder where the file should be: present, but no file to read.
    std::string path = ToHostPath(ProgramFolder() + MessageManager::kFileName);
    // create_directories returns true only when it made something, so this also proves that the
    // path was free before.
    ASSERT_TRUE(std::filesystem::create_directories(path));
    ::testing::internal::CaptureStderr();
    MessageManager::Instance().Load();
    std::string said = ::testing::internal::GetCapturedStderr();
    // rfind with position 0 can match only at the start, which makes it a prefix test. The error
    // number is left open; only the text around it is fixed.
    EXPECT_EQ(said.rfind(path + ": cannot be read (error ", 0), 0u) << said;
    EXPECT_NE(
        said.find("; the file is ignored and the built-in texts are used\n"), std::string::npos);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

// A missing file is the normal case and must not be reported. One capture spans both loads, and
// the second load must pick up the file written in between.
TEST_F(MessageManagerTest, Load_AMissingOrGoodFile_SaysNothing)
{
    MessageManager& messages = MessageManager::Instance();
    ::testing::internal::CaptureStderr();
    messages.Load();
    WriteMessageFile("Deutsch\r\n");
    messages.Load();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(messages.GetView(1), u"Deutsch");
}

TEST_F(MessageManagerTest, Load_WithoutFileKeepsBuiltins)
{
    MessageManager& messages = MessageManager::Instance();
    messages.Load();
    // Compares full texts, so that a difference behind a NUL, as in the list of text 278, would be
    // seen as well.
    for (unsigned n = 1; n <= MessageManager::kCount; ++n)
        ASSERT_EQ(messages.GetFull(n), Builtin(n)) << n;
}

} // namespace
