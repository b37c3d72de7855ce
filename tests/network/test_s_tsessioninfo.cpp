/*
 * Checks how C_TNoluBE turns the answer to a room join into session data. ParseJoinAnswer reads
 * the token, keys and room values, then takes a host and a port text for each of the six channels.
 * ReadChannelAddress may swap that pair for a configured redirection, and ParsePortList turns the
 * port text into numbers, filtered by the allowed and forced ports. Ports are appended, so results
 * build up over calls until ClearSession empties them. Settings such as redirections have to be in
 * place before the answer is parsed.
 */
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "s_tsessioninfo.h"
#include "tjsonutils.h"
#include "tcontrollerreset.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <memory>

namespace {
using Tree = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
using Ports = QList<quint16>;

// The returned pointer keeps ownership. Parsing an answer only borrows the tree, so the same
// answer can be parsed several times.
Tree ParseSessionInfo(const char* text)
{
    return Tree(cJSON_Parse(text), &cJSON_Delete);
}

// Every channel has its own address and ports, so a value that lands in the wrong channel is
// noticed. Counts and ports are given as text, and the audio channel carries two ports joined by
// "@".
const char* const kJoinAnswer = R"({
    "token":"st-1","cryptkey":"ck-1",
    "session":{"key":"SK","code":"SC","guests":"3","owner_id":"o42","package_key":"SPK"},
    "room":{"name":"Blue room","kind":"5"},
    "logical":{"ip_address":"10.0.0.1","port":"4000"},
    "audio":{"ip_address":"10.0.0.2","port":"4001@4002"},
    "video":{"ip_address":"10.0.0.3","port":"4003"},
    "application":{"ip_address":"10.0.0.4","port":"4004"},
    "file":{"ip_address":"10.0.0.5","port":"4005"},
    "contact":{"ip_address":"10.0.0.6","port":"4006"}})";
}  // namespace

// No picture cache is set up here, since these tests parse no user lists. The backend is created
// anew for each test, so no ports or redirections carry over from one test to the next.
class S_TSessionInfoTest : public ::testing::Test
{
protected:
    S_TSessionInfoTest() { TestSupport::MarkHome(); }
    ~S_TSessionInfoTest() override { TestSupport::EndController(); }
    void SetUp() override
    {
        C_TPathManager::Create()->Init();
        m_be = C_TNoluBE::Create();
    }
    void TearDown() override { C_TNoluBE::Destroy(); }

    C_TNoluBE* m_be = nullptr;
};

