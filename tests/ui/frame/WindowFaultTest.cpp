// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own operations under injected file errors: every file call of a save, a new
// note, a save under a new name, an encrypt, a decrypt and a move fails in turn, once or
// from then on, with a full disk, an I/O error or a refused permission, while the real
// window is driven through its event loop. Afterwards no note is lost or damaged, the
// editor still holds what was typed, and an operation that did not get its work done
// said so with the reason in words (the message port answers as a person would).
#include "FrameFixture.h"

#include <QTextCursor>

#include <cerrno>
#include <filesystem>
#include <map>
#include <set>

#include "crypt/KeyCache.h"
#include "crypt/NoteCipher.h"
#include "platform/DevicePath.h"
#include "platform/FileFault.h"
#include "platform/Ports.h"
#include "store/NoteFileNaming.h"
#include "ui/common/CommandIds.h"

namespace {

namespace fs = std::filesystem;
using Notes = std::map<std::string, std::string>; // relative path -> text

constexpr const char* kPassword = "pw";

struct Row;
class WindowFaultTest;

struct Row
{
    const char* name;
    Notes before;
    Notes goal; // what the operation leaves when it works
    // The UI state the operation starts from (a note opened and typed into...).
    void (*prepare)(WindowFaultTest&);
    // The operation itself, as a person starts it.
    void (*run)(WindowFaultTest&);
    // The text typed into the editor that the operation stores; empty: none.
    const char* typed;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

struct ShownBox
{
    std::u16string text;
    uint32_t style;
};

class WindowFaultTest : public FrameFixture, public ::testing::WithParamInterface<Row>
{
public:
    // One trial from the start: a fresh root holding the row's notes, a fresh window.
    void Begin(bool first)
    {
        fs::remove_all(env.HostRoot());
        fs::create_directories(env.HostRoot());
        env.MakeHostDir("dest");
        for (const auto& [path, text] : GetParam().before) {
            if (path.ends_with(".chi"))
                WriteEncrypted(path, text);
            else
                env.WriteHostFile(path, text);
        }
        if (first)
            StartFrame();
        else
            RestartFrame();
        m_shown.clear();
        GetParam().prepare(*this);
        m_shown.clear();
    }

    void OpenPlan()
    {
        ClickItem(Item(QStringLiteral("plan")));
        Editor().setFocus();
    }
    void TypeAtEnd(const QString& text)
    {
        Editor().moveCursor(QTextCursor::End);
        Type(text);
    }
    void ReplaceHeadline(const QString& text)
    {
        QTextCursor cursor = Editor().textCursor();
        cursor.setPosition(0);
        cursor.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
        Editor().setTextCursor(cursor);
        Type(text);
    }
    void Select(const QString& path)
    {
        ClickItem(Item(path));
        Tree().setFocus();
        Pump();
    }
    using FrameFixture::Editor;
    using FrameFixture::Frame;
    using FrameFixture::Key;

    // The visible notes below the root with their texts (encrypted ones decrypted).
    Notes VisibleNotes() const
    {
        Notes notes;
        fs::path root = env.HostRoot();
        for (auto it = fs::recursive_directory_iterator(root);
             it != fs::recursive_directory_iterator(); ++it) {
            std::string name = it->path().filename().string();
            if (name[0] == '.') {
                if (it->is_directory())
                    it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file())
                continue;
            std::string relative = fs::relative(it->path(), root).string();
            int kind = GetNoteFileKind(std::u16string(name.begin(), name.end()));
            if (kind == NOTE_FILE_PLAIN) {
                notes[relative] = env.ReadHostFile(relative);
            } else if (kind == NOTE_FILE_ENCRYPTED) {
                KeyCache keys;
                SecureAString text
                    = LoadNoteCipherFile(FromHostPath(it->path().string()), kPassword, keys);
                notes[relative] = text.IsNull() ? "<unreadable>" : std::string(text.View());
            }
        }
        return notes;
    }

    // What is wrong after one trial (empty when nothing is).
    std::string Judge(int error)
    {
        const Row& row = GetParam();
        Notes notes = VisibleNotes();
        std::set<std::string> texts;
        for (const auto& [path, text] : row.before)
            texts.insert(text);
        for (const auto& [path, text] : row.goal)
            texts.insert(text);
        for (const auto& [path, text] : notes)
            if (!texts.count(text))
                return "damaged note " + path + ": " + text.substr(0, 40);
        auto onDisk = [&](const std::string& text) {
            for (const auto& [path, t] : notes)
                if (t == text)
                    return true;
            return false;
        };
        bool done = notes == row.goal;
        std::string typed = row.typed;
        std::string stored = typed;
        for (size_t at = 0; (at = stored.find('\n', at)) != std::string::npos; at += 2)
            stored.replace(at, 1, "\r\n");
        if (!typed.empty()) {
            std::string editor = Editor().toPlainText().toStdString();
            bool kept = Detail().IsModify() && editor == typed;
            if (!kept && !onDisk(stored))
                return "the typed text is neither in the editor nor on disk";
        }
        for (const auto& [path, text] : row.before) {
            // An edited note's old text may give way to what was typed.
            if (!onDisk(text) && (typed.empty() || !onDisk(stored)))
                return "text of " + path + " lost";
        }
        if (done)
            return {};
        // Not done: the window must have said so, and why.
        std::string reason = error == ENOSPC ? "No space left on device"
            : error == EIO                   ? "Input/output error"
                                             : "Permission denied";
        for (const ShownBox& box : m_shown)
            if (Utf8(box.text).find(reason) != std::string::npos)
                return {};
        std::string said;
        for (const ShownBox& box : m_shown)
            said += "[" + Utf8(box.text) + "] ";
        std::string left;
        for (const auto& [path, text] : notes)
            left += path + " ";
        return "not done (" + left + ") and no box said \"" + reason + "\": " + said;
    }

