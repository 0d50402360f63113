// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/NoteNavigation.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>
#include <utility>

#include "messages/MessageIds.h"
#include "platform/DevicePath.h"
#include "ui/common/KeyboardOrder.h"
#include "ui/common/QtText.h"

namespace {

// Each call inserts directly in front of `before`, so items added one after another keep the order
// of the calls. The menu is both parent and connection context, so the action and its connection
// end with it.
QAction* AddItem(QMenu* menu, QAction* before, unsigned message, CommandId id,
    const std::function<void(CommandId)>& run)
{
    auto* action = new QAction(menu);
    SetMenuItemText(*action, MessageText(message));
    action->setObjectName(QString::number(id));
    QObject::connect(action, &QAction::triggered, menu, [run, id] { run(id); });
    menu->insertAction(before, action);
    return action;
}

} // namespace

NoteNavigation::NoteNavigation(
    QWidget* window, QMenu* fileMenu, QAction* before, Host host, const RecentNotes::Exists& exists)
    : m_window(window)
    , m_host(std::move(host))
    , m_exists(exists)
    , m_history(exists)
    , m_recent(exists)
{
    // Without a file menu the history, the recent list and the mouse buttons still work; only the
    // items are absent.
    if (fileMenu) {
        auto run = [this](CommandId id) { OnCommand(id); };
        m_back = AddItem(fileMenu, before, kMsgGoBack, cmd::GoBack, run);
        m_forward = AddItem(fileMenu, before, kMsgGoForward, cmd::GoForward, run);
        m_recentMenu = new QMenu(MessageText(kMsgRecentMenu), fileMenu);
        m_recentMenu->setObjectName(QStringLiteral("RecentMenu"));
        m_recentMenu->setAccessibleName(MessageText(kMsgRecentMenu).remove(u'&'));
        fileMenu->insertMenu(before, m_recentMenu);
        connect(m_recentMenu, &QMenu::aboutToShow, this, [this] { RebuildRecentMenu(); });
        fileMenu->insertSeparator(before);
        // This also sets whether the submenu can be opened. A disabled submenu never sends
        // aboutToShow, so that signal alone could not enable it again.
        RebuildRecentMenu();
    }
    qApp->installEventFilter(this);
    UpdateCommands();
}

NoteNavigation::~NoteNavigation()
{
    qApp->removeEventFilter(this);
}

void NoteNavigation::SetRoot(std::u16string_view root)
{
    // Another spelling of the same folder keeps the history; an empty m_root means that none was
    // set yet, so the list is loaded.
    if (!m_root.empty() && RealDevicePath(root) == RealDevicePath(m_root))
        return;
    m_root = root;
    m_history = NoteHistory(m_exists);
    m_recent.Load(LoadRecentNoteList(m_root));
    RebuildRecentMenu();
    UpdateCommands();
}

void NoteNavigation::Opened(std::u16string_view uri)
{
    m_history.Opened(uri);
    m_recent.Add(uri);
    // Written at once: vellu-cli reads it while the window runs, and a crash keeps it.
    (void)SaveRecentNoteList(m_root, m_recent.Entries());
    RebuildRecentMenu();
    UpdateCommands();
}

// True means the id belongs here, even when nothing could be shown, for example with no target or
// a recent note that is gone.
bool NoteNavigation::OnCommand(CommandId id)
{
    if (id == cmd::GoBack || id == cmd::GoForward) {
        Go(id == cmd::GoBack ? -1 : 1);
        return true;
    }
    if (id >= cmd::FirstRecent && id <= cmd::LastRecent) {
        // RebuildRecentMenu numbers the items the same way: FirstRecent + 2 is index 2, the third
        // note. With three notes shown, index 3 is ignored.
        size_t index = size_t(id - cmd::FirstRecent);
        if (index < m_shownRecent.size() && m_host.show) {
            // The note may have gone since the menu was shown.
            std::u16string uri = m_shownRecent[index];
            // `uri` is a copy because m_shownRecent is replaced if showing the note leads to
            // Opened.
            if (m_exists(uri))
                m_host.show(uri);
        }
        return true;
    }
    return false;
}

// Only passes the target to the host; the recent list is extended and saved in Opened, which is
// not called from here.
void NoteNavigation::Go(int direction)
{
    std::u16string target = m_history.Target(direction);
    if (!target.empty() && m_host.show)
        m_host.show(target);
    UpdateCommands();
}

void NoteNavigation::RebuildRecentMenu()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    // The ids index this snapshot, not m_recent, so a later change to the list cannot shift what a
    // shown item opens.
    m_shownRecent = m_recent.Present();
    m_recentMenu->menuAction()->setEnabled(!m_shownRecent.empty());
    for (size_t i = 0; i < m_shownRecent.size(); ++i) {
        CommandId id = CommandId(cmd::FirstRecent + i);
        QString label = m_host.label ? m_host.label(m_shownRecent[i]) : QString();
        // "&1".."&9", "1&0": the number picks the item from the keyboard; a headline's
        // own "&" is no mnemonic.
        QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QStringLiteral("1&0");
        // A first note labelled "R&D" becomes "&1 R&&D" and is displayed as "1 R&D".
        QAction* action = m_recentMenu->addAction(
            number + QLatin1Char(' ') + label.replace(u'&', QStringLiteral("&&")));
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
}

void NoteNavigation::UpdateCommands()
{
    if (m_back)
        m_back->setEnabled(m_history.CanGo(-1));
    if (m_forward)
        m_forward->setEnabled(m_history.CanGo(1));
}

bool NoteNavigation::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees the events of the whole application, and a press also passes through window
    // objects that are not widgets. Skipping those avoids a second step and makes the cast to
    // QWidget below valid.
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::BackButton && mouse->button() != Qt::ForwardButton)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != m_window || QApplication::activeModalWidget())
        return false;
    // The press is consumed even when there is no note to go to, so the widget under the mouse
    // never receives it.
    Go(mouse->button() == Qt::BackButton ? -1 : 1);
    return true;
}
