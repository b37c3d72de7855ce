/*
 * Checks that C_TPlaceholderJournal::Record loses nothing when several threads write at once, and
 * that the journal holds at most its newest 100000 entries; the cases share one journal, so each
 * clears it before and after its own work.
 */
#include "c_tjournal.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(PlaceholderJournal, FourWritersWhileReadingLoseNothingAndKeepEachWritersOrder)
{
    TestSupport::JournalClear();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                C_TPlaceholderJournal::Record(QStringLiteral("W%1::Call(%2)").arg(t).arg(i));
        });
    // A reader copies the journal while the writers append.
    int largestSeen = 0;
    for (int i = 0; i < 200; ++i) largestSeen = qMax(largestSeen, TestSupport::Journal().size());
    for (std::thread& w : writers) w.join();

    const QStringList entries = TestSupport::Journal();
    ASSERT_EQ(entries.size(), kThreads * kPerThread);
    EXPECT_LE(largestSeen, entries.size());
    // Holds the number expected next from each writer. Entries of different writers may mix
    // freely, but those of one must run 0, 1, 2 and so on; the writer is the single digit after
    // the W, so this works for up to ten writers.
    int next[kThreads] = {};
    for (const QString& entry : entries) {
        const int t = entry.mid(1, 1).toInt();
        ASSERT_EQ(entry, QStringLiteral("W%1::Call(%2)").arg(t).arg(next[t])) << "out of order or damaged";
        ++next[t];
    }

    EXPECT_EQ(TestSupport::JournalCount(QStringLiteral("W2::Call(7)")), 1);
    EXPECT_EQ(TestSupport::JournalIndex(QStringLiteral("W9::Call(0)")), -1);
    TestSupport::JournalClear();
    EXPECT_TRUE(TestSupport::Journal().isEmpty());
}

TEST(PlaceholderJournal, AStandInCalledWithoutEndKeepsOnlyTheNewestEntries)
{
    TestSupport::JournalClear();
    // Five calls too many push out Tick(0) to Tick(4), so the journal runs from Tick(5) to
    // Tick(100004).
    constexpr int kCalls = 100000 + 5;
    for (int i = 0; i < kCalls; ++i) C_TPlaceholderJournal::Record(QStringLiteral("Tick(%1)").arg(i));
    const QStringList entries = TestSupport::Journal();
    ASSERT_EQ(entries.size(), 100000);
    EXPECT_EQ(entries.first(), QStringLiteral("Tick(5)"));
    EXPECT_EQ(entries.last(), QStringLiteral("Tick(%1)").arg(kCalls - 1));
    TestSupport::JournalClear();
}
