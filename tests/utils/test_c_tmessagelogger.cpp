/*
 * Checks static message logging per connection, where the address passed in is the key under which
 * counts and the last round-trip probes are kept. Each test feeds messages through LogMessage,
 * takes the resulting LOG1 lines back as plain text and compares them with exact strings.
 * LogEndStatus then writes the summary and drops the connection's record, so it comes last for a
 * connection. A distinct prefix per test keeps its lines apart from the rest of the log, which the
 * tests share.
 */
#include "c_tmessagelogger.h"
#include "c_ttestclock.h"
#include "s_trtt.h"
#include "testsupport.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {
// A message of another type with a text form of its own.
class S_TTestMessage : public S_TMessage
{
public:
    explicit S_TTestMessage(quint16 type, QString text = QString()) : S_TMessage(type), m_text(std::move(text)) {}
    // Returned unchanged, so a test decides both the logged text and the name in the summary,
    // which is the text's first word: "PING m_a(1) " is summarised as PING.
    QString ToString() const override { return m_text; }
    QString m_text;
};

S_TRtt Probe(quint16 number)
{
    S_TRtt rtt;
    rtt.counter = number;
    return rtt;
}

// The texts of the LOG1 lines logged since the last call that begin with the prefix.
QStringList Log1Texts(const QString& prefix)
{
    const QString tag = QStringLiteral(" <LOG1> ");
    QStringList texts;
    // Taking the lines empties the store, so lines of other levels or prefixes are lost too. That
    // is why a bare call serves to discard what was logged so far. Each line is copied because it
    // is trimmed below.
    for (QString line : TestSupport::TakeLogLines()) {
        const int at = line.indexOf(tag);
        if (at < 0) continue;
        // Cuts off everything up to and including the level tag, so the varying start of the line
        // plays no part in the comparison.
        line = line.mid(at + tag.size());
        if (line.endsWith(QStringLiteral("\r\n"))) line.chop(2);
        if (line.startsWith(prefix)) texts << line;
    }
    return texts;
}

// A connection identity distinct for each test.
struct S_TConnection
{
    // The tests pass just the address of the object; this value is not read.
    int unused = 0;
};

const QString kHead = QStringLiteral("C_TMessageLogger::LogMessage() > ");
const QString kEnd = QStringLiteral("C_TMessageLogger::LogEndStatus() > ");
}

TEST(MessageLogger, OnlyTheFirst32OfATypeAndDirectionAreLogged)
{
    S_TConnection connection;
    const QString prefix = QStringLiteral("[first32] ");
    const S_TTestMessage ping(3, QStringLiteral("PING m_a(1) "));
    Log1Texts(prefix);
    for (int i = 0; i < 32; ++i) C_TMessageLogger::LogMessage(&connection, prefix, &ping, false);
    QStringList texts = Log1Texts(prefix);
    ASSERT_EQ(texts.size(), 32);
    for (const QString& text : texts) EXPECT_EQ(text, prefix + kHead + QStringLiteral(" send PING m_a(1) "));

    C_TMessageLogger::LogMessage(&connection, prefix, &ping, false);  // the 33rd: counted only
    EXPECT_TRUE(Log1Texts(prefix).isEmpty());

    C_TMessageLogger::LogMessage(&connection, prefix, &ping, true);  // the first received is logged
    EXPECT_EQ(Log1Texts(prefix), QStringList{prefix + kHead + QStringLiteral(" receive PING m_a(1) ")});

    // The total is 33, not 32: the limit holds back the line, not the count. With no probe
    // exchanged, the first summary line ends right after its heading.
    C_TMessageLogger::LogEndStatus(&connection, prefix);
    EXPECT_EQ(Log1Texts(prefix), (QStringList{prefix + kEnd,
                                              prefix + kEnd + QStringLiteral("messenger sent 33 message(s) PING id(3)"),
                                              prefix + kEnd + QStringLiteral("messenger receive 1 message(s) PING id(3)")}));
}

