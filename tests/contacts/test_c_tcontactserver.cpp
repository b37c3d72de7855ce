// The contact-server connection against the room-server peer's contact mode (key
// 00112233445566778899aabbccddeeff), signed in as ann through the fake back end: the login,
// the sender id, the one-message-per-tick queue and what received frames do.
#include "c_tbackendpeer.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactserver.h"
#include "c_teventmanager.h"
#include "c_tloginmanager.h"
#include "c_tmain.h"
#include "c_tnetworkclientfeed.h"
#include "c_tnetworkstate.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_trecordingadmingui.h"
#include "c_troomserverpeer.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "tbackendlog.h"
#include "tchattestsupport.h"
#include "tcontactworld.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tscripteventtypes.h"
#include "c_ttestseams.h"
#include "tcontrollerreset.h"
#include "c_tsharedbackendpeer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {
// The user SetUp signs in: Inject addresses her, and the tests expect her as the sender of what
// the client writes. Peer records carry ids as decimal text, so 0x1a2b appears there as 6699,
// while some log lines show hex.
constexpr quint64 kAnn = 0x1a2b;
// The other user the tests use most. After Join the book knows this id under the address CR-bob.
constexpr quint64 kBob = 0x2c3d;
}  // namespace

// Runs one client connection against two fakes: the back end, shared by the suite and reset for
// each test, and a room-server peer started anew each time. SetUp signs ann in but opens no
// connection; a test that needs one calls Join first. From then on nothing moves by itself: Pump
// and Tick drive reading and sending by hand. Inject makes the peer send a frame to the client,
// PeerFrames reads back what the client sent, and m_gui records what the interface was told.
class ContactServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { C_TSharedBackendPeer::StartSuite(); }
    static void TearDownTestSuite() { C_TSharedBackendPeer::EndSuite(); }
    ContactServer() { TestSupport::MarkHome(); }
    ~ContactServer() override
    {
        // Runs after TearDown has released the connection and before the members are destroyed, so
        // the controller ends while the recording GUI attached to it still exists.
        C_TBackendPeer::RestoreDeployment();
        TestSupport::EndController();
    }
    void SetUp() override
    {
        m_main = ChatTest::StartController(*m_clock);
        ASSERT_TRUE(C_TSharedBackendPeer::ResetAsApiHost()) << C_TSharedBackendPeer::ErrorText().toStdString();
        m_main->AttachGUI(&m_gui, nullptr, false, false, true);
        // The peer gets the key the tests expect the session to use. It has to run before the next
        // step, which needs its port numbers.
        ASSERT_TRUE(m_peer.Start({"--contact", "--key", TestSupport::kContactKey}))
            << m_peer.ErrorText().toStdString();
        // Ties the two fakes together: the contact world of the back end is set up with the ports
        // where the peer listens on channel 5.
        ASSERT_TRUE(TestSupport::UseContactWorld(m_backEnd, m_peer.Ports(5)));
        ASSERT_EQ(C_TNoluBE::Get()->Login(QStringLiteral("ann@example.test"), QStringLiteral("Secret12")), 0);
        // Drops the lines logged while signing in, so that a test reads its own lines only.
        TestLogLines::TakeLevelAndText();
    }
    // Ends the connection while the peer and the test clock still exist. It also runs after tests
    // that made no shared connection or have released it themselves, so Release has to accept that
    // there is none.
    void TearDown() override { C_TContactServer::Release(true); }

    // The controller's join, as after a login.
    C_TContactServer* Join()
    {
        // The room id has to be set before the join: it gives the connection its kind name,
        // serverContact#CR-ann, and is the text of the ADD_CONTACT announcements.
        m_main->SetOwnContactRoomId(QStringLiteral("CR-ann"));
        TestSupport::Seams().SetFullAccess(true);
        m_main->JoinMyContactServer(false);
        C_TContactServer* server = C_TContactServer::GetInstance();
        // Status 6 is the state in which queued messages leave. A connection that was not created
        // and one that does not get there in time both come back as nullptr, so callers need a
        // single check.
        if (server && !Pump([server] { return server->GetStatus() == 6; })) return nullptr;
        // Forgets what the join itself told the interface; the tests compare complete message
        // lists afterwards.
        m_gui.m_calls.clear();
        return server;
    }
    // Ticks of the connection (read, then send) until the condition holds; false after 15 s.
    bool Pump(const std::function<bool()>& done)
    {
        // Measures real time, since the peer answers over a real socket. The test clock stands
        // still in here, so waiting does not bring a timed action of the client any nearer.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 15000) {
            if (C_TContactServer* server = C_TContactServer::GetInstance()) {
                server->Update();
                // Update can release the connection, for instance when a back-end answer signs the
                // user out, so the instance is fetched again before it is used to send.
                if ((server = C_TContactServer::GetInstance())) server->SendPendingMessages();
            }
            QCoreApplication::processEvents();
            // Checked after the tick, so even a condition that already holds costs one read and
            // one send.
            if (done()) return true;
            QThread::msleep(2);
        }
        return false;
    }
    void Tick()
    {
        // One step of 30 ms on the test clock, with one read and at most one queued message sent.
        // Unlike Pump it neither waits nor repeats, which lets a test count ticks. It needs a live
        // connection.
        m_clock->Advance(30);
        C_TContactServer* server = C_TContactServer::GetInstance();
        server->Update();
        if ((server = C_TContactServer::GetInstance())) server->SendPendingMessages();
    }
    QJsonObject Inject(const QJsonObject& message, const QJsonObject& extra = {})
    {
        QJsonObject command{{"user", QString::number(kAnn)}, {"channel", 5}, {"message", message}};
        // Extra keys are copied last, so they can add to the command, such as a cut position, or
        // replace one of its defaults.
        for (auto it = extra.begin(); it != extra.end(); ++it) command[it.key()] = it.value();
        return m_peer.Command("inject", command);
    }
    static QJsonObject Message(int code, quint64 sender, const QJsonObject& fields)
    {
        // Ids travel as text because a JSON number is a double, which holds whole numbers exactly
        // only up to 53 bits.
        return QJsonObject{{"code", code}, {"sender", QString::number(sender)}, {"fields", fields}};
    }
    static QJsonObject Chat(quint64 owner, quint64 chat, const QList<quint64>& members, const QString& text, int action)
    {
        QJsonArray ids;
        for (quint64 id : members) ids << QString::number(id);
        // The fixed time decides which month file of the history a received line is written to.
        // The actions used in these tests are 0 for a line, 2 for an invitation, 3 for a nick list
        // and 4 for the end of a chat.
        return QJsonObject{{"owner", QString::number(owner)}, {"chat", QString::number(chat)},
                           {"time", QString::number(ChatTest::UtcMs(2026, 12, 16, 4, 30, 0))},
                           {"members", ids}, {"text", text}, {"action", action}};
    }
    QStringList Messages(std::initializer_list<int> codes) const { return ChatTest::CoreMessages(m_gui, codes); }
    // Pumps until the peer recorded count frames of the type.
    QList<QJsonObject> PeerFrames(int type, int count)
    {
        QList<QJsonObject> frames;
        // The count covers all frames recorded since the peer started, not just new ones: after
        // three statuses, waiting for one more means asking for 4. On a timeout the shorter list
        // is returned, so callers check its size. Type -1 matches every type.
        Pump([&] { return (frames = m_peer.Frames(type, 5)).size() >= count; });
        return frames;
    }
    // The client's answers to the peer's round-trip requests.
    int RttAnswers()
    {
        int n = 0;
        // Type 130 is used both for the client's own probes and for its answers. An answer is told
        // apart by ann as the sender and m_ack set.
        for (const QJsonObject& r : m_peer.Frames(130, 5))
            if (r.value("sender").toString() == QString::number(kAnn) && r.value("fields").toObject().value("m_ack").toBool())
                ++n;
        return n;
    }
    // A round trip behind everything sent so far: the client reads the peer's request after
    // every frame the peer sent before it, and its answer reaches the peer after every frame
    // the client wrote before it. False when no answer came.
    bool RoundTrip()
    {
        // Counted before the request is sent, so that an answer from an earlier round trip cannot
        // be taken for this one.
        const int answers = RttAnswers();
        if (!m_peer.Ok("rtt", {{"user", QString::number(kAnn)}, {"channel", 5}})) return false;
        return Pump([&] { return RttAnswers() == answers + 1; });
    }

    // Declared first, so it is destroyed last and outlives the peer and the GUI.
    C_TScopedTestClock m_clock;
    C_TMain* m_main = nullptr;
    C_TBackendPeer& m_backEnd = C_TSharedBackendPeer::Peer();
    C_TRoomServerPeer m_peer;
    C_TRecordingAdminGUI m_gui;
};

