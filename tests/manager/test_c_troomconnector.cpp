// Joining a room in-process: the real controller, the fake back end as the API host and the
// room-server peer as the room's servers. Each case joins room 7 of world W1 by room, code or
// link and reads the back end's record, the peer's record, the GUI messages and the log.
#include "taudioengine.h"
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_troomserverpeer.h"
#include "c_ttestanswers.h"
#include "tbundlemaker.h"

#include "c_taudiomanager.h"
#include "c_tbandwitdthmanager.h"
#include "c_thttp.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprocotolservermanager.h"
#include "c_tpromptrecorder.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_troomconnector.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "i_tserversmanager.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tguimessagecodes.h"
#include "tinstancecounters.h"
#include "tlocalports.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <cjson/cJSON.h>

#include <memory>

namespace {
const QString kCryptKey = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kPackage = QStringLiteral("Fixture");

QJsonObject Body(const QJsonObject& record)
{
    return record.value(QStringLiteral("json")).toObject();
}

s_TRoomInfo Room7()
{
    s_TRoomInfo room;
    room.m_roomId = QStringLiteral("7");
    room.m_name = QStringLiteral("Room 7");
    return room;
}

QList<qint64> Range(qint64 from, qint64 to)
{
    QList<qint64> values;
    for (qint64 v = from; v <= to; ++v) values << v;
    return values;
}
}  // namespace

