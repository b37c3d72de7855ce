// The per-object thread check: a checker belongs to one thread, a detached one to the first
// thread that asks, and TASSERT_ON_THREAD reached from another thread writes one ERROR line
// per site (the release form; Q_ASSERT in a debug build) and carries on. The connection's
// slots check their thread with it.
#include "c_tthreadchecker.h"
#include "c_tthreadednetworkclienttcp.h"
#include "tloglevellines.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {
const QString kOffItsThread = QStringLiteral(" called off its thread");

QStringList OffThreadLines()
{
    QStringList out;
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.endsWith(kOffItsThread)) out << line;
    return out;
}

bool OnWorker(const std::function<bool()>& call)
{
    bool answer = false;
    std::thread worker([&] { answer = call(); });
    worker.join();
    return answer;
}

void CheckedOperation(const C_TThreadChecker& checker)
{
    TASSERT_ON_THREAD(checker);
}
}  // namespace

TEST(ThreadChecker, BelongsToItsThreadAndADetachedOneToTheFirstThreadThatAsks)
{
    C_TThreadChecker checker;
    EXPECT_TRUE(checker.IsCurrent());
    EXPECT_FALSE(OnWorker([&] { return checker.IsCurrent(); }));
    EXPECT_TRUE(checker.IsCurrent());  // a refusal takes nothing

    // Detached, a worker asks first and keeps it; neither this thread nor another worker,
    // asking while the first runs (an ended thread's id may be given to the next one), has it.
    checker.Detach();
    std::atomic<int> step{0};
    bool firstAnswers = false;
    std::thread first([&] {
        firstAnswers = checker.IsCurrent() && checker.IsCurrent();
        step = 1;
        while (step.load() != 2) std::this_thread::yield();
    });
    while (step.load() != 1) std::this_thread::yield();
    EXPECT_FALSE(checker.IsCurrent());
    EXPECT_FALSE(OnWorker([&] { return checker.IsCurrent(); }));
    step = 2;
    first.join();
    EXPECT_TRUE(firstAnswers);

    // Detached again, this thread takes it back.
    checker.Detach();
    EXPECT_TRUE(checker.IsCurrent());
    EXPECT_FALSE(OnWorker([&] { return checker.IsCurrent(); }));
}

TEST(ThreadChecker, OfThreadsAskingADetachedCheckerAtOnceExactlyOneGetsIt)
{
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        C_TThreadChecker checker;
        checker.Detach();
        std::atomic<int> ready{0};
        std::atomic<int> owners{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) std::this_thread::yield();
                if (checker.IsCurrent()) owners.fetch_add(1);
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(owners.load(), 1) << "round " << round;
    }
}

TEST(ThreadCheckMacro, OffItsThreadEachSiteWritesOneErrorLineAndGoesOn)
{
    C_TThreadChecker checker;
    TestLogLines::TakeLevelAndText();
    CheckedOperation(checker);  // on its thread: nothing
    EXPECT_EQ(OffThreadLines(), QStringList());

    bool returned = false;
    OnWorker([&] {
        CheckedOperation(checker);
        CheckedOperation(checker);
        returned = true;
        return true;
    });
    EXPECT_TRUE(returned);
    OnWorker([&] {
        CheckedOperation(checker);
        return true;
    });
    const QStringList lines = OffThreadLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("ERROR "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("CheckedOperation("))) << lines[0].toStdString();
}

TEST(ThreadCheckMacro, TheConnectionsSlotsCheckTheConnectionsThread)
{
    // Not started: the connection's thread is still the one that made it, whose call passes.
    C_TThreadedNetworkClientTCP connection;
    TestLogLines::TakeLevelAndText();
    connection.CheckIdle();
    EXPECT_EQ(OffThreadLines(), QStringList());
    OnWorker([&] {
        connection.CheckIdle();
        return true;
    });
    const QStringList lines = OffThreadLines();
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("C_TThreadedNetworkClientTCP::CheckIdle("))) << lines[0].toStdString();
}
