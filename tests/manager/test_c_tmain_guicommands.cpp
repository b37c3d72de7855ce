#include "taudioengine.h"
#include "c_taudiomanager.h"
#include "c_tbackendpeer.h"
#include "c_tcapturewindows.h"
#include "c_tdropfileprobe.h"
#include "c_thelperlibrary.h"
#include "c_ttestanswers.h"
#include "tbackendlog.h"
#include "c_tcontactmanager.h"
#include "c_teventmanager.h"
#include "c_tcalltracerecorder.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprocotolservermanager.h"
#include "c_tproxymanager.h"
#include "c_tproxypeer.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trecordingadmingui.h"
#include "c_tsaveandexport.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "i_tserversmanager.h"
#include "s_tsessionallowuser.h"
#include "tconffiles.h"
#include "thelperlibrarystandin.h"
#include "testsupport.h"
#include "tguicommandcodes.h"
#include "tguimessagecodes.h"
#include "tprotocolfields.h"
#include "tscriptbundles.h"
#include "tscripteventtypes.h"
#include "tconcretemanagers.h"
#include "c_ttestseams.h"
#include "tcontrollerreset.h"

#include <QFileInfo>
#include <QLibrary>
#include <QNetworkProxy>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace TGuiCommand;
using namespace TGuiMessage;

const QString kSep = QStringLiteral("#|:|~");

// A GUI command built the way the GUI builds one; it remembers where each field ends.
class C_TCommand
{
public:
    explicit C_TCommand(quint16 code) { Scalar(&code, 2, false); }

    C_TCommand& U16(quint16 value) { return Scalar(&value, 2); }
    C_TCommand& U64(quint64 value) { return Scalar(&value, 8); }
    C_TCommand& Byte(quint8 value) { return Scalar(&value, 1); }
    C_TCommand& Text(const QString& text)
    {
        StringToByte(m_bytes, m_bytes.size(), text);
        m_fieldEnds << m_bytes.size();
        return *this;
    }
    C_TCommand& Bytes(const QByteArray& data)
    {
        BufferToByte(m_bytes, m_bytes.size(), data);
        m_fieldEnds << m_bytes.size();
        return *this;
    }

    operator QByteArray() const { return m_bytes; }
    QByteArray m_bytes;
    QList<int> m_fieldEnds;   // after the code, one per field
    int m_lastScalarEnd = 2;  // a command cut before this misses a scalar

private:
    template <typename T>
    C_TCommand& Scalar(const T* value, int size, bool field = true)
    {
        uchar buffer[8];
        qToLittleEndian<T>(*value, buffer);
        m_bytes.append(reinterpret_cast<const char*>(buffer), size);
        if (field) {
            m_fieldEnds << m_bytes.size();
            m_lastScalarEnd = m_bytes.size();
        }
        return *this;
    }
};

// The recording GUI that also writes each message into the call trace, so that the
// order of messages and manager calls can be read from one list, and that can react to a
// message (as a window queueing a command from its handler would).
class C_TTracingGUI final : public C_TRecordingAdminGUI
{
public:
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override
    {
        C_TRecordingAdminGUI::MessageFromCore(code, value, text);
        TTRACE(QStringLiteral("GUI::MessageFromCore(%1,%2)").arg(code).arg(value));
        if (m_onMessage) m_onMessage(code);
    }

    std::function<void(qint32)> m_onMessage;
};

QStringList Warnings(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.contains(QLatin1String(" <WARNING> "))) out << line;
    return out;
}

class GuiCommands : public ::testing::Test
{
protected:
    ~GuiCommands() override { TestSupport::EndController(); }
    void SetUp() override
    {
        TestSupport::MarkHome();
        // "Main" starts for real from the test script bundle.
        TestSupport::InstallTestScriptBundle();
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        m_backEnd = C_TNoluBE::Get();
        ASSERT_NE(m_backEnd, nullptr);
        ClearRecords();
    }

    void ClearRecords()
    {
        // The audio engine handles its signals on its own thread and posts from there: what it
        // was asked before goes with these records, not with the next case's.
        TestSupport::SyncAudioEngine();
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
        m_loggedBefore = TestSupport::BackEndLog().size();
    }

    void Run(const QList<QByteArray>& commands)
    {
        for (const QByteArray& command : commands) m_main->QueueGUICommand(command);
        m_main->ManageGUICommands();
        EXPECT_EQ(m_main->GetQueuedGUICommandCount(), 0);
    }

    // The value as the saved file holds it (read back as the next start would).
    QString SavedClient(const QString& key) { return TestSupport::StoredValue(m_main->GetClientConf().GetPath(), key); }
    QString SavedCommon(const QString& key) { return TestSupport::StoredValue(m_main->GetCommonConf().GetPath(), key); }

    // The audio manager and the save worker, the audio test's stops counted in m_audioStops.
    void WatchAudioAndSaveWorker()
    {
        m_audio = m_main->GetAudioManager();
        m_worker = m_main->GetSaveAndExport();
        ASSERT_NE(m_audio, nullptr);
        ASSERT_NE(m_worker, nullptr);
        QObject::connect(m_audio, &C_TAudioManager::S_StopAudio, [this] { ++m_audioStops; });
    }

    // Back-end event log entries since the last ClearRecords, as "key=value".
    QStringList LoggedInfo() const
    {
        QStringList out;
        const QList<TestSupport::S_TBackEndLogEntry> all = TestSupport::BackEndLog();
        for (int i = m_loggedBefore; i < all.size(); ++i) out << all[i].key + "=" + all[i].value;
        return out;
    }

    C_TScopedTestClock m_clock;
    C_TTracingGUI m_gui;
    C_TMain* m_main = nullptr;
    C_TAudioManager* m_audio = nullptr;
    C_TSaveAndExport* m_worker = nullptr;
    int m_audioStops = 0;
    C_TNoluBE* m_backEnd = nullptr;
    int m_loggedBefore = 0;
};

