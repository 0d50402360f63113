// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli read the way GNU tools are: options anywhere, "--", bundles and values,
// GNU's words for a refused line, grep's output forms, NUL-separated and quoted paths,
// the system's reasons, and standard output whose failure fails the run.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "support/TestEnvironment.h"

namespace {

using namespace std::string_literals;

// What a refused command line says: the reason, then where to read more.
std::string Refused(const std::string& reason)
{
    // The result is compared whole with the error output, line feeds included. Refused("missing
    // operand") gives "vellu-cli: missing operand", a line feed, the hint line and a final line
    // feed, so a change to either fixed text affects every row that uses it.
    return "vellu-cli: " + reason + "\nTry 'vellu-cli --help' for more information.\n";
}

// GoogleTest builds a new fixture object for each test and calls SetUp before its body, so every
// test starts by writing the same four notes and adds its own on top.
class CliConventionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        env.WriteHostFile("Work/plan.txt", "Plan\r\nbudget 2027\r\nno budget\r\n");
        env.WriteHostFile("Work/Sub dir/a.txt", "Alpha\r\nbudget\r\n");
        // Given bare as an operand, this name would be read as options, which is what the "--"
        // rows need. It is also the one note without "budget", so it is the whole answer of grep
        // -L.
        env.WriteHostFile("-dash.txt", "Dash\r\n");
        // The line feed sits in the file name, not only in the text. The note holds "budget" so
        // that grep -l has to print that name.
        env.WriteHostFile("new\nline.txt", "Line\r\nbudget\r\n");
    }
    // "{root}" in an argument stands for the root folder.
    CliResult Run(std::vector<std::string> args, CliStdout stdoutTo = CliStdout::Pipe,
        const std::optional<std::string>& password = std::nullopt)
    {
        // The list is taken by value, so the rows keep their placeholder and only this copy is
        // changed.
        for (std::string& arg : args) {
            // The placeholder may stand inside an argument: in "--root={root}" it is found at 7
            // and its six characters are replaced, leaving "--root=" in front. Only the first one
            // in each argument is replaced.
            size_t at = arg.find("{root}");
            if (at != std::string::npos)
                arg.replace(at, 6, env.HostRoot());
        }
        // The empty second argument is the program's input. A test that has to feed text calls
        // RunCli itself and must then write the root folder out, as the placeholder is known only
        // here.
        return RunCli(args, {}, password, stdoutTo);
    }

    TestEnvironment env;
};

// One command line with everything it must produce. Both outputs are compared whole, so an empty
// string is a check too: nothing may be printed there. In these tables 0 is success, 1 a grep
// without a match and 2 a refusal or failure.
struct Row
{
    const char* name;
    // Some tests put --root into the row because its place or absence matters; others leave it out
    // and have their loop put it in front.
    std::vector<std::string> args;
    int status;
    // A std::string rather than a char pointer, because the expected output of the -0 rows
    // contains NUL bytes.
    std::string out;
    std::string err;
};

