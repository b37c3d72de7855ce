/*
 * Checks that trace points record whole entries in order while several threads write and one
 * reads, and that a trace point without a hook does no work. Both tests share one trace, so each
 * clears it before it starts and again when it is done.
 */
#include "c_tcalltracerecorder.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CallTrace, FourWritersWhileReadingLoseNothingAndKeepEachWritersOrder)
{
    TestSupport::TraceClear();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i) TTRACE(QStringLiteral("W%1::Call(%2)").arg(t).arg(i));
        });
    // A reader copies the trace while the writers append.
    int largestSeen = 0;
    for (int i = 0; i < 200; ++i) largestSeen = qMax(largestSeen, TestSupport::Trace().size());
    // Only after every writer has ended is the copy below complete: 4 * 2000 = 8000 entries.
    for (std::thread& w : writers) w.join();

    const QStringList entries = TestSupport::Trace();
    ASSERT_EQ(entries.size(), kThreads * kPerThread);
    EXPECT_LE(largestSeen, entries.size());
    int next[kThreads] = {};
    for (const QString& entry : entries) {
        // The writer's number is read as the one character after W, so kThreads must not go above
        // 10.
        const int t = entry.mid(1, 1).toInt();
        ASSERT_EQ(entry, QStringLiteral("W%1::Call(%2)").arg(t).arg(next[t])) << "out of order or damaged";
        ++next[t];
    }

    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("W2::Call(7)")), 1);
    EXPECT_EQ(TestSupport::TraceIndex(QStringLiteral("W9::Call(0)")), -1);
    TestSupport::TraceClear();
    EXPECT_TRUE(TestSupport::Trace().isEmpty());
}

// Without a hook, as in the program, a trace point neither records nor builds its entry.
TEST(CallTrace, WithoutAHookNothingIsBuiltOrRecorded)
{
    TestSupport::TraceClear();
    int built = 0;
    const auto entry = [&built] {
        ++built;
        return QStringLiteral("C_TExample::Step");
    };
    C_TCallTrace::Set(nullptr);
    for (int i = 0; i < 10; ++i) {
        TTRACE(entry());
        TSTANDIN(entry());
    }
    // The hook is shared state, so it goes back at once; the TSTANDIN below records through it.
    C_TCallTrace::Set(&TestSupport::TraceRecorder());
    EXPECT_EQ(built, 0);
    EXPECT_TRUE(TestSupport::Trace().isEmpty());

    TSTANDIN(entry());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(TestSupport::Trace(), QStringList{QStringLiteral("C_TExample::Step")});
    TestSupport::TraceClear();
}
