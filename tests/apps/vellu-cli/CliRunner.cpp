// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

// Runs vellu-cli with `args`; `input` goes to standard input, `password` (when given)
// to descriptor 3 and "--password-fd 3" is passed.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input,
    const std::optional<std::string>& password, CliStdout stdoutTo)
{
    // The child's ends are dropped in the parent after the fork, so each reader sees end of file
    // once the child has gone.
    int in[2], out[2], err[2], pw[2];
    // Every end sits above the descriptors the child is given, so no dup2 clobbers one.
    for (int* p : { in, out, err, pw }) {
        int raw[2];
        EXPECT_EQ(::pipe(raw), 0);
        for (int k = 0; k < 2; ++k) {
            // The copy closes by itself at exec, so the child keeps just the descriptors that dup2
            // makes. An inherited write end of its own standard input would keep it from ever
            // seeing end of input.
            p[k] = ::fcntl(raw[k], F_DUPFD_CLOEXEC, 10);
            ::close(raw[k]);
        }
    }
    if (stdoutTo == CliStdout::ReaderGone || stdoutTo == CliStdout::ReaderGoneSignalIgnored) {
        ::close(out[0]);
        // The value -1 makes poll skip this entry and lets the count of open streams below start
        // at 1 instead of 2.
        out[0] = -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        // A session of its own has no terminal to ask on, wherever the tests are started.
        ::setsid();
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        if (stdoutTo == CliStdout::Full) {
            int full = ::open("/dev/full", O_WRONLY);
            ::dup2(full, 1);
        } else if (stdoutTo == CliStdout::Closed) {
            ::close(1);
        }
        // An ignored signal stays ignored across execv, which is what this case relies on.
        if (stdoutTo == CliStdout::ReaderGoneSignalIgnored)
            ::signal(SIGPIPE, SIG_IGN);
        ::dup2(err[1], 2);
        ::dup2(pw[0], 3);
        std::vector<std::string> all = { VELLU_CLI_PATH };
        if (password) {
            all.push_back("--password-fd");
            all.push_back("3");
        }
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(pw[0]);
    if (password) {
        std::string line = *password + "\n";
        EXPECT_EQ(::write(pw[1], line.data(), line.size()), ssize_t(line.size()));
    }
    ::close(pw[1]);
    if (!input.empty()) {
        // The whole input goes out before any output is read, so it has to be small enough for the
        // pipe and the child to take without the parent reading.
        EXPECT_EQ(::write(in[1], input.data(), input.size()), ssize_t(input.size()));
    }
    ::close(in[1]);

    CliResult result;
    // Both streams are polled together: waiting on one alone could stall a child that has filled
    // the other.
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    int open = out[0] >= 0 ? 2 : 1;
    while (open > 0) {
        ::poll(fds, 2, -1);
        for (int k = 0; k < 2; ++k) {
            // A hang-up without data must be read too; that read returns 0 and retires the stream.
            if (fds[k].fd < 0 || !(fds[k].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = ::read(fds[k].fd, buffer, sizeof(buffer));
            if (n <= 0) {
                ::close(fds[k].fd);
                fds[k].fd = -1;
                --open;
            } else {
                (k == 0 ? result.out : result.err).append(buffer, size_t(n));
            }
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Status 127 means that execv itself failed in the child.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return result;
}

std::vector<std::string> Lines(const std::string& text)
{
    // An empty line in the middle is kept: "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}