C_TCommand Login(const QString& login, const QString& password, quint8 remember)
{
    return std::move(C_TCommand(GUI_LOGIN).Text(login).Text(password).Byte(remember));
}

}  // namespace

TEST_F(GuiCommands, QueuedCommandsRunInQueueOrderInOneDrain)
{
    Run({Login("a@b", "secret", 1), C_TCommand(GUI_LOAD_MAIN_PACKAGE), C_TCommand(GUI_EXIT)});

    EXPECT_EQ(SavedClient("#8#"), "1");
    const int login = TestSupport::TraceIndex("C_TLoginManager::RequestLogin(a@b)");
    const int home = TestSupport::TraceIndex("C_TMain::LoadMainPackage");
    const int quit = TestSupport::TraceIndex("GUI::MessageFromCore(0,0)");
    ASSERT_GE(login, 0);
    EXPECT_GT(home, login);
    EXPECT_GT(quit, home);
    EXPECT_EQ(TestSupport::TraceCount("C_TPackageManager::Load(Main)"), 1);
}

TEST_F(GuiCommands, CommandQueuedByAHandlerRunsInTheSameDrain)
{
    bool queued = false;
    m_gui.m_onMessage = [&](qint32 code) {
        if (code != CORE_SHOW_CHAT || queued) return;
        queued = true;
        m_main->QueueGUICommand(C_TCommand(GUI_SHOW_CHAT).Byte(1).U64(2));
    };
    Run({C_TCommand(GUI_SHOW_CHAT).Byte(1).U64(1), C_TCommand(GUI_SHOW_CHAT).Byte(1).U64(3)});

    QStringList texts;
    for (const auto& call : m_gui.Messages(CORE_SHOW_CHAT)) texts << call.text;
    EXPECT_EQ(texts, QStringList({"1", "3", "2"}));
}

// A typed join code waits as the pending join code with the command's password; only the
// reconnection text and the empty text go to the reconnection.
TEST_F(GuiCommands, Command13KeepsATypedCodeForTheJoinByCode)
{
    struct Case
    {
        const char* reference;
        const char* pendingCode;
        const char* trace;
    };
    const Case cases[] = {
        {"demo_room", "demo_room", "C_TMain::SetPendingJoinCode(demo_room)"},
        {"salle-\303\251", "salle-\303\251", "C_TMain::SetPendingJoinCode(salle-\303\251)"},
        {"#room_reconnect#", "", "C_TMain::RejoinRoom(#room_reconnect#)"},
        {"", "", "C_TMain::RejoinRoom()"},
    };
    for (const Case& c : cases) {
        m_main->SetPendingJoinCode(QString());
        ClearRecords();
        Run({C_TCommand(GUI_REJOIN_ROOM).Text(QString::fromUtf8(c.reference)).Text("pw")});
        EXPECT_EQ(m_main->GetPendingJoinCode(), QString::fromUtf8(c.pendingCode)) << c.reference;
        EXPECT_EQ(TestSupport::TraceCount(QString::fromUtf8(c.trace)), 1) << c.reference;
        if (*c.pendingCode) {
            EXPECT_EQ(m_main->GetJoinPassword(), "pw");
        }
    }
}

TEST_F(GuiCommands, Command72EchoesTheIdAndUnknownCodesAreIgnored)
{
    struct Case
    {
        quint8 set;
        quint64 id;
        qint64 value;
        QString text;
    };
    const Case cases[] = {
        {1, 255, 1, "ff"},
        {1, 0, 1, "0"},
        {1, 0xFEDCBA9876543210ULL, 1, "fedcba9876543210"},
        {7, 16, 1, "10"},  // any non-zero byte sets
        {0, 255, 0, ""},
        {0, ~0ULL, 0, ""},
    };
    for (const Case& c : cases) {
        m_gui.m_calls.clear();
        Run({C_TCommand(GUI_SHOW_CHAT).Byte(c.set).U64(c.id)});
        const auto messages = m_gui.Messages(CORE_SHOW_CHAT);
        ASSERT_EQ(messages.size(), 1) << c.id;
        EXPECT_EQ(messages[0].value, c.value) << c.id;
        EXPECT_EQ(messages[0].text, c.text) << c.id;
    }

    ClearRecords();
    Run({C_TCommand(91), C_TCommand(500).Text("x"), C_TCommand(2).U64(1), C_TCommand(89), C_TCommand(0xFFFF).Byte(1)});
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_TRUE(TestSupport::Trace().isEmpty());
    EXPECT_TRUE(Warnings(TestSupport::TakeLogLines()).isEmpty());
}

TEST_F(GuiCommands, Command24StoresTheSettingsAndKeepsThePasswordOnlyWhenRemembered)
{
    C_TAudioManager* audio = m_main->GetAudioManager();
    ASSERT_NE(audio, nullptr);
    QList<int> volumes;
    QObject::connect(audio, &C_TAudioManager::S_SetMicroVolume, [&](int v) { volumes << v; });
    QObject::connect(audio, &C_TAudioManager::S_SetSpeakerVolume, [&](int v) { volumes << -v; });
    m_backEnd->SetPassword("held");

    struct Case
    {
        quint8 remember;
        bool engine;
        QString password;  // "Pswd" in the saved file
        QList<int> signalled;
    };
    const Case cases[] = {
        {0, false, "", {}},
        {1, true, "held", {55, -66}},
        {0, true, "", {55, -66}},
    };
    for (const Case& c : cases) {
        m_main->SetConfString("Pswd", "stored", true);
        TestSupport::SetAudioEngine(c.engine);
        volumes.clear();
        Run({C_TCommand(GUI_APPLY_SETTINGS).U16(55).U16(66).Byte(c.remember)
                 .Byte(0).Byte(1).Byte(0).Byte(1).Byte(0).Byte(1).Text("")});

        EXPECT_EQ(volumes, c.signalled);
        EXPECT_EQ(SavedClient("Pswd"), c.password) << int(c.remember);
        EXPECT_EQ(SavedClient("#8#"), QString::number(c.remember));
        EXPECT_EQ(SavedClient("#2#"), "55");
        EXPECT_EQ(SavedClient("#4#"), "66");
        EXPECT_EQ(SavedClient("#21#"), "0");
        EXPECT_EQ(SavedClient("#23#"), "1");
        EXPECT_EQ(SavedClient("#24#"), "0");
        EXPECT_EQ(SavedClient("#25#"), "1");
        EXPECT_EQ(SavedClient("#33#"), "0");
        EXPECT_EQ(SavedClient("#26#"), "1");
    }
}

