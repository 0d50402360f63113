/*
 * Checks a byte buffer that grows in whole steps and hands out offsets to what was appended. Init
 * sets the capacity and the step, and an append grows the buffer as soon as the used size would
 * reach the capacity, not only when it would pass it. Clear empties it and either keeps the memory
 * or returns to the initial size, which also makes a freed buffer usable again.
 */
#include "text/GrowBuffer.h"

#include <gtest/gtest.h>

#include "platform/LastError.h"

namespace {

struct Record12
{
    uint32_t id;
    uint32_t uri;
    uint32_t title;
};
// The capacity figures below rely on this size: ten records are exactly 120 bytes.
static_assert(sizeof(Record12) == 12);

class GrowBufferTest : public ::testing::Test
{
protected:
    GrowBuffer buffer;
};

TEST_F(GrowBufferTest, Init_SetsCapacityAndNothingUsed)
{
    ASSERT_TRUE(buffer.Init(120, 120));
    EXPECT_EQ(buffer.Capacity(), 120u);
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_NE(buffer.Data(), nullptr);
}

TEST_F(GrowBufferTest, TenthTwelveByteRecord_GrowsTo240ThoughItWouldFit)
{
    ASSERT_TRUE(buffer.Init(120, 120));
    for (uint32_t i = 0; i < 9; ++i)
        ASSERT_TRUE(buffer.AppendRecord(Record12 { i, i * 2, i * 3 }));
    EXPECT_EQ(buffer.Used(), 108u);
    EXPECT_EQ(buffer.Capacity(), 120u);
    size_t offset = 0;
    // 108 + 12 = 120 reaches the capacity, so one step of 120 is added. The reported offset is the
    // used size before the append.
    ASSERT_TRUE(buffer.AppendRecord(Record12 { 9, 18, 27 }, &offset));
    EXPECT_EQ(offset, 108u);
    EXPECT_EQ(buffer.Capacity(), 240u);
    ASSERT_EQ(buffer.RecordCount(sizeof(Record12)), 10u);
    // Reads back all records, because those written before the growth must survive it.
    for (uint32_t i = 0; i < 10; ++i) {
        Record12 r = buffer.RecordAt<Record12>(i);
        EXPECT_EQ(r.id, i);
        EXPECT_EQ(r.title, i * 3);
    }
}

struct GrowthRow
{
    const char* name;
    // The expected capacity is the initial size plus the fewest steps that exceed first + second.
    // For 800, 160 and 1200 bytes that is 800 + 3 * 160 = 1280; for 400, 20 and 435 bytes it is
    // 440.
    size_t initial, step, first, second, expectedCapacity;
};

class GrowBufferGrowthTest : public ::testing::TestWithParam<GrowthRow>
{
};

TEST_P(GrowBufferGrowthTest, GrowsInWholeSteps)
{
    const GrowthRow& row = GetParam();
    GrowBuffer b;
    ASSERT_TRUE(b.Init(row.initial, row.step));
    std::vector<uint8_t> bytes(row.first + row.second, 0x5A);
    ASSERT_TRUE(b.Append(bytes.data(), row.first));
    ASSERT_TRUE(b.Append(bytes.data(), row.second));
    EXPECT_EQ(b.Capacity(), row.expectedCapacity);
    EXPECT_EQ(b.Used(), row.first + row.second);
}

INSTANTIATE_TEST_SUITE_P(Rows, GrowBufferGrowthTest,
    ::testing::Values(GrowthRow { "StaysBelowCapacity", 100, 100, 50, 49, 100 },
        GrowthRow { "ExactFillGrowsOneStep", 100, 100, 50, 50, 200 },
        GrowthRow { "LargeAppendGrowsSeveralSteps", 800, 160, 0, 1200, 1280 },
        GrowthRow { "StringPoolSmallSteps", 400, 20, 390, 45, 440 },
        GrowthRow { "ZeroInitial", 0, 4, 4, 4, 12 }),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(GrowBufferTest, AppendReportsOffsetsAsAStringPool)
{
    ASSERT_TRUE(buffer.Init(4, 4));
    // Starts at a value no append here returns, so an offset that was not written would be
    // noticed.
    size_t first = 99, second = 99;
    // The length 4 includes the terminating NUL, which is why the next string starts at offset 4
    // and can be read as a C string.
    ASSERT_TRUE(buffer.Append("abc", 4, &first));
    ASSERT_TRUE(buffer.Append("de", 3, &second));
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 4u);
    // The offsets are applied to Data() after the last append; they hold wherever the memory lies
    // after growing.
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.Data() + second), "de");
    EXPECT_STREQ(reinterpret_cast<const char*>(buffer.Data() + first), "abc");
}

TEST_F(GrowBufferTest, ClearWithoutRelease_KeepsMemory)
{
    ASSERT_TRUE(buffer.Init(10, 10));
    ASSERT_TRUE(buffer.Append("0123456789ab", 12));
    ASSERT_EQ(buffer.Capacity(), 20u);
    ASSERT_TRUE(buffer.Clear(false));
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Capacity(), 20u);
}

TEST_F(GrowBufferTest, ClearWithRelease_BackToInitialSize)
{
    ASSERT_TRUE(buffer.Init(10, 10));
    ASSERT_TRUE(buffer.Append("0123456789ab", 12));
    // Drops the extra step that the 12 bytes had needed, and the buffer stays ready for appends.
    ASSERT_TRUE(buffer.Clear(true));
    EXPECT_EQ(buffer.Used(), 0u);
    EXPECT_EQ(buffer.Capacity(), 10u);
    EXPECT_EQ(buffer.Step(), 10u);
    ASSERT_TRUE(buffer.Append("x", 1));
}

TEST_F(GrowBufferTest, AppendAfterFreeOrWithoutInit_FailsCleanly)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(buffer.Append("x", 1));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    ASSERT_TRUE(buffer.Init(8, 8));
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_FALSE(buffer.Append("x", 1));
    // The sizes given to Init outlast Free, so this call can set the buffer up again without them.
    ASSERT_TRUE(buffer.Clear(true));
    EXPECT_TRUE(buffer.Append("x", 1));
}

TEST_F(GrowBufferTest, ZeroStep_IsRejected)
{
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(buffer.Init(8, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(GrowBufferTest, ImpossibleGrowth_FailsAndKeepsStoredBytes)
{
    ASSERT_TRUE(buffer.Init(8, 8));
    // With 3 bytes stored, adding SIZE_MAX - 1 wraps to 1, which would seem to fit into the 8
    // bytes.
    ASSERT_TRUE(buffer.Append("abc", 3));
    SetLastError(ERROR_SUCCESS);
    // Wraps size_t: rejected before any allocation is tried.
    EXPECT_FALSE(buffer.Append("x", SIZE_MAX - 1));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(buffer.Used(), 3u);
    EXPECT_EQ(std::memcmp(buffer.Data(), "abc", 3), 0);
    // The failed append must not block later ones.
    EXPECT_TRUE(buffer.Append("d", 1));
}

} // namespace
