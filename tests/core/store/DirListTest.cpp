#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "messages/MessageManager.h"
#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/Repository.h"
#include "support/TestEnvironment.h"

namespace {

class DirListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MessageManager::Instance().ResetForTests();
        Repository::Instance().ResetForTests();
        ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), RepositoryOptions {}));
    }
    void TearDown() override { Repository::Instance().ResetForTests(); }

    std::u16string Pattern(const std::string& rel = "") const
    {
        std::u16string folder = env.DeviceRoot();
        if (!rel.empty()) {
            folder += u"\\";
            for (char16_t c : U16(rel))
                folder.push_back(c == u'/' ? u'\\' : c);
        }
        return folder + u"\\*.*";
    }

    static std::vector<std::string> Names(const DirList& list)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < list.GetCount(); ++i)
            names.push_back((list.IsFolder(i) ? "d:" : "f:") + Utf8(list.GetFileName(i)));
        return names;
    }

    TestEnvironment env;
};

TEST_F(DirListTest, FoldersFirstThenNamesIgnoringCaseWithoutCaretFiles)
{
    env.WriteHostFile("x/b.txt", "b");
    env.WriteHostFile("x/A.chi", "a");
    env.MakeHostDir("x/sub");
    env.WriteHostFile("x/z.tdt", "\x01\0\0\0\0");
    DirList list;
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(Pattern("x")));
    EXPECT_EQ(Names(list), (std::vector<std::string> { "d:sub", "f:A.chi", "f:b.txt" }));
    EXPECT_TRUE(list.GetURI(0).empty());
    EXPECT_TRUE(list.GetHeadline(0).empty());
}

TEST_F(DirListTest, LeavesOutFilesOfNoKindButListsEveryFolder)
{
    env.WriteHostFile("readme.doc", "");
    env.WriteHostFile("note.txt.tmp", "");
    env.WriteHostFile(".txt", "");
    env.WriteHostFile("n.CHS", "");
    env.MakeHostDir("weird.doc");
    env.MakeHostDir("B");
    env.MakeHostDir("a");
    DirList list;
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(Pattern()));
    EXPECT_EQ(Names(list), (std::vector<std::string> { "d:a", "d:B", "d:weird.doc", "f:n.CHS" }));
}

TEST_F(DirListTest, SortFoldsCaseBeyondAscii)
{
    env.WriteHostFile("\xc3\xa9t\xc3\xa9.txt", ""); // été
    env.WriteHostFile("\xc3\x89tude.txt", ""); // Étude
    env.WriteHostFile("zebra.txt", "");
    env.WriteHostFile("Apple.txt", "");
    env.WriteHostFile("_under.txt", "");
    DirList list;
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(Pattern()));
    // Folded to lower case: "_" (0x5F) sorts before letters, "é" after "z", and "Étude"
    // before "été" because "u" < "é".
    EXPECT_EQ(Names(list),
        (std::vector<std::string> { "f:_under.txt", "f:Apple.txt", "f:zebra.txt",
            "f:\xc3\x89tude.txt", "f:\xc3\xa9t\xc3\xa9.txt" }));
}

TEST_F(DirListTest, UrisAndHeadlinesFollowPrefix)
{
    env.WriteHostFile("x/b.txt", "first line\r\n");
    env.WriteHostFile("x/idea(2).txt", "idea\r\n");
    env.MakeHostDir("x/sub");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI | DirList::kWithHeadline, u"vellu://default/x/"));
    ASSERT_TRUE(list.Scan(Pattern("x")));
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetFileName(0), u"sub");
    EXPECT_EQ(list.GetURI(0), u"vellu://default/x/sub/");
    EXPECT_EQ(list.GetHeadline(0), u"sub");
    EXPECT_EQ(list.GetFileName(1), u"b.txt");
    EXPECT_EQ(list.GetURI(1), u"vellu://default/x/b.txt");
    EXPECT_EQ(list.GetHeadline(1), u"b");
    EXPECT_EQ(list.GetURI(2), u"vellu://default/x/idea(2).txt");
    EXPECT_EQ(list.GetHeadline(2), u"idea(2)");
}

TEST_F(DirListTest, UrisWithoutHeadlines)
{
    env.WriteHostFile("a.txt", "");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI, u"vellu://default/"));
    ASSERT_TRUE(list.Scan(Pattern()));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetURI(0), u"vellu://default/a.txt");
    EXPECT_TRUE(list.GetHeadline(0).empty());
}

TEST_F(DirListTest, HeadlineWithBadPrefixFailsScan)
{
    env.WriteHostFile("a.txt", "");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI | DirList::kWithHeadline, u"not a uri/"));
    EXPECT_FALSE(list.Scan(Pattern()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(DirListTest, MissingFolderListsNothingAndSucceeds)
{
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI, u"vellu://default/gone/"));
    EXPECT_TRUE(list.Scan(Pattern("gone")));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(DirListTest, ManyItemsKeepTheirTexts)
{
    for (int i = 0; i < 300; ++i)
        env.WriteHostFile("many/note" + std::to_string(1000 + i) + ".txt", "");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI, u"vellu://default/many/"));
    ASSERT_TRUE(list.Scan(Pattern("many")));
    ASSERT_EQ(list.GetCount(), 300u);
    for (size_t i = 0; i < list.GetCount(); ++i) {
        std::u16string name = U16("note" + std::to_string(1000 + i) + ".txt");
        ASSERT_EQ(list.GetFileName(i), name);
        ASSERT_EQ(list.GetURI(i), u"vellu://default/many/" + name);
    }
}

} // namespace
