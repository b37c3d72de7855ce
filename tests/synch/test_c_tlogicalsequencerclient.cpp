/*
 * Feeds serialised messages through fake channels into the logical and the file sequencer client
 * and checks what comes out of them. Tests queue bytes, call UpdateFrame(true) and then read the
 * results: the senders seen by a subscribed receiver, the channel's status, slot and session id,
 * the types sent back, the controller's end reason and progress, GUI messages and log lines. The
 * controller, servers manager and emitter are shared by the clients of a test, so what one case
 * leaves there is still seen by the next unless it is reset. Most clients sit directly on a fake
 * channel; only the session-ready test also connects a channel through the servers manager.
 */
#include "c_tfakechannel.h"

#include "c_tfilesequencerclient.h"
#include "c_tcurrentsave.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_tframe.h"
#include "c_tcalltracerecorder.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tmain.h"
#include "tcontrollerreset.h"
#include "c_tpackagemanager.h"
#include "c_tprocotolservermanager.h"
#include "c_trecordingadmingui.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "i_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "s_taskinittable.h"
#include "s_tdispatchmessage.h"
#include "s_tendinittable.h"
#include "s_tlogicalframeserver.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessioncreate.h"
#include "s_tsessiondescription.h"
#include "s_tsessiondisconnect.h"
#include "s_tsocketstatus.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tguimessagecodes.h"
#include "tloglevellines.h"
#include "tconcretemanagers.h"
#include "tscriptbundles.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <memory>

namespace {

// The sender ids of the messages the emitter hands out, in order.
class C_TRecordingReceiver final : public I_TMessageReceiver
{
public:
    // Keeps the sender id and not the pointer, so the recorded list does not depend on how long
    // the message lives after the call.
    void ReceiveMessage(S_TMessage* message) override { m_senders << message->m_senderId; }
    QList<quint64> m_senders;
};

// The sender id is the mark by which a test recognises a message in m_senders; the other fields
// keep their defaults.
S_TDispatchMessage Dispatch(quint64 sender)
{
    S_TDispatchMessage message;
    message.m_senderId = sender;
    return message;
}

// A logical frame whose messages carry the senders given.
QByteArray FrameBytes(quint32 number, const QList<quint64>& senders)
{
    // The frame is made even for an empty sender list: FrameBytes(10, {}) gives a frame that moves
    // the frame number and delivers nothing.
    auto* frame = new C_TFrame(number);
    for (quint64 sender : senders) {
        S_TDispatchMessage message = Dispatch(sender);
        // The local message dies at the end of each pass, while the frame is serialised only after
        // the loop, so the frame needs a copy.
        frame->m_messages << S_TMessage::Clone(&message);
    }
    S_TLogicalFrameServer server;
    server.SetFrame(frame);
    return S_TMessage::ToByte(&server);
}

// Takes the base type so that one helper serialises each kind of handshake message; the results
// can be joined with + to put several messages into a single read.
QByteArray Bytes(const S_TMessage& message)
{
    return S_TMessage::ToByte(&message);
}

// The default user is the id that tests later look for in GetUserID() and in the log text, and the
// token is what admission must store in the servers manager. The status is narrowed to eight bits,
// so a case must stay within 0 to 255.
S_TServerConnect ServerConnect(int status, quint64 user = 0x7A1000000001ULL)
{
    S_TServerConnect message;
    message.m_senderId = user;
    message.m_error_id = static_cast<quint8>(status);
    message.m_authorization = QStringLiteral("peer-session-token");
    return message;
}

// Error and slot are narrowed to eight bits; the session is passed on as given, and tests use 0
// for the id that must be refused.
S_TSessionConnect SessionConnect(quint64 session, int error, int slot)
{
    S_TSessionConnect message;
    message.session_id = session;
    message.error_id = static_cast<quint8>(error);
    message.slot_id = static_cast<quint8>(slot);
    return message;
}

// Traces each progress value the GUI is given, so the table build's steps can be placed
// between them.
class C_TProgressTraceGUI final : public C_TRecordingAdminGUI
{
public:
    // The base class records the message first, so Messages() works as with the plain recording
    // GUI. The traced number is one above the value received: a value of 59 is traced as "progress
    // 60", the number the tests compare with.
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override
    {
        C_TRecordingAdminGUI::MessageFromCore(code, value, text);
        if (code == TGuiMessage::CORE_LOADING_PROGRESS)
            TTRACE(QStringLiteral("progress ") + QString::number(value + 1));
    }
};

// The progress reached when the trace entry was made; -1 when it is not there.
int ProgressAt(const QString& entry)
{
    // Walks the trace in order and remembers the last progress seen before the entry. With
    // "progress 60", the entry, "progress 70" the answer is 60. An entry made before any progress
    // gives 0, and only the first occurrence of an entry counts.
    int progress = 0;
    for (const QString& e : TestSupport::Trace()) {
        // The prefix "progress " is nine characters long, so mid(9) leaves just the number.
        if (e.startsWith(QStringLiteral("progress "))) progress = e.mid(9).toInt();
        if (e == entry) return progress;
    }
    return -1;
}

// Gives each test an initialised controller with a GUI, a started package and a receiver. Members
// are destroyed in reverse order after TearDown: the receiver goes before the controller scope,
// and the GUI and the clock go after it. Clients made in a test body are gone before m_channel, to
// which they hold a pointer.
class SequencerClients : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        TestSupport::InstallTestScriptBundle();  // "Main" starts for real
        // A running package is a precondition of joining: without one SessionConnect is refused
        // with end reason 9, as SessionConnectRefusals shows by stopping it.
        I_TPackageManager::Get()->Load(QStringLiteral("Main"));
        // The subscription is for dispatch messages alone, so m_senders shows those and no
        // handshake message.
        I_TMessageEmitter::Get()->Subscribe(&m_receiver, S_TDispatchMessage::kType);
        // The log and the trace are emptied last, so that entries made by the set-up cannot
        // satisfy or upset a test's own checks.
        TestSupport::TakeLogLines();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // The receiver is a fixture member and dies after this, so the emitter must not keep its
        // address. With no emitter there is nothing to undo.
        if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(&m_receiver);
    }

    // Log lines as "LEVEL text", without the time stamp.
    bool Logged(const QString& levelAndText)
    {
        // New lines are added to those already taken, so several checks can follow one another in
        // any order. Since m_log is not emptied between cases, a line logged early in a test also
        // satisfies a later check.
        m_log << TestLogLines::TakeLevelAndText();
        // Compares whole lines, so level, text and spelling must all match exactly.
        return m_log.contains(levelAndText);
    }

    // Stands in for real time, so elapsed milliseconds change only when a test calls Advance and
    // can be compared exactly.
    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TProgressTraceGUI m_gui;
    TestSupport::S_TControllerScope m_controllerScope;
    C_TRecordingReceiver m_receiver;
    // The channel for tests with one client. Cases run in a loop make their own, so that status,
    // session id and sent messages do not carry over.
    C_TFakeChannel m_channel;
    QStringList m_log;
};

