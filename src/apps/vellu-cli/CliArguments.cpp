// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliArguments.h"

#include <algorithm>

#include "messages/MessageIds.h"

// Matches command line words against tables of option rows and lays the same rows out as help
// text. FindCommandWord and ParseArguments walk the words alike and share MatchLong for long
// names, so a change to how an option consumes its value has to be made in both, or the command
// word is sought in the wrong place. ParseArguments appends to an Arguments, whose lookups scan
// from the back where the last option given has to win. The help functions build strings from the
// rows and keep no state between calls.
bool Arguments::Has(Opt id) const
{
    return std::any_of(options.begin(), options.end(), [id](const Given& g) { return g.id == id; });
}

// With the same option given twice, valued 1 and then 2, the backward scan returns 2. An option
// that takes no value yields a pointer to an empty string, not null. The pointer leads into
// `options` and may dangle once more are added.
const std::string* Arguments::Value(Opt id) const
{
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->id == id)
            return &it->value;
    }
    return nullptr;
}

// Compares positions across the whole group, so a caller can let the later of several exclusive
// switches win. Null means none of `ids` was given.
const Arguments::Given* Arguments::Last(std::initializer_list<Opt> ids) const
{
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (std::find(ids.begin(), ids.end(), it->id) != ids.end())
            return &*it;
    }
    return nullptr;
}

namespace {

// When `ambiguous` is true, `option` still holds the last row that matched, so callers must test
// `ambiguous` before they use it.
struct LongMatch
{
    const OptionSpec* option = nullptr;
    bool ambiguous = false;
    std::vector<const OptionSpec*> candidates; // each option the prefix starts, once
};

// An exact name wins; else the one option the prefix starts.
template <typename Each> LongMatch MatchLong(std::string_view name, Each&& each)
{
    LongMatch match;
    bool exact = false;
    each([&](const OptionSpec& option) {
        // Once an exact name is found, the rows after it are ignored, so a longer name with the
        // same beginning cannot replace it.
        if (exact || !option.longName)
            return;
        std::string_view candidate(option.longName);
        if (candidate == name) {
            // Overrides any prefix matches seen so far, because the exact row may come after
            // longer names: typing "name" against rows "names" and "name" first sets a prefix
            // match, then this one.
            match.option = &option;
            match.ambiguous = false;
            exact = true;
        } else if (candidate.starts_with(name)) {
            // Two rows of the same option (a global one repeated) are no ambiguity.
            if (match.option && match.option->id != option.id)
                match.ambiguous = true;
            match.option = &option;
            bool seen = std::any_of(match.candidates.begin(), match.candidates.end(),
                [&option](const OptionSpec* other) { return other->id == option.id; });
            if (!seen)
                match.candidates.push_back(&option);
        }
    });
    if (exact)
        match.candidates.clear();
    return match;
}

} // namespace

// Reads the words once from left to right and only appends, so `out` should come in empty. On
// failure it still holds what was read before the refused word. Only rows in `table` are
// recognized, so it has to include the global ones where they are allowed.
bool ParseArguments(std::span<const OptionSpec> table, const std::vector<std::string>& args,
    Arguments& out, ArgumentError& error)
{
    auto fail = [&error](unsigned message, std::string option) {
        error.message = message;
        error.option = std::move(option);
        return false;
    };
    auto each = [&table](auto&& visit) {
        for (const OptionSpec& option : table)
            visit(option);
    };
    bool optionsDone = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty word and a lone "-" are shorter than two characters and count as operands.
        // After "--" even a word like "-i" is one.
        if (optionsDone || arg.size() < 2 || arg[0] != '-') {
            out.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsDone = true;
            continue;
        }
        if (arg[1] == '-') {
            size_t equals = arg.find('=');
            // In "--root=x" the sign is at 6, so the name is the 4 characters from index 2.
            // Without a sign `equals` is npos, and npos - 2 is still far past the end, so substr
            // takes the whole rest.
            std::string_view name = std::string_view(arg).substr(2, equals - 2);
            // An empty name, as in "--=x", is a prefix of every option. It is kept away from
            // MatchLong and refused as unrecognized, with the whole word shown.
            LongMatch match = name.empty() ? LongMatch {} : MatchLong(name, each);
            std::string typed = name.empty() ? arg : arg.substr(0, equals);
            if (match.ambiguous) {
                for (const OptionSpec* candidate : match.candidates)
                    error.possibilities.push_back(std::string("--") + candidate->longName);
                return fail(kMsgCliOptionAmbiguous, typed);
            }
            if (!match.option)
                return fail(kMsgCliUnrecognizedOption, typed);
            const OptionSpec& option = *match.option;
            std::string shown = std::string("--") + option.longName;
            if (!option.valueName) {
                if (equals != std::string::npos)
                    return fail(kMsgCliOptionTakesNoValue, shown);
                out.options.push_back({ option.id, {} });
            } else if (equals != std::string::npos) {
                // A word ending in "=" stores an empty value; that is not the same as a missing
                // one.
                out.options.push_back({ option.id, arg.substr(equals + 1) });
            } else if (i + 1 < args.size()) {
                // The next word is the value whatever it looks like, even "--" or one with a
                // leading dash. Advancing `i` keeps it from being read again as an option or
                // operand.
                out.options.push_back({ option.id, args[++i] });
            } else {
                return fail(kMsgCliOptionNeedsValue, shown);
            }
            continue;
        }
        // A bundle of short options; the first that takes a value takes the rest.
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionSpec* found = nullptr;
            for (const OptionSpec& option : table) {
                if (option.shortName && option.shortName == arg[k]) {
                    found = &option;
                    break;
                }
            }
            if (!found)
                return fail(kMsgCliInvalidOption, std::string(1, arg[k]));
            if (!found->valueName) {
                out.options.push_back({ found->id, {} });
                continue;
            }
            // With i a switch and x taking a value, "-ixab" stores i and then x with "ab", while
            // "-ix" takes the next word for x. Either way the bundle ends here.
            if (k + 1 < arg.size())
                out.options.push_back({ found->id, arg.substr(k + 1) });
            else if (i + 1 < args.size())
                out.options.push_back({ found->id, args[++i] });
            else
                return fail(kMsgCliShortOptionNeedsValue, std::string(1, arg[k]));
            break;
        }
    }
    return true;
}

