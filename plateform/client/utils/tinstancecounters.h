#pragma once
#include "c_tmutex.h"

#include <QHash>
#include <QString>

#include <atomic>

// Process-wide creation and deletion counts per class name, reported once at shutdown.
void CountInstanceCreated(const QString& className);
void CountInstanceDeleted(const QString& className);
int GetInstanceCreatedCount(const QString& className);
int GetInstanceDeletedCount(const QString& className);
// Writes the report at level LOG1.
void LogInstanceCounters();

// The counts of one class name, made on first use and kept for the whole run, so that a
// class made on every frame bumps them without looking its name up each time. Created and
// Deleted count in the calling thread's own slot, without a locked instruction (the first
// few names looked up this way have one; later names, and a thread past its end, count in
// the shared totals); the readers above add the slots to the totals.
struct S_TInstanceCount
{
    static constexpr int kThreadSlots = 8;

    void Created() { Bump(0); }
    void Deleted() { Bump(1); }

    std::atomic<int> created{0};
    std::atomic<int> deleted{0};
    int slot = -1;  // index in each thread's counts, or -1: the totals only

private:
    void Bump(int which);
};
S_TInstanceCount& InstanceCount(const QString& className);

namespace TInstanceCounters {
// Guards the table of names and the threads' blocks; never freed.
C_TMutex& CountersMutex();
// One thread's counts per slot (created, deleted). Only that thread writes them, with a load
// and a store; a thread that ends leaves them to the next thread that needs a block. A cache
// line of its own, so that two threads' blocks never share one.
struct alignas(64) S_TThreadCounts
{
    std::atomic<int> counts[S_TInstanceCount::kThreadSlots][2] = {};
    bool inUse TGUARDED_BY(CountersMutex()) = false;
};
// The calling thread's block; null until its first count, and again once it has ended.
extern constinit thread_local S_TThreadCounts* t_counts [[gnu::tls_model("initial-exec")]];
// Gives the calling thread a block; null when the thread has ended (its counts then go to
// the totals).
S_TThreadCounts* Attach();
}  // namespace TInstanceCounters

inline void S_TInstanceCount::Bump(int which)
{
    TInstanceCounters::S_TThreadCounts* counts = TInstanceCounters::t_counts;
    if (slot < 0 || (!counts && !(counts = TInstanceCounters::Attach()))) [[unlikely]] {
        (which == 0 ? created : deleted).fetch_add(1, std::memory_order_relaxed);
        return;
    }
    std::atomic<int>& count = counts->counts[slot][which];
    count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}