// ---- logical frames ----------------------------------------------------------------------

TEST_F(SequencerClients, FramesAreDeliveredOnlyInIncreasingOrderWithTheirMessagesInListOrder)
{
    C_TLogicalSequencerClient client(&m_channel);
    QByteArray all;
    // The stream is 5, 6, 6, 4, 7 in a single read. The second 6 and the 4 are not above the last
    // number taken, so their messages are dropped. Each sender is ten times the frame number plus
    // 1 or 2, so 61 and 62 appearing once shows that the repeat was left out.
    for (quint32 number : {5u, 6u, 6u, 4u, 7u}) all += FrameBytes(number, {number * 10 + 1, number * 10 + 2});
    m_channel.Queue(all);
    EXPECT_TRUE(client.UpdateFrame(true));
    EXPECT_EQ(m_receiver.m_senders, (QList<quint64>{51, 52, 61, 62, 71, 72}));
    // Starts at -1 so that the 0 below proves GetFrame wrote it; the test clock has not moved, so
    // no time has passed since the last frame.
    qint64 ms = -1;
    EXPECT_EQ(client.GetFrame(ms), 7u);
    EXPECT_EQ(ms, 0);
}

TEST_F(SequencerClients, FrameIdsPastTwoToTheThirtyOneStayOrderedUnsigned)
{
    // Each frame carries one message whose sender is the frame's place in the stream, so
    // the delivered list tells which frames got through.
    const quint32 kHalf = 0x80000000u;
    // In the first case places 0, 1 and 2 are 0x7FFFFFFE, 0x7FFFFFFF and 0x80000000. A signed
    // comparison would take the third as negative and drop it. Places 3 to 5 are not above
    // 0x80000000 and are dropped; place 6, 0x80000001, passes.
    const struct {
        const char* name;
        QList<quint32> ids;
        QList<quint64> delivered;  // places in ids
        quint32 last;
    } cases[] = {
        {"crossing 2^31, then repeats and older ones", {kHalf - 2, kHalf - 1, kHalf, kHalf - 1, kHalf, 7, kHalf + 1},
         {0, 1, 2, 6}, kHalf + 1},
        {"starting above 2^31, a small id is older", {kHalf + 5, 1, kHalf + 4, kHalf + 5, kHalf + 6}, {0, 4}, kHalf + 6},
        {"the largest id takes nothing after it", {0xFFFFFFFEu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFEu, 3}, {0, 1},
         0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        // The receiver serves all cases, so its list is emptied for each; the client is new
        // because it remembers the last frame number.
        m_receiver.m_senders.clear();
        C_TFakeChannel channel;
        C_TLogicalSequencerClient client(&channel);
        QByteArray all;
        for (int i = 0; i < c.ids.size(); ++i) all += FrameBytes(c.ids[i], {quint64(i)});
        channel.Queue(all);
        EXPECT_TRUE(client.UpdateFrame(true)) << c.name;
        EXPECT_EQ(m_receiver.m_senders, c.delivered) << c.name;
        qint64 ms = -1;
        EXPECT_EQ(client.GetFrame(ms), c.last) << c.name;
        // The session time keeps the full number: 60 ms a frame, no wrap to negative.
        EXPECT_EQ(client.GetFrameTime(true), quint64(c.last) * 60u) << c.name;
    }
}

TEST_F(SequencerClients, AnIncompleteFrameWaitsForTheNextTick)
{
    C_TLogicalSequencerClient client(&m_channel);
    const QByteArray third = FrameBytes(3, {31});
    // Cuts the third frame in the middle, so that the first read holds two whole frames and a part
    // which cannot be decoded yet.
    const int half = third.size() / 2;
    m_channel.Queue(FrameBytes(1, {11}) + FrameBytes(2, {21}) + third.left(half));
    EXPECT_TRUE(client.UpdateFrame(true));
    EXPECT_EQ(m_receiver.m_senders, (QList<quint64>{11, 21}));
    // Exactly the unread half is kept: the two whole frames before it have left the buffer.
    EXPECT_EQ(client.GetPendingBytes(), half);

    // Only the missing half is queued; the frame can be read only if the client joins it to the
    // bytes it kept.
    m_channel.Queue(third.mid(half));
    EXPECT_TRUE(client.UpdateFrame(true));
    EXPECT_EQ(m_receiver.m_senders, (QList<quint64>{11, 21, 31}));
    EXPECT_EQ(client.GetPendingBytes(), 0);
}

TEST_F(SequencerClients, FrameTimeIsSixtyMsAFramePlusTheTimeSinceTheLastFrame)
{
    C_TLogicalSequencerClient client(&m_channel);
    EXPECT_EQ(client.GetFrameTime(true), 0u);  // no clock yet
    client.StartFrameClock();
    m_clock->Advance(25);
    // No frame has been read, so the frame part is 0 and only the 25 ms since the clock started
    // count.
    EXPECT_EQ(client.GetFrameTime(true), 25u);

    m_channel.Queue(FrameBytes(10, {}));
    client.UpdateFrame(true);
    // Reading frame 10 starts the elapsed part again: 10 * 60 + 0 = 600, and the earlier 25 ms are
    // not added. After 37 ms more it is 637.
    EXPECT_EQ(client.GetFrameTime(true), 600u);
    m_clock->Advance(37);
    EXPECT_EQ(client.GetFrameTime(true), 637u);
}

TEST_F(SequencerClients, SocketStatusTwoDetachesAtOnce)
{
    C_TLogicalSequencerClient client(&m_channel);
    S_TSocketStatus gone;
    gone.socket_status = 2;
    S_TSocketStatus other;
    other.socket_status = 4;
    // All four messages come in one read. Frame 1 is delivered, status 4 is passed over, status 2
    // detaches, and frame 2 behind it must not be delivered although its bytes are already there.
    m_channel.Queue(FrameBytes(1, {11}) + Bytes(other) + Bytes(gone) + FrameBytes(2, {21}));
    // The tick that detaches still returns true; only the next call, with no channel left, returns
    // false.
    EXPECT_TRUE(client.UpdateFrame(true));
    EXPECT_EQ(m_receiver.m_senders, QList<quint64>{11});
    EXPECT_EQ(client.GetConnection(), nullptr);

    m_channel.Queue(FrameBytes(3, {31}));
    EXPECT_FALSE(client.UpdateFrame(true));
    S_TAskInitTable ask;
    EXPECT_FALSE(client.TSendMessage(&ask));
    // Looks at the fake channel itself: the refused request must not have reached it, as the
    // client has let go of it.
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    EXPECT_EQ(m_receiver.m_senders, QList<quint64>{11});
}

// Damaged bytes (bit flips, truncations, splices) cost at most what they hold: no crash, no
// buffer that grows, and a valid frame read once the damage is gone from the buffer.
TEST_F(SequencerClients, MutatedBytesNeitherCrashNorGrowTheBufferNorStopLaterFrames)
{
    // Two logical frames and a bare dispatch message, so the damage can hit both the frame layout
    // and a message that stands outside a frame.
    const QByteArray good = FrameBytes(1, {11, 12}) + FrameBytes(2, {21}) + Bytes(Dispatch(5));
    // The fixed seed makes the same damage in every run, so a round number in a failure message
    // can be reproduced.
    QRandomGenerator random(1234);
    int checked = 0;
    int fileChecked = 0;
    for (int round = 0; round < 300; ++round) {
        QByteArray bad = good;
        // The rounds take turns: single flipped bits, a cut, or a splice. bounded(n) stays below
        // n, so the cut always loses at least one byte. The splice joins a head and a tail with
        // independent cut points and can therefore leave out or repeat a middle part.
        switch (round % 3) {
        case 0:
            for (int i = 0; i < 3; ++i) bad.data()[random.bounded(bad.size())] ^= char(1 << random.bounded(8));
            break;
        case 1: bad.truncate(random.bounded(bad.size())); break;
        default: bad = good.left(random.bounded(good.size())) + good.mid(random.bounded(good.size())); break;
        }
        // New channels and clients for each round keep the leftovers or the last frame number of
        // one round out of the next.
        C_TFakeChannel logicalChannel;
        C_TFakeChannel fileChannel;
        C_TLogicalSequencerClient logical(&logicalChannel);
        C_TFileSequencerClient file(&fileChannel);
        logicalChannel.Queue(bad);
        fileChannel.Queue(bad);
        logical.UpdateFrame(true);
        file.UpdateFrame(true);
        // What waits is at most the incomplete rest of the bytes given.
        EXPECT_LE(logical.GetPendingBytes(), bad.size()) << round;
        EXPECT_LE(file.GetPendingBytes(), bad.size()) << round;
        // With bytes still waiting, the next message would be joined to them and might be taken as
        // part of a damaged one, so only an empty buffer allows a definite expectation.
        if (file.GetPendingBytes() == 0) {
            // The file channel too reads what follows the damage.
            m_receiver.m_senders.clear();
            // The list was emptied just before, because undamaged parts of the bad bytes may have
            // delivered messages of their own.
            fileChannel.Queue(Bytes(Dispatch(888)));
            file.UpdateFrame(true);
            ASSERT_EQ(m_receiver.m_senders, QList<quint64>{888}) << "file, round " << round;
            ++fileChecked;
        }
        // The same condition for the logical client: rounds that leave an incomplete rest are
        // skipped here and counted by neither the check nor the counter below.
        if (logical.GetPendingBytes() != 0) continue;
        m_receiver.m_senders.clear();
        // Above any frame number three flipped bits can have given.
        logicalChannel.Queue(FrameBytes(0xFFFFFFFFu, {999}));
        // Frames must increase, so a lower number could be dropped as old if the damage had raised
        // the client's last one. Flipping three bits of 1 or 2 sets at most four bits, far from
        // all 32.
        logical.UpdateFrame(true);
        ASSERT_EQ(m_receiver.m_senders, QList<quint64>{999}) << "round " << round;
        ++checked;
    }
    // Guards against an empty success: if nearly all the 300 rounds were skipped, the checks
    // inside the conditions would prove nothing.
    EXPECT_GT(checked, 50);
    EXPECT_GT(fileChecked, 50);
}

// A valid frame after garbage in the same read: the garbage is dropped, and the frame is
// read then or on the next tick.
TEST_F(SequencerClients, AFrameAfterGarbageIsStillRead)
{
    C_TLogicalSequencerClient logical(&m_channel);
    m_channel.Queue(QByteArray(50, '\x11'));
    logical.UpdateFrame(true);
    // The garbage gets a tick of its own and must be gone after it; a rest left in the buffer
    // would stand in front of the frame queued next.
    EXPECT_EQ(logical.GetPendingBytes(), 0);
    m_channel.Queue(FrameBytes(1, {11}));
    logical.UpdateFrame(true);
    EXPECT_EQ(m_receiver.m_senders, QList<quint64>{11});
}

// ---- the handshake -----------------------------------------------------------------------

struct S_TStatusCase
{
    // Chooses the client under test: true for the logical one, false for the file one.
    bool logical;
    int status;
    int endReason;  // 0: none
    int guiCode;    // 0: none
    // Compared only when guiCode is not 0.
    int guiValue;
};

TEST_F(SequencerClients, ServerConnectStatusesGiveTheirEndReasonsAndMessages)
{
    // Statuses 28 and 29 are no failures: the end reason stays 0, and only the logical client
    // tells the GUI. The file client given the same status sends no GUI message, which its rows
    // check with guiCode 0.
    const S_TStatusCase cases[] = {
        {false, 1, 7, 0, 0},  {false, 2, 7, 0, 0},  {true, 99, 8, 0, 0}, {true, 13, 11, 0, 0},
        {true, 4, 12, 0, 0},  {true, 8, 9, 0, 0},   {true, 77, 9, 0, 0}, {false, 77, 9, 0, 0},
        {true, 28, 0, TGuiMessage::CORE_CONNECT_STEP, 2},  {false, 28, 0, 0, 0},
        {true, 29, 0, TGuiMessage::CORE_ROOM_PASSWORD, 1}, {false, 29, 0, 0, 0},
    };
    for (const S_TStatusCase& c : cases) {
        const std::string where = "status " + std::to_string(c.status) + (c.logical ? " logical" : " file");
        // The controller is shared by all cases, so the reason of the previous one is cleared;
        // otherwise a case expecting 0 would read the old value.
        m_main->SetPendingEndReason(0);
        C_TFakeChannel channel;
        std::unique_ptr<I_TSequencerClient> client;
        if (c.logical)
            client = std::make_unique<C_TLogicalSequencerClient>(&channel);
        else
            client = std::make_unique<C_TFileSequencerClient>(&channel);
        // The GUI keeps its messages across cases, so the counts before and after are subtracted
        // to see what this case added.
        const int beforeSteps = m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP).size();
        const int beforePasswords = m_gui.Messages(TGuiMessage::CORE_ROOM_PASSWORD).size();
        channel.Queue(Bytes(ServerConnect(c.status)));
        client->UpdateFrame(true);

        // Holds for refused statuses too: the channel takes status 6 and the user id whatever the
        // answer says.
        EXPECT_EQ(channel.GetStatusValue(), 6) << where;
        EXPECT_EQ(channel.GetUserID(), 0x7A1000000001ULL) << where;
        EXPECT_EQ(m_main->GetPendingEndReason(), c.endReason) << where;
        const int newSteps = m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP).size() - beforeSteps;
        const int newPasswords = m_gui.Messages(TGuiMessage::CORE_ROOM_PASSWORD).size() - beforePasswords;
        EXPECT_EQ(newSteps, c.guiCode == TGuiMessage::CORE_CONNECT_STEP ? 1 : 0) << where;
        EXPECT_EQ(newPasswords, c.guiCode == TGuiMessage::CORE_ROOM_PASSWORD ? 1 : 0) << where;
        if (c.guiCode == TGuiMessage::CORE_CONNECT_STEP) {
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP).last().value, c.guiValue) << where;
        }
        if (c.guiCode == TGuiMessage::CORE_ROOM_PASSWORD) {
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_ROOM_PASSWORD).last().value, c.guiValue) << where;
        }
    }
    // The log is checked after the loop, which works because the lines of all cases are still
    // there to be taken.
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TLogicalSequencerClient::ServerConnect() > No valid session with this token")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TLogicalSequencerClient::ServerConnect() > Session closed, user not allowed to enter")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TLogicalSequencerClient::ServerConnect() > max session reached")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TFileSequencerClient::ServerConnect() > Waiting for owner authorisation")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TLogicalSequencerClient::ServerConnect() > Waiting for password")));
    // The id is written with 13 hex digits, so 0x7A1000000001 gets one leading zero.
    EXPECT_TRUE(Logged(QStringLiteral("LOG2 C_TLogicalSequencerClient::ServerConnect() > user 0x07a1000000001"
                                      " discconnected from server with error INFO_USER_BANNED code(4)")));
}

