// ctest: one process per case
// The room's start on a video-conference device, seen by the room-server peer: what the local
// user's self changes carry when they reach the table.
#include "c_olkuser.h"
#include "c_tmain.h"
#include "c_tmainsessionprobe.h"
#include "c_troom.h"
#include "c_troomserverfixture.h"
#include "c_troomserverpeer.h"
#include "s_tclientselfchangeinfo.h"
#include "tchannels.h"

#include <QJsonObject>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class RoomVisioStart : public C_TRoomServerFixture
{
protected:
    // Joins the peer's table as its creator, starts the room with the device flag as given,
    // and returns the logical channel's self changes the peer received up to a marker change
    // sent after the start (frames of one connection arrive in order, so none can follow).
    QList<QJsonObject> StartAndCollect(bool device)
    {
        C_TMainSessionProbe::SetVisioDevice(*m_main, device);
        m_main->SetVisioMode();
        if (!StartPeer() || !m_servers->ConnectAll(false) || !m_servers->Authenticate(QStringLiteral("token-of-a")))
            return {};
        C_TRoom* room = m_main->GetRoom();
        if (!room) {
            ADD_FAILURE() << "no room";
            return {};
        }
        if (!Tick([&] { return m_servers->AreAllInTable() && !m_servers->IsFirstDescription() && room->GetMe(); })) {
            ADD_FAILURE() << "never seated at the peer's table";
            return {};
        }
        room->Start();
        C_OLKUser* me = room->GetMe();
        const quint8 marker = me->GetActionZone() == kMarkerZone ? kMarkerZone + 1 : kMarkerZone;
        me->SetActionZone(marker);
        room->Update();
        const auto isMarker = [&](const QJsonObject& frame) {
            return frame.value("fields").toObject().value("actionZone").toInt() == marker;
        };
        QList<QJsonObject> frames;
        const bool seen = Tick([&] {
            frames = m_peer.Frames(S_TClientSelfChangeInfo::kType, TChannel::kLogical);
            return std::any_of(frames.begin(), frames.end(), isMarker);
        });
        if (!seen) ADD_FAILURE() << "the marker change never reached the peer";
        return frames;
    }

    static int AnimatorFrames(const QList<QJsonObject>& frames)
    {
        int count = 0;
        for (const QJsonObject& frame : frames)
            if (frame.value("fields").toObject().value("animator").toBool()) ++count;
        return count;
    }

    static constexpr quint8 kMarkerZone = 3;
};

}  // namespace

// The device leads its table: the start's own update sends the animator bit, before anything
// else the user changes, and the later changes keep it.
TEST_F(RoomVisioStart, ADeviceInVisioModeSendsTheAnimatorBitFromItsStart)
{
    const QList<QJsonObject> frames = StartAndCollect(true);
    ASSERT_GE(frames.size(), 2);
    EXPECT_TRUE(frames.front().value("fields").toObject().value("animator").toBool());
    EXPECT_EQ(AnimatorFrames(frames), frames.size());
    EXPECT_TRUE(m_main->GetRoom()->GetMe()->IsAnimator());
    C_TMainSessionProbe::SetVisioDevice(*m_main, false);
}

// Visio mode alone makes no device: the user never becomes animator.
TEST_F(RoomVisioStart, WithoutTheDeviceFlagTheAnimatorBitIsNeverSent)
{
    const QList<QJsonObject> frames = StartAndCollect(false);
    ASSERT_FALSE(frames.isEmpty());
    EXPECT_EQ(AnimatorFrames(frames), 0);
    EXPECT_FALSE(m_main->GetRoom()->GetMe()->IsAnimator());
}
