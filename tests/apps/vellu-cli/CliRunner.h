// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Runs the real vellu-cli binary as a child process and collects what it said.
#include <optional>
#include <string>
#include <vector>

struct CliResult
{
    int status = -1; // the exit status; -1 when a signal ended it
    int signal = 0; // the signal that ended it
    std::string out;
    std::string err;
};

// Where the child's standard output goes.
enum class CliStdout {
    Pipe, // collected in CliResult::out
    Full, // /dev/full: every write fails with ENOSPC
    Closed, // descriptor 1 closed
    ReaderGone, // a pipe whose reading end is closed
    ReaderGoneSignalIgnored, // the same, with SIGPIPE ignored as a parent may leave it
};

// Runs vellu-cli with `args`; `input` goes to standard input, `password` (when given)
// to descriptor 3 and "--password-fd 3" is passed.
CliResult RunCli(const std::vector<std::string>& args, const std::string& input = {},
    const std::optional<std::string>& password = std::nullopt,
    CliStdout stdoutTo = CliStdout::Pipe);

// The text split at line feeds (no empty last line).
std::vector<std::string> Lines(const std::string& text);
