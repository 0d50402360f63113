// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/MessageLoop.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "ui/frame/Accelerators.h"
#include "ui/frame/CommandBarManager.h"
#include "ui/frame/MainFrame.h"
#include "ui/frame/PasswordAdapter.h"
#include "ui/panes/MemoSelectView.h"

namespace {

Qt::KeyboardModifiers g_commandModifiers = Qt::NoModifier;
bool g_inCommand = false;

// A text field inside the tree pane: the in-place rename editor or the live filter's
// field. Their keys edit the text.
bool IsTreeTextField(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) && widget->parentWidget()
        && qobject_cast<MemoSelectView*>(widget->parentWidget()->parentWidget());
}

// The live filter's list covers the tree and its field holds the focus there, so the
// tree's Undo delete has to reach the frame from it too; renaming keeps every key.
bool IsLiveFilterField(QWidget* widget)
{
    return widget->objectName() == QStringLiteral("LiveFilterField");
}

} // namespace

MessageLoopFilter::MessageLoopFilter(MainFrame& frame)
    : m_frame(&frame)
{
    qApp->installEventFilter(this);
}

MessageLoopFilter::~MessageLoopFilter()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

Qt::KeyboardModifiers MessageLoopFilter::CommandModifiers()
{
    return g_inCommand ? g_commandModifiers : QGuiApplication::queryKeyboardModifiers();
}

bool MessageLoopFilter::eventFilter(QObject* watched, QEvent* event)
{
    MainFrame* frame = m_frame.data();
    if (!frame || !frame->IsCreated())
        return false;
    if (!m_inCheck) {
        m_inCheck = true;
        CheckPasswordTimeout(frame->Passwords());
        m_inCheck = false;
    }
    QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress)
        return false;
    // A key that propagates to the parents is seen again: count it once.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget
        || (type == QEvent::KeyPress && widget->window() != widget && !widget->hasFocus()
            && QApplication::focusWidget() && QApplication::focusWidget() != widget))
        return false;
    TouchPassword(frame->Passwords());
    if (type != QEvent::KeyPress)
        return false;
    if (widget->window() != frame || QApplication::activeModalWidget()
        || QApplication::activePopupWidget())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (IsTreeTextField(widget)) {
        // With nothing to undo, Ctrl+Z is the field's own.
        std::optional<CommandId> undo = TranslateAccelerator(
            AcceleratorTableFor(frame->ActivePane()), key->key(), key->modifiers());
        if (!IsLiveFilterField(widget) || undo != cmd::UndoDelete
            || !frame->Bars().IsMenuEnabled(cmd::UndoDelete))
            return false;
    }
    if (key->key() >= Qt::Key_Launch1 && key->key() <= Qt::Key_Launch5) {
        frame->OnHotKey(kFirstAppButton + (key->key() - Qt::Key_Launch1));
        return true;
    }
    std::optional<CommandId> id = TranslateAccelerator(
        AcceleratorTableFor(frame->ActivePane()), key->key(), key->modifiers());
    if (!id)
        return false;
    // A greyed menu item's key does nothing (the tree's states follow its selection).
    int table = AcceleratorTableFor(frame->ActivePane());
    if (table == kTreeAccelerators && frame->Bars().HasMenuItem(*id)
        && !frame->Bars().IsMenuEnabled(*id))
        return true;
    Qt::KeyboardModifiers saved = g_commandModifiers;
    bool savedIn = g_inCommand;
    g_commandModifiers = key->modifiers();
    g_inCommand = true;
    frame->OnCommand(*id);
    g_commandModifiers = saved;
    g_inCommand = savedIn;
    return true;
}

int MainLoop(MainFrame& frame)
{
    MessageLoopFilter filter(frame);
    if (frame.HasQuit())
        return frame.QuitCode();
    // Queued, so that the request is handled inside exec(), where exit() takes effect; a quit from
    // before this point has already returned above.
    QObject::connect(
        &frame, &MainFrame::QuitRequested, qApp, [](int code) { QCoreApplication::exit(code); },
        Qt::QueuedConnection);
    return QApplication::exec();
}
