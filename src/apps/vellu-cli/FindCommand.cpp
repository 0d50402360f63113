// SPDX-License-Identifier: GPL-3.0-or-later
// find: the window's live filter from the terminal. Every word must occur in a note's
// name or text (ASCII letters folded); "/..." is a regular expression. The matches are
// printed in the tree's order as they are found, one "path<TAB>headline" line each.
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>

#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "search/LiveFilterQuery.h"
#include "search/LiveFilterRunner.h"

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;

// Prints on the run's threads; tells the waiting command when the run is over or when
// standard output failed, so that the run stops instead of searching for nobody.
class PrintingSink : public LiveFilterSink
{
public:
    void OnBatch(std::vector<LiveFilterHit> hits, size_t) override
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
    if (encrypted) {
        bool cancelled = false;
        if (!session.Passwords()->GetPassword(&cancelled, false))
            return kExitError;
        request.password = HeldPasswordForSearch(session.Passwords());
        request.keys = session.Passwords()->SharedKeys();
        if (request.password.IsNull()) {
            PrintError(kMsgPasswordMismatch);
            return kExitError;
        }
    }
    auto sink = std::make_shared<PrintingSink>();
    std::unique_ptr<LiveFilterRun> run = LiveFilterRun::Start(std::move(request), sink);
    if (!run) {
        PrintError(kMsgCliSearchFailed, ReasonFor(GetLastError()));
        return kExitError;
    }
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