TEST(MessageLogger, EndStatusSummarisesEveryTypeInOrderAndForgetsTheConnection)
{
    // Built from local time, as the expected texts are, so the result does not depend on the
    // machine's time zone.
    C_TScopedTestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 42)).toMSecsSinceEpoch());
    S_TConnection connection;
    const QString prefix = QStringLiteral("[summary] ");
    const S_TTestMessage chat(150, QStringLiteral("CHAT_MESSAGE m_text(hi) "));
    const S_TTestMessage ping(3, QStringLiteral("PING "));
    const S_TTestMessage silent(9);  // no text form: no name either
    for (quint16 i = 1; i <= 5; ++i) {
        const S_TRtt probe = Probe(i);
        C_TMessageLogger::LogMessage(&connection, prefix, &probe, false);
    }
    // Separates the two directions: sent probes keep 14:07:09.042, received ones get 14:07:10.542.
    clock->Advance(1500);
    for (quint16 i = 20; i <= 22; ++i) {
        const S_TRtt probe = Probe(i);
        C_TMessageLogger::LogMessage(&connection, prefix, &probe, true);
    }
    C_TMessageLogger::LogMessage(&connection, prefix, &chat, true);
    C_TMessageLogger::LogMessage(&connection, prefix, &ping, false);
    C_TMessageLogger::LogMessage(&connection, prefix, &ping, false);
    C_TMessageLogger::LogMessage(&connection, prefix, &silent, true);
    Log1Texts(prefix);

    C_TMessageLogger::LogEndStatus(&connection, prefix);
    // Lines are ordered by type number, sent before received, not by arrival: CHAT_MESSAGE (150)
    // was logged before PING (3) yet comes last. A direction without messages gets no line. The
    // probe line shows the last counter, 22, while the count of received probes is 3. The empty
    // name of type 9 leaves two spaces.
    const QStringList expected{
        prefix + kEnd + QStringLiteral("Last RTT send 5 at 2024.03.05 14:07:09.042 / Last RTT receive 22 at 2024.03.05 14:07:10.542"),
        prefix + kEnd + QStringLiteral("messenger sent 2 message(s) PING id(3)"),
        prefix + kEnd + QStringLiteral("messenger receive 1 message(s)  id(9)"),
        prefix + kEnd + QStringLiteral("messenger sent 5 message(s) RTT id(130)"),
        prefix + kEnd + QStringLiteral("messenger receive 3 message(s) RTT id(130)"),
        prefix + kEnd + QStringLiteral("messenger receive 1 message(s) CHAT_MESSAGE id(150)"),
    };
    EXPECT_EQ(Log1Texts(prefix), expected);

    EXPECT_EQ(C_TMessageLogger::GetRttText(&connection), QString());
    // The record is gone, so a second call writes nothing, not even the heading.
    C_TMessageLogger::LogEndStatus(&connection, prefix);
    EXPECT_TRUE(Log1Texts(prefix).isEmpty());
    // Counting starts anew: the next message is one of the first again.
    C_TMessageLogger::LogMessage(&connection, prefix, &ping, false);
    EXPECT_EQ(Log1Texts(prefix), QStringList{prefix + kHead + QStringLiteral(" send PING ")});
    // Clears the record again: a local in a later test may get the same address and would
    // otherwise inherit these counts.
    C_TMessageLogger::LogEndStatus(&connection, prefix);
}

TEST(MessageLogger, ProbesAreRecordedButNeverLogged)
{
    // One millisecond before the new year, so the later step of 1 ms changes every field of the
    // printed time.
    C_TScopedTestClock clock(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999)).toMSecsSinceEpoch());
    S_TConnection connection;
    const QString prefix = QStringLiteral("[probes] ");
    EXPECT_EQ(C_TMessageLogger::GetRttText(&connection), QString());

    // The largest value a quint16 counter can hold must be printed unsigned.
    const S_TRtt received = Probe(65535);
    C_TMessageLogger::LogMessage(&connection, prefix, &received, true);
    EXPECT_TRUE(Log1Texts(prefix).isEmpty());
    // Nothing sent yet: the sent side reads as counter 0 at the epoch.
    EXPECT_EQ(C_TMessageLogger::GetRttText(&connection),
              QStringLiteral("Last RTT send 0 at ") + QDateTime::fromMSecsSinceEpoch(0).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"))
                  + QStringLiteral(" / Last RTT receive 65535 at 2023.12.31 23:59:59.999"));

    clock->Advance(1);
    const S_TRtt sent = Probe(7);
    C_TMessageLogger::LogMessage(&connection, prefix, &sent, false);
    EXPECT_EQ(C_TMessageLogger::GetRttText(&connection),
              QStringLiteral("Last RTT send 7 at 2024.01.01 00:00:00.000 / Last RTT receive 65535 at 2023.12.31 23:59:59.999"));
    C_TMessageLogger::LogEndStatus(&connection, prefix);
    Log1Texts(prefix);
}

