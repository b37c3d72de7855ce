#pragma once
#include "c_tnetworkhelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Points the network check at a /bin/sh script made here, in place of the helper program,
// for the life of the object: it exits with a fixed code, after an optional sleep (exec'd, so
// that killing the script leaves no sleeping child behind). Path() "" gives a missing program.
class C_TScriptedHelperProgram
{
public:
    explicit C_TScriptedHelperProgram(int exitCode, int sleepSeconds = 0)
    {
        m_path = m_dir.path() + QStringLiteral("/NoluNetwork");
        QFile file(m_path);
        if (!file.open(QIODevice::WriteOnly)) return;
        QByteArray body = "#!/bin/sh\n";
        if (sleepSeconds > 0) body += "exec /bin/sleep " + QByteArray::number(sleepSeconds) + "\n";
        body += "exit " + QByteArray::number(exitCode) + "\n";
        file.write(body);
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        C_TNetworkHelper::SetHelperPath(m_path);
    }
    // The program the build makes beside Qellan.
    static QString BuiltProgram() { return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/NoluNetwork"); }

    ~C_TScriptedHelperProgram() { C_TNetworkHelper::SetHelperPath(QString()); }
    QString Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