class C_TRoomConnectorTest : public C_TControllerTest
{
protected:
    // The room's package bundle, put in place after "Main" has (re)started: each load of
    // "Main" removes the package bundles of "Packages/".
    static void InstallPackage()
    {
        ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("Fixture.dat"), QStringLiteral("Packages/Fixture.dat")));
    }
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(m_backEnd.StartAsApiHost()) << m_backEnd.ErrorText().toStdString();
        Attach();
        Start();
        InstallPackage();
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        ASSERT_TRUE(m_backEnd.SpendFirstReply()) << m_backEnd.ErrorText().toStdString();
        ASSERT_TRUE(m_peer.Start({QStringLiteral("--key"), kCryptKey}))
            << m_peer.ErrorText().toStdString();
        ASSERT_TRUE(SetRoom({}));
        ASSERT_EQ(C_TNoluBE::Get()->ListRooms(), 0);
        C_TNoluBE::Get()->SetDeviceOwnerKey(QStringLiteral("own-1"));
        ASSERT_TRUE(m_backEnd.Reset());
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    void TearDown() override
    {
        // The channels close before the peers go.
        if (I_TServersManager* servers = I_TServersManager::Get()) servers->DisconnectAll();
    }


    // The back end's bundle store: the fixture package at a version above the installed one,
    // as junk bytes or as the installed bundle itself; or nothing.
    bool StoreDamagedPackage()
    {
        return m_backEnd.StoreBundle(kPackage, QStringLiteral("99.0.0"), QByteArray(2048, 'j'));
    }
    bool StoreNewerPackage()
    {
        QFile file(GetAppDataLocation() + QStringLiteral("Packages/Fixture.dat"));
        if (!file.open(QIODevice::ReadOnly)) return false;
        return m_backEnd.StoreBundle(kPackage, QStringLiteral("99.0.0"), file.readAll());
    }
    bool ClearStore() { return m_backEnd.SetWorld({{"bundles", QJsonObject()}}); }

    // Room 7 of the world with the peer's channels, the package, the key and the session
    // key, and the given fields laid over it; servers names the channels and their ports.
    bool SetRoom(const QJsonObject& fields, const QJsonObject& servers = QJsonObject())
    {
        QJsonObject room{{"id", "7"},
                         {"name", "Room 7"},
                         {"kind", "0"},
                         {"password", ""},
                         {"rights", QJsonObject{{"room_owner", "1"}, {"opener", "1"}, {"enterer", "1"}}},
                         {"users", QJsonArray()},
                         {"owner_id", "u1"},
                         {"meeting_code", "C7"},
                         {"package_key", kPackage},
                         {"session_key", "sk7"},
                         {"cryptkey", kCryptKey}};
        for (auto it = fields.begin(); it != fields.end(); ++it) room.insert(it.key(), it.value());
        QJsonObject channels = servers;
        if (channels.isEmpty()) {
            const QList<QPair<QString, int>> names{{"logical", TChannel::kLogical},
                                                   {"audio", TChannel::kAudio},
                                                   {"video", TChannel::kVideo},
                                                   {"file", TChannel::kFile}};
            for (const auto& name : names)
                channels.insert(name.first, QJsonObject{{"ip_address", "127.0.0.1"},
                                                        {"port", QString::number(m_peer.Port(name.second))}});
        }
        return m_backEnd.SetWorld(QJsonObject{{"rooms", QJsonArray{room}}, {"servers", channels}});
    }

    // A join answer as the back end gives it, for scripted answers.
    QJsonObject JoinAnswer(const QString& packageKey, const QString& kind = QStringLiteral("0")) const
    {
        QJsonObject answer{{"token", "session-7-x"},
                           {"cryptkey", kCryptKey},
                           {"session", QJsonObject{{"key", "sk7"}, {"code", "C7"}, {"package_key", packageKey}}},
                           {"room", QJsonObject{{"name", "Room 7"}, {"kind", kind}}}};
        const QList<QPair<QString, int>> names{{"logical", TChannel::kLogical},
                                               {"audio", TChannel::kAudio},
                                               {"video", TChannel::kVideo},
                                               {"file", TChannel::kFile}};
        for (const auto& name : names)
            answer.insert(name.first, QJsonObject{{"ip_address", "127.0.0.1"},
                                                  {"port", QString::number(m_peer.Port(name.second))}});
        return answer;
    }

    QList<qint64> Values(qint32 code) const
    {
        QList<qint64> values;
        for (const auto& call : m_gui.Messages(code)) values << call.value;
        return values;
    }

    // The core messages 13, 16 and 17 in the order they came, as "code(value)".
    QStringList JoinMessages() const
    {
        QStringList out;
        for (const auto& call : m_gui.m_calls)
            if (call.operation == QLatin1String("MessageFromCore") &&
                (call.code == TGuiMessage::CORE_JOIN_RESULT || call.code == TGuiMessage::CORE_ROOM_LEFT ||
                 call.code == TGuiMessage::CORE_PANEL_MODE))
                out << QStringLiteral("%1(%2)").arg(call.code).arg(call.value);
        return out;
    }

    // The join's messages begin so; the controller's reset may add its own after them.
    ::testing::AssertionResult JoinMessagesBegin(const QStringList& expected) const
    {
        const QStringList got = JoinMessages();
        if (got.mid(0, expected.size()) == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the messages are " << got.join(',').toStdString();
    }

    static QStringList Failure(int code) { return {"17(6)", QStringLiteral("13(%1)").arg(code), "16(0)"}; }

    // The endpoints of the back end's record, in order, of the room requests only.
    QStringList RoomRequests()
    {
        QStringList out;
        for (const QJsonObject& r : m_backEnd.Record()) {
            const QString endpoint = r.value(QStringLiteral("endpoint")).toString();
            if (endpoint.startsWith(QLatin1String("rooms/"))) out << endpoint;
        }
        return out;
    }

    // The log lines since the last call, and every line of the case so far.
    QStringList Log()
    {
        m_log << TakeLog();
        return m_log;
    }
    int LogCount(const QString& line) { return Log().count(line); }

    C_TProcotolServerManager* Servers() { return ConcreteServersManager(); }

    C_TBackendPeer m_backEnd;
    C_TRoomServerPeer m_peer;
    QStringList m_log;
};

