// SPDX-License-Identifier: GPL-3.0-or-later
// The window with the keyboard alone and with a screen reader: every menu entry has a
// mnemonic, Tab walks each dialog in reading order, and the tree, the editor and every
// field carry a name.
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "apps/vellu/UiExtensions.h"
#include "ModalDriver.h"
#include "settings/Property.h"
#include "SettingsFrameFixture.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/panes/MemoDetailsView.h"
#include "ui/panes/MemoEditor.h"
#include "ui/panes/MemoSelectView.h"

namespace {

// Names a widget as class#objectName so that a failed comparison prints readable lists. Two
// controls of one class without object names give the same string, so a swap between those two
// does not show up in a comparison of these strings.
QString Describe(const QWidget* widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
}

// Where Tab goes from the first control on: the controls of `order`, as the focus
// chain visits them.
QList<QWidget*> TabChain(const QList<QWidget*>& order)
{
    // Starts at the first control of `order` and follows the focus chain round once. Widgets that
    // are not in `order` are passed over, and one that is missing from the chain is missing from
    // the result too, which makes the lists differ in length.
    QList<QWidget*> chain;
    if (order.isEmpty())
        return chain;
    QWidget* at = order.front();
    // The focus chain is a ring, so the walk normally ends on coming back to the first control.
    // The limit of 1000 steps ends it if that control is never met again.
    for (int steps = 0; steps < 1000; ++steps) {
        if (order.contains(at) && !chain.contains(at))
            chain.append(at);
        at = at->nextInFocusChain();
        if (at == order.front())
            break;
    }
    return chain;
}

// Controls whose content says nothing about their purpose, so they need an accessible name.
// Read-only ones count as well. Buttons and check boxes are left out, since they carry their own
// text.
bool IsField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QComboBox*>(widget)
        || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget);
}

// Tab follows the reading order and every field has a name a screen reader can say.
void ExpectKeyboardAccess(QWidget* window, const char* what)
{
    SCOPED_TRACE(what);
    // Lets the events queued by showing the window or changing its page run before the order is
    // read.
    PumpEvents();
    QList<QWidget*> order = ReadingOrder(*window);
    // With an empty order both lists would be empty and the comparison below would pass without
    // having checked anything. The assertion leaves this helper only; the calling step goes on and
    // still closes its dialog.
    ASSERT_FALSE(order.isEmpty());
    QList<QWidget*> chain = TabChain(order);
    QStringList expected, actual;
    for (QWidget* widget : order)
        expected << Describe(widget);
    for (QWidget* widget : chain)
        actual << Describe(widget);
    // Compares the descriptions rather than the pointers, so a failure shows which controls are
    // out of place.
    EXPECT_EQ(actual, expected);
    for (QWidget* widget : order) {
        if (IsField(widget)) {
            EXPECT_FALSE(widget->accessibleName().isEmpty()) << Describe(widget).toStdString();
        }
    }
}

// Each entry of a menu has a mnemonic, and no two entries share one.
void ExpectMnemonics(const QMenu& menu, const QString& where)
{
    // The set belongs to one menu. A submenu gets its own through the recursion, so a letter may
    // be used again one level down.
    QSet<QChar> used;
    for (QAction* action : menu.actions()) {
        // Bookmarks are note headlines, shown as written.
        if (action->isSeparator() || action->objectName().toInt() >= cmd::FirstBookmark)
            continue;
        // The text after a tab is the shortcut shown at the right edge and takes no part in the
        // mnemonic.
        QString text = action->text().section(u'\t', 0, 0);
        qsizetype amp = text.indexOf(u'&');
        // A doubled ampersand stands for a literal one, so pairs are skipped. In "A && &B" the
        // first hit is at 2 and is followed by another, the search goes on from 4 and stops at 5,
        // and the mnemonic is B.
        while (amp >= 0 && amp + 1 < text.size() && text[amp + 1] == u'&')
            amp = text.indexOf(u'&', amp + 2);
        // Fails when there is no single ampersand or when it is the last character, which also
        // keeps the index below in range. It ends the check of this menu at the first such entry.
        ASSERT_TRUE(amp >= 0 && amp + 1 < text.size())
            << where.toStdString() << ": " << text.toStdString();
        // Mnemonics ignore case, so "&Find" and "re&fresh" would clash on f.
        QChar key = text[amp + 1].toLower();
        EXPECT_FALSE(used.contains(key)) << where.toStdString() << ": " << text.toStdString();
        used.insert(key);
        if (action->menu())
            ExpectMnemonics(*action->menu(), where + u'/' + text);
    }
}

// Gives these tests a suite name of their own and serves as the base of DialogKeyboardTest below.
class KeyboardAccessTest : public SettingsFrameFixture
{
};

