// SPDX-License-Identifier: GPL-3.0-or-later
// find: the window's live filter from the terminal. Every word must occur in a note's
// name or text (ASCII letters folded); "/..." is a regular expression. The matches are
// printed in the tree's order as they are found, one "path<TAB>headline" line each.
#include <condition_variable>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>

#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "search/LiveFilterQuery.h"
#include "search/LiveFilterRunner.h"
#include "store/NotePassword.h"

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;

// Prints on the run's threads; tells the waiting command when the run is over or when
// standard output failed, so that the run stops instead of searching for nobody. A sink
// made closed keeps the batches until Open: nothing is printed before the password is
// known to be the registered one.
class PrintingSink : public LiveFilterSink
{
public:
    explicit PrintingSink(bool open)
        : m_open(open)
    { }

    void OnBatch(std::vector<LiveFilterHit> hits, size_t searched) override
    {
        {
            std::lock_guard lock(m_gate);
            if (!m_open) {
                for (LiveFilterHit& hit : hits)
                    m_held.push_back(std::move(hit));
                return;
            }
        }
        Print(std::move(hits), searched);
    }

    // Prints what was held and from now on every batch as it comes.
    void Open()
    {
        std::lock_guard lock(m_gate);
        m_open = true;
        if (!m_held.empty())
            Print(std::move(m_held), 0);
        m_held.clear();
    }

private:
    void Print(std::vector<LiveFilterHit> hits, size_t)
    {
        CliOutput& output = CliOutput::Instance();
        if (output.Failed())
            return;
        for (LiveFilterHit& hit : hits) {
            for (char16_t& c : hit.path)
                if (c == u'\\')
                    c = u'/';
            // "path<TAB>headline"; with -0 the path alone, ended by a NUL.
            output.WritePath(ToUtf8(hit.path));
            if (!output.NullSeparated()) {
                output.Write("\t");
                output.WritePath(ToUtf8(hit.headline));
            }
            output.EndPath();
        }
        matched += hits.size();
        // Each batch is on the terminal at once, not when the buffer fills.
        output.Flush();
        if (output.Failed())
            Wake(false);
    }

public:
    void OnFinished(LiveFilterOutcome result, size_t, size_t notRead, ErrorCode code) override
    {
        outcome = result;
        unreadable = notRead;
        error = code;
        Wake(true);
    }
    // Until the run is over or standard output failed; true when it is over.
    bool WaitForEndOrFailure()
    {
        std::unique_lock lock(m_mutex);
        m_wake.wait(lock, [this] { return m_finished || m_outputFailed; });
        return m_finished;
    }

    size_t matched = 0;
    LiveFilterOutcome outcome = LiveFilterOutcome::Failed;
    size_t unreadable = 0;
    ErrorCode error = ERROR_SUCCESS;

private:
    void Wake(bool finished)
    {
        {
            std::lock_guard lock(m_mutex);
            (finished ? m_finished : m_outputFailed) = true;
        }
        m_wake.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_finished = false;
    bool m_outputFailed = false;
    std::mutex m_gate; // held while a batch is printed, so that batches keep their order
    bool m_open;
    std::vector<LiveFilterHit> m_held;
};

} // namespace

int RunFind(CliSession& session, const Arguments& args)
{
    bool encrypted = args.Has(Opt::Encrypted);
    std::string field;
    for (const auto& arg : args) {
        if (!field.empty())
            field.push_back(' ');
        field += arg;
    }
    if (field.empty())
        return RefuseOperand({});
    auto query = std::make_shared<LiveFilterQuery>();
    std::string errorText;
    if (!query->Parse(FromUtf8Secure(field).View(), errorText)) {
        PrintErrorText(MessageManager::Instance().GetView(kMsgGeneratePatternFailed), errorText);
        return kExitError;
    }
    if (query->IsEmpty())
        return RefuseOperand({});

    LiveFilterRequest request;
    request.query = query;
    request.root = session.Root();
    // Encrypted notes take part by text only with the password, which the terminal gives
    // only when asked to.
    std::future<bool> registered;
    if (encrypted) {
        bool cancelled = false;
        const char* password = session.Passwords()->GetPassword(&cancelled, false);
        if (!password)
            return kExitError;
        request.password = SecureAString(std::string_view(password));
        request.keys = session.Passwords()->SharedKeys();
        // The check against the registered value (an Argon2id derivation for XC01) runs
        // beside the walk; the notes under its salt wait for that key in the shared
        // cache instead of deriving it again.
        try {
            registered = std::async(
                std::launch::async, [password = request.password, keys = request.keys] {
                    return PasswordMatchesFingerprint(password.CStr(), *keys);
                });
        } catch (const std::system_error&) {
            if (!PasswordMatchesFingerprint(request.password.CStr(), *request.keys)) {
                PrintError(kMsgPasswordMismatch);
                return kExitError;
            }
        }
    }
    auto sink = std::make_shared<PrintingSink>(!registered.valid());
    std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(std::move(request), sink);
    // Nothing of the run is shown before the check has said yes.
    const bool matches = !registered.valid() || registered.get();
    if (!run) {
        PrintError(kMsgCliSearchFailed, ReasonFor(GetLastError()));
        return kExitError;
    }
    if (!matches) {
        run->Cancel();
        run->Wait();
        PrintError(kMsgPasswordMismatch);
        return kExitError;
    }
    sink->Open();
    if (!sink->WaitForEndOrFailure())
        run->Cancel();
    run->Wait();
    // The write error is said at the end; nothing else is worth saying after it.
    if (CliOutput::Instance().Failed())
        return kExitError;
    if (sink->outcome != LiveFilterOutcome::Complete) {
        PrintError(kMsgCliSearchFailed, ReasonFor(sink->error));
        return kExitError;
    }
    if (sink->unreadable)
        PrintError(kMsgCliNotesNotRead, std::to_string(sink->unreadable));
    return sink->matched ? kExitMatched : kExitNoMatch;
}