TEST_F(GuiCommands, Command25StoresTheProxyAsTheProxyManagerSettledIt)
{
    ASSERT_NE(m_main->GetProxyManager(), nullptr);
    // A loopback port nothing listens on: what the proxy checks find there does not matter,
    // only what the command stores.
    const QString port = QString::number(C_TProxyPeer::ClosedPort());
    struct Case
    {
        quint8 type;
        quint8 enabled;
        QByteArray httpsProxy;  // the system's proxy configuration, "" for none
        QString host;           // stored, and in both messages 58
        QString port;
        QString storedType;
    };
    const Case cases[] = {
        {1, 1, "", "127.0.0.1", port, "1"},
        {1, 0, "", "127.0.0.1", port, "1"},
        // Discovery rewrites the entry, and the command stores it rewritten.
        {10, 1, "http://127.0.0.1:" + port.toLatin1(), "127.0.0.1", port, "0"},
    };
    for (const Case& c : cases) {
        ClearRecords();
        if (!c.httpsProxy.isEmpty()) qputenv("https_proxy", c.httpsProxy);
        Run({C_TCommand(GUI_APPLY_PROXY).Text(c.type == 10 ? "h" : "127.0.0.1").U16(c.type == 10 ? 3128 : port.toUShort())
                 .Text("u").Text("p").Byte(c.type).Byte(c.enabled).U16(8443)});
        qunsetenv("https_proxy");

        // One from the proxy manager, one from the command.
        const auto proxyMessages = m_gui.Messages(CORE_PROXY_DETECTED);
        ASSERT_EQ(proxyMessages.size(), 2) << int(c.type) << int(c.enabled);
        for (const auto& message : proxyMessages) {
            EXPECT_EQ(message.value, 0);
            EXPECT_EQ(message.text, c.host + kSep + c.port);
        }
        for (const char* key : {"ProxyHost", "ProxyUser", "ProxyPswd"})
            EXPECT_EQ(SavedCommon(key), SavedClient(key)) << key;
        EXPECT_EQ(SavedClient("ProxyHost"), c.host);
        EXPECT_EQ(SavedClient("ProxyUser"), "u");
        EXPECT_EQ(SavedClient("ProxyPswd"), "p");
        EXPECT_EQ(SavedClient("#16#"), c.port);
        EXPECT_EQ(SavedClient("#17#"), c.storedType);
        EXPECT_EQ(SavedClient("#15#"), QString::number(c.enabled));
        EXPECT_EQ(SavedClient("#30#"), "8443");
        EXPECT_EQ(SavedCommon("#30#"), "8443");
        EXPECT_EQ(m_backEnd->GetForcedServerPort(), 8443);
    }
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

TEST_F(GuiCommands, Command6PostsTheFailureEventBeforeAnsweringTheResult)
{
    C_TEventManager* events = m_main->GetEventManager();
    ASSERT_NE(events, nullptr);
    // 103: the client refuses the short password itself; 0: the back end creates the account.
    C_TBackendPeer backEnd;
    ASSERT_TRUE(backEnd.StartAsApiHost()) << backEnd.ErrorText().toStdString();
    for (int result : {103, 0}) {
        ClearRecords();
        const char* password = result ? "pw" : "Secret12";
        Run({C_TCommand(GUI_CREATE_ACCOUNT).Text("e@x").Text("nick").Text("f").Text("l")
                 .Text("s").Text("").Text(password).Text(password)});

        EXPECT_EQ(TestSupport::TraceCount("C_TNoluBE::CreateAccount(e@x)"), 1);
        const int posted = TestSupport::TraceIndex("C_TEventManager::PostEvent(66,5)");
        const int answered = TestSupport::TraceIndex(QStringLiteral("GUI::MessageFromCore(6,%1)").arg(result));
        ASSERT_GE(answered, 0) << result;
        if (result) {
            ASSERT_GE(posted, 0);
            EXPECT_LT(posted, answered);
        } else {
            EXPECT_EQ(posted, -1);
        }
    }
    ASSERT_FALSE(events->GetPosted().isEmpty());
    EXPECT_EQ(events->GetPosted().first().m_type, TScriptEvent::OnLoginStatusChanged);
    EXPECT_EQ(events->GetPosted().first().m_value, 5);
    EXPECT_EQ(backEnd.Requests(QStringLiteral("users"), QStringLiteral("POST")).size(), 1);
    C_TBackendPeer::RestoreDeployment();
}

TEST_F(GuiCommands, Commands19And90AnswerTheRoomEntryOnlyWithARoomServerManager)
{
    C_TProcotolServerManager* servers = ConcreteServersManager();
    ASSERT_NE(servers, nullptr);
    // Without an open channel the session id is the facade's "none".
    const quint64 session = servers->GetSessionID();
    Run({C_TCommand(GUI_ALLOW_USER).U64(0x0102030405060708ULL).Byte(1), C_TCommand(GUI_ROOM_PASSWORD).Bytes("typed pw"),
         C_TCommand(GUI_ALLOW_USER).U64(9).Byte(0)});

    // The answers as they went out: decoded from the frames the trace carries.
    const QString prefix = QStringLiteral("C_TProcotolServerManager::TSendMessage(70) ");
    std::vector<std::unique_ptr<S_TMessage>> frames;
    for (const QString& entry : TestSupport::Trace()) {
        if (!entry.startsWith(prefix)) continue;
        QByteArray frame = QByteArray::fromHex(entry.mid(prefix.size()).toLatin1());
        S_TMessage* message = nullptr;
        EXPECT_EQ(S_TMessage::ReadFromByte(frame, message, nullptr), 0);
        frames.emplace_back(message);
    }
    ASSERT_EQ(frames.size(), 3u);
    const S_TMessage* sent[] = {frames[0].get(), frames[1].get(), frames[2].get()};
    const auto* allow = dynamic_cast<const S_TSessionAllowUser*>(sent[0]);
    ASSERT_NE(allow, nullptr);
    EXPECT_EQ(allow->GetType(), 70);
    EXPECT_EQ(allow->session_id, session);
    EXPECT_EQ(allow->user_id, 0x0102030405060708ULL);
    EXPECT_EQ(allow->answer, 1);
    EXPECT_TRUE(allow->m_data.isEmpty());

    const auto* password = dynamic_cast<const S_TSessionAllowUser*>(sent[1]);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->m_data, QByteArray("typed pw"));
    EXPECT_EQ(password->session_id, 0u);
    EXPECT_EQ(password->user_id, 0u);
    EXPECT_EQ(password->answer, 0);

    const auto* refused = dynamic_cast<const S_TSessionAllowUser*>(sent[2]);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->answer, 0);

    I_TServersManager::Delete();
    ClearRecords();
    Run({C_TCommand(GUI_ALLOW_USER).U64(1).Byte(1), C_TCommand(GUI_ROOM_PASSWORD).Bytes("x")});
    for (const QString& entry : TestSupport::Trace())
        EXPECT_FALSE(entry.startsWith("C_TProcotolServerManager::TSendMessage(70)")) << entry.toStdString();
}