TEST(KeyboardOrder, ControlsMadeOutOfOrder_AreVisitedInReadingOrderAndNamedByTheirLabels)
{
    QDialog dialog;
    auto* layout = new QGridLayout(&dialog);
    // Made in the order OK, second, first, unlabelled, while the grid rows below place them as
    // first, second, unlabelled, OK. Without InstallReadingOrder, Tab would follow the order of
    // creation.
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    auto* second = new QLineEdit(&dialog);
    auto* secondLabel = new QLabel(QStringLiteral("&Second:"), &dialog);
    auto* first = new QComboBox(&dialog);
    first->setEditable(true);
    auto* firstLabel = new QLabel(QStringLiteral("&First:"), &dialog);
    auto* unlabelled = new QLineEdit(&dialog);
    // A name set by hand must survive InstallReadingOrder, which is checked at the end.
    unlabelled->setAccessibleName(QStringLiteral("Own name"));
    layout->addWidget(firstLabel, 0, 0);
    layout->addWidget(first, 0, 1);
    layout->addWidget(secondLabel, 1, 0);
    layout->addWidget(second, 1, 1);
    layout->addWidget(unlabelled, 2, 1);
    layout->addWidget(ok, 3, 1);
    InstallReadingOrder(dialog);
    dialog.show();
    PumpEvents();
    EXPECT_EQ(ReadingOrder(dialog), (QList<QWidget*> { first, second, unlabelled, ok }));
    EXPECT_EQ(TabChain(ReadingOrder(dialog)), (QList<QWidget*> { first, second, unlabelled, ok }));
    // The name is the label's text without its mnemonic mark and colon: "&First:" becomes "First".
    EXPECT_EQ(first->accessibleName(), QStringLiteral("First"));
    EXPECT_EQ(second->accessibleName(), QStringLiteral("Second"));
    EXPECT_EQ(unlabelled->accessibleName(), QStringLiteral("Own name"));
    // The test sets no buddy itself, so the link between label and field comes from
    // InstallReadingOrder.
    EXPECT_EQ(firstLabel->buddy(), first);
    EXPECT_EQ(secondLabel->buddy(), second);
}

TEST_F(KeyboardAccessTest, EveryMenuEntry_HasItsOwnMnemonic)
{
    StartWithSettings();
    QMenuBar* bar = Frame().Bars().MenuBar();
    ASSERT_NE(bar, nullptr);
    // Gathers the entries of the bar in a plain menu so that one recursive check covers the bar
    // and the menus below it. Adding an existing action does not transfer its ownership, so the
    // bar keeps its entries when `top` goes away.
    QMenu top;
    for (QAction* action : bar->actions())
        top.addAction(action);
    ExpectMnemonics(top, QStringLiteral("menu bar"));
    MemoSelectView& tree = Frame().TreeView();
    std::unique_ptr<QMenu> context = tree.BuildContextMenu(tree.RootItem());
    ASSERT_NE(context, nullptr);
    ExpectMnemonics(*context, QStringLiteral("tree context menu"));
}

TEST_F(KeyboardAccessTest, TheTreeAndTheEditor_HaveNames)
{
    StartWithSettings();
    EXPECT_FALSE(Frame().TreeView().accessibleName().isEmpty());
    MemoEditor* editor = Frame().DetailView().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->accessibleName().isEmpty());
}

TEST_F(KeyboardAccessTest, EveryPageOfTheOptions_TabsInReadingOrder)
{
    StartWithSettings();
    // Registered before the command, because the command stays in the sheet's event loop until the
    // step has closed it.
    OnNextModal([&](QWidget* sheet) {
        QTabBar* tabs = SheetTabs(sheet);
        for (int i = 0; i < tabs->count(); ++i) {
            ClickTab(sheet, i);
            ExpectKeyboardAccess(sheet, tabs->tabText(i).toLatin1().constData());
        }
        ClickControl(sheet, IDCANCEL);
    });
    Frame().OnCommand(cmd::Options);
    PumpEvents();
}

// One dialog and the command that opens it. The name serves as the trace text and as the suffix of
// the test name, so it must be made of letters, digits or underscores.
struct DialogCommand
{
    const char* name;
    CommandId command;
};

class DialogKeyboardTest : public KeyboardAccessTest,
                           public ::testing::WithParamInterface<DialogCommand>
{
};

TEST_P(DialogKeyboardTest, TabsInReadingOrderAndNamesItsFields)
{
    StartWithSettings();
    // Find, the quick filter and the virtual folders are the window's extensions.
    FrameExtensions extensions;
    // Installed before the command is sent, since some of the commands listed below are served by
    // these extensions.
    InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
    Frame().SetExtensions(std::move(extensions));
    // Set by the step. PumpEvents is over long before OnNextModal gives up waiting, so this flag
    // is what reports a command that opened nothing.
    bool shown = false;
    OnNextModal([&](QWidget* dialog) {
        shown = true;
        ExpectKeyboardAccess(dialog, GetParam().name);
        ClickControl(dialog, IDCANCEL);
    });
    Frame().OnCommand(GetParam().command);
    PumpEvents();
    EXPECT_TRUE(shown);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, DialogKeyboardTest,
    ::testing::Values(DialogCommand { "NewFolder", cmd::NewFolder },
        DialogCommand { "EditBookmarks", cmd::EditBookmark }, DialogCommand { "Find", cmd::Find },
        DialogCommand { "QuickFilter", cmd::QuickFilter },
        DialogCommand { "VirtualFolders", cmd::VirtualFolder },
        DialogCommand { "About", cmd::About }),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
