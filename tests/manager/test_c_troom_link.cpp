// The room's links against the fake back end: the creation request and the link text.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tdeploymentsettings.h"
#include "c_thttp.h"
#include "c_tnolube.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "s_tsessiondescription.h"
#include "tapihostpool.h"
#include "tguimessagecodes.h"

#include <QDateTime>
#include <QJsonObject>
#include <cjson/cJSON.h>

#include <memory>

// Runs the controller against a local peer that plays the back end, so that a case can read the
// requests sent as well as the answer. SetUp points the deployment settings and the API hosts at
// the peer before Start, because the start already sends requests.
class RoomLink : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(m_peer.Start()) << m_peer.ErrorText().toStdString();
        ASSERT_FALSE(m_peer.UseDeploymentCopy(true, QJsonObject{{"web_manager_host", "manager.test:8443"}}).isEmpty());
        // Makes the copied deployment count; its web_manager_host returns in the link text that
        // the first case expects.
        C_TDeploymentSettings::Reload();
        // The start's own requests (versions, upgrade) go to the peer too.
        ResetApiHostsToDefaults();
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        Attach();
        Start();
        // The run's first synchronous reply is spent before the case, on a request of its own.
        C_THttp http;
        s_THttpRequest request(s_THttpRequest::kPost, QStringLiteral("users/exists"),
                               cJSON_Parse(R"({"email":"ann@example.test"})"));
        std::unique_ptr<s_THttpResult> result(http.ExecRequest(request, false, 10000, false));
        ASSERT_TRUE(m_peer.Reset());
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        m_room = m_main->GetRoom();
        C_TRoomProbe::SkipRoomInfo(*m_room);
    }
    // The restore is static and not tied to m_peer, so it is called here to keep the copied
    // deployment from reaching later cases.
    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    // Gives the room its ID as a session description would; CreateLink sends it as room_id.
    void InRoom(quint64 roomId)
    {
        S_TSessionDescription d;
        d.m_roomId = roomId;
        d.max_user = 10;
        m_room->OnSessionDescription(&d);
    }

    C_TBackendPeer m_peer;
    C_TRoom* m_room = nullptr;
};

TEST_F(RoomLink, CreateLinkAsksTheBackEndAndAnswersTheWebManagersLink)
{
    InRoom(7);
    const QString link = m_room->CreateLink(QStringLiteral("2026.12.16 10:00"), 3600, QStringLiteral("c"));
    const QList<QJsonObject> requests = m_peer.Requests(QStringLiteral("rooms/linkcreate"));
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject body = requests[0].value(QStringLiteral("json")).toObject();
    // The begin is local time and the request carries UTC. Converting the expectation too keeps
    // the case valid in any time zone: 10:00 plus 3600 seconds ends at 11:00 local time.
    const QDateTime begin = QDateTime::fromString(QStringLiteral("2026.12.16 10:00"), QStringLiteral("yyyy.MM.dd hh:mm"));
    EXPECT_EQ(body.value("room_id").toString(), "7");
    EXPECT_EQ(body.value("comment").toString(), "c");
    EXPECT_EQ(body.value("begin").toString(), begin.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_EQ(body.value("end").toString(), begin.addSecs(3600).toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // Only the fixed front part is compared, as the rest of the link comes from the peer.
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://manager.test:8443/weblink?link=https://127.0.0.1/link/"))) << link.toStdString();
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).isEmpty());
}

TEST_F(RoomLink, ABackEndErrorGivesNoLinkAndTheCode)
{
    InRoom(999);  // the back end knows no such room
    // The request does go out and is refused, so the caller gets an empty text and the GUI one
    // message with a code.
    EXPECT_EQ(m_room->CreateLink(QStringLiteral("2026.12.16 10:00"), 60, QString()), QString());
    EXPECT_EQ(m_peer.Requests(QStringLiteral("rooms/linkcreate")).size(), 1);
    const QList<C_TRecordingAdminGUI::S_TCall> failed = m_gui.Messages(TGuiMessage::CORE_LINK_FAILED);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_NE(failed[0].value, 0);
    EXPECT_TRUE(failed[0].text.isEmpty());
}

TEST_F(RoomLink, ABeginThatDoesNotParseAsksNothing)
{
    InRoom(7);
    // Dashes instead of dots fail to parse, so neither the peer nor the GUI hears of the call.
    EXPECT_EQ(m_room->CreateLink(QStringLiteral("2026-12-16 10:00"), 60, QString()), QString());
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("rooms/linkcreate")).isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).isEmpty());
}