TEST_F(GuiCommands, Command26LogsTheRatingAndASuggestionOnlyWhenThereIsOne)
{
    Run({C_TCommand(GUI_SEND_FEEDBACK).U16(4).Text("")});
    EXPECT_EQ(LoggedInfo(), QStringList({"FEEDBACK_GLOBAL=4"}));
    ClearRecords();
    Run({C_TCommand(GUI_SEND_FEEDBACK).U16(65535).Text("more cats")});
    EXPECT_EQ(LoggedInfo(), QStringList({"FEEDBACK_GLOBAL=65535", "FEEDBACK_SUGGEST=more cats"}));
}

TEST_F(GuiCommands, Command39InvitesEachAddressOnceAndAlwaysCountsAndLogs)
{
    C_TContactManager* contacts = m_main->GetContactManager();
    ASSERT_NE(contacts, nullptr);
    m_main->SetConfString("NB_INVITE", "1");
    m_main->SetConfString("INVITE_1", "a@b");
    contacts->ContactsLoaded();

    Run({C_TCommand(GUI_INVITE).Text("a@b").Text("hi")});
    EXPECT_EQ(TestSupport::TraceCount("C_TNoluBE::AddFriendship(a@b,hi)"), 0);
    EXPECT_FALSE(m_main->HasConf("INVITE_2"));
    EXPECT_EQ(SavedClient("INVITE_1"), "a@b");
    EXPECT_EQ(SavedClient("NB_INVITE"), "1");
    EXPECT_EQ(LoggedInfo(), QStringList({"SEND_INVITE=a@b"}));

    ClearRecords();
    Run({C_TCommand(GUI_INVITE).Text("c@d").Text("hello")});
    EXPECT_EQ(TestSupport::TraceCount("C_TNoluBE::AddFriendship(c@d,hello)"), 1);
    EXPECT_EQ(contacts->GetInvitations(), QStringList({"a@b", "c@d"}));
    EXPECT_EQ(SavedClient("INVITE_2"), "c@d");
    EXPECT_EQ(SavedClient("NB_INVITE"), "2");
    EXPECT_EQ(LoggedInfo(), QStringList({"SEND_INVITE=c@d"}));

    ClearRecords();
    Run({C_TCommand(GUI_INVITE).Text("").Text("nobody")});
    EXPECT_TRUE(TestSupport::Trace().isEmpty());
    EXPECT_TRUE(LoggedInfo().isEmpty());
}

TEST_F(GuiCommands, Command33RenamesAKnownContactAndStoresTheNicknameInEveryCase)
{
    C_TContactManager* contacts = m_main->GetContactManager();
    ASSERT_NE(contacts, nullptr);
    C_TContactManager::S_TContact known;
    known.m_nick = "old";
    contacts->AddContactRecord("a@b", known);

    Run({C_TCommand(GUI_SET_CONTACT_PSEUDO).Text("Neo").Text("a@b"),
         C_TCommand(GUI_SET_CONTACT_PSEUDO).Text("Trin").Text("x@y")});
    EXPECT_EQ(contacts->GetContactRecord("a@b").m_nick, "Neo");
    EXPECT_FALSE(contacts->IsContact("x@y"));
    const auto messages = m_gui.Messages(CORE_CONTACT_PSEUDO);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].text, "a@b" + kSep + "Neo");
    EXPECT_EQ(messages[1].text, "x@y" + kSep + "Trin");
    EXPECT_EQ(SavedClient("CONTACT_PSEUDO_a@b"), "Neo");
    EXPECT_EQ(SavedClient("CONTACT_PSEUDO_x@y"), "Trin");
}

TEST_F(GuiCommands, Command51ResetsTheNetworkState)
{
    C_TNetworkManager* network = m_main->GetNetworkManager();
    ASSERT_NE(network, nullptr);
    network->ReCheckNow();
    ASSERT_FALSE(network->HasFullAccess());
    Run({C_TCommand(GUI_RESET_NETWORK)});

    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             " <LOG1> C_TNetworkManager::ResetOK() - stop checking connection"));
    EXPECT_TRUE(network->HasFullAccess());
    EXPECT_TRUE(network->IsOnline());
}

