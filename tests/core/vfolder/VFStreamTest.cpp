// SPDX-License-Identifier: GPL-3.0-or-later
// The stages one by one: list texts, cloning, editing through the dialog hooks, chain
// surgery.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "messages/Notice.h"
#include "platform/LastError.h"
#include "vfolder/FilterValues.h"
#include "vfolder/VFLimitFilter.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFSortFilter.h"
#include "vfolder/VFTimestampFilter.h"
#include "VFolderTestSupport.h"

using ::testing::ElementsAre;

namespace {

// Exercises the pipeline stages of virtual folders, first one at a time and then linked into
// chains. A chain starts at a VFDirectoryGenerator, and each stage owns the one behind it, so a
// test that wants to look at a stage after handing it over must keep a raw pointer. Condition()
// fetches the list text of a stage that has one, while the chain's two ends are asked directly
// because they answer false. Tests that send notes through a chain write them below the fixture's
// root first, since the generator finds them there.
class VFStreamTest : public VFolderTest
{
protected:
    static std::u16string Condition(const VFStream& stage)
    {
        // EXPECT_TRUE records a failure without leaving the function, so a stage that refuses
        // still gives back whatever the call left in the text.
        std::u16string text;
        EXPECT_TRUE(stage.GetCondition(text));
        return text;
    }
};

TEST_F(VFStreamTest, FilterTypesAndConditions_ComeFromTheMessageTable)
{
    auto grep = VFRegexFilter::Create(u"to.?do", false, false, false, false, nullptr);
    ASSERT_NE(grep, nullptr);
    EXPECT_EQ(grep->GetFilterType(), u"Find");
    EXPECT_EQ(Condition(*grep), u"to.?do");

    VFLimitFilter limit(12);
    EXPECT_EQ(limit.GetFilterType(), u"Num of items");
    EXPECT_EQ(Condition(limit), u"12 item(s)");

    VFTimestampFilter newer(3, true);
    EXPECT_EQ(newer.GetFilterType(), u"Last update");
    EXPECT_EQ(Condition(newer), u"Newer than 3 day before");
    VFTimestampFilter older(30, false);
    EXPECT_EQ(Condition(older), u"Older than 30 day before");

    struct Row
    {
        int32_t function;
        std::u16string_view text;
    } rows[] = {
        { kSortFileNameAsc, u"Dictionary order" },
        { kSortFileNameDsc, u"Reverse dic order" },
        { kSortLastUpdateAsc, u"Old order of last update" },
        { kSortLastUpdateDsc, u"New order of last update" },
        { kSortCreateDateAsc, u"Old order of create date" },
        { kSortCreateDateDsc, u"New order of create date" },
        { kSortFileSizeAsc, u"Asc order of file size" },
        { kSortFileSizeDsc, u"Dsc order of file size" },
    };
    for (const Row& row : rows) {
        VFSortFilter sort(row.function);
        EXPECT_EQ(sort.GetFilterType(), u"Sort");
        EXPECT_EQ(Condition(sort), row.text);
    }

    // Generator and store are the ends of a chain and not filters, so they have no type and
    // GetCondition answers false.
    VFDirectoryGenerator generator(u"", false);
    VFStore store;
    std::u16string unused;
    EXPECT_FALSE(generator.GetFilterType().has_value());
    EXPECT_FALSE(generator.GetCondition(unused));
    EXPECT_FALSE(store.GetFilterType().has_value());
    EXPECT_FALSE(store.GetCondition(unused));
}

TEST_F(VFStreamTest, SortFunctionNames_MatchWithoutCase)
{
    EXPECT_EQ(SortFunctionFromName(u"filename_asc"), kSortFileNameAsc);
    EXPECT_EQ(SortFunctionFromName(u"FILESIZE_DSC"), kSortFileSizeDsc);
    EXPECT_EQ(SortFunctionFromName(u"CreateDate_Asc"), kSortCreateDateAsc);
    // The whole name has to match: without "_asc" or "_dsc" there is no direction and the lookup
    // gives no value.
    EXPECT_FALSE(SortFunctionFromName(u"filename").has_value());
    EXPECT_EQ(SortFunctionName(kSortLastUpdateDsc), u"lastupdate_dsc");
    // A number that stands for no sort function gives an empty name, which a caller has to check
    // before using it.
    EXPECT_TRUE(SortFunctionName(0).empty());
    EXPECT_TRUE(SortFunctionName(9).empty());
}

TEST_F(VFStreamTest, Clone_CopiesEveryStageAndReportsTheNewStore)
{
    // All flags are true here, so one that is lost in copying shows up as false.
    BuiltPipeline p = BuildPipeline(u"Work", true,
        Stages(VFRegexFilter::Create(u"x", true, true, true, true, nullptr),
            std::make_unique<VFLimitFilter>(4), std::make_unique<VFSortFilter>(kSortFileSizeDsc)));
    // ClonePipeline returns only the head of the copy; the store at its far end comes back through
    // this reference.
    VFStore* store = nullptr;
    std::unique_ptr<VFDirectoryGenerator> copy = p.head->ClonePipeline(store);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetFolder(), u"Work");
    EXPECT_TRUE(copy->IsCheckEncrypt());
    auto* grep = dynamic_cast<VFRegexFilter*>(copy->GetSuccessor());
    ASSERT_NE(grep, nullptr);
    EXPECT_NE(grep, p.head->GetSuccessor());
    EXPECT_EQ(grep->GetPattern(), u"x");
    EXPECT_TRUE(grep->IsCaseSensitive() && grep->IsFileNameMode() && grep->IsNot()
        && grep->IsIncludeEncrypted());
    auto* limit = dynamic_cast<VFLimitFilter*>(grep->GetSuccessor());
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->GetNumber(), 4);
    auto* sort = dynamic_cast<VFSortFilter*>(limit->GetSuccessor());
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->GetFunction(), kSortFileSizeDsc);
    // The reported store must be the very object that ends the copied chain and must differ from
    // the source's store, or the copy's results would be looked up in the wrong place.
    EXPECT_EQ(sort->GetSuccessor(), store);
    EXPECT_NE(store, p.store);
}

