// The script class "User": a script's own object and the room's users on the described room
// (ann local, owner and master; bob beside her): the values of a new object, the zones and
// marks, the speaking rule on the room's table, who hears whom, the microphone handed over,
// the private chat, the menu and the system message, and the picture ids.
#include "c_olkuser.h"
#include "c_tolkroomtest.h"
#include "c_tmainsessionprobe.h"
#include "c_tpanelhost.h"
#include "c_tresourceimage.h"
#include "c_tresourcemanager.h"
#include "c_tresourcemanagerprobe.h"
#include "c_tvaluestestnatives.h"
#include "s_tclientselfchangeinfo.h"
#include "s_tdispatchmessage.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

namespace OlkRoomTest {

using namespace RoomFixture;

// Drives the script class "User" through short Lua snippets and checks what reaches the room, the
// posted events, the bridge log and the channels. Run executes a snippet and answers the error
// text, empty on success; Eval answers an expression's value as text. The room cases share the
// script globals ann and bob, so what one snippet sets is there for the next. Where a case counts
// events or log entries, it first clears what earlier steps left. The last test uses a bare script
// harness instead of the room and checks that no error, stack slot or object is left over.
class C_TOlkUserTest : public C_TOlkRoomTest
{
protected:
    void SetUp() override
    {
        C_TOlkRoomTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so without this check the
        // snippet below would run on a half-made room.
        if (HasFatalFailure()) return;
        // Both names are set without "local", so they outlive this snippet and every later Run and
        // Eval of the case can use them.
        ASSERT_EQ(Run("ann = room:GetUserBySlot(0); bob = room:GetUserBySlot(1)"), QString());
    }
};

TEST_F(C_TOlkUserTest, AScriptsOwnObject)
{
    ASSERT_EQ(Run("u = OLK.User()"), QString());
    // Lua's ".." joins the numbers into one text: "1000" means zone 1 holds 1 and zones 2 to 4
    // hold 0. Indexes 0 and 5 lie outside the four zones and answer 0 instead of raising. The
    // "and" chain is "true" only if no getter in it answers false or nil. These rows must run
    // before the setters below.
    const struct
    {
        const char* expression;
        const char* value;
    } rows[] = {
        {"u:GetSlot()", "-1"},
        {"u:GetVideoZone()", "1"},
        {"u:GetListeningZone(1) .. u:GetListeningZone(2) .. u:GetListeningZone(3) .. u:GetListeningZone(4)", "1000"},
        {"u:GetSpeakingZone(1) .. u:GetSpeakingZone(2) .. u:GetSpeakingZone(3) .. u:GetSpeakingZone(4)", "1000"},
        {"u:GetListeningZone(0) .. u:GetListeningZone(5)", "00"},
        {"u:GetMicEnabled() and u:GeSpeakerEnabled() and u:GetWebcamEnabled() and u:GetChatEnabled()"
         " and u:GetHandEnabled() and u:GetAvatarEnabled()", "true"},
        {"u:IsOwner() or u:IsMaster() or u:IsAnimator() or u:GetHandUp() or u:IsExternalGuest()", "false"},
        {"u:GetAvatarResID() .. u:GetWebcamResID()", "00"},
        {"u:GetID()", ""},
        {"u:GetSpeaking()", "0"},
    };
    for (const auto& row : rows) EXPECT_EQ(Eval(row.expression), QString::fromUtf8(row.value)) << row.expression;

    // None of these calls raises, yet none leaves a trace in the getters: zone index 5 is out of
    // range, and no 3, ff or 4 shows in the joined result, where the leading 1 is the untouched
    // first zone.
    ASSERT_EQ(Run("u:SetListeningZone(5, 3); u:SetRights(3); u:SetID('ff'); u:SetAvatarResID(4)"), QString());
    EXPECT_EQ(Eval("u:GetListeningZone(1) .. u:GetRights() .. u:GetID() .. u:GetAvatarResID()"), "100");
    // The two setters have different effects on one getter: after SetVideoShowZone(2) the video
    // zone reads 0, while SetVideoZone(2) makes it read 2.
    ASSERT_EQ(Run("u:SetVideoShowZone(2)"), QString());
    EXPECT_EQ(Eval("u:GetVideoZone()"), "0");
    ASSERT_EQ(Run("u:SetVideoZone(2)"), QString());
    EXPECT_EQ(Eval("u:GetVideoZone()"), "2");
    // 64-bit values cross as script numbers.
    ASSERT_EQ(Run("u:SetFollowingUId(2^53 + 1)"), QString());
    // 2^53 + 1 has no exact double, so the sum is already 9007199254740992 before the setter sees
    // it. The "%.0f" format shows all digits, which Lua's default number text would shorten.
    EXPECT_EQ(Eval("string.format('%.0f', u:GetFollowingUId())"), "9007199254740992");
    // The room never sees it.
    EXPECT_EQ(Eval("room:GetUserSlot(u:GetID())"), "-1");
    // A Lua finalizer runs in the cycle that finds the object dead, and the memory goes in a later
    // one, hence two collections. An object the script made itself must go without raising.
    ASSERT_EQ(Run("u = nil; collectgarbage(); collectgarbage()"), QString());
}

TEST_F(C_TOlkUserTest, TheLocalUsersChangesGoOutOnce)
{
    m_room->Start();
    m_room->Update();
    // Forgetting after Start and the first Update keeps their traffic out of the counts below.
    Forget();
    // The call is accepted without an error but changes nothing for ann, who stays master.
    ASSERT_EQ(Run("ann:SetMaster(false)"), QString());
    EXPECT_EQ(Eval("ann:IsMaster()"), "true");
    ASSERT_EQ(Run("ann:SetActionZone(2)"), QString());
    EXPECT_EQ(CountContaining(TakeBridgeLog(), QStringLiteral("C_OLKUser::SetActionZone > 2")), 1);
    // The new zone is logged at once by the setter, while the message to the channels is looked
    // for after this Update.
    m_room->Update();
    EXPECT_EQ(m_channels->ChannelsWith(S_TClientSelfChangeInfo::kType), (QList<int>{0, 1, 2}));
    const auto* info = static_cast<S_TClientSelfChangeInfo*>(m_channels->Sequencer(0)->Sent(S_TClientSelfChangeInfo::kType)[0]);
    EXPECT_EQ(info->actionZone, 2);
    // Setting the value already held adds no log entry. The first entry was taken by the earlier
    // TakeBridgeLog, so 0 here speaks for this call alone.
    ASSERT_EQ(Run("ann:SetActionZone(2)"), QString());
    EXPECT_EQ(CountContaining(TakeBridgeLog(), QStringLiteral("C_OLKUser::SetActionZone")), 0);

    // The hand is raised twice but reported once: the second call finds it already up.
    ASSERT_EQ(Run("ann:SetHandUp(true); ann:SetHandUp(true)"), QString());
    EXPECT_EQ(BackEndLogs().filter(QStringLiteral("SCRIPT_USAGE")).size(), 1) << BackEndLogs().join('\n').toStdString();
    // Without this the entry of the raised hand would still be there, and the empty check after
    // lowering it would fail.
    TestSupport::TraceClear();
    ASSERT_EQ(Run("ann:SetHandUp(false)"), QString());
    EXPECT_TRUE(BackEndLogs().isEmpty());
}

TEST_F(C_TOlkUserTest, WhoHearsWhom)
{
    struct S_TRow
    {
        const char* talk;    // bob's talk zones
        const char* listen;  // ann's listen zones
        bool hears;
    };
    // Ann hears bob when one of his non-zero talk zones equals any of her listen zones, whatever
    // the positions: his 2 stands first, hers second. Zeros never match each other, so the third
    // row is false, and 3 is not among 1 and 2 in the last.
    const S_TRow rows[] = {
        {"{2, 0, 0, 0}", "{1, 2, 0, 0}", true},
        {"{0, 0, 0, 5}", "{0, 0, 0, 5}", true},
        {"{0, 0, 0, 0}", "{0, 0, 0, 0}", false},
        {"{3, 0, 0, 0}", "{1, 2, 0, 0}", false},
    };
    for (const S_TRow& row : rows) {
        SCOPED_TRACE(row.talk);
        // All four zones of both users are written for each row, so nothing of the previous row
        // can decide the answer.
        ASSERT_EQ(Run(QByteArray("local t, l = ") + row.talk + ", " + row.listen +
                      " for i = 1, 4 do bob:SetSpeakingZone(i, t[i]); ann:SetListeningZone(i, l[i]) end"),
                  QString());
        EXPECT_EQ(Eval("ann:IsListening(bob)"), row.hears ? "true" : "false");
    }
    // Silent zones, but the media follow, or the media given, is heard by everybody.
    m_room->SetUserToMediaFollowID(kBob);
    EXPECT_EQ(Eval("ann:IsListening(bob)"), "true");
    // The false answer in between shows that the next true comes from the media given alone, not
    // from a leftover media follow.
    m_room->SetUserToMediaFollowID(0);
    EXPECT_EQ(Eval("ann:IsListening(bob)"), "false");
    m_room->SetUserToMediaGivenID(kBob);
    EXPECT_EQ(Eval("ann:IsListening(bob)"), "true");
    // Bob still has the media given here, so only the argument can make the answer false. Nil, a
    // plain table and objects of other classes count as no user and do not raise.
    for (const char* none : {"nil", "OLK.StringList()", "{}", "room"})
        EXPECT_EQ(Eval(QByteArray("ann:IsListening(") + none + ")"), "false") << none;
}

TEST_F(C_TOlkUserTest, SpeakingFollowsTheRoomsTable)
{
    m_room->Start();
    C_TRoomProbe::SilenceSpeakers(*m_room);
    m_room->Update();
    Forget();
    ASSERT_EQ(Run("bob:SetSpeaking(true)"), QString());
    m_room->Update();
    EXPECT_NE(Eval("bob:GetSpeaking()"), "0");
    // Only 500 ms after bob began to speak, his mark survives both SetSpeaking(false) and the
    // clearing of stale speakers.
    m_clock->Advance(500);
    ASSERT_EQ(Run("bob:SetSpeaking(false)"), QString());
    m_room->ClearStaleSpeakers();
    m_room->Update();
    EXPECT_NE(Eval("bob:GetSpeaking()"), "0");
    ForgetPosted();
    // Now 1500 ms have passed since he began. No second SetSpeaking(false) is needed: clearing the
    // stale speakers and updating drop the mark and post a single UserChanged for him.
    m_clock->Advance(1000);
    m_room->ClearStaleSpeakers();
    m_room->Update();
    EXPECT_EQ(Eval("bob:GetSpeaking()"), "0");
    ASSERT_EQ(Posted(TScriptEvent::UserChanged).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::UserChanged)[0].m_userId, kBob);

