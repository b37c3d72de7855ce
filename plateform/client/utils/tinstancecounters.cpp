#include "tinstancecounters.h"

#include "tlog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// Constructors and destructors run on every thread: one mutex guards both tables.
QMutex& CountersMutex()
{
    static QMutex mutex;
    return mutex;
}
QHash<QString, int>& Created()
{
    static QHash<QString, int> counts;
    return counts;
}
QHash<QString, int>& Deleted()
{
    static QHash<QString, int> counts;
    return counts;
}
}

void CountInstanceCreated(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    ++Created()[className];
}

void CountInstanceDeleted(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    ++Deleted()[className];
}

int GetInstanceCreatedCount(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    return Created().value(className, 0);
}

int GetInstanceDeletedCount(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    return Deleted().value(className, 0);
}

void LogInstanceCounters()
{
    QStringList lines;
    {
        QMutexLocker lock(&CountersMutex());
        const QHash<QString, int>& created = Created();
        const QHash<QString, int>& deleted = Deleted();
        for (auto it = created.constBegin(); it != created.constEnd(); ++it) {
            const int made = it.value();
            const int gone = deleted.value(it.key(), 0);
            lines << QStringLiteral("Instance (new/delete) counter %1 (%2/%3) class=%4")
                         .arg(made - gone).arg(made).arg(gone).arg(it.key());
        }
    }
    // Logged outside the counters' lock: the log itself counts its own creation.
    const QString stars(47, QLatin1Char('*'));
    TLOG1(stars);
    for (const QString& line : lines) TLOG1(line);
    TLOG1(stars);
}
