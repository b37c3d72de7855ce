#include "tinstancecounters.h"

#include "testsupport.h"

#include <QRegularExpression>
#include <QVector>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {
// The text of each LOG1 line, without the time stamp and the line end.
QStringList CounterLog1Texts(const QStringList& lines)
{
    QStringList texts;
    const QLatin1String tag(" <LOG1> ");
    for (QString line : lines) {
        const int at = line.indexOf(tag);
        if (at < 0) continue;
        EXPECT_TRUE(line.endsWith(QLatin1String("\r\n"))) << line.toStdString();
        line.chop(2);
        texts << line.mid(at + tag.size());
    }
    return texts;
}
}

TEST(InstanceCounters, ReportLines)
{
    for (int i = 0; i < 3; ++i) CountInstanceCreated("T_Thing");
    for (int i = 0; i < 2; ++i) CountInstanceDeleted("T_Thing");
    CountInstanceCreated("T_Kept");
    CountInstanceCreated("T_Gone");
    CountInstanceDeleted("T_Gone");
    CountInstanceDeleted("T_OnlyDeleted");
    CountInstanceDeleted("T_OnlyDeleted");
    EXPECT_EQ(GetInstanceCreatedCount("T_Thing"), 3);
    EXPECT_EQ(GetInstanceDeletedCount("T_Thing"), 2);
    EXPECT_EQ(GetInstanceCreatedCount("T_OnlyDeleted"), 0);

    TestSupport::TakeLogLines();
    LogInstanceCounters();
    const QStringList texts = CounterLog1Texts(TestSupport::TakeLogLines());

    const QString stars(47, QLatin1Char('*'));
    ASSERT_GE(texts.size(), 5);
    EXPECT_EQ(texts.first(), stars);
    EXPECT_EQ(texts.last(), stars);
    const QStringList body = texts.mid(1, texts.size() - 2);
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 1 (3/2) class=T_Thing"));
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 1 (1/0) class=T_Kept"));
    EXPECT_TRUE(body.contains("Instance (new/delete) counter 0 (1/1) class=T_Gone"));
    // Every created name has one line (the log counts its own creation too), and nothing else.
    const QRegularExpression form(QStringLiteral("^Instance \\(new/delete\\) counter (-?\\d+) \\((\\d+)/(\\d+)\\) class=(.+)$"));
    QStringList names;
    for (const QString& line : body) {
        const QRegularExpressionMatch m = form.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        EXPECT_EQ(m.captured(1).toInt(), m.captured(2).toInt() - m.captured(3).toInt());
        EXPECT_EQ(m.captured(2).toInt(), GetInstanceCreatedCount(m.captured(4)));
        names << m.captured(4);
    }
    EXPECT_FALSE(names.contains("T_OnlyDeleted"));
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_TRUE(names.contains("C_TLogFile"));
}

namespace {
// Counts once, on its own thread, when that thread ends: made before the thread's first
// count, so its destructor runs after the thread has handed its block back.
struct S_TCountAtThreadEnd
{
    S_TInstanceCount* count = nullptr;
    ~S_TCountAtThreadEnd()
    {
        if (count) count->Deleted();
    }
};
}  // namespace

TEST(InstanceCounters, HandleCountsOfEveryThreadStayExact)
{
    const QString name = QStringLiteral("T_HandleCounted");
    S_TInstanceCount& count = InstanceCount(name);
    EXPECT_EQ(&InstanceCount(name), &count);
    count.Created();
    CountInstanceCreated(name);  // the name's shared total and the threads' slots add up
    // Threads one after another, and four at once: those that end leave their counts behind
    // for the blocks' next owners.
    for (int t = 0; t < 6; ++t) {
        std::thread([&count] {
            for (int i = 0; i < 1000; ++i) count.Created();
            for (int i = 0; i < 999; ++i) count.Deleted();
        }).join();
    }
    std::vector<std::thread> together;
    for (int t = 0; t < 4; ++t)
        together.emplace_back([&count] {
            for (int i = 0; i < 50000; ++i) {
                count.Created();
                count.Deleted();
            }
        });
    for (std::thread& t : together) t.join();
    EXPECT_EQ(GetInstanceCreatedCount(name), 2 + 6 * 1000 + 4 * 50000);
    EXPECT_EQ(GetInstanceDeletedCount(name), 6 * 999 + 4 * 50000);

    // A count made while a thread ends, after its block went back, lands in the total.
    std::thread([&count] {
        thread_local S_TCountAtThreadEnd atEnd;
        atEnd.count = &count;
        count.Created();
    }).join();
    EXPECT_EQ(GetInstanceCreatedCount(name), 2 + 6 * 1000 + 4 * 50000 + 1);
    EXPECT_EQ(GetInstanceDeletedCount(name), 6 * 999 + 4 * 50000 + 1);

    // The report gives the same: 2 + 6 + 1 - 1 alive.
    TestSupport::TakeLogLines();
    LogInstanceCounters();
    EXPECT_TRUE(CounterLog1Texts(TestSupport::TakeLogLines())
                    .contains(QStringLiteral("Instance (new/delete) counter 8 (206003/205995) class=T_HandleCounted")));
}

TEST(InstanceCounters, NamesPastTheThreadSlotsCountInTheTotals)
{
    QVector<S_TInstanceCount*> counts;
    for (int n = 0; n <= S_TInstanceCount::kThreadSlots; ++n)
        counts << &InstanceCount(QStringLiteral("T_Slot%1").arg(n));
    EXPECT_LT(counts.last()->slot, 0);
    std::thread([&counts] {
        for (int n = 0; n < counts.size(); ++n)
            for (int i = 0; i <= n; ++i) counts[n]->Created();
        counts[0]->Deleted();
    }).join();
    for (int n = 0; n < counts.size(); ++n) {
        EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("T_Slot%1").arg(n)), n + 1) << n;
        EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("T_Slot%1").arg(n)), n == 0 ? 1 : 0) << n;
    }
}
