#pragma once
// The back end's event-log entries as the callers handed them over, read from the call trace
// ("C_TNoluBE::LogInfo(key,value,0|1)"; keys hold no comma, values may).
#include "c_tcalltracerecorder.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace TestSupport {
struct S_TBackEndLogEntry
{
    QString key;
    QString value;  // cut to 255 characters, as sent
    bool async = false;
};

inline QList<S_TBackEndLogEntry> BackEndLog()
{
    static const QString prefix = QStringLiteral("C_TNoluBE::LogInfo(");
    QList<S_TBackEndLogEntry> entries;
    for (const QString& entry : Trace()) {
        if (!entry.startsWith(prefix) || !entry.endsWith(QLatin1Char(')'))) continue;
        const QString inner = entry.mid(prefix.size(), entry.size() - prefix.size() - 1);
        const int comma = inner.indexOf(QLatin1Char(','));
        if (comma < 0 || inner.size() < comma + 3 || inner[inner.size() - 2] != QLatin1Char(',')) continue;
        entries.append({inner.left(comma), inner.mid(comma + 1, inner.size() - comma - 3),
                        inner.endsWith(QLatin1Char('1'))});
    }
    return entries;
}

// "key=value" of each entry, in order.
inline QStringList BackEndLogTexts()
{
    QStringList out;
    for (const S_TBackEndLogEntry& entry : BackEndLog()) out << entry.key + QLatin1Char('=') + entry.value;
    return out;
}
}  // namespace TestSupport
