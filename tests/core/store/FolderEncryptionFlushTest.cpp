// SPDX-License-Identifier: GPL-3.0-or-later
// Encrypting or decrypting a folder flushes each new file before it takes its name and
// each folder once after its new names, and only then removes (wipes) the old files:
// a crash at any moment leaves every note as its whole old file or its whole new one.
// Every flush and every write step is watched as it happens, with the files on disk.
#include <gtest/gtest.h>

#include <set>

#include "platform/FileSystem.h"
#include "store/NoteFileWriter.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

struct NoteCase
{
    std::string oldPath; // below the root
    std::string newPath;
    std::string text;
};

struct DirectionRow
{
    const char* name;
    bool encrypt;
};
VELLU_PRINTABLE_ROW(DirectionRow)

class FolderEncryptionFlushTest : public ::testing::TestWithParam<DirectionRow>
{
protected:
    void SetUp() override
    {
        bool encrypt = GetParam().encrypt;
        const char* from = encrypt ? ".txt" : ".chi";
        const char* to = encrypt ? ".chi" : ".txt";
        for (int i = 0; i < 9; ++i) {
            std::string folder = i < 6 ? "f/" : "f/sub/";
            std::string headline = "Headline " + std::to_string(i);
            NoteCase note { folder + "n" + std::to_string(i) + from, folder + headline + to,
                headline + "\r\nbody of note " + std::to_string(i) + "\r\n" };
            if (encrypt)
                store.env.WriteHostFile(note.oldPath, note.text);
            else
                store.WriteEncryptedFile(note.oldPath, note.text, "pw");
            notes.push_back(std::move(note));
        }
        store.prompt.Answer(u"pw");
    }

    std::string Host(const std::string& relative) const
    {
        return store.env.HostRoot() + "/" + relative;
    }

    static std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

    // Called at every flush and every write step: the durability rules hold right now.
    void Check(const std::string& flushed)
    {
        for (Tracked& note : tracked) {
            if (!note.named && store.env.HostExists(note.file->newPath)) {
                note.named = true;
                EXPECT_TRUE(note.contentFlushed)
                    << note.file->newPath << " took its name before its content was flushed";
            }
            if (note.named && flushed == Host(FolderOf(note.file->newPath)))
                note.nameFlushed = true;
            if (!store.env.HostExists(note.file->oldPath)) {
                EXPECT_TRUE(note.nameFlushed) << note.file->oldPath << " left before "
                                              << note.file->newPath << " was durable";
            }
        }
    }

    void OnFlush(const std::string& hostPath)
    {
        if (hostPath.compare(0, store.env.HostRoot().size(), store.env.HostRoot()) == 0)
            ++storeFlushes;
        for (Tracked& note : tracked)
            if (hostPath == Host(note.file->newPath) + ".tmp")
                note.contentFlushed = true;
        Check(hostPath);
    }

    struct Tracked
    {
        const NoteCase* file;
        bool contentFlushed = false;
        bool named = false;
        bool nameFlushed = false;
    };

    NoteStoreEnvironment store;
    std::vector<NoteCase> notes;
    std::vector<Tracked> tracked;
    int storeFlushes = 0;
};

TEST_P(FolderEncryptionFlushTest, NewFilesDurableBeforeOldOnesGo_TwoFlushesPerNote)
{
    for (const NoteCase& note : notes)
        tracked.push_back({ &note });
    FlushObserver previousObserver
        = SetFlushObserver([this](const std::string& hostPath) { OnFlush(hostPath); });
    StoreFaultHook previousHook = SetStoreFaultHook([this](StoreStep) {
        Check({});
        return true;
    });
    URIOption option(URIOption::kEncryption);
    option.isEncrypted = GetParam().encrypt;
    bool done = store.Store().SetOption(NoteStoreEnvironment::Uri(u"vellu://default/f/"), option);
    SetFlushObserver(previousObserver);
    SetStoreFaultHook(previousHook);
    ASSERT_TRUE(done);

    for (const NoteCase& note : notes) {
        EXPECT_FALSE(store.env.HostExists(note.oldPath)) << note.oldPath;
        if (GetParam().encrypt)
            EXPECT_EQ(store.ReadEncryptedFile(note.newPath, "pw").View(), note.text);
        else
            EXPECT_EQ(store.env.ReadHostFile(note.newPath), note.text);
    }
    for (const Tracked& note : tracked)
        EXPECT_TRUE(note.nameFlushed) << note.file->newPath;
    // Per note its new file and the wipe of its old one; per folder one flush.
    const int folders = 2;
    EXPECT_LE(storeFlushes, 2 * int(notes.size()) + folders);
}

const DirectionRow kDirections[] = { { "Encrypt", true }, { "Decrypt", false } };

INSTANTIATE_TEST_SUITE_P(Directions, FolderEncryptionFlushTest, ::testing::ValuesIn(kDirections),
    [](const ::testing::TestParamInfo<DirectionRow>& row) { return std::string(row.param.name); });

} // namespace
