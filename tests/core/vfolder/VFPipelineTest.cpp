// SPDX-License-Identifier: GPL-3.0-or-later
// Runs of whole pipelines over real note files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

#include <unistd.h>

#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "search/ParallelNoteScanner.h"
#include "support/OneProcessor.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"
#include "VFolderTestSupport.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

namespace {

// Writes real note files, builds pipelines over them and checks what reaches the end. The
// generator walks the source folder and passes each note to the first stage; the stages pass notes
// on in the order given to Stages, and the store collects what comes through. Run gives back the
// collected display names, while RunPipeline leaves the results to be read from the store. The
// order of a walk depends on the file system, so tests that need it measure it with WalkOrder and
// must not add or remove notes between that and the run they compare.
class VFPipelineTest : public VFolderTest
{
protected:
    // Takes invert before fileNameMode, while Create takes them the other way round. Both are
    // bool, so a mix-up would still compile.
    std::unique_ptr<VFRegexFilter> Find(std::u16string_view pattern, bool includeEncrypted = false,
        bool invert = false, bool fileNameMode = false, PasswordManager* passwords = nullptr)
    {
        auto filter = VFRegexFilter::Create(
            pattern, true, includeEncrypted, fileNameMode, invert, passwords);
        EXPECT_NE(filter, nullptr);
        return filter;
    }

