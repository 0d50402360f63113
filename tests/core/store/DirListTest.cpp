// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "messages/MessageManager.h"
#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/DirListTask.h"
#include "store/NoCaseCompare.h"
#include "store/Repository.h"
#include "store/WorkAhead.h"
#include "support/NoteStoreEnvironment.h"
#include "support/TestEnvironment.h"

namespace {

// Lists real folders of a test device through DirList and compares names, order, URIs and
// headlines with what is expected. A test calls Init with flags and, where URIs or headlines are
// wanted, a prefix, then Scan with a wildcard pattern, and reads the items by index. The fixture's
// tests share the Repository singleton, which is reset around each of them. The headline tests
// further down use a NoteStoreEnvironment instead, as they need encrypted notes and a scripted
// password prompt, and the last one has its listings made ahead by helper threads.
class DirListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The singletons outlive a test, so what an earlier one left in them is dropped before
        // Init opens this test's device.
        MessageManager::Instance().ResetForTests();
        Repository::Instance().ResetForTests();
        ASSERT_TRUE(Repository::Instance().Init(env.DeviceRoot(), RepositoryOptions {}));
    }
    void TearDown() override { Repository::Instance().ResetForTests(); }

    // Builds the device pattern for a folder given with forward slashes: "x/y" becomes the device
    // root followed by \x\y\*.*, and an empty rel lists the root itself.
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

    // Tags each name with its kind, as in "d:sub" or "f:a.txt", so that one comparison checks
    // kind, name, order and count together.
    static std::vector<std::string> Names(const DirList& list)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < list.GetCount(); ++i)
            names.push_back((list.IsFolder(i) ? "d:" : "f:") + Utf8(list.GetFileName(i)));
        return names;
    }

    TestEnvironment env;
};

// A listing made only to list (ahead of a walk, on another thread) removes nothing; the
// walk's own listing clears an interrupted copy's leftover.
TEST_F(DirListTest, OnlyList_LeavesStagingLeftoversThatAFullListingRemoves)
{
    env.WriteHostFile("x/a.txt", "a");
    env.WriteHostFile("x/.vellu-copy-0123456789ab", "half a copy");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kOnlyList));
    ASSERT_TRUE(list.Scan(Pattern("x")));
    EXPECT_EQ(Names(list), (std::vector<std::string> { "f:a.txt" }));
    EXPECT_TRUE(env.HostExists("x/.vellu-copy-0123456789ab"));
    // Init on the same object starts a new listing: the second Scan again gives one name, not the
    // first result with another added.
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(Pattern("x")));
    EXPECT_EQ(Names(list), (std::vector<std::string> { "f:a.txt" }));
    EXPECT_FALSE(env.HostExists("x/.vellu-copy-0123456789ab"));
}

TEST_F(DirListTest, FoldersFirstThenNamesIgnoringCaseWithoutCaretFiles)
{
    env.WriteHostFile("x/b.txt", "b");
    env.WriteHostFile("x/A.chi", "a");
    env.MakeHostDir("x/sub");
    env.WriteHostFile("x/z.tdt", "\x01\0\0\0\0");
    DirList list;
    ASSERT_TRUE(list.Init(0));
    ASSERT_TRUE(list.Scan(Pattern("x")));
    // "sub" leads although it sorts after both file names, because folders come first; z.tdt is
    // left out by its extension.
    EXPECT_EQ(Names(list), (std::vector<std::string> { "d:sub", "f:A.chi", "f:b.txt" }));
    // Texts that were not asked for in Init come back empty; asking for them is no error.
    EXPECT_TRUE(list.GetURI(0).empty());
    EXPECT_TRUE(list.GetHeadline(0).empty());
}

TEST_F(DirListTest, LeavesOutFilesOfNoKindButListsEveryFolder)
{
    env.WriteHostFile("readme.doc", "");
    // The last extension decides, so the .txt in the middle does not make this a note.
    env.WriteHostFile("note.txt.tmp", "");
    // An extension with no name before it is not listed either.
    env.WriteHostFile(".txt", "");
    // Listed in spite of the capitals and the empty content: the extension is matched ignoring
    // case, and the file need not hold a valid note.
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
    // Tells folding to lower case from folding to upper: "_" is 0x5F, below "a" (0x61) but above
    // "A" (0x41), so with upper case it would come after Apple.txt.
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
    // The prefix and the pattern below name the same folder in two forms. Each URI is the prefix
    // with the item's name appended, plus a closing slash for a folder, so the prefix has to end
    // in a slash itself.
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
    // Only the extension is cut; a number in parentheses stays in the headline.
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
    // kWithURI alone does not bring headlines along.
    EXPECT_TRUE(list.GetHeadline(0).empty());
}

