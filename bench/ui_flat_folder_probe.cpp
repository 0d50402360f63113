// SPDX-License-Identifier: GPL-3.0-or-later
// The window over a root folder holding its notes side by side, as a whole process, for
// bench/compare.py's "paint a flat folder" rows against `ls`: the main window starts
// offscreen with the root expanded and paints its first frame; then the file names of
// the root's notes, one a line, go to stdout (the result set the benchmark compares),
// and the time to the painted frame and the peak resident size to stderr.
//   bench_ui_flat_folder_probe ROOT
// Exits 0, or 2 on failure.
#include <QApplication>
#include <QTreeWidgetItem>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "apps/vellu/WindowServices.h"
#include "messages/MessageManager.h"
#include "platform/DevicePath.h"
#include "platform/MessageBox.h"
#include "support/NoteTreeGenerator.h"
#include "support/WindowSettings.h"
#include "ui/frame/MainFrame.h"
#include "ui/panes/MemoSelectView.h"
#include "ui/panes/TreeNode.h"
#include "ui/panes/TreeViewItem.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: bench_ui_flat_folder_probe ROOT\n", stderr);
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The settings of this run only: never the person's own.
    TemporaryRoot settings;
    setenv("XDG_CONFIG_HOME", (settings.HostRoot() + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (settings.HostRoot() + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (settings.HostRoot() + "/cache").c_str(), 1);
    QApplication application(argc, argv);
    MessageManager::Instance().Load();
    SetMessageBoxHandler([](OwnerWindow, std::u16string_view, std::u16string_view, uint32_t) {
        std::fputs("unexpected message box\n", stderr);
        std::exit(2);
        return 0;
    });
    std::u16string root = FromHostPath(argv[1]);
    while (root.size() > 1 && root.back() == u'\\')
        root.pop_back();
    WriteWindowSettings(root);

    WindowServices services;
    auto frame = std::make_unique<MainFrame>(services.Frame());
    frame->resize(800, 600);
    if (!frame->Create(u"Vellu", true))
        return 2;
    QApplication::processEvents();
    QPixmap painted = frame->grab();
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
    if (painted.isNull())
        return 2;

    MemoSelectView& tree = frame->TreeView();
    QTreeWidgetItem* top = tree.RootItem();
    if (!top)
        return 2;
    QByteArray out;
    // Every child of a listed folder is a TreeNode; the cast is the probe's, so that
    // printing a million names costs as little as ls's own printing.
    for (int i = 0; i < top->childCount(); ++i) {
        TreeViewItem* object = static_cast<TreeNode*>(top->child(i))->Object();
        if (!object || object->IsContainer())
            continue;
        std::u16string_view uri = static_cast<TreeViewFileItem*>(object)->GetURI().GetFullURI();
        out += QString::fromStdU16String(std::u16string(uri.substr(uri.rfind(u'/') + 1))).toUtf8();
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "painted in %.0f ms, peak resident %ld MB\n", ms, usage.ru_maxrss / 1024);
    return 0;
}