// A join by room: the room record, then the join; the progress, the step lines, the
// channels logged in with the join token, the keys where each belongs, the session URL and
// the download folder.
TEST_F(C_TRoomConnectorTest, AJoinByRoomRunsEveryStepAndLogsInOnTheFourChannels)
{
    m_main->SetConfString(QStringLiteral("EmailFilter"), QStringLiteral("filter-ann"));
    TestSupport::SetAudioEngine(true);
    C_TAudioManager* audio = m_main->GetAudioManager();
    ASSERT_NE(audio, nullptr);
    QStringList audioEvents;
    const auto note = [&](const QString& what) {
        // Whether any room-server connection exists yet when the signal comes.
        const bool connected = Servers() && Servers()->GetNetwork(TChannel::kLogical);
        audioEvents << what + (connected ? QStringLiteral(" connected") : QString());
    };
    QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [&](bool mute) { note(QStringLiteral("micro %1").arg(mute)); });
    QObject::connect(audio, &C_TAudioManager::S_MuteSpeaker,
                     [&](bool mute) { note(QStringLiteral("speaker %1").arg(mute)); });
    QObject::connect(audio, &C_TAudioManager::S_StartAudio, [&] {
        note(QStringLiteral("start after ") + JoinMessages().join(QLatin1Char(',')));
    });
    QList<int> progressAtSteps;

    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    ASSERT_TRUE(connector.JoinTheRoom(QString()));
    EXPECT_EQ(connector.m_error, 0);

    EXPECT_EQ(RoomRequests(), (QStringList{"rooms/get", "rooms/join"}));
    EXPECT_EQ(JoinMessages(), (QStringList{"17(5)", "13(0)"}));
    EXPECT_EQ(Values(TGuiMessage::CORE_LOADING_PROGRESS), Range(0, 44));
    EXPECT_EQ(m_main->GetProgress(), 45);

    const QStringList lines{"LOG1 C_TRoomConnector::JoinTheRoom()",
                            "LOG1 C_TRoomConnector::Step1_UpdateRoomInfo()",
                            "LOG1 C_TRoomConnector::Step2_MakeJoinRequest()",
                            "SIGNIFICANT Joining room Room 7",
                            "LOG1 C_TRoomConnector::Step4_UpdateThePackage()",
                            "LOG1 C_TRoomConnector::Step5_SetupBeforeStartSession()",
                            "LOG1 C_TRoomConnector::Step6_ConnectToSession()",
                            "LOG1 C_TMeeting::Step7_AuthenticateToSession()"};
    const QStringList log = Log();
    int last = -1;
    for (const QString& line : lines) {
        const int at = log.indexOf(line, last + 1);
        EXPECT_GT(at, last) << line.toStdString();
        if (at > last) last = at;
    }

    // Every channel asked to connect with the join's token and the "EmailFilter" text.
    // The controller's reset in step 5 cleared the back end's copy; the connector keeps its own.
    const QString token = connector.m_sessionToken;
    EXPECT_TRUE(token.startsWith(QLatin1String("session-7-")));
    ASSERT_EQ(m_peer.WaitForFrames(4, 42).size(), 4);
    for (int c : {TChannel::kLogical, TChannel::kAudio, TChannel::kVideo, TChannel::kFile}) {
        const QList<QJsonObject> asks = m_peer.Frames(42, c);
        ASSERT_EQ(asks.size(), 1) << c;
        const QJsonObject fields = asks[0].value("fields").toObject();
        EXPECT_EQ(fields.value("m_tokenBO").toString(), token) << c;
        EXPECT_EQ(fields.value("m_authorization").toString(), "filter-ann") << c;
    }

    // The AES key from "cryptkey", the room key from the session key.
    EXPECT_EQ(Servers()->GetSessionKey(), kCryptKey.toLatin1());
    EXPECT_EQ(Servers()->GetRoomKey(), "sk7");
    EXPECT_EQ(m_main->GetSessionUrl(), "Qellan://?deviceowner=own-1&sessionkey=sk7");
    EXPECT_TRUE(m_main->IsInTable());

    const QString folder = C_TPathManager::GetInstance()->GetSessionsFolder() + QStringLiteral("sk7/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    auto* resources = static_cast<C_TResourceManager*>(m_main->GetResourceManager());
    EXPECT_EQ(resources->GetImageProvider()->GetDownloadFolder(), folder);

    // The current save is new and carries the package.
    C_TSave* save = m_main->GetSaveManager()->GetCurrentSave();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->m_package, kPackage);
    EXPECT_EQ(Count("C_TSaveManager::CreateNewSave()"), 1);

    // The audio prepared in step 5, before any connection; started after the success.
    EXPECT_TRUE(TraceInOrder({"C_TAudioManager::RestartAudio(false)", "C_TSequencerAudioAdd::Reset"}));
    EXPECT_EQ(audioEvents, (QStringList{"micro 1", "speaker 1", "start after 17(5),13(0) connected"}));
    EXPECT_TRUE(audio->m_sessionAudio);
}

