// find: the window's live filter from the terminal. Every word must occur in a note's
// name or text (ASCII letters folded); "/..." is a regular expression. The matches are
// printed in the tree's order as they are found, one "path<TAB>headline" line each.
#include <cstdio>
#include <memory>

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

class PrintingSink : public LiveFilterSink
{
public:
    void OnBatch(std::vector<LiveFilterHit> hits, size_t) override
    {
        CliOutput& output = CliOutput::Instance();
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
    }
    void OnFinished(LiveFilterOutcome, size_t, size_t notRead, ErrorCode code) override
    {
        unreadable = notRead;
        error = code;
    }

    size_t matched = 0;
    size_t unreadable = 0;
    ErrorCode error = ERROR_SUCCESS;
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
        if (request.password.IsNull()) {
            PrintError(kMsgPasswordMismatch);
            return kExitError;
        }
    }
    PrintingSink sink;
    LiveFilterOutcome outcome = RunLiveFilter(std::move(request), sink);
    if (outcome != LiveFilterOutcome::Complete) {
        ErrorCode error = outcome == LiveFilterOutcome::Failed ? sink.error : GetLastError();
        PrintError(kMsgCliSearchFailed, ReasonFor(error));
        return kExitError;
    }
    if (sink.unreadable)
        PrintErrorText(u"notes that could not be read: "
            + std::u16string(FromUtf8Secure(std::to_string(sink.unreadable)).View()));
    return sink.matched ? kExitMatched : kExitNoMatch;
}