// The login has to be readable before the session key is in use, so type 42 is the one frame
// expected in plain form. The test also checks that neither the key nor the login token gets into
// the log.
TEST_F(ContactServer, TheLoginIsPlainAndEveryLaterFrameAes)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(log.contains("LOG1 C_TContactServer::CreateMyContactServer thread start"));
    EXPECT_TRUE(log.contains("LOG1 C_TContactServer::Configure() session encrypted in AES 128"));
    for (const QString& line : log) {
        EXPECT_FALSE(line.contains(TestSupport::kContactKey)) << line.toStdString();
        EXPECT_FALSE(line.contains("ctok-ann")) << line.toStdString();
    }
    // While a connection exists, asking for another returns the existing one and ignores the
    // arguments: the kind name still ends in CR-ann, not CR-other.
    EXPECT_EQ(C_TContactServer::CreateMyContactServer("CR-other", 0x7f000001, {1}), server);
    EXPECT_EQ(server->GetKindName(), "serverContact#CR-ann");

    server->SendMyStatus(1);
    const QList<QJsonObject> statuses = PeerFrames(13, 1);
    ASSERT_EQ(statuses.size(), 1);
    // Looks at everything recorded since the connection opened, so a single later frame in plain
    // form would fail the test.
    for (const QJsonObject& frame : m_peer.Frames(-1, 5)) {
        const bool login = frame.value("type").toInt() == 42;
        EXPECT_EQ(frame.value("aes").toBool(), !login) << frame.value("name").toString().toStdString();
        if (!login) {
            // The 12 header bytes stay outside the cipher and the rest is whole AES blocks of 16
            // bytes. A frame of 44 bytes fits, as 44 - 12 = 32; one of 45 does not.
            EXPECT_EQ((frame.value("length").toInt() - 12) % 16, 0);
        }
        EXPECT_EQ(frame.value("sender").toString(), QString::number(kAnn));
    }
    EXPECT_EQ(statuses[0].value("fields").toObject().value("status").toInt(), 1);
    // Sending the own status also tells the interface, once, under the own room id.
    EXPECT_EQ(Messages({40}), QStringList({"40 1 CR-ann"}));
}

TEST_F(ContactServer, WithoutAKeyTheOwnScramblerIsUsed)
{
    C_TNoluBE::Get()->JoinContact();
    C_TContactServer server("CR-x");
    // A local object, not the shared connection, and nothing ticks it. The expected line therefore
    // has to come from Configure itself and not from a login.
    server.Configure(0x7f000001, {TestSupport::ClosedPort()}, QString());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TContactServer::Configure() session Nolu-encrypted"));
}

