// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The age filter (element `timestamp`): passes notes last updated strictly after
// (newer) or strictly before (older) a threshold of `days` days before the moment the
// filter was made or edited. The threshold is not recomputed by a run, and a clone
// keeps it.
#include <cstdint>

#include "vfolder/VFStream.h"

class VFTimestampFilter : public VFStream
{
public:
    // One day in FILETIME units (100 ns).
    static constexpr uint64_t kDay = 864000000000ull;

    // Computes the threshold from the current time.
    VFTimestampFilter(int32_t days, bool newer);

    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    [[nodiscard]] bool WriteOpenTag(std::u16string& out) const override;
    [[nodiscard]] bool WriteCloseTag(std::u16string& out) const override;
    // "Last update" (96) and "Newer than %d day before" (99) / "Older than ..." (100).
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override;
    [[nodiscard]] bool GetCondition(std::u16string& condition) const override;

    [[nodiscard]] int32_t GetDays() const { return m_days; }
    [[nodiscard]] bool IsNewer() const { return m_newer; }
    [[nodiscard]] uint64_t GetThreshold() const { return m_threshold; }
    // Stores both values and computes the threshold from the current time.
    void Set(int32_t days, bool newer);

    // Now minus `days` days, kept inside the FILETIME range.
    [[nodiscard]] static uint64_t ComputeThreshold(int32_t days);

private:
    bool m_newer = true;
    int32_t m_days = 0;
    uint64_t m_threshold = 0;
};
