// SPDX-License-Identifier: GPL-3.0-or-later
// ls, cat, new, encrypt and decrypt: the note store seen from the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/DevicePath.h"
#include "platform/LastError.h"
#include "store/DirList.h"
#include "store/DirListTask.h"
#include "store/MemoNote.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/URIOption.h"
#include "store/WorkAhead.h"

namespace {

// Why a path is not a folder below the root, in the system's words.
std::string ReasonNotFolder(const CliSession& session, const std::u16string& relative)
{
    if (!CliSession::IsInsideRoot(relative))
        return {};
    struct stat info
    {
    };
    std::string host = ToHostPath(session.Root() + u"\\" + relative);
    if (::stat(host.c_str(), &info) != 0)
        return std::strerror(errno);
    return std::strerror(ENOTDIR);
}

// Builds a path relative to the root, with the store's backslash. An empty folder is the root and
// adds no separator: "" and "a.txt" give "a.txt", while "work" and "a.txt" give "work\a.txt". A
// leading backslash would make the results unequal to other relative paths.
std::u16string Join(std::u16string_view folder, std::u16string_view name)
{
    if (folder.empty())
        return std::u16string(name);
    return std::u16string(folder) + u"\\" + std::u16string(name);
}

// The full path with "*.*" that lists a folder below the root ("" is the root).
std::u16string ListingPattern(const CliSession& session, const std::u16string& relative)
{
    // For "work" this gives the root, then "\work\*.*"; for the root folder, just the root and
    // "\*.*".
    return session.Root() + u"\\" + (relative.empty() ? u"" : relative + u"\\") + u"*.*";
}

// One listing line at a time, "path<TAB>headline": with -0 only the path goes out
// (ended by a NUL), else a path holding a control character is quoted.
class ListingOutput
{
public:
    ListingOutput() { m_line.reserve(4096); }

    // The line being written, without its line end: the path, PathDone(), a tab, the
    // headline, HeadlineDone(), the rest.
    [[nodiscard]] std::string& Line() { return m_line; }
    void PathDone() { m_pathEnd = m_line.size(); }
    void HeadlineDone() { m_headlineEnd = m_line.size(); }
    void EndLine()
    {
        CliOutput& output = CliOutput::Instance();
        std::string_view line(m_line);
        output.WritePath(line.substr(0, m_pathEnd));
        if (!output.NullSeparated()) {
            // A headline taken from a name may hold a line feed too.
            output.Write(line.substr(m_pathEnd, 1));
            output.WritePath(line.substr(m_pathEnd + 1, m_headlineEnd - m_pathEnd - 1));
            output.Write(line.substr(m_headlineEnd));
        }
        output.EndPath();
        m_line.clear();
        m_pathEnd = 0;
        m_headlineEnd = 0;
    }
    [[nodiscard]] bool Failed() const { return CliOutput::Instance().Failed(); }

private:
    std::string m_line;
    size_t m_pathEnd = 0;
    size_t m_headlineEnd = 0;
};

// A folder's listing as ls prints it; null when the folder has no URI.
std::unique_ptr<DirListTask> MakeListing(CliSession& session, const std::u16string& relative)
{
    // The relative path is marked as a folder's here; a failure becomes the null that ListFolder
    // reports.
    NoteURI folderURI;
    if (!session.MakeURI(relative, true, folderURI))
        return nullptr;
    return std::make_unique<DirListTask>(DirList::kWithURI | DirList::kWithHeadline,
        folderURI.GetFullURI(), ListingPattern(session, relative));
}

// One folder's items in the tree's order; false after printing the reason. `listing`
// is the folder's, taken already (null: the folder has no URI).
bool ListFolder(CliSession& session, const std::u16string& relative,
    std::unique_ptr<DirListTask> listing, bool recursive, WorkAhead& ahead, ListingOutput& out)
{
    if (!listing) {
        PrintPathError(kMsgCliNotAFolder, relative, ReasonNotFolder(session, relative));
        return false;
    }
    if (!listing->Listed()) {
        PrintPathError(kMsgCliCantListFolder, relative, ReasonFor(listing->Error()));
        return false;
    }
    const DirList& list = listing->List();
    // The subfolders are listed ahead while this folder is printed.
    SubfolderListings subfolders(ahead);
    if (recursive)
        subfolders.Queue(list,
            [&](size_t i) { return MakeListing(session, Join(relative, list.GetFileName(i))); });
    // "folder/name<TAB>headline": the folder's part is converted once for all its items.
    std::string folderPart;
    if (!relative.empty())
        folderPart = ToUtf8(ForDisplay(relative, true));
    for (size_t i = 0; i < list.GetCount(); ++i) {
        std::u16string_view name = list.GetFileName(i);
        bool folder = list.IsFolder(i);
        std::string& line = out.Line();
        line += folderPart;
        const size_t nameAt = line.size();
        AppendHostName(line, name);
        const size_t nameBytes = line.size() - nameAt;
        if (folder)
            line.push_back('/');
        out.PathDone();
        line.push_back('\t');
        // Most headlines are the name without its extension: its bytes are there already.
        std::u16string_view headline = list.GetHeadline(i);
        std::u16string_view rest = name.substr(std::min(headline.size(), name.size()));
        if (headline.size() <= name.size() && name.substr(0, headline.size()) == headline
            && std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c < 0x80; }))
            line.append(line, nameAt, nameBytes - rest.size());
        else
            AppendHostName(line, headline);
        out.HeadlineDone();
        if (!folder && GetNoteFileKind(name) == NOTE_FILE_ENCRYPTED)
            line += "\t(encrypted)";
        out.EndLine();
        if (out.Failed())
            return false;
        // As ls -R does, a linked folder is shown but not descended into: a link loop
        // would never end.
        if (folder && recursive && !list.IsLink(i)
            && !ListFolder(session, Join(relative, name), subfolders.Take(i), true, ahead, out))
            return false;
    }
    return true;
}

} // namespace

