// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog framework, the password dialog, the new-folder dialog and the message box.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "messages/MessageIds.h"
#include "messages/MessageManager.h"
#include "messages/Notice.h"
#include "platform/Ports.h"
#include "support/PrintRow.h"
#include "support/TestEnvironment.h"
#include "ui/common/AboutBox.h"
#include "ui/common/DialogBase.h"
#include "ui/common/Notices.h"
#include "ui/common/QtMessageBox.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordDialog.h"
#include "ui/panes/NewFolderDialog.h"

namespace {

// Runs `act` on the dialog once it is up.
void WhenModal(std::function<void(QWidget*)> act)
{
    // The shot is posted again until a modal widget exists, because the first one may fire before
    // the dialog is up. Call this before the blocking call that opens the dialog, as nothing after
    // that call runs until the dialog ends. The lambda holds its own copy of act, so it outlives
    // the caller's argument.
    QTimer::singleShot(0, [act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) {
            WhenModal(act);
            return;
        }
        act(dialog);
    });
}

// Builds its own controls and records what the framework reports to it. Ids 1 and 2 are IDOK and
// IDCANCEL; 1000 and 1500 are ordinary controls whose events should arrive through OnCommand.
class CountingDialog : public DialogBase
{
public:
    bool BuildTemplate(QDialog& dialog, int) override
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(MakeControl<QLineEdit>(&dialog, 1000));
        layout->addWidget(MakeControl<QPushButton>(&dialog, 1));
        layout->addWidget(MakeControl<QPushButton>(&dialog, 2));
        layout->addWidget(MakeControl<QPushButton>(&dialog, 1500));
        return true;
    }
    void OnInit(QDialog&) override { ++inits; }
    bool OnOK() override
    {
        // Counted before the answer is given, so refused attempts are included.
        ++oks;
        return acceptOk;
    }
    bool OnCommand(QDialog&, int id, int code, QWidget*) override
    {
        commands.emplace_back(id, code);
        return true;
    }
    int inits = 0;
    int oks = 0;
    bool acceptOk = true;
    // Pairs of control id and notification code, in order of arrival.
    std::vector<std::pair<int, int>> commands;
};

class DialogFrameworkTest : public ::testing::Test
{
protected:
    // The message texts sit behind a singleton, and the tests compare captions and labels
    // literally, so whatever an earlier test did to it is reset first.
    void SetUp() override { MessageManager::Instance().ResetForTests(); }
    TestEnvironment env;
};