TEST_F(DirListTest, HeadlineWithBadPrefixFailsScan)
{
    env.WriteHostFile("a.txt", "");
    DirList list;
    // Init accepts the prefix as it is; the error appears only in Scan, where a.txt needs a
    // headline.
    ASSERT_TRUE(list.Init(DirList::kWithURI | DirList::kWithHeadline, u"not a uri/"));
    EXPECT_FALSE(list.Scan(Pattern()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(DirListTest, MissingFolderListsNothingAndSucceeds)
{
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithURI, u"vellu://default/gone/"));
    // A caller cannot tell a missing folder from an empty one by the result: both give success and
    // no items.
    EXPECT_TRUE(list.Scan(Pattern("gone")));
    EXPECT_EQ(list.GetCount(), 0u);
}

TEST_F(DirListTest, ManyItemsKeepTheirTexts)
{
    // The numbers run from 1000 to 1299, all of four digits, so text order equals number order and
    // item i must be note 1000 + i.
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

// Random names, many alike at the start, beyond ASCII and differing only in case: the
// listing's order is folders first, then CompareNoCase, then the exact name.
TEST_F(DirListTest, OrderOfManyAlikeNamesIsTheCaseFoldedOrder)
{
    const std::vector<std::string> pieces = { "a", "A", "b", "B", "z", "0", "1", "9", " ", "-", "_",
        "\xc3\xa9", "\xc3\x89", "\xcf\x89", "\xce\xa9", "\xe6\x97\xa5", "note ", "Note 0" };
    // A fixed seed makes each run build the same names, so a failure can be repeated. The raw
    // output is reduced with % because the library's distributions may differ between
    // implementations.
    std::mt19937 random(20261222);
    for (const char* start : { "", "note 0", "Note 00a", "\xc3\xa9t\xc3\xa9 " }) {
        SCOPED_TRACE(start);
        std::string folder = std::string("set") + std::to_string(random() % 100000);
        std::vector<std::pair<bool, std::u16string>> expected;
        for (int i = 0; i < 120; ++i) {
            std::string name = start;
            int parts = 1 + int(random() % 6);
            for (int k = 0; k < parts; ++k)
                name += pieces[random() % pieces.size()];
            bool isFolder = random() % 5 == 0;
            std::string file = isFolder ? name : name + ".txt";
            // Names that begin or end with a space are skipped. A repeated name is skipped too, as
            // it would add a second expected entry for a single item on disk. The comparison
            // includes the extension, so a folder "a" and a file "a.txt" can both stay. At least
            // one piece is always appended, so back() and front() have a character to read.
            if (name.back() == ' ' || name.front() == ' '
                || std::any_of(expected.begin(), expected.end(),
                    [&](const auto& e) { return Utf8(e.second) == file; }))
                continue;
            if (isFolder)
                env.MakeHostDir(folder + "/" + file);
            else
                env.WriteHostFile(folder + "/" + file, "");
            expected.emplace_back(isFolder, U16(file));
        }
        std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
            // The flag is true for a folder, so returning a's flag puts the folder first.
            if (a.first != b.first)
                return a.first;
            int order = CompareNoCase(a.second, b.second);
            // Without the tie-break "a.txt" and "A.txt" would compare equal and std::sort could
            // leave them either way round. The exact comparison puts "A.txt" first, 0x41 being
            // below 0x61.
            return order != 0 ? order < 0 : a.second < b.second;
        });
        DirList list;
        ASSERT_TRUE(list.Init(0));
        ASSERT_TRUE(list.Scan(Pattern(folder)));
        std::vector<std::pair<bool, std::u16string>> listed;
        for (size_t i = 0; i < list.GetCount(); ++i)
            listed.emplace_back(list.IsFolder(i), std::u16string(list.GetFileName(i)));
        EXPECT_EQ(listed, expected);
    }
}

} // namespace

