#include "c_theldpendinglogmap.h"
#include "c_ttestanswers.h"
#include "c_ttracetap.h"
#include "tbackendlog.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "tcontrollerreset.h"

#include <QSemaphore>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {
QStringList Sent()
{
    return TestSupport::BackEndLogTexts();
}
}

// Each case's controller ends with the case.
class PendingLogs : public ::testing::Test
{
protected:
    PendingLogs() { TestSupport::MarkHome(); }
    ~PendingLogs() override { TestSupport::EndController(); }
};

// One process-wide controller and back end: the cases run in order in one test.
TEST_F(PendingLogs, FlushSendsInKeyOrderAndWritersDuringTheFlushWaitForTheNext)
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
    {
        C_TTraceTap writer(QStringLiteral("C_TNoluBE::LogInfo("), [&] {
            if (reentered) return;
            reentered = true;
            main->SetPendingLog("END_OFFLINE", "during flush");
        }, C_TTraceTap::E_Match::kPrefix);
        main->FlushPendingLogs();
        EXPECT_EQ(Sent(), QStringList({"ERROR_LOG=second", "NB_CONNECTED_USER=3"}));
        EXPECT_EQ(main->GetPendingLogs().value("END_OFFLINE"), "during flush");
    }

    main->FlushPendingLogs();
    EXPECT_EQ(Sent().last(), "END_OFFLINE=during flush");
    EXPECT_TRUE(main->GetPendingLogs().isEmpty());
}

// The write's zero-time try-lock: while another thread holds the map's lock, a write answers
// at once that it dropped its entry. A blocking write would wait for the holder, which lets go
// only once the write has answered or after a long bound: the write would then answer after
// the release, and store its entry.
TEST_F(PendingLogs, AWriteWhileAnotherThreadHoldsTheLockReturnsAtOnceAndIsDropped)
{
    C_THeldPendingLogMap map;
    ASSERT_TRUE(map.TryPut("BEFORE", "1"));
    QSemaphore held;
    QSemaphore answered;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        map.Hold();
        held.release();
        answered.tryAcquire(1, 20000);
        released = true;
        map.Release();
    });
    held.acquire();
    const bool stored = map.TryPut("DURING", "2");
    const bool answeredWhileHeld = !released.load();
    answered.release();
    holder.join();

    EXPECT_TRUE(answeredWhileHeld);
    EXPECT_FALSE(stored);
    EXPECT_EQ(map.Take().keys(), QStringList{"BEFORE"});
    // The lock free again, writes are kept.
    EXPECT_TRUE(map.TryPut("AFTER", "3"));
    EXPECT_EQ(map.Copy().value("AFTER"), "3");
}

TEST_F(PendingLogs, FlushesDuringWritesSendOnlyWrittenValuesInEachWritersOrder)
{
    C_TMain* main = C_TMain::Create();
    C_TNoluBE::Create();
    main->FlushPendingLogs();
    const int before = TestSupport::BackEndLog().size();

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
    const QList<TestSupport::S_TBackEndLogEntry> sent = TestSupport::BackEndLog();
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