TEST_F(SequencerClients, AdmissionStoresTheSessionTokenAndRaisesTheProgress)
{
    C_TLogicalSequencerClient client(&m_channel);
    m_channel.Queue(Bytes(ServerConnect(0)));
    client.UpdateFrame(true);
    EXPECT_EQ(m_channel.GetStatusValue(), 6);
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT Connected on logical server")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TLogicalSequencerClient::ServerConnect() > user 0x07a1000000001 connected.")));
    // This is the m_authorization text of the message, now held by the servers manager.
    EXPECT_EQ(ConcreteServersManager()->GetSessionToken(), QStringLiteral("peer-session-token"));
    ASSERT_EQ(m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP).size(), 1);
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP)[0].value, 3);
    EXPECT_EQ(m_main->GetProgress(), 50);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);

    // A media or file channel's admission does no session-level work.
    m_main->SetProgress(0);
    C_TFakeChannel fileChannel;
    C_TFileSequencerClient file(&fileChannel);
    fileChannel.Queue(Bytes(ServerConnect(0)));
    file.UpdateFrame(true);
    // The count is still the 1 from the logical client above, and the progress stays at the 0 just
    // set.
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_CONNECT_STEP).size(), 1);
    EXPECT_EQ(m_main->GetProgress(), 0);
    EXPECT_EQ(fileChannel.GetStatusValue(), 6);
}

