// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/CommandBarManager.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "messages/MessageIds.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/PaletteColours.h"
#include "ui/common/QtText.h"
#include "ui/frame/StatusBar.h"
#include "ui/panes/TreeImages.h"

namespace {

// Builds the window's command row, a splitter with the menu bar and the tool bar, and a status
// bar, and keeps their states. Create() must run first. A click passes the command id to the
// dispatch function, and the same id is the key by which the enabling, checking and query methods
// find an item or button. Band widths go through m_bandStyle: ApplyBandLayout() stores them,
// PlaceBands() turns them into sizes once the row has a width, and GetBandLayout() returns them
// for keeping.
constexpr CommandId kSeparator = 0;

struct MenuItem
{
    CommandId id;
    unsigned message;
    // True makes the item checkable and ticks it from the start; items with false become checkable
    // only when CheckMenuItem() reaches them.
    bool checked;
};

struct ButtonEntry
{
    CommandId id; // kSeparator for a separator
    // The picture's name for ResourceIcon(); null for separators, which are handled before it is
    // read.
    const char* image;
    // The state at the start. The two find-again buttons begin disabled and wait for
    // EnableFindAgain().
    bool enabled;
};

// The button band: standard pictures first, then the program's own (date, two panes, find).
const ButtonEntry kButtons[20] = {
    { kSeparator, nullptr, true },
    { cmd::NewMemo, "new", true },
    { cmd::Save, "save", true },
    { kSeparator, nullptr, true },
    { cmd::Cut, "cut", true },
    { cmd::Copy, "copy", true },
    { cmd::Paste, "paste", true },
    { kSeparator, nullptr, true },
    { cmd::Delete, "delete", true },
    { kSeparator, nullptr, true },
    { cmd::InsertDate1, "date1", true },
    { cmd::InsertDate2, "date2", true },
    { kSeparator, nullptr, true },
    { cmd::TwoPanes, "twopanes", true },
    { kSeparator, nullptr, true },
    { cmd::Find, "find", true },
    { cmd::FindBackward, "find-backward", false },
    { cmd::FindForward, "find-forward", false },
    { cmd::LiveFilter, "live-filter", true },
    { kSeparator, nullptr, true },
};

// The commands whose button follows the menu item's enabled state.
bool ButtonFollowsMenu(CommandId id)
{
    // Buttons outside this list, such as Find and the dates, keep their state when EnableCommand()
    // changes the menu item; they need EnableButton().
    switch (id) {
    case cmd::NewMemo:
    case cmd::Delete:
    case cmd::Copy:
    case cmd::Paste:
    case cmd::Cut:
    case cmd::Save:
        return true;
    default:
        return false;
    }
}

QString WithoutKey(const QString& text)
{
    // Keeps what stands before the tab and drops the mnemonic marks: "&Save\tCtrl+S" becomes
    // "Save".
    QString plain = text.section(u'\t', 0, 0);
    plain.remove(u'&');
    return plain;
}

} // namespace

CommandBarManager::CommandBarManager() = default;
CommandBarManager::~CommandBarManager() = default;

