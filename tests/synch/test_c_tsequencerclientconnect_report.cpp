// The handshake's refusals and session ends as the back end hears of them: each table sends
// the disconnection report once, with the text of the reason that ended it.
#include "c_tfakechannel.h"

#include "c_tbackendpeer.h"
#include "c_tfilesequencerclient.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpackagemanager.h"
#include "c_trecordingadmingui.h"
#include "tcontrollerreset.h"
#include "c_ttestanswers.h"
#include "i_tpackagemanager.h"
#include "s_tserverconnect.h"
#include "s_tsessionconnect.h"
#include "s_tsessiondisconnect.h"
#include "tapihostpool.h"
#include "testsupport.h"
#include "tscriptbundles.h"

#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray ServerConnectFrame(int status)
{
    S_TServerConnect message;
    message.m_senderId = 0x7A1000000001ULL;
    message.m_error_id = static_cast<quint8>(status);
    return S_TMessage::ToByte(&message);
}

QByteArray SessionDisconnect(quint32 info)
{
    S_TSessionDisconnect message;
    message.session_id = 44;
    message.m_info = info;
    return S_TMessage::ToByte(&message);
}

QByteArray SessionConnectError(int error)
{
    S_TSessionConnect message;
    message.session_id = 44;
    message.error_id = static_cast<quint8>(error);
    return S_TMessage::ToByte(&message);
}

class DisconnectionReport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_main = C_TMain::Create();
        m_main->Init();
        m_main->AttachGUI(&m_gui);
        ASSERT_TRUE(m_peer.Start()) << m_peer.ErrorText().toStdString();
        ASSERT_FALSE(m_peer.UseDeploymentCopy().isEmpty());
        ResetApiHostsToDefaults();
        ASSERT_TRUE(SetApiHosts({m_peer.Host()}));
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        TestSupport::TakeLogLines();
    }

    void TearDown() override { C_TBackendPeer::RestoreDeployment(); }

    // The report texts the back end received, in arrival order.
    QStringList Reports()
    {
        QStringList values;
        for (const QJsonObject& r : m_peer.Requests(QStringLiteral("logs/disconnectlog")))
            values << r.value(QStringLiteral("json")).toObject().value(QStringLiteral("value")).toString();
        return values;
    }

    // First: the controller ends after the window stand-in it holds has gone.
    TestSupport::S_TControllerScope m_controllerScope;
    C_TMain* m_main = nullptr;
    C_TRecordingAdminGUI m_gui;
    C_TBackendPeer m_peer;
};

TEST_F(DisconnectionReport, EachEndingTableReportsItsReasonTextOnce)
{
    const struct {
        const char* name;
        bool logical;
        QByteArray bytes;
        int reason;
        const char* report;  // empty: none sent
    } cases[] = {
        {"room full", false, ServerConnectFrame(1), 7, "RoomFull"},
        {"room closed", true, ServerConnectFrame(99), 8, "RoomClose"},
        {"too many sessions", true, ServerConnectFrame(13), 11, "CannotConnectMaxSession"},
        {"no valid session", true, ServerConnectFrame(8), 9, "CannotConnect"},
        {"unknown status", false, ServerConnectFrame(77), 9, "CannotConnect"},
        {"banned", true, ServerConnectFrame(4), 12, ""},
        {"session time over", true, SessionDisconnect(16), 6, "SessionTimeOver"},
        {"kicked", true, SessionDisconnect(4), 3, "KickByOwner"},
        {"ended by the owner", true, SessionDisconnect(0), 2, "EndByOwner"},
        {"file channel's room full", false, SessionConnectError(1), 7, "RoomFull"},
    };
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh table: the controller's reset hands out the one report again.
        m_main->Reset();
        TestSupport::InstallTestScriptBundle();  // "Main" starts for real
        I_TPackageManager::Get()->Load(QStringLiteral("Main"));
        ASSERT_TRUE(m_main->GetGraceFlag());
        C_TFakeChannel channel;
        channel.SetStatusValue(8);
        std::unique_ptr<I_TSequencerClient> client;
        if (c.logical)
            client = std::make_unique<C_TLogicalSequencerClient>(&channel);
        else
            client = std::make_unique<C_TFileSequencerClient>(&channel);

        channel.Queue(c.bytes);
        client->UpdateFrame(true);
        EXPECT_EQ(m_main->GetPendingEndReason(), c.reason);
        EXPECT_FALSE(m_main->GetGraceFlag());
        // A second failure in the same table changes the reason and reports nothing.
        channel.Queue(ServerConnectFrame(99));
        client->UpdateFrame(true);
        EXPECT_EQ(m_main->GetPendingEndReason(), 8);

        if (*c.report) expected << QString::fromLatin1(c.report);
        // The report is asynchronous: wait for those expected so far. One sent where none
        // was due shows in the list below, as a wrong text or one too many.
        m_peer.WaitForRequests(QStringLiteral("logs/disconnectlog"), expected.size());
        EXPECT_EQ(Reports(), expected);
    }
    EXPECT_EQ(Reports(), expected);
}

}  // namespace
