#pragma once
// One table driver (c_ttabledriver.h) as a child process of a test: started with QProcess
// against the room-server peer, one command written at a time and its answer line read back.
#include "c_tlinecommandprocess.h"
#include "c_troomserverpeer.h"
#include "tchannels.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <cstdio>

class C_TDriverProcess : public C_TLineCommandProcess
{
public:
    // What the driver allows a command beyond its own wait, for start-up and a loaded machine.
    static constexpr int kAnswerMarginMs = 15000;

    struct S_TAnswer
    {
        bool m_ok = false;
        QStringList m_words;  // after "@OK" or "@ERR"
        QString m_line;       // the whole answer line, or what went wrong
        QString Word(int i) const { return m_words.value(i); }
    };
    struct S_TEvent
    {
        int m_type = 0;
        quint32 m_item = 0;
        quint64 m_value = 0;  // the event's user id
        quint32 m_fileId = 0;
        qint32 m_value2 = 0;
    };
    struct S_TItem
    {
        bool m_exists = false;
        quint64 m_owner = 0;
        QList<quint64> m_lockers;
        quint32 m_parent = 0;
        QString m_class;
        QByteArray m_record;
        quint32 m_sceneParent = 0;  // the item whose scene object holds the item's; 0: none
    };

    C_TDriverProcess() = default;
    ~C_TDriverProcess() { Stop(); }
    C_TDriverProcess(const C_TDriverProcess&) = delete;
    C_TDriverProcess& operator=(const C_TDriverProcess&) = delete;

    static QString Program()
    {
        return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/tests/table_driver");
    }

