// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli's command line and its quoting of printed paths: any words (split at NUL
// bytes) parse without fault, the operands are words of the line in their order, and
// after "--" every word is an operand; a quoted path holds no control character and reads back, by
// the shell's rules, as the path it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CliArguments.h"
#include "CliOutput.h"

namespace {

constexpr OptionSpec kGlobal[] = {
    { Opt::Root, 0, "root", "DIR", "" },
    { Opt::Help, 0, "help", nullptr, "" },
};
constexpr OptionSpec kGrep[] = {
    { Opt::IgnoreCase, 'i', "ignore-case", nullptr, "" },
    { Opt::LineNumbers, 'n', "line-number", nullptr, "" },
    { Opt::FilesWithMatches, 'l', "files-with-matches", nullptr, "" },
    { Opt::FilesWithoutMatch, 'L', "files-without-match", nullptr, "" },
    { Opt::PasswordFd, 'p', "password-fd", "N", "" },
    { Opt::Null, '0', "null", nullptr, "" },
};
constexpr CommandSpec kCommands[] = {
    { "grep", "PATTERN", "", kGrep, nullptr },
};

// The shell's reading of one word made of '...', \' and $'...' parts.
bool Unquote(std::string_view word, std::string& out)
{
    size_t i = 0;
    while (i < word.size()) {
        if (word.substr(i, 2) == "\\'") {
            out.push_back('\'');
            i += 2;
        } else if (word.substr(i, 2) == "$'") {
            for (i += 2; i < word.size() && word[i] != '\''; ++i) {
                if (word[i] != '\\') {
                    out.push_back(word[i]);
                    continue;
                }
                if (++i >= word.size())
                    return false;
                static constexpr std::string_view kLetters = "abtnvfr";
                size_t letter = kLetters.find(word[i]);
                if (letter != std::string_view::npos) {
                    out.push_back(char(7 + letter));
                } else if (i + 2 < word.size()) {
                    out.push_back(
                        char((word[i] - '0') * 64 + (word[i + 1] - '0') * 8 + (word[i + 2] - '0')));
                    i += 2;
                } else {
                    return false;
                }
            }
            ++i;
        } else if (word[i] == '\'') {
            size_t end = word.find('\'', i + 1);
            if (end == std::string_view::npos)
                return false;
            out.append(word.substr(i + 1, end - i - 1));
            i = end + 1;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> words;
    for (size_t start = 0; start <= input.size();) {
        size_t end = input.find('\0', start);
        if (end == std::string_view::npos)
            end = input.size();
        words.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }

    size_t at = FindCommandWord(words, kGlobal, kCommands);
    if (at != std::string::npos && at >= words.size())
        std::abort();
    std::vector<OptionSpec> table(std::begin(kGlobal), std::end(kGlobal));
    table.insert(table.end(), std::begin(kGrep), std::end(kGrep));
    Arguments args;
    ArgumentError error;
    if (ParseArguments(table, words, args, error)) {
        if (error.message != 0)
            std::abort();
        // The operands are words of the line, in their order.
        size_t next = 0;
        for (const std::string& operand : args.operands) {
            while (next < words.size() && words[next] != operand)
                ++next;
            if (next++ >= words.size())
                std::abort();
        }
    } else if (error.message == 0) {
        std::abort();
    }
    // After "--" every word is an operand, whatever it looks like.
    std::vector<std::string> ended = { "--" };
    ended.insert(ended.end(), words.begin(), words.end());
    Arguments all;
    if (!ParseArguments(table, ended, all, error) || !all.options.empty() || all.operands != words)
        std::abort();

    std::string quoted = QuoteControlCharacters(input);
    if (!HasControlCharacter(input)) {
        if (quoted != input)
            std::abort();
        return 0;
    }
    std::string back;
    if (HasControlCharacter(quoted) || !Unquote(quoted, back) || back != input)
        std::abort();
    return 0;
}