    // An object outside the room keeps its own mark by the same rule.
    ASSERT_EQ(Run("u = OLK.User(); u:SetSpeaking(true)"), QString());
    const QString since = Eval("u:GetSpeaking()");
    EXPECT_NE(since, "0");
    m_clock->Advance(1000);
    ASSERT_EQ(Run("u:SetSpeaking(false)"), QString());
    EXPECT_EQ(Eval("u:GetSpeaking()"), since);
    // The limit is strict: at exactly 1000 ms the mark keeps its old value, and at 1001 ms
    // SetSpeaking(false) drops it. Here the call does so itself, without the room's clearing or an
    // Update.
    m_clock->Advance(1);
    ASSERT_EQ(Run("u:SetSpeaking(false)"), QString());
    EXPECT_EQ(Eval("u:GetSpeaking()"), "0");
}

TEST_F(C_TOlkUserTest, PictureIdsOnlyForRoomSlots)
{
    C_TResourceManager* resources = m_main->GetResourceManager();
    ASSERT_NE(resources, nullptr);
    // An avatar id is 10 plus the slot and a webcam id 200 plus the slot, so bob in slot 1 gets 11
    // and 201. Ann in slot 0 would need 10 and 200, which are left out on purpose: an id without a
    // resource reads as 0.
    for (const quint32 id : {9u, 11u, 199u, 201u}) {
        auto* image = new C_TResourceImage(resources, I_TResource::TLocal);
        image->SetID(id);
        C_TResourceManagerProbe::PutResource(*resources, id, image);
    }
    EXPECT_EQ(Eval("bob:GetAvatarResID() .. ' ' .. bob:GetWebcamResID()"), "11 201");
    EXPECT_EQ(Eval("ann:GetAvatarResID() .. ' ' .. ann:GetWebcamResID()"), "0 0");
    // Slot -1 would name 9 and 199, which belong to nobody; the largest slot would overflow.
    ASSERT_EQ(Run("u = OLK.User()"), QString());
    EXPECT_EQ(Eval("u:GetAvatarResID() .. ' ' .. u:GetWebcamResID()"), "0 0");
    for (const char* slot : {"2147483647", "-5", "120"}) {
        ASSERT_EQ(Run(QByteArray("u:SetSlot(") + slot + ")"), QString());
        EXPECT_EQ(Eval("u:GetAvatarResID() .. ' ' .. u:GetWebcamResID()"), "0 0") << slot;
    }
    // A room user moved out of the slots: the lookups through it find nobody.
    for (const char* slot : {"2147483647", "-5"}) {
        ASSERT_EQ(Run(QByteArray("bob:SetSlot(") + slot + ")"), QString());
        EXPECT_EQ(Eval("tostring(room:GetUserByID('2c3d')) .. ' ' .. bob:GetAvatarResID() .. ' ' .. bob:GetWebcamResID()"),
                  "nil 0 0")
            << slot;
    }
    // Back in slot 1, bob is found by his id again and his picture is 10 + 1.
    ASSERT_EQ(Run("bob:SetSlot(1)"), QString());
    EXPECT_EQ(Eval("room:GetUserByID('2c3d'):GetAvatarResID()"), "11");
}

