// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/AsciiCase.h"
#include "platform/DevicePath.h"
#include "platform/LastError.h"

extern char** environ;

namespace {

// posix_spawn with an argv (no shell), a clean signal mask and default SIGPIPE, then a
// detached waiter so that the child never lingers as a zombie.
bool Spawn(const std::string& program, const std::string& argument, bool searchPath)
{
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string arg0 = program;
    std::string arg1 = argument;
    char* argv[] = { arg0.data(), arg1.data(), nullptr };
    pid_t pid = 0;
    int rc = searchPath ? posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ)
                        : posix_spawn(&pid, program.c_str(), nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        SetLastError(ErrorFromErrno(rc));
        return false;
    }
    std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    }).detach();
    SetLastError(ERROR_SUCCESS);
    return true;
}

} // namespace

bool ShellExecute(std::u16string_view verb, std::u16string_view devicePath)
{
    bool open = EqualsIgnoreAsciiCase(verb, u"open");
    bool explore = EqualsIgnoreAsciiCase(verb, u"explore");
    if (!open && !explore) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    std::string host = ToHostPath(devicePath);
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        SetLastErrorFromErrno();
        return false;
    }
    // Exploring a file shows the folder it is in.
    if (explore && !S_ISDIR(st.st_mode)) {
        size_t slash = host.rfind('/');
        host = slash == 0 ? "/" : slash == std::string::npos ? "." : host.substr(0, slash);
    }
    // An absolute path starts with "/", so xdg-open can never take it for an option.
    return Spawn("xdg-open", host, true);
}

bool StartProcess(std::u16string_view program, std::u16string_view argument)
{
    if (program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    std::string host = ToHostPath(program);
    bool bareName = host.find('/') == std::string::npos;
    // The argument is a note's device path; anything else is passed on unchanged.
    std::string hostArgument = !argument.empty() && argument[0] == u'\\' ? ToHostPath(argument)
                                                                         : WideToHostName(argument);
    return Spawn(host, hostArgument, bareName);
}

unsigned UsableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0)
            return unsigned(count);
    }
    unsigned all = std::thread::hardware_concurrency();
    return all ? all : 1;
}

void ReserveDescriptorTable(unsigned count)
{
    rlimit limit {};
    if (count == 0 || getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < count)
        count = unsigned(limit.rlim_cur);
    // A descriptor at the table's last place grows it; closing it keeps the size. Any
    // open descriptor will do to copy; none open means nothing to make room for yet.
    for (int from = 0; from < 3; ++from) {
        int placed = fcntl(from, F_DUPFD_CLOEXEC, int(count) - 1);
        if (placed >= 0) {
            close(placed);
            return;
        }
        if (errno != EBADF)
            return;
    }
}

unsigned DescriptorLimit()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY
        || limit.rlim_cur > rlim_t(1) << 30)
        return 1u << 30;
    return unsigned(limit.rlim_cur);
}
