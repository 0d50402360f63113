// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A keyboard for a `vellu` process started on Qt's VNC platform: the smallest remote
// framebuffer client that can press keys, so tests can answer the real program's
// dialogs without a display.
#include <QTcpSocket>

#include <cstdint>

class VncKeyboard
{
public:
    // A free local port for the process's VNC server.
    static quint16 FreePort();
    // Connects (retrying while the server starts) and completes the handshake.
    bool Connect(quint16 port, int timeoutMs);
    // Presses and releases a key given as an X keysym (0xff1b Escape, 0xff0d Return).
    void Press(uint32_t keysym);
    // One half of a key press, for holding a modifier (0xffe9 Alt) around another key.
    void Send(uint32_t keysym, bool down);

    static constexpr uint32_t kEscape = 0xff1b;
    static constexpr uint32_t kReturn = 0xff0d;
    static constexpr uint32_t kAlt = 0xffe9;

private:
    bool ReadExactly(char* buffer, qint64 size, int timeoutMs);

    QTcpSocket m_socket;
};