TEST_F(DialogFrameworkTest, Escape_EndsWithCancelWithoutAskingTheObject)
{
    CountingDialog dialog;
    WhenModal([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    EXPECT_EQ(RunDialog(dialog, 900, nullptr), IDCANCEL);
    // One init shows that the dialog really opened before Escape ended it.
    EXPECT_EQ(dialog.inits, 1);
    EXPECT_EQ(dialog.oks, 0);
}

TEST_F(DialogFrameworkTest, OkRefusedByTheObject_KeepsTheDialogOpen)
{
    CountingDialog dialog;
    dialog.acceptOk = false;
    WhenModal([&dialog](QWidget* window) {
        // OnOK returns false here, so the click comes back with the dialog still running. The same
        // lambda can therefore go on to use the other controls and press OK again.
        FindControl<QPushButton>(window, 1)->click();
        EXPECT_TRUE(window->isVisible());
        FindControl<QLineEdit>(window, 1000)->setText(QStringLiteral("x"));
        FindControl<QPushButton>(window, 1500)->click();
        dialog.acceptOk = true;
        FindControl<QPushButton>(window, 1)->click();
    });
    EXPECT_EQ(RunDialog(dialog, 900, nullptr), IDOK);
    // One refused attempt and one accepted.
    EXPECT_EQ(dialog.oks, 2);
    // The clicks on button 1 are missing from the list: OK goes to OnOK and not through OnCommand
    // as well.
    EXPECT_EQ(dialog.commands,
        (std::vector<std::pair<int, int>> { { 1000, EN_CHANGE }, { 1500, BN_CLICKED } }));
}

TEST_F(DialogFrameworkTest, UnknownTemplate_IsMinusOne)
{
    // Leaves BuildTemplate to the base class, which has nothing to build for id 4242. No WhenModal
    // is queued, so RunDialog has to return by itself; its -1 differs from both IDOK and IDCANCEL.
    struct Plain : DialogBase
    {
        void OnInit(QDialog&) override { }
    } dialog;
    EXPECT_EQ(RunDialog(dialog, 4242, nullptr), -1);
}

TEST_F(DialogFrameworkTest, SetDialogTexts_PutsMessagesIntoCaptionAndControls)
{
    QDialog dialog;
    auto* ok = MakeControl<QPushButton>(&dialog, 1);
    auto* cancel = MakeControl<QPushButton>(&dialog, 2);
    // Pairs of control id and message id: message 190 gives control 1 the text "OK", and 191 gives
    // control 2 "Cancel". The caption is a message id too, 229.
    const DialogText texts[] = { { 1, 190 }, { 2, 191 } };
    SetDialogTexts(&dialog, 229, texts);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New folder"));
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // A caption id of -1 leaves the window title as it was.
    SetDialogTexts(&dialog, -1, texts, 0);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New folder"));
}

TEST_F(DialogFrameworkTest, PasswordDialog_ReadingNeedsOneEntry_EmptyOkDoesNothing)
{
    // With false the second box stays in the dialog but is disabled and read-only, so a single
    // entry is enough for OK.
    PasswordDialog dialog(false);
    WhenModal([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Password"));
        auto* reentry = FindControl<QLineEdit>(window, 1006);
        EXPECT_FALSE(reentry->isEnabled());
        EXPECT_TRUE(reentry->isReadOnly());
        auto* password = FindControl<QLineEdit>(window, 1001);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        EXPECT_EQ(password->placeholderText(), QStringLiteral("Password"));
        EXPECT_EQ(reentry->placeholderText(), QStringLiteral("Confirm"));
        // Nothing has been typed yet. The click is handled before it returns, so the visibility
        // check sees its full effect.
        FindControl<QPushButton>(window, IDOK)->click();
        EXPECT_TRUE(window->isVisible());
        QTest::keyClicks(password, QStringLiteral("secret"));
        // Return in the password box works like the OK button and ends the dialog.
        QTest::keyClick(password, Qt::Key_Return);
    });
    ASSERT_EQ(RunDialog(dialog, kPasswordDialogId, nullptr), IDOK);
    EXPECT_EQ(dialog.Password().View(), u"secret");
}

TEST_F(DialogFrameworkTest, PasswordDialog_TakesTheCaptionThePromptAsksFor)
{
    QString title;
    WhenModal([&title](QWidget* window) {
        title = window->windowTitle();
        // Both boxes get the same text, since a mismatch would warn and keep the dialog open.
        QTest::keyClicks(FindControl<QLineEdit>(window, 1001), QStringLiteral("pw"));
        QTest::keyClicks(FindControl<QLineEdit>(window, 1006), QStringLiteral("pw"));
        FindControl<QPushButton>(window, IDOK)->click();
    });
    SecureWString answer;
    ASSERT_TRUE(PromptPasswordWithDialog(
        PasswordRequest { nullptr, true, u"Please set password." }, answer));
    // The prompt text replaces the default caption "Password".
    EXPECT_EQ(title, QStringLiteral("Please set password."));
    EXPECT_EQ(answer.View(), u"pw");
}

TEST_F(DialogFrameworkTest, PasswordDialog_MismatchWarnsAndStaysOpen)
{
    ScriptedMessageBoxes boxes;
    // The answer must be queued before the dialog runs, because the warning is raised inside the
    // first OK click. The scripted boxes answer it at once, and the click then returns to the
    // lambda.
    boxes.Answer(IDOK);
    PasswordDialog dialog(true);
    WhenModal([](QWidget* window) {
        auto* password = FindControl<QLineEdit>(window, 1001);
        auto* reentry = FindControl<QLineEdit>(window, 1006);
        EXPECT_TRUE(reentry->isEnabled());
        password->setText(QStringLiteral("one"));
        reentry->setText(QStringLiteral("two"));
        FindControl<QPushButton>(window, IDOK)->click();
        EXPECT_TRUE(window->isVisible());
        // The warning does not wipe what was typed, so correcting the second box from "two" to
        // "one" is enough for the next OK to succeed.
        EXPECT_EQ(password->text(), QStringLiteral("one"));
        reentry->setText(QStringLiteral("one"));
        FindControl<QPushButton>(window, IDOK)->click();
    });
    ASSERT_EQ(RunDialog(dialog, kPasswordDialogId, nullptr), IDOK);
    // One call: the mismatch warned, the matching retry did not.
    ASSERT_EQ(boxes.Calls().size(), 1u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Password doesn't match.");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Warning");
    EXPECT_EQ(dialog.Password().View(), u"one");
}

TEST_F(DialogFrameworkTest, PasswordMismatchQuestion_IsAYesNoBoxAndOnlyYesGoesOn)
{
    for (auto [answer, goesOn] : { std::pair { IDYES, true }, std::pair { IDNO, false } }) {
        // Made anew for each answer, so the call count starts at zero and the check for one box
        // holds in both rounds.
        ScriptedMessageBoxes boxes;
        boxes.Answer(answer);
        EXPECT_EQ(AskPasswordMismatch(nullptr), goesOn) << answer;
        ASSERT_EQ(boxes.Calls().size(), 1u);
        EXPECT_EQ(boxes.Calls()[0].text, u"Password doesn't match. Continue?");
        EXPECT_EQ(boxes.Calls()[0].caption, u"Password mismatch");
        EXPECT_EQ(boxes.Calls()[0].style, MB_YESNO | MB_ICONQUESTION);
    }
}

TEST_F(DialogFrameworkTest, Notices_ShowAsBoxesInTheOrderPostedAndOnlyOnce)
{
    // Text and caption are chosen separately, by message id or as literal text. This notice uses
    // ids for both, the next has 0 for both and carries its own strings, and the third mixes a
    // text id with the literal caption "ERROR".
    PostNotice(Notice { kMsgMismatch, kMsgMismatchCaption, {}, {}, MB_OK | MB_ICONWARNING });
    PostNotice(Notice { 0, 0, u"CryptManager::EncryptAndStore write failed 112", u"DEBUG", MB_OK });
    PostNotice(Notice { kMsgSetTimerFailed, 0, {}, u"ERROR", MB_OK | MB_ICONERROR });
    ScriptedMessageBoxes boxes;
    for (int i = 0; i < 3; ++i)
        boxes.Answer(IDOK);
    ShowNotices(nullptr);
    // The first call emptied the queue, so this one adds no box and the total stays at three.
    ShowNotices(nullptr);
    ASSERT_EQ(boxes.Calls().size(), 3u);
    EXPECT_EQ(boxes.Calls()[0].text, u"Password doesn't match.");
    EXPECT_EQ(boxes.Calls()[0].caption, u"Password mismatch");
    EXPECT_EQ(boxes.Calls()[0].style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(boxes.Calls()[1].text, u"CryptManager::EncryptAndStore write failed 112");
    EXPECT_EQ(boxes.Calls()[1].caption, u"DEBUG");
    EXPECT_EQ(boxes.Calls()[1].style, MB_OK);
    EXPECT_EQ(boxes.Calls()[2].text, u"Set timer failed.");
    EXPECT_EQ(boxes.Calls()[2].caption, u"ERROR");
    EXPECT_EQ(boxes.Calls()[2].style, MB_OK | MB_ICONERROR);
}

TEST_F(DialogFrameworkTest, PasswordDialog_EndingWithOkOrCancel_ClearsBothBoxes)
{
    for (int button : { IDOK, IDCANCEL }) {
        PasswordDialog dialog(true);
        QStringList leftOver;
        WhenModal([&leftOver, button](QWidget* window) {
            auto* password = FindControl<QLineEdit>(window, 1001);
            auto* reentry = FindControl<QLineEdit>(window, 1006);
            // A fresh dialog starts with an empty box, so the empty text found at the end comes
            // from clearing and not from a box that was never filled.
            EXPECT_TRUE(password->text().isEmpty());
            password->setText(QStringLiteral("same"));
            reentry->setText(QStringLiteral("same"));
            // The boxes are read when the dialog reports that it has finished, while its widgets
            // still exist. After RunDialog returns, the pointers could no longer be relied on.
            QObject::connect(static_cast<QDialog*>(window), &QDialog::finished, window,
                [&leftOver, password, reentry] {
                    leftOver << password->text() << reentry->text();
                });
            FindControl<QPushButton>(window, button)->click();
        });
        EXPECT_EQ(RunDialog(dialog, kPasswordDialogId, nullptr), button);
        EXPECT_EQ(leftOver, (QStringList { QString(), QString() })) << button;
        // After OK the object still holds the password although the box is cleared, so it is taken
        // before the clearing. After Cancel it holds nothing.
        EXPECT_EQ(dialog.Password().View(), button == IDOK ? u"same" : u"");
    }
}

TEST_F(DialogFrameworkTest, PasswordPrompt_FromAWorkerThread_IsAnsweredOnTheGuiThread)
{
    // The handler is process-wide, so the previous one is kept and put back at the end for the
    // tests that follow.
    PasswordPromptHandler previous = SetPasswordPromptHandler(&PromptPasswordWithDialog);
    bool answered = false;
    SecureWString out;
    // PromptPassword blocks the worker until the dialog is answered on the GUI thread. This thread
    // must therefore keep running events and may join only afterwards; joining first would leave
    // both threads waiting for each other.
    std::thread worker([&] {
        PasswordRequest request;
        answered = PromptPassword(request, out);
    });
    bool sawDialogOnGuiThread = false;
    // One repeating timer, not one shot a turn: it also fires inside the dialog's own
    // loop, which may start in the same turn as a shot that found no dialog yet. A
    // loaded machine may take seconds to bring the dialog up; the worker waits for it.
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QWidget* window = QApplication::activeModalWidget()) {
            answer.stop();
            sawDialogOnGuiThread = true;
            // The default request asks for no confirmation, so the second box is left alone.
            FindControl<QLineEdit>(window, 1001)->setText(QStringLiteral("w"));
            FindControl<QPushButton>(window, IDOK)->click();
        }
    });
    answer.start();
    // At most 3000 waits of 10 ms, about 30 seconds, and the loop stops as soon as the dialog has
    // been seen.
    for (int i = 0; i < 3000 && !sawDialogOnGuiThread; ++i)
        QTest::qWait(10);
    answer.stop();
    // The worker writes answered and out, so they may be read only after the join.
    worker.join();
    SetPasswordPromptHandler(previous);
    EXPECT_TRUE(sawDialogOnGuiThread);
    EXPECT_TRUE(answered);
    EXPECT_EQ(out.View(), u"w");
}

TEST_F(DialogFrameworkTest, PasswordPrompt_FromAWorkerInsideAProgressDialog_IsOwnedByThatDialog)
{
    PasswordPromptHandler previous = SetPasswordPromptHandler(&PromptPasswordWithDialog);
    QDialog progress;
    progress.setObjectName(QStringLiteral("progress"));
    bool answered = false;
    SecureWString out;
    QWidget* promptParent = nullptr;
    std::thread worker;
    // The worker is started from within the event loop of progress.exec(), so the progress dialog
    // is already the active modal window when the prompt looks for an owner.
    QTimer::singleShot(0, &progress, [&] {
        worker = std::thread([&] {
            PasswordRequest request;
            request.confirm = true;
            answered = PromptPassword(request, out);
            // The worker is done: the progress dialog may end.
            QMetaObject::invokeMethod(
                &progress, [&progress] { progress.accept(); }, Qt::QueuedConnection);
        });
    });
    std::function<void()> answer = [&] {
        QWidget* window = QApplication::activeModalWidget();
        // WhenModal would not do here, as it acts on the first modal window it finds and that is
        // the progress dialog. This keeps trying every 10 ms until another window is on top.
        if (!window || window == &progress) {
            QTimer::singleShot(10, answer);
            return;
        }
        // Read now, while the prompt still exists; the comparison comes after both dialogs have
        // ended.
        promptParent = window->parentWidget();
        FindControl<QLineEdit>(window, 1001)->setText(QStringLiteral("k"));
        // This request has confirm set, so the second box must match or OK is refused.
        FindControl<QLineEdit>(window, 1006)->setText(QStringLiteral("k"));
        FindControl<QPushButton>(window, IDOK)->click();
    };
    // The function captures itself by reference to schedule its retries. That holds because
    // progress.exec() keeps this scope alive until the worker has its answer.
    QTimer::singleShot(10, answer);
    progress.exec();
    worker.join();
    SetPasswordPromptHandler(previous);
    EXPECT_TRUE(answered);
    EXPECT_EQ(out.View(), u"k");
    EXPECT_EQ(promptParent, &progress);
}

TEST_F(DialogFrameworkTest, NewFolderDialog_EmptyNameKeepsItOpen)
{
    NewFolderDialog dialog;
    WhenModal([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("New folder"));
        // An empty name is refused without closing, so the same dialog can be filled in and
        // confirmed by the second click.
        FindControl<QPushButton>(window, IDOK)->click();
        EXPECT_TRUE(window->isVisible());
        FindControl<QLineEdit>(window, 1008)->setText(QStringLiteral("notes"));
        FindControl<QPushButton>(window, IDOK)->click();
    });
    ASSERT_EQ(RunDialog(dialog, kNewFolderDialogId, nullptr), IDOK);
    EXPECT_EQ(dialog.Name(), u"notes");
}

