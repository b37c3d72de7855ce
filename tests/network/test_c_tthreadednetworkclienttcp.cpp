// ctest: cost 17
// The threaded server connection against the room-server test peer: connecting, port
// failover, the connect time-out and the idle check on the test clock, socket errors,
// sending and receiving, the session operations, the probe's estimate and the shutdown.
#include "c_tbandwitdthmanager.h"
#include "c_tconnectionhost.h"
#include "c_tnetworkobserver.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnetworkstate.h"
#include "c_trecordingconnectionhost.h"
#include "c_trecordingsequencer.h"
#include "c_troomserverpeer.h"
#include "c_tscriptedhelperprogram.h"
#include "c_trtt.h"
#include "c_ttestclock.h"
#include "c_tthreadednetworkclienttcp.h"
#include "s_taskinittable.h"
#include "s_tdispatchmessage.h"
#include "s_trtt.h"
#include "s_tserveraskconnect.h"
#include "s_tserverconnect.h"
#include "s_tsessionaskdisconnect.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "tchannels.h"
#include "testsupport.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tcontrollerreset.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr quint32 kLocalhost = 0x7F000001;
// The same text goes to the peer through --key and to the connection through SetCryptKey(), so
// both ends of a keyed test agree. A test that leaves it out on both sides exchanges plain frames.
const QString kKey = QStringLiteral("00112233445566778899aabbccddeeff");

// qInstallMessageHandler() takes a plain function pointer that cannot carry a fixture pointer, so
// the collected lines live at namespace level. SetUp() empties the list, so one test's warnings
// are not charged to the next.
QStringList g_qtWarnings;

// Keeps warnings, critical and fatal messages and drops debug and info. While it is installed it
// replaces Qt's own output, so a collected warning shows up in the test output only if the check
// in TearDown() fails on it.
void CollectQtWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg && type != QtInfoMsg) g_qtWarnings << text;
}

QString Addr(quint16 port)
{
    return QStringLiteral("127.0.0.1:") + QString::number(port);
}

// A DISPATCH_MESSAGE whose keyless frame is exactly that many bytes (28 + data).
std::unique_ptr<S_TDispatchMessage> DispatchOfFrameSize(int frameBytes, char fill = 'x')
{
    auto message = std::make_unique<S_TDispatchMessage>();
    // The fixed part takes 28 bytes, so a frame of 100 bytes needs 72 bytes of data. Ask for 28 or
    // more: a smaller number gives an empty array and therefore a frame that is still 28 bytes
    // long.
    message->m_buff = QByteArray(frameBytes - 28, fill);
    return message;
}

// Gives a decoded field of a peer record as text, so numbers and strings can be compared the same
// way. A string is returned as it is, and anything else goes through a 64-bit integer, so 77
// becomes "77". A field that is absent also reads as "0", so an expected "0" does not prove that
// the field was there.
QString Field(const QJsonObject& record, const QString& name)
{
    const QJsonValue v = record.value(QStringLiteral("fields")).toObject().value(name);
    return v.isString() ? v.toString() : QString::number(v.toVariant().toLongLong());
}
}  // namespace

// Shared setup of the tests: a host that records what the connection asks of it, a scripted peer
// on the other end of the socket, and the log lines taken so far. Connections are locals of the
// test body, so they are destroyed before TearDown() runs and before the host and the peer go
// away. Keep that order when adding members, since a connection's thread may call the host until
// it has stopped.
class ThreadedConnectionTest : public ::testing::Test
{
protected:
    ThreadedConnectionTest() { TestSupport::MarkHome(); }
    // A destructor's body runs before the members are destroyed, so the controller is ended while
    // m_host and m_peer still exist.
    ~ThreadedConnectionTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        g_qtWarnings.clear();
        qInstallMessageHandler(CollectQtWarnings);
        // The result is dropped on purpose: lines left over from the setup or from an earlier test
        // must not count in this one.
        TestSupport::TakeLogLines();
    }

    void TearDown() override
    {
        // nullptr puts Qt's default handler back before the list is walked, so nothing is added
        // during the loop. The test's own connections are already gone here, which means warnings
        // raised while they were being destroyed are checked too.
        qInstallMessageHandler(nullptr);
        // Sockets used from a thread they do not belong to complain through Qt's log.
        for (const QString& warning : g_qtWarnings)
            EXPECT_FALSE(warning.contains(QStringLiteral("thread"), Qt::CaseInsensitive)) << warning.toStdString();
    }

    // Builds a connection in the order the tests rely on: key, then address, ports and kind, then
    // the thread. It never connects. With start set to false no thread runs, which is enough for
    // tests that look at port choice, the send buffer or refused operations. An empty key leaves
    // SetCryptKey() uncalled.
    std::unique_ptr<C_TThreadedNetworkClientTCP> Make(const QList<quint16>& ports, qint32 kind = 0, bool start = true,
                                                      const QString& key = QString())
    {
        auto connection = std::make_unique<C_TThreadedNetworkClientTCP>();
        if (!key.isEmpty()) connection->SetCryptKey(key.toUtf8());
        connection->Configure(kLocalhost, ports, kind);
        if (start) connection->Start();
        return connection;
    }

    // "LEVEL text" of the lines logged since the last call, added to m_log.
    QStringList Log()
    {
        // Taking the lines removes them from the logger, so they are kept in m_log and each
        // question is asked of everything gathered so far. Counts therefore add up over a whole
        // test. To look at later lines alone, a test calls Log() to drain the logger and then
        // clears m_log.
        m_log << TestLogLines::TakeLevelAndText();
        return m_log;
    }
    // The comparison is on the whole line, level included, so a text that merely contains the
    // wanted one is not counted. Tests that need part of a line loop over Log() themselves.
    int LogCount(const QString& levelAndText) { return Log().count(levelAndText); }
    bool Logged(const QString& levelAndText) { return LogCount(levelAndText) > 0; }
    // Gives the position of the first equal line, or -1 when there is none. A line that was logged
    // twice is found at its earlier place.
    int LogIndex(const QString& levelAndText) { return Log().indexOf(levelAndText); }

    // Runs the slot in the connection's thread and waits for it.
    static void RunInThread(C_TThreadedNetworkClientTCP* connection, const char* slot)
    {
        // The caller sleeps until the slot has returned, so its effects can be checked on the next
        // line without polling. The call has to come from another thread than the connection's
        // own, and that thread's event loop must be running, or the wait would not end. The slot
        // is found by name at run time, so renaming it is not caught by the compiler.
        QMetaObject::invokeMethod(connection, slot, Qt::BlockingQueuedConnection);
    }

    // Reads until the frames of count messages have arrived; the caller owns them.
    static std::vector<std::unique_ptr<S_TMessage>> Receive(C_TThreadedNetworkClientTCP& connection, int count,
                                                            QByteArray& buffer)
    {
        // The buffer belongs to the caller because a frame may be cut at the end of one read; its
        // first part waits there for the next ReadTcpData(), even across two calls of Receive().
        // The result can hold more messages than asked for, as each pass decodes all it can, or
        // fewer if the wait runs out, so callers assert the size.
        std::vector<std::unique_ptr<S_TMessage>> out;
        C_TRoomServerPeer::WaitUntil([&] {
            connection.ReadTcpData(buffer);
            for (;;) {
                S_TMessage* message = nullptr;
                const int result = S_TMessage::ReadFromByte(buffer, message, connection.GetCryptKey());
                if (message) out.emplace_back(message);
                // Decoding goes on after a result of 1, and after a 0 that leaves bytes in the
                // buffer. A 0 with an empty buffer, or another result, ends the pass, and the next
                // poll reads more from the socket first.
                if (result != 1 && !(result == 0 && !buffer.isEmpty())) break;
            }
            return static_cast<int>(out.size()) >= count;
        });
        return out;
    }

    // Polls GetStatusValue() because the status is changed in the connection's thread some time
    // after the action that causes it. The answer is false if the wait runs out, so callers assert
    // it.
    bool WaitForStatus(C_TThreadedNetworkClientTCP& connection, qint32 status)
    {
        return C_TRoomServerPeer::WaitUntil([&] { return connection.GetStatusValue() == status; });
    }

    // The peer's id of the last open client on the channel.
    int ClientOf(int channel)
    {
        // The peer keeps closed clients in its list, so the open flag is tested as well as the
        // channel. The loop does not stop at the first match, so the latest entry wins, and 0
        // means that no client is open. Wait for the accept event before calling this, or the new
        // client may not be listed yet.
        const QJsonArray clients = m_peer.Command(QStringLiteral("clients")).value(QStringLiteral("clients")).toArray();
        int found = 0;
        for (const QJsonValue& v : clients)
            if (v.toObject().value(QStringLiteral("channel")).toInt() == channel
                && v.toObject().value(QStringLiteral("open")).toBool())
                found = v.toObject().value(QStringLiteral("client")).toInt();
        return found;
    }

    // Held by pointer so that a test can reset() it and work with the client's own host, reached
    // through C_TConnectionHost::Get(). Do that before the first Make(), as a connection already
    // turns to its host while it is being set up.
    std::unique_ptr<C_TRecordingConnectionHost> m_host = std::make_unique<C_TRecordingConnectionHost>();
    // Not running until a test calls Start() with the channels and ports it needs. Tests that
    // leave it stopped work on connections that are never meant to reach a server.
    C_TRoomServerPeer m_peer;
    QStringList m_log;
};

// ---- names, statuses and the class's identity ----------------------------------------------

