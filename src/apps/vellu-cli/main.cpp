// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli: read, search, capture and protect notes from a terminal, over the same
// root folder, settings and virtual folders as the window.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "CliArguments.h"
#include "CliOutput.h"
#include "CliSession.h"
#include "Commands.h"
#include "crypt/Sodium.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/DevicePath.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/Security.h"

namespace {

// Accepts a whole decimal number from 0 to 1048576 and leaves `out` untouched otherwise. An empty
// text fails on !*text, and "3x" fails because `end` stops at the x. A number too large for long
// comes back from strtol as LONG_MAX and fails the range test.
bool ParseNumber(const char* text, int& out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 1 << 20)
        return false;
    out = int(value);
    return true;
}

// --root and --password-fd into the session's options; false after saying why.
bool ApplyGlobalOptions(const Arguments& args, CliOptions& options)
{
    if (const std::string* value = args.Value(Opt::Root)) {
        if (value->empty()) {
            PrintError(kMsgCliRootNeedsFolder);
            return false;
        }
        std::u16string root = NormalizeExternalPath(HostNameToWide(*value));
        if (root.empty() || root.front() != u'\\') {
            // A relative folder is taken from the working folder, as a shell user expects.
            char cwd[4096];
            if (!::getcwd(cwd, sizeof(cwd))) {
                PrintError(kMsgCliNoWorkingFolder, std::strerror(errno));
                return false;
            }
            root = FromHostPath(cwd) + u"\\" + root;
        }
        options.root = root;
    }
    if (const std::string* value = args.Value(Opt::PasswordFd)) {
        int fd = -1;
        if (!ParseNumber(value->c_str(), fd)) {
            PrintError(kMsgCliPasswordFdNeedsNumber);
            return false;
        }
        if (::fcntl(fd, F_GETFD) == -1) {
            PrintFilledError(kMsgCliPasswordFdNotOpen, { std::to_string(fd) });
            return false;
        }
        options.passwordFd = fd;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    DisableCoreDumps();
    // Before any thread; should it fail, XC01 notes report that memory ran out.
    (void)StartSodium();
    GuardStandardDescriptors();
    // Before any thread: a search holds up to a few hundred folders open.
    ReserveDescriptorTable(1024);
    SRand(unsigned(std::time(nullptr)));
    // The texts first: a refused command line is said in them.
    MessageManager::Instance().Load();
    CliOutput& output = CliOutput::Instance();

    std::vector<std::string> words(argv + 1, argv + argc);
    size_t at = FindCommandWord(words, GlobalOptions(), Commands());
    std::string name;
    if (at != std::string::npos) {
        name = words[at];
        words.erase(words.begin() + std::ptrdiff_t(at));
    }
    const CommandSpec* command = name.empty() ? nullptr : FindCommand(name);
    std::vector<OptionSpec> table(GlobalOptions().begin(), GlobalOptions().end());
    if (command)
        table.insert(table.end(), command->options.begin(), command->options.end());

    Arguments args;
    ArgumentError error;
    if (!ParseArguments(table, words, args, error)) {
        // GNU's list of what an ambiguous prefix could have meant.
        std::u16string more;
        if (!error.possibilities.empty()) {
            more = u"; " + std::u16string(MessageManager::Instance().GetView(kMsgCliPossibilities));
            for (const std::string& option : error.possibilities)
                more += u" '" + HostNameToWide(option) + u"'";
        }
        return RefuseCommandLine(error.message, error.option, more);
    }
    if (args.Has(Opt::Help)) {
        output.Write(command ? CommandHelp(*command, GlobalOptions())
                             : ProgramHelp(GlobalOptions(), Commands()));
        return output.Finish(kExitOk);
    }
    if (args.Has(Opt::Version)) {
        output.Write(std::string("vellu-cli ") + VELLU_VERSION + "\n");
        return output.Finish(kExitOk);
    }
    if (!command)
        return name.empty() ? RefuseCommandLine(kMsgCliMissingOperand)
                            : RefuseCommandLine(kMsgCliUnknownCommand, name);

    CliOptions options;
    if (!ApplyGlobalOptions(args, options))
        return kExitError;
    output.SetNullSeparated(args.Has(Opt::Null));
    int status = kExitError;
    {
        CliSession session(options);
        if (session.Open())
            status = command->run(session, args);
    }
    return output.Finish(status);
}
