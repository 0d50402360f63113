// SPDX-License-Identifier: GPL-3.0-or-later
#include "search/LiveFilterRunner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <set>
#include <system_error>
#include <thread>

#include "crypt/KeyCache.h"
#include "crypt/PasswordManager.h"
#include "platform/WholeFile.h"
#include "search/LiveFilterQuery.h"
#include "store/DirList.h"
#include "store/NoteFileNaming.h"
#include "store/NotePassword.h"
#include "text/CodePageText.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first match goes out at once; later ones are gathered for this long (or up to
// kBatchSize), and progress alone is reported at the slower pace.
constexpr auto kBatchDelay = std::chrono::milliseconds(30);
constexpr auto kProgressDelay = std::chrono::milliseconds(60);
constexpr size_t kBatchSize = 256;
constexpr size_t kMaxThreads = 16;
// Notes per test task: a large folder is still shared out, a small one stays together.
constexpr size_t kSlice = 256;

// ReadWholeFile's container interface over a wiping holder.
struct SecureBytes
{
    SecureAString& text;
    void resize(size_t n) { text.Resize(n); }
    [[nodiscard]] char* data() { return text.Data(); }
    [[nodiscard]] size_t size() const { return text.Length(); }
};

bool EndsWith(std::u16string_view text, std::u16string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The note's text for the matcher: read when the name leaves something to find.
class NoteText : public LiveFilterMatcher::TextSource
{
public:
    NoteText(
        std::u16string_view fullPath, bool encrypted, const SecureAString& password, KeyCache& keys)
        : m_fullPath(fullPath)
        , m_encrypted(encrypted)
        , m_password(password)
        , m_keys(keys)
    { }

    // A random-named note's headline is its first line: decrypted once for both uses.
    void Preload(SecureAString text) { m_preloaded = std::move(text); }

    bool ReadText(SecureAString& text, bool& failed) override
    {
        failed = false;
        if (!m_preloaded.IsNull()) {
            text = std::move(m_preloaded);
            return true;
        }
        if (m_encrypted) {
            if (m_password.IsNull())
                return false;
            text = LoadCipherFile(m_password.CStr(), m_fullPath, m_keys);
            failed = text.IsNull();
            return !failed;
        }
        SecureBytes bytes { text };
        text.Resize(0);
        failed = !ReadWholeFile(m_fullPath, bytes);
        return !failed;
    }

private:
    std::u16string_view m_fullPath;
    bool m_encrypted;
    const SecureAString& m_password;
    KeyCache& m_keys;
    SecureAString m_preloaded;
};

} // namespace

// The run's work is a set of tasks ordered as the walk visits what they produce: listing a
// folder, and testing a slice of its notes. Idle threads take the earliest task, so the
// list fills from the top, each thread mostly works in a folder of its own (as readers
// of one folder get in each other's way in the kernel), and no thread has to walk the
// tree alone ahead of the others. The matches are handed on in walk order as the folders
// before them complete.
class LiveFilterRun::State
{
    struct Outcome
    {
        LiveFilterMatcher::Result result = LiveFilterMatcher::Result::Failed;
        LiveFilterHit hit;
    };

    struct Folder
    {
        std::u16string path; // relative to the root, with its trailing backslash
        std::vector<uint32_t> key; // child indices from the root: the walk's order
        bool listed = false;
        size_t slicesLeft = 0; // note slices not yet tested
        std::vector<std::unique_ptr<Folder>> children; // in walk order, links left out
        std::vector<std::u16string> notes; // paths relative to the root, in walk order
        std::vector<Outcome> outcomes; // one per note
    };

    struct Task
    {
        std::vector<uint32_t> key;
        Folder* folder = nullptr;
        size_t begin = 0; // notes [begin, end); a listing when both are 0
        size_t end = 0;
        bool operator<(const Task& other) const { return key < other.key; }
    };

    // A folder's notes are tested after its subfolders in the walk, so their tasks sort
    // after every subfolder's: their key continues with this mark, then the slice.
    static constexpr uint32_t kNotesMark = UINT32_MAX;

public:
    State(LiveFilterRequest request, std::shared_ptr<LiveFilterSink> sink)
        : m_request(std::move(request))
        , m_sink(std::move(sink))
    {
        // A request without the manager's cache derives its keys for this run alone.
        if (!m_request.keys)
            m_request.keys = std::make_shared<KeyCache>();
    }