// A permanent room keeps its downloads under the permanent rooms' folder by room id.
TEST_F(C_TRoomConnectorTest, APermanentRoomDownloadsIntoItsOwnFolder)
{
    ASSERT_TRUE(SetRoom({{"kind", "1"}}));
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    ASSERT_TRUE(connector.JoinTheRoom(QString()));
    const QString folder = C_TPathManager::GetInstance()->GetPermanentsFolder() + QStringLiteral("7/");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    auto* resources = static_cast<C_TResourceManager*>(m_main->GetResourceManager());
    EXPECT_EQ(resources->GetImageProvider()->GetDownloadFolder(), folder);
    // No new save for a permanent room.
    EXPECT_EQ(Count("C_TSaveManager::CreateNewSave()"), 0);
}

// One reachability flag down: code 1 and the three failure messages, nothing asked.
TEST_F(C_TRoomConnectorTest, AnUnreachableNetworkFailsAtOnce)
{
    m_main->GetNetworkManager()->ReCheckNow();
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    EXPECT_FALSE(connector.JoinTheRoom(QString()));
    EXPECT_EQ(connector.m_error, 1);
    EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(1)));
    EXPECT_TRUE(RoomRequests().isEmpty());
    EXPECT_EQ(Count("C_TChatManager::LeaveMeeting"), 1);
    EXPECT_FALSE(m_main->IsInTable());
}

// A room with a password: the prompt, its texts, and the password the join carries.
TEST_F(C_TRoomConnectorTest, ARoomWithAPasswordAsksForIt)
{
    ASSERT_TRUE(SetRoom({{"password", "pw"}}));
    {
        SCOPED_TRACE("nothing entered");
        C_TPromptRecorder prompt;
        prompt.AnswerText(QString());
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_FALSE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_error, 5);
        ASSERT_EQ(prompt.m_textPrompts.size(), 1);
        EXPECT_EQ(prompt.m_textPrompts[0].title, "Mot de passe pour la salle");
        EXPECT_EQ(prompt.m_textPrompts[0].label, "Mot de passe :");
        EXPECT_TRUE(prompt.m_textPrompts[0].password);
        EXPECT_TRUE(prompt.m_textPrompts[0].initial.isEmpty());
        EXPECT_EQ(RoomRequests(), QStringList{"rooms/get"});
        EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(5)));
    }
    ASSERT_TRUE(m_backEnd.Reset());
    m_gui.m_calls.clear();
    {
        SCOPED_TRACE("a password entered");
        C_TPromptRecorder prompt;
        prompt.AnswerText(QStringLiteral("pw"));
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_TRUE(connector.JoinTheRoom(QString()));
        const QList<QJsonObject> joins = m_backEnd.Requests(QStringLiteral("rooms/join"));
        ASSERT_EQ(joins.size(), 1);
        EXPECT_EQ(Body(joins[0]).value("password").toString(), "pw");
    }
}

// A password given by the caller: no prompt.
TEST_F(C_TRoomConnectorTest, AGivenPasswordShowsNoPrompt)
{
    ASSERT_TRUE(SetRoom({{"password", "pw"}}));
    C_TPromptRecorder prompt;
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    EXPECT_TRUE(connector.JoinTheRoom(QStringLiteral("pw")));
    EXPECT_TRUE(prompt.m_textPrompts.isEmpty());
}

// A code join answered 405 (103): the prompt, then step 2 joins again with the password.
TEST_F(C_TRoomConnectorTest, ACodeJoinThatNeedsAPasswordJoinsAgainWithIt)
{
    ASSERT_TRUE(SetRoom({{"password", "pw"}}));
    C_TPromptRecorder prompt;
    prompt.AnswerText(QStringLiteral("pw"));
    std::unique_ptr<C_TRoomConnector> connector(C_TRoomConnector::CreateFromCode(QStringLiteral("C7")));
    EXPECT_TRUE(connector->JoinTheRoom(QString()));
    EXPECT_EQ(prompt.m_textPrompts.size(), 1);
    const QList<QJsonObject> joins = m_backEnd.Requests(QStringLiteral("rooms/sessioncodejoin"));
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(Body(joins[0]).value("code").toString(), "C7");
    EXPECT_FALSE(Body(joins[0]).contains("password"));
    EXPECT_EQ(Body(joins[1]).value("password").toString(), "pw");
    EXPECT_EQ(connector->m_packageKey, kPackage);
}

