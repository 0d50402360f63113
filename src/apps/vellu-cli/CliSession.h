// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What every vellu-cli command shares: the root folder, the settings, the note store
// and the password, set up the way the window sets them up, plus the terminal's
// versions of the two ports (message boxes go to standard error; the password is read
// from the terminal without echo or from a file descriptor).
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "crypt/PasswordManager.h"
#include "platform/LastError.h"
#include "platform/SecureString.h"

class NoteURI;

// Exit codes of every command except grep: success, an error.
inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 2;

struct CliOptions
{
    std::optional<std::u16string> root; // --root, already in device form
    std::optional<int> passwordFd; // --password-fd
};

class CliSession
{
public:
    explicit CliSession(const CliOptions& options);
    ~CliSession();
    CliSession(const CliSession&) = delete;
    CliSession& operator=(const CliSession&) = delete;

    // Loads the settings, picks the root folder and opens the note store (the message
    // table is loaded already, before the command line is read). False with a message on
    // standard error.
    [[nodiscard]] bool Open();

    [[nodiscard]] PasswordManager* Passwords() { return &m_passwords; }
    [[nodiscard]] const std::u16string& Root() const { return m_root; }
    [[nodiscard]] std::optional<int> PasswordFd() const { return m_options.passwordFd; }

    // A path typed by the user ("/" or "\" separators, relative to the root) as the
    // store's relative path without leading or trailing backslashes.
    [[nodiscard]] static std::u16string RelativePath(std::string_view argument);
    // False for a path with a "." or ".." part.
    [[nodiscard]] static bool IsInsideRoot(std::u16string_view relativePath);
    // The URI of a folder (trailing "/") or a note below the root; `isFolder` decides.
    [[nodiscard]] bool MakeURI(std::u16string_view relativePath, bool isFolder, NoteURI& uri) const;
    // Whether the relative path names an existing folder.
    [[nodiscard]] bool IsFolder(std::u16string_view relativePath) const;
    [[nodiscard]] bool Exists(std::u16string_view relativePath) const;
    // Removes what a killed run left (a half-wiped note, a staged save) where a command is
    // about to work, as the window does when it lists a folder: in the folder an operand
    // names, or the folder of the note it names; with `below` in the folders under it too.
    // A path outside the root, a missing one or a link to a folder is left alone.
    void CleanLeftoversAt(std::u16string_view relativePath, bool below) const;

private:
    CliOptions m_options;
    std::u16string m_root;
    PasswordManager m_passwords;
};

// ---- secrets ----
// Reads one line (without its line end) into a wiping holder; false at EOF with nothing.
[[nodiscard]] bool ReadSecretLine(int fd, SecureAString& out);
// Asks on the terminal with echo switched off (the prompt is message `promptMessage`);
// false when there is no terminal.
[[nodiscard]] bool AskOnTerminal(unsigned promptMessage, SecureAString& out);

// ---- output ----
// A relative path with "/" separators (and a trailing "/" for a folder), as printed.
[[nodiscard]] std::u16string ForDisplay(std::u16string path, bool folder);
// UTF-8 for the terminal (file names that are not UTF-8 keep their bytes).
[[nodiscard]] std::string ToUtf8(std::u16string_view text);
// The same for note text, into a wiping holder.
[[nodiscard]] SecureAString ToUtf8Secure(std::u16string_view text);
// A line on standard output (through CliOutput).
void PrintLine(std::u16string_view text);
// A path (ForDisplay's form) on standard output, ended as -0 says.
void PrintPath(std::u16string_view path);
// Message n of the message table on standard error, with an optional detail.
void PrintError(unsigned message, std::string_view detail = {});
// Both print the notices the failed operation posted first.
void PrintErrorText(std::u16string_view text, std::string_view detail = {});
// Why an operation failed: the platform's ErrorReason, and "wrong password" for a
// password that does not open the note.
[[nodiscard]] std::string ReasonFor(ErrorCode code);
// "MESSAGE: PATH: REASON" for a note or folder below the root (`relative` in the
// store's form).
void PrintPathError(unsigned message, std::u16string_view relative, std::string_view reason);
// Message n in UTF-8, for a detail after another message.
[[nodiscard]] std::string CliText(unsigned message);
// Message n with its "%s" filled in turn from `fills` (host bytes, as typed or named).
[[nodiscard]] std::u16string FilledMessage(
    unsigned message, std::initializer_list<std::string_view> fills);
// FilledMessage on standard error.
void PrintFilledError(unsigned message, std::initializer_list<std::string_view> fills);
// A refused command line: the message (its "%s" filled with `detail`, then `more`), then
// where to read more, as GNU tools say it. Returns the exit status.
[[nodiscard]] int RefuseCommandLine(
    unsigned message, std::string_view detail = {}, std::u16string_view more = {});
// A missing operand (empty `extra`) or an extra one, as RefuseCommandLine says it.
[[nodiscard]] int RefuseOperand(std::string_view extra);
// Why the note at `relative` cannot be read: the system's reason when the file does
// not open, else that it does not decrypt (an encrypted note) or its read error.
[[nodiscard]] std::string ReasonNoteIsUnreadable(
    const CliSession& session, std::u16string_view relative);
// ReasonFor(code) when the system has words for it, else ReasonNoteIsUnreadable.
[[nodiscard]] std::string ReasonForNote(
    const CliSession& session, std::u16string_view relative, ErrorCode code);
// The notices the last operations posted, a line each on stderr.
void PrintNotices();
// UTF-8 bytes to UTF-16 into a wiping holder (invalid sequences become U+FFFD).
[[nodiscard]] SecureWString FromUtf8Secure(std::string_view bytes);
// The text of `new` from its standard input: UTF-8, lone line feeds become CR LF (the
// line end the editor writes).
[[nodiscard]] SecureWString DecodeNoteInput(std::string_view bytes);
