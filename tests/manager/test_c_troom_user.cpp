// The room's user objects: the values of a new one, the setters' marks and their side
// effects (the back end's usage log, the zone log line, the local user's audio and webcam
// rights), with the real controller.
#include "taudioengine.h"
#include "c_olkuser.h"
#include "c_taudiomanager.h"
#include "c_tcontrollertest.h"
#include "c_troomtestchannels.h"
#include "tconcretemanagers.h"

#include <memory>

// Checks how a room user object reacts to its setters, inside a running controller with room
// channels opened for local user 0x1a2b. Setup empties the log and the call trace last, so a case
// reads only what its own calls caused. The cases build user objects directly, call setters, then
// read the change marks, the log, the trace or the audio manager's signals. Marks stay set until a
// case clears them, so the order of calls within a case matters.
class RoomUser : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        // The second argument is the local user's ID: a user object given 0x1a2b answers true to
        // IsMe(), one given 0x2c3d does not.
        m_channels = std::make_unique<C_TRoomTestChannels>(ConcreteServersManager(), 0x1a2b, 0);
        TakeLog();
        TestSupport::TraceClear();
    }
    void TearDown() override { m_channels.reset(); }

    std::unique_ptr<C_TRoomTestChannels> m_channels;
};

TEST_F(RoomUser, ANewObject)
{
    C_OLKUser user;
    EXPECT_EQ(user.GetSlot(), -1);
    EXPECT_EQ(user.GetID(), 0u);
    // The zones of all positions come packed in one number, a byte each with position 1 lowest, so
    // 1 means zone 1 at position 1 and nothing elsewhere.
    EXPECT_EQ(user.GetListeningZones(), 1u);
    EXPECT_EQ(user.GetSpeakingZones(), 1u);
    EXPECT_EQ(user.GetVideoShowZone(), 1);
    EXPECT_EQ(user.GetVideoReceiveZone(), 1);
    EXPECT_EQ(user.GetVideoZone(), 1);
    EXPECT_EQ(user.GetActionZone(), 1);
    EXPECT_EQ(user.GetColor(), QColor(255, 255, 255, 255));
    EXPECT_TRUE(user.GetMicEnabled() && user.GetSpeakerEnabled() && user.GetWebcamEnabled() && user.GetChatEnabled() &&
                user.GetHandEnabled() && user.GetAvatarEnabled());
    EXPECT_FALSE(user.IsOwner() || user.IsMaster() || user.IsAnimator() || user.IsBot() || user.IsDevice() ||
                 user.IsGuest() || user.IsExternalGuest());
    EXPECT_EQ(user.GetSpeaking(), 0u);
    EXPECT_FALSE(user.IsSelfChanged() || user.IsRightsChanged() || user.IsSpeakingChanged());
}

TEST_F(RoomUser, MarksOnlyOnAChange)
{
    C_OLKUser user;
    user.SetUserID(0x2c3d);
    EXPECT_EQ(user.GetIDText(), "2c3d");
    EXPECT_FALSE(user.IsMe());

    // "same" repeats the value already held and must leave both marks down; "change" must raise
    // exactly one, the rights mark if "rights" is true, otherwise the self mark.
    struct S_TRow
    {
        const char* name;
        std::function<void()> same;
        std::function<void()> change;
        bool rights;
    };
    // The rows share one user, so their order counts. The show zone row leaves show at 3 and
    // receive at 1; the video zone row therefore first sets both to 3 and clears the mark, so that
    // only its second call is a true repeat.
    const S_TRow rows[] = {
        {"listening zone", [&] { user.SetListeningZone(1, 1); }, [&] { user.SetListeningZone(2, 5); }, false},
        {"speaking zone", [&] { user.SetSpeakingZone(4, 0); }, [&] { user.SetSpeakingZone(4, 9); }, false},
        {"video show zone", [&] { user.SetVideoShowZone(1); }, [&] { user.SetVideoShowZone(3); }, false},
        {"video zone", [&] { user.SetVideoZone(3); user.SetSelfChanged(false); user.SetVideoZone(3); },
         [&] { user.SetVideoZone(4); }, false},
        {"webcam id", [&] { user.SetWebcamID(0); }, [&] { user.SetWebcamID(7); }, false},
        {"animator", [&] { user.SetAnimator(false); }, [&] { user.SetAnimator(true); }, false},
        {"master", [&] { user.SetMaster(false); }, [&] { user.SetMaster(true); }, true},
        {"microphone", [&] { user.SetMicEnabled(true); }, [&] { user.SetMicEnabled(false); }, true},
        {"chat", [&] { user.SetChatEnabled(true); }, [&] { user.SetChatEnabled(false); }, true},
        {"avatar", [&] { user.SetAvatarEnabled(true); }, [&] { user.SetAvatarEnabled(false); }, true},
    };
    for (const S_TRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The previous row's change left a mark up, which would fail this row's first checks.
        user.SetSelfChanged(false);
        user.SetRightsChanged(false);
        row.same();
        EXPECT_FALSE(user.IsSelfChanged());
        EXPECT_FALSE(user.IsRightsChanged());
        row.change();
        EXPECT_EQ(user.IsSelfChanged(), !row.rights);
        EXPECT_EQ(user.IsRightsChanged(), row.rights);
    }
    // Positions outside 1 to 4 change nothing and read 0.
    user.SetSelfChanged(false);
    user.SetListeningZone(0, 8);
    user.SetSpeakingZone(5, 8);
    EXPECT_FALSE(user.IsSelfChanged());
    EXPECT_EQ(user.GetListeningZone(5), 0);
    EXPECT_EQ(user.GetListeningZone(2), 5);
    // Position 4 holds 9 in the top byte and position 1 still holds 1 in the lowest, giving
    // 0x09000001; the refused write to position 5 left no trace.
    EXPECT_EQ(user.GetSpeakingZones(), 0x09000001u);
    // Show and receive zones apart: no single video zone.
    user.SetVideoReceiveZone(2);
    // The last row set both zones to 4; with receive now 2 they differ, and 0 stands for no common
    // zone.
    EXPECT_EQ(user.GetVideoZone(), 0);
}