    bool Launch(LiveFilterRun& run)
    {
        size_t testers = m_request.threads;
        if (testers == 0)
            testers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
        m_root = std::make_unique<Folder>();
        m_cursor.push_back({ m_root.get(), 0 });
        if (m_request.useCandidates) {
            // The candidates stand for one folder that needs no listing.
            m_root->notes = std::move(m_request.candidates);
            FolderListedLocked(*m_root);
        } else {
            m_tasks.insert(Task { {}, m_root.get(), 0, 0 });
        }
        std::shared_ptr<State> self = run.m_state;
        // The launch holds the run open, so that a thread ending at once cannot report
        // the end before the others are started.
        m_alive = 1;
        for (size_t i = 0; i < testers; ++i) {
            try {
                std::lock_guard lock(m_mutex);
                m_threads.emplace_back([self] { self->Worker(); });
                ++m_alive;
            } catch (const std::system_error&) {
                break;
            }
        }
        if (m_threads.empty()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        Leave();
        return true;
    }

    void Cancel()
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancel.store(true);
        }
        m_wake.notify_all();
    }

    void Join()
    {
        for (std::thread& thread : m_threads)
            if (thread.joinable())
                thread.join();
        m_threads.clear();
    }

    [[nodiscard]] bool Finished() const { return m_finished.load(); }