// The package steps: an update that fails, a package that does not load, an empty package
// key of the answer.
TEST_F(C_TRoomConnectorTest, PackageFailuresGive214)
{
    const struct
    {
        const char* name;
        QString packageKey;  // of the room and its answer
        bool updateFails;
    } cases[] = {
        {"update fails", kPackage, true},
        {"unknown package", QStringLiteral("NoSuchPackage"), false},
        {"empty package key", QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(SetRoom({{"package_key", c.packageKey}}));
        // A newer bundle that is no bundle: the installed one stays and the update fails.
        ASSERT_TRUE(c.updateFails ? StoreDamagedPackage() : ClearStore());
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_FALSE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_error, 214);
        EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(214)));
        EXPECT_EQ(Count(QStringLiteral("C_TMain::UpdatePackage(%1)").arg(c.packageKey)), 1);
        // Left in meeting state by step 5, reset by the failure.
        EXPECT_FALSE(m_main->IsInTable());
    }
}

// A code join whose package changes after an update restarts once; a second change fails
// with 215 and the outer call answers false.
TEST_F(C_TRoomConnectorTest, APackageThatChangesDuringTheUpdateRestartsTheJoinOnce)
{
    // Each package of the answers has a bundle in the store, so each update installs one.
    for (const char* key : {"A", "B", "C", "D"})
        ASSERT_TRUE(m_backEnd.StoreBundle(QString::fromLatin1(key), QStringLiteral("1.0.0"),
                              TestSupport::MakeBundleBytes({{QStringLiteral("version.info"), "1.0.0"}},
                                                           QStringLiteral("/QRCPackage/") + QString::fromLatin1(key))));
    QJsonArray steps;
    for (const char* key : {"A", "B", "C", "D"})
        steps << QJsonObject{{"status", 200}, {"json", JoinAnswer(QString::fromLatin1(key))}};
    ASSERT_TRUE(m_backEnd.Script(QStringLiteral("rooms/sessioncodejoin"), steps));
    std::unique_ptr<C_TRoomConnector> connector(C_TRoomConnector::CreateFromCode(QStringLiteral("C7")));
    EXPECT_FALSE(connector->JoinTheRoom(QString()));
    EXPECT_EQ(connector->m_error, 215);
    EXPECT_TRUE(connector->m_retried);
    EXPECT_EQ(LogCount("LOG1 C_TRoomConnector::ProcessFailed() > Session has chaned, retry the process."), 1);
    EXPECT_EQ(LogCount("LOG1 C_TRoomConnector::JoinTheRoom()"), 2);
    EXPECT_EQ(m_backEnd.Requests(QStringLiteral("rooms/sessioncodejoin")).size(), 4);
    // The restart began anew; the failure messages come once, from the second attempt.
    EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)", "17(5)"} + Failure(215)));
}

// A join by room keeps its package key when step 1 runs again: an update passes.
TEST_F(C_TRoomConnectorTest, ARoomJoinPassesAnUpdateOfItsPackage)
{
    ASSERT_TRUE(StoreNewerPackage());
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    EXPECT_TRUE(connector.JoinTheRoom(QString()));
    EXPECT_EQ(RoomRequests(), (QStringList{"rooms/get", "rooms/join", "rooms/get"}));
    EXPECT_EQ(Count("C_TMain::ExtractCusto(true)"), 1);
}

