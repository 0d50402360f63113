// SPDX-License-Identifier: GPL-3.0-or-later
// The staged note writer: every failing step leaves the target as it was and no staging
// file behind, and leftovers of an interrupted write survive until a write succeeds.
#include <gtest/gtest.h>

#include "platform/FileSystem.h"
#include "platform/LastError.h"
#include "store/NoteFileWriter.h"
#include "store/PlainMemoNote.h"
#include "support/NoteStoreEnvironment.h"
#include "support/PrintRow.h"

namespace {

using Names = std::vector<std::string>;

class NoteFileWriterTest : public ::testing::Test
{
protected:
    std::u16string Path(std::u16string_view name) const
    {
        return store.env.DeviceRoot() + u"\\" + std::u16string(name);
    }

    // For Replace the target goes in a second time and the last flag is true; for CreateNew that
    // view is empty and the flag false. Both follow from placement alone, so a test can't pass a
    // combination that disagrees.
    bool Place(
        std::u16string_view name, std::string_view bytes, NoteFileWriter::Placement placement)
    {
        PlainMemoNote note;
        std::u16string target = Path(name);
        bool replace = placement == NoteFileWriter::Placement::Replace;
        return NoteFileWriter::Place(note, &store.passwords, bytes, target, placement,
            replace ? std::u16string_view(target) : std::u16string_view(), replace);
    }

    NoteStoreEnvironment store;
};

// Makes one store step fail for as long as the object lives. The destructor puts the earlier hook
// back, so the fault doesn't leak into later tests even when an assertion leaves the test early.
class FailStep
{
public:
    // The hook outlives this constructor, so the lambda copies the step instead of referring to
    // the parameter.
    explicit FailStep(StoreStep failing)
        : m_previous(SetStoreFaultHook([failing](StoreStep step) {
            if (step != failing)
                return true;
            // The hook sets the error itself before it refuses the step. The Replace test then
            // expects this same code from Place, so the cleanup after a failure must not overwrite
            // it.
            SetLastError(ERROR_DISK_FULL);
            return false;
        }))
    { }
    ~FailStep() { SetStoreFaultHook(m_previous); }

private:
    StoreFaultHook m_previous;
};

struct StepRow
{
    const char* name;
    StoreStep step;
};
VELLU_PRINTABLE_ROW(StepRow)

const StepRow kStepRows[] = {
    { "Seed", StoreStep::Seed },
    { "Write", StoreStep::Write },
    { "Truncate", StoreStep::Truncate },
    { "Flush", StoreStep::Flush },
    { "Place", StoreStep::Place },
};

class NoteFileWriterStepTest : public NoteFileWriterTest,
                               public ::testing::WithParamInterface<StepRow>
{
};

TEST_P(NoteFileWriterStepTest, Replace_FailedStepLeavesOldContentAndNoStagingFile)
{
    store.env.WriteHostFile("n.txt", "old content");
    {
        FailStep failure(GetParam().step);
        EXPECT_FALSE(Place(u"n.txt", "new", NoteFileWriter::Placement::Replace));
        // Read inside the block, before the hook is swapped back and the listing below runs, as
        // either could change the last error.
        EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    }
    // The listing is compared whole, so a forgotten staging file fails the test as surely as a
    // missing note.
    EXPECT_EQ(store.env.ListHost(), Names { "n.txt" });
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "old content");
}

TEST_P(NoteFileWriterStepTest, CreateNew_FailedStepCreatesNothing)
{
    FailStep failure(GetParam().step);
    bool placed = Place(u"n.txt", "new", NoteFileWriter::Placement::CreateNew);
    // Nothing is seeded for a new file, so a failing seed step is never reached.
    EXPECT_EQ(placed, GetParam().step == StoreStep::Seed);
    EXPECT_EQ(store.env.ListHost(), placed ? Names { "n.txt" } : Names {});
}

INSTANTIATE_TEST_SUITE_P(Steps, NoteFileWriterStepTest, ::testing::ValuesIn(kStepRows),
    [](const ::testing::TestParamInfo<StepRow>& row) { return std::string(row.param.name); });

TEST_F(NoteFileWriterTest, CreateNew_RefusesExistingTarget)
{
    store.env.WriteHostFile("n.txt", "mine");
    EXPECT_FALSE(Place(u"n.txt", "other", NoteFileWriter::Placement::CreateNew));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "mine");
}

TEST_F(NoteFileWriterTest, Replace_StagesBesideLeftoversAndRemovesThemAfterSuccess)
{
    store.env.WriteHostFile("n.txt", "current");
    store.env.WriteHostFile("n.txt.tmp", "leftover backup");
    store.env.WriteHostFile("n.txt.1.tmp", "leftover staging");
    // The hook lets each step pass and only looks at the folder in the middle of the write. Two
    // staging names are taken, so the new content is expected under the next number, n.txt.2.tmp.
    StoreFaultHook previous = SetStoreFaultHook([this](StoreStep step) {
        if (step == StoreStep::Place) {
            // Before the new content takes the note's place, the leftovers are intact.
            EXPECT_EQ(store.env.ReadHostFile("n.txt.tmp"), "leftover backup");
            EXPECT_EQ(store.env.ReadHostFile("n.txt.1.tmp"), "leftover staging");
            EXPECT_EQ(store.env.ReadHostFile("n.txt.2.tmp"), "fresh");
        }
        return true;
    });
    EXPECT_TRUE(Place(u"n.txt", "fresh", NoteFileWriter::Placement::Replace));
    // Must happen before the test ends: the hook holds this fixture's address.
    SetStoreFaultHook(previous);
    EXPECT_EQ(store.env.ListHost(), Names { "n.txt" });
    EXPECT_EQ(store.env.ReadHostFile("n.txt"), "fresh");
}

TEST_F(NoteFileWriterTest, WriteWhole_SplitsLongContentIntoChunks)
{
    int writes = 0;
    StoreFaultHook previous = SetStoreFaultHook([&writes](StoreStep step) {
        // The comparison adds 1 for a Write step and 0 for others.
        writes += step == StoreStep::Write;
        return true;
    });
    // Two full chunks and one byte over, so the last chunk is as short as it can be. With chunks
    // of 4 bytes this would be 9 bytes, written as 4, 4 and 1.
    std::string content(2 * NoteFileWriter::kChunkBytes + 1, 'c');
    EXPECT_TRUE(NoteFileWriter::WriteWhole(Path(u"big.txt"), content));
    SetStoreFaultHook(previous);
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(store.env.ReadHostFile("big.txt"), content);
}

} // namespace
