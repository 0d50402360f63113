// SPDX-License-Identifier: GPL-3.0-or-later
// A save told what the note's file looked like when it was read: another program that
// replaces, rewrites or deletes the file at the last moment (between the window's check and
// the store's rename) never has its file written over, and a save under a new name that
// cannot remove the old file says so.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/FileFault.h"
#include "platform/FileSystem.h"
#include "platform/SecureString.h"
#include "store/NoteFileState.h"
#include "store/NoteFileWriter.h"
#include "store/SaveReport.h"
#include "store/StagingFiles.h"
#include "support/NoteStoreEnvironment.h"

namespace {

// Each test saves a note through Update while a store hook, firing at StoreStep::Place, changes
// that note's file behind the store's back. The state read beforehand goes in through
// SaveReport::expected, and the same report comes back naming any file that was kept or left over.
// The parameterized fixture covers saves that keep the note's name, the second one saves whose new
// first line gives another name. Hook and file fault are set through free functions and outlive a
// test body, so both fixtures undo them in TearDown.
constexpr std::string_view kLoaded = "Alpha\r\nas loaded\r\n";
constexpr std::string_view kOutside = "Alpha\r\nwritten by another program\r\n";
constexpr std::u16string_view kMine = u"Alpha\r\nmy edit\r\n";

// What another program does to the note at the moment the store places the save.
enum class Outside { Nothing, ReplaceByRename, RewriteSameBytes, Delete };

// One outside change and its expected end. An empty keptAs also means that the report names no
// kept file and that the root holds one file instead of two.
struct Row
{
    const char* name;
    std::string note; // relative to the root
    Outside outside;
    bool noSwap; // the file system cannot exchange names
    std::string keptAs; // where the outside text must be afterwards ("": nowhere)
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// Widens char by char, which is right for ASCII only: a byte above 0x7F would not become the
// character it stands for in UTF-8.
std::u16string W(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

class GuardedSaveTest : public ::testing::TestWithParam<Row>
{
protected:
    void SetUp() override
    {
        // This fixture queues no prompt answer, so the .chi row needs its password registered and
        // held before the save.
        store.RegisterFingerprint("pw");
        (void)store.passwords.HoldPassword("pw");
    }
    void TearDown() override
    {
        // TearDown also runs when an ASSERT has left the test body early, so an armed fault cannot
        // reach the next test. If AtPlacement was never called, m_previous is still
        // default-constructed, and that value is installed.
        DisarmFileFault();
        SetStoreFaultHook(m_previous);
    }

    bool Encrypted() const { return GetParam().note.ends_with(".chi"); }
    void WriteNote(const std::string& path, std::string_view text)
    {
        // The extension alone decides whether the text goes to disk encrypted, so the rows can
        // share one test body. Text makes the same choice when reading back.
        if (path.ends_with(".chi"))
            store.WriteEncryptedFile(path, text, "pw");
        else
            store.env.WriteHostFile(path, text);
    }
    std::string Text(const std::string& path) const
    {
        if (!path.ends_with(".chi"))
            return store.env.ReadHostFile(path);
        SecureAString text = store.ReadEncryptedFile(path, "pw");
        // A failed decryption becomes a marker that equals none of the expected texts, so the
        // comparison fails with a readable message.
        return text.IsNull() ? "<unreadable>" : std::string(text.View());
    }

    // Runs `change` once, as the store is about to put the staged file in place.
    void AtPlacement(std::function<void()> change)
    {
        // The flag lives inside the lambda, hence mutable, and is set before change() runs, so a
        // further Place step, even one raised by the change itself, does not repeat it. Returning
        // true lets the store's step go on.
        m_previous = SetStoreFaultHook([change, done = false](StoreStep step) mutable {
            if (step == StoreStep::Place && !done) {
                done = true;
                change();
            }
            return true;
        });
    }

    // Another program's change to the note at `relative`, the way a shell or a sync tool
    // makes it: a file written beside it and renamed over it, or an unlink.
    void ChangeOutside(const std::string& relative, Outside outside)
    {
        std::string target = store.env.HostRoot() + "/" + relative;
        // Written outside the root, so it is never counted among the store's files, and then
        // renamed over the note. The name thus leads to a different file, even when the bytes are
        // the same.
        std::string beside = store.env.HostDir() + "/outside.tmp";
        if (outside == Outside::Delete) {
            std::remove(target.c_str());
            return;
        }
        std::string bytes;
        if (outside == Outside::RewriteSameBytes) {
            bytes = store.env.ReadHostFile(relative);
        } else if (relative.ends_with(".chi")) {
            // WriteEncryptedFile takes a path below the root, so the cipher bytes are made there,
            // read back, and the helper file is removed at once. Left in place, it would be a
            // third file where the test expects two.
            store.WriteEncryptedFile("outside.chi", kOutside, "pw");
            bytes = store.env.ReadHostFile("outside.chi");
            std::remove((store.env.HostRoot() + "/outside.chi").c_str());
        } else {
            bytes = std::string(kOutside);
        }
        std::FILE* f = std::fopen(beside.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        ASSERT_EQ(std::rename(beside.c_str(), target.c_str()), 0);
    }

    NoteStoreEnvironment store;
    StoreFaultHook m_previous;
};

TEST_P(GuardedSaveTest, SaveInPlace_KeepsWhatAnotherProgramPutThereAtTheLastMoment)
{
    const Row& row = GetParam();
    WriteNote(row.note, kLoaded);
    std::u16string fullPath = store.env.DeviceRoot() + u"\\" + W(row.note);
    SecureAString bytes;
    NoteFileState loaded;
    // The state has to be taken before the outside change; read later, it would describe the other
    // program's file and the save would have nothing to notice.
    ASSERT_TRUE(ReadNoteFile(fullPath, bytes, loaded));

    if (row.outside != Outside::Nothing)
        AtPlacement([&] { ChangeOutside(row.note, row.outside); });
    // EINVAL is what Linux gives for a rename with the exchange flag on a file system that does
    // not support it, so these rows make the store place the file another way.
    if (row.noSwap)
        ArmFileFault({ FileCallBit(FileCall::Rename), 1, false, EINVAL });

    SaveReport report;
    report.expected = loaded;
    NoteURI placed;
    std::u16string headline;
    // kMine still begins with "Alpha", so the note keeps its name and the save goes over the
    // existing file; the URI check below confirms it.
    ASSERT_TRUE(store.Store().Update(
        NoteStoreEnvironment::NoteUri(W(row.note)), kMine, placed, headline, &report));
    DisarmFileFault();

    EXPECT_EQ(placed.GetFullURI(), u"vellu://default/" + W(row.note));
    std::u16string mine(kMine);
    EXPECT_EQ(Text(row.note), std::string(mine.begin(), mine.end()));
    if (row.keptAs.empty()) {
        EXPECT_EQ(report.keptOutsideFile, u"");
        EXPECT_EQ(store.env.ListHost().size(), 1u) << "only the saved note";
    } else {
        EXPECT_EQ(report.keptOutsideFile, store.env.DeviceRoot() + u"\\" + W(row.keptAs));
        EXPECT_EQ(Text(row.keptAs), kOutside);
        EXPECT_EQ(store.env.ListHost().size(), 2u) << "the saved note and the kept one";
    }
    EXPECT_EQ(CleanStagingLeftovers(store.env.DeviceRoot()), 0u) << "nothing left staged";
}

// Only a replacement with different text is kept: in the row ReplacedByRename, Alpha.txt ends with
// the saved edit and Alpha(1).txt with the outside text. Same bytes or a deleted file leave no
// foreign text to preserve, so those rows expect a single file. The NoSwap rows expect the same
// results as their partners.
INSTANTIATE_TEST_SUITE_P(Outside, GuardedSaveTest,
    ::testing::Values(Row { "Untouched", "Alpha.txt", Outside::Nothing, false, "" },
        Row { "ReplacedByRename", "Alpha.txt", Outside::ReplaceByRename, false, "Alpha(1).txt" },
        Row {
            "ReplacedByRenameNoSwap", "Alpha.txt", Outside::ReplaceByRename, true, "Alpha(1).txt" },
        Row { "EncryptedReplacedByRename", "Alpha.chi", Outside::ReplaceByRename, false,
            "Alpha(1).chi" },
        Row { "RewrittenWithTheSameBytes", "Alpha.txt", Outside::RewriteSameBytes, false, "" },
        Row { "RewrittenWithTheSameBytesNoSwap", "Alpha.txt", Outside::RewriteSameBytes, true, "" },
        Row { "DeletedJustBefore", "Alpha.txt", Outside::Delete, false, "" },
        Row { "DeletedJustBeforeNoSwap", "Alpha.txt", Outside::Delete, true, "" }),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

class SaveUnderNewNameTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        DisarmFileFault();
        SetStoreFaultHook(m_previous);
    }
    NoteStoreEnvironment store;
    StoreFaultHook m_previous;
};

// The save itself succeeds, as the new text is safely under Beta.txt; the old file that stays
// behind is told only through the report. The injected EACCES arrives there as
// ERROR_ACCESS_DENIED.
TEST_F(SaveUnderNewNameTest, OldFileThatCannotBeDeleted_IsReportedAndStillHoldsTheEarlierText)
{
    store.env.WriteHostFile("Alpha.txt", kLoaded);
    SaveReport report;
    NoteURI placed;
    std::u16string headline;
    // The unlink of the old name is the only one this save makes.
    ArmFileFault({ FileCallBit(FileCall::Unlink), 1, true, EACCES });
    ASSERT_TRUE(store.Store().Update(NoteStoreEnvironment::NoteUri(u"Alpha.txt"),
        u"Beta\r\nrenamed\r\n", placed, headline, &report));
    DisarmFileFault();
    EXPECT_EQ(placed.GetFullURI(), u"vellu://default/Beta.txt");
    EXPECT_EQ(store.env.ReadHostFile("Beta.txt"), "Beta\r\nrenamed\r\n");
    EXPECT_EQ(store.env.ReadHostFile("Alpha.txt"), kLoaded);
    EXPECT_EQ(report.oldFileLeft, store.env.DeviceRoot() + u"\\Alpha.txt");
    EXPECT_EQ(report.oldFileError, ERROR_ACCESS_DENIED);
}

// The new text goes to Beta.txt, so the outside file is in nobody's way and needs no numbered
// copy. It stays at Alpha.txt, and keptOutsideFile names that very path.
TEST_F(SaveUnderNewNameTest, OldFileReplacedByAnotherProgram_StaysAsItsNote)
{
    store.env.WriteHostFile("Alpha.txt", kLoaded);
    SecureAString bytes;
    NoteFileState loaded;
    ASSERT_TRUE(ReadNoteFile(store.env.DeviceRoot() + u"\\Alpha.txt", bytes, loaded));
    std::string target = store.env.HostRoot() + "/Alpha.txt";
    std::string beside = store.env.HostDir() + "/outside.tmp";
    // Place comes before the old file is removed, so the replacement is already there when the
    // store turns to Alpha.txt. Removing it by name alone would destroy the other program's text.
    m_previous = SetStoreFaultHook([&, done = false](StoreStep step) mutable {
        if (step == StoreStep::Place && !done) {
            done = true;
            std::FILE* f = std::fopen(beside.c_str(), "wb");
            std::fwrite(kOutside.data(), 1, kOutside.size(), f);
            std::fclose(f);
            EXPECT_EQ(std::rename(beside.c_str(), target.c_str()), 0);
        }
        return true;
    });
    SaveReport report;
    report.expected = loaded;
    NoteURI placed;
    std::u16string headline;
    ASSERT_TRUE(store.Store().Update(NoteStoreEnvironment::NoteUri(u"Alpha.txt"),
        u"Beta\r\nrenamed\r\n", placed, headline, &report));
    EXPECT_EQ(store.env.ReadHostFile("Beta.txt"), "Beta\r\nrenamed\r\n");
    EXPECT_EQ(store.env.ReadHostFile("Alpha.txt"), kOutside);
    EXPECT_EQ(report.keptOutsideFile, store.env.DeviceRoot() + u"\\Alpha.txt");
    // The old name was left on purpose, not because a delete failed, so this field stays empty.
    EXPECT_EQ(report.oldFileLeft, u"");
}

} // namespace