// Every port of the audio channel refused: the login fails, the audio is muted, code 1, the
// chat leaves the meeting, the controller is reset, and every connection made is gone.
TEST_F(C_TRoomConnectorTest, ARefusedChannelFailsTheAuthentication)
{
    TestSupport::SetAudioEngine(true);
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("refuse"), {{"port", m_peer.Port(TChannel::kAudio)}}));
    QStringList mutes;
    C_TAudioManager* audio = m_main->GetAudioManager();
    QObject::connect(audio, &C_TAudioManager::S_MuteMicro, [&](bool mute) { mutes << QStringLiteral("micro %1").arg(mute); });
    QObject::connect(audio, &C_TAudioManager::S_MuteSpeaker,
                     [&](bool mute) { mutes << QStringLiteral("speaker %1").arg(mute); });
    const int connectionsBefore = GetInstanceCreatedCount(QStringLiteral("C_TThreadedNetworkClientTCP"));

    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    EXPECT_FALSE(connector.JoinTheRoom(QString()));
    EXPECT_EQ(connector.m_error, 1);
    EXPECT_EQ(LogCount("ERROR C_TMain::LogToRoom() Connection refused"), 1);
    // Step 5's mutes, then the refusal's.
    EXPECT_EQ(mutes, (QStringList{"micro 1", "speaker 1", "micro 1", "speaker 1"}));
    EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(1)));
    // The failure's, then the controller reset's.
    EXPECT_EQ(Count("C_TChatManager::LeaveMeeting"), 2);
    EXPECT_FALSE(m_main->IsInTable());
    EXPECT_GT(GetInstanceCreatedCount(QStringLiteral("C_TThreadedNetworkClientTCP")), connectionsBefore);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TThreadedNetworkClientTCP")),
              GetInstanceDeletedCount(QStringLiteral("C_TThreadedNetworkClientTCP")));
}

// A folder name from the back end is one plain segment, or nothing is set up: an ERROR
// naming it, 666 and the failure messages, and no folder made anywhere.
TEST_F(C_TRoomConnectorTest, ASessionKeyThatIsNoPlainNameFailsWith666)
{
    const QString sessions = C_TPathManager::GetInstance()->GetSessionsFolder();
    const struct
    {
        const char* sessionKey;
        const char* kind;
    } cases[] = {{"../x", "0"}, {"..", "0"}, {".", "0"}, {"a/b", "0"}, {"a\\b", "0"}, {"", "0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sessionKey);
        ASSERT_TRUE(SetRoom({{"session_key", c.sessionKey}, {"kind", c.kind}}));
        m_gui.m_calls.clear();
        Log();
        m_log.clear();
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_FALSE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_error, 666);
        EXPECT_EQ(LogCount(QStringLiteral("ERROR C_TRoomConnector::Step5_SetupBeforeStartSession() > unusable "
                                          "download folder name \"%1\"")
                               .arg(QString::fromLatin1(c.sessionKey))),
                  1);
        EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(666)));
        EXPECT_EQ(Count("C_TSaveManager::CreateNewSave()"), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(sessions + QStringLiteral("../x")));
    EXPECT_FALSE(QFileInfo::exists(sessions + QStringLiteral("a")));
}

// A room id that is no plain name, for a permanent room joined by code.
TEST_F(C_TRoomConnectorTest, APermanentRoomWithoutAPlainIdFailsWith666)
{
    QJsonObject answer = JoinAnswer(kPackage, QStringLiteral("1"));
    answer.insert("room", QJsonObject{{"name", "Room ../7"}, {"kind", "1"}});
    ASSERT_TRUE(m_backEnd.Script(QStringLiteral("rooms/sessioncodejoin"),
                                 C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"json", answer}}})));
    std::unique_ptr<C_TRoomConnector> connector(C_TRoomConnector::CreateFromCode(QStringLiteral("C7")));
    connector->m_room.m_roomId = QStringLiteral("../7");
    EXPECT_FALSE(connector->JoinTheRoom(QString()));
    EXPECT_EQ(connector->m_error, 666) << connector->m_room.m_kind << " " << connector->m_room.m_roomId.toStdString();
    EXPECT_EQ(LogCount("ERROR C_TRoomConnector::Step5_SetupBeforeStartSession() > unusable download folder name \"../7\""), 1);
}