TEST_F(ContactServer, TheSessionAnswer)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->GetStatus(), 6);
    m_main->GetNetworkState()->Reset();
    const QList<S_TServerStatus> entries = m_main->GetNetworkState()->GetServerStatuses();
    // After the reset there is still one entry to read, with the peer's real port and the
    // connected mark.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].m_address, QStringLiteral("127.0.0.1:%1").arg(m_peer.Port(5)));
    EXPECT_TRUE(entries[0].m_connected);

    // Each row holds the code the server sends, the number the interface gets and the end of the
    // log line. Code 12 stands for one without a name: the log shows the bare number and the
    // interface gets 200.
    const struct
    {
        int info;
        int refusal;
        const char* name;
    } rows[] = {{1, 209, "INFO_SESSION_FULL code(1)"}, {4, 207, "INFO_USER_BANNED code(4)"},
                {6, 210, "INFO_USER_CLOSED code(6)"},  {7, 208, "INFO_USER_INVALID code(7)"},
                {12, 200, " code(12)"}};
    C_TChatInstance* chat = m_main->GetChatManager()->CreatePrivateChat(kBob, "", false);
    // Joined once, ahead of the loop: the first refusal is the one that can end the meeting, and
    // the later rows check that it stays ended.
    chat->JoinAMeeting();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.info);
        m_gui.m_calls.clear();
        TestLogLines::TakeLevelAndText();
        // The session answer is sent again on a connection that is already logged in. The refusal
        // is handled there too, so one connection serves all the rows.
        ASSERT_TRUE(Inject(Message(43, 0, {{"m_authorization", ""}, {"m_error_id", row.info}})).value("ok").toBool());
        ASSERT_TRUE(Pump([&] { return !Messages({14}).isEmpty(); }));
        // The text after the number is empty, which leaves the trailing space in the expected
        // message.
        EXPECT_EQ(Messages({14}), QStringList({QStringLiteral("14 %1 ").arg(row.refusal)}));
        const QStringList log = TestLogLines::TakeLevelAndText();
        const QStringList refused = log.filter("ERROR C_TContactServer::ServerConnect() Server refused connection with error ");
        ASSERT_EQ(refused.size(), 1) << log.join('\n').toStdString();
        EXPECT_TRUE(refused[0].endsWith(QString::fromLatin1(row.name))) << refused[0].toStdString();
        // The back-end log gets the server's own code, 1 for instance, and not the 209 shown to
        // the interface.
        EXPECT_EQ(TestSupport::BackEndLogTexts().last(), QStringLiteral("CONTACT_CONNECTION_REFUSED=%1").arg(row.info));
        EXPECT_EQ(chat->GetMeetingStatus(), 0);
    }
}

TEST_F(ContactServer, SetMyContactReadsTheIdText)
{
    C_TContactServer server("CR-x");
    const struct
    {
        // A 32-digit text gives an id from its first eight and last eight digits: 11111111 and
        // 4444444f make 0x111111114444444f, and the 16 digits between are dropped. Short texts are
        // read as one hex number, and text that is not hex gives 0.
        const char* text;
        quint64 id;
    } rows[] = {{"1111111122222222333333334444444f", 0x111111114444444fULL},
                {"00000000000001f2", 0x1f2},
                {"1a2b", 0x1a2b},
                {"xyz", 0}};
    for (const auto& row : rows) {
        server.SetMyContact("n", row.text);
        EXPECT_EQ(server.GetMyContactId(), row.id) << row.text;
        EXPECT_EQ(server.GetUserID(), row.id) << "the base's sender too";
    }
    server.SetMyContact("n", "1a2b");
    // An empty id text changes the nickname and keeps the id set before, unlike the unreadable
    // "xyz", which sets it to 0.
    server.SetMyContact("other", "");
    EXPECT_EQ(server.GetMyContactId(), 0x1a2bu);
    EXPECT_EQ(server.GetNickname(), "other");
}

TEST_F(ContactServer, OneQueuedMessagePerTick)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    PeerFrames(-1, 1);
    // Sending only queues. The three messages wait here until the ticks below take them one at a
    // time, in the order they were queued.
    for (int status : {1, 3, 2}) server->SendMyStatus(status);
    QList<int> seen;
    for (int tick = 1; tick <= 3; ++tick) {
        Tick();
        // The count goes 2, 1, 0. The order of the statuses is checked afterwards, on the peer's
        // side.
        ASSERT_EQ(server->GetPendingCount(), 3 - tick);
    }
    for (const QJsonObject& frame : PeerFrames(13, 3)) seen << frame.value("fields").toObject().value("status").toInt();
    EXPECT_EQ(seen, QList<int>({1, 3, 2}));

    // A status that refuses to send: the frame enters the buffer once and leaves once, and no
    // table end is asked for, however long it lasts.
    server->SendMyStatus(3);
    // Status 7 stands for a connection that is up but may not send. The message stays counted as
    // pending through 9 seconds of test time.
    server->SetStatus(7);
    for (int i = 0; i < 3; ++i) {
        m_clock->Advance(3000);
        server->SendPendingMessages();
    }
    EXPECT_EQ(server->GetPendingCount(), 1);
    server->SetStatus(6);
    Tick();
    EXPECT_EQ(server->GetPendingCount(), 0);
    PeerFrames(13, 4);
    // Makes the next count final: a second copy of the frame would have been written before the
    // answer, so the peer would have recorded it by now.
    ASSERT_TRUE(RoundTrip());
    // Three from the loop above and one held back by status 7.
    EXPECT_EQ(m_peer.Frames(13, 5).size(), 4);
    EXPECT_FALSE(TestLogLines::TakeLevelAndText().join('\n').contains("RequestEndTable"));

    // A line no frame can carry is dropped with an ERROR; the next message follows.
    server->SendContactMessage({kAnn, kBob}, 5, kAnn, 0, QString(70000, QLatin1Char('x')));
    server->SendMyStatus(1);
    Tick();
    // The tick that drops the long line sends nothing in its place, so the status queued behind it
    // is still waiting and leaves on the next tick.
    EXPECT_EQ(server->GetPendingCount(), 1);
    EXPECT_FALSE(TestLogLines::TakeLevelAndText().filter(QRegularExpression("^ERROR C_TContactServer::SendPendingMessages\\(\\) .*type 14")).isEmpty());
    Tick();
    EXPECT_EQ(PeerFrames(13, 5).size(), 5);
    EXPECT_TRUE(m_peer.Frames(14, 5).isEmpty());

    // Closed: nothing leaves, the queue keeps it.
    ASSERT_TRUE(m_peer.Ok("close", {{"channel", 5}}));
    // Status 2 is the closed state. The client has to notice the close before the next message is
    // queued, or the message could still leave.
    ASSERT_TRUE(Pump([server] { return server->GetStatus() == 2; }));
    server->SendMyStatus(1);
    Tick();
    Tick();
    EXPECT_EQ(server->GetPendingCount(), 1);
}

