// SPDX-License-Identifier: GPL-3.0-or-later
// vellu-cli beside other programs: two real vellu-cli processes at once against one
// folder, in a loop, for each command that takes a name (every text survives, under a
// name of its own, exactly once); a FIFO named like a note; a second password change;
// the journal of an interrupted change that cannot be read.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <signal.h>
#include <string>
#include <vector>

#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "passwords/PasswordJournal.h"
#include "platform/DevicePath.h"
#include "platform/Registry.h"
#include "store/NoteFileNaming.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// The test of `new` uses all 20 rounds; the folder test runs a quarter of them, 5, each with an
// encryption and a decryption.
constexpr int kRounds = 20;
constexpr const char* kPassword = "pw";

struct Child
{
    pid_t pid = -1;
    std::string outPath;
};

// Starts vellu-cli with `args`; `input` on standard input (and the password on
// descriptor 3 when `password`), standard output into a file of the test folder.
Child Start(const TestEnvironment& env, std::vector<std::string> args, const std::string& input,
    bool password, int index)
{
    // Files instead of pipes let two children run side by side without the parent feeding or
    // draining either. `index` is part of every file name, so children alive at the same time need
    // different ones, and a reused index overwrites the earlier output.
    Child child;
    child.outPath = env.HostDir() + "/out" + std::to_string(index);
    std::string inPath = env.HostDir() + "/in" + std::to_string(index);
    std::string pwPath = env.HostDir() + "/pw" + std::to_string(index);
    {
        std::FILE* in = std::fopen(inPath.c_str(), "wb");
        std::fwrite(input.data(), 1, input.size(), in);
        std::fclose(in);
        std::FILE* pw = std::fopen(pwPath.c_str(), "wb");
        std::fprintf(pw, "%s\n", kPassword);
        std::fclose(pw);
    }
    std::vector<std::string> all = { VELLU_CLI_PATH, "--root", env.HostRoot() };
    // Descriptor 3 is opened for the child in either case; without the option on the command line
    // the program is just not told about it.
    if (password) {
        all.push_back("--password-fd");
        all.push_back("3");
    }
    all.insert(all.end(), args.begin(), args.end());
    child.pid = fork();
    if (child.pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int pw = open(pwPath.c_str(), O_RDONLY);
        int err = open((child.outPath + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // This comes last because `in` may itself be descriptor 3; by now it has been copied to 0
        // and can be replaced.
        dup2(pw, 3);
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

int Finish(const Child& child)
{
    int status = 0;
    // A signal may interrupt the wait, which is then taken up again. A child ended by a signal is
    // reported as -1, which no exit status equals.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Finish, but a command still running after a minute is stopped and reported as hung.
std::optional<int> FinishOrHang(const Child& child)
{
    // 600 waits of 100 ms make the minute.
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs, so only the child's own pid
        // means that `status` is filled in.
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100 * 1000);
    }
    // After the kill the child must still be waited for, or it would stay as a zombie for the rest
    // of the test run.
    kill(child.pid, SIGKILL);
    (void)Finish(child);
    return std::nullopt;
}

// Read this only after the child was waited for; before that the file may hold part of the output.
// A file that cannot be opened gives an empty text.
std::string Output(const Child& child)
{
    std::string text;
    std::FILE* f = std::fopen(child.outPath.c_str(), "rb");
    char buffer[4096];
    size_t n;
    while (f && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    if (f)
        std::fclose(f);
    return text;
}

std::string ErrorOutput(const Child& child)
{
    // Start puts standard error beside the output file under the same name plus ".err", so a copy
    // with that path can go through Output.
    Child err = child;
    err.outPath += ".err";
    return Output(err);
}

// Every note below `folder` (relative to the root) with its text.
std::multimap<std::string, std::string> Texts(const TestEnvironment& env, const std::string& folder)
{
    // Keyed by text, so that count(text) tells a lost note (0) from a doubled one (2); a map would
    // hide the second copy.
    std::multimap<std::string, std::string> texts; // text -> path
    fs::path root = fs::path(env.HostRoot()) / folder;
    for (auto& entry : fs::recursive_directory_iterator(root)) {
        std::string name = entry.path().filename().string();
        // Names starting with a dot are not counted as notes.
        if (!entry.is_regular_file() || name[0] == '.')
            continue;
        std::string path = entry.path().string();
        std::string relative = fs::relative(entry.path(), env.HostRoot()).string();
        // The name is widened byte by byte, which is enough for the ASCII names used here.
        int kind = GetNoteFileKind(std::u16string(name.begin(), name.end()));
        if (kind == NOTE_FILE_PLAIN) {
            texts.emplace(env.ReadHostFile(relative), relative);
        } else if (kind == NOTE_FILE_ENCRYPTED) {
            KeyCache keys;
            SecureAString text = LoadNoteCipherFile(FromHostPath(path), kPassword, keys);
            // A note that does not decrypt still takes an entry, so it raises the total and leaves
            // its real text missing.
            texts.emplace(text.IsNull() ? "<unreadable>" : std::string(text.View()), relative);
        }
    }
    return texts;
}

TEST(CliSharedRootTest, TwoNewCommandsWithOneHeadline_KeepBothTexts)
{
    TestEnvironment env;
    env.MakeHostDir("F");
    // Kept over all rounds: a name printed in round 0 must not be printed again in round 19
    // either.
    std::set<std::string> printed;
    for (int round = 0; round < kRounds; ++round) {
        std::string first = "Shared\ntext A of round " + std::to_string(round) + "\n";
        std::string second = "Shared\ntext B of round " + std::to_string(round) + "\n";
        // Both children are started before either is waited for; waiting in between would take
        // away the race that is tested.
        Child a = Start(env, { "new", "F" }, first, false, 0);
        Child b = Start(env, { "new", "F" }, second, false, 1);
        EXPECT_EQ(Finish(a), 0);
        EXPECT_EQ(Finish(b), 0);
        for (const Child* child : { &a, &b }) {
            std::string path = Output(*child);
            EXPECT_TRUE(printed.insert(path).second) << "both printed " << path;
        }
    }
    auto texts = Texts(env, "F");
    EXPECT_EQ(texts.size(), size_t(2 * kRounds));
    for (int round = 0; round < kRounds; ++round)
        for (const char* which : { "A", "B" }) {
            // The input has bare line feeds, the stored note has CR LF. With 20 rounds and two
            // texts each, 40 different notes must be there.
            std::string text = "Shared\r\ntext " + std::string(which) + " of round "
                + std::to_string(round) + "\r\n";
            EXPECT_EQ(texts.count(text), 1u) << text;
        }
}

// Two runs over one folder at once, and again, end as one run would: each note once,
// encrypted (or decrypted) under its own name, no twin; with `randomNames` the encrypted
// notes get random names, so only their texts tell a finished note.
void RunTwoFolderEncryptionsAtOnce(bool randomNames)
{
    TestEnvironment env;
    if (randomNames) {
        RegistryKey key;
        uint32_t on = 1;
        // The setting is stored before the first child starts, since the children are separate
        // processes and learn of it only from the store.
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"UseSafeFileName", REG_DWORD, &on, sizeof on));
    }
    constexpr int kNotes = 12;
    std::set<std::string> all;
    for (int i = 0; i < kNotes; ++i) {
        // Half the notes share a headline, so their names are taken one after another.
        std::string text = (i % 2 ? "Same\r\n" : "Note " + std::to_string(i) + "\r\n") + "body "
            + std::to_string(i) + "\r\n";
        env.WriteHostFile("P/n" + std::to_string(i) + ".txt", text);
        all.insert(text);
    }
    // Each pass encrypts and then decrypts, so the next one starts from plain notes again.
    for (int round = 0; round < kRounds / 4; ++round) {
        for (const char* command : { "encrypt", "decrypt" }) {
            Child a = Start(env, { command, "P" }, "", true, 0);
            Child b = Start(env, { command, "P" }, "", true, 1);
            int first = Finish(a);
            int second = Finish(b);
            EXPECT_EQ(first, 0) << command;
            EXPECT_EQ(second, 0) << command;
            auto texts = Texts(env, "P");
            EXPECT_EQ(texts.size(), size_t(kNotes)) << command << " round " << round;
            for (const std::string& text : all)
                EXPECT_EQ(texts.count(text), 1u) << command << ": " << text;
            // The ending that the command should have left nowhere: ".txt" after encrypt, and
            // after decrypt ".chs" with random names or ".chi" without.
            std::string wrong = std::string(command) == "encrypt" ? ".txt"
                : randomNames                                     ? ".chs"
                                                                  : ".chi";
            for (const auto& [text, path] : texts)
                EXPECT_FALSE(path.ends_with(wrong)) << command << " left " << path;
            // Later rounds build on this one's files, so after a failure they would only repeat
            // it.
            if (::testing::Test::HasFailure())
                return;
        }
    }
}

TEST(CliSharedRootTest, TwoFolderEncryptionsAndDecryptionsAtOnce_MakeNoTwins)
{
    RunTwoFolderEncryptionsAtOnce(false);
}

TEST(CliSharedRootTest, TwoFolderEncryptionsAtOnceWithRandomNames_MakeNoTwins)
{
    RunTwoFolderEncryptionsAtOnce(true);
}

TEST(CliSharedRootTest, FifoNamedLikeANote_NoCommandWaitsForIt)
{
    TestEnvironment env;
    env.WriteHostFile("real.txt", "real\r\nneedle\r\n");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here. That is why the children are awaited with FinishOrHang.
    ASSERT_EQ(::mkfifo((env.HostRoot() + "/pipe.txt").c_str(), 0600), 0);
    struct Row
    {
        std::vector<std::string> args;
        int status;
    };
    int index = 0;
    // The encryption comes last because it turns real.txt into real.chi, while the searches before
    // it want the plain note. Only `cat`, which names the FIFO itself, has to fail; the others
    // pass it by with status 0.
    for (const Row& row :
        { Row { { "cat", "pipe.txt" }, 2 }, Row { { "grep", "needle" }, 0 },
            Row { { "find", "needle" }, 0 }, Row { { "ls" }, 0 }, Row { { "encrypt", "/" }, 0 } }) {
        Child child = Start(env, row.args, "", true, index++);
        std::optional<int> status = FinishOrHang(child);
        ASSERT_TRUE(status) << row.args[0] << " hung on the FIFO";
        EXPECT_EQ(*status, row.status) << row.args[0] << ": " << ErrorOutput(child);
        if (row.args[0] != "cat") {
            EXPECT_EQ(Output(child).find("pipe"), std::string::npos) << row.args[0];
        }
    }
    EXPECT_TRUE(env.HostExists("pipe.txt"));
    EXPECT_TRUE(env.HostExists("real.chi"));
}

TEST(CliSharedRootTest, PasswdWhileAnotherChangeRuns_IsRefusedAndChangesNothing)
{
    TestEnvironment env;
    env.WriteHostFile("a.txt", "a\r\n");
    // This process holds the lock for as long as `running` lives, so it has to outlive the child's
    // run.
    std::shared_ptr<const FileHandle> running = TryLockPasswordChange();
    ASSERT_TRUE(running);
    Child child = Start(env, { "passwd" }, "", true, 0);
    EXPECT_EQ(Finish(child), 2);
    std::string expected = "vellu-cli: ";
    // The message is narrowed one code unit at a time, which gives the program's output only while
    // the text is ASCII.
    for (char16_t c : MessageManager::Instance().GetView(kMsgPasswordChangeRunning))
        expected.push_back(char(c));
    EXPECT_EQ(ErrorOutput(child), expected + "\n");
    // The refused run must not have left a journal, or the next change would start by finishing
    // it.
    EXPECT_FALSE(ReadPasswordJournal());
}

TEST(CliSharedRootTest, JournalThatCannotBeRead_IsReportedWithWhatToDo)
{
    TestEnvironment env;
    // The path climbs out of the root: the journal lies in the program's data folder, not among
    // the notes.
    env.WriteHostFile("../data/vellu/PasswordChange.journal", "garbage");
    Child child = Start(env, { "passwd" }, "", true, 0);
    EXPECT_EQ(Finish(child), 2);
    std::string err = ErrorOutput(child);
    EXPECT_NE(err.find("cannot be read (damaged)"), std::string::npos) << err;
    EXPECT_NE(err.find("PasswordChange.journal"), std::string::npos) << err;
    // Nothing was registered meanwhile.
    Child again = Start(env, { "passwd" }, "", true, 1);
    // The unreadable journal stops the second run just as it stopped the first, instead of being
    // dropped on the way.
    EXPECT_EQ(Finish(again), 2);
}

// A note too large to hold is passed over with a word on standard error; the other
// notes are still searched, and, as grep does for a file it cannot read, the status is 2.
TEST(CliSharedRootTest, NoteTooLargeToRead_IsPassedOverAndTheSearchGoesOn)
{
    TestEnvironment env;
    env.WriteHostFile("small.txt", "small\r\nneedle\r\n");
    env.WriteHostFile("big.txt", "");
    // 2 << 30 is 2,147,483,648 bytes, one more than a 32-bit int holds, hence the wide type before
    // the shift.
    fs::resize_file(env.HostRoot() + "/big.txt", uint64_t(2) << 30); // sparse: no disk used
    Child child = Start(env, { "grep", "needle" }, "", false, 0);
    EXPECT_EQ(Finish(child), 2);
    EXPECT_EQ(Output(child), "small.txt:needle\n");
    EXPECT_NE(ErrorOutput(child).find("big.txt"), std::string::npos) << ErrorOutput(child);
}

// A chain of folders deeper than any path the system takes, made and removed through
// descriptors (no path names it whole).
class DeepFolders
{
public:
    DeepFolders(const std::string& top, int depth)
        : m_top(top)
        , m_depth(depth)
    {
        // Only the current level stays open on the way down: each folder is made and opened
        // relative to its parent, and the parent is then closed.
        int fd = open(top.c_str(), O_RDONLY | O_DIRECTORY);
        for (int i = 0; i < depth && fd >= 0; ++i) {
            EXPECT_EQ(mkdirat(fd, kName, 0700), 0);
            int next = openat(fd, kName, O_RDONLY | O_DIRECTORY);
            close(fd);
            fd = next;
        }
        int note = openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0600);
        EXPECT_EQ(write(note, "needle deep\r\n", 14), 14);
        close(note);
        close(fd);
    }
    ~DeepFolders()
    {
        // On the way back every level is needed as the parent of the next, so all of them stay
        // open at once, 201 descriptors for a depth of 200.
        std::vector<int> fds { open(m_top.c_str(), O_RDONLY | O_DIRECTORY) };
        for (int i = 0; i < m_depth; ++i)
            fds.push_back(openat(fds.back(), kName, O_RDONLY | O_DIRECTORY));
        unlinkat(fds.back(), "deep.txt", 0);
        // The deepest folder goes first, because a folder can be removed only when it is empty;
        // entry i - 1 is the parent of entry i.
        for (int i = m_depth; i > 0; --i) {
            close(fds[size_t(i)]);
            unlinkat(fds[size_t(i - 1)], kName, AT_REMOVEDIR);
        }
        close(fds[0]);
    }

private:
    // 40 characters and a slash make 41 bytes a level, so 200 levels give 8,200 bytes, beyond the
    // 4,096 that Linux takes in one path.
    static constexpr const char* kName = "a-folder-name-of-forty-characters-long-x";
    std::string m_top;
    int m_depth;
};

TEST(CliSharedRootTest, TreeDeeperThanAPathCanName_FindPassesOverWhatItCannotList)
{
    TestEnvironment env;
    env.WriteHostFile("top.txt", "top\r\nneedle\r\n");
    // Declared after `env` and so destroyed before it, while the root is still there to remove the
    // chain from.
    DeepFolders deep(env.HostRoot(), 200); // about 8,200 bytes of path
    Child child = Start(env, { "find", "needle" }, "", false, 0);
    std::optional<int> status = FinishOrHang(child);
    ASSERT_TRUE(status);
    // A folder that cannot be listed does not turn the status into a failure: top.txt was found,
    // so it is 0, and the summary on standard error counts the one folder passed over.
    EXPECT_EQ(*status, 0) << ErrorOutput(child);
    EXPECT_EQ(Output(child), "top.txt\ttop\n");
    EXPECT_NE(ErrorOutput(child).find("could not be read: 1"), std::string::npos)
        << ErrorOutput(child);
}

} // namespace