int RunList(CliSession& session, const Arguments& args)
{
    bool recursive = args.Has(Opt::Recursive);
    if (args.size() > 1)
        return RefuseOperand(args[1]);
    std::u16string relative = args.empty() ? std::u16string() : CliSession::RelativePath(args[0]);
    if (!session.IsFolder(relative)) {
        PrintPathError(kMsgCliNotAFolder, relative, ReasonNotFolder(session, relative));
        return kExitError;
    }
    ListingOutput out;
    WorkAhead ahead;
    std::unique_ptr<DirListTask> listing = MakeListing(session, relative);
    if (listing) {
        ahead.Take(*listing);
        listing->Complete();
    }
    return ListFolder(session, relative, std::move(listing), recursive, ahead, out) ? kExitOk
                                                                                    : kExitError;
}

namespace {

// One note's text on standard output; false after saying why it cannot be read.
bool PrintNote(CliSession& session, const std::string& argument)
{
    std::u16string relative = CliSession::RelativePath(argument);
    std::unique_ptr<MemoNote> note;
    if (!MemoNoteFromPath(relative, note) || !note || !session.Exists(relative)) {
        PrintPathError(kMsgCliCantOpenNote, relative,
            CliSession::IsInsideRoot(relative) ? ReasonNoteIsUnreadable(session, relative) : "");
        return false;
    }
    SecureWString text = note->GetMemoBody(session.Passwords());
    if (text.IsNull()) {
        ErrorCode error = GetLastError();
        PrintPathError(kMsgCliCantOpenNote, relative,
            error == ERROR_INVALID_PASSWORD ? ReasonFor(error)
                                            : ReasonNoteIsUnreadable(session, relative));
        return false;
    }
    SecureAString utf8 = ToUtf8Secure(text.View());
    CliOutput::Instance().Write(utf8.View());
    return true;
}

} // namespace

int RunCat(CliSession& session, const Arguments& args)
{
    if (args.empty())
        return RefuseOperand({});
    // As cat does: every note in turn, one that cannot be read said and skipped.
    bool ok = true;
    for (const std::string& argument : args) {
        ok = PrintNote(session, argument) && ok;
        if (CliOutput::Instance().Failed())
            break;
    }
    return ok ? kExitOk : kExitError;
}

