// SPDX-License-Identifier: GPL-3.0-or-later
// Symbolic links inside the note store: listed and read, never walked through, so that
// no delete, encryption or copy reaches files outside the root and a link loop ends.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/DirectoryScanner.h"
#include "store/DirList.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"

namespace {

using Names = std::vector<std::string>;

// Counts what a walk reports, so that a test can tell how far it went.
class CountingScanner : public DirectoryScanner
{
public:
    // Bare names in the order of the walk, without their folders; the tests compare that order
    // too.
    std::vector<std::string> folders;
    std::vector<std::string> files;

protected:
    // Called for a link to a folder as well, even when the walk does not enter it, so a name in
    // this list does not prove that its content was visited.
    void PreDirectory(std::u16string_view name) override { folders.push_back(Utf8(name)); }
    void FoundFile(std::u16string_view name) override { files.push_back(Utf8(name)); }
};

class LinkSafetyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A folder beside the root, reachable only through links.
        outside = store.env.HostDir() + "/outside";
        // The folders must exist before the files are written, as an ofstream creates no folders.
        ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((outside + "/sub").c_str(), 0755), 0);
        WriteOutside("keep.txt", "keep\r\nthis");
        WriteOutside("sub/deep.txt", "deep");
    }

    void WriteOutside(const std::string& relative, const std::string& text)
    {
        std::ofstream(outside + "/" + relative, std::ios::binary) << text;
    }
    std::string ReadOutside(const std::string& relative) const
    {
        // A missing file reads as an empty string. The expected texts are not empty, so a deleted
        // file fails the comparison just as a wiped one does.
        std::ifstream in(outside + "/" + relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The outside folder exactly as SetUp left it.
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(ReadOutside("keep.txt"), "keep\r\nthis");
        EXPECT_EQ(ReadOutside("sub/deep.txt"), "deep");
        // The listings catch what the two texts cannot: an extra file, such as an encrypted copy,
        // placed beside the originals.
        EXPECT_EQ(ListOutside(""), (Names { "keep.txt", "sub" }));
        EXPECT_EQ(ListOutside("sub"), Names { "deep.txt" });
    }
    Names ListOutside(const std::string& relative) const
    {
        return ListDir(relative.empty() ? outside : outside + "/" + relative);
    }
    static Names ListDir(const std::string& path);

    // A link below the root ("/" separates folders) pointing at `target`.
    void Link(const std::string& relToRoot, const std::string& target)
    {
        std::string at = store.env.HostRoot() + "/" + relToRoot;
        // symlink stores the target as given and does not need it to exist, which is how the
        // dangling link is made. The tests pass absolute paths, so the link's own folder does not
        // matter.
        ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
    }
    bool IsLinkThere(const std::string& relToRoot) const
    {
        struct stat st;
        // lstat looks at the entry itself, so a link counts even when its target is gone. It does
        // not check the kind: a plain file under this name would also give true.
        return lstat((store.env.HostRoot() + "/" + relToRoot).c_str(), &st) == 0;
    }

    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }

    NoteStoreEnvironment store;
    std::string outside;
};

// Gives the names in the order the find calls deliver them, and callers compare that order. A
// folder that cannot be opened gives an empty list, exactly as an empty folder does.
Names LinkSafetyTest::ListDir(const std::string& path)
{
    Names names;
    FindData data;
    FindHandle find = FindFirstFile(FromHostPath(path) + u"\\*.*", &data);
    if (!find.IsValid())
        return names;
    do
        if (data.name != u"." && data.name != u"..")
            names.push_back(Utf8(data.name));
    while (FindNextFile(find, &data));
    return names;
}

// Deleting "a" needs it empty, so the link has to go as an entry of its own; descending through it
// would delete keep.txt and sub outside the root.
TEST_F(LinkSafetyTest, DeleteFolder_RemovesALinkInsideButNotWhatItPointsTo)
{
    store.env.WriteHostFile("a/n.txt", "n");
    Link("a/elsewhere", outside);
    URIOption option;
    ASSERT_TRUE(store.Store().Delete(U(u"a/"), option));
    EXPECT_FALSE(store.env.HostExists("a"));
    ExpectOutsideUntouched();
}

// The trailing slash addresses the link as a folder item, so here the link is the start of the
// delete and not something met on the way.
TEST_F(LinkSafetyTest, DeleteLinkedFolderItem_RemovesOnlyTheLink)
{
    Link("linked", outside);
    URIOption option;
    ASSERT_TRUE(store.Store().Delete(U(u"linked/"), option));
    EXPECT_FALSE(IsLinkThere("linked"));
    ExpectOutsideUntouched();
}

// Deleting a note normally overwrites its content with zeros first. Opening the link for that
// would zero keep.txt, so a link must be removed without the wipe.
TEST_F(LinkSafetyTest, DeleteNoteThatIsALink_RemovesTheLinkAndLeavesTheFileUnwiped)
{
    Link("Linked note.txt", outside + "/keep.txt");
    URIOption option;
    ASSERT_TRUE(store.Store().Delete(U(u"Linked note.txt"), option));
    EXPECT_FALSE(IsLinkThere("Linked note.txt"));
    ExpectOutsideUntouched();
}

// On POSIX systems the mode of the target does not stop the removal of a link, so this refusal has
// to come from the store looking at the target's mode. The link must survive the refusal.
TEST_F(LinkSafetyTest, DeleteNoteThatLinksToAReadOnlyFile_IsRefusedLikeAReadOnlyNote)
{
    ASSERT_EQ(chmod((outside + "/keep.txt").c_str(), 0444), 0);
    Link("Linked note.txt", outside + "/keep.txt");
    URIOption option;
    EXPECT_FALSE(store.Store().Delete(U(u"Linked note.txt"), option));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsLinkThere("Linked note.txt"));
    ExpectOutsideUntouched();
}

