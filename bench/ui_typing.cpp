// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into a large note in the window, offscreen, with spelling on and off: a note of
// --mb megabytes (default 5) of English-like lines, the caret in its middle, --keys key
// presses (default 400) each followed by the event loop, which paints what the editor
// asked to be painted, as a person types; then the same with the whole view repainted
// after every key. Eight rounds, off on on off on off off on, each typing into the same
// line as it was before the round. Prints the time per key press (median and 95th percentile) for
// each, the ratio of on to off, the time of the check that follows a pause in typing, and the time
// of opening the note either way. Spelling uses the system's en_US dictionary (Debian's
// hunspell-en-us); without it the run says so and exits 2. Target: a ratio <= 1.10.
//     bench_ui_typing [--mb 5] [--keys 400]
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "apps/vellu/WindowServices.h"
#include "messages/MessageManager.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Registry.h"
#include "spell/SpellChecker.h"
#include "support/NoteTreeGenerator.h"
#include "support/WindowSettings.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/Spelling.h"
#include "ui/panes/SpellMarks.h"

namespace {

constexpr double kRatioTarget = 1.10;

double Ms(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

// Lines of words, most of them spelled right, one in twelve not.
std::string MakeText(size_t bytes)
{
    static const char* const kWords[] = { "the", "notes", "of", "a", "meeting", "about", "budget",
        "and", "plans", "for", "next", "year", "with", "people", "who", "write", "every", "day",
        "in", "their", "garden", "house", "morning", "letter", "should" };
    std::string text;
    text.reserve(bytes + 200);
    std::mt19937 random(11);
    text += "A long note\r\n";
    while (text.size() < bytes) {
        size_t words = 4 + random() % 14;
        for (size_t i = 0; i < words; ++i) {
            if (i)
                text += ' ';
            if (random() % 12 == 0)
                text += "wrods";
            else
                text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
        }
        text += "\r\n";
    }
    return text;
}

void TypeRound(QPlainTextEdit& editor, int keys, bool repaintAll, std::vector<double>& times)
{
    static const char kTyped[] = "quick brown fox jumps ovr the lazy dog ";
    for (int i = 0; i < keys; ++i) {
        QChar c = QLatin1Char(kTyped[size_t(i) % (sizeof(kTyped) - 1)]);
        auto start = std::chrono::steady_clock::now();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&editor, &press);
        QApplication::sendEvent(&editor, &release);
        if (repaintAll)
            editor.viewport()->repaint();
        QApplication::processEvents();
        times.push_back(Ms(start));
    }
}

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0
                          : values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 5;
    int keys = 400;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = size_t(std::atol(argv[i + 1]));
        if (std::strcmp(argv[i], "--keys") == 0)
            keys = std::atoi(argv[i + 1]);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MessageManager::Instance().Load();

    bool haveEnglish = false;
    for (const SpellDictionary& dictionary : FindSpellDictionaries({ "/usr/share/hunspell" }))
        haveEnglish = haveEnglish || dictionary.language == "en_US";
    if (!haveEnglish) {
        std::printf("no en_US dictionary in /usr/share/hunspell (install hunspell-en-us)\n");
        return 2;
    }

    TemporaryRoot root, settings;
    setenv("XDG_CONFIG_HOME", (settings.HostRoot() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (settings.HostRoot() + "/data").c_str(), 1);
    SetMessageBoxHandler([](OwnerWindow, std::u16string_view, std::u16string_view, uint32_t) {
        std::fprintf(stderr, "unexpected message box\n");
        return IDCANCEL;
    });
    std::ofstream(root.HostRoot() + "/long.txt", std::ios::binary) << MakeText(megabytes << 20);
    WriteWindowSettings(root.DeviceRoot());
    {
        RegistryKey key;
        std::u16string language = u"en_US";
        if (!key.Create()
            || !key.SetValue(
                u"SpellLanguage", REG_SZ, language.c_str(), uint32_t((language.size() + 1) * 2)))
            std::abort();
    }

    WindowServices services;
    auto frame = std::make_unique<MainFrame>(services.Frame());
    frame->resize(800, 600);
    if (!frame->Create(u"Vellu", true))
        std::abort();
    frame->show();
    QApplication::processEvents();
    Spelling& spelling = frame->Spell();
    if (spelling.Checker().Language() != "en_US")
        std::abort();

    std::u16string uri = u"vellu://default/long.txt";
    double openMs[2] = {};
    for (int on = 0; on < 2; ++on) {
        spelling.SetOn(on != 0);
        auto start = std::chrono::steady_clock::now();
        if (!frame->Memos().LoadMemo(uri))
            std::abort();
        QApplication::processEvents();
        (void)frame->grab();
        openMs[on] = Ms(start);
    }

    frame->ActivatePane(kDetailPane);
    MemoEditor* editor = frame->DetailView().ActiveEditor();
    QTextCursor cursor(editor->document()->findBlockByNumber(editor->document()->blockCount() / 2));
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    editor->setFocus();
    QApplication::processEvents();

    SpellMarks* marks = spelling.MarksOf(*editor);
    if (!marks)
        std::abort();
    struct Measured
    {
        double median[2];
        double p95[2];
        double ratio;
    };
    std::vector<double> pauses;
    auto measure = [&](bool repaintAll) {
        std::vector<double> times[2];
        const int rounds = 8;
        // A drift or a burst of load on the shared machine weighs on both sides alike.
        static constexpr bool kOn[] = { false, true, true, false, true, false, false, true };
        for (int round = 0; round < rounds; ++round) {
            bool on = kOn[round];
            spelling.SetOn(on);
            QApplication::processEvents();
            int from = editor->textCursor().position();
            TypeRound(*editor, keys / (rounds / 2), repaintAll, times[on]);
            if (on) {
                // What the pause after typing runs, and its repaint.
                auto start = std::chrono::steady_clock::now();
                marks->CheckEdited();
                QApplication::processEvents();
                pauses.push_back(Ms(start));
            }
            // Each round types into the line as it was: a longer line costs more to lay
            // out, whichever side typed it.
            QTextCursor typed = editor->textCursor();
            typed.setPosition(from, QTextCursor::KeepAnchor);
            typed.removeSelectedText();
            editor->setTextCursor(typed);
            QApplication::processEvents();
        }
        Measured result {};
        for (int on = 0; on < 2; ++on) {
            result.median[on] = Percentile(times[on], 0.5);
            result.p95[on] = Percentile(times[on], 0.95);
        }
        result.ratio = result.median[1] / result.median[0];
        return result;
    };
    Measured asAsked = measure(false);
    Measured whole = measure(true);
    bool missed = asAsked.ratio > kRatioTarget || whole.ratio > kRatioTarget;
    std::printf(
        "open a %zu MB note: %.0f ms spelling off, %.0f ms on\n", megabytes, openMs[0], openMs[1]);
    auto print = [&](const char* how, const Measured& m) {
        std::printf("a key press in a %zu MB note, %s: off median %.3f ms (p95 %.3f), on median "
                    "%.3f ms (p95 %.3f); on/off %.2fx (target <= %.2fx)%s\n",
            megabytes, how, m.median[0], m.p95[0], m.median[1], m.p95[1], m.ratio, kRatioTarget,
            m.ratio > kRatioTarget ? " MISSED" : "");
    };
    print("painting what the editor asks", asAsked);
    print("the whole view repainted", whole);
    std::printf("the check after a pause in typing: median %.3f ms\n", Percentile(pauses, 0.5));
    frame->DetailView().ResetModify();
    return missed ? 1 : 0;
}
