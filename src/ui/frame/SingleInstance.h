// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One running instance per user: a local socket named after the main window class
// ("VelluMainFrmWnd") in the user's runtime folder. A second start connects, asks the
// first to raise its window and ends; a socket left behind by a crashed run is removed.
#include <QObject>

#include <functional>

class QLocalServer;

class SingleInstance : public QObject
{
public:
    SingleInstance();
    ~SingleInstance() override;

    // The socket's path (the runtime folder + "/VelluMainFrmWnd").
    [[nodiscard]] static QString ServerName();
    // True when another instance answered; it has been asked to raise its window (and
    // to start a new note in it when `newNote`).
    [[nodiscard]] bool RaiseRunning(bool newNote = false);
    // Starts listening; each request calls `onRaise` on the GUI thread, telling whether
    // a new note was asked for.
    bool Listen(std::function<void(bool newNote)> onRaise);

private:
    QLocalServer* m_server = nullptr;
    std::function<void(bool)> m_onRaise;
};
