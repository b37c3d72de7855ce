#pragma once
// The world of the script-object tests: the event world with the local user 0x1a2b at slot 0
// on a recording channel 0 (status 8: in the table), the room's own user with that id in
// slot 0, and the fixture's subclass Counter (tests/olk/scripts/synch_counter.lua).
#include "../synch/c_tfakechannelslot.h"
#include "c_teventtestworld.h"

#include "c_olkuser.h"
#include "c_tclientsynchitem.h"
#include "c_tpackageprobe.h"
#include "c_troom.h"
#include "tchannels.h"

#include <QFile>

class C_TSynchObjectWorld : public C_TEventTestWorld
{
protected:
    static constexpr quint64 kMe = 0x1a2b;
    static constexpr quint64 kOther = 0x00ff;

    void SetUp() override
    {
        C_TEventTestWorld::SetUp();
        if (HasFatalFailure()) return;
        m_channel.Channel().SetUserID(kMe);
        m_channel.Channel().SetUserSlot(0);
        m_channel.Channel().SetStatusValue(8);
        m_channel.Open();
        C_TRoom* room = m_main->GetRoom();
        ASSERT_NE(room, nullptr);
        room->CreateSelfUser();
        room->GetUserBySlot(0)->SetUserID(kMe);
        QFile fixture(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/synch_counter.lua"));
        ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
        ASSERT_EQ(Run(fixture.readAll()), QString());
        m_channel.Channel().ClearSent();
        TakeEvents();
        Log();
    }
    void TearDown() override
    {
        Started(false);
        C_TEventTestWorld::TearDown();
    }
    static void Started(bool on)
    {
        if (C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage()) C_TPackageProbe::SetStarted(*package, on);
    }
    // The types of the messages sent on channel 0 since the last call.
    QList<quint16> TakeSent()
    {
        const QList<quint16> types = m_channel.Channel().SentTypes();
        m_channel.Channel().ClearSent();
        return types;
    }
    // The object a script value designates, through the item it answers with GetID.
    C_TItem* ItemOf(const QByteArray& expression)
    {
        const quint32 id = Eval(expression + ":GetID()").toUInt();
        return id && m_manager->ItemExists(id) ? m_manager->GetTableItem(id) : nullptr;
    }
    // One update step of the event manager: the queued events are delivered.
    void Step() { Events()->Update(); }

    C_TFakeChannelSlot m_channel{TChannel::kLogical};
};