TEST_F(SequencerClients, JoinerEntersTheSessionAndAsksForTheTableOnTheLogicalChannelOnly)
{
    C_TLogicalSequencerClient logical(&m_channel);
    C_TFakeChannel fileChannel;
    C_TFileSequencerClient file(&fileChannel);
    // Both clients get identical bytes, so any difference in the results comes from the kind of
    // client.
    m_channel.Queue(Bytes(SessionConnect(0xABC123, 0, 5)));
    fileChannel.Queue(Bytes(SessionConnect(0xABC123, 0, 5)));
    logical.UpdateFrame(true);
    file.UpdateFrame(true);

    for (C_TFakeChannel* channel : {&m_channel, &fileChannel}) {
        EXPECT_EQ(channel->GetStatusValue(), 8);
        EXPECT_EQ(channel->GetUserSlot(), 5);
        EXPECT_EQ(channel->GetSessionID(), 0xABC123u);
    }
    // Exactly one request for the table goes out; if the file client asked as well, the table
    // would be requested twice.
    EXPECT_EQ(m_channel.SentTypes(), QList<quint16>{S_TAskInitTable::kType});
    EXPECT_TRUE(fileChannel.SentTypes().isEmpty());
    // The session id appears in hex without a prefix, so 0xABC123 is traced as abc123.
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TNoluBE::LogInfo(SESSION,abc123,0)")), 1);
    EXPECT_EQ(m_main->GetProgress(), 55);
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT Server logical start session")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TLogicalSequencerClient::SessionConnect() > user slot 5 start session")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TFileSequencerClient::SessionConnect() > user slot 5 start session")));
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
}

