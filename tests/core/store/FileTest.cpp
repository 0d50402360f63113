// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/File.h"
#include "support/TestEnvironment.h"

namespace {

// Checks the File wrapper from two sides: env writes and reads the raw bytes on the host, while
// File opens the same file by the device path that Full builds. The tests pin down the open modes,
// the size taken at open, reading on from the last position, writing with and without a cut, and
// what a closed object refuses. The fixture holds its own env, and gtest builds a new fixture for
// each test, so no file passes from one test to the next.
class FileTest : public ::testing::Test
{
protected:
    std::u16string Full(const char16_t* name) const { return env.DeviceRoot() + u"\\" + name; }

    TestEnvironment env;
};

TEST_F(FileTest, Open_MissingFileWithOpenExistingFailsAndStaysClosed)
{
    File file;
    EXPECT_FALSE(file.Open(Full(u"missing.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Size(), 0u);
}

TEST_F(FileTest, Open_RemembersSizeAndReadsFromStart)
{
    env.WriteHostFile("a.txt", "hello world");
    File file;
    ASSERT_TRUE(file.Open(Full(u"a.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING));
    EXPECT_EQ(file.Size(), 11u);
    char buffer[32] = {};
    // Goes in as the room in the buffer and comes back as the bytes read, so it must be set again
    // before the second Read, which would otherwise ask for 11 bytes.
    uint32_t size = sizeof buffer;
    ASSERT_TRUE(file.Read(buffer, &size));
    EXPECT_EQ(size, 11u);
    EXPECT_EQ(std::string(buffer, size), "hello world");
    size = sizeof buffer;
    ASSERT_TRUE(file.Read(buffer, &size));
    // Reading at the end of the file is a success with zero bytes, not a failure.
    EXPECT_EQ(size, 0u);
}

TEST_F(FileTest, SizeIsTheSizeAtOpen)
{
    File file;
    ASSERT_TRUE(file.Open(Full(u"b.txt"), GENERIC_WRITE, 0, OPEN_ALWAYS));
    EXPECT_EQ(file.Size(), 0u);
    ASSERT_TRUE(file.Write("abc", 3));
    EXPECT_EQ(file.Size(), 0u);
}

TEST_F(FileTest, SetEOF_CutsLongerOldContent)
{
    env.WriteHostFile("c.txt", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(Full(u"c.txt"), GENERIC_WRITE, 0, OPEN_ALWAYS));
    EXPECT_EQ(file.Size(), 10u);
    ASSERT_TRUE(file.Write("ab", 2));
    // OPEN_ALWAYS keeps the old content, so without this cut at the write position (2) the file
    // would read "ab23456789".
    ASSERT_TRUE(file.SetEOF());
    file.Close();
    EXPECT_EQ(env.ReadHostFile("c.txt"), "ab");
}

TEST_F(FileTest, WriteString_WritesLittleEndianUnitsWithoutTerminator)
{
    File file;
    ASSERT_TRUE(file.Open(Full(u"d.bin"), GENERIC_WRITE, FILE_SHARE_WRITE, CREATE_ALWAYS));
    ASSERT_TRUE(file.WriteString(u"A\u00e9\u3042"));
    file.Close();
    // The explicit length 6 is needed because the bytes contain a NUL: A gives 41 00, U+00E9 gives
    // E9 00 and U+3042 gives 42 30.
    EXPECT_EQ(env.ReadHostFile("d.bin"), std::string("A\x00\xe9\x00\x42\x30", 6));
}

TEST_F(FileTest, WriteString_LongTextIsWrittenWhole)
{
    std::u16string text(10000, u'x');
    // A different last unit exposes a lost tail: unit 9999 starts at byte 19998, low byte first.
    text[9999] = u'y';
    File file;
    ASSERT_TRUE(file.Open(Full(u"e.bin"), GENERIC_WRITE, 0, CREATE_ALWAYS));
    ASSERT_TRUE(file.WriteString(text));
    file.Close();
    std::string bytes = env.ReadHostFile("e.bin");
    ASSERT_EQ(bytes.size(), 20000u);
    EXPECT_EQ(bytes[19998], 'y');
}

TEST_F(FileTest, CreateAlwaysTruncatesExistingFile)
{
    env.WriteHostFile("f.txt", "old content");
    File file;
    ASSERT_TRUE(file.Open(Full(u"f.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS));
    EXPECT_EQ(file.Size(), 0u);
    file.Close();
    EXPECT_EQ(env.ReadHostFile("f.txt"), "");
}

TEST_F(FileTest, CloseTwiceIsHarmlessAndReadAfterCloseFails)
{
    env.WriteHostFile("g.txt", "x");
    File file;
    ASSERT_TRUE(file.Open(Full(u"g.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    file.Close();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    char c = 0;
    uint32_t size = 1;
    EXPECT_FALSE(file.Read(&c, &size));
    EXPECT_FALSE(file.Write("x", 1));
}

TEST_F(FileTest, ReopenClosesPreviousFile)
{
    env.WriteHostFile("h.txt", "first");
    env.WriteHostFile("i.txt", "second!");
    File file;
    ASSERT_TRUE(file.Open(Full(u"h.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    ASSERT_TRUE(file.Open(Full(u"i.txt"), GENERIC_READ, 0, OPEN_EXISTING));
    EXPECT_EQ(file.Size(), 7u);
}

TEST_F(FileTest, FolderCannotBeOpenedForWriting)
{
    env.MakeHostDir("sub");
    File file;
    EXPECT_FALSE(file.Open(Full(u"sub"), GENERIC_WRITE, 0, OPEN_ALWAYS));
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
