// SPDX-License-Identifier: GPL-3.0-or-later
// The property sheet framework with pages that record what the sheet asks of them.
#include <QCheckBox>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "ModalDriver.h"
#include "platform/Ports.h"
#include "support/TestEnvironment.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtText.h"
#include "ui/settings/PropertySheet.h"

namespace {

// A page with one edit field (id 1500) whose Apply fails while `refuse` is set.
class RecordingPage : public PropertyPage
{
public:
    RecordingPage(int id, std::u16string_view title)
        : PropertyPage(id, title)
    { }

    void BuildTemplate(QWidget& page) override
    {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(MakeControl<QLineEdit>(&page, 1500));
        layout->addWidget(MakeControl<QCheckBox>(&page, 1501));
    }
    void Init(QWidget& page) override
    {
        ++inits;
        // Fills the edit from value, so an Apply without any typing stores the same text back.
        FindControl<QLineEdit>(&page, 1500)->setText(QString::fromStdU16String(value));
    }
    bool OnCommand(QWidget&, int controlId, int code, QWidget*) override
    {
        if (controlId == 1501 && code == BN_CLICKED)
            ++checkClicks;
        return true;
    }
    bool Apply(QWidget& page) override
    {
        // Counted before the refusal check, so refused calls are included in applies.
        ++applies;
        if (refuse)
            return false;
        // Only a successful Apply reaches this line, which makes value the record of what the
        // sheet has committed.
        value = FindControl<QLineEdit>(&page, 1500)->text().toStdU16String();
        return true;
    }
    void OnReset(QWidget&) override { ++resets; }

    int inits = 0, applies = 0, resets = 0, checkClicks = 0;
    bool refuse = false;
    std::u16string value = u"start";
};

// Run blocks until the sheet closes, so each test queues its OnNextModal step first and reads the
// page counters afterwards. The pages are members and outlive the sheet, and env is declared
// before them so that it is built first and destroyed last.
class PropertySheetTest : public ::testing::Test
{
protected:
    int Run(size_t startPage = 0)
    {
        PropertyPage* pages[] = { &first, &second, &third };
        return RunPropertySheet(nullptr, pages, 3, 101, u"Caption", startPage);
    }

    TestEnvironment env;
    RecordingPage first { 2001, u"One" }, second { 2002, u"Two" }, third { 2003, u"Three" };
};

TEST_F(PropertySheetTest, PageNeverOpened_GetsNeitherInitNorApply)
{
    OnNextModal([](QWidget* sheet) {
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Caption"));
        EXPECT_TRUE(IsModalUiActive());
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(first.inits, 1);
    EXPECT_GE(first.applies, 1);
    // No counter can go below zero, so a sum of 0 proves that all four are 0.
    EXPECT_EQ(second.inits + second.applies + third.inits + third.applies, 0);
}

TEST_F(PropertySheetTest, LeavingAPage_AppliesItAndShowsTheOtherOnce)
{
    OnNextModal([this](QWidget* sheet) {
        TypeInto(SheetPage(sheet, 2001), 1500, QStringLiteral("typed"));
        // Tab indexes start at 0, so this leaves page 2001 for page 2003. The checks below run
        // before OK, which shows that the switch itself did the Apply and the Init.
        ClickTab(sheet, 2);
        EXPECT_EQ(first.value, u"typed");
        EXPECT_EQ(third.inits, 1);
        ClickTab(sheet, 0);
        // A second visit has to reuse the page as it is, because another Init would overwrite its
        // edit with value.
        ClickTab(sheet, 2);
        EXPECT_EQ(third.inits, 1);
        ClickControl(SheetPage(sheet, 2003), 1501);
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
    EXPECT_EQ(third.checkClicks, 1);
    EXPECT_EQ(second.inits, 0);
}

TEST_F(PropertySheetTest, ApplyFails_KeepsThePageAndOkKeepsTheSheetOpen)
{
    first.refuse = true;
    OnNextModal([this](QWidget* sheet) {
        // The refused Apply vetoes the switch: the index stays 0 and the second page is not even
        // initialised.
        ClickTab(sheet, 1);
        EXPECT_EQ(SheetTabs(sheet)->currentIndex(), 0);
        EXPECT_EQ(second.inits, 0);
        ClickControl(sheet, IDOK);
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(SheetTabs(sheet)->currentIndex(), 0);
        // Cleared while the sheet is still open, since Run can return only after an OK that
        // succeeds.
        first.refuse = false;
        ClickControl(sheet, IDOK);
    });
    EXPECT_EQ(Run(), IDOK);
    // At least three calls: the tab click, the refused OK and the accepted OK.
    EXPECT_GE(first.applies, 3);
}

TEST_F(PropertySheetTest, CancelAfterSwitchingPages_KeepsWhatWasApplied)
{
    OnNextModal([](QWidget* sheet) {
        TypeInto(SheetPage(sheet, 2001), 1500, QStringLiteral("kept"));
        // The switch commits "kept", while the text typed next is still only in the second page's
        // edit when Cancel comes.
        ClickTab(sheet, 1);
        TypeInto(SheetPage(sheet, 2002), 1500, QStringLiteral("not applied"));
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(first.value, u"kept");
    EXPECT_EQ(second.value, u"start");
    // Opened pages are reset even if they were applied before, and the reset does not take back
    // the applied value. The third page was never opened and hears nothing.
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(second.resets, 1);
    EXPECT_EQ(third.resets, 0);
}

TEST_F(PropertySheetTest, Escape_CancelsTheSheet)
{
    OnNextModal([](QWidget* sheet) { QTest::keyClick(sheet, Qt::Key_Escape); });
    EXPECT_EQ(Run(), IDCANCEL);
    EXPECT_EQ(first.resets, 1);
    EXPECT_EQ(first.applies, 0);
}

TEST_F(PropertySheetTest, StartPage_IsTheFirstShown)
{
    OnNextModal([](QWidget* sheet) {
        EXPECT_EQ(SheetTabs(sheet)->currentIndex(), 1);
        EXPECT_EQ(SheetTabs(sheet)->tabText(1), QStringLiteral("Two"));
        ClickControl(sheet, IDCANCEL);
    });
    EXPECT_EQ(Run(1), IDCANCEL);
    EXPECT_EQ(first.inits, 0);
    EXPECT_EQ(second.inits, 1);
}

TEST_F(PropertySheetTest, NoPages_ShowsNothingAndCountsAsCancel)
{
    // With a count of 0 the null page array must not be read. No modal step is queued, so nothing
    // would close a sheet that opened.
    EXPECT_EQ(RunPropertySheet(nullptr, nullptr, 0, 101, u"Caption", 0), IDCANCEL);
}

} // namespace