// Cuts one valid frame at many places and checks that the first part alone gives no line, and that
// the rest completes exactly one.
TEST_F(ContactServer, ACutFrameGivesOneLine)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    C_TChatManager* chats = m_main->GetChatManager();
    const QJsonObject line = Message(14, kBob, Chat(kBob, 900, {kBob, kAnn}, "morceau", 0));
    // A cut at 0 still delivers the line, as the wait below shows. Its answer gives the length of
    // the whole frame, which bounds the loop.
    const int length = Inject(line, {{"cut", QJsonArray{0}}}).value("length").toInt();
    ASSERT_TRUE(Pump([&] { return chats->GetPrivateChat(kBob) != nullptr; }));
    // Makes sure the loop has enough to cut: with steps of 7, the cuts at 1 and 8 fall inside the
    // 12-byte header and those from 15 on in the encrypted part.
    ASSERT_GT(length, 40);
    for (int cut = 1; cut < length; cut += 7) {
        SCOPED_TRACE(cut);
        C_TChatInstance* chat = chats->GetPrivateChat(kBob);
        const int before = chat->GetHistory()->GetCount();
        ASSERT_TRUE(Inject(line, {{"cut", QJsonArray{cut}}}).value("ok").toBool());
        // Every byte of the first part has been read and kept, and no line came of it.
        ASSERT_TRUE(Pump([&] { return server->GetReceiveBufferSize() == cut; })) << server->GetReceiveBufferSize();
        EXPECT_EQ(chat->GetHistory()->GetCount(), before);
        ASSERT_TRUE(m_peer.Ok("release", {{"user", QString::number(kAnn)}, {"channel", 5}}));
        ASSERT_TRUE(Pump([&] { return chat->GetHistory()->GetCount() == before + 1; }));
        // Nothing may be left over, or the next round's wait for exactly cut bytes would not be
        // met.
        EXPECT_EQ(server->GetReceiveBufferSize(), 0);
    }
}

TEST_F(ContactServer, PresenceAndFriendshipNotices)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    C_TContactManager* book = m_main->GetContactManager();
    C_TContactManager::S_TContact pending;
    // 0x77 is the 119 used as contact_id below. Apart from the id the record keeps its default
    // values.
    pending.m_id = 0x77;
    book->AddContactRecord("CR-pat", pending);
    ASSERT_TRUE(book->IsContact("CR-bob")) << "from the join's contact list";
    C_TChatInstance* chat = m_main->GetChatManager()->CreatePrivateChat(kBob, "", false);
    ASSERT_NE(chat, nullptr);
    m_gui.m_calls.clear();

    ASSERT_TRUE(Inject(Message(13, 0x77, {{"contact_id", "119"}, {"status", 1}})).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return !Messages({40}).isEmpty(); }));
    // The interface gets 4 for this contact although the frame said 1. Bob's status 3 below is
    // passed on as it came.
    EXPECT_EQ(Messages({40}), QStringList({"40 4 CR-pat"}));

    m_gui.m_calls.clear();
    ASSERT_TRUE(Inject(Message(13, kBob, {{"contact_id", QString::number(kBob)}, {"status", 3}})).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return !Messages({40}).isEmpty(); }));
    EXPECT_EQ(Messages({40}), QStringList({"40 3 CR-bob"}));
    // Drops the lines of status 3, so that the one expected below must come from status 1.
    TestLogLines::TakeLevelAndText();
    ASSERT_TRUE(Inject(Message(13, kBob, {{"contact_id", QString::number(kBob)}, {"status", 1}})).value("ok").toBool());
    // The earlier message was not cleared, so the second one brings the list to two.
    ASSERT_TRUE(Pump([&] { return Messages({40}).size() == 2; }));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG2 C_TChatInstance::UserLeaveMeeting() 0x2c3d"));

    // A removal by an id that is no contact does nothing; bob's ends the friendship.
    m_gui.m_calls.clear();
    // Sent ahead of bob's removal on the same connection: when bob's has taken effect this one has
    // been read too, and any effect of it would show in the exact lists below. 0x99 is 153.
    ASSERT_TRUE(Inject(Message(12, 0x99, {{"contact_id", "153"}})).value("ok").toBool());
    ASSERT_TRUE(Inject(Message(12, kBob, {{"contact_id", QString::number(kBob)}})).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return !Messages({40}).isEmpty(); }));
    EXPECT_EQ(Messages({40}), QStringList({"40 5 CR-bob"}));
    EXPECT_FALSE(book->IsContact("CR-bob"));
    const QList<QJsonObject> deletes = m_backEnd.Requests("friendships/delete");
    // One request for two removals: the unknown id does not reach the back end.
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0].value("json").toObject().value("email").toString(), "CR-bob");

    // An ADD_CONTACT with neither text nor a known id does nothing.
    ASSERT_TRUE(Inject(Message(11, 0x99, {{"contact_id", "153"}, {"text", ""}, {"pending", false}, {"blocked", false}}))
                    .value("ok")
                    .toBool());
    // There is no effect to wait for, so the round trip proves that the frame has been read before
    // the queues are checked.
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(book->GetQueueSizes().Total(), 0);
}

