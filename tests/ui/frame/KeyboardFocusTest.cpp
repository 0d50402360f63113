// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the window with the keyboard alone, under Fusion in a light and a dark
// palette: Tab (and the arrows inside a group of radio buttons) reaches every enabled
// control, and each control it reaches looks different while it holds the focus.
#include "FrameFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTabBar>
#include <QTextEdit>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string_view>

#include "apps/vellu/UiExtensions.h"
#include "crypt/PasswordManager.h"
#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "platform/MessageBox.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"
#include "ui/common/DialogBase.h"
#include "ui/common/QtMessageBox.h"
#include "ui/common/QtText.h"
#include "ui/crypt/PasswordDialog.h"
#include "ui/settings/ModalDriver.h"
#include "ui/vfolder/FilterDialogs.h"
#include "vfolder/VFManager.h"

namespace {

QString Describe(const QWidget* widget)
{
    QString text
        = QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
    if (!widget->accessibleName().isEmpty())
        text += QStringLiteral(" \"") + widget->accessibleName() + u'"';
    if (auto* button = qobject_cast<const QAbstractButton*>(widget);
        button && !button->text().isEmpty())
        text += QStringLiteral(" \"") + button->text() + u'"';
    return text;
}

// Parts of a composite control (a combo box's field, a line edit's clear button, a tab
// bar's scroll arrows, a list's viewport) are reached through that control.
bool InsideComposite(const QWidget* widget, const QWidget& window)
{
    for (const QWidget* at = widget->parentWidget(); at && at != &window; at = at->parentWidget())
        if (qobject_cast<const QComboBox*>(at) || qobject_cast<const QAbstractSpinBox*>(at)
            || qobject_cast<const QAbstractScrollArea*>(at) || qobject_cast<const QLineEdit*>(at)
            || qobject_cast<const QTabBar*>(at))
            return true;
    return false;
}

bool IsInteractive(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget)
        || qobject_cast<const QAbstractSlider*>(widget);
}

// The enabled controls a person may want to reach in `window` as it is now.
QList<QWidget*> Controls(QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (widget->isVisibleTo(&window) && widget->isEnabled() && IsInteractive(widget)
            && !InsideComposite(widget, window))
            controls << (widget->focusProxy() ? widget->focusProxy() : widget);
    return controls;
}

void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The control and a little around it, as the window shows it.
QImage Around(QWidget* control)
{
    QWidget* window = control->window();
    QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    return window->grab(area.adjusted(-3, -3, 3, 3)).toImage();
}

QWidget* Focus()
{
    return QApplication::focusWidget();
}

// A key to the focused control; the focus it leaves to.
QWidget* Press(Qt::Key key)
{
    QWidget* at = Focus();
    if (!at)
        return nullptr;
    QTest::keyClick(at, key);
    Pump();
    return Focus();
}

struct Findings
{
    QStringList unseen; // reached, but the focus on it does not show
    QStringList unreached; // enabled, but neither Tab nor the arrows get there
};

// Walks the window's focus chain with Tab from its focused control round to it again.
void WalkWithTab(QWidget& window, const QString& where, Findings& findings)
{
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window, 2000);
    Pump();
    if (!Focus() || Focus()->window() != &window) {
        findings.unreached << where + QStringLiteral(": nothing has the focus");
        return;
    }
    // The first Tab marks the window as driven by the keyboard, as a person's first key does.
    Press(Qt::Key_Tab);
    QWidget* start = Focus();
    QList<QWidget*> reached;
    for (int step = 0; step < 200 && Focus(); ++step) {
        QWidget* at = Focus();
        QImage focused = Around(at);
        QWidget* next = Press(Qt::Key_Tab);
        if (next == at && Controls(window) == QList<QWidget*> { at }) {
            // The only control keeps the focus; without it, it must look otherwise.
            at->clearFocus();
            Pump();
            if (Around(at) == focused)
                findings.unseen << where + u':' + Describe(at);
            reached << at;
            break;
        }
        if (!next || next == at || next->window() != &window) {
            findings.unreached << where + QStringLiteral(": Tab stops at ") + Describe(at);
            break;
        }
        if (Around(at) == focused)
            findings.unseen << where + u':' + Describe(at);
        reached << at;
        if (next == start || reached.contains(next))
            break;
    }

    // A group of radio buttons is one stop: the arrows move within it.
    QList<QWidget*> viaArrows;
    for (QWidget* widget : reached) {
        auto* radio = qobject_cast<QRadioButton*>(widget);
        if (!radio || !radio->autoExclusive())
            continue;
        QAbstractButton* wasChecked = nullptr;
        for (auto* sibling : radio->parentWidget()->findChildren<QRadioButton*>(
                 QString(), Qt::FindDirectChildrenOnly))
            if (sibling->isChecked())
                wasChecked = sibling;
        // Down from the stop, then Up from it: the group's ends may lie on either side.
        for (Qt::Key key : { Qt::Key_Down, Qt::Key_Up }) {
            radio->setFocus(Qt::TabFocusReason);
            Pump();
            for (int step = 0; step < 20; ++step) {
                QWidget* at = Focus();
                QWidget* next = Press(key);
                if (!next || next == at || next == radio || reached.contains(next)
                    || viaArrows.contains(next))
                    break;
                // Its focus shows, as the Tab walk checks for the others.
                QImage focused = Around(next);
                next->clearFocus();
                Pump();
                if (Around(next) == focused)
                    findings.unseen << where + u':' + Describe(next);
                next->setFocus(Qt::TabFocusReason);
                Pump();
                viaArrows << next;
            }
        }
        if (wasChecked && !wasChecked->isChecked())
            wasChecked->click();
        Pump();
    }

    for (QWidget* control : Controls(window))
        if (!reached.contains(control) && !viaArrows.contains(control))
            findings.unreached << where + u':' + Describe(control);
}

