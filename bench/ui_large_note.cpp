// SPDX-License-Identifier: GPL-3.0-or-later
// Opening one large note in the window, offscreen: the main window over a root holding a
// note of --mb megabytes (default 200; plain text lines with CR LF), the note opened as a
// click in the tree opens it, until the editor has painted. Prints the wall time and the
// process's peak memory of the open, the time of the steps on the way (reading and
// decoding the file, filling the editor), and checks that the text the editor would save
// is the file's bytes exactly. Targets: the open within kOpenTargetSeconds, the peak at
// most kPeakTargetFactor times the note's size; MISSED (exit 1) over either.
//     bench_ui_large_note [--mb 200]
#include <QApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "apps/vellu/WindowServices.h"
#include "messages/MessageManager.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "store/MemoNote.h"
#include "store/Repository.h"
#include "support/NoteTreeGenerator.h"
#include "support/WindowSettings.h"
#include "text/CodePageText.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MemoManager.h"
#include "ui/panes/MemoDetailsView.h"

namespace {

constexpr double kOpenTargetSeconds = 5.0;
constexpr double kPeakTargetFactor = 4.0;

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double PeakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double CurrentMb()
{
    std::ifstream status("/proc/self/statm");
    long pages = 0, resident = 0;
    status >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Lines of 20 to 120 letters and spaces, CR LF after each.
std::string MakeText(size_t bytes)
{
    std::string text;
    text.reserve(bytes);
    std::mt19937 random(7);
    text += "A large note\r\n";
    while (text.size() < bytes) {
        size_t length = 20 + random() % 100;
        for (size_t i = 0; i < length; ++i)
            text += (random() % 6 == 0) ? ' ' : char('a' + random() % 26);
        text += "\r\n";
    }
    text.resize(bytes - 2);
    text += "\r\n";
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    size_t megabytes = 200;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--mb") == 0)
            megabytes = size_t(std::atol(argv[i + 1]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    MessageManager::Instance().Load();

    TemporaryRoot root, settings;
    setenv("XDG_CONFIG_HOME", (settings.HostRoot() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (settings.HostRoot() + "/data").c_str(), 1);
    SetMessageBoxHandler([](OwnerWindow, std::u16string_view, std::u16string_view, uint32_t) {
        std::fprintf(stderr, "unexpected message box\n");
        return IDCANCEL;
    });
    const size_t bytes = megabytes << 20;
    const std::string expected = MakeText(bytes);
    std::ofstream(root.HostRoot() + "/large.txt", std::ios::binary) << expected;
    WriteWindowSettings(root.DeviceRoot());

    WindowServices services;
    auto frame = std::make_unique<MainFrame>(services.Frame());
    frame->resize(800, 600);
    if (!frame->Create(u"Vellu", true))
        std::abort();
    frame->show();
    QApplication::processEvents();
    double baseMb = CurrentMb();

    std::u16string uri = u"vellu://default/large.txt";
    double peakBefore = PeakMb();
    auto start = std::chrono::steady_clock::now();
    if (!frame->Memos().LoadMemo(uri))
        std::abort();
    QApplication::processEvents();
    QPixmap painted = frame->grab();
    double open = Seconds(start);
    double peak = PeakMb();

    // What a save of the unedited note would write: the file's bytes, exactly.
    start = std::chrono::steady_clock::now();
    SecureWString back = frame->DetailView().GetMemo();
    double save = Seconds(start);
    SecureAString encoded;
    bool same = ToCodePageString(back.View(), encoded) && encoded.View() == expected;
    back.Clear();
    encoded.Clear();

    // The steps on the way, alone: the file's bytes and their decoding.
    {
        start = std::chrono::steady_clock::now();
        std::unique_ptr<MemoNote> note = MemoNoteFromURI(uri);
        SecureAString text = note->GetMemoBodyA(nullptr);
        double read = Seconds(start);
        start = std::chrono::steady_clock::now();
        SecureWString wide;
        bool decoded = ToWideString(text.View(), wide);
        double decode = Seconds(start);
        start = std::chrono::steady_clock::now();
        bool lossless = RoundTripsThroughWide(text.View());
        double check = Seconds(start);
        std::printf("read %.2f s, decode %.2f s, round-trip check %.2f s (%s)\n", read, decode,
            check, decoded && lossless ? "lossless" : "LOSSY");
    }

    bool missed = open > kOpenTargetSeconds || peak - baseMb > kPeakTargetFactor * double(megabytes)
        || !same;
    std::printf("open a %zu MB note: %.2f s (target <= %.0f s), peak %.0f MB above the window's "
                "%.0f MB (target <= %.0f MB; the process peak before the open was %.0f MB); "
                "the editor's text for a save %.2f s: %s%s\n",
        megabytes, open, kOpenTargetSeconds, peak - baseMb, baseMb,
        kPeakTargetFactor * double(megabytes), peakBefore, save,
        same ? "the file's bytes" : "NOT the file's bytes", missed ? " MISSED" : "");
    (void)painted;
    return missed ? 1 : 0;
}
