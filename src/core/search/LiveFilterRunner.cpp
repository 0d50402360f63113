#include "search/LiveFilterRunner.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <unordered_map>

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
constexpr size_t kClaim = 4;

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
    NoteText(std::u16string_view fullPath, bool encrypted, const SecureAString& password)
        : m_fullPath(fullPath)
        , m_encrypted(encrypted)
        , m_password(password)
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
            text = LoadCipherFile(m_password.CStr(), m_fullPath);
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
    SecureAString m_preloaded;
};

} // namespace

class LiveFilterRun::State
{
public:
    State(LiveFilterRequest request, std::shared_ptr<LiveFilterSink> sink)
        : m_request(std::move(request))
        , m_sink(std::move(sink))
    { }

    bool Launch(LiveFilterRun& run)
    {
        size_t testers = m_request.threads;
        if (testers == 0)
            testers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxThreads);
        if (m_request.useCandidates) {
            m_entries = std::move(m_request.candidates);
            m_done.assign(m_entries.size(), 0);
            m_walkDone = true;
        }
        std::shared_ptr<State> self = run.m_state;
        // The launch holds the run open, so that a thread ending at once cannot report
        // the end before the others are started.
        m_alive = 1;
        // Testers first: they wait for work, so a walker that cannot start only ends the
        // run as failed, and without a single tester nothing is started at all.
        for (size_t i = 0; i < testers; ++i) {
            try {
                std::lock_guard lock(m_mutex);
                m_threads.emplace_back([self] { self->Tester(); });
                ++m_alive;
            } catch (const std::system_error&) {
                break;
            }
        }
        if (m_threads.empty()) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        if (!m_request.useCandidates) {
            try {
                std::lock_guard lock(m_mutex);
                m_threads.emplace_back([self] { self->Walker(); });
                ++m_alive;
            } catch (const std::system_error&) {
                {
                    std::lock_guard lock(m_mutex);
                    m_walkDone = true;
                    m_walkFailed = true;
                    m_error = ERROR_NOT_ENOUGH_MEMORY;
                }
                m_wake.notify_all();
            }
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
    // ---- the walk ----

    void Walker()
    {
        bool ok = true;
        ErrorCode error = ERROR_SUCCESS;
        try {
            ok = Walk(u"");
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            ok = false;
        }
        if (!ok)
            error = GetLastError();
        {
            std::lock_guard lock(m_mutex);
            m_walkDone = true;
            if (!ok) {
                m_walkFailed = true;
                m_error = error;
            }
        }
        m_wake.notify_all();
        Leave();
    }

    // `folder` is relative to the root and ends in a backslash ("" for the root).
    bool Walk(const std::u16string& folder)
    {
        DirList list;
        if (!list.Init(0) || !list.Scan(m_request.root + u"\\" + folder + u"*.*"))
            return false;
        std::vector<std::u16string> notes;
        for (size_t i = 0; i < list.GetCount(); ++i) {
            if (m_cancel.load(std::memory_order_relaxed))
                return true;
            std::u16string path = folder + std::u16string(list.GetFileName(i));
            if (!list.IsFolder(i)) {
                notes.push_back(std::move(path));
            } else if (!list.IsLink(i)) {
                // A link loop would make the walk endless, as in the tree search.
                if (!Walk(path + u"\\"))
                    return false;
            }
        }
        if (notes.empty())
            return true;
        {
            std::lock_guard lock(m_mutex);
            for (std::u16string& note : notes) {
                m_entries.push_back(std::move(note));
                m_done.push_back(0);
            }
        }
        m_wake.notify_all();
        return true;
    }

    // ---- the tests ----

    void Tester()
    {
        LiveFilterMatcher matcher;
        bool ready = matcher.Init(*m_request.query);
        std::u16string fullPath;
        std::vector<std::u16string> paths;
        std::vector<Outcome> outcomes;
        for (;;) {
            size_t first = 0;
            paths.clear();
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock,
                    [this] { return m_cancel.load() || m_next < m_entries.size() || m_walkDone; });
                if (m_cancel.load() || m_next >= m_entries.size())
                    break;
                // A few notes per claim keep the threads off the lock.
                first = m_next;
                size_t count = std::min(kClaim, m_entries.size() - m_next);
                for (size_t i = 0; i < count; ++i)
                    paths.push_back(m_entries[first + i]);
                m_next += count;
            }
            outcomes.clear();
            for (const std::u16string& path : paths) {
                Outcome outcome;
                if (m_cancel.load(std::memory_order_relaxed))
                    break;
                if (ready) {
                    try {
                        outcome.result = Test(matcher, path, fullPath, outcome.hit);
                    } catch (const std::bad_alloc&) {
                        outcome.result = LiveFilterMatcher::Result::Failed;
                    }
                }
                outcomes.push_back(std::move(outcome));
            }
            Record(first, outcomes);
        }
        Leave();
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
        NoteText text(fullPath, encrypted, m_request.password);
        if (encrypted && EndsWith(fileName, u".chs") && !m_request.password.IsNull()) {
            SecureAString body = LoadCipherFile(m_request.password.CStr(), fullPath);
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

    struct Outcome
    {
        LiveFilterMatcher::Result result = LiveFilterMatcher::Result::Failed;
        LiveFilterHit hit;
    };

    // The outcomes of the notes from `first` on; fewer than claimed after a cancel.
    void Record(size_t first, std::vector<Outcome>& outcomes)
    {
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < outcomes.size(); ++i) {
            ++m_searched;
            if (outcomes[i].result == LiveFilterMatcher::Result::Failed)
                ++m_unreadable;
            if (outcomes[i].result == LiveFilterMatcher::Result::Matched)
                m_ready.emplace(first + i, std::move(outcomes[i].hit));
            m_done[first + i] = 1;
        }
        // Matches leave in walk order: only the completed prefix is handed on.
        while (m_emitted < m_done.size() && m_done[m_emitted]) {
            auto it = m_ready.find(m_emitted);
            if (it != m_ready.end()) {
                m_batch.push_back(std::move(it->second));
                m_ready.erase(it);
            }
            std::u16string().swap(m_entries[m_emitted]);
            ++m_emitted;
        }
        Clock::time_point now = Clock::now();
        bool due = !m_batch.empty()
            && (!m_delivered || m_batch.size() >= kBatchSize
                || now - m_lastDelivery >= kBatchDelay);
        if (due || now - m_lastDelivery >= kProgressDelay)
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

    LiveFilterRequest m_request;
    std::shared_ptr<LiveFilterSink> m_sink;
    std::vector<std::thread> m_threads; // touched by the owner's thread only

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::atomic<bool> m_cancel { false };
    std::atomic<bool> m_finished { false };
    // Guarded by m_mutex:
    std::vector<std::u16string> m_entries; // notes in walk order (emptied once handed on)
    std::vector<uint8_t> m_done;
    std::unordered_map<size_t, LiveFilterHit> m_ready; // matches waiting for their turn
    std::vector<LiveFilterHit> m_batch;
    size_t m_next = 0;
    size_t m_emitted = 0;
    size_t m_searched = 0;
    size_t m_unreadable = 0;
    size_t m_alive = 0;
    bool m_walkDone = false;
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
    if (!password || !PasswordMatchesFingerprint(password))
        return {};
    return SecureAString(std::string_view(password));
}