TEST_F(ContactServer, ChatLinesNicksAndEndsOfChat)
{
    ASSERT_NE(Join(), nullptr);
    C_TChatManager* chats = m_main->GetChatManager();
    QStringList announced;
    // Writes each announcement as id, owner in hex and room. A private chat has no room, which
    // gives "4242/1f/".
    QObject::connect(chats, &C_TChatManager::NewChat,
                     [&](qint64 id, qint64 owner, const QString& room) { announced << QStringLiteral("%1/%2/%3").arg(id).arg(owner, 0, 16).arg(room); });
    // Remembers how many events were posted so far, so that only those after this point are
    // compared.
    const int eventsBefore = m_main->GetEventManager()->GetPosted().size();

    ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, 4242, {0x1f, kAnn}, "hi", 0))).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return chats->GetChat(4242, 0x1f) != nullptr; }));
    C_TChatInstance* chat = chats->GetChat(4242, 0x1f);
    EXPECT_EQ(announced, QStringList({"4242/1f/"}));
    ASSERT_EQ(chat->GetHistory()->GetCount(), 1);
    EXPECT_EQ(chat->GetHistory()->GetLines()[0].m_senderId, 0x1fu);
    // The file is chosen by the month of the message time and the other user's id. The count also
    // rules out that the line was written twice.
    EXPECT_EQ(ChatTest::Read(ChatTest::MonthFile(2026, 12, 0x1f)).count("\"msg\":\t\"hi\""), 1);
    QList<TEvent> events = m_main->GetEventManager()->GetPosted().mid(eventsBefore);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].m_type, TScriptEvent::ChatPrivateReceive);
    EXPECT_TRUE(events[0].m_text.isEmpty());

    ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, 4242, {0x1f, kAnn}, "two", 0))).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return chat->GetHistory()->GetCount() == 2; }));
    // A second line with the same id and owner goes into the existing chat and is not announced as
    // a new one.
    EXPECT_EQ(announced.size(), 1);

    // The nicks are joined by "#|:|~" and follow the order of the member list: Fifi belongs to
    // 0x1f and Annie to ann.
    ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, 4242, {0x1f, kAnn}, "Fifi#|:|~Annie", 3))).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return chats->GetMemberNick(0x1f) == "Fifi"; }));
    // An end for chat 1, which was never opened, goes ahead of the real one. It must not end chat
    // 4242, so the signal is counted once.
    ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, 1, {0x1f, kAnn}, "", 4))).value("ok").toBool());
    int ended = 0;
    QObject::connect(chat, &C_TChatInstance::EndOfChat, [&] { ++ended; });
    ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, 4242, {0x1f, kAnn}, "", 4))).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return ended == 1; }));
    EXPECT_TRUE(chat->IsEnded());
    // An ended chat is no longer found by id and owner, while the object itself can still be asked
    // whether it ended.
    EXPECT_EQ(chats->GetChat(4242, 0x1f), nullptr);
}

// Only the room's owner puts the user out of a table.
TEST_F(ContactServer, AnEndOfTheRoomChatFromAnotherUserIsIgnored)
{
    ASSERT_NE(Join(), nullptr);
    C_TChatManager* chats = m_main->GetChatManager();
    chats->CreateRoomChat(0x0b);
    // The room chat alone is not a running table: the test sets in table, room ready and session
    // ready before it expects one.
    m_main->SetInTable(true);
    m_main->SetRoomReady();
    m_main->SetSessionReady();
    ASSERT_TRUE(m_main->IsTableRunning());
    TestLogLines::TakeLevelAndText();
    // The chat fields name the true owner, 0x0b, but the frame comes from 0x55. The decision must
    // rest on the frame's sender, not on the owner written in the message.
    ASSERT_TRUE(Inject(Message(14, 0x55, Chat(0x0b, 0, {0x0b, kAnn}, "", 4))).value("ok").toBool());
    // Each check takes the log lines gathered since the last one, so the warning is seen once, in
    // the check after the tick that logged it.
    ASSERT_TRUE(Pump([&] {
        return !TestLogLines::TakeLevelAndText()
                    .filter("WARNING C_TContactServer::OnContactMessage() end of room chat from 0x55 ignored: not the room owner")
                    .isEmpty();
    }));
    EXPECT_FALSE(chats->GetRoomChat()->IsEnded());
    EXPECT_EQ(m_main->GetPendingEndReason(), 0);

    // The same message with the owner as sender. The chat ends at once, while the table is only
    // marked with reason 3 for a later tick.
    ASSERT_TRUE(Inject(Message(14, 0x0b, Chat(0x0b, 0, {0x0b, kAnn}, "", 4))).value("ok").toBool());
    ASSERT_TRUE(Pump([&] { return chats->GetRoomChat()->IsEnded(); }));
    EXPECT_EQ(m_main->GetPendingEndReason(), 3) << "the next tick ends the table, put out by its owner";
}

// A back-end answer 401 inside a step signs out: the connection is released, never deleted
// under its own Update, and what followed in the same read is not dispatched.
TEST_F(ContactServer, ASignOutInsideAStepReleasesTheConnection)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    // Signed in through the login manager, which a 401 answer signs out.
    C_TLoginManager::GetInstance()->RequestLogin(QStringLiteral("ann@example.test"), QStringLiteral("Secret12"));
    ASSERT_TRUE(C_TLoginManager::GetInstance()->IsLoggedIn());
    ASSERT_EQ(C_TContactServer::GetInstance(), server);
    // The expected deletion is counted from here, whatever earlier tests have deleted.
    const int deleted = GetInstanceDeletedCount("C_TContactServer");
    // The removal of bob makes the client ask the back end to delete the friendship. That request
    // gets the 401, so the sign-out happens in the middle of Update.
    ASSERT_TRUE(m_backEnd.Script("friendships/delete", C_TBackendPeer::Steps({QJsonObject{{"status", 401}, {"json", QJsonObject{}}}})));
    C_TContactManager* book = m_main->GetContactManager();
    ASSERT_TRUE(book->IsContact("CR-bob"));
    book->AddContact("CR-zed");
    // Together with the call above this leaves both a direct and a delayed request waiting, so the
    // empty queues checked at the end show that the sign-out cleared them.
    book->AddContactDelayed("CR-yan");
    // Both frames in one write: the removal, then a chat line.
    const QString removal = m_peer.Command("encode", {{"message", Message(12, kBob, {{"contact_id", QString::number(kBob)}})}})
                                .value("hex")
                                .toString();
    const QString after =
        m_peer.Command("encode", {{"message", Message(14, kBob, Chat(kBob, 5150, {kBob, kAnn}, "after", 0))}})
            .value("hex")
            .toString();
    ASSERT_FALSE(removal.isEmpty());
    ASSERT_FALSE(after.isEmpty());
    // Sent as raw bytes, so the chat line is already in the client's hands when the removal signs
    // out. Two separate commands could arrive in separate reads and would not test this.
    ASSERT_TRUE(m_peer.Ok("inject", {{"user", QString::number(kAnn)}, {"channel", 5}, {"raw", removal + after}}));
    ASSERT_TRUE(Pump([] { return C_TContactServer::GetInstance() == nullptr; }));
    EXPECT_EQ(m_main->GetChatManager()->GetChat(5150, kBob), nullptr) << "the line after the sign-out";
    EXPECT_EQ(book->GetQueueSizes().Total(), 0);
    EXPECT_TRUE(book->GetContacts().isEmpty());
    // The released object may still be waiting for its delayed deletion, so posted events are run
    // before the count is compared.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(GetInstanceDeletedCount("C_TContactServer"), deleted + 1);
}