    // The order in which the generator meets the notes below `folder`.
    std::vector<std::u16string> WalkOrder(std::u16string_view folder = u"")
    {
        // Encrypted notes are left out here, so the result can only be compared with pipelines
        // that leave them out as well.
        BuiltPipeline p = BuildPipeline(folder, false, {});
        return Run(*p.head, *p.store);
    }
};

TEST_F(VFPipelineTest, GeneratorToStore_ListsEveryNoteBelowTheFolder)
{
    WriteNote("a.txt", "a");
    WriteNote("sub/b.txt", "b");
    WriteNote("sub/deeper/c.txt", "c");
    // The .chi and .chs files are encrypted notes and appear only when the generator is told to
    // list them. The .tdt and .doc files appear in neither listing.
    WriteNote("secret.chi", "x");
    WriteNote("0123456789012345.chs", "x");
    WriteNote("a.txt.tdt", "\x01\0\0\0\0");
    WriteNote("readme.doc", "not a note");

    BuiltPipeline plain = BuildPipeline(u"", false, {});
    EXPECT_THAT(Run(*plain.head, *plain.store), UnorderedElementsAre(u"a", u"b", u"c"));

    BuiltPipeline all = BuildPipeline(u"", true, {});
    EXPECT_THAT(Run(*all.head, *all.store),
        UnorderedElementsAre(u"a", u"b", u"c", u"secret", u"0123456789012345"));
}

TEST_F(VFPipelineTest, GeneratorToStore_FollowsTheWalkDepthFirst)
{
    WriteNote("x/1.txt", "1");
    WriteNote("x/2.txt", "2");
    WriteNote("y/3.txt", "3");
    WriteNote("4.txt", "4");
    std::vector<std::u16string> order = WalkOrder();
    ASSERT_EQ(order.size(), 4u);
    // A folder's notes arrive together: the walk descends before the next entry.
    auto at = [&order](std::u16string_view n) {
        // Gives the position in the walk; a missing name gives order.size().
        return std::find(order.begin(), order.end(), n) - order.begin();
    };
    // Just the distance is checked, since the order of entries within a folder is up to the file
    // system: 1 and 2 may come either way round, but nothing may come between them.
    EXPECT_EQ(std::abs(at(u"1") - at(u"2")), 1);
}

TEST_F(VFPipelineTest, Notes_CarryPathBelowRootSizeAndTimes)
{
    WriteNote("Work/plan.txt", "12345", 1700000000);
    // One backslash before the name and two behind it; none of them may show up in the path or the
    // URI of the note.
    BuiltPipeline p = BuildPipeline(u"\\Work\\\\", false, {});
    ASSERT_TRUE(RunPipeline(*p.head));
    ASSERT_EQ(p.store->GetCount(), 1u);
    const VFNote& note = *p.store->Results()[0];
    EXPECT_EQ(note.displayName, u"plan");
    EXPECT_EQ(note.note->GetMemoPath(), u"Work\\plan.txt");
    EXPECT_EQ(note.note->GetURI(), u"vellu://default/Work/plan.txt");
    // The size counts the bytes of the file, five for "12345", and the time is the one given to
    // WriteNote, turned into file time.
    EXPECT_EQ(note.size, 5u);
    EXPECT_EQ(FileTimeToU64(note.lastUpdate), UnixSecondsToFileTime(1700000000));
}

TEST_F(VFPipelineTest, SameNameInTwoSubfolders_IsListedTwiceUnderTheSameLabel)
{
    WriteNote("a/memo.txt", "1");
    WriteNote("b/memo.txt", "2");
    // The label is the file name without folder or extension, so the two notes differ only in
    // their paths.
    EXPECT_THAT(WalkOrder(), ElementsAre(u"memo", u"memo"));
}

TEST_F(VFPipelineTest, StartPath_NormalisesLeadingAndTrailingBackslashes)
{
    struct Row
    {
        const char* name;
        std::u16string_view root, folder, expected;
    } rows[] = {
        { "empty folder is the root", u"\\r", u"", u"\\r\\" },
        { "plain folder", u"\\r", u"Work", u"\\r\\Work\\" },
        { "leading backslash", u"\\r", u"\\Work", u"\\r\\Work\\" },
        { "trailing backslashes", u"\\r\\", u"Work\\\\", u"\\r\\Work\\" },
        { "only a backslash", u"\\r", u"\\", u"\\r\\" },
    };
    for (const Row& row : rows)
        EXPECT_EQ(VFDirectoryGenerator::StartPath(row.root, row.folder), row.expected) << row.name;
}

TEST_F(VFPipelineTest, StageOrderMatters_LimitThenSortDiffersFromSortThenLimit)
{
    for (const char* name : { "e", "b", "d", "a", "c", "f" })
        WriteNote(std::string(name) + ".txt", name);
    std::vector<std::u16string> walk = WalkOrder();
    ASSERT_EQ(walk.size(), 6u);

    // The limit takes the first three notes of the walk and the sort then orders just those. A
    // walk of e, b, d, a, c, f gives b, d, e here, but a, b, c when the sort comes first.
    BuiltPipeline limitFirst = BuildPipeline(u"", false,
        Stages(
            std::make_unique<VFLimitFilter>(3), std::make_unique<VFSortFilter>(kSortFileNameAsc)));
    // The expected names are worked out from the measured walk, as no fixed list would hold on
    // each file system.
    std::vector<std::u16string> firstThree(walk.begin(), walk.begin() + 3);
    std::sort(firstThree.begin(), firstThree.end());
    EXPECT_EQ(Run(*limitFirst.head, *limitFirst.store), firstThree);

    // The sort has to see all six notes before it passes any on, so this result does not depend on
    // the walk.
    BuiltPipeline sortFirst = BuildPipeline(u"", false,
        Stages(
            std::make_unique<VFSortFilter>(kSortFileNameAsc), std::make_unique<VFLimitFilter>(3)));
    EXPECT_THAT(Run(*sortFirst.head, *sortFirst.store), ElementsAre(u"a", u"b", u"c"));
}

TEST_F(VFPipelineTest, Limit_ZeroPassesNoneAndNegativePassesAll)
{
    for (const char* name : { "a", "b", "c" })
        WriteNote(std::string(name) + ".txt", name);
    // Three notes exist: 2 cuts one off, 3 is the exact edge, and -1 and -5 show that the sign
    // counts and not the value.
    struct Row
    {
        int32_t number;
        size_t expected;
    } rows[] = { { 0, 0 }, { 2, 2 }, { 3, 3 }, { -1, 3 }, { -5, 3 } };
    for (const Row& row : rows) {
        BuiltPipeline p
            = BuildPipeline(u"", false, Stages(std::make_unique<VFLimitFilter>(row.number)));
        EXPECT_EQ(Run(*p.head, *p.store).size(), row.expected) << "number " << row.number;
    }
}

TEST_F(VFPipelineTest, Limit_CountStartsOverInEveryRun)
{
    for (const char* name : { "a", "b", "c" })
        WriteNote(std::string(name) + ".txt", name);
    BuiltPipeline p = BuildPipeline(u"", false, Stages(std::make_unique<VFLimitFilter>(2)));
    EXPECT_EQ(Run(*p.head, *p.store).size(), 2u);
    // A count carried over from the first run would let none through, and a store that was not
    // emptied would hold four.
    EXPECT_EQ(Run(*p.head, *p.store).size(), 2u);
}

TEST_F(VFPipelineTest, SortByName_IgnoresCaseBothWays)
{
    for (const char* name : { "cherry", "apple", "Banana" })
        WriteNote(std::string(name) + ".txt", name);
    BuiltPipeline asc
        = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortFileNameAsc)));
    // Compared by character code, Banana would come first, since capitals lie before small
    // letters.
    EXPECT_THAT(Run(*asc.head, *asc.store), ElementsAre(u"apple", u"Banana", u"cherry"));
    BuiltPipeline dsc
        = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortFileNameDsc)));
    EXPECT_THAT(Run(*dsc.head, *dsc.store), ElementsAre(u"cherry", u"Banana", u"apple"));
}