namespace {

// Holds UTF-8 copies of one item's texts, so they outlive the DirList they were read from.
struct Listed
{
    std::string name;
    std::string uri;
    std::string headline;
    bool operator==(const Listed&) const = default;
};

// Lists the folder f with headlines. The prefix is fixed, so the pattern must name that same
// folder for the URIs to be right. A failed Init or Scan is recorded but does not end the test.
std::vector<Listed> ListWithHeadlines(std::u16string_view pattern)
{
    std::vector<Listed> listed;
    DirList list;
    // kWithHeadline without kWithURI still fills in the URIs, as the expected lists below show.
    EXPECT_TRUE(list.Init(DirList::kWithHeadline, u"vellu://default/f/"));
    EXPECT_TRUE(list.Scan(pattern));
    for (size_t i = 0; i < list.GetCount(); ++i)
        listed.push_back(
            { Utf8(list.GetFileName(i)), Utf8(list.GetURI(i)), Utf8(list.GetHeadline(i)) });
    return listed;
}

// Most headlines follow from the name; a random-named note's is its first line (read
// after the folder, with one password prompt), and one that cannot be read shows its name.
TEST(DirListHeadlineTest, NamesGiveHeadlinesAndRandomNamedNotesAreRead)
{
    NoteStoreEnvironment store;
    store.WriteEncryptedFile("f/1234123412341234.chs", "Random first\r\nr", "pw");
    // The name asks for a read but the content cannot be decrypted: the item stays in the list
    // under its full file name, and the scan still succeeds.
    store.env.WriteHostFile("f/5678567856785678.chs", "not a cipher image");
    // Encrypted as well, but its name already gives the headline "b", so it shows that one without
    // its text.
    store.WriteEncryptedFile("f/b.chi", "cipher", "pw");
    store.env.WriteHostFile("f/c.txt", "plain");
    store.env.WriteHostFile("f/x.TXT", "");
    // A folder keeps its whole name as headline; ".txt" is cut from files only.
    store.env.MakeHostDir("f/sub.txt");
    store.prompt.Answer(u"pw");
    std::u16string pattern = store.env.DeviceRoot() + u"\\f\\*.*";
    EXPECT_EQ(ListWithHeadlines(pattern),
        (std::vector<Listed> {
            { "sub.txt", "vellu://default/f/sub.txt/", "sub.txt" },
            { "1234123412341234.chs", "vellu://default/f/1234123412341234.chs", "Random first" },
            { "5678567856785678.chs", "vellu://default/f/5678567856785678.chs",
                "5678567856785678.chs" },
            { "b.chi", "vellu://default/f/b.chi", "b" },
            { "c.txt", "vellu://default/f/c.txt", "c" },
            { "x.TXT", "vellu://default/f/x.TXT", "x" },
        }));
    EXPECT_EQ(store.prompt.CallCount(), 1);

    // With no store open no headline can be asked for: each item shows its file name.
    Repository::Instance().ResetForTests();
    // Item 4 is c.txt, after the folder, the two numbered notes and b.chi. Its headline was "c"
    // with the store open and is now "c.txt".
    EXPECT_EQ(
        ListWithHeadlines(pattern)[4], (Listed { "c.txt", "vellu://default/f/c.txt", "c.txt" }));
}

// Listed ahead on helpers, a folder whose random-named note must be read for its
// headline is listed again by the thread that takes it: the password is asked there,
// once, and never from a helper.
TEST(DirListHeadlineTest, ListedAhead_NotesAreReadOnlyOnTheTakingThread)
{
    NoteStoreEnvironment store;
    for (const std::string folder : { "a", "b", "c", "d" })
        store.WriteEncryptedFile(
            "f/" + folder + "/1234123412341234.chs", "First " + folder + "\r\nr", "pw");
    store.env.WriteHostFile("f/d/plain.txt", "p");
    store.prompt.Answer(u"pw");
    const std::u16string folder = store.env.DeviceRoot() + u"\\f\\";
    DirList top;
    ASSERT_TRUE(top.Init(0));
    ASSERT_TRUE(top.Scan(folder + u"*.*"));
    ASSERT_EQ(top.GetCount(), 4u);

    // Declared before the listings that are built on it, so it is destroyed after them.
    WorkAhead ahead;
    SubfolderListings subfolders(ahead);
    // Makes one task per subfolder under its index in top. For "a" the prefix ends in f/a/ and the
    // pattern in \f\a\*.*, and both must name the same folder.
    subfolders.Queue(top, [&](size_t i) {
        std::u16string name(top.GetFileName(i));
        return std::make_unique<DirListTask>(
            DirList::kWithHeadline, u"vellu://default/f/" + name + u"/", folder + name + u"\\*.*");
    });
    // Time for the helpers to take them all up (the test holds whether they did or not).
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<std::string> headlines;
    for (size_t i = 0; i < top.GetCount(); ++i) {
        // Taken in the order of top, so the headlines come out in folder order whichever helper
        // finished first.
        std::unique_ptr<DirListTask> listing = subfolders.Take(i);
        ASSERT_TRUE(listing);
        ASSERT_TRUE(listing->Listed()) << listing->Error();
        for (size_t item = 0; item < listing->List().GetCount(); ++item)
            headlines.push_back(Utf8(listing->List().GetHeadline(item)));
    }
    // Folder d gives two headlines, the numbered note first because digits sort before "p".
    EXPECT_EQ(headlines,
        (std::vector<std::string> { "First a", "First b", "First c", "First d", "plain" }));
    // Four encrypted notes are read for a single prompt, so the password given for the first
    // serves the others too.
    EXPECT_EQ(store.prompt.CallCount(), 1);
    // The count above keeps this loop from passing merely because no prompt was made.
    for (std::thread::id asked : store.prompt.Threads())
        EXPECT_EQ(asked, std::this_thread::get_id());
}

} // namespace