TEST_F(VFStreamTest, EditedValues_AreStoredAndTheFindEngineIsMadeAnew)
{
    auto grep = VFRegexFilter::Create(u"old", true, true, true, false, nullptr);
    FindFilterValues values;
    values.pattern = u"new";
    values.hasPattern = true;
    values.caseSensitive = false;
    values.includeEncrypted = true;
    values.fileNameMode = true;
    ASSERT_TRUE(grep->SetValues(values));
    EXPECT_EQ(grep->GetPattern(), u"new");
    EXPECT_FALSE(grep->IsCaseSensitive());
    EXPECT_TRUE(grep->IsIncludeEncrypted());
    // The engine is built from the pattern and kept beside it. Were it not rebuilt, the filter
    // would show "new" and go on searching for "old".
    EXPECT_EQ(grep->GetEngine().CodePagePattern(), "new");

    VFLimitFilter limit(5);
    limit.SetNumber(10);
    EXPECT_EQ(limit.GetNumber(), 10);

    // The stamp is made on 10 March and edited on 20 March. Two days before the second clock is 18
    // March; a threshold still based on the first clock would be 8 March.
    SetTestClock(TestClock { SYSTEMTIME { 2024, 3, 0, 10, 12, 0, 0, 0 }, 0 });
    VFTimestampFilter stamp(7, true);
    SetTestClock(TestClock { SYSTEMTIME { 2024, 3, 0, 20, 12, 0, 0, 0 }, 0 });
    stamp.Set(2, false);
    EXPECT_EQ(stamp.GetDays(), 2);
    EXPECT_FALSE(stamp.IsNewer());
    // The threshold is computed anew: 2024-03-18 12:00 UTC.
    EXPECT_EQ(stamp.GetThreshold(), UnixSecondsToFileTime(1710763200));

    VFSortFilter sort(kSortFileNameAsc);
    sort.SetFunction(kSortCreateDateDsc);
    EXPECT_EQ(sort.GetFunction(), kSortCreateDateDsc);
}

TEST_F(VFStreamTest, EditFindToBadPattern_RefusedKeepingTheWorkingFilterAndAsksNothing)
{
    auto grep = VFRegexFilter::Create(u"ok", false, false, false, false, nullptr);
    FindFilterValues values;
    values.pattern = u"(";
    values.hasPattern = true;
    values.invert = true;
    // The values are refused as a whole: the pattern "(" does not compile, so the valid change to
    // invert must not be taken over either.
    EXPECT_FALSE(grep->SetValues(values));
    // The front end says "Generate pattern failed"; the core posts nothing of its own.
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_EQ(grep->GetPattern(), u"ok");
    EXPECT_FALSE(grep->IsNot());
    EXPECT_TRUE(grep->GetEngine().IsPrepared());
}

TEST_F(VFStreamTest, TakingAStageOutOfTheChain_KeepsTheRestLinked)
{
    // Written out of alphabetical order, so that a, b, c in the result shows the sort still at
    // work.
    for (const char* name : { "b", "a", "c" })
        WriteNote(std::string(name) + ".txt", name);
    BuiltPipeline p = BuildPipeline(u"", false,
        Stages(
            std::make_unique<VFLimitFilter>(0), std::make_unique<VFSortFilter>(kSortFileNameAsc)));
    // Unlink the limit: generator -> sort -> store.
    std::unique_ptr<VFStream> limit = p.head->TakeSuccessor();
    // The limit comes out with the sort and store still attached. Its successor is moved behind
    // the generator before the limit is destroyed, otherwise both would go with it and p.store
    // would dangle.
    p.head->SetSuccessor(limit->TakeSuccessor());
    limit.reset();
    EXPECT_THAT(Run(*p.head, *p.store), ElementsAre(u"a", u"b", u"c"));
}

TEST_F(VFStreamTest, FilterWithoutSuccessor_RefusesTheNote)
{
    WriteNote("a.txt", "a");
    auto head = std::make_unique<VFDirectoryGenerator>(u"", false);
    // Nothing stands behind the limit, so the note it would let through has nowhere to go and the
    // run fails.
    head->SetSuccessor(std::make_unique<VFLimitFilter>(5));
    EXPECT_FALSE(RunPipeline(*head));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FUNCTION);
}

TEST_F(VFStreamTest, LongChain_IsDestroyedWithoutDeepRecursion)
{
    auto head = std::make_unique<VFDirectoryGenerator>(u"", false);
    VFStream* last = head.get();
    // With each stage owning the next, plain member destruction would nest one call per stage, and
    // 200,000 of them could exhaust the stack.
    for (int i = 0; i < 200000; ++i) {
        auto next = std::make_unique<VFLimitFilter>(1);
        VFStream* raw = next.get();
        last->SetSuccessor(std::move(next));
        last = raw;
    }
    // This line is the real check: a stack overflow would end the process before SUCCEED is
    // reached.
    head.reset();
    SUCCEED();
}

} // namespace