TEST_F(C_TOlkUserTest, TheMasterHandsTheMicrophoneOver)
{
    m_room->Start();
    // The call is made on the receiver: ann, the local master, becomes the media follow, while bob
    // gets the media and leads the view.
    ASSERT_EQ(Run("bob:GiveMic(true)"), QString());
    EXPECT_EQ(m_room->GetMediaFollowID(), kAnn);
    EXPECT_EQ(m_room->GetMediaGivenID(), kBob);
    EXPECT_EQ(m_room->GetViewFollowID(), kBob);
    ASSERT_EQ(Run("bob:GiveMic(false)"), QString());
    EXPECT_EQ(m_room->GetMediaGivenID(), 0u);
    // Ann never led the view herself: nobody leads it now.
    EXPECT_EQ(m_room->GetViewFollowID(), 0u);

    // With ann leading the view beforehand, taking the microphone back returns the lead to her, so
    // the earlier leader is remembered between the two calls.
    m_room->SetUserToViewFollowID(kAnn);
    ASSERT_EQ(Run("bob:GiveMic(true); bob:GiveMic(false)"), QString());
    EXPECT_EQ(m_room->GetViewFollowID(), kAnn);
}

TEST_F(C_TOlkUserTest, ChatMenuAndSystemMessage)
{
    C_TPanelHost host;
    host.MakePanels();
    m_main->DetachGUI(&m_gui);
    m_main->AttachGUI(&host);
    // Clearing comes after the swap of windows, so calls made while attaching do not count.
    TestSupport::TraceClear();
    ForgetPosted();
    host.m_calls.clear();
    ASSERT_EQ(Run("bob:TchatWith()"), QString());
    EXPECT_EQ(Count(QStringLiteral("C_TContactPanel::ShowPrivateChat(2c3d)")), 1);
    ASSERT_EQ(Posted(TScriptEvent::ChatClicked).size(), 1);
    EXPECT_TRUE(Posted(TScriptEvent::ChatClicked)[0].m_flag);
    EXPECT_EQ(Posted(TScriptEvent::ChatClicked)[0].m_userId, kBob);

    ASSERT_EQ(Run("bob:ShowMenu()"), QString());
    const auto menus = host.Messages(TGuiMessage::CORE_USER_MENU);
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0].value, 0);
    EXPECT_EQ(menus[0].text, "2c3d");
    // The host is a local of this case and m_main outlives it, so it must be detached while it
    // still exists.
    m_main->DetachGUI(&host);

    // The Lua escapes 195 and 169 are the two UTF-8 bytes of "é"; the message must carry them
    // unchanged.
    ASSERT_EQ(Run("bob:SendSystemMessage('h\\195\\169llo')"), QString());
    EXPECT_EQ(m_channels->ChannelsWith(S_TDispatchMessage::kType), (QList<int>{0}));
    const auto* message = static_cast<S_TDispatchMessage*>(m_channels->Sequencer(0)->Sent(S_TDispatchMessage::kType)[0]);
    // Kind and zone bytes: 65282 read together.
    EXPECT_EQ(message->m_messageID | (message->m_zone << 8), 65282);
    // The sender is the user the method is called on, not the local user ann.
    EXPECT_EQ(message->m_senderId, kBob);
    EXPECT_EQ(message->m_buff, QStringLiteral("héllo").toUtf8());
}