// Each page of a sheet in turn, else the window as it is.
Findings Walk(QWidget& window)
{
    Findings findings;
    QTabBar* tabs = window.findChild<QTabBar*>();
    if (!tabs) {
        WalkWithTab(window, window.windowTitle(), findings);
        return findings;
    }
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        Pump();
        tabs->setFocus(Qt::TabFocusReason);
        WalkWithTab(window, window.windowTitle() + u'/' + tabs->tabText(i), findings);
    }
    return findings;
}

void Close(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(IDCANCEL);
    Pump();
}

QPalette DarkPalette()
{
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xe8, 0xe8, 0xe8);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

class KeyboardFocusTest;

struct DialogRow
{
    const char* name;
    // Opens the dialog (the walk runs on the next modal window and closes it).
    std::function<void(KeyboardFocusTest&)> open;
};

void PrintTo(const DialogRow& row, std::ostream* out)
{
    *out << row.name;
}

class KeyboardFocusTest : public FrameFixture,
                          public ::testing::WithParamInterface<std::tuple<DialogRow, bool>>
{
public:
    void SetUp() override
    {
        FrameFixture::SetUp();
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        m_flash = QApplication::cursorFlashTime();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(
            std::get<1>(GetParam()) ? DarkPalette() : QApplication::style()->standardPalette());
        // A blinking caret would make two pictures of one focused field differ.
        QApplication::setCursorFlashTime(0);
    }
    void TearDown() override
    {
        FrameFixture::TearDown();
        QApplication::setCursorFlashTime(m_flash);
        QApplication::setStyle(QStyleFactory::create(m_style));
        QApplication::setPalette(m_palette);
    }

    void Start()
    {
        env.WriteHostFile("Work/plan.txt", "plan\r\n");
        StartFrame();
        FrameExtensions extensions;
        InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
        Frame().SetExtensions(std::move(extensions));
        Frame().show();
        Pump();
    }
    // A first start without settings, whose sheet is walked (and cancelled).
    void WalkFirstRunSheet()
    {
        // The sheet offers the default root folder, which a person's home already has.
        std::filesystem::create_directories(HostDocumentsFolder() + "/VelluRoot");
        Property::Instance().ResetForTests();
        Repository::Instance().ResetForTests();
        m_frame = std::make_unique<MainFrame>(services.Frame());
        FrameExtensions extensions;
        InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
        m_frame->SetExtensions(std::move(extensions));
        WalkNext();
        EXPECT_FALSE(m_frame->Create(u"Vellu", false));
    }
    using FrameFixture::Frame;

    // The walk on the next modal window other than `current`, which it then closes.
    void WalkNext(QWidget* current = nullptr)
    {
        OnNextModal(
            [this](QWidget* modal) {
                m_findings.push_back(Walk(*modal));
                ++m_walked;
                Close(modal);
            },
            current);
    }
    // Opens an outer dialog and, from it, the one to walk.
    void WalkNested(std::function<void(QWidget* outer)> openInner)
    {
        OnNextModal([this, openInner](QWidget* outer) {
            WalkNext(outer);
            openInner(outer);
            Pump();
            Close(outer);
        });
    }

    std::vector<Findings> m_findings;
    int m_walked = 0;

private:
    QString m_style;
    QPalette m_palette;
    int m_flash = 0;
};

void Command(KeyboardFocusTest& test, CommandId id)
{
    test.WalkNext();
    test.Frame().OnCommand(id);
}

void MessageBoxOf(KeyboardFocusTest& test, unsigned message, uint32_t style)
{
    test.WalkNext();
    (void)ShowQtMessageBox(nullptr, MessageView(message), u"Vellu", style);
}

