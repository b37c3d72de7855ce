#include "tinstancecounters.h"

#include "tlog.h"

#include "c_tmutexlocker.h"

#include <algorithm>
#include <vector>

namespace {
using TInstanceCounters::CountersMutex;
// Never freed, and reachable to the end: callers keep references to the counts, and
// destructors that run at exit still count.
QHash<QString, S_TInstanceCount*>& Counts()
{
    static auto* counts = new QHash<QString, S_TInstanceCount*>;
    return *counts;
}
// Every thread block ever made, in use or left by an ended thread; never freed.
std::vector<TInstanceCounters::S_TThreadCounts*>& Blocks()
{
    static auto* blocks = new std::vector<TInstanceCounters::S_TThreadCounts*>;
    return *blocks;
}
int g_slotsGiven TGUARDED_BY(CountersMutex()) = 0;

constinit thread_local bool t_ended = false;

// Hands the thread's block back when the thread ends; its counts stay in it.
struct S_TThreadRelease
{
    ~S_TThreadRelease()
    {
        C_TMutexLocker lock(&CountersMutex());
        if (TInstanceCounters::t_counts) TInstanceCounters::t_counts->inUse = false;
        TInstanceCounters::t_counts = nullptr;
        t_ended = true;
    }
};

S_TInstanceCount& Lookup(const QString& className)
{
    S_TInstanceCount*& count = Counts()[className];
    if (!count) count = new S_TInstanceCount;
    return *count;
}

// A name's count: its total and, when it has a slot, every thread's share.
int Sum(const S_TInstanceCount& count, int which)
{
    int sum = (which == 0 ? count.created : count.deleted).load(std::memory_order_relaxed);
    if (count.slot >= 0)
        for (const TInstanceCounters::S_TThreadCounts* block : Blocks())
            sum += block->counts[count.slot][which].load(std::memory_order_relaxed);
    return sum;
}
}  // namespace

namespace TInstanceCounters {
// Constructors and destructors run on every thread: the table of names and the threads'
// blocks are guarded by one mutex, the counts are atomics. Never freed, like the table: a
// thread that ends after the program's statics are gone still hands its block back.
C_TMutex& CountersMutex()
{
    static auto* mutex = new C_TMutex;
    return *mutex;
}

constinit thread_local S_TThreadCounts* t_counts [[gnu::tls_model("initial-exec")]] = nullptr;

S_TThreadCounts* Attach()
{
    if (t_ended) return nullptr;
    thread_local S_TThreadRelease release;
    (void)release;
    C_TMutexLocker lock(&CountersMutex());
    std::vector<S_TThreadCounts*>& blocks = Blocks();
    auto it = blocks.begin();
    while (it != blocks.end() && (*it)->inUse) ++it;
    S_TThreadCounts* block = it != blocks.end() ? *it : blocks.emplace_back(new S_TThreadCounts);
    block->inUse = true;
    t_counts = block;
    return block;
}
}  // namespace TInstanceCounters

S_TInstanceCount& InstanceCount(const QString& className)
{
    C_TMutexLocker lock(&CountersMutex());
    S_TInstanceCount& count = Lookup(className);
    if (count.slot < 0 && g_slotsGiven < S_TInstanceCount::kThreadSlots) count.slot = g_slotsGiven++;
    return count;
}

void CountInstanceCreated(const QString& className)
{
    C_TMutexLocker lock(&CountersMutex());
    Lookup(className).created.fetch_add(1, std::memory_order_relaxed);
}

void CountInstanceDeleted(const QString& className)
{
    C_TMutexLocker lock(&CountersMutex());
    Lookup(className).deleted.fetch_add(1, std::memory_order_relaxed);
}

int GetInstanceCreatedCount(const QString& className)
{
    C_TMutexLocker lock(&CountersMutex());
    const S_TInstanceCount* count = Counts().value(className, nullptr);
    return count ? Sum(*count, 0) : 0;
}

int GetInstanceDeletedCount(const QString& className)
{
    C_TMutexLocker lock(&CountersMutex());
    const S_TInstanceCount* count = Counts().value(className, nullptr);
    return count ? Sum(*count, 1) : 0;
}

void LogInstanceCounters()
{
    QStringList lines;
    {
        C_TMutexLocker lock(&CountersMutex());
        const QHash<QString, S_TInstanceCount*>& counts = Counts();
        for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
            const int made = Sum(*it.value(), 0);
            // A class with deletions only, or only looked up, was never made: not reported.
            if (made == 0) continue;
            const int gone = Sum(*it.value(), 1);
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
