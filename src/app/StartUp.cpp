/*
 * Brings the windowed program up and returns its exit code. Qt and the message table come first,
 * then a check for an instance already running, which is raised while this process ends with 0.
 * Otherwise the dialog handlers go in, the command line is applied, and the frame is given its
 * extensions before it is created and run.
 */
#include "app/StartUp.h"

#include <QApplication>

#include "app/CommandLine.h"
#include "app/core/MessageManager.h"
#include "app/MainFrame.h"
#include "app/MessageLoop.h"
#include "app/SingleInstance.h"
#include "app/UiExtensions.h"
#include "crypt/CryptManager.h"
#include "crypt/ui/PasswordDialog.h"
#include "platform/Ports.h"
#include "platform/Random.h"
#include "platform/Security.h"
#include "platform/Time.h"
#include "util/ui/QtMessageBox.h"
#include "util/ui/QtText.h"

int RunVellu(int argc, char** argv)
{
    DisableCoreDumps();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vellu"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vellu"));
    QApplication::setDesktopFileName(QStringLiteral("vellu"));

    SRand(GetTickCount());
    MessageManager::Instance().Load();

    SingleInstance instance;
    if (instance.RaiseRunning())
        return 0;

    InstallQtMessageBox();
    InstallQtPasswordPrompt();

    // A failed self-test only shows a warning, and startup goes on.
    if (const char16_t* failure = BlowfishSelfTest()) {
        std::u16string text = FromQString(FormatMessageText(77, ToQString(failure)));
        ShowMessageBox(nullptr, text, MessageView(78), MB_ICONWARNING);
    }

    ApplyRootOption(BuildCommandLine(argc, argv));
    SetModalUiActive(false);

    MainFrame frame;
    FrameExtensions extensions;
    InstallUiExtensions(extensions);
    frame.SetExtensions(std::move(extensions));
    instance.Listen([&frame] { frame.RaiseMainFrame(); });
    bool created = frame.Create(u"Vellu");
    // Tested before the creation result, so a quit during Create keeps its own exit code instead
    // of becoming 1.
    if (frame.HasQuit())
        return frame.QuitCode();
    if (!created)
        return 1;
    return MainLoop(frame);
}
