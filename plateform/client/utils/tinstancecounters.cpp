#include "tinstancecounters.h"

#include "tlog.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// Constructors and destructors run on every thread: the table of names is guarded by one
// mutex, the counts are atomics.
QMutex& CountersMutex()
{
    static QMutex mutex;
    return mutex;
}
// Never freed, and reachable to the end: callers keep references to the counts, and
// destructors that run at exit still count.
QHash<QString, S_TInstanceCount*>& Counts()
{
    static auto* counts = new QHash<QString, S_TInstanceCount*>;
    return *counts;
}
}  // namespace

S_TInstanceCount& InstanceCount(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    S_TInstanceCount*& count = Counts()[className];
    if (!count) count = new S_TInstanceCount;
    return *count;
}

void CountInstanceCreated(const QString& className)
{
    InstanceCount(className).created.fetch_add(1, std::memory_order_relaxed);
}

void CountInstanceDeleted(const QString& className)
{
    InstanceCount(className).deleted.fetch_add(1, std::memory_order_relaxed);
}

int GetInstanceCreatedCount(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    const S_TInstanceCount* count = Counts().value(className, nullptr);
    return count ? count->created.load(std::memory_order_relaxed) : 0;
}

int GetInstanceDeletedCount(const QString& className)
{
    QMutexLocker lock(&CountersMutex());
    const S_TInstanceCount* count = Counts().value(className, nullptr);
    return count ? count->deleted.load(std::memory_order_relaxed) : 0;
}

void LogInstanceCounters()
{
    QStringList lines;
    {
        QMutexLocker lock(&CountersMutex());
        const QHash<QString, S_TInstanceCount*>& counts = Counts();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            const int made = it.value()->created.load(std::memory_order_relaxed);
            // A class with deletions only, or only looked up, was never made: not reported.
            if (made == 0) continue;
            const int gone = it.value()->deleted.load(std::memory_order_relaxed);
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
