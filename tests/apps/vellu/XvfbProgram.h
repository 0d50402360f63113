// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The real `vellu` program on a real X server: Xvfb on a free display it picks itself, the
// xcb platform plugin, xdotool for the keys a person presses and the windows they see.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include "apps/vellu/ProgramEnvironment.h"
#include "platform/Registry.h"
#include "support/TestEnvironment.h"

class XvfbProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xvfb.isEmpty() || m_xdotool.isEmpty())
            GTEST_SKIP() << "Xvfb or xdotool is not installed (scripts/setup.sh installs both)";
        // Xvfb picks a free display and writes its number to the descriptor given.
        m_server.start(m_xvfb,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp") });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        QByteArray number;
        for (int i = 0; i < 100 && !number.contains('\n'); ++i) {
            m_server.waitForReadyRead(100);
            number += m_server.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << m_server.readAllStandardError().toStdString();
        m_display = QStringLiteral(":") + QString::fromLatin1(number.trimmed());

        m_environment = ProgramEnvironment(env);
        m_environment.insert(QStringLiteral("DISPLAY"), m_display);
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The exit code is checked; leaks inside Xlib and the xcb plugin are not ours.
        QString asan = m_environment.value(QStringLiteral("ASAN_OPTIONS"));
        m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
            asan.isEmpty() ? QStringLiteral("detect_leaks=0")
                           : asan + QStringLiteral(":detect_leaks=0"));
    }
    void TearDown() override
    {
        for (QProcess* process : { &m_program, &m_server }) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }

    // Stored settings without "TopDir", which "-root=" gives: no first-run sheet.
    static void StoreSettingsButTheRoot()
    {
        RegistryKey key;
        uint32_t minutes = 5;
        ASSERT_TRUE(key.Create());
        ASSERT_TRUE(key.SetValue(u"PassTimeOut", REG_DWORD, &minutes, 4));
    }

    // Starts the program on the test's root.
    void Launch()
    {
        LaunchWith({ QStringLiteral("-root=") + QString::fromStdString(env.HostRoot()) });
    }
    void LaunchWith(const QStringList& arguments)
    {
        m_program.setProcessEnvironment(m_environment);
        m_program.start(QStringLiteral(VELLU_EXE_PATH), arguments);
        ASSERT_TRUE(m_program.waitForStarted(5000));
    }

    // Waits until the program shows `count` windows (slow under the sanitizers, so the
    // wait is generous); no window manager runs, so the test gives a single one the focus.
    QStringList WaitForWindows(int count, int milliseconds = 60000)
    {
        QElapsedTimer clock;
        clock.start();
        QStringList windows = VisibleWindows();
        while (windows.size() < count && clock.elapsed() < milliseconds
            && !m_program.waitForFinished(100))
            windows = VisibleWindows();
        if (count == 1 && windows.size() == 1) {
            (void)Xdotool({ QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows[0] });
            QTest::qWait(300);
        }
        return windows;
    }

    // Runs xdotool against the test's display; true when it succeeded.
    bool Xdotool(const QStringList& arguments, QString* output = nullptr)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_environment);
        tool.start(m_xdotool, arguments);
        if (!tool.waitForFinished(10000)) {
            tool.kill();
            tool.waitForFinished(1000);
            return false;
        }
        if (output)
            *output = QString::fromLatin1(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    QStringList VisibleWindows()
    {
        QString output;
        Xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--pid"), QString::number(m_program.processId()) },
            &output);
        return output.split(u'\n', Qt::SkipEmptyParts);
    }

    std::string ProgramOutput()
    {
        std::string how = m_program.exitStatus() == QProcess::CrashExit
            ? " crashed with signal " + std::to_string(m_program.exitCode())
            : " exit code " + std::to_string(m_program.exitCode());
        return how + "\n" + m_program.readAllStandardError().toStdString();
    }

    TestEnvironment env;
    QString m_xvfb;
    QString m_xdotool;
    QString m_display;
    QProcessEnvironment m_environment;
    QProcess m_server;
    QProcess m_program;
};
