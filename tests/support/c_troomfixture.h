#pragma once
// The described room the room tests and the script tests of "Room" and "User" share: the
// real controller's room and room-server manager, with C_TRoomTestChannels in place of the
// room servers, ann (0x1a2b) as the local user and bob (0x2c3d) beside her. Made after the
// controller's Init; the messages sent are read from the channels' recording sequencers.
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "c_troomtestchannels.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "tconcretemanagers.h"
#include "testsupport.h"
#include "tevent.h"

#include <QStringList>
#include <QVector>

#include <memory>

namespace RoomFixture {
inline constexpr quint64 kAnn = 0x1a2b;  // the local user
inline constexpr quint64 kBob = 0x2c3d;
inline constexpr quint64 kCarl = 0x3c;
}  // namespace RoomFixture

class C_TRoomFixture
{
public:
    // The channels for the local user, and no room-record request at the next description.
    // False without the controller's room or room-server manager.
    bool MakeRoom(quint64 localUser = RoomFixture::kAnn, int localSlot = 0)
    {
        m_servers = ConcreteServersManager();
        m_room = C_TMain::Get() ? C_TMain::Get()->GetRoom() : nullptr;
        if (!m_servers || !m_room) return false;
        C_TRoomProbe::SkipRoomInfo(*m_room);
        m_channels = std::make_unique<C_TRoomTestChannels>(m_servers, localUser, localSlot);
        return true;
    }
    void ReleaseRoom() { m_channels.reset(); }

    void Describe(quint16 maxUser, QVector<quint8> occupied, quint64 owner = RoomFixture::kAnn,
                  QVector<quint8> reserved = {}, quint64 viewFollow = 0)
    {
        S_TSessionDescription d;
        d.m_roomId = 7;
        d.owner_id = owner;
        d.max_user = maxUser;
        d.nb_user = quint16(occupied.size());
        d.duration = 3600;
        d.m_viewFollowId = viewFollow;
        d.m_occupiedSlots = occupied;
        d.m_reservedSlots = reserved;
        m_servers->OnSessionDescription(&d);
    }

    void Enter(quint64 id, const QString& name, quint8 slot, bool bot = false, bool device = false)
    {
        S_TNewUserDescription u;
        u.m_user_ids = id;
        u.name = name;
        u.contact = QStringLiteral("CR-") + name;
        u.slot = slot;
        u.m_user_bot = bot;
        u.m_user_is_device = device;
        m_servers->OnNewUserDescription(&u);
    }

    void Rights(quint8 slot, bool master, bool mic = true)
    {
        S_TUserRights r;
        r.slot = slot;
        r.m_user_isMaster = master;
        r.m_allowMic = mic;
        r.m_allowSpeaker = r.m_allowCam = r.m_allowChat = r.m_allowHand = r.m_allowAvatar = true;
        m_room->UserRights(&r);
    }

    void Informations(quint8 slot, quint8 actionZone, quint8 videoShow = 1, quint8 videoReceive = 1)
    {
        S_TUserInformations i;
        i.slot = slot;
        i.m_user_talkZone = 1;
        i.m_user_listenZone = 1;
        i.m_user_actionZone = actionZone;
        i.m_user_videoShowZone = videoShow;
        i.m_user_videoReceiveZone = videoReceive;
        m_servers->OnUserInformations(&i);
    }

    // Ann (owner and master) at slot 0, Bob at slot 1, in a room of 10.
    void AnnAndBob()
    {
        Describe(10, {0, 1});
        Enter(RoomFixture::kAnn, QStringLiteral("ann"), 0);
        Enter(RoomFixture::kBob, QStringLiteral("bob"), 1);
        Rights(0, true);
    }

    // The events of that type posted since the last ForgetPosted.
    QList<TEvent> Posted(int type) const
    {
        QList<TEvent> out;
        for (const TEvent& e : C_TMain::Get()->GetEventManager()->GetPosted().mid(m_postedBase))
            if (e.m_type == type) out << e;
        return out;
    }
    void ForgetPosted() { m_postedBase = C_TMain::Get()->GetEventManager()->GetPosted().size(); }

    static QStringList BackEndLogs() { return TestSupport::Trace().filter(QStringLiteral("C_TNoluBE::LogInfo(")); }

    C_TProcotolServerManager* m_servers = nullptr;
    C_TRoom* m_room = nullptr;
    std::unique_ptr<C_TRoomTestChannels> m_channels;
    int m_postedBase = 0;
};