TEST_F(ContactServer, AnInvitationSendsTheRoomKeyAndALink)
{
    ASSERT_NE(Join(), nullptr);
    C_TChatInstance* chat = m_main->GetChatManager()->CreatePrivateChat(0x1f, "", false);
    ASSERT_NE(chat, nullptr);
    TestLogLines::TakeLevelAndText();
    EXPECT_FALSE(chat->SendInvite());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TChatInstance::SendInvite() cannot invite if not in a room"));

    C_TRoom* room = m_main->GetRoom();
    room->SetRoomId(7);
    room->SetKey("K7");
    chat->JoinAMeeting();
    // The two answers are used in order: the first invitation meets the 500, the second gets the
    // link "L".
    ASSERT_TRUE(m_backEnd.Script("rooms/linkcreate", C_TBackendPeer::Steps({QJsonObject{{"status", 500}, {"json", QJsonObject{}}},
                                                                         QJsonObject{{"status", 200}, {"json", QJsonObject{{"link", "L"}}}}})));
    const int lines = chat->GetHistory()->GetCount();
    EXPECT_FALSE(chat->SendInvite());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TChatInstance::SendInvite() Room create link failed : 500"));
    // A failed link leaves no trace: no history line, nothing queued for the other user and no
    // invitation marked as waiting, so a second try starts afresh.
    EXPECT_EQ(chat->GetHistory()->GetCount(), lines);
    EXPECT_EQ(C_TContactServer::GetInstance()->GetPendingCount(), 0);
    EXPECT_FALSE(chat->IsInvitePending());

    EXPECT_TRUE(chat->SendInvite());
    const QJsonObject body = m_backEnd.Requests("rooms/linkcreate").last().value("json").toObject();
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("comment").toString(), QStringLiteral("Invitation immédiate"));
    EXPECT_EQ(body.value("begin").toString(), "NOW");
    EXPECT_EQ(body.value("end").toString(), "2026-12-16 05:05:00");
    const C_TChatLine line = chat->GetHistory()->GetLines().at(0);
    EXPECT_EQ(line.m_type, C_TChatLine::kInviteSent);
    // The line of a sent invitation carries the id of the invited user, not ann's, and its text is
    // the room key without the link.
    EXPECT_EQ(line.m_senderId, 0x1fu);
    EXPECT_EQ(line.m_text, "K7");
    EXPECT_TRUE(chat->IsInvitePending());
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TChatInstance::SendInvite() ask user 0x1f to join session K7"));
    const QList<QJsonObject> sent = PeerFrames(14, 1);
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject fields = sent[0].value("fields").toObject();
    EXPECT_EQ(fields.value("action").toInt(), 2);
    // On the wire the key and the link are joined by "#". The receiving side splits the text
    // there: without a "#" the whole text is the code and the link part is empty.
    EXPECT_EQ(fields.value("text").toString(), "K7#L");
    EXPECT_EQ(fields.value("chat").toString(), QString::number(chat->GetChatId()));
    EXPECT_EQ(fields.value("owner").toString(), QString::number(kAnn));
    // Owner first, then the invited user.
    EXPECT_EQ(fields.value("members").toArray(), (QJsonArray{QString::number(kAnn), QString::number(0x1f)}));
}

// A friendship request the back end takes is announced to the other user on the tick after.
TEST_F(ContactServer, AnAcceptedRequestIsAnnouncedWithAddContact)
{
    ASSERT_NE(Join(), nullptr);
    C_TContactManager* book = m_main->GetContactManager();
    // Bob comes with the join's contact list. He is taken out first so that adding him is a new
    // request.
    book->RemoveFromBook("CR-bob");
    book->AddContact("CR-bob");
    m_clock->Advance(30);
    // This update sends the request and takes the answer. The announcement waits for the next
    // update, which is why the clock moves on twice.
    book->Update();
    EXPECT_EQ(m_backEnd.Requests("friendships/add").size(), 1);
    // The 0 is the result, followed by the address and the nick joined by the same separator as in
    // nick lists.
    EXPECT_EQ(Messages({41}), QStringList({"41 0 CR-bob#|:|~bob"}));
    m_clock->Advance(30);
    book->Update();
    const QList<QJsonObject> adds = PeerFrames(11, 1);
    ASSERT_EQ(adds.size(), 1);
    const QJsonObject fields = adds[0].value("fields").toObject();
    // The book had no record of bob when the request was made, so this id can only come from the
    // back end's answer.
    EXPECT_EQ(fields.value("contact_id").toString(), QString::number(kBob));
    EXPECT_EQ(fields.value("text").toString(), "CR-ann");
    EXPECT_TRUE(fields.value("pending").toBool());
    EXPECT_FALSE(fields.value("blocked").toBool());
    EXPECT_EQ(m_peer.Records().last().value("event").toString().isEmpty(), false);
}