TEST_F(SequencerClients, SessionConnectRefusals)
{
    {
        // An error on the file channel ends the table with its reason and the time-over code.
        C_TFileSequencerClient file(&m_channel);
        m_channel.Queue(Bytes(SessionConnect(7, 1, 0)));
        file.UpdateFrame(true);
        EXPECT_EQ(m_main->GetPendingEndReason(), 7);
        EXPECT_EQ(ConcreteServersManager()->GetEndCode(), 13u);
        EXPECT_NE(m_channel.GetStatusValue(), 8);
    }
    {
        // Clears the 7 left by the block above, so that the 9 checked below can only come from
        // this case.
        m_main->SetPendingEndReason(0);
        C_TFakeChannel channel;
        C_TLogicalSequencerClient logical(&channel);
        // The error field is 0 here, so it is the session id of 0 alone that causes the refusal.
        channel.Queue(Bytes(SessionConnect(0, 0, 3)));
        logical.UpdateFrame(true);
        EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TLogicalSequencerClient::SessionConnect() > connect to bad session ID=0")));
        EXPECT_EQ(m_main->GetPendingEndReason(), 9);
        EXPECT_TRUE(channel.SentTypes().isEmpty());
    }
    {
        m_main->SetPendingEndReason(0);
        // Undoes the package load of SetUp for the rest of the test, so a case that needs a
        // package has to come before this block.
        I_TPackageManager::Get()->StopPackage();
        C_TFakeChannel channel;
        C_TLogicalSequencerClient logical(&channel);
        channel.Queue(Bytes(SessionConnect(5, 0, 3)));
        logical.UpdateFrame(true);
        EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TLogicalSequencerClient::SessionConnect() CRITICAL ERROR : no package load")));
        EXPECT_EQ(m_main->GetPendingEndReason(), 9);
        // The refusal comes before the id is stored: the channel does not hold the 5 that was
        // sent.
        EXPECT_EQ(channel.GetSessionID(), 0u);
    }
}

