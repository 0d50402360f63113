// SPDX-License-Identifier: GPL-3.0-or-later
// grep and vfolder: the quick filter's pipeline and the saved virtual folders, run
// from the terminal through the same code the window uses.
#include <chrono>
#include <cstdio>
#include <functional>
#include <utility>

#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/CodePage.h"
#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "search/SearchEngine.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "vfolder/VFDirectoryGenerator.h"
#include "vfolder/VFManager.h"
#include "vfolder/VFNote.h"
#include "vfolder/VFolderDef.h"
#include "vfolder/VFolderXmlReader.h"
#include "vfolder/VFRegexFilter.h"
#include "vfolder/VFStore.h"

namespace {

// The statuses follow grep: 0 when something matched, 1 when nothing did. Errors return kExitError
// instead.
constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;

struct GrepSettings
{
    bool caseSensitive = true;
    bool includeEncrypted = false;
    bool fileNameMode = false;
    bool invert = false;
    // -c: every note is handed over (no filter) and its matching lines counted.
    bool everyNote = false;
};

std::u16string DisplayPath(std::u16string path)
{
    return ForDisplay(std::move(path), false);
}

std::u16string DisplayPath(const MemoNote& note)
{
    return DisplayPath(note.GetMemoPath());
}

// One "Can't open memo" line per note the run had to leave out; true when there was one.
// Encrypted notes could not be read because nobody could give the password.
void PrintPasswordHint()
{
    PrintError(kMsgCliPasswordHint);
}

bool ReportUnreadable(const CliSession& session, const VFStore& store)
{
    bool locked = false;
    for (const std::u16string& path : store.Unreadable()) {
        PrintPathError(kMsgCliCantOpenNote, path, ReasonNoteIsUnreadable(session, path));
        std::u16string_view name(path);
        locked = locked || name.ends_with(u".chi") || name.ends_with(u".chs");
    }
    // Encrypted notes nobody could give the password for: say how to give it.
    PasswordManager* passwords = Repository::Instance().GetPasswordManager();
    if (locked && (!passwords || !passwords->HasPassword()))
        PrintPasswordHint();
    return !store.Unreadable().empty();
}

// Calls `line(number, text)` for each line of the note that holds a match (the text
// in UTF-8, without its line end); false when the note cannot be read.
template <typename Line>
bool ForEachMatchingLine(
    const MemoNote& note, SearchEngine& engine, PasswordManager* passwords, Line&& line)
{
    SecureAString body = note.GetMemoBodyA(passwords);
    if (body.IsNull())
        return false;
    const char* text = body.CStr();
    size_t length = std::char_traits<char>::length(text);
    int32_t position = 0;
    size_t lineStart = 0;
    long lineNumber = 1;
    while (size_t(position) <= length && engine.SearchForward(text, position, false)) {
        size_t match = size_t(engine.MatchStart());
        // Advance the line counter to the line holding the match.
        for (size_t i = lineStart; i < match; ++i) {
            if (text[i] == '\n') {
                ++lineNumber;
                lineStart = i + 1;
            }
        }
        size_t lineEnd = lineStart;
        while (lineEnd < length && text[lineEnd] != '\n')
            ++lineEnd;
        size_t shown = lineEnd > lineStart && text[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;

        int chars = MultiByteToWideChar(text + lineStart, int(shown - lineStart), nullptr, 0);
        SecureWString wide;
        wide.Resize(size_t(chars > 0 ? chars : 0));
        if (chars > 0)
            (void)MultiByteToWideChar(text + lineStart, int(shown - lineStart), wide.Data(), chars);
        SecureAString utf8 = ToUtf8Secure(wide.View());
        if (!line(lineNumber, utf8.View()))
            break;

        if (lineEnd >= length)
            break;
        position = int32_t(lineEnd + 1);
        lineStart = lineEnd + 1;
        ++lineNumber;
    }
    return true;
}

// What grep prints of each note that passes the filter.
enum class GrepShows { Lines, Count, Names, Nothing };

// Prints one note's part of grep's output; false when its text could not be read.
// `matched` tells whether the note counts as a match (with -c every note is counted,
// those with no matching line too).
bool PrintGrepResult(const MemoNote& note, GrepShows shows, bool withPath, bool lineNumbers,
    SearchEngine& engine, PasswordManager* passwords, bool& matched)
{
    matched = true;
    CliOutput& output = CliOutput::Instance();
    std::string path = ToUtf8(DisplayPath(note));
    // "path:" before a line or a count; with -0 the path ends with a NUL instead.
    auto writePrefix = [&] {
        if (!withPath)
            return;
        output.WritePath(path);
        output.Write(output.NullSeparated() ? std::string_view("\0", 1) : ":");
    };
    switch (shows) {
    case GrepShows::Nothing:
        return true;
    case GrepShows::Names:
        output.WritePath(path);
        output.EndPath();
        return true;
    case GrepShows::Count: {
        long count = 0;
        if (!ForEachMatchingLine(note, engine, passwords, [&](long, std::string_view) {
                ++count;
                return true;
            }))
            return false;
        matched = count > 0;
        writePrefix();
        output.Write(std::to_string(count));
        output.EndLine();
        return true;
    }
    case GrepShows::Lines:
        break;
    }
    return ForEachMatchingLine(note, engine, passwords, [&](long number, std::string_view text) {
        writePrefix();
        if (lineNumbers)
            output.Write(std::to_string(number) + ":");
        output.Write(text);
        output.EndLine();
        return !output.Failed();
    });
}

// Results go out as they are found, so that a reader of the pipe (`| head -1`) sees
// the first at once; later ones are flushed at most every few milliseconds.
class StreamingOutput
{
public:
    void Printed()
    {
        auto now = std::chrono::steady_clock::now();
        if (m_first || now - m_lastFlush >= std::chrono::milliseconds(20)) {
            CliOutput::Instance().Flush();
            m_lastFlush = now;
            m_first = false;
        }
    }

private:
    // Makes the first call flush without regard to m_lastFlush, which holds no real time until
    // then.
    bool m_first = true;
    std::chrono::steady_clock::time_point m_lastFlush;
};

// Collects definitions as the manager enumerates them.
class DefinitionList : public VFListener
{
public:
    // Takes over the generator but keeps the store as a plain pointer. Nothing is run here; a
    // definition's pipeline starts when PrintResults is given it.
    bool AddFolder(std::u16string_view name, bool saved, std::unique_ptr<VFDirectoryGenerator> head,
        VFStore* store) override
    {
        VFolderDef def;
        def.name = std::u16string(name);
        def.saved = saved;
        def.head = std::move(head);
        def.store = store;
        definitions.push_back(std::move(def));
        return true;
    }
    std::vector<VFolderDef> definitions;
};

// Why a pipeline run failed: a password nobody could give is named as such.
void PrintPipelineFailure()
{
    ErrorCode error = GetLastError();
    if (error == ERROR_CANCELLED) {
        PrintPasswordHint();
        return;
    }
    PrintError(kMsgCreateVFolderFailed, ReasonFor(error));
}

int PrintResults(const CliSession& session, VFolderDef& def)
{
    std::u16string folder = CliSession::RelativePath(ToUtf8(def.head->GetFolder()));
    if (!session.IsFolder(folder)) {
        PrintPathError(kMsgCliNotAFolder, folder, {});
        return kExitError;
    }
    if (!RunPipeline(*def.head)) {
        PrintPipelineFailure();
        return kExitError;
    }
    for (const auto& result : def.store->Results())
        PrintPath(DisplayPath(*result->note));
    if (ReportUnreadable(session, *def.store))
        return kExitError;
    return def.store->GetCount() ? kExitMatched : kExitNoMatch;
}

} // namespace

namespace {

// One target of grep: a folder is searched through the quick filter's pipeline, a note
// through the same filter alone. The observer prints each note that passes; `failed`
// is set after a failure was said.
void GrepTarget(CliSession& session, const std::u16string& target, bool isFolder,
    const SecureWString& pattern, const GrepSettings& settings,
    const std::function<bool(const VFNote&)>& observer, bool& failed)
{
    std::u16string unreadable; // the note whose lines could not be printed
    auto printing = [&](const VFNote& result) {
        if (!observer(result)) {
            unreadable = result.note->GetMemoPath();
            return false;
        }
        return !CliOutput::Instance().Failed();
    };
    VFManager manager;
    VFStore* store = nullptr;
    std::unique_ptr<VFStream> pipeline; // a pipeline made here, alive until its store is read
    bool ran = false;
    if (settings.everyNote) {
        auto owned = std::make_unique<VFStore>();
        store = owned.get();
        store->SetObserver(printing);
        if (isFolder) {
            auto head = std::make_unique<VFDirectoryGenerator>(target, settings.includeEncrypted);
            head->SetSuccessor(std::move(owned));
            ran = RunPipeline(*head);
            pipeline = std::move(head);
        } else {
            auto note = std::make_unique<VFNote>();
            if (!MemoNoteFromPath(target, note->note) || !note->note) {
                PrintPathError(kMsgCliCantOpenNote, target, ReasonFor(ERROR_INVALID_NAME));
                failed = true;
                return;
            }
            ran = owned->Accept(std::move(note));
            pipeline = std::move(owned);
        }
    } else if (isFolder) {
        (void)manager.Init();
        VFolderDef* grep
            = manager.CreateGrepFolder(target.c_str(), pattern.CStr(), settings.caseSensitive,
                settings.includeEncrypted, settings.fileNameMode, settings.invert);
        if (!grep) {
            PrintError(kMsgCreateVFolderFailed, ReasonFor(GetLastError()));
            failed = true;
            return;
        }
        store = grep->store;
        store->SetObserver(printing);
        ran = RunPipeline(*grep->head);
    } else {
        std::unique_ptr<VFRegexFilter> filter = VFRegexFilter::Create(pattern.View(),
            settings.caseSensitive, settings.includeEncrypted, settings.fileNameMode,
            settings.invert, session.Passwords());
        auto note = std::make_unique<VFNote>();
        if (!MemoNoteFromPath(target, note->note) || !note->note) {
            PrintPathError(kMsgCliCantOpenNote, target, ReasonFor(ERROR_INVALID_NAME));
            failed = true;
            return;
        }
        if (!filter) {
            PrintError(kMsgCreateVFolderFailed, ReasonFor(GetLastError()));
            failed = true;
            return;
        }
        auto owned = std::make_unique<VFStore>();
        store = owned.get();
        filter->SetSuccessor(std::move(owned));
        store->SetObserver(printing);
        ran = filter->Prepare() && filter->Accept(std::move(note)) && filter->Flush();
        pipeline = std::move(filter);
    }
    if (CliOutput::Instance().Failed())
        return; // said at the end
    if (!ran) {
        if (!unreadable.empty())
            PrintPathError(
                kMsgCliCantOpenNote, unreadable, ReasonNoteIsUnreadable(session, unreadable));
        else
            PrintPipelineFailure();
        failed = true;
        return;
    }
    // Like grep: what matched is printed, a note that could not be read is an error.
    failed = ReportUnreadable(session, *store) || failed;
}

} // namespace

int RunGrep(CliSession& session, const Arguments& args)
{
    if (args.empty())
        return RefuseOperand({});
    GrepSettings settings;
    settings.caseSensitive = !args.Has(Opt::IgnoreCase);
    settings.includeEncrypted = args.Has(Opt::Encrypted);
    settings.fileNameMode = args.Has(Opt::Names);
    // -l and -L: the one given last counts, as in grep; --not is -L.
    const Arguments::Given* names = args.Last({ Opt::FilesWithMatches, Opt::FilesWithoutMatch });
    settings.invert = names ? names->id == Opt::FilesWithoutMatch : args.Has(Opt::Not);
    GrepShows shows = GrepShows::Lines;
    if (args.Has(Opt::Quiet))
        shows = GrepShows::Nothing;
    else if (names || settings.invert || settings.fileNameMode)
        shows = GrepShows::Names;
    else if (args.Has(Opt::Count))
        shows = GrepShows::Count;
    settings.everyNote = shows == GrepShows::Count;

    // The targets: the root when none is given; each a folder or a note.
    std::vector<std::pair<std::u16string, bool>> targets;
    for (size_t i = 1; i < args.size(); ++i) {
        std::u16string relative = CliSession::RelativePath(args[i]);
        targets.emplace_back(relative, session.IsFolder(relative));
    }
    if (targets.empty())
        targets.emplace_back(std::u16string(), true);
    // A path before each line unless one note alone is searched; -H and -h decide.
    bool withPath = targets.size() > 1 || targets[0].second;
    if (const Arguments::Given* given = args.Last({ Opt::WithFilename, Opt::NoFilename }))
        withPath = given->id == Opt::WithFilename;
    bool lineNumbers = args.Has(Opt::LineNumbers);

    SecureWString pattern = FromUtf8Secure(args[0]);
    // The engine's own words for a pattern that does not compile.
    SearchEngine lineEngine;
    std::string errorText;
    (void)lineEngine.Init(settings.includeEncrypted, false, session.Passwords());
    if (!lineEngine.Prepare(pattern.View(), settings.caseSensitive, errorText)) {
        PrintErrorText(MessageManager::Instance().GetView(kMsgGeneratePatternFailed), errorText);
        return kExitError;
    }

    StreamingOutput output;
    size_t matched = 0;
    auto observer = [&](const VFNote& result) {
        bool match = false;
        if (!PrintGrepResult(
                *result.note, shows, withPath, lineNumbers, lineEngine, session.Passwords(), match))
            return false;
        matched += match;
        output.Printed();
        return true;
    };
    bool failed = false;
    for (const auto& [relative, isFolder] : targets) {
        if (!isFolder && !session.Exists(relative)) {
            PrintPathError(kMsgCliCantOpenNote, relative,
                CliSession::IsInsideRoot(relative) ? ReasonNoteIsUnreadable(session, relative)
                                                   : "");
            failed = true;
            continue;
        }
        GrepTarget(session, relative, isFolder, pattern, settings, observer, failed);
        if (CliOutput::Instance().Failed())
            break;
    }
    // grep's rule for -q: a match is the answer asked for, even when a note failed.
    if (failed && !(shows == GrepShows::Nothing && matched))
        return kExitError;
    return matched ? kExitMatched : kExitNoMatch;
}

int RunVFolder(CliSession& session, const Arguments& args)
{
    if (args.size() > 1)
        return RefuseOperand(args[1]);
    VFManager manager;
    (void)manager.Init();
    DefinitionList list;
    if (!manager.Enumerate(list)) {
        PrintError(kMsgCreateVFolderFailed, ReasonFor(GetLastError()));
        return kExitError;
    }
    // What a damaged file still held is used, but the damage is said and fails the run.
    auto damaged = [&manager] {
        if (!manager.LastReadIncomplete())
            return false;
        const VFolderXmlParseError& error = manager.LastReadError();
        std::string file = ToHostPath(VFManager::DefinitionFilePath());
        if (error.code != 0) {
            PrintFilledError(kMsgCliVFolderFileDamaged,
                { file, error.text, std::to_string(error.line), std::to_string(error.column) });
        } else {
            PrintFilledError(kMsgCliVFolderMalformed, { file });
        }
        return true;
    };
    if (args.empty()) {
        for (const auto& def : list.definitions)
            PrintPath(def.name);
        return damaged() ? kExitError : kExitOk;
    }
    SecureWString wanted = FromUtf8Secure(args[0]);
    for (auto& def : list.definitions) {
        if (def.name == wanted.View()) {
            int status = PrintResults(session, def);
            return damaged() || status == kExitError ? kExitError : kExitOk;
        }
    }
    (void)damaged();
    PrintFilledError(kMsgCliNoVirtualFolder, { args[0] });
    return kExitError;
}
