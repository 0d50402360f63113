// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFLimitFilter.h"

#include <new>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "vfolder/VFStore.h"
#include "vfolder/VFText.h"

namespace { } // namespace

// Counts the notes of a run and forwards them until the limit is reached, then swallows the rest
// while still reporting success; Prepare has to come before each run, or the count of the previous
// one carries over.
bool VFLimitFilter::Prepare()
{
    m_count = 0;
    return VFStream::Prepare();
}

bool VFLimitFilter::Accept(std::unique_ptr<VFNote> note)
{
    if (m_count < uint32_t(m_number)) {
        ++m_count;
        return PassOn(std::move(note));
    }
    return true;
}

std::unique_ptr<VFStream> VFLimitFilter::Clone(VFStore*& store) const
{
    // Only the number is copied: the clone counts from 0, whatever this stage has already passed
    // on.
    return CloneStage<VFLimitFilter>(
        store, [this] { return std::make_unique<VFLimitFilter>(m_number); });
}

bool VFLimitFilter::WriteOpenTag(std::u16string& out) const
{
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<limit number=\"";
    AppendDecimal(out, m_number);
    out += u"\">\n";
    return true;
}

bool VFLimitFilter::WriteCloseTag(std::u16string& out) const
{
    return WriteCloseTagThenSuccessor(out, u"limit");
}

std::optional<std::u16string> VFLimitFilter::GetFilterType() const
{
    return VFMessage(kMsgNumOfItems);
}

bool VFLimitFilter::GetCondition(std::u16string& condition) const
{
    condition = VFFormatMessage(kMsgItems, m_number);
    return true;
}