TEST_F(SequencerClients, SessionDisconnectReasons)
{
    // Infos 16 and 4 have end reasons of their own, 6 and 3; 0 and 99 both give 2.
    const struct {
        quint32 info;
        int reason;
    } cases[] = {{16, 6}, {4, 3}, {0, 2}, {99, 2}};
    for (const auto& c : cases) {
        m_main->SetPendingEndReason(0);
        C_TFakeChannel channel;
        // Puts the channel into a session first, so that the later status 6 and session id 0 are
        // shown to be the work of the disconnect.
        channel.SetSessionID(44);
        channel.SetStatusValue(8);
        C_TLogicalSequencerClient logical(&channel);
        S_TSessionDisconnect disconnect;
        disconnect.session_id = 44;
        disconnect.m_info = c.info;
        channel.Queue(Bytes(disconnect));
        logical.UpdateFrame(true);
        EXPECT_EQ(m_main->GetPendingEndReason(), c.reason) << c.info;
        EXPECT_EQ(channel.GetStatusValue(), 6) << c.info;
        EXPECT_EQ(channel.GetSessionID(), 0u) << c.info;
    }
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT Session logical disconnect")));

    // While the controller leaves its table nothing more is asked.
    m_main->SetPendingEndReason(0);
    // Set only after the loop, as the flag keeps a disconnect from setting an end reason and would
    // have silenced the cases above.
    m_main->SetTableEnded(true);
    C_TLogicalSequencerClient logical(&m_channel);
    S_TSessionDisconnect disconnect;
    m_channel.Queue(Bytes(disconnect));
    logical.UpdateFrame(true);
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);
}

TEST_F(SequencerClients, CreatorBuildsTheTableOnceAndNeverAsksForIt)
{
    C_TLogicalSequencerClient logical(&m_channel);
    S_TSessionCreate create;
    create.session_id = 0x55;
    m_channel.Queue(Bytes(create));
    logical.UpdateFrame(true);
    EXPECT_TRUE(logical.IsSessionCreator());
    // Creation alone only marks the table as due; the build waits for the session description.
    EXPECT_TRUE(logical.IsTableInitPending());
    EXPECT_EQ(m_channel.GetStatusValue(), 8);
    EXPECT_EQ(m_channel.GetUserSlot(), 0);
    EXPECT_EQ(m_channel.GetSessionID(), 0x55u);

    // A second creation changes nothing.
    S_TSessionCreate again;
    // A different id is used so that an overwritten session would show: the channel must still
    // hold 0x55.
    again.session_id = 0x66;
    m_channel.Queue(Bytes(again));
    logical.UpdateFrame(true);
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TLogicalSequencerClient::SessionCreate() > m_sessionCreator not false ?")));
    EXPECT_EQ(m_channel.GetSessionID(), 0x55u);

    S_TSessionDescription description;
    // The description names the session created above; its owner, user limit and duration are read
    // back from the servers manager below.
    description.session_id = 0x55;
    description.owner_id = 0x77;
    description.max_user = 3;
    description.duration = 100;
    m_channel.Queue(Bytes(description));
    logical.UpdateFrame(true);
    EXPECT_FALSE(logical.IsTableInitPending());
    // The table is announced through the item exchange on the manager's channel 0, which
    // this lone client is not: nothing goes out here, and never an ASK_INIT_TABLE.
    EXPECT_TRUE(m_channel.SentTypes().isEmpty());
    // The session-ready check ran; with no channel open every channel is in the table.
    EXPECT_TRUE(m_main->IsSessionReadyRequested());
    // Both flags matter: the first says that the check was asked for, the second that it
    // succeeded.
    EXPECT_TRUE(m_main->IsSessionReady());
    EXPECT_EQ(m_main->GetProgress(), 90);
    C_TProcotolServerManager* servers = ConcreteServersManager();
    EXPECT_EQ(servers->GetRoomOwnerID(), 0x77);
    EXPECT_EQ(servers->GetMaxUser(), 3);
    EXPECT_EQ(servers->GetDuration(), 100);
    EXPECT_FALSE(servers->IsFirstDescription());

    // Clears the trace of the first description, so the counts below belong to the second alone:
    // the room is told again, but the user is not created again.
    TestSupport::TraceClear();
    m_channel.Queue(Bytes(description));
    logical.UpdateFrame(true);
    EXPECT_TRUE(m_channel.SentTypes().isEmpty());
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoom::CreateSelfUser")), 0);
    EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TRoom::OnSessionDescription")), 1);
}

