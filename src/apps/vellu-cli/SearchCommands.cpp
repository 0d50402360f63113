// grep and vfolder: the quick filter's pipeline and the saved virtual folders, run
// from the terminal through the same code the window uses.
#include <chrono>
#include <cstdio>
#include <utility>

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
#include "vfolder/VFStore.h"

namespace {

constexpr int kExitMatched = 0;
constexpr int kExitNoMatch = 1;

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
    PrintErrorText(u"A password is needed for the encrypted notes: give it with --password-fd N, "
                   u"or run vellu-cli in a terminal");
}

bool ReportUnreadable(const VFStore& store)
{
    bool locked = false;
    for (const std::u16string& path : store.Unreadable()) {
        PrintError(kMsgCantOpenMemo, ToUtf8(DisplayPath(path)));
        std::u16string_view name(path);
        locked = locked || name.ends_with(u".chi") || name.ends_with(u".chs");
    }
    // Encrypted notes nobody could give the password for: say how to give it.
    PasswordManager* passwords = Repository::Instance().GetPasswordManager();
    if (locked && (!passwords || !passwords->HasPassword()))
        PrintPasswordHint();
    return !store.Unreadable().empty();
}

// Prints each line of the note that holds a match, as "path:number:line".
bool PrintMatchingLines(const MemoNote& note, SearchEngine& engine, PasswordManager* passwords)
{
    SecureAString body = note.GetMemoBodyA(passwords);
    if (body.IsNull())
        return false;
    const char* text = body.CStr();
    size_t length = std::char_traits<char>::length(text);
    std::u16string path = DisplayPath(note);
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
        SecureWString line;
        line.Resize(size_t(chars > 0 ? chars : 0));
        if (chars > 0)
            (void)MultiByteToWideChar(text + lineStart, int(shown - lineStart), line.Data(), chars);
        SecureAString utf8 = ToUtf8Secure(line.View());
        std::string prefix = ToUtf8(path) + ":" + std::to_string(lineNumber) + ":";
        std::fwrite(prefix.data(), 1, prefix.size(), stdout);
        std::fwrite(utf8.Data(), 1, utf8.Length(), stdout);
        std::fputc('\n', stdout);

        if (lineEnd >= length)
            break;
        position = int32_t(lineEnd + 1);
        lineStart = lineEnd + 1;
        ++lineNumber;
    }
    return true;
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
            std::fflush(stdout);
            m_lastFlush = now;
            m_first = false;
        }
    }

private:
    bool m_first = true;
    std::chrono::steady_clock::time_point m_lastFlush;
};

// Collects definitions as the manager enumerates them.
class DefinitionList : public VFListener
{
public:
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
    PrintError(kMsgCreateVFolderFailed, "error " + std::to_string(error));
}

int PrintResults(const CliSession& session, VFolderDef& def)
{
    std::u16string folder = CliSession::RelativePath(ToUtf8(def.head->GetFolder()));
    if (!session.IsFolder(folder)) {
        PrintErrorText(u"Not a folder: " + folder);
        return kExitError;
    }
    if (!RunPipeline(*def.head)) {
        PrintPipelineFailure();
        return kExitError;
    }
    for (const auto& result : def.store->Results())
        PrintLine(DisplayPath(*result->note));
    if (ReportUnreadable(*def.store))
        return kExitError;
    return def.store->GetCount() ? kExitMatched : kExitNoMatch;
}

} // namespace