TEST_F(RoomUser, AnOwnerStaysMaster)
{
    C_OLKUser user;
    user.SetOwner(true);
    user.SetMaster(true);
    // Clears what the two setters above may have marked, so the check below sees only the refused
    // demotion.
    user.SetRightsChanged(false);
    user.SetMaster(false);
    EXPECT_TRUE(user.IsMaster());
    EXPECT_FALSE(user.IsRightsChanged());
}

TEST_F(RoomUser, TheZoneAndHandLogs)
{
    C_OLKUser user;
    user.SetActionZone(3);
    user.SetActionZone(3);
    EXPECT_EQ(TakeLog().filter("C_OLKUser::SetActionZone").size(), 1);
    user.SetActionZone(4);
    EXPECT_TRUE(TakeLog().contains("LOG1 C_OLKUser::SetActionZone > 4"));

    user.SetHandUp(true);
    user.SetHandUp(true);
    user.SetHandUp(false);
    // Only the step from lowered to raised is reported: the repeated raise and the lowering add
    // nothing.
    EXPECT_EQ(TestSupport::Trace().filter("C_TNoluBE::LogInfo("), QStringList{"C_TNoluBE::LogInfo(SCRIPT_USAGE,Hand up,0)"});
}

TEST_F(RoomUser, TheLocalUsersRightsReachTheAudioAndTheWebcam)
{
    C_TAudioManager* audio = m_main->GetAudioManager();
    ASSERT_NE(audio, nullptr);
    QList<bool> mic;
    QList<bool> speaker;
    QObject::connect(audio, &C_TAudioManager::S_SetAllowMic, [&](bool on) { mic << on; });
    QObject::connect(audio, &C_TAudioManager::S_SetAllowSpeaker, [&](bool on) { speaker << on; });
    C_OLKUser me;
    me.SetUserID(0x1a2b);
    C_OLKUser other;
    other.SetUserID(0x2c3d);
    ASSERT_TRUE(me.IsMe());

    // Without an audio engine the signals stay unsent.
    TestSupport::SetAudioEngine(false);
    // Also leaves the right off, so that turning it on below is a real change.
    me.SetMicEnabled(false);
    EXPECT_TRUE(mic.isEmpty());
    TestSupport::SetAudioEngine(true);
    me.SetMicEnabled(true);
    me.SetSpeakerEnabled(false);
    other.SetMicEnabled(false);
    other.SetSpeakerEnabled(false);
    EXPECT_EQ(mic, QList<bool>{true});
    EXPECT_EQ(speaker, QList<bool>{false});
    TestSupport::SetAudioEngine(false);

    // The engine is off again here, yet the call reaches the video manager: unlike the audio
    // signals, the webcam right does not wait for an engine.
    me.SetWebcamEnabled(false);
    other.SetWebcamEnabled(false);
    EXPECT_EQ(TestSupport::Trace().filter("C_TVideoManager::EnableWebcam"), QStringList{"C_TVideoManager::EnableWebcam(false)"});
}
