// SPDX-License-Identifier: GPL-3.0-or-later
#include "VncKeyboard.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QtEndian>
#include <QThread>

// Acts as the client side of the VNC protocol, just far enough to send key events. A caller takes
// a port from FreePort, starts the server on it, calls Connect once and then Press or Send; the
// key methods rely on the finished handshake.
quint16 VncKeyboard::FreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    // The probe closes on return, which frees the port for the server.
    return probe.serverPort();
}

bool VncKeyboard::ReadExactly(char* buffer, qint64 size, int timeoutMs)
{
    qint64 done = 0;
    while (done < size) {
        // The timeout applies to each wait for data, not to the whole read.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(timeoutMs))
            return false;
        qint64 got = m_socket.read(buffer + done, size - done);
        if (got < 0)
            return false;
        done += got;
    }
    return true;
}

bool VncKeyboard::Connect(quint16 port, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    m_socket.abort();
    while (true) {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (m_socket.waitForConnected(500))
            break;
        m_socket.abort();
        if (clock.elapsed() > timeoutMs)
            return false;
        QThread::msleep(50);
    }
    char version[12];
    if (!ReadExactly(version, 12, timeoutMs))
        return false;
    m_socket.write(version, 12); // the server's own protocol version
    char security[4];
    // Security type 1 means no authentication, so no password exchange follows.
    if (!ReadExactly(security, 4, timeoutMs) || qFromBigEndian<quint32>(security) != 1)
        return false;
    m_socket.write("\x01", 1); // shared session
    char init[24];
    if (!ReadExactly(init, 24, timeoutMs))
        return false;
    // The name's length is the last field of the 24 bytes, at offset 20.
    QByteArray name(int(qFromBigEndian<quint32>(init + 20)), '\0');
    return ReadExactly(name.data(), name.size(), timeoutMs);
}

void VncKeyboard::Press(uint32_t keysym)
{
    Send(keysym, true);
    Send(keysym, false);
}

void VncKeyboard::Send(uint32_t keysym, bool down)
{
    // Message type 4 is a key event: down flag, two padding bytes, then the keysym.
    char event[8] = { 4, char(down ? 1 : 0), 0, 0 };
    qToBigEndian<quint32>(keysym, event + 4);
    m_socket.write(event, 8);
    m_socket.flush();
    m_socket.waitForBytesWritten(1000);
}