    // Every box is recorded and answered as a careful person would: yes to saving, keep
    // both for a file another program changed, OK otherwise.
    void AnswerBoxes()
    {
        m_previous = SetMessageBoxHandler(
            [this](OwnerWindow, std::u16string_view text, std::u16string_view, uint32_t style) {
                m_shown.push_back({ std::u16string(text), style });
                switch (style & 0xF) {
                case MB_YESNOCANCEL:
                case MB_YESNO:
                    return IDYES;
                case MB_OKCANCEL:
                    return IDOK;
                case 0:
                    return IDOK;
                default:
                    return IDKEEPBOTH;
                }
            });
    }

    void WriteEncrypted(const std::string& path, const std::string& text)
    {
        KeyCache keys;
        Xc01Params params;
        ASSERT_TRUE(StoreNoteCipherFile(text, FromHostPath(env.HostRoot() + "/" + path), kPassword,
            CipherFormat::Bf01, params, keys));
    }

protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        AnswerBoxes();
    }
    void TearDown() override
    {
        DisarmFileFault();
        SetMessageBoxHandler(std::move(m_previous));
        FrameFixture::TearDown();
    }

    std::vector<ShownBox> m_shown;
    MessageBoxHandler m_previous;
};

const std::string kPlan = "plan\r\nbuy milk\r\n";

const Row kRows[] = {
    { "Save", { { "plan.txt", kPlan } }, { { "plan.txt", kPlan + "eggs" } },
        [](WindowFaultTest& t) {
            t.OpenPlan();
            t.TypeAtEnd(QStringLiteral("eggs"));
        },
        [](WindowFaultTest& t) { t.Key(Qt::Key_S, Qt::ControlModifier); }, "plan\nbuy milk\neggs" },
    { "NewNote", { { "plan.txt", kPlan } },
        { { "plan.txt", kPlan }, { "fresh.txt", "fresh\r\nnote" } },
        [](WindowFaultTest& t) {
            t.Select(QStringLiteral("plan"));
            t.Frame().OnCommand(cmd::NewMemo);
            t.Editor().setFocus();
            t.TypeAtEnd(QStringLiteral("fresh"));
            t.Key(Qt::Key_Return);
            t.TypeAtEnd(QStringLiteral("note"));
        },
        [](WindowFaultTest& t) { t.Key(Qt::Key_S, Qt::ControlModifier); }, "fresh\nnote" },
    { "SaveUnderNewName", { { "plan.txt", kPlan } },
        { { "groceries.txt", "groceries\r\nbuy milk\r\n" } },
        [](WindowFaultTest& t) {
            t.OpenPlan();
            t.ReplaceHeadline(QStringLiteral("groceries"));
        },
        [](WindowFaultTest& t) { t.Key(Qt::Key_S, Qt::ControlModifier); },
        "groceries\nbuy milk\n" },
    { "Encrypt", { { "plan.txt", kPlan } }, { { "plan.chi", kPlan } },
        [](WindowFaultTest& t) { t.Select(QStringLiteral("plan")); },
        [](WindowFaultTest& t) { t.Frame().OnCommand(cmd::Encrypt); }, "" },
    { "Decrypt", { { "plan.chi", kPlan } }, { { "plan.txt", kPlan } },
        [](WindowFaultTest& t) { t.Select(QStringLiteral("plan")); },
        [](WindowFaultTest& t) { t.Frame().OnCommand(cmd::Decrypt); }, "" },
    { "Move", { { "plan.txt", kPlan } }, { { "dest/plan.txt", kPlan } },
        [](WindowFaultTest& t) {
            t.Select(QStringLiteral("plan"));
            t.Key(Qt::Key_X, Qt::ControlModifier);
            t.Select(QStringLiteral("dest"));
        },
        [](WindowFaultTest& t) { t.Key(Qt::Key_V, Qt::ControlModifier); }, "" },
};

TEST_P(WindowFaultTest, EveryFailingCall_LosesNothingAndSaysWhy)
{
    const Row& row = GetParam();
    // The password, as a person gives it whenever asked.
    for (int i = 0; i < 4000; ++i)
        prompt.Answer(u"pw");
    Begin(true);
    ArmFileFault({});
    row.run(*this);
    Pump();
    uint64_t calls = FileCallsCounted();
    DisarmFileFault();
    ASSERT_EQ(VisibleNotes(), row.goal) << "the operation without a fault";
    ASSERT_GT(calls, 0u);
    unsigned trials = 0;
    for (int error : { ENOSPC, EIO, EACCES }) {
        for (bool persistent : { false, true }) {
            for (uint64_t at = 1; at <= calls; ++at) {
                Begin(false);
                ArmFileFault({ kEveryFileCall, at, persistent, error });
                row.run(*this);
                Pump();
                DisarmFileFault();
                ++trials;
                SCOPED_TRACE(std::string(row.name) + " call " + std::to_string(at) + " errno "
                    + std::to_string(error) + (persistent ? " from then on" : " once"));
                EXPECT_EQ(Judge(error), "");
                if (HasFailure())
                    return;
            }
        }
    }
    std::printf("%s: %u trials over %llu file calls\n", row.name, trials,
        static_cast<unsigned long long>(calls));
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowFaultTest, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
