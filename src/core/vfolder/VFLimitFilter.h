// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The count filter (element `limit`): the first `number` notes of a run pass, the rest
// are dropped. The number is compared as unsigned, so 0 passes none and a negative
// number (only a hand-edited file holds one) passes every note.
#include <cstdint>

#include "vfolder/VFStream.h"

class VFLimitFilter : public VFStream
{
public:
    explicit VFLimitFilter(int32_t number)
        : m_number(number)
    { }

    // Starts the count over, then forwards.
    [[nodiscard]] bool Prepare() override;
    [[nodiscard]] bool Accept(std::unique_ptr<VFNote> note) override;
    [[nodiscard]] std::unique_ptr<VFStream> Clone(VFStore*& store) const override;
    [[nodiscard]] bool WriteOpenTag(std::u16string& out) const override;
    [[nodiscard]] bool WriteCloseTag(std::u16string& out) const override;
    // "Num of items" (95) and "%d item(s)" (98).
    [[nodiscard]] std::optional<std::u16string> GetFilterType() const override;
    [[nodiscard]] bool GetCondition(std::u16string& condition) const override;

    [[nodiscard]] int32_t GetNumber() const { return m_number; }
    void SetNumber(int32_t number) { m_number = number; }

private:
    int32_t m_number = 0;
    uint32_t m_count = 0;
};