// Commands whose whole work is calls on the managers and messages, one row each.
TEST_F(GuiCommands, ForwardingCommandsReachTheirManagers)
{
    C_TContactManager* contacts = m_main->GetContactManager();
    ASSERT_NE(contacts, nullptr);
    contacts->AddContactRecord("k@c", C_TContactManager::S_TContact());

    struct Case
    {
        QByteArray command;
        QStringList trace;
        bool online = false;  // its request reaches the back end, which accepts it
    };
    // The one request sent, answered as accepted: the account update's.
    C_TBackendPeer backEnd;
    ASSERT_TRUE(backEnd.StartAsApiHost()) << backEnd.ErrorText().toStdString();
    ASSERT_TRUE(backEnd.Script(QStringLiteral("users"), C_TBackendPeer::Steps({{{"status", 200}, {"json", QJsonObject()}}}),
                               QStringLiteral("PUT")));
    const Case cases[] = {
        {C_TCommand(GUI_EXIT), {"GUI::MessageFromCore(0,0)"}},
        {C_TCommand(GUI_SEND_CONF), {"GUI::MessageFromCore(1,0)"}},
        // No package runs yet: no projector update, but showing stops the screen share.
        {C_TCommand(GUI_PROJECTOR_UPDATE).U16(10).U16(20).Byte(1), {"C_TBitmapStream::Stop(1)"}},
        {C_TCommand(GUI_PROJECTOR_UPDATE).U16(10).U16(20).Byte(0), {}},
        {C_TCommand(GUI_LOAD_MAIN_PACKAGE),
         {"C_TMain::LoadMainPackage", "C_TMain::UpdateCustoPackage", "C_TResourceManager::InitSystemResources",
          "C_TPackageManager::Load(Main)", "C_TMain::UnloadPackageFiles", "GUI::MessageFromCore(17,6)"}},
        {C_TCommand(GUI_PROJECTOR_UPDATE).U16(10).U16(20).Byte(1),
         {"C_TLUABridge::ProjectorUpdate(10,20,true)", "C_TBitmapStream::Stop(1)"}},
        {C_TCommand(GUI_PROJECTOR_UPDATE).U16(65535).U16(0).Byte(0), {"C_TLUABridge::ProjectorUpdate(65535,0,false)"}},
        {C_TCommand(GUI_REJOIN_ROOM).Text("#room_reconnect#").Text("pw"), {"C_TMain::RejoinRoom(#room_reconnect#)"}},
        // Without network the upload is not even tried (its own tests cover the rest).
        {C_TCommand(GUI_SEND_LOG).Text("it froze"), {"C_TMain::SendLog(it froze,false)"}},
        {C_TCommand(GUI_RESET_PASSWORD).Text("a@b"), {"C_TNoluBE::ResetPassword(a@b)"}},
        {C_TCommand(GUI_RESEND_CONFIRMATION), {"C_TNoluBE::ResendConfirmation"}},
        {C_TCommand(GUI_ADD_CONTACT).Text("a@b"), {"C_TContactManager::AddContact(a@b)", "C_TContactManager::RemoveInvite(a@b)"}},
        {C_TCommand(GUI_ADD_CONTACT).Text(""), {}},
        {C_TCommand(GUI_ACCEPT_INVITATION).Text("n@c"),
         {"C_TContactManager::AcceptInvitation(n@c)", "C_TContactManager::RemoveInvite(n@c)"}},
        {C_TCommand(GUI_ACCEPT_INVITATION).Text("k@c"),
         {"C_TContactManager::AcceptInvitation(k@c)", "C_TContactManager::RemoveInvite(k@c)"}},
        {C_TCommand(GUI_ACCEPT_INVITATION).Text(""), {}},
        {C_TCommand(GUI_UPDATE_ACCOUNT).Text("nick").Text("f").Text("l").Text("s").Text("06 12 34 56 78"),
         {"C_TNoluBE::UpdateAccount(,,nick,f,l,s,06 12 34 56 78)", "GUI::MessageFromCore(35,0)"}, true},
        {C_TCommand(GUI_REMOVE_CONTACT).Text("a@b"),
         {"C_TContactManager::RemoveContact(a@b)", "C_TContactManager::RemoveInvite(a@b)",
          "C_TNoluBE::DeleteFriendship(a@b)", "GUI::MessageFromCore(36,0)"}},
        {C_TCommand(GUI_REMOVE_CONTACT).Text(""), {}},
        // No table runs here: the screenshot is not placed (the drop object's tests place it).
        {C_TCommand(GUI_TAKE_SCREENSHOT), {}},
        {C_TCommand(GUI_CRASH_ANSWER).Byte(1), {"C_TMain::TestCrash(true,false)"}},
        {C_TCommand(GUI_CRASH_ANSWER).Byte(0), {"C_TMain::TestCrash(false,true)"}},
        // The engine's start tells the scripts that nothing is recorded yet (event 59).
        {C_TCommand(GUI_START_AUDIO_TEST), {"C_TAudioManager::RestartAudio(true)", "C_TEventManager::PostEvent(59,0)"}},
        // The virtual keyboard's text changes nothing; its close is a GUI message (below).
        {C_TCommand(GUI_VIRTUAL_KEYBOARD_TEXT).Text("abc"), {}},
        {C_TCommand(GUI_CLOSE_VIRTUAL_KEYBOARD), {}},
    };
    for (const Case& c : cases) {
        ClearRecords();
        // No other request leaves the machine: the requests' own answers are the back end's
        // business, here only that they are asked.
        TestSupport::Seams().SetFullAccess(c.online);
        Run({c.command});
        // The audio engine answers on its own thread: what the command asked of it is in, and
        // what it posted back to the GUI thread (its script events) is delivered.
        TestSupport::SyncAudioEngine();
        QCoreApplication::sendPostedEvents(QCoreApplication::instance(), QEvent::MetaCall);
        TestSupport::Seams().ReleaseFullAccess();
        // What the package's own start-up does is followed by the package's tests (its system
        // items post OnChildAdd for the root).
        static const QRegularExpression startUp(
            QStringLiteral("^(C_TLUABridge::(Init|~C_TLUABridge)|C_TItemManager::|C_TMain::SetLibrariesVersion|"
                           "C_TEventManager::PostEvent\\(7,|"
                           "C_TNoluBE::LogInfo\\(VERSION_LIBRARIES|GUI::MessageFromCore\\(82,)"));
        QStringList trace = TestSupport::Trace();
        trace.erase(std::remove_if(trace.begin(), trace.end(), [](const QString& e) { return startUp.match(e).hasMatch(); }),
                    trace.end());
        EXPECT_EQ(trace, c.trace) << c.command.toHex().toStdString();
    }
    EXPECT_EQ(backEnd.Record().size(), 1);
    C_TBackendPeer::RestoreDeployment();
}

