// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFTimestampFilter.h"

#include <new>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "platform/Time.h"
#include "vfolder/VFStore.h"
#include "vfolder/VFText.h"

namespace { } // namespace

// Drops notes on the wrong side of a fixed point in time and passes the others on. Set derives
// that point from the clock once, and Accept compares against the stored value, so every note is
// measured against the same moment. Only the day count and direction are written out as XML, not
// the threshold.
VFTimestampFilter::VFTimestampFilter(int32_t days, bool newer)
{
    Set(days, newer);
}

void VFTimestampFilter::Set(int32_t days, bool newer)
{
    m_days = days;
    m_newer = newer;
    m_threshold = ComputeThreshold(days);
}

uint64_t VFTimestampFilter::ComputeThreshold(int32_t days)
{
    // Note times are UTC, so the threshold is taken from the UTC clock as well.
    FILETIME now {};
    GetSystemTimeAsFileTime(&now);
    unsigned __int128 base = FileTimeToU64(now);
    // Signed 128-bit arithmetic keeps both ends exact: 2147483647 days is about 1.9e21 units, more
    // than 64 bits hold. A result before the FILETIME origin becomes 0, and negative days give a
    // threshold in the future.
    __int128 threshold = __int128(base) - __int128(days) * __int128(kDay);
    if (threshold < 0)
        return 0;
    if (threshold > __int128(UINT64_MAX))
        return UINT64_MAX;
    return uint64_t(threshold);
}

bool VFTimestampFilter::Accept(std::unique_ptr<VFNote> note)
{
    uint64_t lastUpdate = FileTimeToU64(note->lastUpdate);
    // Both comparisons are strict, so a note stamped exactly at the threshold passes in neither
    // direction.
    bool pass = m_newer ? lastUpdate > m_threshold : lastUpdate < m_threshold;
    if (pass)
        return PassOn(std::move(note));
    // A rejected note is destroyed here, and true lets the run go on.
    return true;
}

std::unique_ptr<VFStream> VFTimestampFilter::Clone(VFStore*& store) const
{
    return CloneStage<VFTimestampFilter>(store, [this] {
        auto copy = std::make_unique<VFTimestampFilter>(m_days, m_newer);
        // The constructor has just computed a threshold from the present time, which must be
        // overwritten.
        copy->m_threshold = m_threshold; // the copy keeps the original's day
        return copy;
    });
}

bool VFTimestampFilter::WriteOpenTag(std::u16string& out) const
{
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<timestamp days=\"";
    AppendDecimal(out, m_days);
    out += u"\"";
    if (m_newer)
        out += u" newer='True'";
    else
        out += u" older='True'";
    out += u">\n";
    return true;
}

bool VFTimestampFilter::WriteCloseTag(std::u16string& out) const
{
    return WriteCloseTagThenSuccessor(out, u"timestamp");
}

std::optional<std::u16string> VFTimestampFilter::GetFilterType() const
{
    return VFMessage(kMsgLastUpdate);
}

bool VFTimestampFilter::GetCondition(std::u16string& condition) const
{
    condition = VFFormatMessage(m_newer ? kMsgNewerThan : kMsgOlderThan, m_days);
    return true;
}