private:
    void Worker()
    {
        LiveFilterMatcher matcher;
        const bool ready = matcher.Init(*m_request.query);
        std::u16string fullPath;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(
                    lock, [this] { return m_cancel.load() || !m_tasks.empty() || m_busy == 0; });
                if (m_cancel.load() || m_tasks.empty())
                    break;
                task = std::move(m_tasks.extract(m_tasks.begin()).value());
                ++m_busy;
            }
            if (task.begin == task.end)
                List(*task.folder);
            else
                TestSlice(*task.folder, task.begin, task.end, ready, matcher, fullPath);
            bool over = false;
            {
                std::lock_guard lock(m_mutex);
                --m_busy;
                over = m_busy == 0 && m_tasks.empty();
            }
            if (over)
                m_wake.notify_all();
        }
        Leave();
    }

    // Lists one folder and makes the tasks for its subfolders and its notes.
    void List(Folder& folder)
    {
        auto list = std::make_unique<DirList>();
        bool ok = false;
        try {
            ok = list->Init(0) && list->Scan(m_request.root + u"\\" + folder.path + u"*.*");
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        }
        ErrorCode error = ok ? ERROR_SUCCESS : GetLastError();
        std::vector<std::unique_ptr<Folder>> children;
        std::vector<std::u16string> notes;
        try {
            for (size_t i = 0; ok && i < list->GetCount(); ++i) {
                std::u16string path = folder.path + std::u16string(list->GetFileName(i));
                if (!list->IsFolder(i)) {
                    notes.push_back(std::move(path));
                } else if (!list->IsLink(i)) {
                    // A link loop would make the walk endless, as in the tree search.
                    auto child = std::make_unique<Folder>();
                    child->path = path + u"\\";
                    child->key = folder.key;
                    child->key.push_back(uint32_t(children.size()));
                    children.push_back(std::move(child));
                }
            }
        } catch (const std::bad_alloc&) {
            ok = false;
            error = ERROR_NOT_ENOUGH_MEMORY;
        }
        {
            std::lock_guard lock(m_mutex);
            if (!ok) {
                // What could not be listed counts as empty. A subfolder that cannot be
                // listed (a path longer than the system takes) is passed over and counted
                // as not read, as an unreadable note is; the root, or memory running
                // out, fails the run.
                children.clear();
                notes.clear();
                if (folder.path.empty() || error == ERROR_NOT_ENOUGH_MEMORY) {
                    m_walkFailed = true;
                    m_error = error;
                } else {
                    ++m_unreadable;
                }
            }
            folder.children = std::move(children);
            folder.notes = std::move(notes);
            for (auto& child : folder.children)
                m_tasks.insert(Task { child->key, child.get(), 0, 0 });
            FolderListedLocked(folder);
        }
        m_wake.notify_all();
    }

    // Splits the folder's notes into slices of tasks and moves the hand-on on.
    void FolderListedLocked(Folder& folder)
    {
        folder.listed = true;
        folder.outcomes.resize(folder.notes.size());
        for (size_t begin = 0; begin < folder.notes.size(); begin += kSlice) {
            Task task;
            task.key = folder.key;
            task.key.push_back(kNotesMark);
            task.key.push_back(uint32_t(begin / kSlice));
            task.folder = &folder;
            task.begin = begin;
            task.end = std::min(folder.notes.size(), begin + kSlice);
            m_tasks.insert(std::move(task));
            ++folder.slicesLeft;
        }
        AdvanceLocked();
    }

    void TestSlice(Folder& folder, size_t begin, size_t end, bool ready, LiveFilterMatcher& matcher,
        std::u16string& fullPath)
    {
        // The notes and the outcomes are not touched by others while the slice is
        // taken: the hand-on waits for slicesLeft to reach 0.
        size_t tested = begin;
        for (; tested < end; ++tested) {
            if (m_cancel.load(std::memory_order_relaxed))
                break;
            Outcome& outcome = folder.outcomes[tested];
            if (ready) {
                try {
                    outcome.result = Test(matcher, folder.notes[tested], fullPath, outcome.hit);
                } catch (const std::bad_alloc&) {
                    outcome.result = LiveFilterMatcher::Result::Failed;
                }
            }
        }
        std::lock_guard lock(m_mutex);
        for (size_t i = begin; i < tested; ++i)
            if (folder.outcomes[i].result == LiveFilterMatcher::Result::Failed)
                ++m_unreadable;
        m_searched += tested - begin;
        --folder.slicesLeft;
        AdvanceLocked();
    }

    LiveFilterMatcher::Result Test(LiveFilterMatcher& matcher, const std::u16string& path,
        std::u16string& fullPath, LiveFilterHit& hit)
    {
        fullPath.assign(m_request.root).append(u"\\").append(path);
        const bool encrypted = GetNoteFileKind(path) == NOTE_FILE_ENCRYPTED;
        size_t slash = path.rfind(u'\\');
        std::u16string_view fileName
            = std::u16string_view(path).substr(slash == std::u16string::npos ? 0 : slash + 1);
        // The tree's headline: the file name without its extension, except for a
        // random-named note, whose headline is its first line (known only with the
        // password).
        hit.headline.assign(fileName.substr(0, fileName.size() > 4 ? fileName.size() - 4 : 0));
        NoteText text(fullPath, encrypted, m_request.password, *m_request.keys);
        if (encrypted && EndsWith(fileName, u".chs") && !m_request.password.IsNull()) {
            SecureAString body
                = LoadCipherFile(m_request.password.CStr(), fullPath, *m_request.keys);
            if (body.IsNull())
                return LiveFilterMatcher::Result::Failed;
            SecureWString wide;
            std::u16string headline;
            if (ToWideString(std::string_view(body.CStr()), wide)
                && GetHeadlineFromText(wide.View(), headline))
                hit.headline = std::move(headline);
            text.Preload(std::move(body));
        }
        std::optional<std::string> name = ToCodePageString(hit.headline);
        if (!name)
            return LiveFilterMatcher::Result::Failed;
        LiveFilterMatcher::Result result = matcher.Match(*name, text);
        if (result == LiveFilterMatcher::Result::Matched)
            hit.path = path;
        return result;
    }

    // Hands on what the walk has reached: a folder's subfolders, each entirely, then its
    // own matches. What has been handed on is dropped.
    void AdvanceLocked()
    {
        while (!m_cursor.empty()) {
            CursorFrame& frame = m_cursor.back();
            Folder& folder = *frame.folder;
            if (!folder.listed)
                break;
            if (frame.nextChild < folder.children.size()) {
                Folder* child = folder.children[frame.nextChild++].get();
                m_cursor.push_back({ child, 0 });
                continue;
            }
            if (folder.slicesLeft > 0)
                break;
            for (Outcome& outcome : folder.outcomes)
                if (outcome.result == LiveFilterMatcher::Result::Matched)
                    m_batch.push_back(std::move(outcome.hit));
            folder.children.clear();
            folder.notes.clear();
            folder.outcomes.clear();
            m_cursor.pop_back();
        }
        Clock::time_point now = Clock::now();
        const bool over = m_cursor.empty();
        bool due = !m_batch.empty()
            && (!m_delivered || m_batch.size() >= kBatchSize
                || now - m_lastDelivery >= kBatchDelay);
        // The last batch goes with the end (Leave), so that nothing is counted twice.
        if (!over && (due || now - m_lastDelivery >= kProgressDelay))
            DeliverLocked(now);
    }

    void DeliverLocked(Clock::time_point now)
    {
        if (m_cancel.load())
            return;
        m_delivered = m_delivered || !m_batch.empty();
        m_lastDelivery = now;
        std::vector<LiveFilterHit> batch;
        batch.swap(m_batch);
        m_sink->OnBatch(std::move(batch), m_searched);
    }

    // The last thread out reports the end.
    void Leave()
    {
        LiveFilterOutcome outcome;
        size_t searched = 0, unreadable = 0;
        ErrorCode error = ERROR_SUCCESS;
        {
            std::lock_guard lock(m_mutex);
            if (--m_alive > 0)
                return;
            if (m_cancel.load()) {
                outcome = LiveFilterOutcome::Cancelled;
            } else {
                DeliverLocked(Clock::now());
                outcome = m_walkFailed ? LiveFilterOutcome::Failed : LiveFilterOutcome::Complete;
            }
            searched = m_searched;
            unreadable = m_unreadable;
            error = m_error;
        }
        m_sink->OnFinished(outcome, searched, unreadable, error);
        m_finished.store(true);
    }

    struct CursorFrame
    {
        Folder* folder;
        size_t nextChild;
    };

    LiveFilterRequest m_request;
    std::shared_ptr<LiveFilterSink> m_sink;
    std::vector<std::thread> m_threads; // touched by the owner's thread only

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_finished { false };
    // Guarded by m_mutex:
    std::unique_ptr<Folder> m_root;
    std::set<Task> m_tasks; // earliest in the walk first
    std::vector<CursorFrame> m_cursor; // where the hand-on stands in the walk
    std::vector<LiveFilterHit> m_batch;
    size_t m_busy = 0; // tasks being worked on
    size_t m_searched = 0;
    size_t m_unreadable = 0;
    size_t m_alive = 0;
    bool m_walkFailed = false;
    bool m_delivered = false;
    ErrorCode m_error = ERROR_SUCCESS;
    Clock::time_point m_lastDelivery = Clock::now();
};