TEST_F(SequencerClients, SessionCreateWithIdZeroIsRefused)
{
    C_TLogicalSequencerClient logical(&m_channel);
    // The id is left at its default, which the expected log line gives as 0.
    S_TSessionCreate create;
    m_channel.Queue(Bytes(create));
    logical.UpdateFrame(true);
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TLogicalSequencerClient::SessionCreate() > created bad session ID=0")));
    EXPECT_FALSE(logical.IsSessionCreator());
}

// ---- the file channel --------------------------------------------------------------------

TEST_F(SequencerClients, FileClientHandsOtherMessagesToTheEmitterAndWarnsOnBadBytes)
{
    C_TFileSequencerClient file(&m_channel);
    // These messages stand outside a frame; the file client passes them on in the order they were
    // queued.
    m_channel.Queue(Bytes(Dispatch(41)) + Bytes(Dispatch(42)));
    EXPECT_TRUE(file.UpdateFrame(true));
    EXPECT_EQ(m_receiver.m_senders, (QList<quint64>{41, 42}));

    m_channel.Queue(QByteArray(64, '\x5A'));
    // Unreadable bytes do not end the channel: the tick still returns true, a warning is logged,
    // and message 43 is read afterwards.
    EXPECT_TRUE(file.UpdateFrame(true));
    EXPECT_TRUE(Logged(QStringLiteral("WARNING C_TFileSequencerClient::UpdateFrame() > READ_INVALID_FORMAT")));
    m_channel.Queue(Bytes(Dispatch(43)));
    file.UpdateFrame(true);
    EXPECT_EQ(m_receiver.m_senders, (QList<quint64>{41, 42, 43}));

    // Its frame time is the time since its clock started; frames never move it.
    file.StartFrameClock();
    m_clock->Advance(90);
    EXPECT_EQ(file.GetFrameTime(true), 90u);
    // Detaching comes last because the client is of no further use: from here on both reading and
    // sending return false.
    file.Detach();
    EXPECT_FALSE(file.UpdateFrame(true));
    EXPECT_FALSE(file.TSendMessage(nullptr));
}

// ---- the creator's table -----------------------------------------------------------------