// Closing the virtual keyboard tells the window through its forced asynchronous message
// (77, 0, "") and, once the renderer shows a table, repaints it all.
TEST_F(GuiCommands, Command78TellsTheWindowAndRepaintsWhenTheRendererIsReady)
{
    Run({C_TCommand(GUI_LOAD_MAIN_PACKAGE)});
    ASSERT_NE(C_TRenderer2DQtSoft::GetInstance() ? C_TRenderer2DQtSoft::GetInstance() : C_TRenderer2DQtSoft::Create(),
              nullptr);
    struct S_TCase
    {
        bool ready;
        int refreshes;
    };
    for (const S_TCase& c : {S_TCase{false, 0}, S_TCase{true, 1}}) {
        SCOPED_TRACE(c.ready);
        m_main->SetRendererReady(c.ready);
        ClearRecords();
        Run({C_TCommand(GUI_CLOSE_VIRTUAL_KEYBOARD)});
        int refreshes = 0;
        QStringList forced;
        for (const auto& call : m_gui.m_calls) {
            if (call.operation == QLatin1String("RefreshCenterPanel")) ++refreshes;
            if (call.operation == QLatin1String("MessageFromCoreForceAsynch"))
                forced << QStringLiteral("%1,%2,%3").arg(call.code).arg(call.value).arg(call.text);
        }
        EXPECT_EQ(forced, QStringList{QStringLiteral("77,0,")});
        EXPECT_EQ(refreshes, c.refreshes);
    }
    // The keyboard's text reaches nothing at all.
    ClearRecords();
    Run({C_TCommand(GUI_VIRTUAL_KEYBOARD_TEXT).Text("x")});
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_TRUE(TestSupport::Trace().isEmpty()) << TestSupport::Trace().join('\n').toStdString();
}

// The projector size is scaled by the display scale of the GUI's capture window, which the
// helper library gives for that window's native handle; without a capture window or without
// the library the scale is 100.
TEST_F(GuiCommands, Command56ScalesByTheCaptureWindowsDisplayScale)
{
    struct S_TLibraryReset
    {
        ~S_TLibraryReset()
        {
            C_THelperLibrary::FreeHelperLibrary();
            C_THelperLibrary::SetLibraryName(QString());
        }
    } reset;
    Run({C_TCommand(GUI_LOAD_MAIN_PACKAGE)});
    C_TCaptureWindows capture(nullptr);
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/dpi-helper");
    C_THelperLibrary::SetLibraryName(folder + QStringLiteral("/NoluW10"));

    // Not built yet: the library is missing, as on every Linux machine.
    TestSupport::TraceClear();
    m_gui.m_captureWindow = &capture;
    Run({C_TCommand(GUI_PROJECTOR_UPDATE).U16(10).U16(21).Byte(0)});
    EXPECT_EQ(TestSupport::TraceCount("C_TLUABridge::ProjectorUpdate(10,21,false)"), 1) << TestSupport::Trace().join('\n').toStdString();

    // The stand-in answers a scale that the test sets and keeps the window handle it was given.
    ASSERT_TRUE(TestSupport::BuildHelperLibraryStandIn(folder, R"(
static long g_window = 0;
static int g_answer = 100;
int GetDPIScaleFactor(void* window) { g_window = (long)window; return g_answer; }
void SetAnswer(int answer) { g_answer = answer; }
long LastWindow(void) { return g_window; }
)")) << "the C compiler (build-essential) did not build the stand-in library";
    QLibrary standIn(folder + QStringLiteral("/NoluW10"));
    auto setAnswer = reinterpret_cast<void (*)(int)>(standIn.resolve("SetAnswer"));
    auto lastWindow = reinterpret_cast<long (*)()>(standIn.resolve("LastWindow"));
    ASSERT_TRUE(setAnswer && lastWindow);

    struct S_TCase
    {
        bool withCapture;
        int answer;
        quint16 x, y;
        const char* entry;
    };
    const S_TCase cases[] = {
        {true, 150, 10, 21, "C_TLUABridge::ProjectorUpdate(15,31,false)"},  // integer division
        {true, 25, 1001, 3, "C_TLUABridge::ProjectorUpdate(250,0,false)"},
        {true, 800, 8191, 1, "C_TLUABridge::ProjectorUpdate(65528,8,false)"},
        {true, 900, 10, 21, "C_TLUABridge::ProjectorUpdate(10,21,false)"},  // out of range: 100
        {true, 20, 10, 21, "C_TLUABridge::ProjectorUpdate(10,21,false)"},
        {false, 150, 10, 21, "C_TLUABridge::ProjectorUpdate(10,21,false)"},  // no capture window
    };
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.entry);
        setAnswer(c.answer);
        m_gui.m_captureWindow = c.withCapture ? &capture : nullptr;
        TestSupport::TraceClear();
        Run({C_TCommand(GUI_PROJECTOR_UPDATE).U16(c.x).U16(c.y).Byte(0)});
        EXPECT_EQ(TestSupport::TraceCount(QString::fromLatin1(c.entry)), 1) << TestSupport::Trace().join('\n').toStdString();
        if (c.withCapture) {
            EXPECT_EQ(quintptr(lastWindow()), quintptr(capture.winId()));
        }
    }
}