TEST_F(ThreadedConnectionTest, KindNamesStatusTextsAndTheOneTimeNameCache)
{
    const struct {
        qint32 kind;
        const char* name;
    } kinds[] = {{0, "serverLogical"}, {1, "serverAudio"},   {2, "serverVideo"},   {3, "serverApplication"},
                 {4, "serverFile"},    {5, "serverContact"}, {9, "serverUnknown"}, {-1, "serverUnknown"}};
    // Each row gets a connection of its own, because a name that has been found once is kept for
    // the object's life and would hide the later rows. Kinds 9 and -1 lie on either side of the
    // named range.
    for (const auto& row : kinds) {
        C_TThreadedNetworkClientTCP connection;
        connection.SetKind(row.kind);
        EXPECT_EQ(connection.GetKindName(), QString::fromLatin1(row.name)) << row.kind;
    }

    // A kind without a name does not fill the cache; the first real name then stays.
    C_TThreadedNetworkClientTCP connection;
    connection.SetKind(9);
    EXPECT_EQ(connection.GetKindName(), QStringLiteral("serverUnknown"));
    connection.SetKind(1);
    EXPECT_EQ(connection.GetKindName(), QStringLiteral("serverAudio"));
    connection.SetKind(2);
    // The kind has moved on to 2 while the name stays that of kind 1. Code that needs the current
    // channel must use GetKind(), because the name tells which kind was first looked up.
    EXPECT_EQ(connection.GetKindName(), QStringLiteral("serverAudio"));
    EXPECT_EQ(connection.GetKind(), 2);

    // The position in this list is the status number used as a bare figure in the tests below: 1
    // while a disconnection is under way, 2 disconnected, 3 connecting, 4 connected, 5 logging in,
    // 6 logged in and 8 in a table.
    const QStringList names{"unknown", "disconnecting", "disconnected", "connecting", "connected",
                            "logging", "logged",        "reconnecting", "tabbled"};
    for (int status = 0; status <= 8; ++status) {
        connection.SetStatusValue(status);
        EXPECT_EQ(connection.GetStatusText(), names[status]);
    }
    // One past the last status and one before the first: both give an empty text and no index
    // outside the table is read.
    connection.SetStatusValue(9);
    EXPECT_EQ(connection.GetStatusText(), QString());
    EXPECT_EQ(C_TThreadedNetworkClientTCP::StatusName(-1), QString());

    C_TThreadedNetworkClientTCP fresh;
    EXPECT_EQ(fresh.GetStatusValue(), 2);
    EXPECT_EQ(fresh.GetFileBlockSize(), -1);
    EXPECT_EQ(fresh.GetUserValue(), 0);
    EXPECT_FALSE(fresh.Unused2());
    QObject* object = &fresh;
    // The cast through Qt's meta system and the plain C++ conversion must arrive at the same
    // interface pointer. They would differ, or the first would be null, if the class stopped
    // declaring the interface to Qt.
    EXPECT_EQ(qobject_cast<I_TNetworkServer*>(object), static_cast<I_TNetworkServer*>(&fresh));
    EXPECT_TRUE(object->inherits("C_TThreadedNetworkClientTCP"));
    EXPECT_TRUE(object->inherits("I_TNetworkServer"));
}

// ---- ports ---------------------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, ChooseAPortAndSetPortErrorFollowTheFailedList)
{
    {
        // No port at all: nothing to choose, the port stays 0.
        auto connection = Make({}, 0, false);
        EXPECT_FALSE(connection->ChooseAPort());
        EXPECT_EQ(connection->GetPort(), 0);
    }
    {
        // One port: chosen at once, false; its failure is flagged and reported, not listed.
        auto connection = Make({7001}, 0, false);
        // Drains what Make() logged, and the host's calls are cleared after it, so the checks
        // below see just the choice and the failure.
        Log();
        m_host->ClearCalls();
        EXPECT_FALSE(connection->ChooseAPort());
        EXPECT_EQ(connection->GetPort(), 7001);
        connection->SetPortError();
        EXPECT_TRUE(connection->HasPortError());
        // The whole list is compared, so with a single port there is no AddFailedPort call.
        // Recording the one port as failing would leave nothing to choose.
        EXPECT_EQ(m_host->Calls(), QStringList{QStringLiteral("SetServerStatus(127.0.0.1:7001,false)")});
        for (const QString& line : Log()) EXPECT_FALSE(line.contains(QStringLiteral("failed."))) << line.toStdString();
    }

    // Three ports, the first recorded as failing by an earlier run.
    m_host->SetFailedPorts({7001});
    auto connection = Make({7001, 7002, 7003}, 0, false);
    m_host->ClearCalls();
    EXPECT_TRUE(connection->ChooseAPort());
    // 7001 is in the host's record, so the search passes over it and stops at 7002, the first port
    // that has not failed.
    EXPECT_EQ(connection->GetPort(), 7002);
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP::ChooseAPort() serverLogical choose port 7002")));
    connection->SetPortError();
    connection->SetPortError();  // the same port twice is listed once
    EXPECT_TRUE(connection->ChooseAPort());
    EXPECT_EQ(connection->GetPort(), 7003);
    connection->SetPortError();
    EXPECT_EQ(LogCount(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() port 7002 failed.")), 1);
    EXPECT_EQ(LogCount(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() port 7003 failed.")), 1);
    // The last failure completes the set: 7001 from the record, then 7002 and 7003 from this
    // connection, three out of three. The repeated mark on 7002 must not count as a third failure,
    // or this line would come before 7003 was tried.
    EXPECT_EQ(LogCount(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() All ports failed.")), 1);
    // The connection lists 7002 once but tells the host both times, so removing duplicates from
    // the lasting record is the host's task.
    EXPECT_EQ(m_host->Count(QStringLiteral("AddFailedPort(7002)")), 2);
    EXPECT_EQ(m_host->Count(QStringLiteral("AddFailedPort(7003)")), 1);
    // Marking the last port clears nothing. The reset belongs to the next ChooseAPort(), which is
    // checked below.
    EXPECT_EQ(m_host->Count(QStringLiteral("ResetFailedPorts")), 0);

    // Every port failed: the records are cleared and the first port is current again.
    EXPECT_FALSE(connection->ChooseAPort());
    EXPECT_EQ(connection->GetPort(), 7001);
    EXPECT_EQ(m_host->Count(QStringLiteral("ResetFailedPorts")), 1);
    // After the reset the lists are empty, so the same call now succeeds and picks the first port,
    // 7001. The false before it is how a caller learns that a full round has failed.
    EXPECT_TRUE(connection->ChooseAPort());
    EXPECT_EQ(connection->GetPort(), 7001);
}

TEST_F(ThreadedConnectionTest, ConnectsAndReportsTheServerReached)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    const quint16 port = m_peer.Port(0);
    auto connection = Make({port});
    EXPECT_EQ(connection->GetUdpSocket(), nullptr);
    EXPECT_TRUE(connection->IsStarted());
    // Clears what the setup asked of the host, so the exact list compared below holds Connect()'s
    // calls alone.
    m_host->ClearCalls();

    ASSERT_TRUE(connection->Connect());
    EXPECT_EQ(connection->GetStatusValue(), 4);
    // Asks for the status both ways: the value last stored and the answer of GetStatus(). The two
    // must agree on a link that has just come up.
    EXPECT_EQ(connection->GetStatus(), 4);
    EXPECT_FALSE(connection->HasPortError());
    EXPECT_NE(connection->GetConnectedAt(), 0);
    EXPECT_EQ(m_host->Calls(), QStringList{QStringLiteral("SetServerStatus(") + Addr(port) + QStringLiteral(",true)")});
    const QStringList expected{
        QStringLiteral("LOG1 C_TThreadedNetworkClientTCP::Start()"),
        QStringLiteral("LOG1 C_TThreadedNetworkClientTCP m_thread start"),
        QStringLiteral("LOG1 C_TThreadedNetworkClientTCP::serverLogical SetStatus connecting"),
        QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Connect() >  Try to connect to ")
            + Addr(port) + QStringLiteral("  with a timeout of 10000 ms"),
        QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Connect() >  Connected to ") + Addr(port),
        QStringLiteral("LOG1 C_TThreadedNetworkClientTCP::serverLogical SetStatus connected")};
    // Starting at -1 makes one comparison do two jobs: a line that was not logged has index -1 and
    // fails, and a line found before its predecessor fails too. Other lines may stand between the
    // expected ones.
    int last = -1;
    for (const QString& line : expected) {
        const int at = LogIndex(line);
        EXPECT_GT(at, last) << line.toStdString();
        last = at;
    }
    // The peer's own view: the connection was accepted on channel 0, so the success is not just a
    // state kept on the client side.
    EXPECT_TRUE(m_peer.WaitForEvent(QStringLiteral("accept"), 0));

    // Connecting again while connected finds the socket connected.
    ASSERT_TRUE(connection->Connect());
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Connect() > already connected ")
                       + Addr(port)));

    // The UDP socket comes with the audio kind when the connection is started, without a
    // Connect(). The logical connection above had none.
    auto audio = Make({port}, TChannel::kAudio);
    EXPECT_NE(audio->GetUdpSocket(), nullptr);
}

// Connect() tries a single port and returns false when it is refused; going on to the next one is
// left to the caller. The test walks through that sequence, and through the marks that Connect()
// has already made by itself.
TEST_F(ThreadedConnectionTest, FailsOverToTheNextPortAfterARefusedOne)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--ports", "2"})) << m_peer.ErrorText().toStdString();
    const quint16 a = m_peer.Port(0, 0);
    const quint16 b = m_peer.Port(0, 1);
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("refuse"), {{"port", a}}));
    auto connection = Make({a, b});
    m_host->ClearCalls();

    EXPECT_FALSE(connection->Connect());
    EXPECT_EQ(connection->GetStatusValue(), 2);
    EXPECT_TRUE(connection->HasPortError());
    // Nobody has called SetPortError() from the test yet, so this line shows that the failed
    // attempt marked the port itself.
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() port ") + QString::number(a)
                       + QStringLiteral(" failed.")));
    // Error(0) is QAbstractSocket::ConnectionRefusedError, so the peer's refusal arrived as a
    // refused connection and not as a time-out.
    EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Error(0) > ")
                       + Addr(a) + QStringLiteral(" Connection refused")));
    EXPECT_TRUE(m_host->Calls().contains(QStringLiteral("SetServerStatus(") + Addr(a) + QStringLiteral(",false)")));

    // The caller's failover: mark, choose, connect again.
    connection->SetPortError();
    EXPECT_TRUE(connection->ChooseAPort());
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP::ChooseAPort() serverLogical choose port ")
                       + QString::number(b)));
    ASSERT_TRUE(connection->Connect());
    EXPECT_EQ(connection->GetStatusValue(), 4);
    EXPECT_EQ(connection->GetPort(), b);
    // The successful Connect cleared the port error it started with.
    EXPECT_FALSE(connection->HasPortError());
    // The port was marked twice, once inside the failed Connect() and once by the caller, and is
    // still reported once. Callers may therefore mark a port without knowing whether the
    // connection did so already.
    EXPECT_EQ(LogCount(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() port ") + QString::number(a)
                       + QStringLiteral(" failed.")),
              1);
    EXPECT_EQ(m_host->Calls().last(), QStringLiteral("SetServerStatus(") + Addr(b) + QStringLiteral(",true)"));
}

