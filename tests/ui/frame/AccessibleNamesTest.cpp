// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds: every control a person can reach, in the main window and in
// the dialogs, has a name, and menu items carry their keys as key bindings, not in the name.
#include "FrameFixture.h"

#include <QAccessible>
#include <QMap>
#include <QStackedWidget>
#include <QTabBar>

#include "apps/vellu/UiExtensions.h"
#include "settings/Property.h"
#include "store/Repository.h"
#include "ui/common/CommandIds.h"
#include "ui/settings/ModalDriver.h"

namespace {

bool IsInteractive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Tree:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::ToolBar:
    case QAccessible::ColumnHeader:
        return true;
    default:
        return false;
    }
}

// A name a person could not use: none, only punctuation, a bare number, or a shortcut
// folded into it.
bool IsUselessName(const QString& name)
{
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || name.contains(u'\t'))
        return true;
    bool number = false;
    (void)trimmed.toInt(&number);
    if (number)
        return true;
    for (QChar c : trimmed)
        if (c.isLetter())
            return false;
    return true;
}

// On Linux Qt names a combo box by its value; a screen reader names it by the label it is
// labelled by (the label's buddy), as it does for any control with such a label.
QString NameOf(QAccessibleInterface* node)
{
    QString name = node->text(QAccessible::Name);
    if (node->role() != QAccessible::ComboBox && !IsUselessName(name))
        return name;
    for (const auto& [label, relation] : node->relations(QAccessible::Label)) {
        QString text = label->text(QAccessible::Name);
        text.remove(u'&');
        if (!IsUselessName(text))
            return text;
    }
    return node->role() == QAccessible::ComboBox ? QString() : name;
}

void Walk(QAccessibleInterface* node, const QString& path, QStringList& problems, int depth = 0)
{
    if (!node || !node->isValid() || depth > 40)
        return;
    QAccessible::State state = node->state();
    if (state.invisible)
        return;
    QAccessible::Role role = node->role();
    QString name = NameOf(node);
    QString here = path + u'/' + QString::number(int(role), 16) + u':' + name;
    if (IsInteractive(role) && IsUselessName(name)) {
        QObject* object = node->object();
        problems << here + QStringLiteral(" (") + (object ? object->objectName() : QString())
                + QStringLiteral(")");
    }
    // A list's or tree's rows are the user's data, named by it.
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), here, problems, depth + 1);
}

QStringList NamelessControls(QWidget& window)
{
    QStringList problems;
    Walk(QAccessible::queryAccessibleInterface(&window), QString(), problems);
    return problems;
}

// Every interactive control of the window by role and name, the hidden ones too (a pane
// that swaps two controls in one place shows either), menus' items each under their menu.
void Collect(QAccessibleInterface* node, const QString& menu, QMap<QString, int>& seen, int depth)
{
    if (!node || !node->isValid() || depth > 40)
        return;
    // A sheet's other pages are met one at a time.
    auto* widget = qobject_cast<QWidget*>(node->object());
    if (widget && !widget->isVisible() && qobject_cast<QStackedWidget*>(widget->parentWidget()))
        return;
    QAccessible::Role role = node->role();
    if (IsInteractive(role) && !IsUselessName(NameOf(node)))
        ++seen[menu + QString::number(int(role), 16) + u':' + NameOf(node)];
    if (role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table)
        return;
    QString inside = role == QAccessible::PopupMenu ? menu + NameOf(node) + u'/' : menu;
    for (int i = 0; i < node->childCount(); ++i)
        Collect(node->child(i), inside, seen, depth + 1);
}

// Two controls a screen reader announces alike cannot be told apart by ear.
QStringList SameNamedControls(QWidget& window)
{
    QMap<QString, int> seen;
    Collect(QAccessible::queryAccessibleInterface(&window), QString(), seen, 0);
    QStringList twice;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > 1)
            twice << it.key() + QStringLiteral(" x") + QString::number(it.value());
    return twice;
}

