// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A folder's DirList, made as a WorkAhead task: a walk through listings queues the
// listings of the folders it is about to enter (SubfolderListings) and takes each as it
// gets there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

    // Once the task is taken, on the thread that took it: a listing made ahead that
    // needed a note read for a headline (which may ask for the password, so never on a
    // helper), or that saw leftovers of a killed run (removed only from a folder the walk
    // really reaches), is made again here.
    void Complete()
    {
        if (m_list.NeedsNoteReads() || m_list.SawLeftovers())
            Run(false);
    }
    // Once taken and completed: the listing, and whether it was made (else the error
    // Init or Scan left).
    [[nodiscard]] const DirList& List() const { return m_list; }
    [[nodiscard]] bool Listed() const { return m_listed; }
    [[nodiscard]] ErrorCode Error() const { return m_error; }

protected:
    void Run(bool ahead) override
    {
        const uint32_t options = ahead ? m_options | DirList::kOnlyList : m_options;
        m_listed = m_list.Init(options, m_uriPrefix) && m_list.Scan(m_pattern);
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

// The listings of one listed folder's subfolders, queued in the order a walk enters them
// and taken as it does; those not taken are given up when this goes.
class SubfolderListings
{
public:
    explicit SubfolderListings(WorkAhead& ahead)
        : m_ahead(ahead)
    { }
    ~SubfolderListings();
    SubfolderListings(const SubfolderListings&) = delete;
    SubfolderListings& operator=(const SubfolderListings&) = delete;

    // For each item of `list` that is a folder and not a link, from item `from` on
    // (towards the end, or the start when `backward`): the task `make(i)` gives, queued
    // in that order; a null task is none.
    template <typename Make>
    void Queue(const DirList& list, Make&& make, size_t from = 0, bool backward = false)
    {
        m_listings.resize(list.GetCount());
        std::vector<WorkAhead::Task*> tasks;
        const ptrdiff_t step = backward ? -1 : 1;
        for (ptrdiff_t i = ptrdiff_t(from); i >= 0 && i < ptrdiff_t(list.GetCount()); i += step) {
            if (!list.IsFolder(size_t(i)) || list.IsLink(size_t(i)))
                continue;
            m_listings[size_t(i)] = make(size_t(i));
            if (m_listings[size_t(i)])
                tasks.push_back(m_listings[size_t(i)].get());
        }
        m_ahead.Submit(tasks);
    }
    // The listing of item `i`, made and completed; null when none was queued for it.
    [[nodiscard]] std::unique_ptr<DirListTask> Take(size_t i);

private:
    WorkAhead& m_ahead;
    std::vector<std::unique_ptr<DirListTask>> m_listings;
};
