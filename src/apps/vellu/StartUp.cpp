// SPDX-License-Identifier: GPL-3.0-or-later
#include "apps/vellu/StartUp.h"

#include <QApplication>
#include <QThread>

#include <cstdio>
#include <string>

#include "apps/vellu/UiExtensions.h"
#include "apps/vellu/WindowServices.h"
#include "crypt/CryptManager.h"
#include "crypt/Sodium.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
#include "platform/Process.h"
#include "platform/Random.h"
#include "platform/Security.h"
#include "platform/Time.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/common/QtMessageBox.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordDialog.h"
#include "ui/frame/CommandLine.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/MessageLoop.h"
#include "ui/frame/SingleInstance.h"
#include "ui/frame/TerminationSignals.h"

int RunVellu(int argc, char** argv)
{
    DisableCoreDumps();
    // Before Qt: printing needs no display, and nothing here reads or writes settings.
    StartOptions options = ParseStartOptions(argc, argv);
    if (options.help || options.version) {
        std::string text = options.help
            ? ToQString(MessageManager::Instance().GetView(kMsgProgramUsage)).toStdString()
            : std::string("vellu ") + VELLU_VERSION + "\n";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // Before any thread; should it fail, XC01 notes report that memory ran out.
    (void)StartSodium();
    // Before any thread: a search holds up to a few hundred folders open.
    ReserveDescriptorTable(1024);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellu"));
    QApplication::setDesktopFileName(QStringLiteral("com.quorvanx.Vellu"));

    SRand(GetTickCount());
    // The composition root: the settings, the store, the texts and the password manager
    // the window is given, for as long as it lives.
    WindowServices services;
    services.Messages().Load();

    SingleInstance instance;
    if (instance.RaiseRunning(options.newNote))
        return 0;

    InstallQtMessageBox();
    InstallQtPasswordPrompt();

    if (const char16_t* failure = BlowfishSelfTest()) {
        std::u16string text
            = FromQString(FormatMessageText(kMsgSelfTestFailedText, ToQString(failure)));
        ShowMessageBox(nullptr, text, MessageView(kMsgSelfTestFailed), MB_ICONWARNING);
    }

    ApplyRootOption(BuildCommandLine(argc, argv), services.Settings());
    SetModalUiActive(false);

    MainFrame frame(services.Frame());
    bool inMainLoop = false;
    // Before anything can reach the running program (its single-instance socket).
    InstallTerminationHandler([&frame, &inMainLoop] {
        frame.EndSession();
        // Only the main loop can carry the end further: under a dialog, a menu or the
        // first-run sheet (which runs before it), the program ends once it has saved.
        if (!inMainLoop || QThread::currentThread()->loopLevel() > 1)
            EndProcessNow(0);
    });
    FrameExtensions extensions;
    InstallUiExtensions(extensions, services.Settings(), services.Store());
    frame.SetExtensions(std::move(extensions));
    instance.Listen([&frame](bool newNote) { frame.OnRaiseRequest(newNote); });
    bool created = frame.Create(u"Vellu");
    if (frame.HasQuit())
        return frame.QuitCode();
    if (!created)
        return 1;
    if (options.newNote)
        frame.PostCommand(cmd::NewMemo);
    inMainLoop = true;
    return MainLoop(frame);
}