// Without a main window the chat and the menu are skipped; the scripts are still told.
TEST_F(C_TOlkUserTest, WithoutAWindowNothingIsShown)
{
    m_main->DetachGUI(&m_gui);
    ASSERT_EQ(Run("bob:TchatWith(); bob:ShowMenu()"), QString());
    EXPECT_EQ(Count(QStringLiteral("C_TContactPanel::ShowPrivateChat(2c3d)")), 0);
    EXPECT_EQ(Posted(TScriptEvent::ChatClicked).size(), 1);
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_USER_MENU).isEmpty());
}

TEST_F(C_TOlkUserTest, AStaleUserRaisesAndCountsAsNone)
{
    m_room->Start();
    ASSERT_EQ(Run("u = OLK.User(); stale = room:GetUserBySlot(1)"), QString());
    // Reset ends the room's users but not the script's own object: a method called on stale
    // raises, the same object as an argument counts as nobody, and u goes on working.
    m_room->Reset();
    EXPECT_TRUE(Run("return stale:GetName()").endsWith(QStringLiteral("Invalid object for this method")));
    EXPECT_EQ(Eval("u:IsListening(stale)"), "false");
    // Values outside a setter's range or type, such as not-a-number, infinity, 2^63, a table, a
    // function, invalid UTF-8 or an embedded zero byte, must neither raise nor leave anything on
    // the script stack.
    const QByteArray calls[] = {
        "u:SetName(string.rep('\\255', 1000000))", "u:SetSlot(0/0)", "u:SetSlot(math.huge)", "u:SetFollowingUId(0/0)",
        "u:SetFollowingUId(-1)", "u:SetFollowingUId(1e300)", "u:SetListeningZone(2^63, 2^31)", "u:SetActionZone({})",
        "u:SetWebcamID(print)", "u:SendSystemMessage('a\\0b')", "u:GiveMic(true)", "u:SetSpeaking(nil)",
    };
    for (const QByteArray& call : calls) {
        EXPECT_EQ(Run(call), QString()) << call.constData();
        EXPECT_EQ(Top(), 0) << call.constData();
    }
}

