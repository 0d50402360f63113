// SPDX-License-Identifier: GPL-3.0-or-later
// Saving notes through the repository: in place or under a new name, and never losing
// the old content when the write fails.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

// Names each case of a table after its row.
struct RowName
{
    // A template because GoogleTest passes its own parameter info type, which differs for each row
    // type; the row itself is in its param member.
    template <typename Info> std::string operator()(const Info& row) const
    {
        return row.param.name;
    }
};

class RepositoryUpdateTest : public ::testing::Test
{
protected:
    // Both outputs are cleared first, so a value checked after the call can't be left over from an
    // earlier save in the same test.
    bool Update(std::u16string_view path, std::u16string_view text)
    {
        newURI = NoteURI();
        headline.clear();
        return store.Store().Update(NoteStoreEnvironment::NoteUri(path), text, newURI, headline);
    }

    NoteStoreEnvironment store;
    NoteURI newURI;
    std::u16string headline;
};

// Fails the n-th write call of a note save, as a full disk would.
class FailNthWrite
{
public:
    // The hook captures this object and counts through it, so it must not stay installed longer
    // than the object lives. The hook that was there before is kept for the destructor.
    explicit FailNthWrite(int n)
        : m_previous(SetStoreFaultHook([this, n](StoreStep step) {
            // Other steps pass without being counted, because the count goes up only once the step
            // is known to be a write. With n = 2 the first write passes, the second fails and the
            // third passes again, so clean-up after the failure isn't blocked.
            if (step != StoreStep::Write || ++m_writes != n)
                return true;
            // No real system call fails here, so the hook sets the error code that the tests read
            // after the save.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }))
    { }
    // Putting the old hook back ends the fault at the close of the scope, so later saves in the
    // same test write normally.
    ~FailNthWrite() { SetStoreFaultHook(m_previous); }

private:
    int m_writes = 0;
    StoreFaultHook m_previous;
};

// The old file's stem is weighed against the first line of the new text. For "idea(2).txt" both
// "idea" and "idea(7)" count as the same headline, so the file keeps its name, while "Plan"
// against "plan" is a change and renames it.
struct RenameRow
{
    const char* name;
    // Passed as the first value of RepositoryOptions; 1 keeps the file name whatever the first
    // line says.
    uint32_t keepTitle;
    const char* oldFile;
    const char16_t* text;
    const char* expectedFile;
    // In these rows it is the stem of the resulting file and not the first line of the text:
    // "idea" saved to "idea(2).txt" reports "idea(2)".
    const char16_t* expectedHeadline;
};
VELLU_PRINTABLE_ROW(RenameRow)

const RenameRow kRenameRows[] = {
    { "NewHeadlineRenames", 0, "plan.txt", u"plan B\r\nmore", "plan B.txt", u"plan B" },
    { "KeepTitleRewritesInPlace", 1, "plan.txt", u"plan B\r\nmore", "plan.txt", u"plan" },
    { "SameHeadlineKeepsFile", 0, "plan.txt", u"plan\r\nchanged body", "plan.txt", u"plan" },
    { "NumberedNameKeepsFileForStem", 0, "idea(2).txt", u"idea\r\nx", "idea(2).txt", u"idea(2)" },
    { "OtherNumberKeepsFile", 0, "idea(2).txt", u"idea(7)\r\nx", "idea(2).txt", u"idea(2)" },
    { "HeadlineCaseChangeRenames", 0, "plan.txt", u"Plan\r\nx", "Plan.txt", u"Plan" },
};

class RepositoryUpdateRenameTest : public RepositoryUpdateTest,
                                   public ::testing::WithParamInterface<RenameRow>
{
};

TEST_P(RepositoryUpdateRenameTest, Update_NamesFileAfterHeadlineUnlessKept)
{
    const RenameRow& row = GetParam();
    store.Reopen(RepositoryOptions { row.keepTitle, 0, 0 });
    store.env.WriteHostFile(std::string("d/") + row.oldFile, "old");
    std::u16string oldName = U16(row.oldFile);
    ASSERT_TRUE(Update(u"d/" + oldName, row.text));
    // The whole folder is compared, so an old file left beside the renamed one fails the test.
    EXPECT_EQ(store.env.ListHost("d"), std::vector<std::string> { row.expectedFile });
    EXPECT_EQ(store.env.ReadHostFile(std::string("d/") + row.expectedFile), Utf8(row.text));
    EXPECT_EQ(newURI.GetFullURI(), u"vellu://default/d/" + U16(row.expectedFile));
    EXPECT_EQ(headline, row.expectedHeadline);
}

INSTANTIATE_TEST_SUITE_P(
    Headlines, RepositoryUpdateRenameTest, ::testing::ValuesIn(kRenameRows), RowName());

// The wanted name B.txt belongs to another note, so the save moves on to B(1).txt. The headline
// returned carries the number too, which keeps it in step with the file.
TEST_F(RepositoryUpdateTest, Update_RenameTakesFreeNumberedName)
{
    store.env.WriteHostFile("plan.txt", "old");
    store.env.WriteHostFile("B.txt", "taken");
    ASSERT_TRUE(Update(u"plan.txt", u"B"));
    EXPECT_EQ(store.env.ListHost(), (std::vector<std::string> { "B(1).txt", "B.txt" }));
    EXPECT_EQ(headline, u"B(1)");
    EXPECT_EQ(store.env.ReadHostFile("B.txt"), "taken");
}

TEST_F(RepositoryUpdateTest, Update_RenameMovesCaretFileWhenKeepCaretIsOn)
{
    // The second option is the one that keeps the caret; the title option stays 0 so that the new
    // first line does rename the note.
    store.Reopen(RepositoryOptions { 0, 1, 0 });
    store.env.WriteHostFile("plan.txt", "plan");
    store.env.WriteHostFile("plan.txt.tdt", std::string("\x01\x03\0\0\0", 5));
    ASSERT_TRUE(Update(u"plan.txt", u"next"));
    // A full listing shows that the caret file was moved and not copied, since no plan.txt.tdt
    // remains.
    EXPECT_EQ(store.env.ListHost(), (std::vector<std::string> { "next.txt", "next.txt.tdt" }));
}

// With no file at the path there is nothing to back up or rename, and Update still succeeds by
// creating it.
TEST_F(RepositoryUpdateTest, Update_FirstSaveOfNewNoteCreatesFile)
{
    ASSERT_TRUE(Update(u"fresh.txt", u"fresh\r\nbody"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "fresh.txt" });
    EXPECT_EQ(store.env.ReadHostFile("fresh.txt"), "fresh\r\nbody");
}

// A new note's free name taken by another writer before the first save: that writer's
// file stays as it is, and the note takes the next free name.
TEST_F(RepositoryUpdateTest, Create_NewNoteWhoseNameWasTakenMeanwhile_TakesTheNextName)
{
    store.env.WriteHostFile("fresh.txt", "fresh\r\nwritten by another program");
    ASSERT_TRUE(store.Store().Create(
        NoteStoreEnvironment::NoteUri(u"fresh.txt"), u"fresh\r\nmine", newURI, headline));
    EXPECT_EQ(store.env.ListHost(), (std::vector<std::string> { "fresh(1).txt", "fresh.txt" }));
    EXPECT_EQ(store.env.ReadHostFile("fresh.txt"), "fresh\r\nwritten by another program");
    EXPECT_EQ(store.env.ReadHostFile("fresh(1).txt"), "fresh\r\nmine");
    EXPECT_EQ(newURI.GetFullURI(), u"vellu://default/fresh(1).txt");
    EXPECT_EQ(headline, u"fresh(1)");
}

// The first line changes completely, yet the URI stays the same. The headline then comes from the
// text, because the digits of the file name say nothing about the note.
TEST_F(RepositoryUpdateTest, Update_RandomNamedNoteIsNeverRenamed)
{
    store.WriteEncryptedFile("1111222233334444.chs", "old first\r\nline", "pw");
    store.prompt.Answer(u"pw");
    ASSERT_TRUE(Update(u"1111222233334444.chs", u"completely different\r\ntext"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "1111222233334444.chs" });
    EXPECT_EQ(newURI.GetFullURI(), u"vellu://default/1111222233334444.chs");
    EXPECT_EQ(headline, u"completely different");
    EXPECT_EQ(store.ReadEncryptedFile("1111222233334444.chs", "pw").View(),
        "completely different\r\ntext");
}

// Unlike the note with the all-digit name, this one takes its file name from the first line, and
// the extension has to survive the rename. Reading it back with the same password shows that the
// new file is encrypted as well.
TEST_F(RepositoryUpdateTest, Update_EncryptedTitledNoteIsRenamedAndStaysEncrypted)
{
    store.WriteEncryptedFile("plan.chi", "plan", "pw");
    store.prompt.Answer(u"pw");
    ASSERT_TRUE(Update(u"plan.chi", u"secret plan"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "secret plan.chi" });
    EXPECT_EQ(store.ReadEncryptedFile("secret plan.chi", "pw").View(), "secret plan");
}

TEST_F(RepositoryUpdateTest, Update_ConvertsTextToCodePage)
{
    store.env.SetCodePage("CP1252");
    store.env.WriteHostFile("n.txt", "n");
    ASSERT_TRUE(Update(u"n.txt", u"n\r\ncaf\u00e9"));
    // In CP1252 the accented letter is the single byte E9; text saved as UTF-8 would have two
    // bytes here.
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "n\r\ncaf\xe9");
}

// The parameter is the number of the write call that fails.
class RepositoryUpdateFailureTest : public RepositoryUpdateTest,
                                    public ::testing::WithParamInterface<int>
{
};

// A content of several write calls; each one in turn fails.
TEST_P(RepositoryUpdateFailureTest, SaveInPlace_RestoresOldContentWhenWriteFails)
{
    // Well over a few bytes long, so that a restore which brings back only the beginning is
    // noticed.
    std::string oldContent = "keep\r\n" + std::string(100000, 'o');
    store.env.WriteHostFile("keep.txt", oldContent);
    // The first line equals the file's stem, which keeps the save in place. The text is three
    // chunks plus the six bytes of "keep" and its line end, so it takes four writes of at most one
    // chunk.
    std::u16string text = u"keep\r\n" + std::u16string(3 * NoteFileWriter::kChunkBytes, u'n');
    {
        FailNthWrite failure(GetParam());
        EXPECT_FALSE(Update(u"keep.txt", text));
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }
    // The listing also proves that no backup file is left behind once the old content is back.
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "keep.txt" });
    EXPECT_EQ(store.env.ReadHostFile("keep.txt"), oldContent);
}

