// SPDX-License-Identifier: GPL-3.0-or-later
#include "vfolder/VFRegexFilter.h"

#include <new>

#include "messages/MessageIds.h"
#include "platform/LastError.h"
#include "vfolder/VFolderXmlWriter.h"
#include "vfolder/VFStore.h"
#include "vfolder/VFText.h"

namespace {

// Tests notes against a pattern, either at once by file name or, for their texts, through a
// scanner that works ahead. In text mode Accept queues a note and submits it, and DeliverNext
// pairs the scanner's next answer with the oldest queued note and lets Pass decide. Flush drains
// the queue before the successor is flushed. The queue owns notes the scanner points into, so the
// scanner is cancelled before the queue is emptied. Engines are made here with ERROR_INVALID_DATA
// as the error for a failed pattern, unless memory ran out.
std::unique_ptr<SearchEngine> MakeEngine(std::u16string_view pattern, bool caseSensitive,
    bool includeEncrypted, bool fileNameMode, PasswordManager* passwordManager,
    std::string* errorText)
{
    auto engine = std::make_unique<SearchEngine>();
    (void)engine->Init(includeEncrypted, fileNameMode, passwordManager);
    std::string text;
    if (!engine->Prepare(pattern, caseSensitive, text)) {
        if (GetLastError() != ERROR_NOT_ENOUGH_MEMORY)
            SetLastError(ERROR_INVALID_DATA);
        if (errorText)
            *errorText = std::move(text);
        return nullptr;
    }
    return engine;
}
} // namespace

VFRegexFilter::VFRegexFilter(std::unique_ptr<SearchEngine> engine, std::u16string_view pattern,
    bool caseSensitive, bool fileNameMode, bool invert, PasswordManager* passwordManager)
    : m_engine(std::move(engine))
    , m_pattern(pattern)
    , m_caseSensitive(caseSensitive)
    , m_fileNameMode(fileNameMode)
    , m_not(invert)
    , m_passwordManager(passwordManager)
{ }

