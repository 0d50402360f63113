#include "apps/vellu/StartUp.h"

#include <QApplication>

#include "apps/vellu/UiExtensions.h"

#include "crypt/CryptManager.h"
#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "platform/MessageBox.h"
#include "platform/Ports.h"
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

    if (const char16_t* failure = BlowfishSelfTest()) {
        std::u16string text
            = FromQString(FormatMessageText(kMsgSelfTestFailedText, ToQString(failure)));
        ShowMessageBox(nullptr, text, MessageView(kMsgSelfTestFailed), MB_ICONWARNING);
    }

    ApplyRootOption(BuildCommandLine(argc, argv));
    SetModalUiActive(false);

    MainFrame frame;
    // Before anything can reach the running program (its single-instance socket).
    InstallTerminationHandler([&frame] { frame.EndSession(); });
    FrameExtensions extensions;
    InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
    frame.SetExtensions(std::move(extensions));
    instance.Listen([&frame] { frame.RaiseMainFrame(); });
    bool created = frame.Create(u"Vellu");
    if (frame.HasQuit())
        return frame.QuitCode();
    if (!created)
        return 1;
    return MainLoop(frame);
}
