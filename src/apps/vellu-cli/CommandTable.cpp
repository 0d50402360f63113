// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of vellu-cli and the options each takes: one row per option, read by the
// parser, --help, the manual page's check and the bash completion.
#include <cstring>

#include "CliArguments.h"
#include "CliSession.h"
#include "Commands.h"

namespace {

// Columns are the Opt value, the short letter, the long name, the name of the option's value and
// the help text. A short letter of 0 means there is only the long form, and nullptr as the value
// name marks a plain switch. --help has no short form here; -h already means --no-filename in
// grep.
constexpr OptionSpec kGlobal[] = {
    { Opt::Root, 0, "root", "DIR", "the root folder (else the stored one)" },
    { Opt::PasswordFd, 0, "password-fd", "N",
        "read the password from descriptor N (passwd: the current one on the first line, "
        "the new one on the second)" },
    { Opt::Help, 0, "help", nullptr, "print this help and exit" },
    { Opt::Version, 0, "version", nullptr, "print the version and exit" },
};

// The letter is the character '0', so the option is typed -0; the number 0 would mean no short
// letter. It is one constant copied into several tables, so its wording stays the same in each.
constexpr OptionSpec kNull
    = { Opt::Null, '0', "null", nullptr, "end each path with NUL, not a line end (no quoting)" };

constexpr OptionSpec kList[] = {
    { Opt::Recursive, 'R', "recursive", nullptr, "list everything below the folder" },
    kNull,
};

constexpr OptionSpec kGrep[] = {
    { Opt::IgnoreCase, 'i', "ignore-case", nullptr, "ignore case" },
    { Opt::LineNumbers, 'n', "line-number", nullptr, "put the line number before each line" },
    { Opt::FilesWithMatches, 'l', "files-with-matches", nullptr, "print only the matching notes" },
    { Opt::FilesWithoutMatch, 'L', "files-without-match", nullptr,
        "print only the notes that do not match" },
    { Opt::Count, 'c', "count", nullptr, "print each note with its count of matching lines" },
    { Opt::NoFilename, 'h', "no-filename", nullptr, "never print the note's path before a line" },
    { Opt::WithFilename, 'H', "with-filename", nullptr, "always print the note's path" },
    { Opt::Quiet, 'q', "quiet", nullptr, "print nothing; the exit status tells" },
    kNull,
    { Opt::Encrypted, 0, "encrypted", nullptr, "search the encrypted notes too" },
    { Opt::Names, 0, "names", nullptr, "match the file names, not the texts" },
    { Opt::Not, 0, "not", nullptr, "the notes that do not match, as -L" },
};

// RunFind tests only Opt::Encrypted itself; -0 reaches its printing through
// CliOutput::NullSeparated(), which also drops the headline.
constexpr OptionSpec kFind[] = {
    { Opt::Encrypted, 0, "encrypted", nullptr, "look into the encrypted notes too" },
    kNull,
};

constexpr OptionSpec kPaths[] = { kNull };

// The value is checked in FormatOption, not here: "xc01" and "XC01" pass, "Xc01" is refused. A new
// format needs a branch there as well as new help text.
constexpr OptionSpec kFormat = { Opt::Format, 0, "format", "FORMAT",
    "write the notes in FORMAT: xc01 (Argon2id + XChaCha20-Poly1305) or bf01 (readable by "
    "older devices); else the settings' choice" };
constexpr OptionSpec kEncrypt[] = { kFormat, kNull };
// Has its own row because the help differs from kFormat, but keeps the same Opt::Format, the value
// FormatOption looks up.
constexpr OptionSpec kPasswd[] = {
    { Opt::Format, 0, "format", "FORMAT",
        "rewrite every note in FORMAT (xc01 or bf01; the same password twice converts them) "
        "and keep it as the settings' choice" },
    kNull,
};

constexpr OptionSpec kRemove[] = {
    { Opt::ForGood, 0, "for-good", nullptr, "delete for good instead of to the trash" },
};

// Binds the direction, as a table row holds a function taking just the session and the arguments.
int RunEncryptCommand(CliSession& session, const Arguments& args)
{
    return RunEncrypt(session, args, true);
}

// decrypt's row offers no --format, so FormatOption inside RunEncrypt finds no value and the
// cipher setting stays untouched.
int RunDecryptCommand(CliSession& session, const Arguments& args)
{
    return RunEncrypt(session, args, false);
}

// Without --password-fd the optional is empty, and the passwords are asked for on the terminal.
int RunPasswdCommand(CliSession& session, const Arguments& args)
{
    return RunPasswd(session, args, session.PasswordFd());
}

// Each row views its option array rather than copying it, so those arrays must have static
// lifetime; {} means no options of its own.
constexpr CommandSpec kCommands[] = {
    { "ls", "[FOLDER]", "list a folder in the tree's order (path, headline)", kList, RunList },
    { "cat", "NOTE...", "print the notes' texts (decrypting them)", {}, RunCat },
    { "grep", "PATTERN [NOTE|FOLDER]...",
        "print the lines of the notes that match a regular expression", kGrep, RunGrep },
    { "find", "WORDS...|/REGEX", "notes holding every word in name or text, as the window's filter",
        kFind, RunFind },
    { "vfolder", "[NAME]", "list the virtual folders, or run one", kPaths, RunVFolder },
    { "recent", "", "print the notes opened last in the window, newest first", kPaths, RunRecent },
    { "new", "[FOLDER]", "store standard input as a new note, print its path", kPaths, RunNew },
    { "rm", "PATH...", "move notes or folders to the desktop trash", kRemove, RunRemove },
    { "encrypt", "NOTE|FOLDER", "protect notes with the password", kEncrypt, RunEncryptCommand },
    { "decrypt", "NOTE|FOLDER", "turn protected notes back into plain ones", kPaths,
        RunDecryptCommand },
    { "passwd", "",
        "register the password, or change it for every encrypted note (finishing an "
        "interrupted change); print the notes it left unchanged",
        kPasswd, RunPasswdCommand },
};

} // namespace

std::span<const OptionSpec> GlobalOptions()
{
    return kGlobal;
}

std::span<const CommandSpec> Commands()
{
    return kCommands;
}

// Matches the whole name, case included: "enc" or "LS" gives nullptr. The pointer refers to the
// static table, so it stays valid and must not be freed.
const CommandSpec* FindCommand(std::string_view name)
{
    for (const CommandSpec& command : kCommands) {
        if (name == command.name)
            return &command;
    }
    return nullptr;
}