std::unique_ptr<VFRegexFilter> VFRegexFilter::Create(std::u16string_view pattern,
    bool caseSensitive, bool includeEncrypted, bool fileNameMode, bool invert,
    PasswordManager* passwordManager, std::string* errorText)
{
    try {
        std::unique_ptr<SearchEngine> engine = MakeEngine(
            pattern, caseSensitive, includeEncrypted, fileNameMode, passwordManager, errorText);
        if (!engine)
            return nullptr;
        return std::unique_ptr<VFRegexFilter>(new VFRegexFilter(
            std::move(engine), pattern, caseSensitive, fileNameMode, invert, passwordManager));
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

VFRegexFilter::~VFRegexFilter()
{
    DropPending();
}

void VFRegexFilter::DropPending()
{
    // The order matters: the scanner holds plain pointers to the queued notes and their folders,
    // so it has to let go before they are destroyed.
    m_scanner.Cancel();
    m_scanning = false;
    m_pending.clear();
}

bool VFRegexFilter::Prepare()
{
    // A run that broke off may have left notes behind; they must not reach the new run. The
    // scanner is started again by the first note that needs it.
    DropPending();
    return VFStream::Prepare();
}

// For a Failed result the last error must already hold the reason, because it decides here between
// stopping the run and skipping the note.
bool VFRegexFilter::Pass(std::unique_ptr<VFNote> note, MatchResult result, bool patternFailed)
{
    if (result == MatchResult::Failed) {
        // The pattern itself failing, or memory running out, stops the run; a note that
        // cannot be read (a damaged file, no password) is left out on its own.
        if (patternFailed || GetLastError() == ERROR_NOT_ENOUGH_MEMORY)
            return false;
        ReportUnreadable(note->note->GetMemoPath());
        return true;
    }
    bool matched = result == MatchResult::Matched;
    // Without inversion a match passes; with it, a match gives true against true and is dropped,
    // while a miss gives false against true and passes. Dropping a note is still success, so the
    // walk goes on.
    if (matched != m_not)
        return PassOn(std::move(note));
    return true;
}

bool VFRegexFilter::DeliverNext()
{
    if (IsCancelled()) {
        DropPending();
        SetLastError(ERROR_CANCELLED);
        return false;
    }
    // Answers come in the order of submission, so this one belongs to the front of the queue. The
    // queue must not be empty here: Flush checks that itself, and Accept asks the scanner first.
    ParallelNoteScanner::Answer answer = m_scanner.Next();
    std::unique_ptr<VFNote> note = std::move(m_pending.front());
    m_pending.pop_front();
    note->folder.reset(); // read: the walk may close it
    if (note->detailsPending) {
        // Looked at only when the details were left to this stage. The note is then dropped
        // without a report, and the run continues.
        if (answer.gone)
            return true; // as a full listing would, the walk leaves it out
        note->lastUpdate = answer.lastWriteTime;
        note->created = answer.creationTime;
        note->size = answer.size;
        note->detailsPending = false;
    }
    // Pass reads the reason from the last error, so the answer's own error is put there first.
    if (answer.result == MatchResult::Failed)
        SetLastError(answer.error);
    if (Pass(std::move(note), answer.result, answer.patternFailed))
        return true;
    // Dropping the queue may change the last error, so the reason for the stop is saved and put
    // back for the caller.
    ErrorCode error = GetLastError();
    DropPending();
    SetLastError(error);
    return false;
}

bool VFRegexFilter::Accept(std::unique_ptr<VFNote> note)
{
    // A file name is tested at once; reading the texts is what the readers are for.
    if (m_fileNameMode) {
        note->folder.reset();
        MatchResult result = m_engine->Search(*note->note);
        return Pass(std::move(note), result, m_engine->LastSearchFailed());
    }
    if (!m_scanning) {
        // Started by the first note rather than in Prepare, because that note tells whether the
        // scanner has to fetch size and times too.
        if (!m_scanner.Start(*m_engine, note->detailsPending))
            return false;
        m_scanning = true;
    }
    // Makes room by delivering the oldest notes first, which also keeps the queue from growing
    // without bound.
    while (m_scanner.Full())
        if (!DeliverNext())
            return false;
    // The address is taken before the note moves into the queue; the MemoNote itself stays where
    // it is, so the scanner can use it until the answer is delivered.
    const MemoNote* memo = note->note.get();
    m_pending.push_back(std::move(note));
    m_scanner.Submit(memo, m_pending.back()->folder.get());
    while (m_scanner.Ready())
        if (!DeliverNext())
            return false;
    return true;
}

bool VFRegexFilter::FillsNoteDetails() const
{
    // The note is opened to be read anyway: its details come with it.
    return !m_fileNameMode;
}

bool VFRegexFilter::Flush()
{
    // Outstanding notes go on before the successor is flushed, since a stage such as the sort
    // filter passes its notes on at that point and would miss later ones.
    while (!m_pending.empty())
        if (!DeliverNext())
            return false;
    m_scanner.Stop();
    m_scanning = false;
    return VFStream::Flush();
}

std::unique_ptr<VFStream> VFRegexFilter::Clone(VFStore*& store) const
{
    return CloneStage<VFRegexFilter>(store, [this]() -> std::unique_ptr<VFRegexFilter> {
        // The clone gets an engine of its own and starts with an empty queue and no running
        // scanner, so a run in progress here is not carried over.
        std::unique_ptr<SearchEngine> engine = m_engine->Clone();
        if (!engine)
            return nullptr;
        return std::unique_ptr<VFRegexFilter>(new VFRegexFilter(std::move(engine), m_pattern,
            m_caseSensitive, m_fileNameMode, m_not, m_passwordManager));
    });
}

bool VFRegexFilter::WriteOpenTag(std::u16string& out) const
{
    // The successor writes first, so later stages become the outer elements: a find filter
    // followed by a limit gives a grep element inside the limit element.
    if (!WriteSuccessorOpenTag(out))
        return false;
    out += u"<grep pattern=\"";
    if (!AppendXmlAttributeValue(out, m_pattern))
        return false;
    out += u"\"";
    // Flags are written only when set, so an absent attribute stands for false. The
    // include-encrypted setting is not written in this tag.
    if (m_caseSensitive)
        out += u" casesensitive='True'";
    if (m_fileNameMode)
        out += u" filenameonly='True'";
    if (m_not)
        out += u" not='True'";
    out += u">\n";
    return true;
}

bool VFRegexFilter::WriteCloseTag(std::u16string& out) const
{
    return WriteCloseTagThenSuccessor(out, u"grep");
}

std::optional<std::u16string> VFRegexFilter::GetFilterType() const
{
    return VFMessage(kMsgFind);
}

bool VFRegexFilter::GetCondition(std::u16string& condition) const
{
    condition = m_pattern;
    return true;
}

bool VFRegexFilter::SetValues(const FindFilterValues& values)
{
    // The new engine is built before any member changes, with the password manager given at
    // construction.
    std::unique_ptr<SearchEngine> engine = MakeEngine(values.pattern, values.caseSensitive,
        values.includeEncrypted, values.fileNameMode, m_passwordManager, nullptr);
    // An engine without a pattern would pass every note; keep the working filter.
    if (!engine)
        return false;
    DropPending(); // the readers hold clones of the old engine
    m_engine = std::move(engine);
    m_pattern = values.pattern;
    m_caseSensitive = values.caseSensitive;
    m_fileNameMode = values.fileNameMode;
    m_not = values.invert;
    return true;
}