bool CommandBarManager::Create(QWidget* frame, std::function<void(CommandId)> dispatch)
{
    m_dispatch = std::move(dispatch);
    m_bands = new QSplitter(Qt::Horizontal, frame);
    m_bands->setObjectName(QString::number(kBandsId));
    // Keeps a drag from shrinking a band to nothing, which would leave the user without the menu
    // or the buttons.
    m_bands->setChildrenCollapsible(false);
    m_bands->setHandleWidth(6);

    m_menuBand = new QWidget(m_bands);
    m_menuBand->setObjectName(QString::number(kMenuBandId));
    auto* menuLayout = new QHBoxLayout(m_menuBand);
    menuLayout->setContentsMargins(0, 0, 0, 0);
    m_menuBar = new QMenuBar(m_menuBand);
    m_menuBar->setObjectName(QStringLiteral("MenuBar"));
    // On a desktop with a global menu bar the menus would otherwise leave the window and this band
    // would stand empty.
    m_menuBar->setNativeMenuBar(false);
    menuLayout->addWidget(m_menuBar);
    // Must come before BuildButtons(), which takes the buttons' names from the menu items made
    // here.
    BuildMenus();

    m_buttonBar = new QToolBar(m_bands);
    m_buttonBar->setObjectName(QString::number(kButtonBandId));
    m_buttonBar->setAccessibleName(WithoutKey(MessageText(kMsgToolbar)));
    m_buttonBar->setIconSize(QSize(16, 16));
    m_buttonBar->setMovable(false);
    m_buttonBar->setFloatable(false);
    BuildButtons();
    // The ">>" button a narrow window shows for the buttons that do not fit.
    if (auto* more = m_buttonBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(MessageText(kMsgMoreButtons));

    m_bands->addWidget(m_menuBand);
    m_bands->addWidget(m_buttonBar);
    // A wider window widens the button band; the menu band keeps its width.
    m_bands->setStretchFactor(0, 0);
    m_bands->setStretchFactor(1, 1);
    // Until the user drags the bands, every new row width is shared out again from the
    // stored layout; a band the user resized is no longer maximised.
    connect(m_bands, &QSplitter::splitterMoved, this, [this] {
        // From here on PlaceBands() only moves the row and leaves the split to the splitter.
        m_sizesPending = false;
        m_bandStyle[0].maximized = 0;
        m_bandStyle[1].maximized = 0;
    });
    // The defaults are set even when a stored layout follows, because ApplyBandLayout() copies
    // only style, width and maximised state; the band ids stay as given here.
    m_bandStyle[0] = { 20, kMenuBandId, 0x100, 280, 0 };
    m_bandStyle[1] = { 20, kButtonBandId, 0, 360, 0 };
    RebarBandInfo stored[2];
    // Without a stored layout the defaults are applied to themselves, which changes no value but
    // marks the sizes as still to be shared out.
    if (LoadRebarPos(stored, 2))
        ApplyBandLayout(stored);
    else
        ApplyBandLayout(m_bandStyle);

    m_status = new StatusBar(frame);
    // Stays hidden until ShowStatusBar() is called.
    m_status->hide();
    return true;
}

QAction* CommandBarManager::AddMenuItem(QMenu* menu, CommandId id, unsigned messageId, bool checked)
{
    QAction* action = menu->addAction(QString());
    SetMenuItemText(*action, MessageText(messageId));
    action->setObjectName(QString::number(id));
    if (checked) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    // The signal follows a user's choice, not setChecked(), so CheckMenuItem() can set a tick
    // without dispatching the command.
    connect(action, &QAction::triggered, this, [this, id] {
        if (m_dispatch)
            m_dispatch(id);
    });
    // There is one entry for each id: a second item with the same command would take the first
    // one's place here, and enabling or checking would no longer reach the first.
    m_menuItems[id] = action;
    return action;
}

void CommandBarManager::BuildMenus()
{
    struct Popup
    {
        unsigned title;
        std::vector<MenuItem> items;
    };
    // Titles and items are given by message number. A row with kSeparator becomes a line, and its
    // other values are not used.
    const Popup popups[5] = {
        { 156,
            { { cmd::NewMemo, 157, false }, { cmd::NewFolder, 158, false },
                { cmd::Rename, 159, false }, { cmd::Delete, 160, false },
                { cmd::DeleteForGood, kMsgMenuDeleteForGood, false }, { kSeparator, 0, false },
                { cmd::Save, 161, false }, { kSeparator, 0, false }, { cmd::About, 188, false },
                { cmd::Exit, 162, false } } },
        { 163,
            { { cmd::UndoDelete, kMsgMenuUndoDelete, false }, { kSeparator, 0, false },
                { cmd::Cut, 164, false }, { cmd::Copy, 165, false }, { cmd::Paste, 166, false },
                { kSeparator, 0, false }, { cmd::SelectAll, 167, false }, { kSeparator, 0, false },
                { cmd::InsertDate1, 172, false }, { cmd::InsertDate2, 173, false } } },
        { 174,
            { { cmd::AddBookmark, 175, false }, { cmd::EditBookmark, 176, false },
                { kSeparator, 0, false } } },
        { 268,
            { { cmd::Find, 168, false }, { cmd::FindForward, 169, false },
                { cmd::FindBackward, 170, false }, { kSeparator, 0, false },
                { cmd::QuickFilter, 171, false }, { cmd::VirtualFolder, 185, false } } },
        { 177,
            { { cmd::WrapText, 178, true }, { cmd::TwoPanes, 179, true },
                { cmd::StatusBar, 180, true }, { kSeparator, 0, false },
                { cmd::Encrypt, 182, false }, { cmd::Decrypt, 183, false },
                { kSeparator, 0, false }, { cmd::ErasePassword, 184, false },
                { kSeparator, 0, false }, { cmd::Options, 186, false } } },
    };
    int position = 0;
    for (const Popup& popup : popups) {
        QMenu* menu = m_menuBar->addMenu(MessageText(popup.title));
        // The name follows the position, Menu0 to Menu4, so putting a popup in between renames
        // those after it.
        menu->setObjectName(QStringLiteral("Menu%1").arg(position++));
        for (const MenuItem& item : popup.items) {
            if (item.id == kSeparator)
                menu->addSeparator();
            else
                AddMenuItem(menu, item.id, item.message, item.checked);
        }
        // Works on the whole menu, so it runs after the last item has been added.
        AddMissingMnemonics(*menu);
        // The bookmark popup is recognised by its title number. Its fixed part ends with a
        // separator, and AppendBookmarkItem() adds the bookmarks below that.
        if (popup.title == 174)
            m_bookmarkMenu = menu;
    }
}

void CommandBarManager::BuildButtons()
{
    for (const ButtonEntry& entry : kButtons) {
        if (entry.id == kSeparator) {
            m_buttonBar->addSeparator();
            continue;
        }
        auto* button = new QToolButton(m_buttonBar);
        button->setObjectName(QString::number(entry.id));
        // The picture is kept as loaded, so that TintButtons() can make a fresh icon from it for
        // any bar colour.
        m_pictures[entry.id] = ResourceIcon(QString::fromLatin1(entry.image));
        button->setAutoRaise(true);
        button->setEnabled(entry.enabled);
        // A click leaves the keyboard focus where it was, so Cut, Copy and Paste do not lose the
        // text they are meant for.
        button->setFocusPolicy(Qt::NoFocus);
        if (entry.id == cmd::TwoPanes)
            button->setCheckable(true);
        // Of the buttons in kButtons only the live filter has no menu item; it takes its name and
        // tooltip from a message of its own.
        auto it = m_menuItems.find(entry.id);
        // The picture says nothing to a screen reader: the button is named as its item.
        QString name = it != m_menuItems.end() ? WithoutKey(it->second->text())
                                               : WithoutKey(MessageText(kMsgLiveFilterButton));
        button->setAccessibleName(name);
        if (it != m_menuItems.end())
            button->setToolTip(name);
        else if (entry.id == cmd::LiveFilter)
            button->setToolTip(MessageText(kMsgLiveFilterButton).replace(u'\t', u' '));
        CommandId id = entry.id;
        connect(button, &QToolButton::clicked, this, [this, id] {
            if (m_dispatch)
                m_dispatch(id);
        });
        m_buttonBar->addWidget(button);
        m_buttons[entry.id] = button;
    }
    // The buttons have no icon until this call, which needs both maps filled.
    TintButtons();
    // A theme changed while the program runs gives the bar another background.
    m_buttonBar->installEventFilter(this);
}

void CommandBarManager::TintButtons()
{
    // Dark pictures would vanish on a dark bar: they are turned light there.
    QColor bar = m_buttonBar->palette().color(QPalette::Button);
    // Starts from the stored picture each time, not from the icon now shown, so repeated theme
    // changes do not build up on each other.
    for (const auto& [id, picture] : m_pictures)
        if (auto it = m_buttons.find(id); it != m_buttons.end())
            it->second->setIcon(IconFor(picture, bar, 16));
}

bool CommandBarManager::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_buttonBar
        && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        TintButtons();
    // The event is only observed: the base class returns false, and the tool bar still handles it
    // itself.
    return QObject::eventFilter(watched, event);
}

