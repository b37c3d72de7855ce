// ctest: one process per case
#include "c_tmain.h"
#include "c_tnolube.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
QStringList Sent()
{
    QStringList out;
    for (const C_TNoluBE::S_LogEntry& e : C_TNoluBE::Get()->GetLoggedInfo()) out << e.key + "=" + e.value;
    return out;
}
}

// One process-wide controller and back end: the cases run in order in one test.
TEST(PendingLogs, FlushSendsInKeyOrderAndWritersDuringTheFlushWaitForTheNext)
{
    C_TMain* main = C_TMain::Create();
    C_TNoluBE::Create();

    main->FlushPendingLogs();  // nothing pending: nothing sent
    EXPECT_TRUE(Sent().isEmpty());

    main->SetPendingLog("NB_CONNECTED_USER", "3");
    main->SetPendingLog("ERROR_LOG", "first");
    main->SetPendingLog("ERROR_LOG", "second");  // a later value replaces an unsent one
    // A send that reaches a writer on the same thread (as a failing request logging an
    // error would): the entry must be kept for the next flush, not lost.
    bool reentered = false;
    C_TNoluBE::Get()->SetLogInfoHook([&] {
        if (reentered) return;
        reentered = true;
        main->SetPendingLog("END_OFFLINE", "during flush");
    });
    main->FlushPendingLogs();
    EXPECT_EQ(Sent(), QStringList({"ERROR_LOG=second", "NB_CONNECTED_USER=3"}));
    EXPECT_EQ(main->GetPendingLogs().value("END_OFFLINE"), "during flush");

    C_TNoluBE::Get()->SetLogInfoHook(nullptr);
    main->FlushPendingLogs();
    EXPECT_EQ(Sent().last(), "END_OFFLINE=during flush");
    EXPECT_TRUE(main->GetPendingLogs().isEmpty());
}

TEST(PendingLogs, WritersOnManyThreadsNeverBlock)
{
    C_TMain* main = C_TMain::Create();
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            while (!go) {}
            for (int i = 0; i < 2000; ++i) main->SetPendingLog(QStringLiteral("K%1").arg(t), QString::number(i));
        });
    go = true;
    for (std::thread& w : writers) w.join();
    // Entries may be dropped while the lock is busy, but the last write of a thread that
    // found it free is there, and nothing is corrupted.
    const QMap<QString, QString> pending = main->GetPendingLogs();
    for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
        EXPECT_TRUE(it.key().startsWith("K"));
        bool ok = false;
        it.value().toInt(&ok);
        EXPECT_TRUE(ok);
    }
}

TEST(PendingLogs, FlushesDuringWritesSendOnlyWrittenValuesInEachWritersOrder)
{
    C_TMain* main = C_TMain::Create();
    C_TNoluBE::Create();
    main->FlushPendingLogs();
    const int before = C_TNoluBE::Get()->GetLoggedInfo().size();

    constexpr int kWriters = 4;
    constexpr int kWrites = 3000;
    std::atomic<int> running{kWriters};
    std::vector<std::thread> writers;
    for (int t = 0; t < kWriters; ++t)
        writers.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) main->SetPendingLog(QStringLiteral("W%1").arg(t), QString::number(i));
            --running;
        });
    while (running > 0) main->FlushPendingLogs();
    for (std::thread& w : writers) w.join();
    main->FlushPendingLogs();

    // Each flush sends the latest value a writer left, so per key the values rise.
    QMap<QString, int> last;
    const QList<C_TNoluBE::S_LogEntry> sent = C_TNoluBE::Get()->GetLoggedInfo();
    for (int i = before; i < sent.size(); ++i) {
        const QString& key = sent[i].key;
        const bool writerKey = key.size() == 2 && key[0] == 'W' && key[1] >= '0' && key[1] < QChar('0' + kWriters);
        ASSERT_TRUE(writerKey) << key.toStdString();
        bool ok = false;
        const int value = sent[i].value.toInt(&ok);
        ASSERT_TRUE(ok && value >= 0 && value < kWrites) << sent[i].value.toStdString();
        EXPECT_GT(value, last.value(key, -1)) << key.toStdString();
        last[key] = value;
    }
    EXPECT_TRUE(main->GetPendingLogs().isEmpty());
}
