// SPDX-License-Identifier: GPL-3.0-or-later
// The first start without settings: the sheet comes before anything else.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "platform/Ports.h"
#include "platform/Registry.h"
#include "settings/Property.h"
#include "SettingsFrameFixture.h"
#include "store/Repository.h"
#include "ui/common/QtText.h"
#include "ui/panes/MemoSelectView.h"

namespace {

// Starts the frame with settings missing or incomplete and checks that the settings sheet comes up
// first, and that it stays away once the settings are complete. Start does not return while the
// modal sheet is open, so each handler that works on the sheet is queued with OnNextModal before
// the call. The handler closes the sheet with IDOK or IDCANCEL, and that choice decides whether
// Start returns true or false. What the handler sees is kept in locals captured by reference and
// checked after Start returns.
class FirstStartTest : public SettingsFrameFixture
{
};

TEST_F(FirstStartTest, EmptyRegistry_CancelEndsWithExitCodeOne)
{
    // Both flags start with the value the test must not end with, so a handler that never ran
    // would fail the checks below.
    bool storeOpenWhileShown = true;
    bool modalFlagWhileShown = false;
    OnNextModal([&](QWidget* sheet) {
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Property"));
        storeOpenWhileShown = Repository::Instance().IsOpen();
        EXPECT_FALSE(Frame().isVisible());
        modalFlagWhileShown = IsModalUiActive();
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_FALSE(Start());
    EXPECT_FALSE(storeOpenWhileShown);
    EXPECT_TRUE(modalFlagWhileShown);
    EXPECT_TRUE(Frame().HasQuit());
    EXPECT_EQ(Frame().QuitCode(), 1);
    EXPECT_FALSE(ModalStepPending());
}

TEST_F(FirstStartTest, OkGoesOnWithTheChosenRootAndTheNextStartHasNoSheet)
{
    env.WriteHostFile("first.txt", "first\r\n");
    OnNextModal([&](QWidget* sheet) {
        TypeInto(SheetPage(sheet, 106), 1002, ToQString(env.DeviceRoot()));
        ClickControl(sheet, IDOK);
    });
    ASSERT_TRUE(Start());
    EXPECT_FALSE(Frame().HasQuit());
    EXPECT_EQ(Repository::Instance().RootFolder(), env.DeviceRoot());
    EXPECT_NE(Frame().TreeView().GetItemFromURI(u"vellu://default/first.txt"), nullptr);
    // The frame goes away so that the second Start has to work from what the first one stored.
    CloseFrame();

    // Any dialog now would be a second first-run sheet.
    bool sheetShown = false;
    // An unexpected sheet would keep Start from returning. The timer also fires inside a modal
    // event loop, so it can note the dialog and close it, and the test fails instead of hanging.
    QTimer guard;
    guard.setInterval(5);
    QObject::connect(&guard, &QTimer::timeout, [&sheetShown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            sheetShown = true;
            dialog->done(IDOK);
        }
    });
    guard.start();
    ASSERT_TRUE(Start());
    guard.stop();
    EXPECT_FALSE(sheetShown);
    EXPECT_FALSE(Frame().HasQuit());
    EXPECT_TRUE(Property::Instance().IsComplete());
    EXPECT_TRUE(boxes.Calls().empty());
}

TEST_F(FirstStartTest, MissingTimeOut_OpensTheSheetToo)
{
    Property& property = Property::Instance();
    property.rootFolder = env.DeviceRoot();
    property.passTimeOut = 5;
    // A complete set is saved first and then a single value is deleted, so only that gap can bring
    // up the sheet.
    ASSERT_TRUE(property.Save());
    {
        RegistryKey key;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.DeleteValue(u"PassTimeOut"));
    }
    bool shown = false;
    OnNextModal([&](QWidget* sheet) {
        shown = true;
        ClickControl(sheet, IDOK);
    });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(shown);
    EXPECT_EQ(Property::Instance().passTimeOut, 5u);
}

TEST_F(FirstStartTest, Sheet_OpensWithTheRootFolderFieldFocusedAndSelected)
{
    QString focused, selected, shown;
    OnNextModal([&](QWidget* sheet) {
        // Focus and selection settle in the event loop, so it runs for a moment before they are
        // read.
        QTest::qWait(20);
        auto* combo = FindControl<QComboBox>(SheetPage(sheet, 106), 1002);
        ASSERT_NE(combo, nullptr);
        shown = combo->currentText();
        // An editable combo box may hold the focus itself or through its line edit, and both count
        // as the root field. Any other widget leaves its object name for the failure message.
        if (QWidget* focus = QApplication::focusWidget())
            focused = focus == combo || focus == combo->lineEdit() ? QStringLiteral("root")
                                                                   : focus->objectName();
        selected = combo->lineEdit()->selectedText();
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_FALSE(Start());
    EXPECT_EQ(focused, QStringLiteral("root"));
    // Without this check, two empty strings would pass the comparison below.
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_EQ(selected, shown);
}

} // namespace
