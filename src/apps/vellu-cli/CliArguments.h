// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// vellu-cli's command line, read the way GNU tools read theirs: options and operands in
// any order, "--" ends the options, short options bundle ("-in"), a value follows as
// "--opt=value", "--opt value", "-xvalue" or "-x value", and a long option may be cut
// to any prefix that names one option. Each command declares its options in a table;
// --help, the manual page's check and the completion read the same rows.
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Every option any command takes. A new option is a constant here and a row in the
// tables of the commands that take it.
enum class Opt {
    Root,
    PasswordFd,
    Help,
    Version,
    Null,
    Recursive,
    IgnoreCase,
    LineNumbers,
    FilesWithMatches,
    FilesWithoutMatch,
    Count,
    NoFilename,
    WithFilename,
    Quiet,
    Encrypted,
    Names,
    Not,
    ForGood,
    Format,
};

struct OptionSpec
{
    Opt id;
    char shortName; // 0: none
    const char* longName; // without "--"; null: none
    const char* valueName; // the value's name in the help ("DIR"); null: takes no value
    const char* help;
};

class CliSession;
class Arguments;
using CommandRunner = int (*)(CliSession&, const Arguments&);

struct CommandSpec
{
    const char* name;
    const char* operands; // as the usage line shows them: "[FOLDER]"
    const char* summary;
    std::span<const OptionSpec> options; // besides the global ones
    CommandRunner run;
};

// The options every command and the bare program take.
[[nodiscard]] std::span<const OptionSpec> GlobalOptions();
// Every command, in the order --help lists them.
[[nodiscard]] std::span<const CommandSpec> Commands();
[[nodiscard]] const CommandSpec* FindCommand(std::string_view name);

// What a command line said: the options in their order, and the operands.
class Arguments
{
public:
    struct Given
    {
        Opt id;
        std::string value;
    };

    // The operands, as a vector of them reads.
    [[nodiscard]] size_t size() const { return operands.size(); }
    [[nodiscard]] bool empty() const { return operands.empty(); }
    [[nodiscard]] const std::string& operator[](size_t i) const { return operands[i]; }
    [[nodiscard]] auto begin() const { return operands.begin(); }
    [[nodiscard]] auto end() const { return operands.end(); }

    [[nodiscard]] bool Has(Opt id) const;
    // The value given last (null when the option was not given).
    [[nodiscard]] const std::string* Value(Opt id) const;
    // Which of the options given came last ("-l" after "-c" wins, as in grep).
    [[nodiscard]] const Given* Last(std::initializer_list<Opt> ids) const;

    std::vector<Given> options;
    std::vector<std::string> operands;
};

// Why a command line was refused: the message and the option's text as typed.
struct ArgumentError
{
    unsigned message = 0; // 0: no error
    std::string option;
    std::vector<std::string> possibilities; // an ambiguous prefix: the options it starts
};

// Reads `args` (the program name and the command word already taken off) against the
// options of `table`; false with `error` set.
[[nodiscard]] bool ParseArguments(std::span<const OptionSpec> table,
    const std::vector<std::string>& args, Arguments& out, ArgumentError& error);

// Finds the command word: the first operand, skipping options and the values of the
// options that take one (in `global` or any command's table). Npos when there is none.
[[nodiscard]] size_t FindCommandWord(const std::vector<std::string>& args,
    std::span<const OptionSpec> global, std::span<const CommandSpec> commands);

// The option's spelling for the help: "-i, --ignore-case" or "--root=DIR".
[[nodiscard]] std::string OptionSyntax(const OptionSpec& option);
// `vellu-cli --help` and `vellu-cli COMMAND --help`.
[[nodiscard]] std::string ProgramHelp(
    std::span<const OptionSpec> global, std::span<const CommandSpec> commands);
[[nodiscard]] std::string CommandHelp(
    const CommandSpec& command, std::span<const OptionSpec> global);
