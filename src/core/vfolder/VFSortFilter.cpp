// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFSortFilter.h"

#include <algorithm>
#include <array>
#include <new>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "store/NoCaseCompare.h"
#include "vfolder/VFStore.h"
#include "vfolder/VFText.h"

namespace {

// Holds back the notes of a run and releases them in order at the flush. Accept only collects,
// Flush sorts and forwards, and Prepare discards what a broken-off run left. The functions below
// translate between a function number, its name in the XML and its message; these names must stay
// in the order of the numbers, as the number less one is the index.
constexpr std::array<std::u16string_view, 8> kNames = {
    u"filename_asc",
    u"filename_dsc",
    u"lastupdate_asc",
    u"lastupdate_dsc",
    u"createdate_asc",
    u"createdate_dsc",
    u"filesize_asc",
    u"filesize_dsc",
};

bool IsValidFunction(int32_t function)
{
    return function >= kSortFileNameAsc && function <= kSortFileSizeDsc;
}

int CompareU64(uint64_t a, uint64_t b)
{
    // Compared rather than subtracted: with unsigned values 3 - 5 wraps to a huge number and would
    // look greater.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// <0, 0, >0 in ascending order of the function's key.
int CompareKey(int32_t function, const VFNote& a, const VFNote& b)
{
    // Both directions share a key, and the caller turns the order round. The default stands for
    // the two size functions, as Flush has already turned away numbers outside the range.
    switch (function) {
    case kSortFileNameAsc:
    case kSortFileNameDsc:
        return CompareNoCase(a.displayName, b.displayName);
    case kSortLastUpdateAsc:
    case kSortLastUpdateDsc:
        return CompareU64(FileTimeToU64(a.lastUpdate), FileTimeToU64(b.lastUpdate));
    case kSortCreateDateAsc:
    case kSortCreateDateDsc:
        return CompareU64(FileTimeToU64(a.created), FileTimeToU64(b.created));
    default:
        return CompareU64(a.size, b.size);
    }
}
} // namespace

std::u16string_view SortFunctionName(int32_t function)
{
    return IsValidFunction(function) ? kNames[size_t(function - 1)] : std::u16string_view();
}

std::optional<int32_t> SortFunctionFromName(std::u16string_view name)
{
    for (size_t i = 0; i < kNames.size(); ++i) {
        // The index is one below the number: filesize_asc is found at 6 and gives 7.
        if (EqualsAsciiNoCase(name, kNames[i]))
            return int32_t(i + 1);
    }
    return std::nullopt;
}

unsigned SortFunctionMessage(int32_t function)
{
    // The messages run in the order of the functions, so function 3 takes the first sort text plus
    // 2.
    return IsValidFunction(function) ? kMsgFirstSortText + unsigned(function - 1) : 0;
}

bool VFSortFilter::Prepare()
{
    m_held.clear();
    return VFStream::Prepare();
}

bool VFSortFilter::Accept(std::unique_ptr<VFNote> note)
{
    try {
        m_held.push_back(std::move(note));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    return true;
}

bool VFSortFilter::Flush()
{
    // An unusable function ends the run here: the held notes are destroyed and the successor is
    // not flushed.
    if (!IsValidFunction(m_function)) {
        m_held.clear();
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const int32_t function = m_function;
    // Even numbers are the descending functions, such as 2 for file names and 8 for sizes.
    const bool descending = function % 2 == 0;
    std::sort(m_held.begin(), m_held.end(),
        [function, descending](const std::unique_ptr<VFNote>& a, const std::unique_ptr<VFNote>& b) {
            int c = CompareKey(function, *a, *b);
            // Equal keys give false in both directions, as std::sort requires; c >= 0 or c <= 0
            // would break its ordering rule.
            return descending ? c > 0 : c < 0;
        });
    // The list is emptied before the notes go on, so when a later stage fails, the rest is
    // destroyed on return and none stays held.
    std::vector<std::unique_ptr<VFNote>> sorted = std::exchange(m_held, {});
    for (auto& note : sorted) {
        if (!PassOn(std::move(note)))
            return false;
    }
    return VFStream::Flush();
}

std::unique_ptr<VFStream> VFSortFilter::Clone(VFStore*& store) const
{
    return CloneStage<VFSortFilter>(
        store, [this] { return std::make_unique<VFSortFilter>(m_function); });
}

bool VFSortFilter::WriteOpenTag(std::u16string& out) const
{
    // Checked before the successor writes, so a bad function adds nothing to the text.
    if (!IsValidFunction(m_function)) {
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<sort func=\"";
    out += SortFunctionName(m_function);
    out += u"\">\n";
    return true;
}

bool VFSortFilter::WriteCloseTag(std::u16string& out) const
{
    return WriteCloseTagThenSuccessor(out, u"sort");
}

std::optional<std::u16string> VFSortFilter::GetFilterType() const
{
    return VFMessage(kMsgSort);
}

bool VFSortFilter::GetCondition(std::u16string& condition) const
{
    unsigned message = SortFunctionMessage(m_function);
    // A function outside the range has message 0 and shows as an empty condition, still with
    // success.
    condition = message ? VFMessage(message) : std::u16string();
    return true;
}
