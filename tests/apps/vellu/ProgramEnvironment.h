// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The environment for starting the real `vellu` program from a test: the system's, with
// a runtime folder of its own below the test's temporary folder (Qt wants it private).
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include "support/TestEnvironment.h"

inline QString ProgramRuntimeDir(const TestEnvironment& env)
{
    return QString::fromStdString(env.HostDir() + "/runtime");
}

inline QProcessEnvironment ProgramEnvironment(const TestEnvironment& env)
{
    QString runtime = ProgramRuntimeDir(env);
    QDir().mkpath(runtime);
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}