TEST_P(RepositoryUpdateFailureTest, SaveWithNewName_KeepsOldNoteWhenWriteFails)
{
    store.env.WriteHostFile("old.txt", "old\r\ncontent");
    // The first line differs from the stem "old", so this save goes to a new file and the old one
    // must stay until that is complete.
    std::u16string text = u"new\r\n" + std::u16string(3 * NoteFileWriter::kChunkBytes, u'n');
    {
        FailNthWrite failure(GetParam());
        EXPECT_FALSE(Update(u"old.txt", text));
    }
    // A partly written new.txt would show up here.
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "old.txt" });
    EXPECT_EQ(store.env.ReadHostFile("old.txt"), "old\r\ncontent");
}

// Four matches the number of writes the test texts need. A higher number would never be reached,
// the save would succeed and the tests would fail, so change it together with the text length.
INSTANTIATE_TEST_SUITE_P(EachWrite, RepositoryUpdateFailureTest, ::testing::Values(1, 2, 3, 4));

// The leftover .tmp holds the only complete copy, as after a save that was cut short. Backing up
// the half-written note over it would lose that copy, so it must survive until a new save has gone
// through.
TEST_F(RepositoryUpdateTest, SaveInPlace_KeepsLeftoverBackupUntilNoteIsWritten)
{
    store.env.WriteHostFile("n.txt", "half written");
    store.env.WriteHostFile("n.txt.tmp", "complete old content");
    {
        FailNthWrite failure(1);
        EXPECT_FALSE(Update(u"n.txt", u"n\r\nnew"));
    }
    EXPECT_EQ(store.env.ReadHostFile("n.txt.tmp"), "complete old content");
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "half written");

    // The fault is gone by now, so this save completes, and only then may the backup disappear.
    ASSERT_TRUE(Update(u"n.txt", u"n\r\nnew"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "n.txt" });
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "n\r\nnew");
}