TEST_F(LinkSafetyTest, EncryptFolder_LeavesNotesBehindALinkUntouched)
{
    store.env.WriteHostFile("a/Inside.txt", "Inside\r\ntext");
    Link("a/elsewhere", outside);
    store.prompt.Answer(u"pw");
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = true;
    ASSERT_TRUE(store.Store().SetOption(U(u"a/"), option));
    // The link is still listed beside the new Inside.chi: encryption neither enters it nor removes
    // it.
    EXPECT_EQ(store.env.ListHost("a"), (Names { "Inside.chi", "elsewhere" }));
    EXPECT_EQ(store.ReadEncryptedFile("a/Inside.chi", "pw").View(), "Inside\r\ntext");
    ExpectOutsideUntouched();
}

TEST_F(LinkSafetyTest, CopyFolder_DoesNotCopyWhatALinkInsidePointsTo)
{
    store.env.WriteHostFile("a/n.txt", "n");
    store.env.MakeHostDir("b");
    Link("a/elsewhere", outside);
    URIOption option;
    ASSERT_TRUE(store.Store().Copy(U(u"a/"), U(u"b/"), option));
    EXPECT_EQ(store.env.ReadHostFile("b/a/n.txt"), "n");
    // Holds whether the copy made no "elsewhere" at all or an empty folder of that name, since
    // ListDir gives an empty list for both.
    EXPECT_EQ(ListDir(store.env.HostRoot() + "/b/a/elsewhere"), Names {});
    ExpectOutsideUntouched();
}

TEST_F(LinkSafetyTest, Walk_ReportsALinkLoopOnceAndEnds)
{
    store.env.WriteHostFile("a/n.txt", "n");
    // The link leads back to its own parent, so a walk that followed it would see a/again/again/
    // and so on, reporting n.txt once more at every level.
    Link("a/again", store.env.HostRoot() + "/a");
    CountingScanner scanner;
    ASSERT_TRUE(scanner.Init(store.env.DeviceRoot(), 0));
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(scanner.folders, (Names { "a", "again" }));
    EXPECT_EQ(scanner.files, Names { "n.txt" });

    URIOption option;
    ASSERT_TRUE(store.Store().Delete(U(u"a/"), option));
    EXPECT_FALSE(store.env.HostExists("a"));
}

TEST_F(LinkSafetyTest, Walk_StartingAtALink_WalksItOnlyWhenAskedTo)
{
    Link("linked", outside);
    const std::u16string start = store.env.DeviceRoot() + u"\\linked\\";
    CountingScanner refused;
    // A start that is a link is not an error: without the flag, Init and Scan succeed and simply
    // report no files.
    ASSERT_TRUE(refused.Init(start, 0));
    ASSERT_TRUE(refused.Scan());
    EXPECT_TRUE(refused.files.empty());

    CountingScanner reading;
    // The flag lets the walk pass through the starting link; from there it goes down into the real
    // folder sub as usual.
    ASSERT_TRUE(reading.Init(start, DirectoryScanner::kWalkLinkedStart));
    ASSERT_TRUE(reading.Scan());
    EXPECT_EQ(reading.folders, Names { "sub" });
    EXPECT_EQ(reading.files, (Names { "keep.txt", "deep.txt" }));
}

TEST_F(LinkSafetyTest, Listing_ShowsLinkedFoldersAndNotesAndSaysTheyAreLinks)
{
    store.env.WriteHostFile("Plain.txt", "Plain");
    Link("Linked folder", outside);
    Link("Linked note.txt", outside + "/keep.txt");
    Link("Dangling.txt", outside + "/missing.txt");
    DirList list;
    ASSERT_TRUE(list.Init(DirList::kWithHeadline, u"vellu://default/"));
    ASSERT_TRUE(list.Scan(store.env.DeviceRoot() + u"\\*.*"));
    // Four entries are in the root, but Dangling.txt has no target to show and is left out, which
    // gives three.
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetFileName(0), u"Linked folder");
    EXPECT_TRUE(list.IsFolder(0));
    EXPECT_TRUE(list.IsLink(0));
    // A linked folder gets the closing slash of a folder URI, so it can be opened like any other
    // folder.
    EXPECT_EQ(list.GetURI(0), u"vellu://default/Linked folder/");
    EXPECT_EQ(list.GetFileName(1), u"Linked note.txt");
    EXPECT_FALSE(list.IsFolder(1));
    EXPECT_TRUE(list.IsLink(1));
    EXPECT_EQ(list.GetFileName(2), u"Plain.txt");
    EXPECT_FALSE(list.IsLink(2));
}

// Reading follows the link, unlike deleting, which stops at the link itself.
TEST_F(LinkSafetyTest, NoteThatIsALink_ReadsTheTargetsText)
{
    Link("Linked note.txt", outside + "/keep.txt");
    std::unique_ptr<MemoNote> note = MemoNoteFromURI(u"vellu://default/Linked note.txt");
    ASSERT_NE(note, nullptr);
    SecureAString bytes = note->GetMemoBodyA(&store.passwords);
    ASSERT_FALSE(bytes.IsNull());
    EXPECT_EQ(bytes.View(), "keep\r\nthis");
}

} // namespace
