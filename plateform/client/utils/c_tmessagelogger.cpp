/*
 * Counts the protocol messages of each connection by type and turns the counts into log lines.
 * LogMessage adds to the entry kept under the connection's pointer and, for round-trip probes,
 * fills the record that GetRttText reads. LogEndStatus turns the entry into a summary and removes
 * it, so it belongs after the connection's last message. All three share one state behind one
 * mutex, and the two that log do so after releasing it.
 */
#include "c_tmessagelogger.h"

#include "c_tclock.h"
#include "s_trtt.h"
#include "tlog.h"

#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace {
// One entry serves both directions; the name is kept because the summary has no message left to
// ask for it.
struct S_TTypeCounter
{
    quint32 sent = 0;
    quint32 received = 0;
    QString name;
};

// A probe overwrites only its own direction's pair, so the other pair stays 0 until a probe goes
// that way.
struct S_TProbeRecord
{
    quint16 receivedCounter = 0;
    qint64 receivedTime = 0;  // ms since the epoch
    quint16 sentCounter = 0;
    qint64 sentTime = 0;      // ms since the epoch
};

struct S_TLoggerState
{
    QMutex mutex;  // guards both maps
    // The pointer is only a key and is never followed. Counts for an address start from zero again
    // only after LogEndStatus has removed its entry.
    QMap<const void*, QMap<quint16, S_TTypeCounter>> statistics;
    QMap<const void*, S_TProbeRecord> probes;
};

// Built on first use; the language lets one thread construct it while others wait.
S_TLoggerState& State()
{
    static S_TLoggerState state;
    return state;
}

QString FormatTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
}

// Caller holds the mutex.
QString RttTextLocked(const S_TLoggerState& state, const void* connection)
{
    auto it = state.probes.constFind(connection);
    if (it == state.probes.constEnd()) return QString();
    return QStringLiteral("Last RTT send ") + QString::number(it->sentCounter) + QStringLiteral(" at ")
           + FormatTime(it->sentTime) + QStringLiteral(" / Last RTT receive ") + QString::number(it->receivedCounter)
           + QStringLiteral(" at ") + FormatTime(it->receivedTime);
}
}

void C_TMessageLogger::LogMessage(const void* connection, const QString& prefix, const S_TMessage* message,
                                  bool received)
{
    if (!connection || !message) return;
    const quint16 type = message->GetType();
    QString line;
    {
        S_TLoggerState& state = State();
        QMutexLocker lock(&state.mutex);
        // Both lookups create what is missing, so a new connection or type needs no registration.
        S_TTypeCounter& counter = state.statistics[connection][type];
        // Counted before the limit is tested: the 32nd message sent is still logged and the 33rd
        // only counted, while received messages of that type have their own 32.
        const quint32 count = received ? ++counter.received : ++counter.sent;

        if (type == S_TRtt::kType) {
            const S_TRtt* rtt = dynamic_cast<const S_TRtt*>(message);
            // A message that carries the probe type but is another class is still recorded, with
            // number 0.
            const quint16 number = rtt ? rtt->counter : 0;
            S_TProbeRecord& probe = state.probes[connection];
            if (received) {
                probe.receivedCounter = number;
                probe.receivedTime = C_TClock::WallMs();
            } else {
                probe.sentCounter = number;
                probe.sentTime = C_TClock::WallMs();
            }
            // Probes return before ToString, which names the other types, so the name is set here.
            counter.name = QStringLiteral("RTT");
            return;
        }
        if (count > kLoggedMessages) return;
        const QString text = message->ToString();
        counter.name = text.section(QLatin1Char(' '), 0, 0);
        line = prefix + QStringLiteral("C_TMessageLogger::LogMessage() > ")
               + (received ? QStringLiteral(" receive ") : QStringLiteral(" send ")) + text;
    }
    // Written outside the lock: other connections only wait for the counting.
    TLOG1(line);
}

void C_TMessageLogger::LogEndStatus(const void* connection, const QString& prefix)
{
    QStringList lines;
    {
        S_TLoggerState& state = State();
        QMutexLocker lock(&state.mutex);
        auto it = state.statistics.constFind(connection);
        if (it == state.statistics.constEnd()) return;
        const QString head = prefix + QStringLiteral("C_TMessageLogger::LogEndStatus() > ");
        // Without a probe the text is empty and this line is the bare head.
        lines << head + RttTextLocked(state, connection);
        for (auto type = it->constBegin(); type != it->constEnd(); ++type) {
            const S_TTypeCounter& c = type.value();
            const QString tail = QStringLiteral(" message(s) ") + c.name + QStringLiteral(" id(")
                                 + QString::number(type.key()) + QStringLiteral(")");
            // A direction that carried nothing gets no line.
            if (c.sent > 0) lines << head + QStringLiteral("messenger sent ") + QString::number(c.sent) + tail;
            if (c.received > 0)
                lines << head + QStringLiteral("messenger receive ") + QString::number(c.received) + tail;
        }
        state.statistics.remove(connection);
        state.probes.remove(connection);
    }
    for (const QString& line : lines) TLOG1(line);
}

QString C_TMessageLogger::GetRttText(const void* connection)
{
    S_TLoggerState& state = State();
    QMutexLocker lock(&state.mutex);
    return RttTextLocked(state, connection);
}
