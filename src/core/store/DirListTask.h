#pragma once
// A folder's DirList, made as a WorkAhead task: a walk through listings queues the
// listings of the folders it is about to enter and takes each as it gets there.
#include <cstdint>
#include <string>

#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/WorkAhead.h"

class DirListTask : public WorkAhead::Task
{
public:
    // What DirList::Init and Scan take (both are copied).
    DirListTask(uint32_t options, std::u16string_view uriPrefix, std::u16string_view pattern)
        : m_options(options)
        , m_uriPrefix(uriPrefix)
        , m_pattern(pattern)
    { }

    // Once the task is taken: the listing, and whether it was made (else the error
    // Init or Scan left).
    [[nodiscard]] const DirList& List() const { return m_list; }
    [[nodiscard]] bool Listed() const { return m_listed; }
    [[nodiscard]] ErrorCode Error() const { return m_error; }

protected:
    void Run() override
    {
        m_listed = m_list.Init(m_options, m_uriPrefix) && m_list.Scan(m_pattern);
        m_error = m_listed ? ERROR_SUCCESS : GetLastError();
    }

private:
    uint32_t m_options;
    std::u16string m_uriPrefix;
    std::u16string m_pattern;
    DirList m_list;
    bool m_listed = false;
    ErrorCode m_error = ERROR_SUCCESS;
};