// An announcement for an address outside the book goes out with a default record and adds
// none: asked directly, or after the record the back end's answer filled left the book.
TEST_F(ContactServer, AnAnnouncementOutsideTheBookAddsNoRecord)
{
    ASSERT_NE(Join(), nullptr);
    C_TContactManager* book = m_main->GetContactManager();
    book->RemoveFromBook("CR-bob");
    const int contacts = book->GetContacts().size();
    // The direct case: the address has no record at all, and looking it up must not create one.
    book->SendAddContact("CR-zoe");
    EXPECT_FALSE(book->IsContact("CR-zoe"));
    EXPECT_EQ(book->GetContacts().size(), contacts);

    book->AddContact("CR-bob");
    m_clock->Advance(30);
    book->Update();
    ASSERT_TRUE(book->IsContact("CR-bob")) << "filled from the back end's answer";
    EXPECT_EQ(book->GetContact("CR-bob"), kBob);
    // Taken out between the answer and the announcement. The announcement still goes out, but
    // finds no record any more and so carries id 0 instead of bob's.
    book->RemoveFromBook("CR-bob");
    m_clock->Advance(30);
    book->Update();
    EXPECT_FALSE(book->IsContact("CR-bob"));
    EXPECT_EQ(book->GetContacts().size(), contacts);

    const QList<QJsonObject> adds = PeerFrames(11, 2);
    ASSERT_EQ(adds.size(), 2);
    // The expected flags are read from a default record, not written down, so the test stays right
    // if the defaults change.
    const C_TContactManager::S_TContact none;
    for (const QJsonObject& add : adds) {
        const QJsonObject fields = add.value("fields").toObject();
        EXPECT_EQ(fields.value("contact_id").toString(), "0");
        EXPECT_EQ(fields.value("text").toString(), "CR-ann");
        EXPECT_EQ(fields.value("pending").toBool(), none.m_pending);
        EXPECT_EQ(fields.value("blocked").toBool(), none.m_blocked);
    }
}

// Peer data the connection must survive: each row is injected, and a valid line after it is
// still read.
TEST_F(ContactServer, BadFramesAndOddMessages)
{
    ASSERT_NE(Join(), nullptr);
    C_TChatManager* chats = m_main->GetChatManager();
    const struct
    {
        const char* name;
        // Holds what differs between the rows; the user and the channel are the same for all and
        // are added in the loop.
        QJsonObject command;
        bool bad;  // the reader logs an ERROR and drops it
    } rows[] = {
        {"garbage", {{"raw", "00112233445566778899aabbccddeeff0011223344556677"}}, true},
        {"a wrong key", {{"build", QJsonObject{{"code", 13}, {"sender", "1"}, {"body", "0500000000000000" "01"}, {"aes", true},
                                                {"key", "ffeeddccbbaa99887766554433221100"}}}}, true},
        {"an unknown action", {{"message", Message(14, kBob, Chat(kBob, 11, {kBob, kAnn}, "x", 9))}}, false},
        {"an empty member list", {{"message", Message(14, kBob, Chat(kBob, 12, {}, "x", 0))}}, false},
        {"an invitation without #", {{"message", Message(14, kBob, Chat(kBob, 13, {kBob, kAnn, 5}, "K", 2))}}, false},
        {"a nick list too short", {{"message", Message(14, kBob, Chat(kBob, 14, {kBob, kAnn, 5}, "a", 3))}}, false},
        {"a presence of 9", {{"message", Message(13, kBob, {{"contact_id", QString::number(kBob)}, {"status", 9}})}}, false},
        {"a contact list", {{"message", Message(10, kBob, {{"contact_ids", QJsonArray{"1"}}, {"first_flags", QJsonArray{true}},
                                                           {"second_flags", QJsonArray{false}}})}}, false},
        {"an unknown SERVER_CONNECT code", {{"message", Message(43, 0, {{"m_authorization", ""}, {"m_error_id", 99}})}}, true},
    };
    TestLogLines::TakeLevelAndText();
    // Raised before each use, so the nine rows use chats 101 to 109. Finding the chat of a round
    // therefore proves that the line of that round was read, not an earlier one.
    int chatId = 100;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QJsonObject command = row.command;
        command["user"] = QString::number(kAnn);
        command["channel"] = 5;
        ASSERT_TRUE(m_peer.Command("inject", command).value("ok").toBool()) << row.name;
        // A frame whose header cannot be trusted takes the rest of its read: the next line is
        // sent once it was read.
        if (row.bad) {
            ASSERT_TRUE(Pump([] { return !TestLogLines::TakeLevelAndText().filter("ERROR").isEmpty(); }));
        }
        ++chatId;
        ASSERT_TRUE(Inject(Message(14, 0x1f, Chat(0x1f, chatId, {0x1f, kAnn, 7}, "after", 0))).value("ok").toBool());
        ASSERT_TRUE(Pump([&] { return chats->GetChat(chatId, 0x1f) != nullptr; }));
        // After a valid line, less than 64 KB may be left in the buffer: bad data must not pile up
        // from row to row.
        EXPECT_LT(C_TContactServer::GetInstance()->GetReceiveBufferSize(), 1 << 16);
    }
    EXPECT_EQ(m_main->GetContactManager()->GetContactRecord("CR-bob").m_status, 9) << "kept as received";
    C_TChatInstance* invited = chats->GetChat(13, kBob);
    ASSERT_NE(invited, nullptr);
    // The invitation text was "K" without a "#": all of it becomes the code and the second part
    // stays empty.
    EXPECT_EQ(invited->GetInviteCode(), "K");
    EXPECT_EQ(invited->GetInviteAuth(), "");
    EXPECT_EQ(chats->GetChat(11, kBob), nullptr) << "action 9 does nothing";
}