TEST_F(ThreadedConnectionTest, PortsFailingInAnEarlierRunAreSkippedAndAllFailedStartsOver)
{
    // The client's own host: the failing ports live in the configuration.
    m_host.reset();
    C_TMain* main = C_TMain::Create();
    main->Init();
    // The helper program cannot reach the back end: the record keeps the one entry below.
    C_TScriptedHelperProgram helper(1);
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--ports", "3"})) << m_peer.ErrorText().toStdString();
    const quint16 a = m_peer.Port(0, 0), b = m_peer.Port(0, 1), c = m_peer.Port(0, 2);
    // The record consists of numbered keys, FailingPort1 and up, and option 28 holds how many
    // there are. Both have to be written for the entry to be seen.
    main->SetConfString(QStringLiteral("FailingPort1"), QString::number(a));
    main->SetConfOption(28, 1);
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("refuse"), {{"port", b}}));
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("refuse"), {{"port", c}}));
    auto connection = Make({a, b, c});

    // No ChooseAPort() comes before this, so Connect() does the first choice itself. It goes to b
    // because a is in the record.
    EXPECT_FALSE(connection->Connect());
    const QString tryB = QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Connect() >  Try to connect to ")
                         + Addr(b) + QStringLiteral("  with a timeout of 10000 ms");
    EXPECT_TRUE(Logged(tryB));
    for (const QString& line : Log()) EXPECT_FALSE(line.contains(QStringLiteral("Try to connect to ") + Addr(a)));

    connection->SetPortError();
    EXPECT_TRUE(connection->ChooseAPort());
    // c is refused as well. b and c are known as failed from the connection's own list, since the
    // configuration still holds a alone, and together they make all three ports.
    EXPECT_FALSE(connection->Connect());
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP::SetPortError() All ports failed.")));

    connection->SetPortError();
    Log();
    // Log() has just put the earlier lines into m_log; clearing it makes the reset line below
    // prove that this ChooseAPort() wrote it.
    m_log.clear();
    EXPECT_FALSE(connection->ChooseAPort());
    EXPECT_EQ(connection->GetPort(), a);
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TNetworkManager::ResetFailedPorts()")));
    // Both halves of the record are undone, the count here and the numbered key below. Leaving
    // either one would give the next run a record that does not fit together.
    EXPECT_EQ(main->GetConfOption(28), 0u);
    EXPECT_TRUE(main->GetConfString(QStringLiteral("FailingPort1")).isEmpty());

    // The first port is tried again, and it is served.
    ASSERT_TRUE(connection->Connect());
    EXPECT_EQ(connection->GetPort(), a);

    // The network state lists every server tried, once each, with its last outcome.
    QStringList statuses;
    for (const S_TServerStatus& status : main->GetNetworkState()->GetServerStatuses())
        statuses << status.m_address + (status.m_connected ? QStringLiteral(" up") : QStringLiteral(" down"));
    // The order is that of the first attempts: b, then c, then a after the reset. The repeated
    // failure marks on b and c added no second entry.
    EXPECT_EQ(statuses, (QStringList{Addr(b) + QStringLiteral(" down"), Addr(c) + QStringLiteral(" down"),
                                     Addr(a) + QStringLiteral(" up")}));
}

TEST_F(ThreadedConnectionTest, TheClientsHostKeepsFailingPortsOnlyWhileHttpsWorks)
{
    m_host.reset();
    C_TMain* main = C_TMain::Create();
    main->Init();
    C_TNetworkManager* network = main->GetNetworkManager();
    ASSERT_NE(network, nullptr);
    I_TConnectionHost* host = C_TConnectionHost::Get();

    // Held by pointer so that it can be ended in the middle of the test, before the second helper
    // with the other answer takes over.
    auto reachable = std::make_unique<C_TScriptedHelperProgram>(0);
    host->AddFailedPort(5000);
    host->AddFailedPort(5000);  // once
    host->AddFailedPort(5001);
    EXPECT_EQ(host->GetFailedPorts(), (QList<quint16>{5000, 5001}));
    // Three calls and two entries: the second 5000 is dropped, and the count follows the number of
    // keys kept.
    EXPECT_EQ(main->GetConfOption(28), 2u);
    reachable.reset();
    C_TScriptedHelperProgram unreachable(1);  // the whole network may be down: nothing is kept
    host->AddFailedPort(5002);
    // 5002 was offered while the helper program answered with 1, and the record is as it was. A
    // port is blamed only when something else can still be reached.
    EXPECT_EQ(host->GetFailedPorts(), (QList<quint16>{5000, 5001}));

    // Values that are no port are skipped, each with a line.
    main->SetConfString(QStringLiteral("FailingPort3"), QStringLiteral("abc"));
    main->SetConfString(QStringLiteral("FailingPort4"), QStringLiteral("70000"));
    // Raises the count to 4 so that the two keys written by hand fall inside the range that is
    // read. With the count left at 2 the reader would have no reason to look at them.
    main->SetConfOption(28, 4);
    Log();
    m_log.clear();
    // "abc" is not a number and 70000 is above 65535, the highest port. Skipping them does not end
    // the reading or disturb the entries before them.
    EXPECT_EQ(host->GetFailedPorts(), (QList<quint16>{5000, 5001}));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TNetworkManager::GetFailedPorts() > FailingPort3 is not a port: abc")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TNetworkManager::GetFailedPorts() > FailingPort4 is not a port: 70000")));

    host->ResetFailedPorts();
    EXPECT_EQ(host->GetFailedPorts(), QList<quint16>());
    EXPECT_EQ(main->GetConfOption(28), 0u);
    // HasConf() tells an absent key from an empty one, so the reset has to remove the key and not
    // just blank it.
    EXPECT_FALSE(main->HasConf(QStringLiteral("FailingPort1")));
}

// Two connections fail at the same moment, over and over: each round the record is cleared,
// both connection threads mark their port failed at once, and both ports must be kept. The
// count and the keys it numbers change together, and no option side effect runs on the
// connection threads (their GUI-thread check would log it).
TEST_F(ThreadedConnectionTest, TwoConnectionsFailingAtOnceKeepBothPortsInTheRecord)
{
    m_host.reset();
    C_TMain* main = C_TMain::Create();
    main->Init();
    ASSERT_NE(main->GetNetworkManager(), nullptr);
    C_TScriptedHelperProgram helper(0);
    I_TConnectionHost* host = C_TConnectionHost::Get();
    // No connection thread is started. The two threads made further down call SetPortError()
    // directly, which lets both calls fall at the same moment.
    auto first = Make({5000, 5001}, 0, false);
    auto second = Make({6000, 6001}, 0, false);
    // SetPortError() marks the current port, so each connection needs one first: 5000 here and
    // 6000 for the other. Each has a second port, because a connection with a single port does not
    // put it in the record.
    ASSERT_TRUE(first->ChooseAPort());
    ASSERT_TRUE(second->ChooseAPort());

    // A lost update depends on how the two threads happen to interleave, so one round proves
    // little. Lowering this number makes the test quicker but less likely to notice one.
    constexpr int kRounds = 400;
    std::atomic<int> round{0};
    std::atomic<int> failed{0};
    auto failEachRound = [&](C_TThreadedNetworkClientTCP* connection) {
        for (int r = 1; r <= kRounds; ++r) {
            while (round.load() < r) std::this_thread::yield();
            // The same port is marked in each round. That still reaches the host after the first
            // time, because the connection filters repeats for its own list but passes each
            // failure on.
            connection->SetPortError();
            // Raised after the port has been recorded, so a total of 2 * r means that both calls
            // of round r have finished and the record can be read.
            ++failed;
        }
    };
    std::thread a(failEachRound, first.get());
    std::thread b(failEachRound, second.get());
    int lost = 0;
    for (int r = 1; r <= kRounds; ++r) {
        // Both threads are spinning for the next round number here, so the reset cannot run into a
        // recording. Storing the number afterwards is what lets them go.
        host->ResetFailedPorts();
        round = r;
        while (failed.load() < 2 * r) std::this_thread::yield();
        QList<quint16> ports = host->GetFailedPorts();
        // Either thread may be first in a round, so the ports are sorted before the comparison;
        // just their presence matters.
        std::sort(ports.begin(), ports.end());
        // The count is checked as well as the list: with a count of 1 or 3 the keys and the number
        // describing them would have drifted apart. Bad rounds are added up and reported once at
        // the end instead of up to 400 times.
        if (ports != QList<quint16>({5000, 6000}) || main->GetConfOption(28) != 2u) ++lost;
    }
    a.join();
    b.join();
    EXPECT_EQ(lost, 0) << "rounds that lost an entry, of " << kRounds;

    // The option's effects, posted by the connection threads, leave the record as it is.
    QCoreApplication::processEvents();
    EXPECT_EQ(main->GetConfOption(28), 2u);
    for (const QString& line : Log())
        EXPECT_FALSE(line.contains(QStringLiteral("called off the GUI thread"))) << line.toStdString();
}

// A held port neither accepts nor refuses, so no socket error arrives and the clock alone can end
// the attempt. The test clock makes ten seconds pass in a fraction of that.
TEST_F(ThreadedConnectionTest, ConnectGivesUpOnAHeldPortWhenTheClockPasses10000ms)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    const quint16 port = m_peer.Port(0);
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("hold"), {{"port", port}}));
    // In place before the connection is made, so no time stamp of the real clock can get mixed in
    // with the test clock's.
    C_TScopedTestClock clock;
    auto connection = Make({port});
    m_host->ClearCalls();

    // The test clock moves only while Connect lets the caller's events run.
    QTimer ticker;
    ticker.setInterval(1);
    // Each tick of about 1 ms of real time moves the test clock by 250 ms, so some forty ticks
    // make up the 10000 ms. If Connect() stopped running the caller's events, the clock would
    // stand still and the attempt would not time out.
    QObject::connect(&ticker, &QTimer::timeout, [&clock] { clock->Advance(250); });
    ticker.start();
    const qint64 before = clock->MonotonicMs();
    EXPECT_FALSE(connection->Connect());
    const qint64 waited = clock->MonotonicMs() - before;
    ticker.stop();

    // A lower bound only, because the clock moves in steps of 250 ms and may go past the limit
    // before Connect() looks at it.
    EXPECT_GE(waited, 10000);
    EXPECT_EQ(connection->GetStatusValue(), 2);
    EXPECT_TRUE(connection->HasPortError());
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP-serverLogical::Connect() >  TIMEOUT for ")
                       + Addr(port)));
    EXPECT_TRUE(m_host->Calls().contains(QStringLiteral("SetServerStatus(") + Addr(port) + QStringLiteral(",false)")));
    EXPECT_EQ(m_peer.Records().size(), 0);  // nothing ever got through
}

// ---- socket errors and disconnections -------------------------------------------------------

