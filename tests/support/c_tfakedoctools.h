#pragma once
// The fake "mutool" and "soffice" (tests/support/fakedoctools.py) first on the search path for
// the life of the object, with the record of their runs; the variables that drive them are
// set through Set and cleared again at the end.
#include "testsupport.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>


class C_TFakeDocTools
{
public:
    struct S_TRun
    {
        QString tool;
        QStringList args;
        double start = 0;
        double end = 0;
        int exit = 0;
    };

    C_TFakeDocTools()
    {
        m_oldPath = qgetenv("PATH");
        const QString script = qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/support/fakedoctools.py");
        for (const char* tool : {"mutool", "soffice"}) QFile::link(script, Bin() + QLatin1Char('/') + QLatin1String(tool));
        qputenv("PATH", Bin().toUtf8() + ':' + m_oldPath);
        Set("QELLAN_FAKE_TOOL_LOG", RecordPath());
    }
    ~C_TFakeDocTools()
    {
        for (const QByteArray& name : m_set) qunsetenv(name.constData());
        qputenv("PATH", m_oldPath);
    }
    C_TFakeDocTools(const C_TFakeDocTools&) = delete;
    C_TFakeDocTools& operator=(const C_TFakeDocTools&) = delete;

    QString Bin() const { return m_dir.path() + QStringLiteral("/bin"); }
    QString RecordPath() const { return m_dir.path() + QStringLiteral("/runs.jsonl"); }

    void Set(const char* name, const QString& value)
    {
        qputenv(name, value.toUtf8());
        m_set << QByteArray(name);
    }
    // The text "info" and "run" print.
    void SetInfo(const QByteArray& text)
    {
        const QString path = m_dir.path() + QStringLiteral("/info.txt");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(text);
        Set("QELLAN_FAKE_MUTOOL_INFO", path);
    }
    // One page's media box, as mutool info -M prints it.
    static QByteArray Info(int pages, const QByteArray& box = "[ 0 0 595 842 ]")
    {
        QByteArray text = "doc.pdf:\n\nPDF-1.7\nPages: " + QByteArray::number(pages) + "\n\nRetrieving info from pages 1-"
                          + QByteArray::number(pages) + "...\n";
        if (!box.isEmpty()) text += "Mediaboxes (1):\n\t1\t(1 0 R):\t" + box + "\n";
        return text;
    }

    // Runs of the tool wait at start until Release ("MUTOOL" or "SOFFICE").
    void HoldRuns(const char* key)
    {
        m_hold = m_dir.path() + QStringLiteral("/release-") + QLatin1String(key);
        Set((QByteArray("QELLAN_FAKE_") + key + "_WAIT").constData(), m_hold);
    }
    // The process id of the first held run once it started; 0 when none started in time.
    qint64 WaitHeldStart(qint64 timeoutMs = 20000) const
    {
        const QDeadlineTimer deadline(timeoutMs);
        const QString started = m_hold + QStringLiteral(".started");
        while (!deadline.hasExpired()) {
            QFile file(started);
            if (file.open(QIODevice::ReadOnly)) {
                const qint64 pid = file.readAll().trimmed().toLongLong();
                if (pid > 0) return pid;
            }
            QThread::msleep(5);
        }
        return 0;
    }
    void Release() const
    {
        QFile file(m_hold);
        if (file.open(QIODevice::WriteOnly)) file.write("go");
    }
    // Whether a process of that id still runs (a zombie counts as gone).
    static bool Running(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly)) return false;
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
    }

    // The runs that ended, in the order they ended.
    QList<S_TRun> Runs() const
    {
        QList<S_TRun> runs;
        QFile file(RecordPath());
        if (!file.open(QIODevice::ReadOnly)) return runs;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.trimmed().isEmpty()) continue;
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            S_TRun run;
            run.tool = o.value(QStringLiteral("tool")).toString();
            for (const QJsonValue& a : o.value(QStringLiteral("args")).toArray()) run.args << a.toString();
            run.start = o.value(QStringLiteral("start")).toDouble();
            run.end = o.value(QStringLiteral("end")).toDouble();
            run.exit = o.value(QStringLiteral("exit")).toInt();
            runs << run;
        }
        return runs;
    }
    // The argument lists of the runs of one tool whose first argument is verb ("" for any).
    QList<QStringList> Arguments(const QString& tool, const QString& verb = QString()) const
    {
        QList<QStringList> out;
        for (const S_TRun& run : Runs())
            if (run.tool == tool && (verb.isEmpty() || run.args.value(0) == verb)) out << run.args;
        return out;
    }

private:
    QTemporaryDir m_dir{TestSupport::HomeDir() + QStringLiteral("/fake-tools-XXXXXX")};
    bool m_made = QDir().mkpath(m_dir.path() + QStringLiteral("/bin"));
    QByteArray m_oldPath;
    QList<QByteArray> m_set;
    QString m_hold;
};