int CommandBarManager::BandsHeight() const
{
    // Zero before Create(), so a layout made that early leaves no room for the row.
    return m_bands ? m_bands->sizeHint().height() : 0;
}

int CommandBarManager::StatusHeight() const
{
    return m_status ? m_status->sizeHint().height() : 0;
}

QAction* CommandBarManager::MenuAction(CommandId id) const
{
    // Bookmark items are not in this map, so for their ids the result is null, as for an unknown
    // command.
    auto it = m_menuItems.find(id);
    return it == m_menuItems.end() ? nullptr : it->second;
}

QToolButton* CommandBarManager::Button(CommandId id) const
{
    auto it = m_buttons.find(id);
    return it == m_buttons.end() ? nullptr : it->second;
}

void CommandBarManager::EnableCommand(CommandId id, bool enabled)
{
    if (QAction* action = MenuAction(id))
        action->setEnabled(enabled);
    // Disabling Save greys out both the item and the button; disabling Find greys out the item
    // alone.
    if (ButtonFollowsMenu(id))
        EnableButton(id, enabled);
}

void CommandBarManager::EnableButton(CommandId id, bool enabled)
{
    if (QToolButton* button = Button(id))
        button->setEnabled(enabled);
}

void CommandBarManager::CheckMenuItem(CommandId id, bool checked)
{
    if (QAction* action = MenuAction(id)) {
        // An item that began without a tick is not checkable yet and would show no mark.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

void CommandBarManager::CheckCommand(CommandId id, bool checked)
{
    // With two panes on, the menu item is ticked while the button stays up; with one pane it is
    // the other way round. Neither change dispatches a command.
    CheckMenuItem(id, checked);
    if (QToolButton* button = Button(id)) {
        button->setCheckable(true);
        // The Two panes button shows the mode it switches to.
        button->setChecked(id == cmd::TwoPanes ? !checked : checked);
    }
}

void CommandBarManager::EnablePaneCommands(bool treeActive)
{
    EnableCommand(cmd::ErasePassword, treeActive);
    EnableCommand(cmd::Options, treeActive);
    EnableCommand(cmd::InsertDate1, !treeActive);
    EnableCommand(cmd::InsertDate2, !treeActive);
    EnableCommand(cmd::WrapText, !treeActive);
    // The date buttons do not follow their menu items in EnableCommand(), so they are switched
    // separately here.
    EnableButton(cmd::InsertDate1, !treeActive);
    EnableButton(cmd::InsertDate2, !treeActive);
}

void CommandBarManager::EnableFindAgain()
{
    // Only the buttons need this: their menu items are not disabled at the start.
    EnableButton(cmd::FindBackward, true);
    EnableButton(cmd::FindForward, true);
}

bool CommandBarManager::IsMenuEnabled(CommandId id) const
{
    QAction* action = MenuAction(id);
    // A command without a menu item counts as disabled; the other queries likewise answer false
    // when they find nothing.
    return action && action->isEnabled();
}

bool CommandBarManager::IsMenuChecked(CommandId id) const
{
    QAction* action = MenuAction(id);
    return action && action->isChecked();
}

bool CommandBarManager::IsButtonEnabled(CommandId id) const
{
    QToolButton* button = Button(id);
    return button && button->isEnabled();
}

bool CommandBarManager::IsButtonPressed(CommandId id) const
{
    QToolButton* button = Button(id);
    return button && button->isChecked();
}

void CommandBarManager::ShowStatusBar(bool show)
{
    if (m_status)
        m_status->setVisible(show);
}

void CommandBarManager::SetStatusText(int part, const QString& text)
{
    if (m_status)
        m_status->SetPartText(part, text);
}

void CommandBarManager::RemoveBookmarkItems()
{
    // Removes only what AppendBookmarkItem() added, so the fixed items and the separator stay.
    // With an empty list the menu is not touched, which also covers a call before Create().
    for (QAction* action : m_bookmarkItems) {
        m_bookmarkMenu->removeAction(action);
        delete action;
    }
    // The actions are deleted by now; entries left in the list would be deleted again at the next
    // rebuild.
    m_bookmarkItems.clear();
}

void CommandBarManager::AppendBookmarkItem(CommandId id, const QString& headline)
{
    // A headline is shown as written: an "&" in it is no mnemonic.
    QString shown = headline;
    // replace() changes the string in place, hence the copy. "R&D" goes in as "R&&D" and the menu
    // shows "R&D".
    QAction* action = m_bookmarkMenu->addAction(shown.replace(u'&', QStringLiteral("&&")));
    action->setObjectName(QString::number(id));
    connect(action, &QAction::triggered, this, [this, id] {
        if (m_dispatch)
            m_dispatch(id);
    });
    // Kept apart from m_menuItems, so the list can be rebuilt without disturbing the lookup of
    // fixed commands.
    m_bookmarkItems.push_back(action);
}

void CommandBarManager::ApplyBandLayout(const RebarBandInfo (&records)[2])
{
    for (size_t i = 0; i < 2; ++i) {
        m_bandStyle[i].style = records[i].style;
        m_bandStyle[i].width = records[i].width;
        m_bandStyle[i].maximized = records[i].maximized;
    }
    // The widths are given when the bands get their row: see PlaceBands.
    m_sizesPending = true;
    // When the row already has a width the new layout shows at once; otherwise it waits for the
    // first PlaceBands() call with one.
    if (m_bands->width() > 0)
        PlaceBands(m_bands->geometry());
}

void CommandBarManager::PlaceBands(const QRect& geometry)
{
    m_bands->setGeometry(geometry);
    // The flag is not cleared after sizes are set, so the next resize starts again from the stored
    // widths and not from the last result.
    if (!m_sizesPending || geometry.width() <= 0)
        return;
    int available = std::max(0, geometry.width() - m_bands->handleWidth());
    int menuMin = m_menuBand->minimumSizeHint().width();
    int buttonMin = m_buttonBar->minimumSizeHint().width();
    int menu;
    // A maximised band takes what the other one leaves at its smallest.
    if (m_bandStyle[0].maximized)
        menu = available - buttonMin;
    else if (m_bandStyle[1].maximized)
        menu = menuMin;
    else
        menu = int(m_bandStyle[0].width);
    // The menu band's minimum goes before the button band's. With 800 available and minimums of
    // 200 and 150, a stored 280 stays and a maximised menu band gets 650. With 300 available both
    // limits become 200, leaving 100 for the buttons. The inner min() and max() also keep the
    // lower limit from passing the upper one, which clamp() requires.
    menu = std::clamp(menu, std::min(menuMin, available), std::max(menuMin, available - buttonMin));
    m_bands->setSizes({ menu, available - menu });
}

void CommandBarManager::GetBandLayout(RebarBandInfo (&records)[2]) const
{
    QList<int> sizes = m_bands->sizes();
    for (size_t i = 0; i < 2; ++i) {
        // Starts from the stored record, so style and maximised state come back even when no
        // current width can be read.
        records[i] = m_bandStyle[i];
        records[i].structSize = 20;
        records[i].bandId = i == 0 ? kMenuBandId : kButtonBandId;
        // The splitter's sizes count only while the row is visible. For a hidden row the stored
        // width is returned, so saving then does not replace the user's layout.
        if (sizes.size() == 2 && sizes[qsizetype(i)] > 0 && m_bands->isVisible())
            records[i].width = uint32_t(sizes[qsizetype(i)]);
    }
}

QWidget* CommandBarManager::Bands() const
{
    // Null until Create() has run.
    return m_bands;
}
