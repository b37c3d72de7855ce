// The life of the process log from its first use to its shutdown. One test: the log is
// created once per process and DeleteInstance cannot be undone, so the steps run in order.
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "testsupport.h"
#include "tinstancecounters.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

void ShutdownQuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

QByteArray ShutdownReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(LogFileLife, FromFirstUseToShutdown)
{
    const QtMessageHandler oldHandler = qInstallMessageHandler(ShutdownQuietMessages);
    const QString site = QStringLiteral("/src/life.cpp#1");

    // Threads racing for the first use get one and the same log.
    ASSERT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TLogFile")), 0);
    std::atomic<bool> go{false};
    std::vector<C_TLogFile*> seen(8, nullptr);
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < seen.size(); ++i)
            threads.emplace_back([&, i] {
                while (!go) std::this_thread::yield();
                seen[i] = C_TLogFile::GetInstance();
            });
        go = true;
        for (std::thread& t : threads) t.join();
    }
    C_TLogFile* log = C_TLogFile::GetInstance();
    ASSERT_NE(log, nullptr);
    for (C_TLogFile* p : seen) EXPECT_EQ(p, log);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TLogFile")), 1);

    // Before Open: lines reach only the pending list; LOG3 starts off, LOG2 on.
    log->Log1(QStringLiteral("before open"), site);
    log->Log2(QStringLiteral("log2 at creation"), site);
    log->Log3(QStringLiteral("log3 at creation"), site);
    QStringList pending = log->TakePendingLines();
    ASSERT_EQ(pending.size(), 2);
    EXPECT_TRUE(pending[0].endsWith(QLatin1String(" <LOG1> before open\r\n")));
    EXPECT_TRUE(pending[1].endsWith(QLatin1String(" <LOG2> log2 at creation\r\n")));

    // Without a folder an archive would rotate files in the working directory.
    const QString archive = TestSupport::HomeDir() + QStringLiteral("/early.txt.qzl");
    EXPECT_FALSE(log->Pack(archive, QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(archive));
    EXPECT_TRUE(TestSupport::AnyLineContains(log->TakePendingLines(), QStringLiteral("C_TLogFile::Pack > log not open: ")));

    const QString folder = TestSupport::HomeDir() + QStringLiteral("/Log/");
    QDir().mkpath(folder);
    ASSERT_TRUE(log->Open(folder));
    log->Log1(QStringLiteral("after open"), site);
    // Session 0 until the configuration start-up sets one; every line flushed until the
    // controller has started.
    const QByteArray file = ShutdownReadAll(folder + QStringLiteral("Log-0.txt"));
    EXPECT_TRUE(file.startsWith("[0] ")) << file.constData();
    EXPECT_TRUE(file.endsWith(" <LOG1> after open\r\n")) << file.constData();
    EXPECT_FALSE(file.contains("before open"));

    // The first three errors of the process go to the back-end log entries, counted only
    // once the controller exists.
    log->LogError(QStringLiteral("no controller yet"), site);
    C_TMain* main = C_TMain::Create();
    for (int i = 1; i <= 4; ++i) {
        log->LogError(QStringLiteral("error %1").arg(i), site);
        EXPECT_EQ(main->GetPendingLogs().value(QStringLiteral("ERROR_LOG")), QStringLiteral("error %1").arg(qMin(i, 3)));
    }
    log->TakePendingLines();

    // A thread still holding the pointer keeps calling into the object while the log
    // shuts down: nothing is freed under it, and nothing more reaches the file.
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back([&, t] {
            C_TLogFile* held = log;
            while (!stop) {
                held->Log1(QStringLiteral("held %1").arg(t), QStringLiteral("/src/held.cpp#%1").arg(t));
                held->LogError(QStringLiteral("held error"), site);
                if (C_TLogFile* fetched = C_TLogFile::GetInstance()) fetched->Log2(QStringLiteral("fetched"), site);
                ++calls;
            }
        });
    while (calls < 300) std::this_thread::yield();
    C_TLogFile::DeleteInstance();
    const QByteArray atShutdown = ShutdownReadAll(folder + QStringLiteral("Log-0.txt"));
    const int callsAtShutdown = calls;
    while (calls < callsAtShutdown + 300) std::this_thread::yield();
    stop = true;
    for (std::thread& t : loggers) t.join();

    EXPECT_EQ(C_TLogFile::GetInstance(), nullptr);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TLogFile")), 1);
    const QByteArray final = ShutdownReadAll(folder + QStringLiteral("Log-0.txt"));
    EXPECT_EQ(final, atShutdown);
    EXPECT_TRUE(final.endsWith("\r\n"));

    // The object left behind does nothing.
    EXPECT_TRUE(log->Log1(QStringLiteral("after shutdown"), site));
    EXPECT_TRUE(log->LogWebrtc(QStringLiteral("after shutdown")));
    EXPECT_FALSE(log->Open(folder));
    EXPECT_FALSE(log->Pack(TestSupport::HomeDir() + QStringLiteral("/late.txt.qzl"), QStringLiteral("x")));
    EXPECT_FALSE(QFile::exists(TestSupport::HomeDir() + QStringLiteral("/late.txt.qzl")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Log-1.txt")));
    EXPECT_FALSE(TestSupport::AnyLineContains(log->TakePendingLines(), QStringLiteral("after shutdown")));
    EXPECT_EQ(ShutdownReadAll(folder + QStringLiteral("Log-0.txt")), atShutdown);
    EXPECT_TRUE(TestSupport::TakeLogLines().isEmpty());

    // A second shutdown counts nothing more.
    C_TLogFile::DeleteInstance();
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TLogFile")), 1);
    EXPECT_EQ(C_TLogFile::GetInstance(), nullptr);
    qInstallMessageHandler(oldHandler);
}

}