TEST_F(SequencerClients, CreatorBuildsItsTableFromTheSaveOrStartsAnEmptyRoomChat)
{
    // A folder stored in the save wins over the one C_TCurrentSave was made with: the third case
    // loads /saves/stored although the save was made with /saves/from-time.
    const struct {
        const char* name;
        bool load;
        QString storedFolder;
        QString folder;  // the one loaded
    } cases[] = {
        {"no load flag", false, QString(), QString()},
        {"load flag, folder from the save time", true, QString(), QStringLiteral("/saves/from-time")},
        {"load flag, stored folder", true, QStringLiteral("/saves/stored"), QStringLiteral("/saves/stored")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->SetProgress(0);
        m_main->GetPendingLogs();
        C_TCurrentSave save(QStringLiteral("/saves/from-time"));
        save->m_id = 0xabc123;
        save->m_loadTable = c.load ? 1 : 0;
        save->m_folder = c.storedFolder;
        TestSupport::TraceClear();

        C_TFakeChannel channel;
        C_TLogicalSequencerClient logical(&channel);
        S_TSessionCreate create;
        create.session_id = 0x55;
        S_TSessionDescription description;
        description.session_id = 0x55;
        // Creation and description arrive in one read, creation first, so a single tick carries
        // out the whole build.
        channel.Queue(Bytes(create) + Bytes(description));
        logical.UpdateFrame(true);

        const QString flag = c.load ? QStringLiteral("1") : QStringLiteral("0");
        EXPECT_EQ(ProgressAt("C_TPackage::InitGlobalRes(" + flag + ")"), 60);
        if (c.load) {
            EXPECT_EQ(ProgressAt("C_TChatManager::LoadRoomChatFromSave(" + c.folder + ")"), 70);
            EXPECT_EQ(TestSupport::TraceCount(QStringLiteral("C_TChatManager::LoadRoomChatFromServer(none)")), 0);
            // The save's id, 0xabc123, is reported in hex without a prefix.
            EXPECT_EQ(m_main->GetPendingLogs().value(QStringLiteral("LOAD_TABLE")), QStringLiteral("abc123"));
        } else {
            EXPECT_EQ(ProgressAt(QStringLiteral("C_TChatManager::LoadRoomChatFromServer(none)")), 65);
            EXPECT_FALSE(m_main->GetPendingLogs().contains(QStringLiteral("LOAD_TABLE")));
        }
        // Loading goes through 60, 70 and 75 before the user is created. Without a save the steps
        // are 60 and 65, and the user is created while the progress is still 65.
        const int before = c.load ? 75 : 65;
        EXPECT_EQ(ProgressAt(QStringLiteral("C_TRoom::CreateSelfUser")), before);
        EXPECT_EQ(ProgressAt("C_TPackage::InitGlobal(" + flag + ")"), before);
        // Both entries are made at the same progress, so only their places in the trace can show
        // that the user exists before the package's InitGlobal runs.
        EXPECT_LT(TestSupport::TraceIndex(QStringLiteral("C_TRoom::CreateSelfUser")),
                  TestSupport::TraceIndex("C_TPackage::InitGlobal(" + flag + ")"));
        // Then 80, the announcement and the session-ready check.
        EXPECT_GE(m_main->GetProgress(), 80);
        EXPECT_TRUE(m_main->IsSessionReadyRequested());
        EXPECT_TRUE(channel.SentTypes().isEmpty());
    }
}

// The media and file clients repeat the controller's session-ready check when their
// channel's description arrives, and only when that check was asked for and found a
// channel not yet in the table.
TEST_F(SequencerClients, CheckQuitRepeatsOnlyASessionReadyCheckThatWasAsked)
{
    // The file client sits on a separate fake channel, so its description cannot change the
    // manager's logical channel. The test sets that channel's status by hand: 8 counts as in the
    // table, 6 as out of it.
    C_TProcotolServerManager* servers = ConcreteServersManager();
    m_main->SetUnpluggedMode(true);
    servers->SetServerConfig(TChannel::kLogical, QStringLiteral("127.0.0.1"), {1});
    ASSERT_TRUE(servers->ConnectAll(true));
    ASSERT_FALSE(servers->AreAllInTable());  // connected, not in a table
    S_TSessionDescription description;
    C_TFakeChannel fileChannel;
    C_TFileSequencerClient file(&fileChannel);

    // Not asked yet: the description does nothing.
    servers->GetNetwork(TChannel::kLogical)->SetStatusValue(8);
    // The logical channel is already at 8, so only the missing request keeps the session from
    // being ready.
    fileChannel.Queue(Bytes(description));
    file.UpdateFrame(true);
    EXPECT_FALSE(m_main->IsSessionReadyRequested());
    EXPECT_FALSE(m_main->IsSessionReady());

    // Asked while a channel is out: pending until a description comes in.
    servers->GetNetwork(TChannel::kLogical)->SetStatusValue(6);
    m_main->SetSessionReady();
    EXPECT_TRUE(m_main->IsSessionReadyRequested());
    EXPECT_FALSE(m_main->IsSessionReady());
    servers->GetNetwork(TChannel::kLogical)->SetStatusValue(8);
    // Changing the status does not repeat the check by itself; it takes the description queued
    // next.
    EXPECT_FALSE(m_main->IsSessionReady());
    fileChannel.Queue(Bytes(description));
    file.UpdateFrame(true);
    EXPECT_TRUE(m_main->IsSessionReady());
    EXPECT_TRUE(servers->DisconnectAll());
}

// A failed handshake ends the table through the controller, which takes the disconnection
// report once: later failures change the reason but report nothing more.
TEST_F(SequencerClients, HandshakeFailuresEndTheTableAndTakeTheReportOnce)
{
    // The steps run in order on one client and one controller with no reset between them, so the
    // reason goes from 7 to 3 to 12 while the flag, once taken, stays down.
    const struct {
        const char* name;
        QByteArray bytes;
        int reason;
    } steps[] = {
        {"room full", Bytes(ServerConnect(1)), 7},
        {"kicked", [] {
             // The info has to be set before the message is serialised, hence a lambda called on
             // the spot inside the table.
             S_TSessionDisconnect end;
             end.m_info = 4;
             return Bytes(end);
         }(), 3},
        {"banned", Bytes(ServerConnect(4)), 12},
    };
    // A precondition of the whole test: with the flag already down, the checks in the loop would
    // pass without any report being taken.
    ASSERT_TRUE(m_main->GetGraceFlag());
    C_TLogicalSequencerClient logical(&m_channel);
    for (const auto& step : steps) {
        m_channel.Queue(step.bytes);
        logical.UpdateFrame(true);
        EXPECT_EQ(m_main->GetPendingEndReason(), step.reason) << step.name;
        EXPECT_EQ(m_main->GetDisconnectionTime(), 0) << step.name;
        EXPECT_FALSE(m_main->GetGraceFlag()) << step.name;
    }
    // Banned alone still takes the report, and sends none.
    m_main->SetGraceFlag(true);
    // The flag has just been raised again, so its fall can only come from this message and not
    // from the room-full step that took it before.
    m_channel.Queue(Bytes(ServerConnect(4)));
    logical.UpdateFrame(true);
    EXPECT_FALSE(m_main->GetGraceFlag());
    EXPECT_EQ(m_main->GetPendingEndReason(), 12);
}

}  // namespace
