// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/DirectoryScanner.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/LastError.h"
#include "platform/Process.h"
#include "store/StorePath.h"

namespace {

// Listings made ahead and not yet entered, some holding their folder open: at most a
// third of the descriptors the process may hold (the readers hold folders open too).
constexpr size_t kListedAhead = 512;
// Listings queued at a time once the bound is reached.
constexpr size_t kTopUp = 16;
// Entries held by the listings helpers made ahead, beyond which a listing no longer
// queues its subfolders' listings itself (the walk does when it enters the folder): a
// few wide folders listed ahead hold more memory than many small ones.
constexpr size_t kEntriesAhead = 16384;

bool IsDotEntry(std::u16string_view name)
{
    return name == u"." || name == u"..";
}

// `folderPath` ends in a backslash; the link test needs the name itself.
bool IsLinkedFolder(std::u16string_view folderPath)
{
    while (!folderPath.empty() && folderPath.back() == u'\\')
        folderPath.remove_suffix(1);
    // A path of backslashes alone leaves no name to test and counts as no link.
    if (folderPath.empty())
        return false;
    uint32_t attributes = GetFileAttributes(folderPath);
    // A failed lookup also counts as no link, so the listing that follows gets to report the
    // error.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

// One folder's listing, made on a helper ahead of the walk. A listing also makes the
// listings of its subfolders; made on a helper, it queues them at once, so that the
// helpers list the tree ahead of the walk level after level (a tree of many small
// folders is entered faster than one folder at a time could list them).
class DirectoryScanner::Listing : public WorkAhead::Task
{
public:
    using Children = std::vector<std::unique_ptr<WorkAhead::Task>>;

    Listing(WorkAhead* ahead, std::atomic<size_t>* held, std::u16string_view folderPath,
        std::u16string_view name, FindDetail detail)
        : m_ahead(ahead)
        , m_aheadEntries(held)
        , m_name(name)
        , m_detail(detail)
    {
        m_folder.reserve(folderPath.size() + name.size() + 1);
        m_folder.append(folderPath).append(name).push_back(u'\\');
    }
    // The subfolders' listings not handed to the walk are given up with this one.
    ~Listing() override
    {
        for (const auto& child : m_children)
            m_ahead->Drop(*child);
        Release();
    }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    [[nodiscard]] std::u16string_view Name() const { return m_name; }
    // The walk has taken the listing: its entries no longer count as held ahead.
    void Release()
    {
        m_aheadEntries->fetch_sub(m_held, std::memory_order_relaxed);
        m_held = 0;
    }
    // The subfolders' listings (in the order the walk meets them) and how many of the
    // leading ones are queued already; the walk takes them over when it enters this folder.
    Children TakeChildren(size_t& queued)
    {
        queued = m_queued;
        m_queued = 0;
        return std::move(m_children);
    }

    // Run fills these three; the walk reads them only after taking the task.
    FindHandle handle;
    FindData first;
    ErrorCode error = ERROR_SUCCESS;

protected:
    void Run(bool ahead) override
    {
        try {
            std::u16string pattern;
            pattern.reserve(m_folder.size() + 3);
            pattern.append(m_folder).append(u"*.*");
            handle = FindFirstFile(pattern, &first, m_detail);
            error = handle.IsValid() ? ERROR_SUCCESS : GetLastError();
            if (!handle.IsValid())
                return;
            VisitListedFolders(handle, [&](std::u16string_view name) {
                if (!IsHiddenName(name))
                    m_children.push_back(std::make_unique<Listing>(
                        m_ahead, m_aheadEntries, m_folder, name, m_detail));
            });
        } catch (const std::bad_alloc&) {
            // What could not be made ahead is listed when the walk gets there.
            if (!handle.IsValid())
                error = ERROR_NOT_ENOUGH_MEMORY;
            return;
        }
        if (!ahead)
            return;
        m_held = ListedEntryCount(handle);
        if (m_aheadEntries->fetch_add(m_held, std::memory_order_relaxed) + m_held > kEntriesAhead)
            return;
        if (!m_children.empty()) {
            std::vector<WorkAhead::Task*> tasks;
            try {
                tasks.reserve(m_children.size());
            } catch (const std::bad_alloc&) {
                return;
            }
            for (const auto& child : m_children)
                tasks.push_back(child.get());
            m_queued = m_ahead->Submit(tasks);
        }
    }

private:
    WorkAhead* m_ahead;
    std::atomic<size_t>* m_aheadEntries; // held by all listings made ahead
    size_t m_held = 0; // this one's share of them
    std::u16string m_name;
    std::u16string m_folder; // with its trailing backslash
    FindDetail m_detail;
    Children m_children;
    size_t m_queued = 0;
};

namespace {

// The listings queued for one folder's subfolders, in the order the walk meets them;
// the ones the walk does not enter are given up when it leaves the folder.
class AheadListings
{
public:
    using Listing = std::unique_ptr<WorkAhead::Task>;

    explicit AheadListings(WorkAhead* ahead)
        : m_ahead(ahead)
    { }
    ~AheadListings()
    {
        // Slots before m_next were taken or dropped already, and a taken one is null, so the loop
        // must not start at 0.
        if (m_ahead)
            for (size_t i = m_next; i < m_tasks.size(); ++i)
                m_ahead->Drop(*m_tasks[i]);
    }
    AheadListings(const AheadListings&) = delete;
    AheadListings& operator=(const AheadListings&) = delete;

    [[nodiscard]] WorkAhead* Ahead() const { return m_ahead; }
    void Add(Listing task) { m_tasks.push_back(std::move(task)); }
    // Listings made ahead, of which the first `queued` are queued already.
    void Adopt(std::vector<Listing> tasks, size_t queued)
    {
        m_tasks = std::move(tasks);
        m_queued = queued;
    }
    // Queues those not queued yet (not those already taken or given up), at most
    // `most`, as many as the bound leaves room for.
    void Submit(size_t most = SIZE_MAX)
    {
        if (m_queued < m_next)
            m_queued = m_next;
        size_t end = m_tasks.size() - m_queued > most ? m_queued + most : m_tasks.size();
        if (m_queued >= end)
            return;
        std::vector<WorkAhead::Task*> tasks;
        tasks.reserve(end - m_queued);
        for (size_t i = m_queued; i < end; ++i)
            tasks.push_back(m_tasks[i].get());
        m_queued += m_ahead->Submit(tasks);
    }
    // The task of the next listed folder for which `matches` holds, once done; those
    // before it are given up (their folders were not entered). Null when none is queued.
    template <typename Matches> Listing Take(Matches&& matches)
    {
        for (size_t i = m_next; i < m_tasks.size(); ++i) {
            if (!matches(*m_tasks[i]))
                continue;
            for (; m_next < i; ++m_next)
                m_ahead->Drop(*m_tasks[m_next]);
            m_ahead->Take(*m_tasks[i]);
            ++m_next;
            // Those the bound left out go as taking others makes room, a few at a time.
            if (m_queued < m_tasks.size())
                Submit(kTopUp);
            return std::move(m_tasks[i]);
        }
        return nullptr;
    }

private:
    WorkAhead* m_ahead;
    std::vector<Listing> m_tasks;
    size_t m_next = 0;
    size_t m_queued = 0;
};

} // namespace

bool DirectoryScanner::Init(std::u16string_view rootPath, uint32_t flags)
{
    try {
        m_path.assign(rootPath);
        // Both "C:\n" and "C:\n\\" become "C:\n\", the form WalkFolder needs to append names
        // directly.
        while (!m_path.empty() && m_path.back() == u'\\')
            m_path.pop_back();
        m_path.push_back(u'\\');
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    m_flags = flags;
    m_continue = true;
    return true;
}

// WalkFolder returns right after this call, so an override that does not stop the scan lets the
// walk go on with the next sibling.
void DirectoryScanner::OnWalkError(ErrorCode error)
{
    m_walkError = error;
    StopScan();
}

bool DirectoryScanner::Scan()
{
    m_continue = true;
    m_walkError = ERROR_SUCCESS;
    InitialScan();
    if (m_continue && ((m_flags & kWalkLinkedStart) || !IsLinkedFolder(m_path))) {
        if ((m_flags & kListAhead) && !(m_flags & kSkipFolders)) {
            m_ahead = std::make_unique<WorkAhead>(
                0, std::min<size_t>(kListedAhead, DescriptorLimit() / 3));
            if (!m_ahead->HasHelpers())
                m_ahead.reset(); // a single processor lists each folder as it comes
        }
        WalkFolder(nullptr);
        m_ahead.reset();
    }
    AfterScan();
    return m_continue;
}

void DirectoryScanner::WalkFolder(Listing* listed)
{
    const size_t end = m_path.size();
    const FindDetail detail = (m_flags & kKindOnly) ? FindDetail::KindOnly : FindDetail::Full;
    FindData data;
    FindHandle find;
    ErrorCode listingError = ERROR_SUCCESS;
    // A listing made ahead that failed is made again here: what failed there may have
    // been the descriptors the listings ahead held, and is said only when it fails here.
    if (listed && !listed->handle.IsValid() && listed->error != ERROR_FILE_NOT_FOUND
        && listed->error != ERROR_PATH_NOT_FOUND && listed->error != ERROR_NO_MORE_FILES)
        listed = nullptr;
    if (listed) {
        listed->Release();
        find = std::move(listed->handle);
        data = std::move(listed->first);
        listingError = listed->error;
    } else {
        m_path.append(u"*.*");
        find = FindFirstFile(m_path, &data, detail);
        m_path.resize(end);
        if (!find.IsValid())
            listingError = GetLastError();
    }
    if (!find.IsValid()) {
        // An empty or vanished folder is done; one that cannot be listed (a path
        // longer than the system takes, no permission) is work not done.
        if (listingError != ERROR_FILE_NOT_FOUND && listingError != ERROR_PATH_NOT_FOUND
            && listingError != ERROR_NO_MORE_FILES)
            OnWalkError(listingError);
        return;
    }
    AheadListings ahead(m_ahead.get());
    if (ahead.Ahead()) {
        if (listed) {
            size_t queued = 0;
            Listing::Children children = listed->TakeChildren(queued);
            ahead.Adopt(std::move(children), queued);
        } else {
            VisitListedFolders(find, [&](std::u16string_view name) {
                if (!IsHiddenName(name))
                    ahead.Add(std::make_unique<Listing>(
                        m_ahead.get(), &m_aheadEntries, m_path, name, detail));
            });
        }
        ahead.Submit();
    }
    do {
        if (IsDotEntry(data.name))
            continue;
        m_entry = data;
        if (IsHiddenName(data.name)) {
            // Another program's (".git", ".stfolder") or our own staging: never walked.
            m_path.append(data.name);
            FoundHidden(data.name, (data.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
            m_path.resize(end);
            if (!m_continue)
                break;
            continue;
        }
        if (data.attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!(m_flags & kSkipFolders)) {
                m_path.append(data.name).push_back(u'\\');
                PreDirectory(data.name);
                if (m_continue && !(data.attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                    std::unique_ptr<WorkAhead::Task> task;
                    if (ahead.Ahead())
                        task = ahead.Take([&data](const WorkAhead::Task& listing) {
                            return static_cast<const Listing&>(listing).Name() == data.name;
                        });
                    WalkFolder(static_cast<Listing*>(task.get()));
                }
                m_entry = data;
                PostDirectory(data.name);
                m_path.resize(end);
            }
        } else if (!(m_flags & kSkipFiles)) {
            m_path.append(data.name);
            FoundFile(data.name);
            m_path.resize(end);
        }
        if (!m_continue)
            break;
    } while (FindNextFile(find, &data));
    find.Close();
    m_path.resize(end);
}