TEST_F(ThreadedConnectionTest, APeerCloseReportsTheErrorAndMarksThePortOnlyBeforeTheLogin)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    const quint16 port = m_peer.Port(0);
    // The whole report is matched from start to end: kind name, error number, address, Qt's text
    // and the two time stamps. Error 1 is QAbstractSocket::RemoteHostClosedError. The stamps are
    // matched by shape, as their values change from run to run.
    const QRegularExpression value(
        QStringLiteral("^serverLogical::Error\\(1\\) > 127\\.0\\.0\\.1:%1 The remote host closed the connection .*"
                       " Last packet send \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}"
                       " Last packet receive \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
            .arg(port));

    // With status 6 or 8 the login has been accepted, so the port evidently works and a later
    // close is not held against it. With 4 or 5 the server closed before that, and the port is
    // marked as failed.
    const struct {
        qint32 status;
        bool portFailed;
    } cases[] = {{8, false}, {6, false}, {4, true}, {5, true}};
    int accepted = 0;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.status);
        auto connection = Make({port});
        ASSERT_TRUE(connection->Connect());
        // The peer keeps its events through the loop, so the n-th row waits for the n-th accept.
        // Waiting for one accept would be met by the first row's, and ClientOf() could then miss
        // the new client.
        ASSERT_TRUE(m_peer.WaitForEvent(QStringLiteral("accept"), 0, ++accepted));  // the peer knows the client
        connection->SetStatus(row.status);
        m_host->ClearCalls();
        m_log.clear();
        Log();
        m_log.clear();

        ASSERT_TRUE(m_peer.Ok(QStringLiteral("close"), {{"client", ClientOf(0)}}));
        ASSERT_TRUE(WaitForStatus(*connection, 2));
        // The status turns to 2 in the connection's thread, while the end request is posted to the
        // GUI thread and may come later. Both waits are needed before the recorded calls are read.
        ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
            return m_host->Count(QStringLiteral("RequestDisconnectionEnd@gui")) == 1;
        }));

        EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Error(1) > ")
                           + Addr(port) + QStringLiteral(" The remote host closed the connection")));
        QStringList reports;
        for (const QString& call : m_host->Calls())
            if (call.startsWith(QStringLiteral("LogInfo(CONNECTION_CLOSED,"))) reports << call;
        // Exactly one report per lost connection. The loop above also lets other host calls
        // through, such as the server status, without counting them.
        ASSERT_EQ(reports.size(), 1);
        ASSERT_TRUE(reports[0].endsWith(QStringLiteral(")@gui"))) << reports[0].toStdString();
        // Cuts the report out of the recorded call: "LogInfo(CONNECTION_CLOSED," is 26 characters
        // long and ")@gui" is 5. Both numbers change if the recorder's format does.
        const QString text = reports[0].mid(26, reports[0].size() - 26 - 5);
        EXPECT_TRUE(value.match(text).hasMatch()) << text.toStdString();
        EXPECT_EQ(connection->HasPortError(), row.portFailed);
        EXPECT_EQ(connection->GetStatus(), 2);
    }
}

// The counterpart of the peer's close: the same end of the socket, but asked for by this side. It
// also shows that Disconnect() lets go of the media client, so that none is called once the
// connection is closed.
TEST_F(ThreadedConnectionTest, AnAskedDisconnectionEndsQuietly)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    auto connection = Make({m_peer.Port(0)});
    ASSERT_TRUE(connection->Connect());
    connection->SetStatus(8);
    RecordingSequencer sequencer;
    connection->SetSequencer(&sequencer);
    m_host->ClearCalls();

    EXPECT_TRUE(connection->Disconnect());
    EXPECT_EQ(sequencer.m_detached.load(), 1);
    // Being told of the detachment is one half; the connection must also have dropped its pointer,
    // or it could still reach the sequencer after that object's end.
    EXPECT_EQ(connection->GetSequencer(), nullptr);
    EXPECT_TRUE(m_peer.WaitForEvent(QStringLiteral("close"), 0));
    ASSERT_TRUE(WaitForStatus(*connection, 2));
    // A peer close after our own leaves nothing to report.
    QCoreApplication::processEvents();
    for (const QString& call : m_host->Calls()) {
        EXPECT_FALSE(call.startsWith(QStringLiteral("LogInfo"))) << call.toStdString();
        EXPECT_FALSE(call.startsWith(QStringLiteral("RequestDisconnectionEnd"))) << call.toStdString();
    }
    EXPECT_FALSE(connection->HasPortError());
}

// Once the disconnection is asked (status 1), a socket error is the end we asked for: no
// error line, no report to the back end, no end request, and the error keeps the status.
TEST_F(ThreadedConnectionTest, AnErrorAfterAnAskedDisconnectionIsIgnored)
{
    // A blocking queued call carries its argument through Qt's meta type system, so the enum has
    // to be registered before invokeMethod() can pass it by name to the other thread.
    qRegisterMetaType<QAbstractSocket::SocketError>();
    // The interval of 0 turns the peer's own RTT requests off, so no unasked traffic arrives while
    // the handler is tested by hand.
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--rtt-ms", "0"})) << m_peer.ErrorText().toStdString();
    const quint16 port = m_peer.Port(0);
    auto connection = Make({port});
    ASSERT_TRUE(connection->Connect());
    ASSERT_TRUE(m_peer.WaitForEvent(QStringLiteral("accept"), 0));
    connection->SetStatus(8);
    // Asked, and the thread has not closed the socket yet.
    connection->SetStatusValue(1);
    m_host->ClearCalls();
    Log();
    m_log.clear();

    // The handler itself, in the connection's thread.
    QMetaObject::invokeMethod(connection.get(), "Error", Qt::BlockingQueuedConnection,
                              Q_ARG(QAbstractSocket::SocketError, QAbstractSocket::RemoteHostClosedError));
    // Delivers whatever the handler may have posted here, so that a wrong end request would be in
    // the recorded calls by the time they are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(connection->GetStatusValue(), 1);
    EXPECT_EQ(connection->GetStatus(), 1);  // the socket was left connected

    // The peer's close: the error it raises is ignored as well; the close itself ends in 2.
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("close"), {{"client", ClientOf(0)}}));
    // The state moves from 1 to 2 on the socket's close, not on its error. A caller waiting for 2
    // would hang if the ignored error were the only thing that could end the connection.
    ASSERT_TRUE(WaitForStatus(*connection, 2));
    QCoreApplication::processEvents();
    for (const QString& line : Log()) EXPECT_FALSE(line.contains(QStringLiteral("::Error("))) << line.toStdString();
    for (const QString& call : m_host->Calls()) {
        EXPECT_FALSE(call.startsWith(QStringLiteral("LogInfo"))) << call.toStdString();
        EXPECT_FALSE(call.startsWith(QStringLiteral("RequestDisconnectionEnd"))) << call.toStdString();
    }
    EXPECT_FALSE(connection->HasPortError());
}

TEST_F(ThreadedConnectionTest, ReconfiguringAConnectedSocketAbortsIt)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--ports", "2"})) << m_peer.ErrorText().toStdString();
    const quint16 a = m_peer.Port(0, 0), b = m_peer.Port(0, 1);
    auto connection = Make({a});
    ASSERT_TRUE(connection->Connect());

    connection->Configure(kLocalhost, {a}, 0);  // unchanged: the socket stays
    connection->Configure(kLocalhost, {b}, 0);
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Configure() Current ")
                       + Addr(a) + QStringLiteral(" attemp to reconfigure a connected socket new IPv4=127.0.0.1")));
    // The count is 1 after two calls of Configure(): the one with unchanged values wrote no line,
    // and the one with a new port did.
    EXPECT_EQ(LogCount(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::Configure() Current ")
                       + Addr(a) + QStringLiteral(" attemp to reconfigure a connected socket new IPv4=127.0.0.1")),
              1);
    // The peer sees the old link go, so the socket was really ended and not just forgotten on this
    // side.
    EXPECT_TRUE(m_peer.WaitForEvent(QStringLiteral("close"), 0));
    EXPECT_TRUE(WaitForStatus(*connection, 2));
    EXPECT_EQ(connection->GetPorts(), QList<quint16>{b});
    // The abort leaves the object usable. The next Connect() takes its port from the new list,
    // without another Configure() or Start().
    ASSERT_TRUE(connection->Connect());
    EXPECT_EQ(connection->GetPort(), b);
}

// ---- the idle check ---------------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, IdleCheckReportsTheLinkAndClosesASilentTable)
{
    // The peer's own RTT requests are real-time: one landing between a clock move and the
    // check would count as fresh data.
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--rtt-ms", "0"})) << m_peer.ErrorText().toStdString();
    // Both ends of each interval must come from this clock, so it is set before the connection
    // takes its first time stamp.
    C_TScopedTestClock clock;
    auto connection = Make({m_peer.Port(0)});
    ASSERT_TRUE(connection->Connect());
    connection->SetStatus(8);
    // Time T of the steps below. The test moves the clock and calls CheckIdle() itself, so the
    // outcome does not depend on when the connection's own timer fires.
    connection->StartCheckingIdle(60000);
    EXPECT_EQ(connection->GetIdleLimit(), 60000);
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TThreadedNetworkClientTCP-serverLogical::StartCheckingIdle()")));
    m_host->ClearCalls();
    // The peer sends nothing from now on: no probes, no frames.

    clock->Advance(19999);
    RunInThread(connection.get(), "CheckIdle");
    // At T + 19999 the check posts nothing at all, not even a note that the link is good.
    EXPECT_EQ(m_host->Calls(), QStringList());

    clock->Advance(5001);  // T + 25000: more than 10000 ms without data
    RunInThread(connection.get(), "CheckIdle");
    EXPECT_EQ(m_host->Calls(), QStringList{QStringLiteral("PostScriptEvent(63,1,0)")});
    // A silent link is first just reported. The status stays at 8 and the socket open, as 25000 ms
    // is still below the limit of 60000.
    EXPECT_EQ(connection->GetStatusValue(), 8);

    clock->Advance(36000);  // T + 61000: past the idle limit
    m_host->ClearCalls();
    RunInThread(connection.get(), "CheckIdle");
    EXPECT_TRUE(Logged(QStringLiteral(
        "LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::CheckIdle() detect a to long inanctivity > close socket")));
    // Two of the three calls are posted to the GUI thread and arrive after CheckIdle() has
    // returned, so the test waits for the full number before comparing the order.
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_host->Calls().size() >= 3; }));
    // The order is part of the check: the link is reported bad, then the network is tested again,
    // and last the end of the meeting is requested.
    EXPECT_EQ(m_host->Calls(), (QStringList{QStringLiteral("PostScriptEvent(63,1,0)"), QStringLiteral("ReCheckNetwork@gui"),
                                            QStringLiteral("RequestDisconnectionEnd@gui")}));
    EXPECT_TRUE(m_peer.WaitForEvent(QStringLiteral("close"), 0));
    EXPECT_TRUE(WaitForStatus(*connection, 2));
}

