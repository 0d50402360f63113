// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "CliOutput.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "messages/Notice.h"
#include "platform/DevicePath.h"
#include "platform/FileSystem.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "settings/Property.h"
#include "settings/StoreOptions.h"
#include "store/NoteFileNaming.h"
#include "store/NoteURI.h"
#include "store/Repository.h"
#include "store/StagingFiles.h"
#include "text/CodePageText.h"

// Connects the command line program to the settings, the note store and the terminal. A CliSession
// installs handlers that answer message boxes and password requests without a window, Open then
// loads the settings, checks the root folder and starts the Repository, and the destructor takes
// it all down again. Path arguments become root-relative through RelativePath and are checked by
// IsInsideRoot before a NoteURI or file lookup uses them. Errors pass through WriteErrorLine,
// which flushes CliOutput first, and passwords and note text decoded here stay in the Secure
// string types.
bool ReadSecretLine(int fd, SecureAString& out)
{
    out.Assign("");
    char c = 0;
    bool any = false;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        any = true;
        if (c == '\n')
            break;
        out.PushBack(c);
    }
    c = 0;
    if (!out.Empty() && out.Data()[out.Length() - 1] == '\r')
        out.Resize(out.Length() - 1);
    return any;
}

// Talks to /dev/tty, not standard input, so a password can be asked for while input or output is
// redirected. False means there is no terminal or the input ended before a byte was read; an empty
// line returns true with `out` empty.
bool AskOnTerminal(unsigned promptMessage, SecureAString& out)
{
    std::string prompt = ToUtf8(MessageManager::Instance().GetView(promptMessage));
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    // `saved` is put back only if it was really read; otherwise the prompt goes on with the
    // terminal's settings untouched.
    termios saved {};
    bool restore = ::tcgetattr(fd, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // With ECHO off, the Enter key would leave the cursor on the prompt's line; ECHONL still
        // shows the line end.
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ssize_t ignored = ::write(fd, prompt.data(), prompt.size());
    (void)ignored;
    bool ok = ReadSecretLine(fd, out);
    if (restore)
        ::tcsetattr(fd, TCSAFLUSH, &saved);
    ::close(fd);
    return ok;
}

namespace {

int TerminalMessageBox(
    OwnerWindow, std::u16string_view text, std::u16string_view caption, uint32_t style)
{
    PrintErrorText(text.empty() ? caption : text);
    // Nobody answers on a terminal: every question takes its refusing answer.
    switch (style & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
        return IDCANCEL;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

// The handlers are installed for the whole program, not for this object, so only one session
// should exist at a time. They are in place before Open, which may already need to report
// something.
CliSession::CliSession(const CliOptions& options)
    : m_options(options)
{
    SetMessageBoxHandler(TerminalMessageBox);
    // Nobody answers on a terminal: a mismatching password is refused, as a No would.
    SetPasswordMismatchHandler([](OwnerWindow) {
        PrintError(kMsgMismatchContinue);
        return false;
    });
    std::optional<int> fd = options.passwordFd;
    // `fd` is captured by value, so the handler does not depend on `options` living on. Each
    // request on a descriptor reads its next line.
    SetPasswordPromptHandler([fd](const PasswordRequest& request, SecureWString& out) {
        SecureAString line;
        bool ok = false;
        if (fd) {
            // A descriptor gives the password once; it also stands for its confirmation.
            ok = ReadSecretLine(*fd, line);
        } else {
            ok = AskOnTerminal(kMsgCliPasswordPrompt, line);
            if (ok && request.confirm) {
                SecureAString again;
                if (!AskOnTerminal(kMsgCliPasswordAgainPrompt, again))
                    return false;
                // Both entries are compared as the bytes typed, before any conversion. A mismatch
                // fails the request; the user is not asked again here.
                if (again.View() != line.View()) {
                    PrintError(kMsgPasswordMismatch);
                    return false;
                }
            }
        }
        // An empty line counts as no password, so pressing Enter at the prompt cancels the
        // request.
        if (!ok || line.Empty())
            return false;
        out = FromUtf8Secure(line.View());
        return true;
    });
}

// The repository lets go of the password manager before that member is destroyed. Waiting notices
// are printed while the session's handlers are still installed.
CliSession::~CliSession()
{
    m_passwords.ForgetPassword();
    Repository::Instance().SetPasswordManager(nullptr);
    PrintNotices();
    SetPasswordMismatchHandler({});
    SetPasswordPromptHandler({});
    SetMessageBoxHandler({});
}

// Has to succeed before paths are resolved against the root. Each failure prints its own error, so
// the caller only needs to choose an exit status.
bool CliSession::Open()
{
    Property& property = Property::Instance();
    if (m_options.root)
        property.SetRootOverride(m_options.root->data(), m_options.root->size());
    // The override is set before Load, and the fallback below reads it back, so a root given on
    // the command line also holds when the settings cannot be loaded.
    if (!property.Load()) {
        // No settings: the defaults the window would start from.
        property.rootFolder
            = m_options.root ? *property.RootOverride() : u"\\My Documents\\VelluRoot";
        property.passTimeOut = 5;
    }
    m_root = NormalizeExternalPath(property.rootFolder);
    // The root is kept without a trailing backslash because paths are joined as root, backslash,
    // relative path. "\Notes\" becomes "\Notes", and a root of "\" alone becomes empty and is
    // refused below.
    while (!m_root.empty() && m_root.back() == u'\\')
        m_root.pop_back();
    property.rootFolder = m_root;
    // An empty stored root would make "\" the root, which the window's settings refuse.
    if (m_root.empty()) {
        PrintError(kMsgRootFolderBackslash);
        return false;
    }

    uint32_t attributes = GetFileAttributes(m_root.empty() ? u"\\" : m_root);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // If the path exists but is no folder, the lookup itself did not fail and left no error to
        // read, so ENOTDIR supplies the reason.
        int err = attributes == INVALID_FILE_ATTRIBUTES ? ErrnoFromError(GetLastError()) : ENOTDIR;
        std::string detail = ToHostPath(m_root);
        if (err)
            detail += std::string(": ") + std::strerror(err);
        PrintError(kMsgCliRootNotFound, detail);
        return false;
    }

    (void)m_passwords.Init(nullptr, nullptr, nullptr);
    m_passwords.SetTimeout(property.passTimeOut);
    RepositoryOptions options = StoreOptionsFrom(property);
    Repository& repository = Repository::Instance();
    if (!repository.Init(m_root, options)) {
        PrintError(kMsgCliCantOpenStore, ToHostPath(m_root) + ": " + ReasonFor(GetLastError()));
        return false;
    }
    // Attached only after Init succeeded; the destructor detaches it again.
    repository.SetPasswordManager(&m_passwords);
    // What a killed run left in the root (a note half wiped, a staged save) goes now.
    (void)CleanStagingLeftovers(m_root);
    return true;
}

std::u16string CliSession::RelativePath(std::string_view argument)
{
    std::u16string path = NormalizeExternalPath(HostNameToWide(argument));
    size_t start = 0;
    while (start < path.size() && path[start] == u'\\')
        ++start;
    path.erase(0, start);
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return path;
}

bool CliSession::IsInsideRoot(std::u16string_view relativePath)
{
    // "." and ".." would name something outside the tree the window shows.
    size_t start = 0;
    // Whole components are compared: "a\..\b" is refused, while "a\..b" passes since "..b" is an
    // ordinary name. An empty path has one empty component and is accepted as the root.
    while (start <= relativePath.size()) {
        size_t end = relativePath.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = relativePath.size();
        std::u16string_view part = relativePath.substr(start, end - start);
        if (part == u"." || part == u"..")
            return false;
        start = end + 1;
    }
    return true;
}

// A folder is marked by a trailing backslash in the path given to the NoteURI. The root stays
// empty, as a lone backslash would no longer be relative.
bool CliSession::MakeURI(std::u16string_view relativePath, bool isFolder, NoteURI& uri) const
{
    if (!IsInsideRoot(relativePath))
        return false;
    std::u16string path(relativePath);
    if (isFolder && !path.empty())
        path.push_back(u'\\');
    return uri.InitByNotePath(path);
}

bool CliSession::IsFolder(std::u16string_view relativePath) const
{
    if (!IsInsideRoot(relativePath))
        return false;
    std::u16string full = m_root;
    if (!relativePath.empty()) {
        full.push_back(u'\\');
        full.append(relativePath);
    }
    uint32_t attributes = GetFileAttributes(full.empty() ? u"\\" : full);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The empty path is answered with false although the root is there, because it names no entry
// inside it.
bool CliSession::Exists(std::u16string_view relativePath) const
{
    if (!IsInsideRoot(relativePath) || relativePath.empty())
        return false;
    std::u16string full = m_root + u"\\" + std::u16string(relativePath);
    return GetFileAttributes(full) != INVALID_FILE_ATTRIBUTES;
}

// ---- output ----

std::u16string ForDisplay(std::u16string path, bool folder)
{
    // Only for showing: the result has forward slashes, while the functions that take a relative
    // path split it at backslashes.
    for (auto& c : path) {
        if (c == u'\\')
            c = u'/';
    }
    if (folder)
        path.push_back(u'/');
    return path;
}

std::string ToUtf8(std::u16string_view text)
{
    return WideToHostName(text);
}

SecureAString ToUtf8Secure(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

// Decodes without failing: a byte that starts no usable sequence becomes U+FFFD and decoding
// resumes at the next byte, so one bad byte does not swallow the text after it.
SecureWString FromUtf8Secure(std::string_view bytes)
{
    SecureWString out;
    // Enough for any input: one to three bytes give one UTF-16 unit and four bytes give two, so
    // there are never more units than bytes.
    out.Reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = bytes[i];
        uint32_t c = 0xFFFD;
        size_t length = 1;
        if (b < 0x80) {
            c = b;
        } else {
            size_t extra = (b & 0xE0) == 0xC0 ? 1
                : (b & 0xF0) == 0xE0          ? 2
                : (b & 0xF8) == 0xF0          ? 3
                                              : 0;
            // The last continuation byte is at i + extra, so a sequence cut off by the end of the
            // input is not read past it.
            if (extra && i + extra < bytes.size()) {
                // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
                // bytes. E2 82 AC starts with 2, grows to 0x82 and ends as 0x20AC.
                uint32_t value = b & (0x3F >> extra);
                bool valid = true;
                for (size_t k = 1; valid && k <= extra; ++k) {
                    unsigned char cont = bytes[i + k];
                    valid = (cont & 0xC0) == 0x80;
                    value = (value << 6) | (cont & 0x3F);
                }
                if (valid && value <= 0x10FFFF) {
                    c = value;
                    length = extra + 1;
                }
            }
        }
        // Values above the 16-bit range need a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
        // which gives D83D and DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.PushBack(char16_t(0xD800 + (c >> 10)));
            out.PushBack(char16_t(0xDC00 + (c & 0x3FF)));
        } else {
            out.PushBack(char16_t(c));
        }
        i += length;
    }
    return out;
}

void PrintLine(std::u16string_view text)
{
    std::string line = ToUtf8(text);
    line.push_back('\n');
    CliOutput::Instance().Write(line);
}

void PrintPath(std::u16string_view path)
{
    CliOutput& output = CliOutput::Instance();
    output.WritePath(ToUtf8(path));
    output.EndPath();
}

namespace {

void WriteErrorLine(std::u16string_view text, std::string_view detail)
{
    // What was printed before the error comes before it.
    CliOutput::Instance().Flush();
    std::string line = "vellu-cli: " + ToUtf8(text);
    if (!detail.empty()) {
        line += ": ";
        line += detail;
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void PrintNotices()
{
    // Uses WriteErrorLine directly, since PrintErrorText calls this function and would recurse. A
    // notice with message 0 carries its finished text; for others the text fills the message's
    // "%s".
    for (const Notice& notice : TakeNotices()) {
        if (notice.message == 0)
            WriteErrorLine(notice.text, {});
        else
            WriteErrorLine(FilledMessage(notice.message, { WideToHostName(notice.text) }), {});
    }
}

void PrintErrorText(std::u16string_view text, std::string_view detail)
{
    // What the failed operation left to say comes before the command's own error.
    PrintNotices();
    WriteErrorLine(text, detail);
}

void PrintError(unsigned message, std::string_view detail)
{
    PrintErrorText(MessageManager::Instance().GetView(message), detail);
}

std::string ReasonFor(ErrorCode code)
{
    // A wrong password has a message of its own; other codes get their wording from ErrorReason.
    if (code == ERROR_INVALID_PASSWORD)
        return ToUtf8(MessageManager::Instance().GetView(kMsgCliWrongPassword));
    return ErrorReason(code);
}

void PrintPathError(unsigned message, std::u16string_view relative, std::string_view reason)
{
    std::string detail = ToUtf8(ForDisplay(std::u16string(relative), false));
    if (!reason.empty()) {
        detail += ": ";
        detail += reason;
    }
    PrintError(message, detail);
}

std::string CliText(unsigned message)
{
    return ToUtf8(MessageManager::Instance().GetView(message));
}

// Fills the "%s" marks from left to right. Surplus fills are dropped, and marks without a fill
// stay in the text.
std::u16string FilledMessage(unsigned message, std::initializer_list<std::string_view> fills)
{
    std::u16string text(MessageManager::Instance().GetView(message));
    size_t at = 0;
    for (std::string_view fill : fills) {
        at = text.find(u"%s", at);
        if (at == std::u16string::npos)
            break;
        std::u16string wide = HostNameToWide(fill);
        text.replace(at, 2, wide);
        // A "%s" inside the filled text stays as it is.
        at += wide.size();
    }
    return text;
}

void PrintFilledError(unsigned message, std::initializer_list<std::string_view> fills)
{
    PrintErrorText(FilledMessage(message, fills));
}

// `more` is added after the filling, so a "%s" in it is left alone. The exit status is returned so
// that a caller can refuse and return in one statement.
int RefuseCommandLine(unsigned message, std::string_view detail, std::u16string_view more)
{
    PrintErrorText(FilledMessage(message, { detail }) + std::u16string(more));
    std::string hint = ToUtf8(MessageManager::Instance().GetView(kMsgCliTryHelp)) + "\n";
    std::fwrite(hint.data(), 1, hint.size(), stderr);
    return kExitError;
}

// An empty `extra` selects the missing operand message.
int RefuseOperand(std::string_view extra)
{
    return extra.empty() ? RefuseCommandLine(kMsgCliMissingOperand)
                         : RefuseCommandLine(kMsgCliExtraOperand, extra);
}

// Called after a read has failed, it opens the file again to find a reason worth showing. The
// checks run from the system's own error, through the file type and a trial read, to the content.
std::string ReasonNoteIsUnreadable(const CliSession& session, std::u16string_view relative)
{
    std::string host = ToHostPath(session.Root() + u"\\" + std::u16string(relative));
    // Never waits: a FIFO named like a note would block a plain open for ever.
    int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st;
    // Folders are let through here because the read below fails on them with EISDIR, whose text
    // says more than the general message.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        ::close(fd);
        return ToUtf8(MessageManager::Instance().GetView(kMsgNotARegularFile));
    }
    char byte = 0;
    ssize_t n = ::read(fd, &byte, 1);
    // Saved before close, which may overwrite errno.
    int err = errno;
    ::close(fd);
    if (n < 0)
        return std::strerror(err);
    // The byte could be read, or the file is empty, so the system is not at fault: an encrypted
    // note was not decrypted, and any other has invalid content.
    if (GetNoteFileKind(relative) == NOTE_FILE_ENCRYPTED)
        return ToUtf8(MessageManager::Instance().GetView(kMsgCliNotDecrypted));
    return ReasonFor(ERROR_INVALID_DATA);
}

// A code that already explains itself is used as it is. Only one with no errno counterpart leads
// to the file being examined.
std::string ReasonForNote(const CliSession& session, std::u16string_view relative, ErrorCode code)
{
    if (code == ERROR_INVALID_PASSWORD || ErrnoFromError(code))
        return ReasonFor(code);
    return ReasonNoteIsUnreadable(session, relative);
}

// Turns each lone line feed into CR LF and leaves existing pairs alone: "a\nb\r\nc" has 6 units,
// gains 1 and comes out as "a\r\nb\r\nc".
SecureWString DecodeNoteInput(std::string_view bytes)
{
    SecureWString text = FromUtf8Secure(bytes);
    std::u16string_view view = text.View();
    size_t added = 0;
    // Counted first so that the exact size can be reserved and the text need not move while it is
    // built. The test must stay the same as in the loop below.
    for (size_t i = 0; i < view.size(); ++i)
        added += view[i] == u'\n' && (i == 0 || view[i - 1] != u'\r');
    SecureWString out;
    out.Reserve(view.size() + added);
    for (size_t i = 0; i < view.size(); ++i) {
        // Looks back in the input, not in `out`, so a carriage return just inserted does not
        // affect the next decision.
        if (view[i] == u'\n' && (i == 0 || view[i - 1] != u'\r'))
            out.PushBack(u'\r');
        out.PushBack(view[i]);
    }
    return out;
}