TEST_F(RepositoryUpdateTest, SaveInPlace_LeavesNoBackupAfterSuccess)
{
    store.env.WriteHostFile("n.txt", "n");
    ASSERT_TRUE(Update(u"n.txt", u"n\r\nsecond"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "n.txt" });
}

// The two texts take different routes: "ro" equals the stem and is saved in place, while "renamed"
// would create a new file and remove the old one. The second route never writes to the protected
// file, so it needs the refusal just as much.
TEST_F(RepositoryUpdateTest, Update_RefusesReadOnlyNoteInPlaceAndUnderNewName)
{
    store.env.WriteHostFile("ro.txt", "ro");
    ASSERT_TRUE(SetFileAttributes(store.env.DeviceRoot() + u"\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(Update(u"ro.txt", u"ro\r\nchanged"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(Update(u"ro.txt", u"renamed\r\nchanged"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(store.env.ReadHostFile("ro.txt"), "ro");
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "ro.txt" });
}

// A trailing slash names a folder and .doc isn't a kind of note the store writes. The empty
// listing shows that neither call created anything before it failed.
TEST_F(RepositoryUpdateTest, Update_FailsForFolderOrUnknownKind)
{
    EXPECT_FALSE(
        store.Store().Update(NoteStoreEnvironment::NoteUri(u"dir/"), u"x", newURI, headline));
    EXPECT_FALSE(
        store.Store().Update(NoteStoreEnvironment::NoteUri(u"a.doc"), u"x", newURI, headline));
    EXPECT_TRUE(store.env.ListHost().empty());
}

TEST_F(RepositoryUpdateTest, Update_CancelledPasswordLeavesEncryptedNote)
{
    store.WriteEncryptedFile("plan.chi", "plan", "pw");
    // The raw bytes are kept rather than the decrypted text, so that even a rewrite with the same
    // content would be likely to show.
    std::string before = store.env.ReadHostFile("plan.chi");
    store.prompt.Cancel();
    EXPECT_FALSE(Update(u"plan.chi", u"plan\r\nnew"));
    EXPECT_EQ(store.env.ListHost(), std::vector<std::string> { "plan.chi" });
    EXPECT_EQ(store.env.ReadHostFile("plan.chi"), before);
}

} // namespace
