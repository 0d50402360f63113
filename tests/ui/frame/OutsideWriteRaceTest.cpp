// SPDX-License-Identifier: GPL-3.0-or-later
// Another program replaces the open note's file (a new file renamed over it, as editors
// and sync tools do) at random moments around the window's load and save: right after
// the k-th time the file was read (around a load) or a new file was renamed into its
// place (around a save), seen through inotify, and a random pause. Whatever the moment, no text is
// lost: the other program's text is still on disk afterwards, unless the window showed it and the
// user saved it edited. The seeds are fixed, so a failing trial can be run again.
#include "FrameFixture.h"

#include <QTextCursor>

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "platform/Ports.h"
#include "ui/common/CommandIds.h"

namespace {

// Replaces `name` in `folder` once `events` inotify events of `mask` about it have been
// seen (or after a second without them), `pause` later.
class OutsideReplacer
{
public:
    OutsideReplacer(std::string folder, std::string name, std::string text, uint32_t mask,
        int events, std::chrono::microseconds pause)
        : m_folder(std::move(folder))
        , m_name(std::move(name))
        , m_text(std::move(text))
    {
        m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_inotify >= 0)
            (void)::inotify_add_watch(m_inotify, m_folder.c_str(), mask);
        m_thread = std::thread([this, events, pause] { Run(events, pause); });
    }
    ~OutsideReplacer()
    {
        Join();
        if (m_inotify >= 0)
            ::close(m_inotify);
    }
    OutsideReplacer(const OutsideReplacer&) = delete;
    OutsideReplacer& operator=(const OutsideReplacer&) = delete;

    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    [[nodiscard]] bool Replaced() const { return m_replaced; }

private:
    void Run(int events, std::chrono::microseconds pause)
    {
        int seen = 0;
        alignas(inotify_event) char buffer[4096];
        while (m_inotify >= 0 && seen < events) {
            pollfd wait { m_inotify, POLLIN, 0 };
            if (::poll(&wait, 1, 1000) <= 0)
                break;
            ssize_t length = ::read(m_inotify, buffer, sizeof buffer);
            for (ssize_t at = 0; at < length;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++seen;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        std::this_thread::sleep_for(pause);
        // Written beside the root (the same file system), then renamed over the note.
        std::string staged = m_folder + "/../outside-" + m_name;
        {
            std::ofstream out(staged, std::ios::binary);
            out << m_text;
        }
        m_replaced = ::rename(staged.c_str(), (m_folder + "/" + m_name).c_str()) == 0;
    }

    std::string m_folder;
    std::string m_name;
    std::string m_text;
    int m_inotify = -1;
    std::atomic<bool> m_replaced { false };
    std::thread m_thread;
};

class OutsideWriteRaceTest : public FrameFixture
{
protected:
    // Every note file's bytes below the root.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const std::string& name : env.ListHost())
            if (name.size() > 4 && name.substr(name.size() - 4) == ".txt")
                texts.push_back(env.ReadHostFile(name));
        return texts;
    }
    bool OnDisk(const std::string& text) const
    {
        for (const std::string& bytes : Texts())
            if (bytes == text)
                return true;
        return false;
    }
    // The editor's text as a save writes it.
    std::string EditorBytes()
    {
        return EditorText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString();
    }
    void TypeAtEnd(const QString& text)
    {
        Editor().setFocus();
        Editor().moveCursor(QTextCursor::End);
        Type(text);
    }
    // Lets the file watcher report and the window follow the disk.
    static void Settle() { QTest::qWait(400); }
};

TEST_F(OutsideWriteRaceTest, ReplacedAroundLoadOrSave_NoTextIsLost)
{
    constexpr int kTrials = 24;
    // Long enough that showing the note takes a while, as a person's long notes do.
    std::string body;
    for (int line = 0; line < 4000; ++line)
        body += "line " + std::to_string(line) + "\r\n";
    for (int i = 0; i < kTrials; ++i)
        env.WriteHostFile(
            "n" + std::to_string(10 + i) + ".txt", "n" + std::to_string(10 + i) + "\r\n" + body);
    StartFrame();
    // Every outside-change question is answered "Keep both", as a careful person would.
    MessageBoxHandler previous
        = SetMessageBoxHandler([](OwnerWindow, std::u16string_view, std::u16string_view,
                                   uint32_t style) { return (style & 0xF) ? IDKEEPBOTH : IDOK; });

    for (int i = 0; i < kTrials; ++i) {
        const unsigned seed = 2300u + unsigned(i);
        std::mt19937 random(seed);
        bool aroundSave = random() % 2 == 1;
        int events = 1 + int(random() % 3);
        // Often at once, else up to 2 ms later.
        auto pause = std::chrono::microseconds(random() % 3 == 0 ? 0 : random() % 2000);
        std::string stem = "n" + std::to_string(10 + i);
        std::string outside = stem + "\r\noutside " + std::to_string(i) + "\r\n";
        SCOPED_TRACE("seed " + std::to_string(seed)
            + (aroundSave ? ", around the save" : ", around the load") + ", after event "
            + std::to_string(events) + ", pause " + std::to_string(pause.count()) + " us");

        std::string shown; // the text the user's edits are based on
        if (!aroundSave) {
            OutsideReplacer replacer(
                env.HostRoot(), stem + ".txt", outside, IN_CLOSE_NOWRITE, events, pause);
            ClickItem(Item(QString::fromStdString(stem)));
            replacer.Join();
            ASSERT_TRUE(replacer.Replaced());
            Settle();
            shown = EditorBytes();
            TypeAtEnd(QStringLiteral("typed"));
            Frame().OnCommand(cmd::Save);
        } else {
            ClickItem(Item(QString::fromStdString(stem)));
            TypeAtEnd(QStringLiteral("typed"));
            {
                OutsideReplacer replacer(
                    env.HostRoot(), stem + ".txt", outside, IN_MOVED_TO, events, pause);
                Frame().OnCommand(cmd::Save);
                replacer.Join();
                ASSERT_TRUE(replacer.Replaced());
            }
            Settle();
            shown = EditorBytes();
            TypeAtEnd(QStringLiteral("more"));
            Frame().OnCommand(cmd::Save);
        }
        Pump();
        EXPECT_FALSE(Detail().IsModify());
        EXPECT_TRUE(OnDisk(EditorBytes())) << "the user's text is gone";
        bool edited = shown.find(outside) == 0;
        EXPECT_TRUE(edited || OnDisk(outside)) << "the other program's text is gone";
    }
    SetMessageBoxHandler(std::move(previous));
}

} // namespace
