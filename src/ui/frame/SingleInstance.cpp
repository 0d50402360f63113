// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/frame/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
// A second start finds the running instance through a local socket and asks it to come forward.
// RaiseRunning is the client side: it connects, sends one request line and waits briefly for a
// reply. Listen is the server side, which answers each request and then runs the stored callback.
// Both derive the socket's path from ServerName, so they must agree on it. RaiseRunning has to
// fail before Listen is called, because Listen deletes whatever socket file blocks the name.
constexpr const char* kRaiseRequest = "MWM_RAISE_MAINFRAME\n";
// A program that knows only the raise request still raises on this one.
constexpr const char* kNewNoteRequest = "MWM_RAISE_MAINFRAME NEW_NOTE\n";
} // namespace

SingleInstance::SingleInstance() = default;

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::ServerName()
{
    // The location is empty when the platform has no runtime folder to offer; the temporary folder
    // then takes its place. With /run/user/1000 the result is /run/user/1000/VelluMainFrmWnd.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("VelluMainFrmWnd"));
}

bool SingleInstance::RaiseRunning(bool newNote)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName());
    // Each of the waits blocks the caller for up to a second. Only this one decides the result:
    // once connected, the method returns true even if the reply does not come in time.
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(newNote ? kNewNoteRequest : kRaiseRequest);
    socket.waitForBytesWritten(1000);
    // Wait for the running instance to read it before going away.
    socket.waitForReadyRead(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen(std::function<void(bool newNote)> onRaise)
{
    m_onRaise = std::move(onRaise);
    m_server = new QLocalServer(this);
    // The access option takes effect when the socket is created, so it must be set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QString name = ServerName();
    if (!m_server->listen(name)) {
        // Nobody answered on it (RaiseRunning failed), so the socket is stale.
        QLocalServer::removeServer(name);
        if (!m_server->listen(name))
            return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                QByteArray request = socket->readAll();
                // The text is compared without its line end, so both requests pass here; the
                // longer one is told apart below.
                if (request.startsWith("MWM_RAISE_MAINFRAME")) {
                    socket->write("OK\n");
                    // The reply is pushed out before the callback, which may take long while the
                    // other process waits at most a second for it.
                    socket->flush();
                    if (m_onRaise)
                        m_onRaise(request.startsWith(QByteArrayView(kNewNoteRequest)));
                }
            });
        }
    });
    return true;
}