// Command 61 is the user's answer about a dump of an earlier run: no deletes it; yes tries
// to send it (without network it stays for the next check).
TEST_F(GuiCommands, Command61AnswersTheCrashQuestion)
{
    const QString dump = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Crash/Qellan-1.dmp");
    QDir().mkpath(QFileInfo(dump).absolutePath());
    for (const bool send : {true, false}) {
        SCOPED_TRACE(send);
        {
            QFile file(dump);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("dump");
        }
        ClearRecords();
        TestSupport::Seams().SetFullAccess(false);
        Run({C_TCommand(GUI_CRASH_ANSWER).Byte(send ? 1 : 0)});
        TestSupport::Seams().ReleaseFullAccess();
        EXPECT_EQ(QFileInfo::exists(dump), send);
        EXPECT_EQ(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                               QStringLiteral("C_TMain::TestCrash() find a crash ") + dump),
                  send);
        EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_CRASH_FOUND).isEmpty());
    }
}

TEST_F(GuiCommands, Commands65And79DriveTheAudioTestAndTheSaveWorker)
{
    ASSERT_NO_FATAL_FAILURE(WatchAudioAndSaveWorker());
    Run({C_TCommand(GUI_STOP_AUDIO_TEST)});
    EXPECT_EQ(m_audioStops, 1);
    m_audio->m_sessionAudio = true;  // a session's audio is not the test's to stop
    Run({C_TCommand(GUI_STOP_AUDIO_TEST)});
    EXPECT_EQ(m_audioStops, 1);

    Run({C_TCommand(GUI_SAVE_AND_EXPORT).Byte(1).Byte(0)});
    EXPECT_TRUE(m_worker->m_saveRequested);
    EXPECT_FALSE(m_worker->m_exportRequested);
    Run({C_TCommand(GUI_SAVE_AND_EXPORT).Byte(0).Byte(2)});
    EXPECT_FALSE(m_worker->m_saveRequested);
    EXPECT_TRUE(m_worker->m_exportRequested);
}

// Every handled code, cut at every length: a command that misses a scalar field is dropped
// with one WARNING naming the code and the length; one cut inside a text still runs.
TEST_F(GuiCommands, EveryHandledCodeCutAtEveryLength)
{
    ASSERT_NO_FATAL_FAILURE(WatchAudioAndSaveWorker());
    // Command 22 would upload the log: no request leaves the machine.
    TestSupport::Seams().SetFullAccess(false);

    // A handler that ran leaves a trace entry unless a check says otherwise.
    const std::function<void()> none = [] {};
    const std::function<bool()> traced = [] { return !TestSupport::Trace().isEmpty(); };
    // The warnings of the command being run.
    QStringList warnings;
    struct Case
    {
        C_TCommand command;
        int needsField;  // the field that must be whole for the handler to show an effect, or -1
        std::function<void()> prepare = nullptr;
        std::function<bool()> ran = nullptr;
    };
    const QList<Case> cases = {
        {C_TCommand(GUI_EXIT), -1},
        {C_TCommand(GUI_SEND_CONF), -1},
        {C_TCommand(GUI_LOGIN).Text("a@b").Text("pw").Byte(1), -1},
        {C_TCommand(GUI_CREATE_ACCOUNT).Text("e").Text("n").Text("f").Text("l").Text("s").Text("p").Text("x").Text("x"),
         -1},
        {C_TCommand(GUI_LOAD_MAIN_PACKAGE), -1},
        {C_TCommand(GUI_REJOIN_ROOM).Text("ref").Text("pw"), -1},
        {C_TCommand(GUI_ALLOW_USER).U64(42).Byte(1), -1},
        {C_TCommand(GUI_SEND_LOG).Text("comment"), -1},
        {C_TCommand(GUI_APPLY_SETTINGS).U16(1).U16(2).Byte(1).Byte(1).Byte(1).Byte(1).Byte(1).Byte(1).Byte(1).Text("t"), -1,
         [this] { m_main->SetConfString("#26#", "7"); }, [this] { return m_main->GetConfString("#26#") != "7"; }},
        {C_TCommand(GUI_APPLY_PROXY).Text("h").U16(1).Text("u").Text("p").Byte(0).Byte(1).U16(2), -1},
        {C_TCommand(GUI_SEND_FEEDBACK).U16(3).Text("s"), -1},
        {C_TCommand(GUI_RESET_PASSWORD).Text("a@b"), -1},
        {C_TCommand(GUI_RESEND_CONFIRMATION), -1},
        {C_TCommand(GUI_ADD_CONTACT).Text("a@b"), 0},
        {C_TCommand(GUI_ACCEPT_INVITATION).Text("a@b"), 0},
        {C_TCommand(GUI_SET_CONTACT_PSEUDO).Text("nick").Text("a@b"), -1},
        {C_TCommand(GUI_UPDATE_ACCOUNT).Text("n").Text("f").Text("l").Text("s").Text("p"), -1},
        {C_TCommand(GUI_REMOVE_CONTACT).Text("a@b"), 0},
        {C_TCommand(GUI_INVITE).Text("a@b").Text("hi"), 0},
        {C_TCommand(GUI_RESET_NETWORK), -1, [this] { m_main->GetNetworkManager()->ReCheckNow(); },
         [this] { return m_main->GetNetworkManager()->IsInterfaceFound(); }},
        // The screenshot reaches the drop object's picture slot while a table runs.
        {C_TCommand(GUI_TAKE_SCREENSHOT), -1,
         [this] {
             m_main->SetTableRunning(true);
             C_TDropfileProbe::SetScreenshot(*m_main->GetDropManager(), QPixmap(8, 8));
         },
         [this] {
             C_TDropfile& drops = *m_main->GetDropManager();
             const bool placed = C_TDropfileProbe::HasFirstImage(drops) && C_TDropfileProbe::FirstImageOrigin(drops);
             C_TDropfileProbe::ClearImages(drops);
             m_main->SetTableRunning(false);
             return placed;
         }},
        {C_TCommand(GUI_PROJECTOR_UPDATE).U16(1).U16(2).Byte(1), -1},
        {C_TCommand(GUI_CRASH_ANSWER).Byte(1), -1},
        {C_TCommand(GUI_START_AUDIO_TEST), -1},
        {C_TCommand(GUI_STOP_AUDIO_TEST), -1, [&] { m_audioStops = 0; }, [&] { return m_audioStops == 1; }},
        {C_TCommand(GUI_SHOW_CHAT).Byte(1).U64(5), -1},
        // The keyboard's text has no effect at all: it ran when it was not dropped.
        {C_TCommand(GUI_VIRTUAL_KEYBOARD_TEXT).Text("abc"), -1, nullptr, [&warnings] { return warnings.isEmpty(); }},
        {C_TCommand(GUI_CLOSE_VIRTUAL_KEYBOARD), -1, [this] { m_gui.m_calls.clear(); },
         [this] { return !m_gui.Messages(TGuiMessage::CORE_VIRTUAL_KEYBOARD_CLOSED).isEmpty(); }},
        {C_TCommand(GUI_SAVE_AND_EXPORT).Byte(1).Byte(1), -1,
         [this] { m_worker->m_saveRequested = m_worker->m_exportRequested = false; },
         [this] { return m_worker->m_saveRequested && m_worker->m_exportRequested; }},
        {C_TCommand(GUI_ROOM_PASSWORD).Bytes("pw"), -1},
    };
    ASSERT_EQ(cases.size(), 30);

    for (const Case& c : cases) {
        const QByteArray full = c.command;
        const quint16 code = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(full.constData()));
        const int dropBelow = c.command.m_lastScalarEnd;
        const int effectFrom = qMax(dropBelow, c.needsField >= 0 ? c.command.m_fieldEnds[c.needsField] : 0);
        for (int length = 0; length <= full.size(); ++length) {
            (c.prepare ? c.prepare : none)();
            ClearRecords();
            Run({full.left(length)});
            TestSupport::SyncAudioEngine();
            warnings = Warnings(TestSupport::TakeLogLines());
            const bool ran = (c.ran ? c.ran : traced)();
            const QString where = QStringLiteral("code %1 cut to %2 of %3").arg(code).arg(length).arg(full.size());
            if (length < dropBelow) {
                ASSERT_EQ(warnings.size(), 1) << where.toStdString();
                const QString expected = length < 2
                    ? QStringLiteral("GUI command without a code (%1 bytes), dropped").arg(length)
                    : QStringLiteral("GUI command %1 too short (%2 bytes), dropped").arg(code).arg(length);
                EXPECT_TRUE(warnings[0].contains(expected)) << warnings[0].toStdString();
                EXPECT_FALSE(ran) << where.toStdString();
                EXPECT_TRUE(TestSupport::Trace().isEmpty()) << where.toStdString() << ": " << TestSupport::Trace().join(QLatin1Char(' ')).toStdString();
            } else {
                EXPECT_TRUE(warnings.isEmpty()) << where.toStdString();
                EXPECT_EQ(ran, length >= effectFrom) << where.toStdString();
            }
        }
    }
}