// Bad join answers: no token, no logical channel, a room kind that is no number.
TEST_F(C_TRoomConnectorTest, BadJoinAnswers)
{
    {
        SCOPED_TRACE("no token");
        QJsonObject answer = JoinAnswer(kPackage);
        answer.remove("token");
        ASSERT_TRUE(m_backEnd.Script(QStringLiteral("rooms/join"),
                                     C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"json", answer}}})));
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_FALSE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_error, 208);
        EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(208)));
    }
    {
        SCOPED_TRACE("no logical port");
        m_gui.m_calls.clear();
        // A join answer's ports add to those of the session record until it is cleared, as
        // the controller's reset clears it.
        C_TNoluBE::Get()->ClearSession();
        QJsonObject answer = JoinAnswer(kPackage);
        answer.insert("logical", QJsonObject{{"ip_address", "127.0.0.1"}, {"port", ""}});
        ASSERT_TRUE(m_backEnd.Script(QStringLiteral("rooms/join"),
                                     C_TBackendPeer::Steps({QJsonObject{{"status", 200}, {"json", answer}}})));
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_FALSE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_error, 1);
        EXPECT_EQ(LogCount("ERROR Can't connect to Gorvane server, please check your internet access."), 1);
        EXPECT_TRUE(JoinMessagesBegin(QStringList{"17(5)"} + Failure(1)));
        EXPECT_TRUE(m_peer.Frames(42).isEmpty());
    }
    {
        SCOPED_TRACE("room kind not a number");
        m_gui.m_calls.clear();
        C_TNoluBE::Get()->ClearSession();
        InstallPackage();
        ASSERT_TRUE(m_backEnd.Script(QStringLiteral("rooms/join"),
                                     C_TBackendPeer::Steps({QJsonObject{{"status", 200},
                                                                        {"json", JoinAnswer(kPackage, "x")}}})));
        C_TRoomConnector connector(Room7(), QString(), QString(), QString());
        EXPECT_TRUE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(connector.m_room.m_kind, 0);
        EXPECT_EQ(static_cast<C_TResourceManager*>(m_main->GetResourceManager())->GetImageProvider()->GetDownloadFolder(),
                  C_TPathManager::GetInstance()->GetSessionsFolder() + QStringLiteral("sk7/"));
    }
}

// The media configuration: the single audio rate for both ends, the file range clamped,
// the defaults for a widget count and a frame rate below 1, voice detection off; then the
// rates applied. The user's copy outside a meeting, the room's in one.
TEST_F(C_TRoomConnectorTest, TheMediaConfigurationGoesToTheOptionsAndTheBandwidthManager)
{
    TestSupport::SetAudioEngine(true);
    QList<bool> vad;
    QObject::connect(m_main->GetAudioManager(), &C_TAudioManager::S_SetVAD, [&](bool on) { vad << on; });
    C_TNoluBE::Get()->ApplyBEConf(QStringLiteral(R"({"audio_min_bitrate":0,"audio_bitrate":64,)"
                                                 R"("file_min_bitrate":2,"file_max_bitrate":40000,)"
                                                 R"("max_video_widget":0,"webcam_fps":0,"disable_vad":1})"),
                                  false);
    C_TNoluBE::Get()->ApplyBEConf(QStringLiteral(R"({"audio_min_bitrate":20,"audio_max_bitrate":40,)"
                                                 R"("max_video_widget":6,"webcam_fps":12,"disable_vad":0})"),
                                  true);
    Log();
    m_log.clear();
    TestSupport::TraceClear();
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    connector.ApplyMediaConf();

    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    EXPECT_EQ(LogCount("LOG1 C_TBandwitdthManager::ConfigureAudioKbps() > m_min_audio_kbps 64 / m_max_audio_kbps 64"), 1)
        << Log().join('\n').toStdString();
    EXPECT_EQ(bandwidth->GetFileMinKbps(), 5);
    EXPECT_EQ(bandwidth->GetFileMaxKbps(), 25000);
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("max_video_widget")), "4");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#35#")), "30");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#52#")), "0");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("ROTATE_WEBCAM_180")), "false");
    EXPECT_EQ(vad, QList<bool>{false});
    EXPECT_EQ(Count("C_TBandwitdthManager::ApplyKbps"), 1);

    // In a meeting: the room's copy.
    m_main->SetInTable(true);
    connector.ApplyMediaConf();
    EXPECT_EQ(bandwidth->GetAudioMinKbps(), 20);
    EXPECT_EQ(bandwidth->GetAudioMaxKbps(), 40);
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("max_video_widget")), "6");
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("#35#")), "12");
    EXPECT_EQ(vad, QList<bool>{false});
}

