// SPDX-License-Identifier: GPL-3.0-or-later
// Two real writers on one folder: the window (driven as a person would) and the real
// vellu-cli, run again and again meanwhile, both taking names for notes with the same
// headline. Every operation of the window that takes a name is run in a loop: a new note,
// a save under a new name, keep-both after an outside change, copy and paste, cut and
// paste, a drop. Afterwards every text is on disk as often as it should be: none lost, none twice.
#include "FrameFixture.h"

#include <QTextCursor>

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Ports.h"
#include "ui/common/CommandIds.h"

namespace {

// `vellu-cli --root ROOT new < text`; its exit code, or -1.
int RunCliNew(const std::string& root, const std::string& text)
{
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(input[0], 0);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(VELLU_CLI_PATH, VELLU_CLI_PATH, "--root", root.c_str(), "new",
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(input[0]);
    (void)!::write(input[1], text.data(), text.size());
    ::close(input[1]);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class WindowAndCliTest : public FrameFixture
{
protected:
    // How many note files below the root hold `line` as one of their lines.
    int FilesWithLine(const std::string& line) const
    {
        int count = 0;
        for (const std::string& name : AllNotes("")) {
            std::istringstream text(env.ReadHostFile(name));
            for (std::string each; std::getline(text, each);) {
                if (!each.empty() && each.back() == '\r')
                    each.pop_back();
                if (each == line) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }
    std::vector<std::string> AllNotes(const std::string& folder) const
    {
        std::vector<std::string> notes;
        for (const std::string& name : env.ListHost(folder)) {
            std::string path = folder.empty() ? name : folder + "/" + name;
            if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
                notes.push_back(path);
            else if (name.find('.') == std::string::npos)
                for (const std::string& inner : AllNotes(path))
                    notes.push_back(inner);
        }
        return notes;
    }
    void TypeAtEnd(const QString& text)
    {
        Editor().setFocus();
        Editor().moveCursor(QTextCursor::End);
        Type(text);
    }
    void SelectInTree(const QString& path)
    {
        QTreeWidgetItem* item = path.isEmpty() ? Tree().RootItem() : Item(path);
        ASSERT_NE(item, nullptr) << path.toStdString();
        ClickItem(item);
        Tree().setFocus();
        Pump();
    }
};

TEST_F(WindowAndCliTest, SameHeadlineFromBothAtOnce_EveryTextSurvivesOnce)
{
    constexpr int kRounds = 8;
    for (int r = 0; r < kRounds; ++r) {
        std::string n = std::to_string(r);
        env.WriteHostFile("rn" + n + ".txt", "rn" + n + "\r\nrename " + n + "\r\n");
        env.WriteHostFile("kb" + n + ".txt", "same\r\nkb " + n + "\r\n");
        env.WriteHostFile("src" + n + "/same.txt", "same\r\ncopy " + n + "\r\n");
        env.WriteHostFile("mv" + n + "/same.txt", "same\r\nmove " + n + "\r\n");
        env.WriteHostFile("dr" + n + "/same.txt", "same\r\ndrop " + n + "\r\n");
    }
    StartFrame();
    std::vector<std::u16string> unexpected;
    MessageBoxHandler previous = SetMessageBoxHandler(
        [&unexpected](OwnerWindow, std::u16string_view text, std::u16string_view, uint32_t style) {
            // The outside-change question is answered "Keep both"; nothing else may ask.
            if ((style & 0xF) == (MB_KEEPOVERWRITERELOAD & 0xF))
                return IDKEEPBOTH;
            unexpected.emplace_back(text);
            return IDOK;
        });

    std::atomic<bool> stop { false };
    std::map<int, int> cliExits; // run -> exit code
    std::thread cli([&] {
        for (int j = 0; !stop || j < 4; ++j)
            cliExits[j] = RunCliNew(env.HostRoot(), "same\r\ncli " + std::to_string(j) + "\r\n");
    });

    for (int r = 0; r < kRounds; ++r) {
        QString n = QString::number(r);
        SCOPED_TRACE("round " + n.toStdString());
        // A new note in the root.
        SelectInTree(QString());
        Frame().OnCommand(cmd::NewMemo);
        Pump();
        Editor().setFocus();
        Type(QStringLiteral("same"));
        Key(Qt::Key_Return);
        Type(QStringLiteral("new ") + n);
        Frame().OnCommand(cmd::Save);
        Pump();
        // A save under a new name: the headline becomes "same".
        SelectInTree(QStringLiteral("rn") + n);
        Editor().setFocus();
        QTextCursor cursor = Editor().textCursor();
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        Editor().setTextCursor(cursor);
        Type(QStringLiteral("same"));
        Frame().OnCommand(cmd::Save);
        Pump();
        // Keep both after another program changed the open note.
        SelectInTree(QStringLiteral("kb") + n);
        TypeAtEnd(QStringLiteral("kept ") + n);
        env.WriteHostFile(
            "kb" + n.toStdString() + ".txt", "same\r\nkb outside " + n.toStdString() + "\r\n");
        Frame().OnCommand(cmd::Save);
        Pump();
        // Copy and paste, cut and paste, into the root.
        SelectInTree(QStringLiteral("src") + n + QStringLiteral("/same"));
        Key(Qt::Key_C, Qt::ControlModifier);
        SelectInTree(QString());
        Key(Qt::Key_V, Qt::ControlModifier);
        SelectInTree(QStringLiteral("mv") + n + QStringLiteral("/same"));
        Key(Qt::Key_X, Qt::ControlModifier);
        SelectInTree(QString());
        Key(Qt::Key_V, Qt::ControlModifier);
        // Dropped on the root (the drop's own checks are the tree's drag tests').
        SelectInTree(QStringLiteral("dr") + n + QStringLiteral("/same"));
        Tree().DropItem(
            Item(QStringLiteral("dr") + n + QStringLiteral("/same")), Tree().RootItem(), true);
        Pump();
    }
    stop = true;
    cli.join();
    SetMessageBoxHandler(std::move(previous));

    EXPECT_EQ(unexpected, std::vector<std::u16string> {});
    for (int r = 0; r < kRounds; ++r) {
        std::string n = std::to_string(r);
        SCOPED_TRACE("round " + n);
        EXPECT_EQ(FilesWithLine("new " + n), 1);
        EXPECT_EQ(FilesWithLine("rename " + n), 1);
        EXPECT_EQ(FilesWithLine("kept " + n), 1);
        EXPECT_EQ(FilesWithLine("kb outside " + n), 1);
        EXPECT_EQ(FilesWithLine("copy " + n), 2);
        EXPECT_EQ(FilesWithLine("move " + n), 1);
        EXPECT_EQ(env.ListHost("mv" + n), std::vector<std::string> {});
        EXPECT_EQ(FilesWithLine("drop " + n), 1);
        EXPECT_EQ(env.ListHost("dr" + n), std::vector<std::string> {});
    }
    for (const auto& [run, exit] : cliExits) {
        SCOPED_TRACE("vellu-cli new, run " + std::to_string(run));
        EXPECT_EQ(exit, 0);
        EXPECT_EQ(FilesWithLine("cli " + std::to_string(run)), exit == 0 ? 1 : 0);
    }
}

} // namespace