// Captured frames, damaged at random (bits flipped, cut short, split at random points), fed to
// the reader tick by tick: nothing crashes, the kept buffer stays bounded, and a stream of
// whole frames after the damage is read again.
TEST_F(ContactServer, DamagedFramesFromAFeedLeaveTheReaderWorking)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    C_TChatManager* chats = m_main->GetChatManager();
    // Lets the peer build and encrypt a frame without sending it, and turns its hex text into the
    // bytes that would go over the wire.
    const auto encode = [&](const QJsonObject& message) {
        const QJsonObject answer = m_peer.Command("encode", {{"message", message}});
        return QByteArray::fromHex(answer.value("hex").toString().toLatin1());
    };
    const QList<QByteArray> captured = {
        encode(Message(14, kBob, Chat(kBob, 7, {kBob, kAnn}, "une ligne", 0))),
        encode(Message(14, kBob, Chat(kBob, 8, {kBob, kAnn, 5}, QString(300, QLatin1Char('x')), 0))),
        encode(Message(13, kBob, {{"contact_id", QString::number(kBob)}, {"status", 1}})),
        encode(Message(14, kBob, Chat(kBob, 9, {kBob, kAnn}, "K#link", 2))),
    };
    // A failed encode would give an empty array. Stopping here keeps the random positions below
    // from being drawn from an empty range.
    for (const QByteArray& frame : captured) ASSERT_GT(frame.size(), 22);

    // The whole frame that follows the damage, and the chat whose history counts its reads.
    const QByteArray after = encode(Message(14, 0x1f, Chat(0x1f, 6000, {0x1f, kAnn, 7}, "after", 0)));
    // An undamaged frame first: it creates the chat whose line count is watched later and shows
    // that feeding works before anything is damaged.
    C_TNetworkClientFeed::Feed(*server, after);
    Tick();
    C_TChatInstance* chat = chats->GetChat(6000, 0x1f);
    ASSERT_NE(chat, nullptr);
    // A damaged length can make the reader wait for a frame of up to the longest size: the
    // stream after it is read again once that many bytes have come.
    const int bound = int(TDeployment::kMaxFrameLength / quint32(after.size())) + 3;

    // A fixed seed gives the same damage on each run, so a failing round named by the trace can be
    // repeated.
    QRandomGenerator random(4099);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QByteArray damaged = captured[random.bounded(captured.size())];
        switch (random.bounded(3)) {
        case 0:  // bits flipped
            // One to four flips, each of one bit in one byte. Two flips can hit the same bit and
            // cancel out, which leaves a valid frame and does no harm to the test.
            for (int flips = 1 + random.bounded(4); flips > 0; --flips) {
                const int at = random.bounded(damaged.size());
                damaged[at] = static_cast<char>(damaged.at(at) ^ (1 << random.bounded(8)));
            }
            break;
        // Keeps 0 to size - 1 bytes. With 0 there is nothing to feed. Otherwise the reader fills
        // the missing end with the good frames that follow, so the first of those can be lost.
        case 1: damaged.truncate(random.bounded(damaged.size())); break;  // cut short, never completed
        default: damaged += damaged.left(random.bounded(damaged.size())); break;  // a frame and a torn copy
        }
        // Arrives in parts, one tick each.
        while (!damaged.isEmpty()) {
            // Between 1 byte and all that is left, so each pass shortens the rest and the loop
            // ends.
            const int part = 1 + random.bounded(damaged.size());
            C_TNetworkClientFeed::Feed(*server, damaged.left(part));
            damaged.remove(0, part);
            Tick();
            // Damage must not make the client drop the connection and open another: the test keeps
            // using this pointer.
            ASSERT_EQ(C_TContactServer::GetInstance(), server);
            ASSERT_LE(quint32(server->GetReceiveBufferSize()), 2 * TDeployment::kMaxFrameLength);
        }
        // Taken after the damage has been read, so what is counted below comes from the good
        // frames alone.
        const int before = chat->GetHistory()->GetCount();
        int fed = 0;
        // Stops at the first line that arrives, or once enough frames have been fed to fill the
        // longest wait. The bound is checked between batches, so up to 63 frames more may be fed.
        while (chat->GetHistory()->GetCount() == before && fed < bound) {
            QByteArray batch;
            for (int i = 0; i < 64; ++i) batch += after;
            C_TNetworkClientFeed::Feed(*server, batch);
            fed += 64;
            Tick();
            ASSERT_LE(quint32(server->GetReceiveBufferSize()), 2 * TDeployment::kMaxFrameLength);
        }
        ASSERT_GT(chat->GetHistory()->GetCount(), before) << "the reader stays stuck after the damage";
    }
}

// The connection's round-trip probe on the test clock: a request leaves on the first tick more
// than 2500 ms after the previous one, the peer's own request is answered with its copy, and
// the end of the connection is logged with every object of its thread gone.
TEST_F(ContactServer, TheProbeKeepsItsIntervalAndTheEndBalancesTheCounters)
{
    C_TContactServer* server = Join();
    ASSERT_NE(server, nullptr);
    // Counts ann's frames of type 130: without the mark they are her own requests, with it her
    // answers to the peer.
    const auto probes = [&](bool ack) {
        int n = 0;
        for (const QJsonObject& r : m_peer.Frames(130, 5))
            if (r.value("sender").toString() == QString::number(kAnn) &&
                r.value("fields").toObject().value("m_ack").toBool() == ack)
                ++n;
        return n;
    };
    // Moves the clock and sends without reading, so a request can only be due because of the time
    // that was added.
    const auto probeAt = [&](qint64 advanceMs) {
        m_clock->Advance(advanceMs);
        server->SendPendingMessages();
    };
    // Well past the interval: one request leaves now, at a known time.
    const int before = probes(false);
    probeAt(10000);
    // Waiting here does not move the test clock, so the request's time remains the zero point for
    // the steps below.
    ASSERT_TRUE(Pump([&] { return probes(false) == before + 1; }));
    // 2400 + 100 = 2500 ms exactly, the last moment at which no request may leave. One more
    // millisecond below makes it due.
    probeAt(2400);
    probeAt(100);  // 2500: not more than the interval
    // What those ticks sent reaches the peer before the answer to its own request.
    ASSERT_TRUE(RoundTrip());
    EXPECT_EQ(probes(false), before + 1) << "a request left at or before +2500 ms";
    probeAt(1);
    EXPECT_TRUE(Pump([&] { return probes(false) == before + 2; })) << "no request at +2501 ms";

    // The peer's request comes back acknowledged, with its counter.
    const int answers = probes(true);
    ASSERT_TRUE(m_peer.Ok("rtt", {{"user", QString::number(kAnn)}, {"channel", 5}}));
    ASSERT_TRUE(Pump([&] { return probes(true) == answers + 1; }));

    TestLogLines::TakeLevelAndText();
    C_TContactServer::Release(true);
    // Deletes the objects whose deletion was put off, so that the destructor's line and the
    // counters can be read at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("LOG1 C_TContactServer destructor thread stopped ?"));
    // The totals are compared with each other and not with a fixed number, so it does not matter
    // how many objects earlier tests made, provided that those are gone too.
    for (const char* name : {"C_TContactServer", "C_TTcpSocket"})
        EXPECT_EQ(GetInstanceCreatedCount(name), GetInstanceDeletedCount(name)) << name;
}