// A text cut short reads empty, and so does every field after it: nothing is read from the
// bytes of the field that was cut.
TEST_F(GuiCommands, CutTextsReadEmptyAndSoDoTheFieldsAfterThem)
{
    const C_TCommand rename = std::move(C_TCommand(GUI_SET_CONTACT_PSEUDO).Text("Nick").Text("a@b"));
    const QByteArray full = rename;
    for (int length = 2; length <= full.size(); ++length) {
        ClearRecords();
        Run({full.left(length)});
        const QString nick = length >= rename.m_fieldEnds[0] ? "Nick" : "";
        const QString email = length >= rename.m_fieldEnds[1] ? "a@b" : "";
        const auto messages = m_gui.Messages(CORE_CONTACT_PSEUDO);
        ASSERT_EQ(messages.size(), 1) << length;
        EXPECT_EQ(messages[0].text, email + kSep + nick) << length;
    }

    // A length that claims more than is left: the texts after it, whose bytes would parse
    // as a well-formed field, still read empty.
    QByteArray forged = C_TCommand(GUI_UPDATE_ACCOUNT).Text("n");
    forged.append("\xff\x00", 2);        // first name: 255 bytes announced
    forged.append("\x02\x00" "ab", 4);   // would read as a last name "ab"
    C_TBackendPeer backEnd;
    ASSERT_TRUE(backEnd.StartAsApiHost()) << backEnd.ErrorText().toStdString();
    ASSERT_TRUE(backEnd.Script(QStringLiteral("users"), C_TBackendPeer::Steps({{{"status", 200}, {"json", QJsonObject()}}}),
                               QStringLiteral("PUT")));
    ClearRecords();
    Run({forged});
    EXPECT_EQ(TestSupport::Trace(), QStringList({"C_TNoluBE::UpdateAccount(,,n,,,,)", "GUI::MessageFromCore(35,0)"}));
    C_TBackendPeer::RestoreDeployment();
}

TEST_F(GuiCommands, RandomCommandsNeverCrashAndTheQueueEndsEmpty)
{
    // Command 22 would upload the log: no request leaves the machine.
    TestSupport::Seams().SetFullAccess(false);
    std::mt19937 random(20240611u);
    const quint16 handled[] = {0, 1, 5, 6, 10, 13, 19, 22, 24, 25, 26, 27, 28, 29, 30,
                               33, 35, 36, 39, 51, 53, 56, 61, 64, 65, 72, 76, 78, 79, 90};
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 150; ++i) {
            QByteArray command(int(random() % 48), '\0');
            for (char& byte : command) byte = char(random());
            // Mostly handled codes, so the fields behind them get read.
            if (command.size() >= 2 && random() % 4 != 0) {
                const quint16 code = handled[random() % (sizeof(handled) / sizeof(handled[0]))];
                qToLittleEndian<quint16>(code, reinterpret_cast<uchar*>(command.data()));
            }
            // Short texts so that later fields are reached too.
            if (command.size() >= 4 && random() % 2) command[3] = 0;
            m_main->QueueGUICommand(command);
        }
        m_main->ManageGUICommands();
        ASSERT_EQ(m_main->GetQueuedGUICommandCount(), 0);
        TestSupport::TraceClear();
        TestSupport::TakeLogLines();
    }
}