int RunNew(CliSession& session, const Arguments& args)
{
    if (args.size() > 1)
        return RefuseOperand(args[1]);
    std::u16string folder = args.empty() ? std::u16string() : CliSession::RelativePath(args[0]);
    if (!session.IsFolder(folder)) {
        PrintPathError(kMsgCliNotAFolder, folder, ReasonNotFolder(session, folder));
        return kExitError;
    }
    SecureAString input;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            SecureZero(buffer, sizeof(buffer));
            PrintError(kMsgCliCantReadStdin);
            return kExitError;
        }
        if (n == 0)
            break;
        input.Append(std::string_view(buffer, size_t(n)));
    }
    SecureZero(buffer, sizeof(buffer));
    SecureWString text = DecodeNoteInput(input.View());

    // Named as the window names a new note without a template: a plain note after its
    // first line.
    NoteURI folderUri;
    NoteURI uri;
    NoteURI newURI;
    std::u16string headline;
    if (!session.MakeURI(folder, true, folderUri)
        || !Repository::Instance().NameNewNote(folderUri, text.View(), nullptr, uri, headline)
        || !Repository::Instance().Create(uri, text.View(), newURI, headline)) {
        PrintPathError(kMsgCliCantStoreNote, folder, ReasonFor(GetLastError()));
        return kExitError;
    }
    std::u16string path;
    (void)newURI.GetFilePath(path);
    PrintPath(ForDisplay(path, false));
    return kExitOk;
}

bool FormatOption(const Arguments& args, std::optional<CipherFormat>& format)
{
    const std::string* value = args.Value(Opt::Format);
    if (!value)
        return true;
    if (*value == "xc01" || *value == "XC01") {
        format = CipherFormat::Xc01;
    } else if (*value == "bf01" || *value == "BF01") {
        format = CipherFormat::Bf01;
    } else {
        (void)RefuseCommandLine(kMsgCliInvalidFormat, *value);
        return false;
    }
    return true;
}

int RunEncrypt(CliSession& session, const Arguments& args, bool encrypt)
{
    std::optional<CipherFormat> format;
    if (!FormatOption(args, format))
        return kExitError;
    if (args.size() != 1)
        return args.empty() ? RefuseOperand({}) : RefuseOperand(args[1]);
    // The settings' choice unless the command names one.
    if (format)
        Repository::Instance().SetCipherFormat(*format);
    std::u16string relative = CliSession::RelativePath(args[0]);
    bool folder = session.IsFolder(relative);
    if (!folder && !session.Exists(relative)) {
        PrintPathError(kMsgCliCantOpenNote, relative,
            CliSession::IsInsideRoot(relative) ? ReasonNoteIsUnreadable(session, relative) : "");
        return kExitError;
    }
    NoteURI uri;
    if (!session.MakeURI(relative, folder, uri)) {
        PrintPathError(kMsgCliCantOpenNote, relative, {});
        return kExitError;
    }

    URIOption option(URIOption::kEncryption);
    option.isEncrypted = encrypt;
    bool ok = Repository::Instance().SetOption(uri, option);
    ErrorCode error = GetLastError();

    if (folder) {
        // Only the notes that are done: written anew, and the old note gone.
        std::set<std::u16string> finished;
        const std::u16string rootPrefix = session.Root() + u"\\";
        for (const std::u16string& path : option.finishedPaths) {
            if (path.compare(0, rootPrefix.size(), rootPrefix) == 0)
                finished.insert(path.substr(rootPrefix.size()));
        }
        for (const auto& path : finished)
            PrintPath(ForDisplay(path, false));
    } else if ((ok || error == VELLU_ERR_OLD_FILE_NOT_DELETED) && option.newURI) {
        std::u16string path;
        (void)option.newURI->GetFilePath(path);
        PrintPath(ForDisplay(path, false));
    }
    if (option.textKeptElsewhere > 0) {
        std::u16string text(MessageManager::Instance().GetView(kMsgTextKeptUnderOtherName));
        std::string count = std::to_string(option.textKeptElsewhere);
        if (size_t at = text.find(u"%d"); at != std::u16string::npos)
            text.replace(at, 2, std::u16string(count.begin(), count.end()));
        PrintErrorText(text);
    }
    if (!ok) {
        if (error == VELLU_ERR_NO_PASSWORD)
            PrintError(kMsgCantGetPassword);
        else if (error == VELLU_ERR_OLD_FILE_NOT_DELETED && !folder)
            PrintError(encrypt ? kMsgOldNotDeletedAfterEncrypt : kMsgOldNotDeletedAfterDecrypt,
                ToUtf8(ForDisplay(relative, false)));
        else
            PrintPathError(encrypt ? kMsgCliCantEncrypt : kMsgCliCantDecrypt, relative,
                folder ? ReasonFor(
                    option.firstNoteError != ERROR_SUCCESS ? option.firstNoteError : error)
                       : ReasonForNote(session, relative, error));
        return kExitError;
    }
    return kExitOk;
}