// Sizes run against the times: the oldest note has 7 bytes, the middle one 4 and the newest 1. A
// sort that used the wrong key in the right direction would therefore give the reverse order.
TEST_F(VFPipelineTest, SortByLastUpdateAndSize_OrdersByTheKey)
{
    WriteNote("old.txt", "1234567", 1000000000);
    WriteNote("new.txt", "1", 1700000000);
    WriteNote("mid.txt", "1234", 1500000000);
    struct Row
    {
        int32_t function;
        std::vector<std::u16string> expected;
    } rows[] = {
        { kSortLastUpdateAsc, { u"old", u"mid", u"new" } },
        { kSortLastUpdateDsc, { u"new", u"mid", u"old" } },
        { kSortFileSizeAsc, { u"new", u"mid", u"old" } },
        { kSortFileSizeDsc, { u"old", u"mid", u"new" } },
    };
    for (const Row& row : rows) {
        BuiltPipeline p
            = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(row.function)));
        EXPECT_EQ(Run(*p.head, *p.store), row.expected) << "function " << row.function;
    }
}

TEST_F(VFPipelineTest, SortByEqualSize_KeepsBothNotes)
{
    // Both texts are four bytes long. Equal keys must not drop a note; which of the two comes
    // first is left open.
    WriteNote("one.txt", "same");
    WriteNote("two.txt", "size");
    BuiltPipeline p
        = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortFileSizeAsc)));
    EXPECT_THAT(Run(*p.head, *p.store), UnorderedElementsAre(u"one", u"two"));
}