TEST_F(ThreadedConnectionTest, IdleCheckJudgesFreshLinksByTheirRoundTripAndEndsOnlyInAMeeting)
{
    // The peer's own RTT requests are real-time: one landing between a clock move and the
    // check would count as fresh data.
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--rtt-ms", "0"})) << m_peer.ErrorText().toStdString();
    C_TScopedTestClock clock;
    {
        auto connection = Make({m_peer.Port(0)});
        ASSERT_TRUE(connection->Connect());
        connection->SetStatus(8);
        // Moves well past the 19999 ms at which the check was still quiet, so each of the three
        // calls in the loop below has something to post.
        clock->Advance(25000);
        const struct {
            qint32 rtt;
            const char* event;
        } links[] = {{2000, "PostScriptEvent(63,1,0)"}, {200, "PostScriptEvent(63,0,0)"}, {1500, "PostScriptEvent(63,0,0)"}};
        // With fresh data the round trip decides: 200 and 1500 post the event with 0, and 2000
        // posts it with 1. The change therefore lies above 1500 and at or below 2000.
        for (const auto& row : links) {
            connection->StartCheckingIdle(60000);  // fresh data
            m_host->m_observerRtt = row.rtt;
            m_host->ClearCalls();
            RunInThread(connection.get(), "CheckIdle");
            EXPECT_EQ(m_host->Calls(), QStringList{QString::fromLatin1(row.event)}) << row.rtt;
        }
    }
    // The observer belongs to the shared host, so the last row's 1500 would otherwise stay for the
    // cases below, which are about silence and not about the round trip.
    m_host->m_observerRtt = 0;

    const struct {
        bool inMeeting;
        bool leaving;
        bool ends;
    } cases[] = {{true, false, true}, {false, false, false}, {true, true, false}};
    // The socket is closed in all three rows, and the end of the meeting is requested in one: in a
    // meeting that is not already being left. In the other two rows a request would end something
    // that is not running or is ending anyway.
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << row.inMeeting << row.leaving);
        m_host->m_inMeeting = row.inMeeting;
        m_host->m_leaving = row.leaving;
        auto connection = Make({m_peer.Port(0)});
        ASSERT_TRUE(connection->Connect());
        connection->SetStatus(8);
        connection->StartCheckingIdle(60000);
        clock->Advance(61000);
        m_host->ClearCalls();
        RunInThread(connection.get(), "CheckIdle");
        ASSERT_TRUE(WaitForStatus(*connection, 2));  // disconnected in every case
        // In two of the rows the expected count is 0, so the posted calls have to be delivered
        // first; an early look would find 0 in each row.
        QCoreApplication::processEvents();
        EXPECT_EQ(m_host->Count(QStringLiteral("RequestDisconnectionEnd@gui")), row.ends ? 1 : 0);
        EXPECT_EQ(m_host->Count(QStringLiteral("ReCheckNetwork@gui")), row.ends ? 1 : 0);
    }

    // Not in a table, or unplugged: no check at all.
    m_host->m_inMeeting = true;
    m_host->m_leaving = false;
    auto connection = Make({m_peer.Port(0)});
    ASSERT_TRUE(connection->Connect());
    connection->SetStatus(6);
    connection->StartCheckingIdle(60000);
    clock->Advance(61000);
    m_host->ClearCalls();
    RunInThread(connection.get(), "CheckIdle");
    connection->SetStatus(8);
    m_host->m_unplugged = true;
    RunInThread(connection.get(), "CheckIdle");
    // One check covers both calls above, since the record is not cleared between them: the first
    // ran with status 6, the second with status 8 but unplugged. Each was 61000 ms past the last
    // data, beyond the limit.
    EXPECT_EQ(m_host->Calls(), QStringList());
    EXPECT_EQ(connection->GetStatusValue(), 8);
}

// ---- sending --------------------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, FramesQueuedInOneTickLeaveInOneWriteUnderTheSessionKey)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--key", kKey})) << m_peer.ErrorText().toStdString();
    // The line with the number of bytes written has level LOG3 and is needed further down to prove
    // the single write. Without this switch its count would be 0.
    C_TLogFile::GetInstance()->EnableLog3(true);
    const quint16 port = m_peer.Port(0);
    auto keyed = Make({port}, 0, true, kKey);
    ASSERT_TRUE(keyed->Connect());
    keyed->SetUserID(0x1234);
    // Counted where it is emitted: SendAll runs on this thread.
    int added = 0;
    // The connection object belongs to its own thread, so a default connection would run the
    // lambda there, later and beside this thread. Run directly, it counts before SendAll()
    // returns, and a plain int is enough.
    QObject::connect(keyed.get(), &C_TThreadedNetworkClientTCP::DataAdded, keyed.get(), [&added] { ++added; },
                     Qt::DirectConnection);

    S_TAskInitTable ask;
    S_TServerAskConnect login;
    login.m_tokenBO = QStringLiteral("tok");
    auto dispatch = DispatchOfFrameSize(100);
    dispatch->m_senderId = 99;  // set by the sender: kept
    ASSERT_TRUE(keyed->AddMessage(&ask));
    ASSERT_TRUE(keyed->AddMessage(&login));
    ASSERT_TRUE(keyed->AddMessage(dispatch.get()));
    // Adding a message just puts its frame in the buffer. Nothing goes out until SendAll(), which
    // is how three messages can share one write.
    EXPECT_TRUE(keyed->IsSendPending());
    EXPECT_FALSE(keyed->IsSendComplete());
    EXPECT_TRUE(keyed->SendAll());
    // Three frames are queued and the signal comes once, from SendAll() and not from AddMessage().
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(keyed->WaitForSend());
    EXPECT_TRUE(keyed->IsSendComplete());
    EXPECT_EQ(keyed->GetSendBufferSize(), 0);

    const QList<QJsonObject> frames = m_peer.WaitForFrames(3);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].value("type").toInt(), 116);
    EXPECT_TRUE(frames[0].value("aes").toBool());
    EXPECT_EQ(frames[0].value("length").toInt(), 28);
    // 0x1234 is 4660. The message had no sender of its own, so the connection put in the user ID;
    // the dispatch message below came with 99 and kept it.
    EXPECT_EQ(frames[0].value("sender").toString(), QStringLiteral("4660"));
    EXPECT_EQ(frames[1].value("type").toInt(), 42);
    // The login goes out plain although the connection has a key and the frames before and after
    // it are encrypted. The peer must therefore tell the two apart frame by frame.
    EXPECT_FALSE(frames[1].value("aes").toBool());
    EXPECT_EQ(frames[2].value("type").toInt(), 100);
    EXPECT_TRUE(frames[2].value("aes").toBool());
    EXPECT_EQ(frames[2].value("sender").toString(), QStringLiteral("99"));
    const int total = frames[0].value("length").toInt() + frames[1].value("length").toInt()
                      + frames[2].value("length").toInt();
    const QString written = QStringLiteral("LOG3 C_TThreadedNetworkClientTCP-serverLogical::SendAll() > ") + Addr(port)
                            + QStringLiteral("server 0 : ") + QString::number(total) + QStringLiteral(" bytes sent");
    // The total of all three frames stands in a single line, so they left together. Three separate
    // writes would have logged three smaller numbers.
    EXPECT_EQ(LogCount(written), 1);

    // Nothing queued: no signal.
    EXPECT_TRUE(keyed->SendAll());
    EXPECT_EQ(added, 1);

    // A connection without key writes plain frames.
    auto plain = Make({port});
    ASSERT_TRUE(plain->Connect());
    ASSERT_TRUE(plain->AddMessage(&ask));
    EXPECT_TRUE(plain->SendAll());
    // Waits for two frames of type 116 because the first connection has already sent one to the
    // same peer. The plain connection's frame is the second.
    const QList<QJsonObject> after = m_peer.WaitForFrames(2, 116);
    ASSERT_EQ(after.size(), 2);
    EXPECT_FALSE(after[1].value("aes").toBool());
    // The same message took 28 bytes under the key and takes 22 here, so 6 of those bytes come
    // from the encryption. Sizes taken from plain frames do not hold for keyed ones.
    EXPECT_EQ(after[1].value("length").toInt(), 22);

    // A null message is refused with false and one error line, and queues nothing.
    EXPECT_FALSE(plain->AddMessage(nullptr));
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP-serverLogical::AddMessage() > ") + Addr(port)
                       + QStringLiteral("user ID=0x0 data null")));
}

// Sending while not connected must not lose what is queued, must not ask for the end at the first
// hitch and must not ask over and over. The clock steps fall on both sides of the 5000 ms limit,
// counted from the first failed call.
TEST_F(ThreadedConnectionTest, SendAllInABadStatusKeepsTheBytesAndAsksTheEndOnceAfter5000ms)
{
    C_TScopedTestClock clock;
    auto connection = Make({7001}, 0, false);
    connection->SetUserID(0x2a);
    connection->SetStatusValue(3);
    ASSERT_TRUE(connection->AddData(QByteArrayLiteral("abc")));
    m_host->ClearCalls();

    EXPECT_FALSE(connection->SendAll());
    EXPECT_EQ(connection->GetSendBufferSize(), 3);
    // The three bytes are still in the buffer, yet no send counts as pending, so a caller does not
    // wait for a write that has not been started. GetSendBufferSize() is the one to ask about
    // bytes left behind.
    EXPECT_FALSE(connection->IsSendPending());
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::SendAll() > "
                                      "127.0.0.1:0user ID=0x2a bad status to send data")));
    clock->Advance(5000);
    EXPECT_FALSE(connection->SendAll());
    EXPECT_EQ(m_host->Calls(), QStringList());
    // One more millisecond makes 5001. At exactly 5000 the request had not been made, so the limit
    // itself is still allowed.
    clock->Advance(1);
    EXPECT_FALSE(connection->SendAll());
    EXPECT_EQ(m_host->Calls(), QStringList{QStringLiteral("RequestDisconnectionEnd@gui")});
    clock->Advance(60000);
    EXPECT_FALSE(connection->SendAll());
    EXPECT_EQ(m_host->Calls().size(), 1);  // once in the connection's life
    EXPECT_EQ(connection->GetSendBufferSize(), 3);

    // While the controller leaves its table: neither the line nor the request.
    m_host->m_leaving = true;
    // A second object is needed because the first has already used up its one request and would
    // stay quiet whatever the flag says.
    auto leaving = Make({7001}, 0, false);
    leaving->AddData(QByteArrayLiteral("x"));
    m_log.clear();
    Log();
    m_log.clear();
    EXPECT_FALSE(leaving->SendAll());
    clock->Advance(6000);
    EXPECT_FALSE(leaving->SendAll());
    EXPECT_FALSE(leaving->SendAll());
    // Still the one request made by the first connection; the leaving one added none, although it
    // failed to send for 6000 ms.
    EXPECT_EQ(m_host->Count(QStringLiteral("RequestDisconnectionEnd@gui")), 1);
    for (const QString& line : Log()) EXPECT_FALSE(line.contains(QStringLiteral("bad status"))) << line.toStdString();
}

