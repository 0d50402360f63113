// vellu-cli: read, search, capture and protect notes from a terminal, over the same
// root folder, settings and virtual folders as the window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "CliSession.h"
#include "Commands.h"
#include "platform/DevicePath.h"
#include "platform/Random.h"
#include "platform/Security.h"

namespace {

constexpr const char* kUsage
    = "usage: vellu-cli [--root DIR] [--password-fd N] COMMAND [ARGS]\n"
      "\n"
      "commands:\n"
      "  ls [-R] [FOLDER]           list a folder in the tree's order (path, headline)\n"
      "  cat NOTE                   print a note's text (decrypting it)\n"
      "  grep [-i] [-n] [-l] [--encrypted] [--names] [--not] PATTERN [FOLDER]\n"
      "                             notes below FOLDER matching a regular expression\n"
      "  find [--encrypted] WORDS...|/REGEX\n"
      "                             notes holding every word in name or text, as you type\n"
      "  vfolder [NAME]             list the virtual folders, or run one\n"
      "  new [FOLDER]               store standard input as a new note\n"
      "  encrypt NOTE|FOLDER        protect notes with the password\n"
      "  decrypt NOTE|FOLDER        turn protected notes back into plain ones\n"
      "  passwd                     register the password, or change it for every\n"
      "                             encrypted note (finishing an interrupted change)\n"
      "\n"
      "options:\n"
      "  --root DIR                 the root folder (else the stored one)\n"
      "  --password-fd N            read the password from file descriptor N (passwd:\n"
      "                             the current one on the first line, the new one on\n"
      "                             the second)\n"
      "  --help, --version\n"
      "\n"
      "Paths are relative to the root folder; '/' and '\\' both separate folders.\n"
      "grep and find exit 0 when something matched, 1 when nothing did, 2 on an error.\n"
      "passwd exits 0 when every encrypted note opens with the new password, else 2;\n"
      "it prints the notes it left unchanged.\n";

bool ParseNumber(const char* text, int& out)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 1 << 20)
        return false;
    out = int(value);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    DisableCoreDumps();
    SRand(unsigned(std::time(nullptr)));

    CliOptions options;
    int i = 1;
    for (; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::printf("vellu-cli %s\n", VELLU_VERSION);
            return kExitOk;
        }
        if (std::strcmp(arg, "--root") == 0 || std::strncmp(arg, "--root=", 7) == 0) {
            const char* value = arg[6] == '=' ? arg + 7 : (i + 1 < argc ? argv[++i] : nullptr);
            if (!value || !*value) {
                std::fputs("vellu-cli: --root needs a folder\n", stderr);
                return kExitError;
            }
            std::u16string root = NormalizeExternalPath(HostNameToWide(value));
            if (root.empty() || root.front() != u'\\') {
                // A relative folder is taken from the working folder, as a shell user expects.
                char cwd[4096];
                if (!::getcwd(cwd, sizeof(cwd))) {
                    std::fputs("vellu-cli: cannot read the working folder\n", stderr);
                    return kExitError;
                }
                std::u16string full = FromHostPath(cwd);
                full += u'\\';
                full += root;
                root = std::move(full);
            }
            options.root = root;
            continue;
        }
        if (std::strcmp(arg, "--password-fd") == 0
            || std::strncmp(arg, "--password-fd=", 14) == 0) {
            const char* value = arg[13] == '=' ? arg + 14 : (i + 1 < argc ? argv[++i] : nullptr);
            int fd = -1;
            if (!value || !ParseNumber(value, fd)) {
                std::fputs("vellu-cli: --password-fd needs a descriptor number\n", stderr);
                return kExitError;
            }
            if (::fcntl(fd, F_GETFD) == -1) {
                std::fprintf(
                    stderr, "vellu-cli: --password-fd %d: the descriptor is not open\n", fd);
                return kExitError;
            }
            options.passwordFd = fd;
            continue;
        }
        break;
    }
    if (i >= argc) {
        std::fputs(kUsage, stderr);
        return kExitError;
    }
    std::string command = argv[i++];
    Arguments args(argv + i, argv + argc);

    CliSession session(options);
    using Runner = int (*)(CliSession&, const Arguments&);
    Runner runner = nullptr;
    if (command == "ls")
        runner = RunList;
    else if (command == "cat")
        runner = RunCat;
    else if (command == "grep")
        runner = RunGrep;
    else if (command == "find")
        runner = RunFind;
    else if (command == "vfolder")
        runner = RunVFolder;
    else if (command == "new")
        runner = RunNew;
    else if (command == "encrypt")
        runner = [](CliSession& s, const Arguments& a) { return RunEncrypt(s, a, true); };
    else if (command == "decrypt")
        runner = [](CliSession& s, const Arguments& a) { return RunEncrypt(s, a, false); };
    else if (command == "passwd")
        runner = [](CliSession& s, const Arguments& a) { return RunPasswd(s, a, s.PasswordFd()); };
    if (!runner) {
        std::fprintf(stderr, "vellu-cli: unknown command '%s'\n%s", command.c_str(), kUsage);
        return kExitError;
    }
    if (!session.Open())
        return kExitError;
    int status = runner(session, args);
    std::fflush(stdout);
    return status;
}
