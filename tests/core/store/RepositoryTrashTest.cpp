// SPDX-License-Identifier: GPL-3.0-or-later
// Deleting to the desktop trash and putting items back: what a file manager sees in the
// trash, and the note or folder back with its bytes and name.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/LastError.h"
#include "platform/Trash.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"
#include "support/TrashHome.h"

namespace {

// GoogleTest builds the last part of each case name from this result, so a row's name must be
// unique in its table and hold letters, digits or underscores; the row "PlainNote" ends its test
// name in /PlainNote.
struct RowName
{
    template <typename Info> std::string operator()(const Info& row) const
    {
        return row.param.name;
    }
};

class RepositoryTrashTest : public ::testing::Test
{
protected:
    static NoteURI U(std::u16string_view path) { return NoteStoreEnvironment::NoteUri(path); }
    Repository& Store() { return store.Store(); }

    // The entry is copied out of the option whether or not the delete worked, so a caller must
    // check the result before it hands the entry to Restore.
    bool Trash(std::u16string_view path, TrashEntry& entry)
    {
        URIOption option(URIOption::kToTrash);
        bool done = Store().Delete(U(path), option);
        entry = option.trashed;
        return done;
    }

    NoteStoreEnvironment store;
    // Members are initialised in declaration order, and this one needs store.env, so it must stay
    // below store.
    std::string trash = UseProcessTrash(store.env);
};

struct TrashRow
{
    const char* name;
    // A trailing slash marks a folder, as in "Work/"; hostPath names the same folder without it.
    const char16_t* uriPath; // below vellu://default/
    const char* hostPath; // below the root
    // Written out by hand rather than computed, so the test doesn't repeat the escaping it checks:
    // "100% sure" becomes "100%25%20sure", while the slash stays as it is.
    const char* escapedPath; // the info file's Path= below the root
    // The same list is used to set up the files and to check them after the restore. The bytes are
    // C strings, so a row can't contain a zero byte.
    std::vector<std::pair<const char*, const char*>> files; // written below the root
};
VELLU_PRINTABLE_ROW(TrashRow)

const TrashRow kTrashRows[] = {
    { "PlainNote", u"Work/plan.txt", "Work/plan.txt", "Work/plan.txt",
        { { "Work/plan.txt", "plan\r\nsteps\r\n" } } },
    { "EncryptedNoteKeepsItsCipherBytes", u"1234567812345678.chs", "1234567812345678.chs",
        "1234567812345678.chs",
        { { "1234567812345678.chs", "BF01\x01\x02\x03\x04\x05\x06\x07" } } },
    { "NameWithSpaceAndPercent", u"Trips/100% sure.txt", "Trips/100% sure.txt",
        "Trips/100%25%20sure.txt", { { "Trips/100% sure.txt", "x" } } },
    { "FolderWithAnOtherFile", u"Work/", "Work", "Work",
        { { "Work/a.txt", "a" }, { "Work/Old/b.txt", "b" }, { "Work/picture.png", "png" } } },
};

class RepositoryTrashRowTest : public RepositoryTrashTest,
                               public ::testing::WithParamInterface<TrashRow>
{
};

TEST_P(RepositoryTrashRowTest, DeleteToTrash_InfoNamesTheOriginalPath_RestorePutsTheBytesBack)
{
    const TrashRow& row = GetParam();
    for (const auto& [path, bytes] : row.files)
        store.env.WriteHostFile(path, bytes);

    TrashEntry entry;
    ASSERT_TRUE(Trash(row.uriPath, entry)) << GetLastError();
    EXPECT_FALSE(store.env.HostExists(row.hostPath));
    std::vector<std::string> infos = TrashInfoTexts(trash);
    // This has to be an ASSERT, since the lines below read infos[0].
    ASSERT_EQ(infos.size(), 1u);
    std::string expectedPath = store.env.HostRoot() + "/" + row.escapedPath;
    // The closing newline is part of the search, so a longer path that merely starts with the
    // expected one doesn't match. The header in front pins Path to the line right after it.
    EXPECT_NE(infos[0].find("[Trash Info]\nPath=" + expectedPath + "\n"), std::string::npos)
        << infos[0];
    // The time differs from run to run, so only the presence of the key is checked.
    EXPECT_NE(infos[0].find("\nDeletionDate="), std::string::npos);

    ASSERT_TRUE(Store().Restore(entry)) << GetLastError();
    for (const auto& [path, bytes] : row.files)
        EXPECT_EQ(store.env.ReadHostFile(path), bytes) << path;
    // A restore takes the info file away too; one left behind would show up in the trash as an
    // item without content.
    EXPECT_TRUE(TrashInfoTexts(trash).empty());
}

INSTANTIATE_TEST_SUITE_P(Items, RepositoryTrashRowTest, ::testing::ValuesIn(kTrashRows), RowName());

TEST_F(RepositoryTrashTest, DeleteToTrash_DropsTheCaretFile)
{
    store.env.WriteHostFile("a.txt", "a");
    // The length is given because the bytes contain zeros; without it the string would end after
    // the first byte.
    store.env.WriteHostFile("a.txt.tdt", std::string("\x05\0\0\0\0", 5));
    TrashEntry entry;
    ASSERT_TRUE(Trash(u"a.txt", entry));
    EXPECT_FALSE(store.env.HostExists("a.txt.tdt"));
    // One info file means the caret file didn't become a trash item of its own.
    EXPECT_EQ(TrashInfoTexts(trash).size(), 1u);
}

// Two items of the same name lie in the trash together, so each entry has to lead to its own item
// and not just to the name.
TEST_F(RepositoryTrashTest, Restore_AfterTheSameNameWasTrashedTwice_BringsBackEachInTurn)
{
    store.env.WriteHostFile("a.txt", "first");
    TrashEntry first, second;
    ASSERT_TRUE(Trash(u"a.txt", first));
    store.env.WriteHostFile("a.txt", "second");
    ASSERT_TRUE(Trash(u"a.txt", second));
    EXPECT_EQ(TrashInfoTexts(trash).size(), 2u);

    ASSERT_TRUE(Store().Restore(second));
    EXPECT_EQ(store.env.ReadHostFile("a.txt"), "second");
    // The name must be free again before the first item can come back, because a restore onto an
    // existing file fails. This call also refills the entry, as the old one was used up by the
    // restore.
    ASSERT_TRUE(Trash(u"a.txt", second));
    ASSERT_TRUE(Store().Restore(first));
    EXPECT_EQ(store.env.ReadHostFile("a.txt"), "first");
}

TEST_F(RepositoryTrashTest, Restore_WhenTheNameWasTakenMeanwhile_KeepsBothAndFails)
{
    store.env.WriteHostFile("a.txt", "old");
    TrashEntry entry;
    ASSERT_TRUE(Trash(u"a.txt", entry));
    store.env.WriteHostFile("a.txt", "new");

    EXPECT_FALSE(Store().Restore(entry));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(store.env.ReadHostFile("a.txt"), "new");
    // The refused item stays in the trash, so neither the old nor the new content is lost.
    EXPECT_EQ(TrashInfoTexts(trash).size(), 1u);
}

TEST_F(RepositoryTrashTest, Restore_AfterTheTrashWasEmptied_SaysTheFileIsGone)
{
    store.env.WriteHostFile("a.txt", "a");
    TrashEntry entry;
    ASSERT_TRUE(Trash(u"a.txt", entry));
    // The entry in memory outlives the item it describes, as when another program empties the
    // trash between delete and undo.
    std::filesystem::remove_all(trash);

    EXPECT_FALSE(Store().Restore(entry));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(RepositoryTrashTest, DeleteToTrash_OfTheRoot_IsRefusedAndTouchesNothing)
{
    store.env.WriteHostFile("a.txt", "a");
    TrashEntry entry;
    // The empty path names the root of the store itself.
    EXPECT_FALSE(Trash(u"", entry));
    EXPECT_TRUE(store.env.HostExists("a.txt"));
    EXPECT_TRUE(TrashInfoTexts(trash).empty());
}

TEST_F(RepositoryTrashTest, Restore_OfAnEntryOutsideTheStore_IsRefused)
{
    store.env.WriteHostFile("a.txt", "a");
    TrashEntry entry;
    ASSERT_TRUE(Trash(u"a.txt", entry));
    // Only the target path is changed. The trashed item still exists, so the refusal can come from
    // nothing but the place it would be put back to.
    TrashEntry outside = entry;
    outside.originalPath = store.env.HostDir() + "/elsewhere.txt";

    EXPECT_FALSE(Store().Restore(outside));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(store.env.HostExists("../elsewhere.txt"));
}

struct InfoRow
{
    const char* name;
    const char* text;
    bool parsed;
    // Compared only when parsed is true; the rejected rows leave it empty.
    const char* path;
};
VELLU_PRINTABLE_ROW(InfoRow)

const InfoRow kInfoRows[] = {
    { "Absolute", "[Trash Info]\nPath=/home/u/a.txt\nDeletionDate=2027-01-02T04:00:00\n", true,
        "/home/u/a.txt" },
    { "Escaped", "[Trash Info]\nPath=/a/100%25%20b%C3%A9.txt\n", true, "/a/100% b\xc3\xa9.txt" },
    { "RelativeOfAVolume", "[Trash Info]\nPath=Work/a.txt\n", true, "Work/a.txt" },
    { "OtherGroup", "[Other]\nPath=/a\n", false, "" },
    { "NoPath", "[Trash Info]\nDeletionDate=2027-01-02T04:00:00\n", false, "" },
    { "EmptyPath", "[Trash Info]\nPath=\n", false, "" },
    { "BrokenEscape", "[Trash Info]\nPath=/a%2\n", false, "" },
    { "EscapedNul", "[Trash Info]\nPath=/a%00b\n", false, "" },
    { "NotAKeyFile", "Path=/a\n", false, "" },
};

class TrashInfoParseTest : public ::testing::TestWithParam<InfoRow>
{
};

// Escapes are decoded to raw bytes, so "%C3%A9" gives the two bytes C3 A9, and a relative path is
// returned as written. A cut-off escape such as "%2" or an encoded zero byte rejects the whole
// text instead of yielding a shortened path.
TEST_P(TrashInfoParseTest, ParseTrashInfoPath_ReadsOnlyThePathOfTheTrashInfoGroup)
{
    const InfoRow& row = GetParam();
    std::string path;
    EXPECT_EQ(ParseTrashInfoPath(row.text, path), row.parsed);
    if (row.parsed) {
        EXPECT_EQ(path, row.path);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, TrashInfoParseTest, ::testing::ValuesIn(kInfoRows), RowName());

} // namespace