TEST_F(ThreadedConnectionTest, WaitForSendGivesUpAfter1200msAndStillAnswersTrue)
{
    // The thread runs but nobody connects, so the queued bytes have nowhere to go and the wait can
    // end only by its limit.
    auto connection = Make({7001});
    connection->AddData(QByteArrayLiteral("never sent"));
    // The 1200 ms pass on the test clock, moved by a helper while the wait runs.
    C_TScopedTestClock clock;
    const qint64 start = clock->MonotonicMs();
    std::atomic<bool> waiting{true};
    // This thread is held inside WaitForSend(), so another one has to move the clock. It stops
    // once the flag falls, and it is joined before the clock is destroyed.
    std::thread mover([&] {
        while (waiting.load()) {
            clock->Advance(10);
            std::this_thread::yield();
        }
    });
    const bool answer = connection->WaitForSend();
    waiting = false;
    mover.join();
    // True does not mean that the data has left. A caller that needs to know must ask
    // IsSendPending(), which is still true below.
    EXPECT_TRUE(answer);
    EXPECT_GE(clock->MonotonicMs() - start, 1200);
    EXPECT_TRUE(connection->IsSendPending());
    EXPECT_TRUE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP-serverLogical::WaitForSend() send failed")));
    connection->ClearSendBuffer();
    EXPECT_EQ(connection->GetSendBufferSize(), 0);
}

// Four threads add 150 messages each while this thread sends, so 600 frames have to arrive. Each
// message names its sender in m_messageID and carries a running number, which is what shows a
// lost, doubled or swapped frame.
TEST_F(ThreadedConnectionTest, ManyThreadsQueueingWhileTheGuiThreadSendsLoseNoFrame)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    auto connection = Make({m_peer.Port(0)});
    ASSERT_TRUE(connection->Connect());
    constexpr int kThreads = 4;
    constexpr int kEach = 150;
    // Holds the threads back until all four exist; otherwise the first could be finished before
    // the last had started, and there would be little overlap.
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop changes it while the threads run; everything else is shared
        // by reference and outlives them through the join below.
        senders.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < kEach; ++i) {
                S_TDispatchMessage message;
                message.m_messageID = static_cast<quint8>(t);
                message.m_buff = QByteArray::number(i);
                connection->AddMessage(&message);
                // Readers of the shared state while the threads work.
                (void)connection->GetStatus();
                (void)connection->HasPortError();
                (void)connection->IsSendPending();
            }
            ++done;
        });
    }
    go = true;
    while (done.load() < kThreads) {
        connection->SendAll();
        connection->WaitForSend();
    }
    for (std::thread& sender : senders) sender.join();
    // A thread may have added frames after the last SendAll() of the loop, so one more round is
    // needed once they have all ended.
    connection->SendAll();
    connection->WaitForSend();

    const QList<QJsonObject> frames = m_peer.WaitForFrames(kThreads * kEach, 100);
    ASSERT_EQ(frames.size(), kThreads * kEach);
    int next[kThreads] = {};
    for (const QJsonObject& frame : frames) {
        const int thread = Field(frame, QStringLiteral("m_messageID")).toInt();
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        const QByteArray data = QByteArray::fromHex(Field(frame, QStringLiteral("data")).toLatin1());
        EXPECT_EQ(data.toInt(), next[thread]) << "thread " << thread;  // each thread's order kept
        // Follows the number actually received instead of adding one to the expected number, so a
        // single missing frame is reported once and not again for each frame after it.
        next[thread] = data.toInt() + 1;
    }
    EXPECT_EQ(m_peer.Records().size() - frames.size(), 1);  // the accept; no bad frame
}

// Media senders add frames from their own threads while the GUI thread switches the session
// key between the peer's key and none, as fast as it can. Every frame must be written whole
// under one of the two (the peer reads both: AES frames with its key, plain ones as they
// are), none dropped, each sender's order kept.
TEST_F(ThreadedConnectionTest, SendersOnTheirThreadsWhileTheKeyChangesWriteEveryFrameUnderOneKey)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--key", kKey})) << m_peer.ErrorText().toStdString();
    auto connection = Make({m_peer.Port(0)}, 0, true, kKey);
    ASSERT_TRUE(connection->Connect());
    constexpr int kThreads = 4;
    constexpr int kEach = 1000;
    std::atomic<int> changes{0};
    std::atomic<int> done{0};
    std::atomic<int> refused{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            // The thread number and a text padded to 40 characters go into each frame, for example
            // 39 dots and a 0 for the first. A frame cut short or mixed with another would not
            // match when the peer's records are read.
            for (int i = 0; i < kEach; ++i) {
                // Never far ahead of the key changes, so that the frames spread over both keys.
                while (changes.load() < i / 4) std::this_thread::yield();
                S_TDispatchMessage message;
                message.m_messageID = static_cast<quint8>(t);
                message.m_buff = QByteArray::number(i).rightJustified(40, '.');
                if (!connection->AddMessage(&message)) ++refused;
            }
            ++done;
        });
    }
    while (done.load() < kThreads) {
        const int change = ++changes;
        // Odd changes take the key away and even ones put the peer's key back. The peer was
        // started with that same key, so it can read a frame written under either setting.
        connection->SetCryptKey(change % 2 ? QByteArray() : kKey.toUtf8());
        // Rare enough to let frames pile up between two writes, so that one write can hold both
        // plain and encrypted frames.
        if (change % 16 == 0) connection->SendAll();  // the connection thread writes meanwhile
    }
    for (std::thread& sender : senders) sender.join();
    connection->SendAll();
    connection->WaitForSend();
    // The refusals are counted in the threads and checked here, so a frame missing at the peer can
    // be told apart from one that was never accepted.
    EXPECT_EQ(refused.load(), 0);

    const QList<QJsonObject> frames = m_peer.WaitForFrames(kThreads * kEach, 100);
    ASSERT_EQ(frames.size(), kThreads * kEach);
    int next[kThreads] = {};
    int encrypted = 0;
    for (const QJsonObject& frame : frames) {
        const int thread = Field(frame, QStringLiteral("m_messageID")).toInt();
        ASSERT_GE(thread, 0);
        ASSERT_LT(thread, kThreads);
        const QByteArray data = QByteArray::fromHex(Field(frame, QStringLiteral("data")).toLatin1());
        // The full text is compared, dots included. Unlike the previous test this one counts up by
        // one per frame, so it depends on no frame being lost.
        EXPECT_EQ(data, QByteArray::number(next[thread]).rightJustified(40, '.')) << "thread " << thread;
        ++next[thread];
        if (frame.value("aes").toBool()) ++encrypted;
    }
    EXPECT_EQ(m_peer.Records().size() - frames.size(), 1);  // the accept; no frame the peer could not read
    // Whether both keys were in use while the senders ran depends on the scheduler: a busy
    // machine can leave every write to one key. That run proves less, and says so.
    if (encrypted == 0 || encrypted == kThreads * kEach)
        std::cout << "note: every frame went out under one key; the key change was not exercised\n";
}

// ---- unplugged mode ---------------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, UnpluggedConnectionsTouchNoNetwork)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    // Set before Make(), so the connections are already unplugged when they are configured and
    // started.
    m_host->m_unplugged = true;
    auto logical = Make({m_peer.Port(0)});
    auto audio = Make({m_peer.Port(0)}, 1);
    m_host->ClearCalls();

    ASSERT_TRUE(logical->Connect());
    EXPECT_EQ(logical->GetStatusValue(), 4);
    EXPECT_EQ(logical->GetStatus(), 4);
    // No server hands out a user ID in this mode, so the connection gives itself 1.
    EXPECT_EQ(logical->GetUserID(), 1u);
    ASSERT_TRUE(audio->Connect());
    EXPECT_EQ(m_host->Calls(), QStringList());

    S_TAskInitTable ask;
    ASSERT_TRUE(logical->AddMessage(&ask));
    EXPECT_TRUE(logical->SendAll());
    // SendAll() reports success and empties the buffer, so messages are dropped instead of piling
    // up for a server that is not there.
    EXPECT_EQ(logical->GetSendBufferSize(), 0);
    EXPECT_TRUE(logical->WaitForSend());
    EXPECT_FALSE(Logged(QStringLiteral("ERROR C_TThreadedNetworkClientTCP-serverLogical::WaitForSend() send failed")));

    EXPECT_TRUE(audio->LogToSession(QStringLiteral("token"), QString()));
    EXPECT_EQ(m_host->Calls(), QStringList());
    // Of the two logins, just the logical channel's opens the local table. The audio one succeeds
    // without asking the host for anything, or the table would be opened once per channel.
    EXPECT_TRUE(logical->LogToSession(QStringLiteral("token"), QString()));
    EXPECT_EQ(m_host->Calls(), QStringList{QStringLiteral("OpenLocalTable@gui")});
    EXPECT_EQ(logical->GetStatusValue(), 4);

    // Status 8 in unplugged mode is the stored one, and the idle check stays quiet.
    logical->SetStatus(8);
    EXPECT_EQ(logical->GetStatus(), 8);
    // Not even an accept was recorded, so the sockets were never connected, although the peer was
    // listening on the port they were given.
    EXPECT_EQ(m_peer.Records().size(), 0);
}