int RunGrep(CliSession& session, const Arguments& args)
{
    bool ignoreCase = false, lineNumbers = false, namesOnly = false;
    bool includeEncrypted = false, fileNameMode = false, invert = false;
    std::vector<std::string> positional;
    bool optionsDone = false;
    for (const auto& arg : args) {
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "-i") {
            ignoreCase = true;
        } else if (!optionsDone && arg == "-n") {
            lineNumbers = true;
        } else if (!optionsDone && arg == "-l") {
            namesOnly = true;
        } else if (!optionsDone && arg == "--encrypted") {
            includeEncrypted = true;
        } else if (!optionsDone && arg == "--names") {
            fileNameMode = true;
        } else if (!optionsDone && arg == "--not") {
            invert = true;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            PrintErrorText(u"unknown grep option " + HostNameToWide(arg));
            return kExitError;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.empty() || positional.size() > 2) {
        PrintErrorText(u"usage: vellu-cli grep [-i] [-n] [-l] [--encrypted] [--names] [--not] "
                       u"PATTERN [FOLDER]");
        return kExitError;
    }
    std::u16string folder
        = positional.size() > 1 ? CliSession::RelativePath(positional[1]) : std::u16string();
    if (!session.IsFolder(folder)) {
        PrintErrorText(u"Not a folder: " + folder);
        return kExitError;
    }
    SecureWString pattern = FromUtf8Secure(positional[0]);
    bool caseSensitive = !ignoreCase;

    // The engine's own words for a pattern that does not compile.
    SearchEngine lineEngine;
    std::string errorText;
    (void)lineEngine.Init(includeEncrypted, false, session.Passwords());
    if (!lineEngine.Prepare(pattern.View(), caseSensitive, errorText)) {
        PrintErrorText(MessageManager::Instance().GetView(kMsgGeneratePatternFailed), errorText);
        return kExitError;
    }

    VFManager manager;
    (void)manager.Init();
    VFolderDef* grep = manager.CreateGrepFolder(
        folder.c_str(), pattern.CStr(), caseSensitive, includeEncrypted, fileNameMode, invert);
    if (!grep) {
        PrintError(kMsgCreateVFolderFailed, "error " + std::to_string(GetLastError()));
        return kExitError;
    }
    bool showLines = lineNumbers && !namesOnly && !fileNameMode && !invert;
    std::u16string unreadable; // the note whose lines could not be printed
    StreamingOutput output;
    grep->store->SetObserver([&](const VFNote& result) {
        if (showLines) {
            if (!PrintMatchingLines(*result.note, lineEngine, session.Passwords())) {
                unreadable = DisplayPath(*result.note);
                return false;
            }
        } else {
            PrintLine(DisplayPath(*result.note));
        }
        output.Printed();
        return true;
    });
    if (!RunPipeline(*grep->head)) {
        if (!unreadable.empty())
            PrintError(kMsgCantOpenMemo, ToUtf8(unreadable));
        else
            PrintPipelineFailure();
        return kExitError;
    }
    // Like grep: what matched is printed, a note that could not be read is an error.
    if (ReportUnreadable(*grep->store))
        return kExitError;
    return grep->store->GetCount() ? kExitMatched : kExitNoMatch;
}

int RunVFolder(CliSession& session, const Arguments& args)
{
    if (args.size() > 1) {
        PrintErrorText(u"usage: vellu-cli vfolder [NAME]");
        return kExitError;
    }
    VFManager manager;
    (void)manager.Init();
    DefinitionList list;
    if (!manager.Enumerate(list)) {
        PrintError(kMsgCreateVFolderFailed);
        return kExitError;
    }
    // What a damaged file still held is used, but the damage is said and fails the run.
    auto damaged = [&manager] {
        if (!manager.LastReadIncomplete())
            return false;
        const VFolderXmlParseError& error = manager.LastReadError();
        std::u16string text = VFManager::DefinitionFilePath() + u": not read completely";
        if (error.code != 0) {
            text += u" (" + HostNameToWide(error.text) + u", line "
                + HostNameToWide(std::to_string(error.line)) + u", column "
                + HostNameToWide(std::to_string(error.column)) + u")";
        } else {
            text += u" (a definition is malformed or nested too deeply)";
        }
        PrintErrorText(text);
        return true;
    };
    if (args.empty()) {
        for (const auto& def : list.definitions)
            PrintLine(def.name);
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
    PrintErrorText(u"No virtual folder named " + std::u16string(wanted.View()));
    return kExitError;
}