// The controller's drivers build the connector with the new arguments and join for real.
TEST_F(C_TRoomConnectorTest, TheControllerJoinsARoomThroughItsPendingJoin)
{
    s_TRoomInfo room = Room7();
    m_main->SetRoomToJoin(room, kPackage, QString());
    m_main->ProcessPendingJoins();
    EXPECT_EQ(Count(QStringLiteral("C_TRoomConnector::C_TRoomConnector(7,%1,)").arg(kPackage)), 1);
    ASSERT_NE(m_main->GetRoomConnector(), nullptr);
    EXPECT_EQ(m_main->GetRoomConnector()->m_error, 0);
    EXPECT_EQ(Values(TGuiMessage::CORE_JOIN_RESULT), QList<qint64>{0});
    const QList<QJsonObject> joins = m_backEnd.Requests(QStringLiteral("rooms/join"));
    ASSERT_EQ(joins.size(), 1);
    EXPECT_EQ(Body(joins[0]).value("room_id").toString(), "7");
    EXPECT_EQ(Body(joins[0]).value("package_key").toString(), kPackage);
}

// A join by code or by link joins once, in step 1, and takes the user's own record of the
// room the answer names.
TEST_F(C_TRoomConnectorTest, CodeAndLinkJoinsJoinInStepOneAndTakeTheUsersRoomRecord)
{
    QString link;
    ASSERT_EQ(C_TNoluBE::Get()->CreateRoomLink(QStringLiteral("7"), QString(), QDateTime::currentDateTime(), true,
                                               QDateTime::currentDateTime().addSecs(3600), link),
              0);
    ASSERT_FALSE(link.isEmpty());
    const struct
    {
        const char* name;
        QString link;
        QString code;
        const char* endpoint;
    } cases[] = {
        {"code", QString(), QStringLiteral("C7"), "rooms/sessioncodejoin"},
        {"link", link, QString(), "rooms/linkjoin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (I_TServersManager* servers = I_TServersManager::Get()) servers->DisconnectAll();
        m_main->Reset();
        InstallPackage();
        ASSERT_TRUE(m_backEnd.Reset());
        C_TRoomConnector connector(s_TRoomInfo(), c.link, c.code, QString());
        EXPECT_TRUE(connector.JoinTheRoom(QString()));
        EXPECT_EQ(RoomRequests(), QStringList{QString::fromLatin1(c.endpoint)});
        EXPECT_TRUE(connector.m_joinedInStep1);
        EXPECT_EQ(connector.m_room.m_roomId, "7");
        EXPECT_TRUE(connector.m_room.m_rightRoomOwner);
        EXPECT_EQ(connector.m_packageKey, kPackage);
        EXPECT_EQ(connector.m_sessionKey, "sk7");
    }
}

// A connector whose attempt failed joins when it is run again, as the controller's
// reconnection and its retry run it: each attempt starts without the last one's error.
TEST_F(C_TRoomConnectorTest, AFailedConnectorJoinsWhenRunAgain)
{
    ASSERT_TRUE(StoreDamagedPackage());
    C_TRoomConnector connector(Room7(), QString(), QString(), QString());
    EXPECT_FALSE(connector.JoinTheRoom(QStringLiteral("pw")));
    EXPECT_EQ(connector.m_error, 214);
    ASSERT_TRUE(ClearStore());
    m_gui.m_calls.clear();
    connector.m_reconnecting = true;
    EXPECT_TRUE(connector.JoinTheRoom(connector.m_password));
    EXPECT_EQ(connector.m_error, 0);
    EXPECT_EQ(JoinMessages(), (QStringList{"17(5)", "13(0)"}));
    const QList<QJsonObject> joins = m_backEnd.Requests(QStringLiteral("rooms/join"));
    ASSERT_EQ(joins.size(), 2);
    EXPECT_EQ(Body(joins[1]).value("password").toString(), "pw");
}