// One message box style, one way of ending the box, and what must be shown and returned.
struct BoxRow
{
    const char* name;
    uint32_t style;
    const char* click; // objectName of the button pressed, or "escape"
    int expected;
    QMessageBox::Icon icon;
    // Number of buttons in the box, which catches a style that brings up one too many or too few.
    int buttons;
};
VELLU_PRINTABLE_ROW(BoxRow)

class MessageBoxPortTest : public DialogFrameworkTest, public ::testing::WithParamInterface<BoxRow>
{
};

TEST_P(MessageBoxPortTest, ButtonsAnswerWithThePlatformResults)
{
    const BoxRow& row = GetParam();
    std::string click = row.click;
    // Captures copies of the row and the button name. The checks run inside the box's own event
    // loop, before the click or key that ends it.
    WhenModal([click, row](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Caption"));
        EXPECT_EQ(box->text(), QStringLiteral("Text"));
        EXPECT_EQ(box->icon(), row.icon);
        EXPECT_EQ(box->buttons().size(), row.buttons);
        if (click == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->findChild<QAbstractButton*>(QString::fromStdString(click))->click();
    });
    // Blocks until the lambda above has ended the box, then returns the platform's result code and
    // not Qt's button value.
    EXPECT_EQ(ShowQtMessageBox(nullptr, u"Text", u"Caption", row.style), row.expected);
}

TEST_F(DialogFrameworkTest, MessageBoxWithoutOwner_BelongsToTheProgramsWindowWhenNoneIsActive)
{
    QWidget window;
    window.setGeometry(300, 200, 400, 300);
    window.show();
    // With no active window and no owner passed, the visible window is the one left to become the
    // parent.
    QApplication::setActiveWindow(nullptr);
    QWidget* parent = nullptr;
    WhenModal([&parent](QWidget* box) {
        // Has to be read while the box is up; Escape then ends it, as it does for a box with just
        // an OK button.
        parent = box->parentWidget();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    (void)ShowQtMessageBox(nullptr, u"Text", u"Caption", MB_OK);
    EXPECT_EQ(parent, &window);
}

// The buttons' object names are the result codes as text, "6" for IDYES and "7" for IDNO. Escape
// gives IDCANCEL where there is a Cancel button and IDOK where OK is the sole button. A style
// without icon bits must give NoIcon, as in the row with plain MB_OKCANCEL.
const BoxRow kBoxRows[] = {
    { "OkOnly", MB_OK | MB_ICONERROR, "1", IDOK, QMessageBox::Critical, 1 },
    { "OkOnlyEscape", MB_ICONINFORMATION, "escape", IDOK, QMessageBox::Information, 1 },
    { "OkCancelOk", MB_OKCANCEL | MB_ICONWARNING, "1", IDOK, QMessageBox::Warning, 2 },
    { "OkCancelCancel", MB_OKCANCEL | MB_ICONQUESTION, "2", IDCANCEL, QMessageBox::Question, 2 },
    { "OkCancelEscape", MB_OKCANCEL, "escape", IDCANCEL, QMessageBox::NoIcon, 2 },
    { "YesNoCancelYes", MB_YESNOCANCEL | MB_ICONQUESTION, "6", IDYES, QMessageBox::Question, 3 },
    { "YesNoCancelNo", MB_YESNOCANCEL, "7", IDNO, QMessageBox::NoIcon, 3 },
    { "YesNoCancelEscape", MB_YESNOCANCEL, "escape", IDCANCEL, QMessageBox::NoIcon, 3 },
    { "YesNoNo", MB_YESNO | MB_ICONWARNING, "7", IDNO, QMessageBox::Warning, 2 },
};

// The row name becomes part of the test name, so it must be unique in the table and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Styles, MessageBoxPortTest, ::testing::ValuesIn(kBoxRows),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(DialogFrameworkTest, AboutBox_ShowsNameVersionAndNotices)
{
    WhenModal([](QWidget* window) {
        EXPECT_EQ(window->windowTitle(), QStringLiteral("About VELLU"));
        EXPECT_EQ(FindControl<QLabel>(window, 1028)->text(), QStringLiteral("Vellu version 1.13"));
        auto* edit = FindControl<QPlainTextEdit>(window, 1025);
        EXPECT_TRUE(edit->isReadOnly());
        // The notices begin with the same version line as the label, so a new version changes both
        // expectations.
        QString notices = edit->toPlainText();
        EXPECT_TRUE(notices.startsWith(QStringLiteral("Vellu version 1.13")));
        for (const char* part : { "Copyright (C) the Vellu developers", "Oniguruma", "Expat",
                 "libgcrypt", "MD5", "Blowfish", "Qt", "Credits" })
            EXPECT_TRUE(notices.contains(QLatin1String(part))) << part;
        // Paragraphs are single lines: the box wraps them once, to its width.
        for (const QString& paragraph : notices.split(QStringLiteral("\n\n")))
            EXPECT_FALSE(paragraph.trimmed().contains(u'\n')) << paragraph.toStdString();
        EXPECT_EQ(edit->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        // One Close button; the box is modal, with the program's modal flag raised.
        QList<QPushButton*> buttons = window->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0]->text(), QStringLiteral("Close"));
        EXPECT_TRUE(IsModalUiActive());
        buttons[0]->click();
    });
    // Returns once the Close button has been clicked, so the second box below opens on its own.
    ShowAboutBox(nullptr);
    // Escape closes it too.
    WhenModal([](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    ShowAboutBox(nullptr);
}

// Failed comparisons print their values this way, so a wrong title or list in the tests above is
// reported as readable text.
TEST(QtPrintingTest, QStringsAndTheirListsPrintAsText)
{
    EXPECT_EQ(::testing::PrintToString(QStringLiteral("C059")), "\"C059\"");
    EXPECT_EQ(::testing::PrintToString(QStringList { QStringLiteral("a"), QStringLiteral("b c") }),
        "{ \"a\", \"b c\" }");
}

} // namespace