    // Its standard error (the client's log) goes to <test HOME>/driver-<name>.log. With a
    // home folder the driver keeps its settings, logs and caches there (a restart with the
    // same home finds them again); without, it makes a temporary one.
    bool Start(C_TRoomServerPeer& peer, const QString& name, const QString& token, const QString& home = QString())
    {
        m_name = name;
        QStringList ports;
        for (int c : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile})
            ports << QString::number(c) + QLatin1Char(':') + QString::number(peer.Port(c));
        m_process.setStandardErrorFile(LogPath());
        QStringList arguments{QStringLiteral("--ports"), ports.join(QLatin1Char(',')), QStringLiteral("--token"), token};
        if (!home.isEmpty()) arguments << QStringLiteral("--home") << home;
        if (!m_key.isEmpty()) arguments << QStringLiteral("--key") << m_key;
        if (!m_permanent.isEmpty()) arguments << QStringLiteral("--permanent") << m_permanent;
        m_process.start(Program(), arguments);
        return m_process.waitForStarted(C_TRoomServerPeer::kTimeoutMs);
    }

    // The session's AES key (hex) for the drivers started from now on; empty: none.
    void SetKey(const QString& key) { m_key = key; }
    // The permanent room's cache folder of the drivers started from now on ("Permanents/
    // <folder>/", kept across starts); empty: the session's, which every start empties.
    void SetPermanentFolder(const QString& folder) { m_permanent = folder; }

    QString LogPath() const { return TestSupport::HomeDir() + QStringLiteral("/driver-") + m_name + QStringLiteral(".log"); }
    QString Name() const { return m_name; }

    // Ends the driver through the end of its input; killed when it does not go.
    int Stop()
    {
        if (m_process.state() == QProcess::NotRunning) return m_process.exitCode();
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(C_TRoomServerPeer::kTimeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(C_TRoomServerPeer::kTimeoutMs);
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // One command and its answer. waitMs is what the command itself may wait.
    S_TAnswer Command(const QString& line, int waitMs = 0)
    {
        S_TAnswer answer;
        QString text;
        switch (Exchange(line, qint64(waitMs) + kAnswerMarginMs, text)) {
        case E_Exchange::NotRunning: answer.m_line = m_name + QStringLiteral(": not running"); return answer;
        case E_Exchange::NoAnswer: answer.m_line = m_name + QStringLiteral(" ") + line + QStringLiteral(": no answer"); return answer;
        case E_Exchange::Answered: break;
        }
        QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString head = words.takeFirst();
        answer.m_ok = head == QLatin1String("@OK");
        answer.m_words = words;
        answer.m_line = m_name + QStringLiteral(" ") + line + QStringLiteral(" -> ") + text;
        return answer;
    }

    bool WaitFrame(qint64 frame, int waitMs = 20000)
    {
        return Command(QStringLiteral("waitframe %1 %2").arg(frame).arg(waitMs), waitMs).m_ok;
    }
    qint64 Frame()
    {
        const S_TAnswer a = Command(QStringLiteral("frame"));
        return a.m_ok ? a.Word(0).toLongLong() : -1;
    }
    QByteArray Dump()
    {
        const S_TAnswer a = Command(QStringLiteral("dump"));
        return a.m_ok ? QByteArray::fromHex(a.Word(0).toLatin1()) : QByteArray("no dump");
    }
    S_TItem Item(quint32 id)
    {
        S_TItem item;
        const S_TAnswer a = Command(QStringLiteral("item %1").arg(id));
        if (!a.m_ok) return item;
        QHash<QString, QString> fields;
        for (int i = 0; i + 1 < a.m_words.size(); i += 2) fields.insert(a.m_words[i], a.m_words[i + 1]);
        item.m_exists = true;
        item.m_owner = fields.value(QStringLiteral("owner")).toULongLong(nullptr, 16);
        const QString lockers = fields.value(QStringLiteral("lockers"));
        if (lockers != QLatin1String("-"))
            for (const QString& l : lockers.split(QLatin1Char(','))) item.m_lockers << l.toULongLong(nullptr, 16);
        item.m_parent = fields.value(QStringLiteral("parent")).toUInt();
        const QString className = fields.value(QStringLiteral("class"));
        item.m_class = className == QLatin1String("-") ? QString() : QUrl::fromPercentEncoding(className.toLatin1());
        item.m_record = QByteArray::fromHex(fields.value(QStringLiteral("record")).toLatin1());
        item.m_sceneParent = fields.value(QStringLiteral("sceneparent")).toUInt();
        return item;
    }

    // A Lua chunk run in the package's state: its results as texts, or false with the error.
    struct S_TLua
    {
        bool m_ok = false;
        QStringList m_results;
        QString m_error;
        QString Joined() const { return m_ok ? m_results.join(QLatin1Char(' ')) : QStringLiteral("error: ") + m_error; }
    };
    // The "lua" command line of a chunk.
    static QString LuaLine(const QString& chunk)
    {
        return QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(chunk));
    }
    S_TLua Lua(const QString& chunk)
    {
        S_TLua out;
        const S_TAnswer a = Command(LuaLine(chunk));
        out.m_ok = a.m_ok;
        if (!a.m_ok) {
            out.m_error = a.m_words.isEmpty() ? a.m_line : QUrl::fromPercentEncoding(a.Word(0).toLatin1());
            return out;
        }
        for (int i = 1; i < a.m_words.size(); ++i) out.m_results << QUrl::fromPercentEncoding(a.m_words[i].toLatin1());
        return out;
    }
    // The notes the package's scripts wrote (OLK.Test.Note), from that index on.
    QStringList Notes(int from = 0)
    {
        QStringList out;
        const S_TAnswer a = Command(QStringLiteral("notes %1").arg(from));
        for (int i = 1; i < a.m_words.size(); ++i) out << QUrl::fromPercentEncoding(a.m_words[i].toLatin1());
        return out;
    }
    int NoteCount()
    {
        const S_TAnswer a = Command(QStringLiteral("notes %1").arg(1 << 30));
        return a.m_ok ? a.Word(0).toInt() : -1;
    }
    // Waits until a note from that index on starts with the text; its index, -1 when none came.
    int WaitNote(int from, const QString& prefix, int waitMs = 20000)
    {
        const S_TAnswer a = Command(QStringLiteral("waitnote %1 %2 %3")
                                        .arg(from)
                                        .arg(QString::fromLatin1(QUrl::toPercentEncoding(prefix)))
                                        .arg(waitMs),
                                    waitMs);
        return a.m_ok ? a.Word(0).toInt() : -1;
    }
    // "prop" answers: the kind, then the values.
    QStringList Property(quint32 id, quint16 property)
    {
        const S_TAnswer a = Command(QStringLiteral("prop %1 %2").arg(id).arg(property));
        return a.m_ok ? a.m_words : QStringList{QStringLiteral("none")};
    }
    // The posted (or dispatched) events from index from on.
    QList<S_TEvent> Events(bool posted, int from = 0)
    {
        QList<S_TEvent> out;
        const S_TAnswer a = Command(QStringLiteral("%1 %2").arg(posted ? "posted" : "dispatched").arg(from));
        for (int i = 1; i < a.m_words.size(); ++i) {
            const QStringList parts = a.m_words[i].split(QLatin1Char(':'));
            out << S_TEvent{parts.value(0).toInt(), parts.value(1).toUInt(), parts.value(2).toULongLong(nullptr, 16),
                            parts.value(3).toUInt(), parts.value(4).toInt()};
        }
        return out;
    }
    int EventCount(bool posted)
    {
        const S_TAnswer a = Command(QStringLiteral("%1 %2").arg(posted ? "posted" : "dispatched").arg(1 << 30));
        return a.m_ok ? a.Word(0).toInt() : -1;
    }
    // The client's log lines from that index on ("log").
    QStringList LogLines(int from = 0)
    {
        QStringList out;
        const S_TAnswer a = Command(QStringLiteral("log %1").arg(from));
        for (int i = 1; i < a.m_words.size(); ++i) out << QUrl::fromPercentEncoding(a.m_words[i].toLatin1());
        return out;
    }
    // Each entry split at ':' ("chatlines", "dispatches").
    QList<QStringList> Entries(const QString& command)
    {
        QList<QStringList> out;
        const S_TAnswer a = Command(command);
        for (int i = 1; i < a.m_words.size(); ++i) out << a.m_words[i].split(QLatin1Char(':'));
        return out;
    }

private:
    QString m_name;
    QString m_key;
    QString m_permanent;
};