// ---- the session operations -------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, LogToSessionSendsTheLoginWithTheRoomOptionsAndMasksItsSecrets)
{
    // One port per login: the first row logs in twice, the second row once.
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--ports", "3"})) << m_peer.ErrorText().toStdString();
    const QString token = QStringLiteral("tokenABCDEF123456");
    const QString authorization = QStringLiteral("authXYZ987654");
    const QString password = QStringLiteral("s\u00e9cret-pw");
    const struct {
        quint32 lockRoom;
        quint32 lockPassword;
        // The bytes of the UTF-8 text are written out. In the rows below the literal is cut in two
        // after \xa9 because a hex escape takes all the hex digits that follow, and the c of the
        // next part is one.
        const char* roomPassword;
        bool open;
        bool locked;
    } options[] = {{0, 1, "s\xc3\xa9" "cret-pw", true, true}, {1, 0, "", false, false}};
    // Serves as port index and as the number of login frames expected. The first row uses port 0
    // and logs in twice, which brings it to 2; the second row then takes port 2 and waits for a
    // third frame.
    int login = 0;
    for (const auto& row : options) {
        SCOPED_TRACE(row.lockRoom);
        // Option 37 locks the room, so it arrives inverted: 0 gives room_open true and 1 gives
        // false. Option 43 arrives unchanged as password_lock.
        m_host->SetOption(37, row.lockRoom);
        m_host->SetOption(43, row.lockPassword);
        m_host->SetString(QStringLiteral("RoomPswd"), QString::fromUtf8(row.roomPassword));
        auto connection = Make({m_peer.Port(0, login)});
        ASSERT_TRUE(connection->Connect());
        m_log.clear();
        Log();
        m_log.clear();
        EXPECT_TRUE(connection->LogToSession(token, authorization));
        EXPECT_EQ(connection->GetStatusValue(), 5);
        EXPECT_EQ(connection->GetTokenBO(), token);
        EXPECT_EQ(connection->GetAuthorization(), authorization);
        ++login;
        const QList<QJsonObject> asks = m_peer.WaitForFrames(login, 42);
        ASSERT_EQ(asks.size(), login);
        const QJsonObject fields = asks.last().value("fields").toObject();
        EXPECT_EQ(fields.value("m_tokenBO").toString(), token);
        EXPECT_EQ(fields.value("m_authorization").toString(), authorization);
        EXPECT_EQ(fields.value("room_open").toBool(), row.open);
        EXPECT_EQ(fields.value("password_lock").toBool(), row.locked);
        // The peer shows the password as the hex of its raw bytes, so this compares the UTF-8
        // encoding, in which the accented letter takes two bytes.
        EXPECT_EQ(fields.value("room_password").toString(), QString::fromLatin1(QByteArray(row.roomPassword).toHex()));
        EXPECT_FALSE(asks.last().value("aes").toBool());

        EXPECT_TRUE(Logged(QStringLiteral("SIGNIFICANT Loging to serverLogical")));
        QString sent;
        // Keeps the last matching line. The secrets are looked for in this one, since it is the
        // line that prints the login message.
        for (const QString& line : Log())
            if (line.contains(QStringLiteral("::LogToSession() > "))) sent = line;
        EXPECT_TRUE(sent.startsWith(QStringLiteral("LOG1 <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::LogToSession() > ")
                                    + Addr(m_peer.Port(0, login - 1)) + QStringLiteral(" Send SERVER_ASK_CONNECT")))
            << sent.toStdString();
        EXPECT_FALSE(sent.contains(token));
        EXPECT_FALSE(sent.contains(authorization));
        EXPECT_FALSE(sent.contains(password));
        EXPECT_FALSE(sent.contains(QStringLiteral("cret-pw")));
        // The first three and last three characters of the token remain, enough to recognise it in
        // a log. The part of the password without the accent is looked for as well, so a different
        // encoding could not hide it from the check.
        EXPECT_TRUE(sent.contains(QStringLiteral("tok..456")));

        if (login == 1) {
            // In a table, a second login is a SESSION_UPDATE; the status stays.
            connection->SetStatus(8);
            EXPECT_TRUE(connection->LogToSession(QStringLiteral("newtoken123"), authorization));
            EXPECT_EQ(connection->GetStatusValue(), 8);
            // The update is just queued by LogToSession(), so it needs this call to leave. The
            // first login above reached the peer without one.
            EXPECT_TRUE(connection->SendAll());
            const QList<QJsonObject> updates = m_peer.WaitForFrames(1, 57);
            ASSERT_EQ(updates.size(), 1);
            EXPECT_EQ(Field(updates[0], QStringLiteral("client_token")), QStringLiteral("newtoken123"));

            // Leaving the session, and logging in again with what was stored.
            connection->SetSessionID(77);
            EXPECT_TRUE(connection->DisconnectFromSession());
            S_TSessionAskDisconnect leave;
            // The expected line is built with the message's own ToString(), so the test follows
            // changes in that format and checks just the session number and the address.
            leave.session_id = 77;
            EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TProcotolServerManager-serverLogical::DisconnectFromSession() > ")
                               + Addr(m_peer.Port(0)) + QStringLiteral("Send ") + leave.ToString()));
            EXPECT_TRUE(connection->SendAll());
            const QList<QJsonObject> leaves = m_peer.WaitForFrames(1, 63);
            ASSERT_EQ(leaves.size(), 1);
            EXPECT_EQ(Field(leaves[0], QStringLiteral("session_id")), QStringLiteral("77"));
            EXPECT_EQ(Field(leaves[0], QStringLiteral("info")), QStringLiteral("0"));

            EXPECT_TRUE(connection->Disconnect());
            ASSERT_TRUE(WaitForStatus(*connection, 2));
            // Takes no arguments: the token and the authorization come from the last
            // LogToSession(), which is why newtoken123 is expected below and not the first token.
            EXPECT_TRUE(connection->ConnectAndLogToSession());
            const QList<QJsonObject> again = m_peer.WaitForFrames(2, 42);
            // Two logins although LogToSession() ran twice before this one: the call made in the
            // table went out as type 57 and does not count as type 42.
            ASSERT_EQ(again.size(), 2);
            EXPECT_EQ(again[1].value("fields").toObject().value("m_tokenBO").toString(), QStringLiteral("newtoken123"));
            EXPECT_EQ(again[1].value("fields").toObject().value("m_authorization").toString(), authorization);
            login = 2;
        }
    }
}

// The connection is neither started nor connected. Both operations must say no, leave the status
// at 2 and queue nothing that a later connection would send by surprise.
TEST_F(ThreadedConnectionTest, SessionOperationsNeedAConnection)
{
    auto connection = Make({7001}, 0, false);
    EXPECT_FALSE(connection->LogToSession(QStringLiteral("token"), QString()));
    // The port is shown as 0, though 7001 was configured, because no port has been chosen yet.
    EXPECT_TRUE(Logged(QStringLiteral("ERROR <NETWORK> C_TThreadedNetworkClientTCP-serverLogical::LogToSession() > "
                                      "127.0.0.1:0 network not in connected state")));
    EXPECT_EQ(connection->GetStatusValue(), 2);
    // A login refused for want of a connection also raises the port error, so a caller that reacts
    // to this flag will go on to another port.
    EXPECT_TRUE(connection->HasPortError());

    EXPECT_FALSE(connection->DisconnectFromSession());
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 <NETWORK> C_TProcotolServerManager::AskSessionDisconnect() > 127.0.0.1:0 "
                                      "network not connected")));
    EXPECT_EQ(connection->GetSendBufferSize(), 0);
}

// ---- receiving ------------------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, TheReceiveBufferHandsOverEveryByteInOrder)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0", "--key", kKey})) << m_peer.ErrorText().toStdString();
    auto connection = Make({m_peer.Port(0)}, 0, true, kKey);
    ASSERT_TRUE(connection->Connect());
    QByteArray buffer;
    // False stands for "no bytes read", so polling loops can call this at any time.
    EXPECT_FALSE(connection->ReadTcpData(buffer));  // nothing yet
    ASSERT_TRUE(connection->LogToSession(QStringLiteral("tokenA"), QString()));

    // The login answer, then the session the peer opens for its first user, who is described
    // with his rights and zones. All of it is read before the raw bytes below.
    std::vector<std::unique_ptr<S_TMessage>> messages = Receive(*connection, 6, buffer);
    ASSERT_GE(messages.size(), 6u);
    EXPECT_EQ(messages[0]->GetType(), 43);
    // The login answer carries the new user's ID as its sender, so it must not be 0.
    const quint64 user = messages[0]->m_senderId;
    EXPECT_NE(user, 0u);
    EXPECT_EQ(static_cast<S_TServerConnect*>(messages[0].get())->m_error_id, 0);
    EXPECT_EQ(messages[1]->GetType(), 62);
    EXPECT_EQ(messages[2]->GetType(), 60);
    EXPECT_EQ(messages[3]->GetType(), 67);
    EXPECT_EQ(messages[4]->GetType(), S_TUserRights::kType);
    EXPECT_EQ(messages[5]->GetType(), S_TUserInformations::kType);
    EXPECT_NE(connection->GetLastReceive(), 0);

    // Raw bytes arrive as they were sent; a large frame comes over many reads.
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("inject"), {{"channel", 0}, {"raw", QStringLiteral("0badc0de")}}));
    QByteArray raw;
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
        connection->ReadTcpData(raw);
        // ReadTcpData() appends to the array, so bytes that come in several pieces add up and the
        // test can simply wait for the fourth.
        return raw.size() >= 4;
    }));
    EXPECT_EQ(raw, QByteArray::fromHex("0badc0de"));
    // The data is given as hex, so 200000 bytes are 400000 characters in the command. The size is
    // far above one network packet, which forces Receive() to keep an unfinished frame from one
    // read to the next.
    QJsonObject big{{"code", 100}, {"fields", QJsonObject{{"data", QString(QByteArray(200000, 'z').toHex())}}}};
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("inject"), {{"channel", 0}, {"message", big}}));
    buffer.clear();
    messages = Receive(*connection, 1, buffer);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(static_cast<S_TDispatchMessage*>(messages[0].get())->m_buff, QByteArray(200000, 'z'));

    // A reset from the peer takes the error path; the connection survives it.
    m_host->ClearCalls();
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("close"), {{"channel", 0}, {"reset", true}}));
    ASSERT_TRUE(WaitForStatus(*connection, 2));
    // Matches just the beginning of the report, without an error number: a reset need not arrive
    // as the same socket error as an orderly close.
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
        for (const QString& call : m_host->Calls())
            if (call.startsWith(QStringLiteral("LogInfo(CONNECTION_CLOSED,serverLogical::Error("))) return true;
        return false;
    }));
    EXPECT_EQ(connection->GetStatus(), 2);
    // The same object connects again without a new Configure() or Start(), so its thread and its
    // sockets have outlived the error.
    ASSERT_TRUE(connection->Connect());
}

// UDP keeps message borders, unlike the TCP stream above, so the datagrams have to come out one at
// a time. The arrival must also wake the media client from the connection's thread, so that sound
// does not wait for the GUI.
TEST_F(ThreadedConnectionTest, UdpDatagramsAreReadWholeInOrderAndWakeTheMediaClientInItsThread)
{
    // Declared first so that it outlives the connection, whose end detaches it.
    RecordingSequencer sequencer;
    // Port 9 just fills the list; the connection is never connected. The test sends to the port
    // the UDP socket was bound to on this machine.
    auto audio = Make({9}, TChannel::kAudio);
    QUdpSocket* socket = audio->GetUdpSocket();
    ASSERT_NE(socket, nullptr);
    const quint16 port = socket->localPort();
    ASSERT_NE(port, 0);
    audio->SetSequencer(&sequencer);
    audio->SetStatusValue(6);

    QUdpSocket sender;
    QByteArray expected;
    for (int i = 0; i < 50; ++i) {
        // Padding the number gives each datagram the same 11 bytes, so 50 of them make 550, and a
        // swapped or shortened one shows up in the joined text.
        const QByteArray datagram = QByteArray("datagram-") + QByteArray::number(i).rightJustified(2, '0');
        expected += datagram;
        ASSERT_EQ(sender.writeDatagram(datagram, QHostAddress(QHostAddress::LocalHost), port), datagram.size());
    }
    QByteArray received;
    int reads = 0;
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
        // Up to one datagram is taken per poll and appended. Counting the successful reads shows
        // that no read returned two at once.
        if (audio->ReadUdpData(received)) ++reads;
        return received.size() >= expected.size();
    })) << received.size();
    EXPECT_EQ(received, expected);
    EXPECT_EQ(reads, 50);  // one datagram per read: each is read on its own
    EXPECT_FALSE(audio->ReadUdpData(received));
    EXPECT_GT(sequencer.m_updates.load(), 0);
    // The sequencer noted the thread it was called in. These flags are atomic because they are
    // written in the connection's thread and read here.
    EXPECT_FALSE(sequencer.m_updatedOnGuiThread.load());
    EXPECT_TRUE(sequencer.m_sendStep.load());
}