// Allowed ports found in the text win and keep the order of the text: {8080, 80} gives 80, 8080.
// If none is found, a forced port other than 0 is used alone, even for unreadable text. With
// neither, all ports of the text are taken, duplicates included. Numbers are cut to 16 bits: 70000
// becomes 70000 - 65536 = 4464, -1 becomes 65535, and 65536 becomes 0, which is dropped like a
// plain 0. "82x" is not a number and is dropped.
TEST_F(S_TSessionInfoTest, PortListFollowsTheAllowedAndForcedPorts)
{
    const struct
    {
        const char* text;
        Ports allowed;
        int forced;
        Ports appended;
    } cases[] = {
        {"80@443@8080", {443}, 0, {443}},
        {"80@443@8080", {21}, 0, {80, 443, 8080}},
        {"80@443@8080", {21}, 9000, {9000}},
        {"80@443@8080", {443}, 9000, {443}},
        {"80@443@8080", {8080, 80}, 0, {80, 8080}},
        {"0@65536@70000", {}, 0, {4464}},
        {"abc", {}, 0, {}},
        {"", {}, 0, {}},
        {"abc", {}, 9000, {9000}},
        {"@@", {443}, 0, {}},
        {"-1@82x", {}, 0, {65535}},
        {"443@443", {}, 0, {443, 443}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_be->SetAllowedPorts(c.allowed);
        m_be->SetForcedServerPort(c.forced);
        // The 7 is already in the list, so the result shows that ports are added behind existing
        // ones and do not replace them.
        Ports target{7};
        m_be->ParsePortList(QString::fromUtf8(c.text), target);
        EXPECT_EQ(target, Ports{7} + c.appended);
    }
}

// The advertised list gathers ports over all calls, without duplicates and before the allowed
// ports are applied. The target list is filtered: the first text contains 443 and adds just that,
// while the second has no allowed port and adds all four of its entries, 9000 twice. The third
// text has no usable port and adds nothing to either list.
TEST_F(S_TSessionInfoTest, AdvertisedPortsKeepEachPortOnceWhateverIsAppended)
{
    m_be->SetAllowedPorts({443});
    Ports target;
    m_be->ParsePortList(QStringLiteral("80@443@8080"), target);
    m_be->ParsePortList(QStringLiteral("8080@9000@80@9000"), target);
    m_be->ParsePortList(QStringLiteral("0@abc"), target);
    EXPECT_EQ(m_be->GetAdvertisedPorts(), Ports({80, 443, 8080, 9000}));
    EXPECT_EQ(target, Ports({443, 8080, 9000, 80, 9000}));
}

TEST_F(S_TSessionInfoTest, RedirectionNeedsExactlyOneColon)
{
    // The answer is looked up as a flat table here: the channel prefix "_audio_" followed by
    // "ip_address" or "port" forms the key.
    const QHash<QString, QString> hash{{"_audio_ip_address", "127.0.0.1"}, {"_audio_port", "80@443@8080"}};
    const struct
    {
        const char* value;
        // A replacement is used only if splitting it at the colon gives exactly two parts;
        // otherwise the original address stays. A lone ":" passes that test with two empty parts,
        // so it blanks both host and ports.
        const char* host;
        const char* ports;
    } cases[] = {
        {"127.0.0.2:9000", "127.0.0.2", "9000"},
        {"x", "127.0.0.1", "80@443@8080"},
        {"a:b:c", "127.0.0.1", "80@443@8080"},
        {":", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        m_be->SetRedirections({{"127.0.0.1:80@443@8080", QString::fromUtf8(c.value)}});
        QString host;
        QString ports;
        m_be->ReadChannelAddress(hash, QStringLiteral("_audio_"), host, ports);
        EXPECT_EQ(host, c.host);
        EXPECT_EQ(ports, c.ports);
    }
    // The key is host and port text together: the host alone matches nothing.
    m_be->SetRedirections({{"127.0.0.1", "127.0.0.2:9000"}});
    QString host;
    QString ports;
    // The new table replaced the old one as a whole. If the ":" entry of the last case had
    // survived, the host would be empty here.
    m_be->ReadChannelAddress(hash, QStringLiteral("_audio_"), host, ports);
    EXPECT_EQ(host, "127.0.0.1");
    // A missing channel reads as empty.
    m_be->ReadChannelAddress(hash, QStringLiteral("_video_"), host, ports);
    // Both variables still held the audio values, so the call has to write its results even when
    // the channel is not found.
    EXPECT_TRUE(host.isEmpty());
    EXPECT_TRUE(ports.isEmpty());
}

// Some values are handed back through the arguments and the rest are kept in the backend; the
// session key goes both ways. The package key is the one from the session object. The room kind
// starts at -1 so that a value left unset cannot pass for one that was read.
TEST_F(S_TSessionInfoTest, JoinAnswerFillsTheSessionAndTheSixChannels)
{
    Tree answer = ParseSessionInfo(kJoinAnswer);
    QString packageKey, roomName, sessionKey;
    qint32 roomKind = -1;
    m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
    EXPECT_EQ(packageKey, "SPK");
    EXPECT_EQ(roomName, "Blue room");
    EXPECT_EQ(roomKind, 5);
    EXPECT_EQ(sessionKey, "SK");
    EXPECT_EQ(m_be->GetSessionToken(), "st-1");
    EXPECT_EQ(m_be->GetSessionKey(), "SK");
    EXPECT_EQ(m_be->GetSessionCode(), "SC");
    EXPECT_EQ(m_be->GetSessionCryptKey(), "ck-1");
    EXPECT_EQ(m_be->GetNumberOfGuests(), 3);

    const s_TSessionInfo info = m_be->GetSessionInfo();
    EXPECT_EQ(info.m_ownerId, "o42");
    EXPECT_TRUE(info.m_ownerName.isEmpty());
    EXPECT_EQ(info.m_logicalHost, "10.0.0.1");
    EXPECT_EQ(info.m_logicalPorts, Ports({4000}));
    EXPECT_EQ(info.m_audioHost, "10.0.0.2");
    EXPECT_EQ(info.m_audioPorts, Ports({4001, 4002}));
    EXPECT_EQ(info.m_videoHost, "10.0.0.3");
    EXPECT_EQ(info.m_videoPorts, Ports({4003}));
    EXPECT_EQ(info.m_applicationHost, "10.0.0.4");
    EXPECT_EQ(info.m_applicationPorts, Ports({4004}));
    EXPECT_EQ(info.m_fileHost, "10.0.0.5");
    EXPECT_EQ(info.m_filePorts, Ports({4005}));
    EXPECT_EQ(info.m_contactHost, "10.0.0.6");
    EXPECT_EQ(info.m_contactPorts, Ports({4006}));
    // No allowed ports are set in this test, so every channel keeps all its ports. The order shows
    // the channels being read as logical, audio, video, application, file, contact.
    EXPECT_EQ(m_be->GetAdvertisedPorts(), Ports({4000, 4001, 4002, 4003, 4004, 4005, 4006}));
}

// A second answer overwrites the host but appends to the ports, giving 4000 twice. ClearSession
// between two joins is what keeps the lists from growing.
TEST_F(S_TSessionInfoTest, SecondJoinAppendsPortsUntilTheSessionIsCleared)
{
    Tree answer = ParseSessionInfo(kJoinAnswer);
    QString packageKey, roomName, sessionKey;
    qint32 roomKind = 0;
    m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
    m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
    EXPECT_EQ(m_be->GetSessionInfo().m_logicalPorts, Ports({4000, 4000}));
    EXPECT_EQ(m_be->GetSessionInfo().m_logicalHost, "10.0.0.1");

    // Gives the joined room and the meeting package key a value first; neither comes from the
    // answer, so the checks after clearing would otherwise prove nothing.
    m_be->SetJoinedRoomId(QStringLiteral("7"));
    m_be->SetMeetingPackageKey(QStringLiteral("MPK"));
    m_be->ClearSession();
    EXPECT_TRUE(m_be->GetSessionToken().isEmpty());
    EXPECT_TRUE(m_be->GetJoinedRoomId().isEmpty());
    EXPECT_TRUE(m_be->GetMeetingPackageKey().isEmpty());
    EXPECT_EQ(m_be->GetNumberOfGuests(), 0);
    const s_TSessionInfo cleared = m_be->GetSessionInfo();
    EXPECT_TRUE(cleared.m_logicalHost.isEmpty());
    EXPECT_TRUE(cleared.m_logicalPorts.isEmpty());
    EXPECT_TRUE(cleared.m_ownerId.isEmpty());

    m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
    EXPECT_EQ(m_be->GetSessionInfo().m_logicalPorts, Ports({4000}));
}

// A session given as text or a room given as an array is treated as if it were missing, and the
// other keys are still read. Text that is not a number gives 0.
TEST_F(S_TSessionInfoTest, JoinAnswerWithMissingOrOddKeys)
{
    const struct
    {
        const char* json;
        qint32 guests;
        qint32 kind;
    } cases[] = {
        {"{}", 0, 0},
        {"null", 0, 0},
        {R"({"session":{"guests":"many"},"room":{"kind":"x"},"logical":{"ip_address":"h"}})", 0, 0},
        {R"({"session":"flat","room":[1],"logical":{"port":"80"}})", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // Starts each case without ports or hosts from the one before, since ports are appended.
        m_be->ClearSession();
        Tree answer = ParseSessionInfo(c.json);
        // The stale values must be overwritten even when the answer lacks the keys, so a caller
        // cannot go on with data from an earlier join.
        QString packageKey = "old", roomName = "old", sessionKey = "old";
        qint32 roomKind = -1;
        m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
        EXPECT_TRUE(m_be->GetSessionToken().isEmpty());
        EXPECT_EQ(m_be->GetNumberOfGuests(), c.guests);
        EXPECT_EQ(roomKind, c.kind);
        EXPECT_TRUE(packageKey.isEmpty());
        EXPECT_TRUE(roomName.isEmpty());
        EXPECT_TRUE(sessionKey.isEmpty());
        const s_TSessionInfo info = m_be->GetSessionInfo();
        EXPECT_TRUE(info.m_audioHost.isEmpty());
        EXPECT_TRUE(info.m_audioPorts.isEmpty());
    }
    // A host without a port text gets no ports, and a port text without a host keeps its ports.
    const s_TSessionInfo last = m_be->GetSessionInfo();
    // Just the last case is visible here. The host "h" belonged to the case before it and went
    // away with ClearSession.
    EXPECT_TRUE(last.m_logicalHost.isEmpty());
    EXPECT_EQ(last.m_logicalPorts, Ports({80}));
}

// The redirection is applied before the ports are parsed, so 4001 and 4002 do not even reach the
// advertised list. The room configuration arrives as JSON text inside a JSON string and goes
// through the same rules as ApplyBEConf for a room.
TEST_F(S_TSessionInfoTest, JoinAnswerAppliesRedirectionsAndTheRoomConfiguration)
{
    m_be->SetRedirections({{"10.0.0.2:4001@4002", "127.0.0.2:9000"}});
    // The user record must be filled before the join, because the room record is built from it at
    // that moment: the 6 is inherited, and only the frame rate is replaced by 15.
    m_be->ApplyBEConf(QStringLiteral(R"({"webcam_fps":20,"max_video_widget":6})"), false);
    Tree answer = ParseSessionInfo(R"({"token":"t","audio":{"ip_address":"10.0.0.2","port":"4001@4002"},
                            "room":{"r_conf":"{\"webcam_fps\":15}"}})");
    QString packageKey, roomName, sessionKey;
    qint32 roomKind = 0;
    m_be->ParseJoinAnswer(answer.get(), packageKey, roomName, roomKind, sessionKey);
    EXPECT_EQ(m_be->GetSessionInfo().m_audioHost, "127.0.0.2");
    EXPECT_EQ(m_be->GetSessionInfo().m_audioPorts, Ports({9000}));
    EXPECT_EQ(m_be->GetAdvertisedPorts(), Ports({9000}));
    EXPECT_EQ(m_be->GetRoomBEConf().m_webcamFps, 15);
    EXPECT_EQ(m_be->GetRoomBEConf().m_maxVideoWidget, 6);
    EXPECT_EQ(m_be->GetUserBEConf().m_webcamFps, 20);
}