// The position of --root is itself under test, so each row spells out its whole command line.
// Several refused rows name no root at all: the bad option must be what is reported.
TEST_F(CliConventionsTest, ArgumentsAreReadAsGnuToolsReadThem)
{
    // A line is the path, a tab and the title. A folder's path ends in a slash, a note's title
    // lacks the extension, and folders come before notes.
    const std::string workListing = "Work/Sub dir/\tSub dir\nWork/plan.txt\tplan\n";
    // With -R a folder's content follows directly after the folder, so a.txt comes before
    // plan.txt.
    const std::string workDeep
        = "Work/Sub dir/\tSub dir\nWork/Sub dir/a.txt\ta\nWork/plan.txt\tplan\n";
    const std::vector<Row> rows = {
        { "global option after the command", { "ls", "Work", "--root", "{root}" }, 0, workListing,
            "" },
        { "global option after the operands", { "grep", "-l", "budget", "Work", "--root={root}" },
            0, "Work/Sub dir/a.txt\nWork/plan.txt\n", "" },
        { "command option before the command", { "-R", "--root", "{root}", "ls", "Work" }, 0,
            workDeep, "" },
        { "bundled short options", { "--root", "{root}", "grep", "-in", "BUDGET", "Work/plan.txt" },
            0, "2:budget 2027\n3:no budget\n", "" },
        { "-- before a name starting with a dash", { "--root", "{root}", "cat", "--", "-dash.txt" },
            0, "Dash\r\n", "" },
        { "-- before a folder", { "--root", "{root}", "ls", "--", "Work" }, 0, workListing, "" },
        { "long option cut to a prefix", { "--ro", "{root}", "ls", "--rec", "Work" }, 0, workDeep,
            "" },
        { "unknown long option", { "--bogus", "ls" }, 2, "",
            Refused("unrecognized option '--bogus'") },
        { "unknown short option", { "--root", "{root}", "ls", "-l" }, 2, "",
            Refused("invalid option -- 'l'") },
        { "value missing", { "ls", "--root" }, 2, "",
            Refused("option '--root' requires an argument") },
        { "value not allowed", { "ls", "--recursive=yes" }, 2, "",
            Refused("option '--recursive' doesn't allow an argument") },
        { "no name", { "ls", "--=x" }, 2, "", Refused("unrecognized option '--=x'") },
        { "ambiguous prefix", { "grep", "--files", "budget" }, 2, "",
            Refused("option '--files' is ambiguous; possibilities: '--files-with-matches' "
                    "'--files-without-match'") },
        { "ambiguous prefix of four", { "grep", "--n", "budget" }, 2, "",
            Refused("option '--n' is ambiguous; possibilities: '--no-filename' '--null' "
                    "'--names' '--not'") },
        { "unknown command", { "frobnicate" }, 2, "", Refused("unknown command 'frobnicate'") },
        { "extra operand", { "--root", "{root}", "ls", "Work", "Other" }, 2, "",
            Refused("extra operand 'Other'") },
        { "missing operand", { "--root", "{root}", "cat" }, 2, "", Refused("missing operand") },
        { "cat takes many notes, as xargs gives them",
            { "--root", "{root}", "cat", "Work/plan.txt", "nope.txt", "--", "-dash.txt" }, 2,
            "Plan\r\nbudget 2027\r\nno budget\r\nDash\r\n",
            "vellu-cli: cannot open note: nope.txt: No such file or directory\n" },
    };
    for (const Row& row : rows) {
        // The trace lives until the end of the iteration and puts the row's name into each
        // failure. The checks are EXPECT, so one failing row does not keep the later ones from
        // running.
        SCOPED_TRACE(row.name);
        CliResult result = Run(row.args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

TEST_F(CliConventionsTest, EveryCommandHasItsHelp)
{
    CliResult program = Run({ "--help" });
    // An ASSERT, as the loop below searches this output for every command.
    ASSERT_EQ(program.status, 0);
    for (const char* command :
        { "ls", "cat", "grep", "find", "vfolder", "new", "encrypt", "decrypt", "passwd" }) {
        SCOPED_TRACE(command);
        // The line feed, the two spaces and the space behind the name tie the match to an entry at
        // the start of a line; "ls" inside another word or a sentence does not count.
        EXPECT_NE(program.out.find("\n  "s + command + " "), std::string::npos);
        // Before or after the command, with or without other options.
        for (const std::vector<std::string>& args :
            { std::vector<std::string> { command, "--help" },
                std::vector<std::string> { "--help", command },
                std::vector<std::string> { command, "-0", "x", "--help" } }) {
            // Only the third form has more than two arguments, so cat still runs the first two.
            if (args.size() > 2 && std::string(command) == "cat")
                continue; // cat takes no -0
            // No root is given in any form, and the third has an operand before --help as well:
            // help has to be answered regardless, with status 0 and on standard output.
            CliResult help = Run(args);
            EXPECT_EQ(help.status, 0) << help.err;
            // rfind with position 0 can match only at the very start, so this is a prefix test;
            // the rest of the help text is left open.
            EXPECT_EQ(help.out.rfind("usage: vellu-cli "s + command, 0), 0u) << help.out;
            EXPECT_TRUE(help.err.empty()) << help.err;
        }
    }
}

TEST_F(CliConventionsTest, GrepPrintsLinesNamesAndCountsAsGrepDoes)
{
    // Paths are printed for a folder or for several targets, even if only one of them matches, and
    // left out for a single note; -H and -h override that. -c also prints notes with a count of 0,
    // but the status still tells whether anything matched. A failed note makes the status 2,
    // except under -q with a match, where it is 0 although the error is still printed.
    const std::vector<Row> rows = {
        { "lines with their paths", { "grep", "budget", "Work" }, 0,
            "Work/Sub dir/a.txt:budget\nWork/plan.txt:budget 2027\nWork/plan.txt:no budget\n", "" },
        { "line numbers", { "grep", "-n", "2027", "Work" }, 0, "Work/plan.txt:2:budget 2027\n",
            "" },
        { "a note as the target", { "grep", "budget", "Work/plan.txt" }, 0,
            "budget 2027\nno budget\n", "" },
        { "notes and folders as targets", { "grep", "-n", "2027", "Work/plan.txt", "Work/Sub dir" },
            0, "Work/plan.txt:2:budget 2027\n", "" },
        { "-H on one note", { "grep", "-H", "2027", "Work/plan.txt" }, 0,
            "Work/plan.txt:budget 2027\n", "" },
        { "-h on a folder", { "grep", "-h", "budget", "Work" }, 0,
            "budget\nbudget 2027\nno budget\n", "" },
        { "-c", { "grep", "-c", "budget", "Work" }, 0, "Work/Sub dir/a.txt:1\nWork/plan.txt:2\n",
            "" },
        { "-c counts the notes without a match too", { "grep", "-c", "2027", "Work" }, 0,
            "Work/Sub dir/a.txt:0\nWork/plan.txt:1\n", "" },
        { "-c on a note without a match", { "grep", "-c", "cheese", "Work/plan.txt" }, 1, "0\n",
            "" },
        { "-l", { "grep", "-l", "2027" }, 0, "Work/plan.txt\n", "" },
        { "-L", { "grep", "-L", "budget" }, 0, "-dash.txt\n", "" },
        { "--not is -L", { "grep", "--not", "budget" }, 0, "-dash.txt\n", "" },
        { "-q prints nothing", { "grep", "-q", "budget" }, 0, "", "" },
        { "-q without a match", { "grep", "-q", "cheese" }, 1, "", "" },
        { "-q with a match is success though a note failed",
            { "grep", "-q", "budget", "Work/plan.txt", "nope.txt" }, 0, "",
            "vellu-cli: cannot open note: nope.txt: No such file or directory\n" },
        { "-q without a match and a failed note",
            { "grep", "-q", "cheese", "Work/plan.txt", "nope.txt" }, 2, "",
            "vellu-cli: cannot open note: nope.txt: No such file or directory\n" },
        { "a missing note", { "grep", "budget", "nope.txt" }, 2, "",
            "vellu-cli: cannot open note: nope.txt: No such file or directory\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The root goes in front of the row's own arguments, so the rows hold only what differs.
        std::vector<std::string> args = { "--root", "{root}" };
        args.insert(args.end(), row.args.begin(), row.args.end());
        CliResult result = Run(args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

// -0 ends each path with a NUL and quotes nothing; without it a name holding a line
// feed is quoted as a shell word, so that one line is one entry.
TEST_F(CliConventionsTest, PathsAreNulSeparatedOrQuoted)
{
    // A tab and a single quote in one name need both kinds of quoting. The note holds neither
    // "budget" nor "2027", so it joins the -L answer and appears under -c with 0.
    env.WriteHostFile("Work/tab\there'.txt", "Tab\r\n");
    // The quoted form is made of adjoining shell words: 'new', then $'\n' for the line feed, then
    // 'line.txt'; a single quote becomes '\''. The s suffix keeps the literals whole, since a
    // plain char pointer would end at the first NUL. The -c row splits its literals after each \0
    // because a digit directly behind it would be read as part of the octal escape: \01 is one
    // byte of value 1. There the NUL follows the path only, and the count still ends its line.
    const std::vector<Row> rows = {
        { "ls quotes", { "ls" }, 0,
            "Work/\tWork\n-dash.txt\t-dash\n'new'$'\\n''line.txt'\t'new'$'\\n''line'\n", "" },
        { "ls -0", { "ls", "-0" }, 0, "Work/\0-dash.txt\0new\nline.txt\0"s, "" },
        { "grep -l quotes", { "grep", "-l", "budget" }, 0,
            "Work/Sub dir/a.txt\nWork/plan.txt\n'new'$'\\n''line.txt'\n", "" },
        { "grep -l0", { "grep", "-l0", "budget" }, 0,
            "Work/Sub dir/a.txt\0Work/plan.txt\0new\nline.txt\0"s, "" },
        { "grep -L --null", { "grep", "-L", "--null", "budget" }, 0,
            "-dash.txt\0Work/tab\there'.txt\0"s, "" },
        { "grep -c -0", { "grep", "-c0", "2027", "Work" }, 0,
            "Work/Sub dir/a.txt\0"s
            "0\nWork/plan.txt\0"s
            "1\nWork/tab\there'.txt\0"s
            "0\n",
            "" },
        { "grep lines quote", { "grep", "-l", "Tab", "Work" }, 0,
            "'Work/tab'$'\\t''here'\\''.txt'\n", "" },
        { "find -0", { "find", "-0", "line" }, 0, "new\nline.txt\0"s, "" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = { "--root", "{root}" };
        args.insert(args.end(), row.args.begin(), row.args.end());
        CliResult result = Run(args);
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

// The pipeline -0 is for: every matching note reaches the next program as one
// argument, the one whose name holds a line feed too.
TEST_F(CliConventionsTest, NulSeparatedNamesGoThroughXargs)
{
    // The shell runs this text, so program path and root are in single quotes to stay one word
    // each. The root belongs to the command itself, which lets xargs put the names after "cat".
    std::string cli = std::string("'") + VELLU_CLI_PATH + "' --root '" + env.HostRoot() + "'";
    std::string command = cli + " grep -l0 budget | xargs -0 " + cli + " cat";
    FILE* pipe = ::popen(command.c_str(), "r");
    // Reading from or closing a null stream is not allowed, so the test has to end here.
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    // Reads up to the end of the output before closing, since closing early could end the writer
    // by SIGPIPE. The length is passed on because the buffer is not terminated.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        out.append(buffer, n);
    // pclose waits for the shell, whose status is that of the last command in the pipe, xargs.
    // That is 0 only if cat succeeded, so a name broken at its line feed would show here.
    EXPECT_EQ(::pclose(pipe), 0);
    // The notes come in the order grep lists them: a.txt in the subfolder, plan.txt, then the one
    // with the line feed in its name.
    EXPECT_EQ(out, "Alpha\r\nbudget\r\nPlan\r\nbudget 2027\r\nno budget\r\nLine\r\nbudget\r\n");
}

TEST_F(CliConventionsTest, ErrorsSayNoteAndTheSystemsReason)
{
    // Sixty-four equal bytes under the .chi name are taken as an encrypted note whose content no
    // password opens.
    env.WriteHostFile("bad.chi", std::string(64, 'x'));
    // Each message is what failed, the path as it was given and the reason. The same path gets a
    // different reason by use: Work is a directory to cat, and Work/plan.txt is not a directory to
    // ls.
    const std::vector<Row> rows = {
        { "missing note", { "cat", "Work/nope.txt" }, 2, "",
            "vellu-cli: cannot open note: Work/nope.txt: No such file or directory\n" },
        { "a folder as a note", { "cat", "Work" }, 2, "",
            "vellu-cli: cannot open note: Work: Is a directory\n" },
        { "missing folder", { "ls", "Work/nowhere" }, 2, "",
            "vellu-cli: not a folder: Work/nowhere: No such file or directory\n" },
        { "a note as a folder", { "ls", "Work/plan.txt" }, 2, "",
            "vellu-cli: not a folder: Work/plan.txt: Not a directory\n" },
        { "encrypt a missing note", { "encrypt", "Work/nope.txt" }, 2, "",
            "vellu-cli: cannot open note: Work/nope.txt: No such file or directory\n" },
        { "a damaged encrypted note", { "decrypt", "bad.chi" }, 2, "",
            "vellu-cli: cannot decrypt: bad.chi: it does not decrypt\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = { "--root", "{root}" };
        args.insert(args.end(), row.args.begin(), row.args.end());
        // The password is there for the decrypt row, so that the damaged content is what stops it;
        // the other rows get it too and must report the same as without one.
        CliResult result = Run(args, CliStdout::Pipe, "pw");
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

// Paths outside the tree are printed as the host has them, never in the store's form.
TEST_F(CliConventionsTest, PathsOutsideTheTreeAreHostPaths)
{
    // Only the placeholder is replaced, so the argument becomes the root folder followed by
    // "/nowhere".
    CliResult missingRoot = Run({ "--root", "{root}/nowhere", "ls" });
    EXPECT_EQ(missingRoot.status, 2);
    EXPECT_EQ(missingRoot.err,
        "vellu-cli: root folder not found: " + env.HostRoot()
            + "/nowhere: No such file or directory\n");

    // The path is relative to the root folder, so this lies beside the tree, where the message
    // below names it as HostDir() and "/data/vellu".
    env.MakeHostDir("../data/vellu");
    // The text breaks off inside a tag, so the XML cannot be read to its end.
    env.WriteHostFile("../data/vellu/vfolder.xml", "<folders><vfolder name='a'><src");
    CliResult damaged = Run({ "--root", "{root}", "vfolder" });
    EXPECT_EQ(damaged.status, 2);
    std::string file = env.HostDir() + "/data/vellu/vfolder.xml: not read completely";
    // Only the beginning is compared; what follows "not read completely" is left open.
    EXPECT_EQ(damaged.err.rfind("vellu-cli: " + file, 0), 0u) << damaged.err;
}

// The refusals are the message table's texts: a message file replaces them, and one
// that cannot be used is reported once.
TEST_F(CliConventionsTest, RefusalsSpeakTheMessageFile)
{
    env.MakeHostDir("../data/vellu");
    std::string file;
    for (unsigned n = 1; n < kMsgCliUnrecognizedOption; ++n)
        file += "\r\n";
    file += "unbekannte Option '%s'\r\n";
    env.WriteHostFile("../data/vellu/VelluMsg.txt", file);
    CliResult translated = Run({ "ls", "--bogus" });
    EXPECT_EQ(translated.status, 2);
    // Only the first line is checked, because the hint to --help is a message of its own and has
    // no text in this file.
    EXPECT_EQ(Lines(translated.err)[0], "vellu-cli: unbekannte Option '--bogus'");

    // The byte 0xFF cannot occur in UTF-8. This replaces the file written above, so the next run
    // finds one it cannot use.
    env.WriteHostFile("../data/vellu/VelluMsg.txt", "\xff\r\n");
    CliResult ignored = Run({ "--root", "{root}", "ls", "Work" });
    // An unusable message file does not stop the command: the listing succeeds and the single line
    // on the error output is the report.
    EXPECT_EQ(ignored.status, 0);
    EXPECT_EQ(Lines(ignored.err).size(), 1u) << ignored.err;
}

// The older texts are the message table's too: the options' own refusals, the virtual
// folder that is not there, what passwd says.
TEST_F(CliConventionsTest, OtherTextsSpeakTheMessageFile)
{
    env.MakeHostDir("../data/vellu");
    // Only these lines say anything; the others are empty texts.
    std::vector<std::string> lines(MessageManager::kCount);
    // Message numbers start at 1 and the vector at 0, hence the "- 1" in each of these.
    lines[kMsgCliRootNeedsFolder - 1] = "--root braucht einen Ordner";
    lines[kMsgCliNoVirtualFolder - 1] = "kein virtueller Ordner %s";
    lines[kMsgCliPasswordFdNotOpen - 1] = "--password-fd %s: nicht offen";
    lines[kMsgCliOptionAmbiguous - 1] = "Option '%s' ist mehrdeutig";
    lines[kMsgCliPossibilities - 1] = "Möglichkeiten:";
    lines[kMsgCliTryHelp - 1] = "Mehr mit 'vellu-cli --help'.";
    std::string file;
    // The empty entries are written too; leaving them out would move every later text to a wrong
    // number.
    for (const std::string& line : lines)
        file += line + "\r\n";
    env.WriteHostFile("../data/vellu/VelluMsg.txt", file);
    // The ambiguity refusal is put together from three messages: the option text, "; " with the
    // possibilities and the names, then the hint on its own line. The other three rows end without
    // the hint although it has a text here. "--root=" has a value, but an empty one, and is
    // refused as naming no folder. The descriptor row relies on 77 not being open in the program.
    const std::vector<Row> rows = {
        { "--root without a folder", { "--root=", "ls" }, 2, "",
            "vellu-cli: --root braucht einen Ordner\n" },
        { "a virtual folder that is not there", { "--root", "{root}", "vfolder", "Nirgends" }, 2,
            "", "vellu-cli: kein virtueller Ordner Nirgends\n" },
        { "a descriptor that is not open", { "--root", "{root}", "--password-fd", "77", "ls" }, 2,
            "", "vellu-cli: --password-fd 77: nicht offen\n" },
        { "an ambiguous prefix", { "grep", "--files", "x" }, 2, "",
            "vellu-cli: Option '--files' ist mehrdeutig; Möglichkeiten: '--files-with-matches' "
            "'--files-without-match'\nMehr mit 'vellu-cli --help'.\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CliResult result = Run(row.args);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.out, row.out);
        EXPECT_EQ(result.err, row.err);
    }
}

// Output that cannot be written fails the run with the reason; a reader that went away
// ends it quietly by the pipe's signal, as it ends GNU tools.
TEST_F(CliConventionsTest, OutputThatCannotBeWrittenFailsTheRun)
{
    // Row with the kind of standard output added and the expected output left out, since here the
    // output is not there to be compared.
    struct WriteRow
    {
        const char* name;
        std::vector<std::string> args;
        CliStdout stdoutTo;
        // -1 if a signal ended the run; otherwise the exit status, with the signal field 0.
        int status;
        int signal;
        std::string err;
    };
    const std::string full = "vellu-cli: write error: No space left on device\n";
    // This reason also shows that descriptor 1 was still free when the output was written: a newly
    // opened file gets the lowest free number, so one left open there would have taken the text
    // instead.
    const std::string closed = "vellu-cli: write error: Bad file descriptor\n";
    // Help and version are included because their output can fail like any other. An ignored
    // signal stays ignored in a started program, so in the last row the write alone does not end
    // it; the program itself has to see to it that it still ends by SIGPIPE, and without a
    // message.
    const std::vector<WriteRow> rows = {
        { "ls", { "ls" }, CliStdout::Full, 2, 0, full },
        { "ls -R", { "ls", "-R" }, CliStdout::Full, 2, 0, full },
        { "cat", { "cat", "Work/plan.txt" }, CliStdout::Full, 2, 0, full },
        { "grep", { "grep", "budget" }, CliStdout::Full, 2, 0, full },
        { "grep -l", { "grep", "-l", "budget" }, CliStdout::Full, 2, 0, full },
        { "find", { "find", "budget" }, CliStdout::Full, 2, 0, full },
        { "--help", { "--help" }, CliStdout::Full, 2, 0, full },
        { "ls --help", { "ls", "--help" }, CliStdout::Full, 2, 0, full },
        { "--version", { "--version" }, CliStdout::Full, 2, 0, full },
        { "closed descriptor", { "ls" }, CliStdout::Closed, 2, 0, closed },
        { "reader gone", { "ls", "-R" }, CliStdout::ReaderGone, -1, SIGPIPE, "" },
        { "reader gone, signal ignored", { "ls", "-R" }, CliStdout::ReaderGoneSignalIgnored, -1,
            SIGPIPE, "" },
    };
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = { "--root", "{root}" };
        args.insert(args.end(), row.args.begin(), row.args.end());
        CliResult result = Run(args, row.stdoutTo);
        EXPECT_EQ(result.status, row.status);
        EXPECT_EQ(result.signal, row.signal);
        EXPECT_EQ(result.err, row.err);
    }
}

// find stops at its first failed write, as the other commands do: what it found out
// afterwards (here, a note that does not decrypt) is not said after the write error.
TEST_F(CliConventionsTest, FindWhoseOutputFails_StopsAndSaysOnlyTheWriteError)
{
    // Gives find something to report at its end, after the matches.
    env.WriteHostFile("Work/bad.chi", std::string(64, 'x'));
    CliResult readable
        = Run({ "--root", "{root}", "find", "--encrypted", "budget" }, CliStdout::Pipe, "pw");
    // The comparison run: it shows that this command does report the unreadable note when its
    // output works. Without that, the missing report below would prove nothing, hence the ASSERT.
    ASSERT_EQ(readable.err, "vellu-cli: notes that could not be read: 1\n");

    // The same command line and password; only the standard output differs.
    CliResult full
        = Run({ "--root", "{root}", "find", "--encrypted", "budget" }, CliStdout::Full, "pw");
    EXPECT_EQ(full.status, 2);
    // The whole text is compared, so a count of unreadable notes after the write error would fail
    // here.
    EXPECT_EQ(full.err, "vellu-cli: write error: No space left on device\n");
}

// With standard output closed, the note is stored but the path it would print is not:
// that is a write error, not a success.
TEST_F(CliConventionsTest, NewWithClosedOutput_StoresTheNoteAndFails)
{
    // Calls RunCli directly because the note's text goes in as the program's input.
    CliResult stored = RunCli({ "--root", env.HostRoot(), "new", "Work" }, "Fresh idea\n",
        std::nullopt, CliStdout::Closed);
    EXPECT_EQ(stored.status, 2);
    EXPECT_EQ(stored.err, "vellu-cli: write error: Bad file descriptor\n");
    // The note is named after its text, "Fresh idea" plus ".txt". It must be there despite status
    // 2: the failure concerns only the printed path.
    EXPECT_TRUE(env.HostExists("Work/Fresh idea.txt"));
    // A second run with a working output checks that the folder can still be listed without
    // complaint after the failed one.
    CliResult listed = Run({ "--root", "{root}", "ls", "Work" });
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.err.empty()) << listed.err;
}

} // namespace
