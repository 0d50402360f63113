// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The rules of the program's message loop, as an application-wide event filter: before
// every event the password idle check runs; every key or mouse press (in any window,
// dialogs included) renews the password's last use; keys aimed at the main window go
// through the accelerator table of the active pane; the launch keys arrive as the
// application buttons 193 to 197.
#include <QObject>
#include <QPointer>

class MainFrame;

class MessageLoopFilter : public QObject
{
public:
    explicit MessageLoopFilter(MainFrame& frame);
    ~MessageLoopFilter() override;

    // The modifiers of the key that issued the command being carried out (Shift+Esc).
    [[nodiscard]] static Qt::KeyboardModifiers CommandModifiers();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<MainFrame> m_frame;
    bool m_inCheck = false;
};

// Installs the filter on the application and runs the loop until the frame quits.
int MainLoop(MainFrame& frame);