TEST(MessageLogger, ConnectionsAreCountedApartAndNullsIgnored)
{
    S_TConnection first;
    S_TConnection second;
    const QString prefix = QStringLiteral("[apart] ");
    const S_TTestMessage ping(3, QStringLiteral("PING "));
    C_TMessageLogger::LogMessage(&first, prefix, &ping, false);
    C_TMessageLogger::LogMessage(&second, prefix, &ping, false);
    C_TMessageLogger::LogMessage(&second, prefix, &ping, false);
    C_TMessageLogger::LogMessage(nullptr, prefix, &ping, false);
    C_TMessageLogger::LogMessage(&first, prefix, nullptr, false);
    // One line from the first connection and two from the second; the calls with a null connection
    // or a null message add none.
    EXPECT_EQ(Log1Texts(prefix).size(), 3);

    C_TMessageLogger::LogEndStatus(nullptr, prefix);
    EXPECT_TRUE(Log1Texts(prefix).isEmpty());
    EXPECT_EQ(C_TMessageLogger::GetRttText(nullptr), QString());

    // Ending the second connection first shows that the first one's count survives it.
    C_TMessageLogger::LogEndStatus(&second, prefix);
    EXPECT_EQ(Log1Texts(prefix), (QStringList{prefix + kEnd, prefix + kEnd + QStringLiteral("messenger sent 2 message(s) PING id(3)")}));
    C_TMessageLogger::LogEndStatus(&first, prefix);
    EXPECT_EQ(Log1Texts(prefix), (QStringList{prefix + kEnd, prefix + kEnd + QStringLiteral("messenger sent 1 message(s) PING id(3)")}));
}

TEST(MessageLogger, CountsFromManyThreadsAreExact)
{
    S_TConnection connection;
    const QString prefix = QStringLiteral("[threads] ");
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&connection, &prefix, &ready, t] {
            // Threads 0 and 2 send type 1, threads 1 and 3 type 2, so two threads compete for each
            // counter.
            const S_TTestMessage message(static_cast<quint16>(1 + t % 2), t % 2 ? QStringLiteral("PONG ") : QStringLiteral("PING "));
            // Each thread waits until all four have arrived, so that their loops overlap.
            ++ready;
            while (ready.load() < 4) std::this_thread::yield();
            // Even steps are received and odd ones sent, 10000 each per thread; two threads per
            // type give the 20000 expected below.
            for (int i = 0; i < 20000; ++i) C_TMessageLogger::LogMessage(&connection, prefix, &message, i % 2 == 0);
        });
    // Joining first ensures all lines are in before they are counted, and keeps the captured
    // locals alive while threads use them.
    for (std::thread& thread : threads) thread.join();
    const QStringList logged = Log1Texts(prefix);
    // Two types in two directions make four counters, hence 128 lines. A count and limit check
    // that were not atomic together could let through more or fewer.
    EXPECT_EQ(logged.size(), 4 * 32);  // 32 per type and direction

    C_TMessageLogger::LogEndStatus(&connection, prefix);
    EXPECT_EQ(Log1Texts(prefix), (QStringList{prefix + kEnd,
                                              prefix + kEnd + QStringLiteral("messenger sent 20000 message(s) PING id(1)"),
                                              prefix + kEnd + QStringLiteral("messenger receive 20000 message(s) PING id(1)"),
                                              prefix + kEnd + QStringLiteral("messenger sent 20000 message(s) PONG id(2)"),
                                              prefix + kEnd + QStringLiteral("messenger receive 20000 message(s) PONG id(2)")}));
}