class AccessibleNamesTest : public FrameFixture
{
protected:
    // Opens the dialog of `command`, walks it (each page of a sheet), then closes it.
    QStringList DialogProblems(CommandId command)
    {
        QStringList problems;
        OnNextModal([&](QWidget* dialog) {
            if (QTabBar* tabs = dialog->findChild<QTabBar*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    tabs->setCurrentIndex(i);
                    PumpEvents();
                    for (const QString& problem :
                        NamelessControls(*dialog) + SameNamedControls(*dialog))
                        problems << tabs->tabText(i) + u':' + problem;
                }
            } else {
                problems << NamelessControls(*dialog) << SameNamedControls(*dialog);
            }
            dialog->close();
        });
        Frame().OnCommand(command);
        Pump();
        problems.removeDuplicates();
        return problems;
    }
};

TEST_F(AccessibleNamesTest, MainWindow_EveryReachableControlHasAName)
{
    env.WriteHostFile("Work/plan.txt", "plan\r\n");
    StartFrame();
    Frame().show();
    Pump();
    QStringList problems = NamelessControls(Frame());
    // Closed menus are hidden from the walk; their items are reached all the same.
    for (QMenu* menu : Bars().MenuBar()->findChildren<QMenu*>()) {
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(menu);
        for (int i = 0; node && i < node->childCount(); ++i) {
            QAccessibleInterface* item = node->child(i);
            if (item->role() == QAccessible::MenuItem
                && IsUselessName(item->text(QAccessible::Name)))
                problems << menu->title() + u'/' + item->text(QAccessible::Name);
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

TEST_F(AccessibleNamesTest, MainWindow_NoTwoControlsShareRoleAndName)
{
    env.WriteHostFile("Work/plan.txt", "plan\r\n");
    StartFrame();
    Frame().show();
    Pump();
    QStringList twice = SameNamedControls(Frame());
    EXPECT_TRUE(twice.isEmpty()) << twice.join(u'\n').toStdString();
}

TEST_F(AccessibleNamesTest, MenuItems_AreNamedWithoutTheirKeyWhichIsTheirKeyBinding)
{
    StartFrame();
    QAction* action = Bars().MenuAction(cmd::NewMemo);
    ASSERT_NE(action, nullptr);
    QMenu* menu = qobject_cast<QMenu*>(action->parent());
    ASSERT_NE(menu, nullptr);
    QAccessibleInterface* menuNode = QAccessible::queryAccessibleInterface(menu);
    ASSERT_NE(menuNode, nullptr);
    QAccessibleInterface* item = nullptr;
    for (int i = 0; i < menuNode->childCount() && !item; ++i)
        if (menuNode->child(i)->text(QAccessible::Name).startsWith(QStringLiteral("New")))
            item = menuNode->child(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(QAccessible::Name), QStringLiteral("New Memo"));
    EXPECT_EQ(item->text(QAccessible::Accelerator),
        QKeySequence(Qt::CTRL | Qt::Key_N).toString(QKeySequence::NativeText));
}

struct DialogRow
{
    const char* name;
    CommandId command;
};

class AccessibleDialogTest : public AccessibleNamesTest,
                             public ::testing::WithParamInterface<DialogRow>
{
};

TEST_P(AccessibleDialogTest, EveryReachableControlHasAName)
{
    env.WriteHostFile("Work/plan.txt", "plan\r\n");
    StartFrame();
    FrameExtensions extensions;
    InstallUiExtensions(extensions, Property::Instance(), Repository::Instance());
    Frame().SetExtensions(std::move(extensions));
    QStringList problems = DialogProblems(GetParam().command);
    EXPECT_FALSE(ModalStepPending());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

const DialogRow kDialogs[] = {
    { "Options", cmd::Options },
    { "Find", cmd::Find },
    { "QuickFilter", cmd::QuickFilter },
    { "VirtualFolders", cmd::VirtualFolder },
    { "EditBookmarks", cmd::EditBookmark },
    { "About", cmd::About },
};

INSTANTIATE_TEST_SUITE_P(Dialogs, AccessibleDialogTest, ::testing::ValuesIn(kDialogs),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
