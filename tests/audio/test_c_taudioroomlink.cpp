/*
 * Tests the link that carries recorded sound to the room. Conditions such as CanSend() are
 * answered from the state last given to Refresh(); messages pass through a bounded queue to a
 * callback, and a second callback receives the speaking mark.
 */
#include "c_taudioroomlink.h"
#include "s_tsoundbuffer.h"
#include "tloglevellines.h"

#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

namespace {
// The counter identifies a message, so that the order and the losses can be read off later.
std::unique_ptr<S_TSoundBuffer> Sound(quint32 counter)
{
    auto sound = std::make_unique<S_TSoundBuffer>();
    sound->m_counter = counter;
    return sound;
}
}  // namespace

TEST(AudioRoomLink, ConditionsComeFromTheRefreshedCopy)
{
    C_TAudioRoomLink link([](S_TMessage*) { return true; }, [](quint64) {});
    EXPECT_FALSE(link.CanSend());
    EXPECT_EQ(link.LocalSlot(), -1);
    // Rows two and three differ from the first only in status, so the status alone forbids sending
    // there. In the last row the table is not running, which bars playing but not sending.
    const struct
    {
        bool channel;
        qint32 status;
        qint32 users;
        bool table;
        bool send;
        bool play;
    } cases[] = {
        {true, 4, 2, true, true, true},   {true, 2, 2, true, false, false}, {true, 7, 2, true, false, false},
        {true, 6, 1, true, false, false}, {false, 4, 2, true, false, false}, {true, 8, 3, false, true, false},
    };
    for (const auto& c : cases) {
        S_TAudioRoomState state;
        state.m_hasChannel = c.channel;
        state.m_status = c.status;
        state.m_users = c.users;
        state.m_tableRunning = c.table;
        state.m_slot = 5;
        state.m_sessionId = 0xabc;
        link.Refresh(state);
        EXPECT_EQ(link.CanSend(), c.send) << c.status << " " << c.users;
        EXPECT_EQ(link.CanPlay(), c.play) << c.status << " " << c.users;
        EXPECT_EQ(link.LocalSlot(), 5);
        EXPECT_EQ(link.SessionId(), 0xabcu);
    }
}

TEST(AudioRoomLink, MessagesGoOutInOrderAndAFullQueueDropsTheOldest)
{
    // The callback uses these locals while messages are sent, so they are declared before the link
    // and outlive it.
    QSemaphore release;
    std::atomic<int> taken{0};
    QMutex mutex;
    std::vector<quint32> sent;
    C_TAudioRoomLink link(
        [&](S_TMessage* message) {
            ++taken;
            release.acquire();
            QMutexLocker lock(&mutex);
            sent.push_back(static_cast<S_TSoundBuffer*>(message)->m_counter);
            return true;
        },
        [](quint64) {});
    TestLogLines::TakeLevelAndText();
    link.Send(Sound(0));
    // The first is taken by the sender, which waits; then 50 wait in the queue, and 10 more
    // push the oldest ones out.
    while (taken.load() == 0) QThread::msleep(1);
    // Messages 1 to 60 meet room for 50, so 1 to 10 are dropped and 11 to 60 remain. The count of
    // 51 includes message 0, which the sender still holds.
    for (quint32 i = 1; i <= 60; ++i) link.Send(Sound(i));
    EXPECT_EQ(link.QueuedCount(), 51u);
    EXPECT_EQ(TestLogLines::TakeLevelAndText().count(
                  "WARNING C_TAudioRoomLink::Send() > queue full, oldest sound buffer dropped"),
              10);
    // More permits than messages, so the sender no longer stops; Flush() then returns once the
    // messages are out.
    release.release(1000);
    link.Flush();
    QMutexLocker lock(&mutex);
    ASSERT_EQ(sent.size(), 51u);
    EXPECT_EQ(sent.front(), 0u);
    // Entry 1 must be message 11 and entry 50 message 60.
    for (size_t i = 1; i < sent.size(); ++i) EXPECT_EQ(sent[i], quint32(10 + i)) << i;
}

TEST(AudioRoomLink, TheLocalSpeakingMarkNamesTheLocalUser)
{
    std::vector<quint64> marks;
    C_TAudioRoomLink link([](S_TMessage*) { return true; }, [&](quint64 user) { marks.push_back(user); });
    // Before the first Refresh() there is no local user, and the callback must not be called.
    link.MarkLocalSpeaking();  // no user yet
    S_TAudioRoomState state;
    state.m_localUserId = 0x1a2b;
    link.Refresh(state);
    link.MarkLocalSpeaking();
    EXPECT_EQ(marks, std::vector<quint64>{0x1a2b});
}
