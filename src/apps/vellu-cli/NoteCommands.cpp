// ls, cat, new, encrypt and decrypt: the note store seen from the terminal.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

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

std::string ErrorDetail(ErrorCode code)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "error %u", unsigned(code));
    return buffer;
}

// "%d" of a message filled with a number.
std::u16string FormatNumber(std::u16string_view text, long value)
{
    std::u16string out(text);
    size_t pos = out.find(u"%d");
    if (pos != std::u16string::npos) {
        std::string digits = std::to_string(value);
        out.replace(pos, 2, std::u16string(digits.begin(), digits.end()));
    }
    return out;
}

std::u16string Join(std::u16string_view folder, std::u16string_view name)
{
    if (folder.empty())
        return std::u16string(name);
    return std::u16string(folder) + u"\\" + std::u16string(name);
}

// The full path with "*.*" that lists a folder below the root ("" is the root).
std::u16string ListingPattern(const CliSession& session, const std::u16string& relative)
{
    return session.Root() + u"\\" + (relative.empty() ? u"" : relative + u"\\") + u"*.*";
}

// Lines go out in large writes: a listing may hold a hundred thousand of them.
class ListingOutput
{
public:
    ListingOutput() { m_buffer.reserve(kFlushAt + 4096); }
    ~ListingOutput() { Flush(); }
    ListingOutput(const ListingOutput&) = delete;
    ListingOutput& operator=(const ListingOutput&) = delete;

    // The line being written, without its line end.
    [[nodiscard]] std::string& Line() { return m_buffer; }
    void EndLine()
    {
        m_buffer.push_back('\n');
        if (m_buffer.size() >= kFlushAt)
            Flush();
    }
    // Before an error goes out, so that the lines before it are out first.
    void Flush()
    {
        std::fwrite(m_buffer.data(), 1, m_buffer.size(), stdout);
        m_buffer.clear();
    }

private:
    static constexpr size_t kFlushAt = 64 * 1024;
    std::string m_buffer;
};

// A folder's listing as ls prints it; null when the folder has no URI.
std::unique_ptr<DirListTask> MakeListing(CliSession& session, const std::u16string& relative)
{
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
        out.Flush();
        PrintErrorText(u"Not a folder: " + relative);
        return false;
    }
    if (!listing->Listed()) {
        out.Flush();
        PrintError(kMsgCantOpenMemo,
            ToUtf8(ForDisplay(relative, true)) + " (" + ErrorDetail(listing->Error()) + ")");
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
        line.push_back('\t');
        // Most headlines are the name without its extension: its bytes are there already.
        std::u16string_view headline = list.GetHeadline(i);
        std::u16string_view rest = name.substr(std::min(headline.size(), name.size()));
        if (headline.size() <= name.size() && name.substr(0, headline.size()) == headline
            && std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c < 0x80; }))
            line.append(line, nameAt, nameBytes - rest.size());
        else
            AppendHostName(line, headline);
        if (!folder && GetNoteFileKind(name) == NOTE_FILE_ENCRYPTED)
            line += "\t(encrypted)";
        out.EndLine();
        // As ls -R does, a linked folder is shown but not descended into: a link loop
        // would never end.
        if (folder && recursive && !list.IsLink(i)
            && !ListFolder(session, Join(relative, name), subfolders.Take(i), true, ahead, out))
            return false;
    }
    return true;
}

void CollectNotes(
    CliSession& session, const std::u16string& relative, std::set<std::u16string>& out)
{
    DirList list;
    std::u16string pattern = ListingPattern(session, relative);
    if (!list.Init(0) || !list.Scan(pattern))
        return;
    for (size_t i = 0; i < list.GetCount(); ++i) {
        std::u16string path = Join(relative, list.GetFileName(i));
        // The folder walks never follow a linked folder (a loop would never end), so
        // neither does this account of what they changed.
        if (list.IsFolder(i) && !list.IsLink(i))
            CollectNotes(session, path, out);
        else if (!list.IsFolder(i))
            out.insert(path);
    }
}

} // namespace