const DialogRow kDialogs[] = {
    { "FirstRun", [](KeyboardFocusTest& t) { t.WalkFirstRunSheet(); } },
    { "Options", [](KeyboardFocusTest& t) { Command(t, cmd::Options); } },
    { "FolderChooser",
        [](KeyboardFocusTest& t) {
            t.WalkNested([](QWidget* sheet) { ClickControl(SheetPage(sheet, 106), 1003); });
            t.Frame().OnCommand(cmd::Options);
        } },
    { "Find", [](KeyboardFocusTest& t) { Command(t, cmd::Find); } },
    { "QuickFilter", [](KeyboardFocusTest& t) { Command(t, cmd::QuickFilter); } },
    { "VirtualFolders", [](KeyboardFocusTest& t) { Command(t, cmd::VirtualFolder); } },
    { "FilterSettings",
        [](KeyboardFocusTest& t) {
            VFManager& manager = *t.Frame().VirtualFolders();
            ASSERT_NE(manager.CreateGrepFolder(u"", u"plan", false, false, false, false), nullptr);
            t.WalkNested([](QWidget* dialog) {
                auto* list = FindControl<QTreeWidget>(dialog, 1041);
                ASSERT_NE(list, nullptr);
                ASSERT_GT(list->topLevelItemCount(), 0);
                QRect rect = list->visualItemRect(list->topLevelItem(0));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
                QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
            });
            t.Frame().OnCommand(cmd::VirtualFolder);
        } },
    { "FindFilter",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            FindFilterValues values;
            (void)ShowFindFilterDialog(&t.Frame(), values);
        } },
    { "NumberFilter",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            int32_t number = 10;
            (void)ShowNumberFilterDialog(&t.Frame(), number);
        } },
    { "TimestampFilter",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            TimestampFilterValues values;
            (void)ShowTimestampFilterDialog(&t.Frame(), values);
        } },
    { "SortFilter",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            int32_t function = 0;
            (void)ShowSortFilterDialog(&t.Frame(), function);
        } },
    { "NewFolder", [](KeyboardFocusTest& t) { Command(t, cmd::NewFolder); } },
    { "EditBookmarks", [](KeyboardFocusTest& t) { Command(t, cmd::EditBookmark); } },
    { "About", [](KeyboardFocusTest& t) { Command(t, cmd::About); } },
    { "Password",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            PasswordDialog dialog(false);
            (void)RunDialog(dialog, kPasswordDialogId, &t.Frame());
        } },
    { "NewPassword",
        [](KeyboardFocusTest& t) {
            t.WalkNext();
            PasswordDialog dialog(true);
            (void)RunDialog(dialog, kPasswordDialogId, &t.Frame());
        } },
    { "SaveQuestion",
        [](KeyboardFocusTest& t) {
            MessageBoxOf(t, kMsgSaveChangesQuestion, MB_YESNOCANCEL | MB_ICONQUESTION);
        } },
    { "OutsideChange",
        [](KeyboardFocusTest& t) {
            MessageBoxOf(t, kMsgDiskChanged, MB_KEEPOVERWRITERELOAD | MB_ICONWARNING);
        } },
    { "OutsideDelete",
        [](KeyboardFocusTest& t) {
            MessageBoxOf(t, kMsgDiskVanished, MB_KEEPBOTHCANCEL | MB_ICONWARNING);
        } },
    { "NoTrash",
        [](KeyboardFocusTest& t) { MessageBoxOf(t, kMsgNoTrash, MB_OKCANCEL | MB_ICONWARNING); } },
    { "YesNo",
        [](KeyboardFocusTest& t) {
            MessageBoxOf(t, kMsgCodePageLoses, MB_YESNO | MB_ICONWARNING);
        } },
    { "Error",
        [](KeyboardFocusTest& t) { MessageBoxOf(t, kMsgSaveFailed, MB_OK | MB_ICONERROR); } },
};

TEST_P(KeyboardFocusTest, TabReachesEveryControlAndItsFocusShows)
{
    const DialogRow& row = std::get<0>(GetParam());
    if (std::string_view(row.name) != "FirstRun")
        Start();
    row.open(*this);
    Pump();
    EXPECT_FALSE(ModalStepPending());
    EXPECT_GE(m_walked, 1);
    QStringList unseen, unreached;
    for (const Findings& findings : m_findings) {
        unseen << findings.unseen;
        unreached << findings.unreached;
    }
    EXPECT_TRUE(unseen.isEmpty()) << "focus not shown:\n" << unseen.join(u'\n').toStdString();
    EXPECT_TRUE(unreached.isEmpty()) << "not reached:\n" << unreached.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, KeyboardFocusTest,
    ::testing::Combine(::testing::ValuesIn(kDialogs), ::testing::Bool()), [](const auto& row) {
        return std::string(std::get<0>(row.param).name)
            + (std::get<1>(row.param) ? "_Dark" : "_Light");
    });

} // namespace