// Works without knowing the command, so it consults the rows of every command and reports no
// errors: an unknown option is passed over as if it took no value. The result is an index into
// `args`.
size_t FindCommandWord(const std::vector<std::string>& args, std::span<const OptionSpec> global,
    std::span<const CommandSpec> commands)
{
    auto each = [&](auto&& visit) {
        for (const OptionSpec& option : global)
            visit(option);
        for (const CommandSpec& command : commands) {
            for (const OptionSpec& option : command.options)
                visit(option);
        }
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The word after "--" is the command even if it starts with a dash; a "--" at the end
        // leaves none.
        if (arg == "--")
            return i + 1 < args.size() ? i + 1 : std::string::npos;
        if (arg.size() < 2 || arg[0] != '-')
            return i;
        if (arg[1] == '-') {
            size_t equals = arg.find('=');
            if (equals != std::string::npos)
                continue;
            LongMatch match = MatchLong(std::string_view(arg).substr(2), each);
            // Only a clear match that takes a value skips the next word; an ambiguous prefix skips
            // nothing.
            if (match.option && !match.ambiguous && match.option->valueName)
                ++i;
            continue;
        }
        for (size_t k = 1; k < arg.size(); ++k) {
            const OptionSpec* found = nullptr;
            each([&](const OptionSpec& option) {
                if (!found && option.shortName == arg[k])
                    found = &option;
            });
            // For "-xDIR" k + 1 is 2 and the size 5, so nothing more is skipped; for "-x" both are
            // 2 and the next word is passed over.
            if (found && found->valueName) {
                // The rest of the word is the value, or else the next word is.
                i += k + 1 == arg.size();
                break;
            }
        }
    }
    return std::string::npos;
}

// A value is shown once, after the long name if there is one; "-x DIR" is the form for a row with
// only a short name.
std::string OptionSyntax(const OptionSpec& option)
{
    std::string out;
    if (option.shortName) {
        out += '-';
        out += option.shortName;
        if (option.longName)
            out += ", ";
        else if (option.valueName)
            out += std::string(" ") + option.valueName;
    }
    if (option.longName) {
        out += "--";
        out += option.longName;
        if (option.valueName)
            out += std::string("=") + option.valueName;
    }
    return out;
}

namespace {

// "  left    help", the help wrapped at 79 columns under its own column.
void AppendRow(std::string& out, const std::string& left, std::string_view help)
{
    constexpr size_t kColumn = 30;
    constexpr size_t kWidth = 79;
    out += "  " + left;
    // A left part of 28 or more characters reaches the help column with its indent, so the help
    // starts on the next line. One of 10 gets 18 spaces.
    if (left.size() + 2 >= kColumn)
        out += "\n" + std::string(kColumn, ' ');
    else
        out += std::string(kColumn - 2 - left.size(), ' ');
    size_t used = kColumn;
    while (!help.empty()) {
        size_t word = help.find(' ');
        std::string_view next = help.substr(0, word);
        // With 70 columns used, a word of 8 ends at 79 and stays, and one of 9 wraps. The first
        // word of a line is not checked, so an overlong one sticks out instead of leaving an empty
        // line.
        if (used > kColumn && used + 1 + next.size() > kWidth) {
            out += "\n" + std::string(kColumn, ' ');
            used = kColumn;
        } else if (used > kColumn) {
            out += ' ';
            ++used;
        }
        out += next;
        used += next.size();
        help = word == std::string_view::npos ? std::string_view() : help.substr(word + 1);
    }
    out += '\n';
}

void AppendOptions(std::string& out, std::span<const OptionSpec> options)
{
    for (const OptionSpec& option : options)
        AppendRow(out, OptionSyntax(option), option.help);
}

} // namespace

std::string ProgramHelp(std::span<const OptionSpec> global, std::span<const CommandSpec> commands)
{
    std::string out = "usage: vellu-cli [OPTION]... COMMAND [ARG]...\n"
                      "Read, search, capture and protect notes from a terminal.\n"
                      "\n"
                      "commands:\n";
    for (const CommandSpec& command : commands)
        AppendRow(out, std::string(command.name) + " " + command.operands, command.summary);
    out += "\noptions (anywhere on the line):\n";
    AppendOptions(out, global);
    out += "\n'vellu-cli COMMAND --help' lists a command's own options.\n"
           "Paths are relative to the root folder; '/' and '\\' both separate folders.\n"
           "grep and find exit 0 when something matched, 1 when nothing did, 2 on an error;\n"
           "the other commands exit 0 or 2.\n";
    return out;
}

// The command's rows do not include the global ones, so those are passed in and listed under their
// own heading.
std::string CommandHelp(const CommandSpec& command, std::span<const OptionSpec> global)
{
    std::string out = std::string("usage: vellu-cli ") + command.name;
    if (!command.options.empty())
        out += " [OPTION]...";
    out += std::string(" ") + command.operands + "\n" + command.summary + "\n";
    if (!command.options.empty()) {
        out += "\noptions:\n";
        AppendOptions(out, command.options);
    }
    out += "\nglobal options:\n";
    AppendOptions(out, global);
    return out;
}
