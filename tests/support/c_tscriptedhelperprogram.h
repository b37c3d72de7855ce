#pragma once
#include "c_tnetworkhelper.h"

#include <QCoreApplication>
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

    // Whether a helper is still a child of this process, running or unreaped. The script
    // runs under its own name, then as "sleep"; the built program as "NoluNetwork".
    static bool ChildLeft()
    {
        const QByteArray self = QByteArray::number(QCoreApplication::applicationPid());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray line = stat.readAll();
            const int open = line.indexOf('('), close = line.lastIndexOf(')');
            if (open < 0 || close < open) continue;
            const QByteArray comm = line.mid(open + 1, close - open - 1);
            const QList<QByteArray> rest = line.mid(close + 2).split(' ');
            if (rest.size() > 1 && rest[1] == self && (comm == "sh" || comm == "sleep" || comm == "NoluNetwork"))
                return true;
        }
        return false;
    }

    ~C_TScriptedHelperProgram() { C_TNetworkHelper::SetHelperPath(QString()); }
    QString Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QString m_path;
};