// The kit's seeded fuzz over every member of "User" (and the room handed out), without a
// controller: only the kit's errors, the stack as it was, no object left behind.
TEST(OlkUserBadInput, EveryMemberWithDrawnArgumentsRaisesOnlyTheKitsTexts)
{
    C_TValuesHarness harness;
    const auto script = [](const char* name) {
        QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        return file.readAll();
    };
    ASSERT_EQ(harness.Run(script("kit_errors.lua"), "=kit_errors"), QString());
    ASSERT_EQ(harness.Run(script("values_fuzz.lua"), "=values_fuzz"), QString());
    // Garbage from loading the two scripts is collected first, or the count taken next would be
    // too high to compare with.
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    const int liveBefore = OLK::Object::liveObjects();
    const int top = lua_gettop(harness.L());
    // The fixed seed draws the same arguments on each run, so a failure can be repeated.
    ASSERT_EQ(harness.Run("unexpected, calls = fuzz({'User'}, 20261228, 1000)"), QString());
    EXPECT_EQ(harness.Eval("unexpected"), QString());
    // A lower bound on the calls, so that a run which found hardly anything to call cannot pass.
    EXPECT_GT(harness.Eval("calls").toInt(), 60000);
    EXPECT_EQ(lua_gettop(harness.L()), top);
    // The results are dropped before collecting, so the globals cannot keep anything alive.
    ASSERT_EQ(harness.Run("unexpected, calls = nil, nil"), QString());
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(OLK::Object::liveObjects(), liveBefore);
}

}  // namespace OlkRoomTest