std::unique_ptr<LiveFilterRun> LiveFilterRun::Start(
    LiveFilterRequest request, std::shared_ptr<LiveFilterSink> sink)
{
    std::unique_ptr<LiveFilterRun> run;
    try {
        run.reset(new LiveFilterRun());
        run->m_state = std::make_shared<State>(std::move(request), std::move(sink));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!run->m_state->Launch(*run))
        return nullptr;
    return run;
}

LiveFilterRun::~LiveFilterRun()
{
    if (m_state) {
        if (!m_state->Finished())
            m_state->Cancel();
        m_state->Join();
    }
}

void LiveFilterRun::Cancel()
{
    m_state->Cancel();
}

bool LiveFilterRun::IsFinished() const
{
    return m_state->Finished();
}

void LiveFilterRun::Wait()
{
    m_state->Join();
}

namespace {

// Hands the batches on to a sink the caller owns for the length of the call.
class ForwardingSink : public LiveFilterSink
{
public:
    explicit ForwardingSink(LiveFilterSink& target)
        : m_target(target)
    { }
    void OnBatch(std::vector<LiveFilterHit> hits, size_t searched) override
    {
        m_target.OnBatch(std::move(hits), searched);
    }
    void OnFinished(
        LiveFilterOutcome result, size_t searched, size_t unreadable, ErrorCode error) override
    {
        outcome = result;
        m_target.OnFinished(result, searched, unreadable, error);
    }
    LiveFilterOutcome outcome = LiveFilterOutcome::Failed;

private:
    LiveFilterSink& m_target;
};

} // namespace

LiveFilterOutcome RunLiveFilter(LiveFilterRequest request, LiveFilterSink& sink)
{
    auto forward = std::make_shared<ForwardingSink>(sink);
    std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(std::move(request), forward);
    if (!run)
        return LiveFilterOutcome::Failed;
    run->Wait();
    return forward->outcome;
}

SecureAString HeldPasswordForSearch(PasswordManager* passwordManager)
{
    if (!passwordManager || !passwordManager->HasPassword())
        return {};
    const char* password = passwordManager->GetPassword(nullptr, false);
    if (!password || !PasswordMatchesFingerprint(password, passwordManager->Keys()))
        return {};
    return SecureAString(std::string_view(password));
}
