#pragma once
// The script tests of "Room" and "User": a script host on the controller, with the described
// room of the room tests (ann local, owner and master, at slot 0; bob at slot 1) and the
// room reached from scripts as "room" (the native Test.Room()).
#include "c_tluabridgetest.h"
#include "c_troomfixture.h"

namespace OlkRoomTest {

// [] -> [the controller's room]
inline C_TRoom* ControllerRoom()
{
    return C_TMain::Get() ? C_TMain::Get()->GetRoom() : nullptr;
}

class C_TOlkRoomTest : public C_TLuaBridgeTest, protected C_TRoomFixture
{
protected:
    void SetUp() override { SetUpAs(RoomFixture::kAnn, 0); }
    void SetUpAs(quint64 local, int slot)
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();
        OLK::setFunction("Test::Room", &ControllerRoom);
        ASSERT_TRUE(MakeRoom(local, slot));
        ASSERT_TRUE(InitWith("function TInitLocal() end"));
        AnnAndBob();
        ASSERT_EQ(Run("room = OLK.Test.Room()"), QString());
        Forget();
    }
    void TearDown() override
    {
        ReleaseRoom();
        C_TLuaBridgeTest::TearDown();
    }
    void Forget()
    {
        m_channels->Clear();
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        ForgetPosted();
        TakeBridgeLog();
    }
    // The messages of that type on each of the channels 0, 1, 2 and 4.
    QList<int> Counts(quint16 type) const
    {
        QList<int> counts;
        for (int c : C_TRoomTestChannels::kChannels) counts << m_channels->Sequencer(c)->Sent(type).size();
        return counts;
    }
};

}  // namespace OlkRoomTest