int RunList(CliSession& session, const Arguments& args)
{
    bool recursive = false;
    std::optional<std::string> folder;
    for (const auto& arg : args) {
        if (arg == "-R")
            recursive = true;
        else if (!folder)
            folder = arg;
        else {
            PrintErrorText(u"ls takes one folder");
            return kExitError;
        }
    }
    std::u16string relative = folder ? CliSession::RelativePath(*folder) : std::u16string();
    if (!session.IsFolder(relative)) {
        PrintErrorText(u"Not a folder: " + relative);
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

int RunCat(CliSession& session, const Arguments& args)
{
    if (args.size() != 1) {
        PrintErrorText(u"usage: vellu-cli cat NOTE");
        return kExitError;
    }
    std::u16string relative = CliSession::RelativePath(args[0]);
    std::unique_ptr<MemoNote> note;
    if (!MemoNoteFromPath(relative, note) || !note || !session.Exists(relative)) {
        PrintError(kMsgCantOpenMemo, ToUtf8(relative));
        return kExitError;
    }
    SecureWString text = note->GetMemoBody(session.Passwords());
    if (text.IsNull()) {
        ErrorCode error = GetLastError();
        PrintError(kMsgCantOpenMemo,
            error == ERROR_INVALID_PASSWORD ? "wrong password" : ErrorDetail(error));
        return kExitError;
    }
    SecureAString utf8 = ToUtf8Secure(text.View());
    std::fwrite(utf8.Data(), 1, utf8.Length(), stdout);
    return kExitOk;
}

int RunNew(CliSession& session, const Arguments& args)
{
    if (args.size() > 1) {
        PrintErrorText(u"usage: vellu-cli new [FOLDER] < text");
        return kExitError;
    }
    std::u16string folder = args.empty() ? std::u16string() : CliSession::RelativePath(args[0]);
    if (!session.IsFolder(folder)) {
        PrintErrorText(u"Not a folder: " + folder);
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
            PrintErrorText(u"Cannot read the note from standard input");
            return kExitError;
        }
        if (n == 0)
            break;
        input.Append(std::string_view(buffer, size_t(n)));
    }
    SecureZero(buffer, sizeof(buffer));
    SecureWString text = DecodeNoteInput(input.View());

    std::u16string prefix = folder.empty() ? folder : folder + u"\\";
    NoteURI folderURI;
    NoteURI newURI;
    std::u16string newHeadline;
    if (!folderURI.InitByNotePath(prefix)
        || !Repository::Instance().CreateNote(
            folderURI, text.View(), nullptr, newURI, newHeadline)) {
        PrintErrorText(
            FormatNumber(MessageManager::Instance().GetView(kMsgSaveFailed), long(GetLastError())));
        return kExitError;
    }
    std::u16string path;
    (void)newURI.GetFilePath(path);
    PrintLine(ForDisplay(path, false));
    return kExitOk;
}

int RunEncrypt(CliSession& session, const Arguments& args, bool encrypt)
{
    if (args.size() != 1) {
        PrintErrorText(encrypt ? u"usage: vellu-cli encrypt NOTE|FOLDER"
                               : u"usage: vellu-cli decrypt NOTE|FOLDER");
        return kExitError;
    }
    std::u16string relative = CliSession::RelativePath(args[0]);
    bool folder = session.IsFolder(relative);
    if (!folder && !session.Exists(relative)) {
        PrintError(kMsgCantOpenMemo, ToUtf8(relative));
        return kExitError;
    }
    NoteURI uri;
    if (!session.MakeURI(relative, folder, uri)) {
        PrintError(kMsgCantOpenMemo, ToUtf8(relative));
        return kExitError;
    }
    std::set<std::u16string> before;
    if (folder)
        CollectNotes(session, relative, before);

    URIOption option(URIOption::kEncryption);
    option.isEncrypted = encrypt;
    bool ok = Repository::Instance().SetOption(uri, option);
    ErrorCode error = GetLastError();

    if (folder) {
        std::set<std::u16string> after;
        CollectNotes(session, relative, after);
        for (const auto& path : after) {
            if (!before.count(path))
                PrintLine(ForDisplay(path, false));
        }
    } else if ((ok || error == VELLU_ERR_OLD_FILE_NOT_DELETED) && option.newURI) {
        std::u16string path;
        (void)option.newURI->GetFilePath(path);
        PrintLine(ForDisplay(path, false));
    }
    if (!ok) {
        if (error == VELLU_ERR_NO_PASSWORD)
            PrintError(kMsgCantGetPassword);
        else if (error == VELLU_ERR_OLD_FILE_NOT_DELETED && !folder)
            PrintError(encrypt ? kMsgOldNotDeletedAfterEncrypt : kMsgOldNotDeletedAfterDecrypt,
                ToUtf8(ForDisplay(relative, false)));
        else
            PrintErrorText(FormatNumber(
                MessageManager::Instance().GetView(encrypt ? kMsgEncryptFailed : kMsgDecryptFailed),
                long(error)));
        return kExitError;
    }
    return kExitOk;
}
