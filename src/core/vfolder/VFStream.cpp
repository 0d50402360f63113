// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFStream.h"

#include "platform/LastError.h"
#include "vfolder/VFStore.h"

// Ties the stages into an owning chain and supplies the shared behaviour of handing a call to the
// successor. Preparing, flushing and reporting unreadable notes go down the chain by one call per
// stage, while releasing it and setting the cancel flag use loops.
VFStream::~VFStream()
{
    VFStream::ReleaseChain();
}

void VFStream::ReleaseChain()
{
    // Unlinked one stage at a time so that a long chain never recurses deeply.
    std::unique_ptr<VFStream> rest = std::move(m_successor);
    // The successor is moved out before its stage is destroyed, so that stage's destructor finds
    // nothing left to release.
    while (rest) {
        std::unique_ptr<VFStream> next = std::move(rest->m_successor);
        rest.reset();
        rest = std::move(next);
    }
}

bool VFStream::Prepare()
{
    return m_successor ? m_successor->Prepare() : true;
}

bool VFStream::Flush()
{
    return m_successor ? m_successor->Flush() : true;
}

void VFStream::SetSuccessor(std::unique_ptr<VFStream> next)
{
    ReleaseChain();
    m_successor = std::move(next);
}

std::unique_ptr<VFStream> VFStream::TakeSuccessor()
{
    return std::move(m_successor);
}

bool VFStream::PassOn(std::unique_ptr<VFNote> note)
{
    // Notes need a stage to end in, so a missing successor is an error here, while Prepare and
    // Flush count it as success.
    if (!m_successor) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
    }
    return m_successor->Accept(std::move(note));
}

bool VFStream::CloneSuccessorInto(VFStream& self, VFStore*& store) const
{
    if (!m_successor)
        return true;
    // This call copies the whole rest of the chain; the store at its end sets `store`.
    std::unique_ptr<VFStream> copy = m_successor->Clone(store);
    if (!copy)
        return false;
    self.m_successor = std::move(copy);
    return true;
}

bool VFStream::WriteSuccessorOpenTag(std::u16string& out) const
{
    return m_successor ? m_successor->WriteOpenTag(out) : true;
}

bool VFStream::WriteSuccessorCloseTag(std::u16string& out) const
{
    return m_successor ? m_successor->WriteCloseTag(out) : true;
}

bool VFStream::WriteCloseTagThenSuccessor(std::u16string& out, std::u16string_view element) const
{
    // The stage's own closing line comes before the successor's because later stages are the outer
    // elements.
    out += u"</";
    out += element;
    out += u">\n";
    return WriteSuccessorCloseTag(out);
}

void VFStream::ReportUnreadable(std::u16string_view relativePath)
{
    if (m_successor)
        m_successor->ReportUnreadable(relativePath);
}

void VFStream::SetCancelFlag(const std::atomic<bool>* cancel)
{
    for (VFStream* stage = this; stage; stage = stage->GetSuccessor())
        stage->m_cancel = cancel;
}