TEST_F(VFPipelineTest, SortWithoutFunction_MakesTheRunFail)
{
    WriteNote("a.txt", "a");
    BuiltPipeline p = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortNone)));
    // Starts as true so that the false below can only come from the run.
    bool ok = true;
    EXPECT_TRUE(Run(*p.head, *p.store, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST_F(VFPipelineTest, Timestamp_PassesStrictlyNewerOrOlderThanTheThreshold)
{
    // Noon on 2024-03-10 (UTC); the threshold of 7 days is noon on 2024-03-03.
    SetTestClock(TestClock { SYSTEMTIME { 2024, 3, 0, 10, 12, 0, 0, 0 }, 0 });
    // The clock stands at 10 March, and seven days back is 3 March at the same hour. The three
    // notes lie one second before, exactly on and one second after this moment.
    const int64_t threshold = 1709467200; // 2024-03-03 12:00:00 UTC
    WriteNote("before.txt", "b", threshold - 1);
    WriteNote("exact.txt", "e", threshold);
    WriteNote("after.txt", "a", threshold + 1);

    BuiltPipeline newer
        = BuildPipeline(u"", false, Stages(std::make_unique<VFTimestampFilter>(7, true)));
    auto* stamp = static_cast<VFTimestampFilter*>(newer.head->GetSuccessor());
    // The threshold is fixed when the filter is made, so the clock has to be set before the
    // pipeline is built.
    EXPECT_EQ(stamp->GetThreshold(), UnixSecondsToFileTime(threshold));
    // The note exactly on the threshold passes in neither direction.
    EXPECT_THAT(Run(*newer.head, *newer.store), ElementsAre(u"after"));
    BuiltPipeline older
        = BuildPipeline(u"", false, Stages(std::make_unique<VFTimestampFilter>(7, false)));
    EXPECT_THAT(Run(*older.head, *older.store), ElementsAre(u"before"));
}

TEST_F(VFPipelineTest, Timestamp_CloneBuiltAWeekAgoKeepsThatDaysThreshold)
{
    SetTestClock(TestClock { SYSTEMTIME { 2024, 3, 0, 10, 12, 0, 0, 0 }, 0 });
    BuiltPipeline original
        = BuildPipeline(u"", false, Stages(std::make_unique<VFTimestampFilter>(7, true)));

    // A week later the unsaved definition is listed again: its clone keeps the old day.
    SetTestClock(TestClock { SYSTEMTIME { 2024, 3, 0, 17, 12, 0, 0, 0 }, 0 });
    // Null at first, so that the check below proves that ClonePipeline filled it in.
    VFStore* store = nullptr;
    std::unique_ptr<VFDirectoryGenerator> copy = original.head->ClonePipeline(store);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(store, original.store);
    WriteNote("five-days-before-the-first-listing.txt", "x", 1709640000); // 2024-03-05
    WriteNote("ten-days-before.txt", "y", 1709208000); // 2024-02-29
    // The clone still counts from 3 March, so the note of 5 March passes and that of 29 February
    // does not. Counted anew from 17 March, the threshold would be 10 March and both would be
    // dropped.
    EXPECT_THAT(Run(*copy, *store), ElementsAre(u"five-days-before-the-first-listing"));

    // A filter made now counts from today.
    BuiltPipeline fresh
        = BuildPipeline(u"", false, Stages(std::make_unique<VFTimestampFilter>(7, true)));
    // This is the control: with its threshold at 10 March, a new filter lets neither note through.
    EXPECT_TRUE(Run(*fresh.head, *fresh.store).empty());
}

TEST_F(VFPipelineTest, Timestamp_HugeDaysStayInsideTheTimeRange)
{
    // A day is 864,000,000,000 steps of 100 ns, so 2147483647 days come to about 1.9e21, far more
    // than 64 bits hold. The result must stop at the end of the range and not wrap; negative days
    // reach forward in time and stop at the upper end.
    EXPECT_EQ(VFTimestampFilter::ComputeThreshold(std::numeric_limits<int32_t>::max()), 0u);
    EXPECT_EQ(VFTimestampFilter::ComputeThreshold(std::numeric_limits<int32_t>::min()), UINT64_MAX);
}

TEST_F(VFPipelineTest, FindFilter_PassesMatchesAndInvertedPassesTheRest)
{
    WriteNote("fruit.txt", "apple pie");
    WriteNote("veg.txt", "carrot");
    BuiltPipeline match = BuildPipeline(u"", false, Stages(Find(u"app")));
    // The pattern is looked for in the text: "app" occurs in "apple pie", not in the name "fruit".
    EXPECT_THAT(Run(*match.head, *match.store), ElementsAre(u"fruit"));
    BuiltPipeline inverted = BuildPipeline(u"", false, Stages(Find(u"app", false, true)));
    EXPECT_THAT(Run(*inverted.head, *inverted.store), ElementsAre(u"veg"));
}

TEST_F(VFPipelineTest, InvertedFindWithoutEncrypted_PassesEveryEncryptedNoteWithoutAsking)
{
    // Its text does contain the word, so the inverted search drops it. The two encrypted notes are
    // not searched, count as not matching and therefore pass.
    WriteNote("plain.txt", "secret word");
    WriteNote("locked.chi", "cipher bytes");
    WriteNote("1234567890123456.chs", "cipher bytes");
    // No prompt is scripted: asking for a password would fail the test.
    BuiltPipeline p = BuildPipeline(u"", true, Stages(Find(u"secret", false, true)));
    EXPECT_THAT(Run(*p.head, *p.store), UnorderedElementsAre(u"locked", u"1234567890123456"));
}

// A note that cannot be read (here: the password prompt cancelled) is left out on its
// own and reported; the readable notes still come through.
TEST_F(VFPipelineTest, FindWhoseNoteCannotBeRead_LeavesItOutAndGoesOn)
{
    ScriptedPasswordPrompt prompt;
    prompt.Cancel();
    // Declared before the pipeline, whose filter gets a pointer to it, so that it is destroyed
    // after the pipeline.
    PasswordManager passwords;
    ASSERT_TRUE(passwords.Init(nullptr, nullptr, nullptr));
    WriteNote("locked.chi", "not a cipher file");
    WriteNote("plain.txt", "plain");
    // The empty pattern matches whatever text can be read, so the one reason for a note to be
    // missing is that it could not be read.
    BuiltPipeline p = BuildPipeline(u"", true, Stages(Find(u"", true, false, false, &passwords)));
    bool ok = false;
    EXPECT_THAT(Run(*p.head, *p.store, &ok), UnorderedElementsAre(u"plain"));
    // One unreadable note does not make the run fail; the caller learns of it from Unreadable(),
    // which holds the file name with its extension and not the display name.
    EXPECT_TRUE(ok);
    EXPECT_EQ(p.store->Unreadable(), std::vector<std::u16string> { u"locked.chi" });
    EXPECT_EQ(prompt.CallCount(), 1);
}

TEST_F(VFPipelineTest, FailedRunLeftovers_AreDroppedByTheNextPrepare)
{
    WriteNote("a.txt", "a");
    WriteNote("b.txt", "b");
    BuiltPipeline p = BuildPipeline(u"", false, Stages(std::make_unique<VFSortFilter>(kSortNone)));
    bool ok = true;
    Run(*p.head, *p.store, &ok);
    ASSERT_FALSE(ok);
    // The same filter is given a function and run again, so anything it still held from the failed
    // run would show up as a second a or b.
    static_cast<VFSortFilter*>(p.head->GetSuccessor())->SetFunction(kSortFileNameAsc);
    EXPECT_THAT(Run(*p.head, *p.store), ElementsAre(u"a", u"b"));
}

TEST_F(VFPipelineTest, GeneratorWithoutSuccessor_Fails)
{
    WriteNote("a.txt", "a");
    // Made by hand, since BuildPipeline would put a store behind the generator.
    VFDirectoryGenerator lone(u"", false);
    EXPECT_FALSE(lone.Run());
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST_F(VFPipelineTest, MissingSourceFolder_GivesAnEmptyResult)
{
    BuiltPipeline p = BuildPipeline(u"no such folder", false, {});
    // Only the empty list is checked here, not whether the run reports success.
    EXPECT_TRUE(Run(*p.head, *p.store).empty());
}

TEST_F(VFPipelineTest, PipelineRunsAgain_SeeingTheFolderAsItIsNow)
{
    WriteNote("a.txt", "a");
    BuiltPipeline p = BuildPipeline(u"", false, {});
    EXPECT_EQ(Run(*p.head, *p.store).size(), 1u);
    WriteNote("b.txt", "b");
    // The folder is walked anew in each run, and the store lets go of the earlier results: two
    // notes, not three.
    EXPECT_EQ(Run(*p.head, *p.store).size(), 2u);
}

} // namespace

namespace {

// Many notes over several folders, so that the readers run well ahead of the walk; on
// one processor the walk's own thread reads them.
TEST_F(VFPipelineTest, FindFilter_OverManyNotes_GivesTheWalkOrderOfTheMatchesWithTheirDetails)
{
    // The number i fixes name, length, time and match of a note, so each result can be checked
    // from its name alone. For n13, 13 % 9 is 4: the text is 13 x and "needle", 19 bytes, with the
    // time 1700000013.
    for (int folder = 0; folder < 6; ++folder) {
        for (int i = 0; i < 60; ++i) {
            std::string name = "f" + std::to_string(folder) + "/n" + std::to_string(i) + ".txt";
            std::string text = std::string(size_t(i), 'x') + (i % 9 == 4 ? "needle" : "hay");
            WriteNote(name, text, 1700000000 + i);
        }
    }
    std::vector<std::u16string> walk = WalkOrder();
    ASSERT_EQ(walk.size(), 360u);
    std::vector<std::u16string> expected;
    for (const auto& name : walk) {
        // Skips the leading n and reads the rest as the number. The same names occur in all six
        // folders, which does no harm, as a match depends on the number alone.
        int i = std::stoi(std::string(name.begin() + 1, name.end()));
        // Seven numbers below 60 fit (4, 13, 22, 31, 40, 49, 58), so 42 of the 360 notes match.
        if (i % 9 == 4)
            expected.push_back(name);
    }
    for (bool invert : { false, true }) {
        for (bool oneProcessor : { false, true }) {
            // Declared outside the if so that it lasts through building and running the pipeline
            // and ends with this turn of the loop.
            std::unique_ptr<OneProcessor> pinned;
            if (oneProcessor)
                pinned = std::make_unique<OneProcessor>();
            BuiltPipeline p = BuildPipeline(u"", false, Stages(Find(u"needle", false, invert)));
            std::vector<std::u16string> found = Run(*p.head, *p.store);
            if (!invert) {
                // Notes may finish reading in another order than they were found; the results must
                // still come in the order of the walk.
                EXPECT_EQ(found, expected);
                for (const auto& note : p.store->Results()) {
                    int i = std::stoi(
                        std::string(note->displayName.begin() + 1, note->displayName.end()));
                    EXPECT_EQ(note->size, size_t(i) + 6);
                    EXPECT_EQ(
                        FileTimeToU64(note->lastUpdate), UnixSecondsToFileTime(1700000000 + i));
                    // A note in the results must have its size and times filled in, however it was
                    // read.
                    EXPECT_FALSE(note->detailsPending);
                    EXPECT_FALSE(note->folder); // results keep no folder open
                }
            } else {
                // The inverted search lets the other 318 through; their number is enough here.
                EXPECT_EQ(found.size(), 360u - expected.size());
            }
        }
    }
}

// A note too large to be read is passed over and named, as a damaged one is; the other
// notes are still searched (a search fails only when memory itself runs out).
TEST_F(VFPipelineTest, FindFilter_NoteTooLargeAmongMany_IsPassedOverAndNamed)
{
    for (int i = 0; i < 100; ++i)
        WriteNote("n" + std::to_string(i) + ".txt", "text");
    // Too large to be read into memory (a sparse file: nothing is written).
    ASSERT_EQ(::truncate((env.HostRoot() + "/n42.txt").c_str(), off_t(1) << 31), 0);
    BuiltPipeline p = BuildPipeline(u"", false, Stages(Find(u"text")));
    EXPECT_TRUE(RunPipeline(*p.head));
    // The run succeeds with one note less, and that note is named exactly once.
    EXPECT_EQ(p.store->GetCount(), 99u);
    EXPECT_EQ(p.store->Unreadable(), std::vector<std::u16string> { u"n42.txt" });
    // A second run of the same pipeline starts afresh.
    ASSERT_EQ(::truncate((env.HostRoot() + "/n42.txt").c_str(), 4), 0);
    // Growing the file only added zeros behind its text, so cutting it to 4 bytes leaves "text"
    // and n42 matches again. Results kept from the first run would make the count 199.
    EXPECT_TRUE(RunPipeline(*p.head));
    EXPECT_EQ(p.store->GetCount(), 100u);
}

// Many small folders three levels deep, small notes and notes large enough to be cut
// into pieces, the word placed across a cut in some: every pattern, cut or read whole,
// lists exactly the notes holding the word before any NUL, in the walk's order.
TEST_F(VFPipelineTest, FindFilter_OverLargeAndSmallNotesInManySmallFolders_ListsWhatEachNoteHolds)
{
    const size_t piece = size_t(ParallelNoteScanner::kPieceBytes);
    // The names can serve as keys because the number made runs on through all folders, giving 144
    // different ones.
    std::map<std::u16string, bool> holds; // display name: whether the word is in its text
    int made = 0;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            for (int c = 0; c < 3; ++c) {
                std::string folder = "a" + std::to_string(a) + "/b" + std::to_string(b) + "/c"
                    + std::to_string(c) + "/";
                for (int n = 0; n < 3; ++n, ++made) {
                    std::string name = "n" + std::to_string(made);
                    bool large = made % 5 == 1;
                    // Large notes are a little over two pieces long or more, each with another
                    // length, so the last piece differs in size from note to note.
                    std::string text(large ? 2 * piece + 777 + size_t(made) * 4099 : 200, 'h');
                    // Breaks the text into lines of 63 letters, which gives a search line by line
                    // places to cut.
                    for (size_t i = 63; i < text.size(); i += 64)
                        text[i] = '\n';
                    bool word = made % 3 != 0;
                    // In a large note the word starts three bytes before one or two whole pieces,
                    // so "nee" lies before that point and "dle" behind it. In a small note it
                    // stands in the second line.
                    size_t at = large ? piece * size_t(1 + made % 2) - 3 : 70;
                    if (word)
                        text.replace(at, 6, "needle");
                    // The text ends at its first NUL: a word after it is not in it.
                    if (made % 7 == 3) {
                        // The NUL comes before the word in both sizes: at half a piece, or at 20
                        // with the word at 70. Note n10 gets the word and then the NUL, so it must
                        // not be found.
                        text[large ? piece / 2 : 20] = '\0';
                        word = false;
                    }
                    WriteNote(folder + name + ".txt", text);
                    holds[std::u16string(name.begin(), name.end())] = word;
                }
            }
        }
    }
    std::vector<std::u16string> walk = WalkOrder();
    ASSERT_EQ(walk.size(), size_t(made));
    std::vector<std::u16string> expected;
    // The expected list follows the measured walk; at() throws if the walk brings a name that was
    // not written.
    for (const auto& name : walk)
        if (holds.at(name))
            expected.push_back(name);
    // Guards against a comparison of nearly empty lists; by the rules above 82 of the 144 notes
    // hold the word.
    ASSERT_GT(expected.size(), 10u);
    // Line by line (cut), and the last one read whole: its class may take a line feed.
    for (const char16_t* pattern : { u"needle", u"ne+dle", u"(pin|needle)", u"need[^x]e" }) {
        // The texts contain no "pin" and no other word starting with "need", so the four patterns
        // must find the same notes, with one processor or several.
        for (bool oneProcessor : { false, true }) {
            std::unique_ptr<OneProcessor> pinned;
            if (oneProcessor)
                pinned = std::make_unique<OneProcessor>();
            BuiltPipeline p = BuildPipeline(u"", false, Stages(Find(pattern)));
            EXPECT_EQ(Run(*p.head, *p.store), expected)
                << std::string(pattern, pattern + std::char_traits<char16_t>::length(pattern))
                << (oneProcessor ? ", one processor" : "");
        }
    }
}

} // namespace