// Code on other threads may use the raw descriptor, so it is handed out under a lock and must read
// -1 before the socket behind it is closed. A number kept too long could by then belong to another
// open file.
TEST_F(ThreadedConnectionTest, TheUdpDescriptorIsPublishedAfterTheBindAndWithdrawnBeforeTheSocketCloses)
{
    auto audio = Make({9}, TChannel::kAudio);
    QUdpSocket* socket = audio->GetUdpSocket();
    ASSERT_NE(socket, nullptr);
    int descriptor = audio->LockUdpDescriptor();
    // LockUdpDescriptor() holds the lock until this call, whatever it returned, -1 included. The
    // checks come afterwards, so the connection's thread is not kept waiting by them.
    audio->UnlockUdpDescriptor();
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(descriptor, static_cast<int>(socket->socketDescriptor()));
    // A logical channel has none.
    auto logical = Make({9}, TChannel::kLogical);
    descriptor = logical->LockUdpDescriptor();
    logical->UnlockUdpDescriptor();
    EXPECT_EQ(descriptor, -1);

    // The disconnection closes the socket in the connection's thread: the descriptor goes first.
    audio->SetStatusValue(6);
    ASSERT_TRUE(audio->Disconnect());
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
        // Each poll takes the lock and gives it back. Holding it across polls would stop the very
        // thread that has to withdraw the descriptor.
        const int now = audio->LockUdpDescriptor();
        audio->UnlockUdpDescriptor();
        return now == -1;
    }));
}

// ---- the round-trip probe ---------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, TheProbeCountsEachFrameAtItsWireSizeAndFeedsTheKindsObserver)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "0"})) << m_peer.ErrorText().toStdString();
    C_TScopedTestClock clock;
    m_host->ClearCalls();
    auto connection = Make({m_peer.Port(0)});
    // The kind, here 0, selects the observer while the connection is being made, before any
    // Connect().
    EXPECT_EQ(m_host->Count(QStringLiteral("GetObserver(0)")), 1);
    ASSERT_NE(connection->GetRtt(), nullptr);
    ASSERT_TRUE(connection->Connect());

    int expectedBytes = 0;
    for (const int size : {1468, 1469, 2936}) {
        auto message = DispatchOfFrameSize(size);
        // Makes sure that the helper's size is the real frame size; the sums below would mean
        // nothing if the fixed part of the message changed.
        ASSERT_EQ(S_TMessage::ToByte(message.get()).size(), size);
        ASSERT_TRUE(connection->AddMessage(message.get()));
        expectedBytes += static_cast<int>(m_host->GetStreamWireSize(static_cast<quint32>(size)));
    }
    // The additions are 64 for 1468 bytes, 128 for 1469 and 192 for 2936, together 6257. The sizes
    // must be charged frame by frame: 2936 costs 3128, while two frames of 1468 would cost 3064.
    EXPECT_EQ(expectedBytes, 1532 + 1597 + 3128);
    clock->Advance(2600);
    connection->GetRtt()->Update();  // the probe leaves with the next send
    EXPECT_TRUE(connection->SendAll());
    const QList<QJsonObject> probes = m_peer.WaitForFrames(1, 130);
    ASSERT_EQ(probes.size(), 1);
    EXPECT_EQ(Field(probes[0], QStringLiteral("m_packet_size")), QString::number(expectedBytes));
    // Three messages were queued before the probe, and the probe does not count itself.
    EXPECT_EQ(Field(probes[0], QStringLiteral("message_count")), QStringLiteral("3"));
    EXPECT_FALSE(probes[0].value("fields").toObject().value("m_ack").toBool());

    // The peer's answer, handled 120 ms later, gives the observer its round trip.
    QByteArray buffer;
    std::vector<std::unique_ptr<S_TMessage>> answers = Receive(*connection, 1, buffer);
    ASSERT_EQ(answers.size(), 1u);
    auto* answer = dynamic_cast<S_TRtt*>(answers[0].get());
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->m_ack);
    clock->Advance(120);
    // The round trip is measured when the answer is handled, not when it is read from the socket.
    // The clock moved by 120 ms in between, and that is the value expected.
    connection->GetRtt()->OnRtt(answer);
    EXPECT_EQ(m_host->m_observer.m_rtt.load(), 120);

    // Two peer requests 3000 ms apart: the answers carry 0, then 3000.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(m_peer.Ok(QStringLiteral("rtt"), {{"channel", 0}}));
        answers = Receive(*connection, 1, buffer);
        ASSERT_EQ(answers.size(), 1u);
        auto* request = dynamic_cast<S_TRtt*>(answers[0].get());
        // The same message type serves as request and as answer, and m_ack tells them apart.
        // OnRtt() takes both: an answer yields a round trip, and a request queues an answer that
        // leaves with the next SendAll().
        ASSERT_NE(request, nullptr);
        EXPECT_FALSE(request->m_ack);
        connection->GetRtt()->OnRtt(request);
        EXPECT_TRUE(m_host->m_observer.Calls().last().startsWith(
            QStringLiteral("AddDataDown(") + QString::number(request->m_packet_size) + QLatin1Char(',')));
        EXPECT_TRUE(connection->SendAll());
        // Moved after the answer is sent, so the second request is handled 3000 ms after the
        // first. The first has none before it and reports 0.
        clock->Advance(3000);
    }
    QList<QJsonObject> acks;
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] {
        acks.clear();
        // The connection's own probe has type 130 too and is among the peer's frames, so the
        // answers are picked out by their m_ack.
        for (const QJsonObject& r : m_peer.Frames(130))
            if (r.value("fields").toObject().value("m_ack").toBool()) acks << r;
        return acks.size() >= 2;
    }));
    EXPECT_EQ(Field(acks[0], QStringLiteral("m_timeBetweenTwoMessage")), QStringLiteral("0"));
    EXPECT_EQ(Field(acks[1], QStringLiteral("m_timeBetweenTwoMessage")), QStringLiteral("3000"));
}

// The same probe as before, but with the client's own host, so the round trip must arrive at the
// observer that the bandwidth manager keeps for the kind.
TEST_F(ThreadedConnectionTest, TheClientsHostBindsTheProbeToTheKindsObserver)
{
    m_host.reset();
    C_TBandwitdthManager::Create();
    ASSERT_TRUE(m_peer.Start({"--channels", "0,2"})) << m_peer.ErrorText().toStdString();
    C_TScopedTestClock clock;
    // The observer's number is not the kind's: kind 0 goes to observer 0, but kind 2 goes to
    // observer 3. Using the kind as an index would feed the wrong one.
    const struct {
        qint32 kind;
        int channel;
        int observer;
    } rows[] = {{0, 0, 0}, {2, 2, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        auto connection = Make({m_peer.Port(row.channel)}, row.kind);
        ASSERT_TRUE(connection->Connect());
        clock->Advance(2600);
        connection->GetRtt()->Update();
        EXPECT_TRUE(connection->SendAll());
        QByteArray buffer;
        std::vector<std::unique_ptr<S_TMessage>> answers = Receive(*connection, 1, buffer);
        ASSERT_EQ(answers.size(), 1u);
        auto* answer = dynamic_cast<S_TRtt*>(answers[0].get());
        ASSERT_NE(answer, nullptr);
        ASSERT_TRUE(answer->m_ack);
        clock->Advance(120);
        connection->GetRtt()->OnRtt(answer);
        // Both rows expect 120, but each reads a different observer, so a value left over from the
        // first row cannot satisfy the second.
        EXPECT_EQ(C_TBandwitdthManager::GetInstance()->GetObserver(row.observer)->GetRtt(), 120);
    }
}

// ---- the end of a connection ------------------------------------------------------------------

TEST_F(ThreadedConnectionTest, DeletingAConnectionStopsItsThreadAndBalancesTheSocketCounters)
{
    ASSERT_TRUE(m_peer.Start({"--channels", "1"})) << m_peer.ErrorText().toStdString();
    // The counters belong to the whole process and earlier tests have moved them, so the test
    // notes the start values and checks the differences.
    const int tcpCreated = GetInstanceCreatedCount(QStringLiteral("C_TTcpSocket"));
    const int udpCreated = GetInstanceCreatedCount(QStringLiteral("QUdpSocket"));
    const int tcpDeleted = GetInstanceDeletedCount(QStringLiteral("C_TTcpSocket"));
    const int udpDeleted = GetInstanceDeletedCount(QStringLiteral("QUdpSocket"));
    {
        // Created and destroyed without a Start(). It must neither hang in its destructor nor move
        // the socket counters, since the sockets come with the start.
        C_TThreadedNetworkClientTCP neverStarted;
    }
    auto audio = Make({m_peer.Port(1)}, 1);
    ASSERT_TRUE(audio->Connect());
    QThread* thread = audio->GetThread();
    EXPECT_TRUE(thread->isRunning());
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TTcpSocket")), tcpCreated + 1);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("QUdpSocket")), udpCreated + 1);
    // The counters are read right after this without any waiting, so the destructor has to stop
    // the thread and delete both sockets before it returns.
    audio.reset();

    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TTcpSocket")), tcpDeleted + 1);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("QUdpSocket")), udpDeleted + 1);
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TThreadedNetworkClientTCP::Stop()")));
    EXPECT_TRUE(Logged(QStringLiteral("LOG1 C_TThreadedNetworkClientTCP m_thread quit")));
    // The farewell line holds two time stamps that differ from run to run, so it is matched by
    // pattern over all lines and not through Logged().
    static const QRegularExpression last(QStringLiteral(
        "^LOG1 serverAudio Last packet send \\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Last packet receive "
        "\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"));
    bool found = false;
    for (const QString& line : Log()) found = found || last.match(line).hasMatch();
    EXPECT_TRUE(found);
    // The peer sees the link end as well: destroying a connection closes its socket even though
    // Disconnect() was never called.
    EXPECT_TRUE(m_peer.WaitForEvent(QStringLiteral("close"), 1));
}
