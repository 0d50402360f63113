// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The sort filter (element `sort`): holds every note of the run and passes them on,
// sorted by one of eight functions, when the run is flushed. Not a stable sort: notes
// with equal keys come out in no defined order.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vfolder/VFStream.h"

// The sort functions, numbered as vfolder.xml and the sort filter dialog number them.
enum VFSortFunction : int32_t {
    kSortNone = 0, // not a function: a stage without one sorts nothing and fails
    kSortFileNameAsc = 1,
    kSortFileNameDsc = 2,
    kSortLastUpdateAsc = 3,
    kSortLastUpdateDsc = 4,
    kSortCreateDateAsc = 5,
    kSortCreateDateDsc = 6,
    kSortFileSizeAsc = 7,
    kSortFileSizeDsc = 8,
};

// "filename_asc" ... "filesize_dsc"; empty for a number outside 1..8.
[[nodiscard]] std::u16string_view SortFunctionName(int32_t function);
// The function a `func` value names, compared without case; none for any other text.
[[nodiscard]] std::optional<int32_t> SortFunctionFromName(std::u16string_view name);
// The list text's message number: 101 ("Dictionary order") .. 108; 0 outside 1..8.
[[nodiscard]] unsigned SortFunctionMessage(int32_t function);

class VFSortFilter : public VFStream
{
public:
    explicit VFSortFilter(int32_t function)
        : m_function(function)
    { }

    // Empties the held notes, then forwards.
    [[nodiscard]] bool Prepare() override;
    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    // Sorts and passes on, then flushes the successor. False (ERROR_INVALID_DATA) for a
    // function outside 1..8.
    [[nodiscard]] bool Flush() override;
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    // False (ERROR_INVALID_DATA) for a function outside 1..8.
    [[nodiscard]] bool WriteOpenTag(std::u16string& out) const override;
    [[nodiscard]] bool WriteCloseTag(std::u16string& out) const override;
    // "Sort" (97) and the function's list text.
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override;
    [[nodiscard]] bool GetCondition(std::u16string& condition) const override;

    [[nodiscard]] int32_t GetFunction() const { return m_function; }
    void SetFunction(int32_t function) { m_function = function; }

private:
    int32_t m_function = kSortNone;
    std::vector<std::unique_ptr<VFNote>> m_held;
};
