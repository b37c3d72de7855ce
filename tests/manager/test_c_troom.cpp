// The room model and its users, against the real controller, the recording GUI, the
// session items of the real item manager and in-process channels in place of the room
// servers: capacity, departures, the follow check, the master's and owner's settings and
// their publication, the start, links, users, rights, zones, lookups and speaking marks.
#include "c_olkuser.h"
#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontrollertest.h"
#include "c_tcurrentsave.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tnolube.h"
#include "c_tcamera.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_troom.h"
#include "c_troomprobe.h"
#include "c_tmainsessionprobe.h"
#include "c_troomfixture.h"
#include "c_troomtestchannels.h"
#include "s_tclientrightschangeinfo.h"
#include "s_tclientselfchangeinfo.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "s_tsessionkick.h"
#include "s_tsessionupdatebymaster.h"
#include "s_tuserinformations.h"
#include "s_tuserrights.h"
#include "tconcretemanagers.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <memory>

using namespace RoomFixture;

// Each case starts with an initialised controller and a fresh room whose signals are recorded as
// text. A case can then compare names, arguments and order in one list, next to the GUI calls, the
// channel messages and the posted events that the other recorders hold.
class RoomModel : public C_TControllerTest, protected C_TRoomFixture
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        ASSERT_TRUE(MakeRoom());
        // User IDs are written in base 16 without a prefix, so kBob appears as "userChanged(2c3d)"
        // and kCarl as "userChanged(3c)". Flags are written as 0 or 1. The expected texts in the
        // cases depend on exactly this form.
        QObject::connect(m_room, &C_TRoom::userChanged, &m_signalScope, [this](ulong64 id) { m_signals << QStringLiteral("userChanged(%1)").arg(id, 0, 16); });
        QObject::connect(m_room, &C_TRoom::slotChanged, &m_signalScope, [this](uint8 slot) { m_signals << QStringLiteral("slotChanged(%1)").arg(slot); });
        QObject::connect(m_room, &C_TRoom::meChanged, &m_signalScope, [this] { m_signals << QStringLiteral("meChanged"); });
        QObject::connect(m_room, &C_TRoom::zoneChanged, &m_signalScope, [this](uchar zone) { m_signals << QStringLiteral("zoneChanged(%1)").arg(zone); });
        QObject::connect(m_room, &C_TRoom::roomStarted, &m_signalScope, [this] { m_signals << QStringLiteral("roomStarted"); });
        QObject::connect(m_room, &C_TRoom::roomEnded, &m_signalScope, [this] { m_signals << QStringLiteral("roomEnded"); });
        QObject::connect(m_room, &C_TRoom::roomDoorChanged, &m_signalScope, [this](bool on) { m_signals << QStringLiteral("roomDoorChanged(%1)").arg(on); });
        QObject::connect(m_room, &C_TRoom::roomPwdChanged, &m_signalScope, [this](bool on) { m_signals << QStringLiteral("roomPwdChanged(%1)").arg(on); });
        QObject::connect(m_room, &C_TRoom::confidentialChanged, &m_signalScope, [this](bool on) { m_signals << QStringLiteral("confidentialChanged(%1)").arg(on); });
        QObject::connect(m_room, &C_TRoom::secrecyChanged, &m_signalScope, [this](signed char l) { m_signals << QStringLiteral("secrecyChanged(%1)").arg(int(l)); });
        QObject::connect(m_room, &C_TRoom::forceFollowChanged, &m_signalScope, [this](ulong64 v, ulong64 m) {
            m_signals << QStringLiteral("forceFollowChanged(%1,%2)").arg(v, 0, 16).arg(m, 0, 16);
        });
        QObject::connect(m_room, &C_TRoom::magnetChanged, &m_signalScope, [this](bool on) { m_signals << QStringLiteral("magnetChanged(%1)").arg(on); });
        QObject::connect(m_room, &C_TRoom::newDocument, &m_signalScope, [this](uint32 r) { m_signals << QStringLiteral("newDocument(%1)").arg(r); });
        QObject::connect(m_room, &C_TRoom::UserNumberChanged, &m_signalScope, [this] { m_signals << QStringLiteral("UserNumberChanged"); });
        QObject::connect(m_room, &C_TRoom::ZoneNameChange, &m_signalScope, [this](uint8 z, QString n) { m_signals << QStringLiteral("ZoneNameChange(%1,%2)").arg(z).arg(n); });
    }

    void TearDown() override { ReleaseRoom(); }

    // Empties all the recorders together, so what a case asserts afterwards comes from the steps
    // after this call. Leaving one out would let arrivals or the start of the room be counted as
    // effects of the step under test.
    void Clear()
    {
        m_signals.clear();
        m_gui.m_calls.clear();
        m_channels->Clear();
        TestSupport::TraceClear();
        ForgetPosted();
    }

    QStringList m_signals;
    // The recording connections end with the fixture, before the controller deletes the room.
    QObject m_signalScope;
};

// The rows build on each other: 200 is cut to the 120 slots, 10 lowers the limit, and 50 then
// leaves it at 10. A description can therefore lower the capacity here but does not raise it
// again.
TEST_F(RoomModel, Capacity)
{
    for (const auto& row : {std::pair<int, int>{200, 120}, {10, 10}, {50, 10}}) {
        Describe(quint16(row.first), {});
        EXPECT_EQ(m_room->GetMaxUser(), row.second) << row.first;
    }
    // The setter is not held by the 10 of the last description: 500 is cut to 120, and negative
    // values also give the full 120. The return value is the capacity really taken, so a caller
    // should use it and not its own argument.
    EXPECT_EQ(m_room->SetMaxUser(500), 120);
    EXPECT_EQ(m_room->SetMaxUser(-1), 120);
    EXPECT_EQ(m_room->SetMaxUser(-5), 120);
    EXPECT_EQ(m_room->SetMaxUser(7), 7);
    EXPECT_TRUE(m_room->IsSettingsChanged());

    S_TSessionDescription d;
    d.max_user = 7;
    d.nb_user = 3;
    // The permanent flag takes one off both figures: a maximum of 7 reads as 6, and 3 users read
    // as 2. It also selects the longer inactivity limit, 36000000 against the 14400000 that Reset
    // restores.
    d.m_permanent = true;
    m_room->OnSessionDescription(&d);
    EXPECT_EQ(m_room->GetMaxUser(), 6);
    EXPECT_EQ(m_room->GetNbUser(), 2);
    EXPECT_EQ(m_room->GetInactivityBeforeEndSession(), 36000000);
    EXPECT_TRUE(m_signals.contains("UserNumberChanged"));
}

// A departure is seen only as a slot missing from the next session description. The slot's status
// changes and the departure is announced, but GetUserBySlot still returns the user object. A
// non-null user is therefore no proof that somebody is present; the status has to be asked for
// that.
TEST_F(RoomModel, ADepartedUserKeepsItsObject)
{
    C_TChatManager* chats = m_main->GetChatManager();
    // The room chat has to exist before the users enter, because carl becomes a member of it on
    // arrival and the departure line below is written for a member.
    chats->LoadRoomChatFromServer(nullptr);
    C_TChatInstance* chat = chats->GetRoomChat();
    ASSERT_NE(chat, nullptr);
    Describe(10, {0, 2});
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kCarl, QStringLiteral("carl"), 2);
    EXPECT_TRUE(chat->HasMember(kCarl));
    m_room->Start();
    Clear();
    int newMessages = 0;
    int memberChanges = 0;
    // The counting connections end with the case; the chat lives on to the controller's end.
    QObject scope;
    QObject::connect(chat, &C_TChatInstance::NewMessage, &scope, [&] { ++newMessages; });
    QObject::connect(chat, &C_TChatInstance::MemberChanged, &scope, [&] { ++memberChanges; });

    // Slot 2 is left out while slot 0 stays, so exactly one slot changes. The signals, the posted
    // event and the chat line below all follow from this single call.
    Describe(10, {0});
    EXPECT_EQ(m_room->GetSlotStatus(2), 1);
    EXPECT_EQ(m_signals.filter("slotChanged").size(), 1);
    EXPECT_TRUE(m_signals.contains("slotChanged(2)"));
    EXPECT_TRUE(m_signals.contains("userChanged(3c)"));
    const QList<TEvent> leaves = Posted(TScriptEvent::UserLeave);
    ASSERT_EQ(leaves.size(), 1);
    EXPECT_EQ(leaves[0].m_userId, kCarl);
    // Newest first: the departure, after the arrivals' lines.
    const QList<C_TChatLine> lines = chat->GetHistory()->GetLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0].m_type, C_TChatLine::kMemberLeft);
    EXPECT_EQ(lines[0].m_senderId, kCarl);
    EXPECT_TRUE(lines[0].m_text.isEmpty());
    // The newest line alone would not reveal a departure written twice, so the whole history is
    // counted as well.
    int departures = 0;
    for (const C_TChatLine& line : lines) departures += line.m_type == C_TChatLine::kMemberLeft ? 1 : 0;
    EXPECT_EQ(departures, 1);
    EXPECT_EQ(newMessages, 1);
    EXPECT_EQ(memberChanges, 1);
    EXPECT_FALSE(chat->HasMember(kCarl));
    ASSERT_NE(m_room->GetUserBySlot(2), nullptr);
    EXPECT_EQ(m_room->GetUserBySlot(2)->GetID(), kCarl);

    // The same description again posts another UserLeave, 2 in total as nothing was cleared in
    // between. The slot signal and the chat line do not repeat: the slot's status is already 1 and
    // carl is no longer a member.
    Describe(10, {0});
    EXPECT_EQ(Posted(TScriptEvent::UserLeave).size(), 2);
    EXPECT_EQ(chat->GetHistory()->GetCount(), lines.size());  // no longer a member
    EXPECT_EQ(m_signals.filter("slotChanged").size(), 1);
}

// The last argument of Describe names the user whose view is followed. Carl is a valid target
// while slot 2 is listed; the second description still names him but leaves his slot out, so the
// check has to fall back to 0, meaning nobody.
TEST_F(RoomModel, FollowCheck)
{
    AnnAndBob();
    Enter(kCarl, QStringLiteral("carl"), 2);
    m_room->Start();
    Describe(10, {0, 1, 2}, kAnn, {}, kCarl);
    EXPECT_EQ(m_room->GetViewFollowID(), kCarl);
    Clear();

    Describe(10, {0, 1}, kAnn, {}, kCarl);
    EXPECT_EQ(m_room->GetViewFollowID(), 0u);
    // Only the last follow event is pinned to 0. How many are posted before it is left open, so
    // the case does not depend on the steps the description takes on its way there.
    const QList<TEvent> follows = Posted(TScriptEvent::SessionForceFollow);
    ASSERT_FALSE(follows.isEmpty());
    EXPECT_EQ(follows.last().m_userId, 0u);
    EXPECT_TRUE(m_signals.contains("forceFollowChanged(0,0)"));
    // Every check ends with the four flags, then the secrecy and the open state.
    const int door = m_signals.indexOf("roomDoorChanged(1)");
    ASSERT_GE(door, 0);
    EXPECT_EQ(m_signals.mid(door, 4), (QStringList{"roomDoorChanged(1)", "roomPwdChanged(0)", "confidentialChanged(0)",
                                                   "secrecyChanged(0)"}));
    // The posted events are reduced to their types in posting order, and just the last two are
    // compared, since the follow event and others may stand before them.
    QList<int> tail;
    for (const TEvent& e : m_main->GetEventManager()->GetPosted()) tail << e.m_type;
    ASSERT_GE(tail.size(), 2);
    EXPECT_EQ(tail.mid(tail.size() - 2), (QList<int>{TScriptEvent::RoomSecrecy, TScriptEvent::RoomOpened}));
}

// Here bob is passed as the third argument, so ann, the local user, is not the master. The
// vanished target is still dropped on her side, but the settings must not count as changed: the
// correction is local and is not hers to publish.
TEST_F(RoomModel, FollowTargetGoneForANonMasterToo)
{
    Describe(10, {0, 1, 2}, kBob, {}, kCarl);
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kBob, QStringLiteral("bob"), 1);
    Enter(kCarl, QStringLiteral("carl"), 2);
    m_room->Start();
    Describe(10, {0, 1, 2}, kBob, {}, kCarl);
    Describe(10, {0, 1}, kBob, {}, kCarl);
    EXPECT_EQ(m_room->GetViewFollowID(), 0u);
    EXPECT_FALSE(m_room->IsSettingsChanged());
}

// Takes the settings through three stages: the setters and how they act on each other, an Update
// before the start that sends nothing, and an Update after it that publishes once. The setters
// only store and log; the channels see a change when Update runs.
TEST_F(RoomModel, SettingsOfTheMasterAndOwner)
{
    AnnAndBob();
    Clear();
    // The room is already open and has no password, so this call repeats the present state. It
    // must neither mark the settings as changed nor write to the back-end log.
    m_room->SetOpen(true);
    EXPECT_FALSE(m_room->IsSettingsChanged());
    EXPECT_TRUE(BackEndLogs().isEmpty());

    m_room->SetRoomPassword(true, QStringLiteral("pw"));
    EXPECT_TRUE(m_room->GetPasswordProtected());
    EXPECT_TRUE(BackEndLogs().isEmpty());
    // The same call is no repetition once a password is set: opening the room removes the
    // protection and logs it. The password itself was set without a log entry, so the list holds
    // one line.
    m_room->SetOpen(true);
    EXPECT_FALSE(m_room->GetPasswordProtected());
    EXPECT_EQ(BackEndLogs(), QStringList{"C_TNoluBE::LogInfo(LOCK_ROOM,TRUE,0)"});

    // The other direction: on a closed room, setting a password opens the door again. A room can
    // thus be open with a password, but closing it and protecting it do not add up.
    m_room->SetOpen(false);
    EXPECT_FALSE(m_room->GetOpen());
    m_room->SetRoomPassword(true, QStringLiteral("pw"));
    EXPECT_TRUE(m_room->GetOpen());

    // From here each of the three setters must log exactly one entry. The confidential flag is
    // logged the other way round, as ALLOW_SAVE with FALSE when it is switched on.
    TestSupport::TraceClear();
    m_room->SetConfidential(true);
    m_room->SetSecrecy(2);
    m_room->SetUserToViewFollowID(kAnn);
    EXPECT_EQ(BackEndLogs(), (QStringList{"C_TNoluBE::LogInfo(ALLOW_SAVE,FALSE,0)", "C_TNoluBE::LogInfo(CONFIDENTIAL,2,0)",
                                          "C_TNoluBE::LogInfo(FORCE_VIEW_FOLLOW,ON,0)"}));
    EXPECT_TRUE(m_room->GetConfidential());
    EXPECT_EQ(m_room->GetSecrecy(), 2);

    // Not started: nothing is published yet.
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TSessionUpdateByMaster::kType).isEmpty());

    // The probe sets only the started state. Calling Start() would run its own Update and publish
    // the settings before the step that this case wants to watch.
    C_TRoomProbe::SetStarted(*m_room, true);
    Clear();
    m_room->Update();
    // The settings go to four channels, 0, 1, 2 and 4, and the copy sent on channel 4 is read as
    // the sample. The media follow stays 0 in it because only the view follow was set.
    EXPECT_EQ(m_channels->ChannelsWith(S_TSessionUpdateByMaster::kType), (QList<int>{0, 1, 2, 4}));
    const auto* update =
        static_cast<S_TSessionUpdateByMaster*>(m_channels->Sequencer(4)->Sent(S_TSessionUpdateByMaster::kType).first());
    EXPECT_EQ(update->m_uidToViewFollow, kAnn);
    EXPECT_EQ(update->m_uidToMediaFollow, 0u);
    EXPECT_EQ(update->m_session_max_client, 10);
    EXPECT_TRUE(update->m_roomOpen);
    EXPECT_TRUE(update->m_roomConfidential);
    EXPECT_TRUE(update->m_roomPwdLock);
    EXPECT_EQ(update->m_password, QByteArray("pw"));
    EXPECT_EQ(update->m_secrecy, 2);
    EXPECT_EQ(Posted(TScriptEvent::SessionForceFollow).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::RoomOpened).size(), 1);
    EXPECT_FALSE(m_room->IsSettingsChanged());
    // Publishing clears the change flag, so a second Update has nothing to send. If the flag
    // stayed set, each update step would send the settings to all four channels again.
    m_channels->Clear();
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TSessionUpdateByMaster::kType).isEmpty());
}

// The first five setters check for the master's right and leave both the state and the log
// untouched. SetMaxUser does not check it, so the change flag is set all the same, and it is
// Update that keeps the change from the servers.
TEST_F(RoomModel, ANonMasterChangesNothing)
{
    Describe(10, {0, 1}, kBob);
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kBob, QStringLiteral("bob"), 1);
    m_room->Start();
    Clear();
    m_room->SetOpen(false);
    m_room->SetRoomPassword(true, QStringLiteral("pw"));
    m_room->SetConfidential(true);
    m_room->SetSecrecy(3);
    m_room->SetUserToViewFollowID(kBob);
    m_room->SetMaxUser(5);  // no right asked
    EXPECT_TRUE(m_room->GetOpen());
    EXPECT_FALSE(m_room->GetPasswordProtected());
    EXPECT_FALSE(m_room->GetConfidential());
    EXPECT_EQ(m_room->GetSecrecy(), 0);
    EXPECT_EQ(m_room->GetViewFollowID(), 0u);
    EXPECT_TRUE(BackEndLogs().isEmpty());
    // Nothing is sent, and the flag stays set after the call, whereas a master's Update clears it
    // by publishing. A true IsSettingsChanged is therefore no sign that a message is still going
    // to leave.
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TSessionUpdateByMaster::kType).isEmpty());
    EXPECT_TRUE(m_room->IsSettingsChanged());
}

// Start collects its settings from several places, so all of them are filled before the call: the
// room key from the servers, options and password from the configuration, and the secrecy from the
// current save. The key "rk-7" comes back in capitals as "RK-7".
TEST_F(RoomModel, StartAsOwnerAndMaster)
{
    auto* items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
    ASSERT_TRUE(items->InitSystemItems());
    m_servers->SetRoomKey(QStringLiteral("rk-7"));
    m_main->SetConfOption(5, 1);
    m_main->SetConfOption(40, 1);
    m_main->SetConfOption(43, 1);
    m_main->SetConfString(QStringLiteral("RoomPswd"), QStringLiteral("pw"));
    // The object is a handle to the current save, not a copy: the secrecy 2 written through it is
    // what Start gives to the room, as checked below.
    C_TCurrentSave save;
    save->m_loadTable = 1;
    save->m_secrecy = 2;
    AnnAndBob();
    Clear();
    m_room->Start();
    EXPECT_TRUE(m_room->IsStarted());
    EXPECT_EQ(Count(QStringLiteral("C_TMain::EnableWebcam(true,0,0,0)")), 1);
    EXPECT_EQ(m_room->GetKey(), "RK-7");
    EXPECT_TRUE(m_room->GetConfidential());
    EXPECT_EQ(m_room->GetPassword(), "pw");
    EXPECT_TRUE(m_room->GetPasswordProtected());
    EXPECT_EQ(m_room->GetSecrecy(), 2);
    EXPECT_TRUE(m_signals.contains("roomStarted"));
    // The start's Update published the settings; bob, met, is announced.
    EXPECT_EQ(m_channels->ChannelsWith(S_TSessionUpdateByMaster::kType), (QList<int>{0, 1, 2, 4}));
    const QList<C_TRecordingAdminGUI::S_TCall> met = m_gui.Messages(TGuiMessage::CORE_MET_USER);
    ASSERT_EQ(met.size(), 1);
    EXPECT_EQ(met[0].text, "CR-bob");

    // Neither ann nor bob has the ID 0x2b, yet it is passed on unchanged, so KickUserID does not
    // need a matching user. The kick goes out on channel 0 only, unlike the settings, which use
    // four channels.
    m_channels->Clear();
    m_room->KickUserID(0x2b);
    ASSERT_EQ(Posted(TScriptEvent::KickUser).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::KickUser)[0].m_userId, 0x2bu);
    EXPECT_EQ(m_channels->ChannelsWith(S_TSessionKick::kType), QList<int>{0});
    EXPECT_EQ(static_cast<S_TSessionKick*>(m_channels->Sequencer(0)->Sent(S_TSessionKick::kType)[0])->m_uidToKick, 0x2bu);
}

// The first half tries calls that must be refused or ignored as repetitions. The second half moves
// the room away from its defaults and then checks which values Reset puts back and which it keeps.
TEST_F(RoomModel, LinksDocumentsMagnetAndReset)
{
    TakeLog();
    // The begin must be written as year.month.day. This day-first text fails to parse, so the call
    // ends with a log line before any request is made, and the GUI hears nothing. A failure in the
    // back end does tell the GUI.
    EXPECT_EQ(m_room->CreateLink(QStringLiteral("16/12/2026 10:00"), 3600, QStringLiteral("c")), QString());
    EXPECT_EQ(TakeLog().filter("ERROR C_TRoom::CreateLink() > invalid begin date: 16/12/2026 10:00").size(), 1);
    EXPECT_TRUE(TestSupport::Trace().filter("CreateRoomLink").isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).isEmpty());
    // Without a reachable back end the creation fails: an empty text and GUI 93 with the code.
    EXPECT_EQ(m_room->CreateLink(QStringLiteral("2026.12.16 10:00"), 3600, QStringLiteral("c")), QString());
    ASSERT_EQ(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED).size(), 1);
    EXPECT_NE(m_gui.Messages(TGuiMessage::CORE_LINK_FAILED)[0].value, 0);

    C_TEventManager* events = m_main->GetEventManager();
    // Neither 9 nor -1 is a container index, so both calls must be dropped and all nine
    // containers, 0 to 8, still read 0.
    m_room->SetDragContainer(1, 9);
    m_room->SetDragContainer(1, -1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(events->GetDragContainer(i), 0u);
    events->SetDragContainer(3, 1);

    // Repeating a reference or a magnet state is silent: two equal AddDocumentRef calls give one
    // signal, and the three SetMagnet calls give two, one for each real change.
    m_room->AddDocumentRef(5);
    m_room->AddDocumentRef(5);
    EXPECT_EQ(m_signals.filter("newDocument").size(), 1);
    m_room->SetMagnet(true);
    m_room->SetMagnet(true);
    m_room->SetMagnet(false);
    EXPECT_EQ(m_signals.filter("magnetChanged"), (QStringList{"magnetChanged(1)", "magnetChanged(0)"}));

    // These values differ from the defaults on purpose: the room is closed with secrecy 3, so
    // finding it open with secrecy 0 later can only be the work of Reset.
    S_TSessionDescription d;
    d.max_user = 10;
    d.m_permanent = true;
    d.open = false;
    d.m_secrecy = 3;
    m_room->OnSessionDescription(&d);
    m_room->SetRemainingSec(42);
    s_TRoomInfo info;
    info.m_roomId = QStringLiteral("7");
    m_room->SetInfo(info, QStringLiteral("x"));
    m_room->SetZoneName(2, QStringLiteral("A"));
    m_room->SetKey(QStringLiteral("K"));
    m_signals.clear();
    m_room->Reset();
    EXPECT_TRUE(m_signals.contains("roomEnded"));
    EXPECT_EQ(events->GetDragContainer(3), 0u);
    EXPECT_TRUE(m_room->GetOpen());
    EXPECT_EQ(m_room->GetSecrecy(), 0);
    EXPECT_EQ(m_room->GetKey(), QString());
    EXPECT_EQ(m_room->GetRoomId(), 0);
    EXPECT_TRUE(C_TRoomProbe::NeedsRoomInfo(*m_room));
    EXPECT_EQ(m_room->GetZoneNames().size(), 0);
    EXPECT_EQ(m_room->GetZoneSlotCount(), 12);
    EXPECT_EQ(m_room->GetInactivityBeforeEndSession(), 14400000);
    EXPECT_EQ(C_TRoom::GetCurrentZone(), 1);
    // Kept: the permanent flag, remaining seconds, documents and record.
    EXPECT_TRUE(m_room->IsPermanent());
    EXPECT_EQ(m_room->GetRemainingSec(), 42);
    EXPECT_EQ(m_room->GetDocumentRefs(), QList<qint32>{5});
    EXPECT_EQ(m_room->GetInfo().GetInfo().m_roomId, "7");
    EXPECT_EQ(m_room->GetInfo().GetExtraText(), "x");
    // Reset restores the full 120 slots but keeps the permanent flag, which takes one off: 120 - 1
    // = 119. The capacity of 10 from the description is gone.
    EXPECT_EQ(m_room->GetMaxUser(), 119);
}

// Follows the local user from the provisional entry, made out of the back-end client's data at
// slot 0, to the slot the servers assign. Then bob arrives, and the case checks all the places
// that have to learn about a newcomer.
TEST_F(RoomModel, Users)
{
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    ASSERT_NE(backEnd, nullptr);
    // The key is read as a hexadecimal number, so "1a2b" becomes the ID kAnn. All four values must
    // be in the client before CreateSelfUser copies them into the user.
    backEnd->SetUserKey(QStringLiteral("1a2b"));
    backEnd->SetNickname(QStringLiteral("ann"));
    backEnd->SetContactRoom(QStringLiteral("CR-ann"));
    backEnd->SetUserRights(5);
    m_room->CreateSelfUser();
    EXPECT_EQ(Count(QStringLiteral("C_TRoom::CreateSelfUser")), 1);
    C_OLKUser* self = m_room->GetUserBySlot(0);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->GetID(), kAnn);
    EXPECT_EQ(self->GetIDText(), "1a2b");
    EXPECT_EQ(self->GetName(), "ann");
    EXPECT_EQ(self->GetContact(), "CR-ann");
    EXPECT_EQ(self->GetRights(), 5);
    EXPECT_EQ(self->GetSlot(), 0);
    EXPECT_TRUE(self->IsOwner());
    EXPECT_TRUE(self->IsMe());

    // Announced at slot 3, the provisional user stays; at slot 1 it goes.
    Describe(10, {});
    // Makes the device query answer with device 10. Bob's arrival can then request a key frame
    // from it, which shows up in the trace as ScheduleKeyFrame(10,20).
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10}));
    C_TCurrentSave save;
    Enter(kAnn, QStringLiteral("ann"), 3);
    EXPECT_NE(m_room->GetUserBySlot(0), nullptr);
    EXPECT_TRUE(m_main->IsRoomReady());
    Clear();
    Enter(kAnn, QStringLiteral("ann"), 1);
    EXPECT_EQ(m_room->GetUserBySlot(0), nullptr);
    EXPECT_EQ(m_room->GetUserID(0), "0");

    Clear();
    // One arrival spreads to the audio sequencer, the script events, the contact manager, the
    // current save and the video device. The slot 5 serves as client number for the audio and as
    // value of the event, while the ID is the key in the other tables.
    Enter(kBob, QStringLiteral("bob"), 5);
    EXPECT_EQ(Count(QStringLiteral("C_TSequencerAudioAdd::AddClient(5)")), 1);
    const QList<TEvent> enters = Posted(TScriptEvent::UserEnter);
    ASSERT_EQ(enters.size(), 1);
    EXPECT_EQ(enters[0].m_userId, kBob);
    EXPECT_EQ(enters[0].m_value, 5);
    EXPECT_EQ(m_main->GetContactManager()->GetNickById(kBob), "bob");
    EXPECT_EQ(save->m_participantNames.value(kBob), "bob");
    EXPECT_EQ(save->m_participantContacts.value(kBob), "CR-bob");
    EXPECT_EQ(Count(QStringLiteral("C_TVideoCaptureDevice::ScheduleKeyFrame(10,20)")), 1);
    EXPECT_EQ(m_room->GetUserSlotByID(kBob), 5);
    // The same user described again at the same slot is not a new arrival.
    Enter(kBob, QStringLiteral("bob"), 5);
    EXPECT_EQ(Posted(TScriptEvent::UserEnter).size(), 1);
    EXPECT_EQ(Count(QStringLiteral("C_TSequencerAudioAdd::AddClient(5)")), 1);
    // The armed answer is held by TestSupport and not by a member of this fixture, so the case
    // withdraws it itself.
    TestSupport::Disarm(QStringLiteral("C_TVideoManager::HasDevice"));
}

// No user has been described at slot 5 yet, so both handlers must log a warning and return instead
// of using the missing user.
TEST_F(RoomModel, Warnings)
{
    TakeLog();
    S_TUserInformations info;
    info.slot = 5;
    m_room->UserInformations(&info);
    Rights(5, true);
    Describe(10, {0});
    Enter(kAnn, QStringLiteral("ann"), 0);
    info.slot = 0;
    // Slot 0 is ann herself. Her own zone is decided locally, so the zone 4 sent by the server is
    // logged and ignored, and she stays in zone 1.
    info.m_user_actionZone = 4;
    m_room->UserInformations(&info);
    EXPECT_EQ(m_room->GetUserBySlot(0)->GetActionZone(), 1);
    const QStringList log = TakeLog();
    EXPECT_EQ(log.filter("WARNING C_TRoom::UserInformations() receive user informations for slot 5 but user is NULL").size(), 1);
    EXPECT_EQ(log.filter("WARNING C_TRoom::UserRights() receive user informations for slot 5 but user is NULL").size(), 1);
    EXPECT_EQ(log.filter("C_TRoom::UserInformations() Server send a user change on me !").size(), 1);
}

// Rights reach the room in two ways. Those received from the servers are applied and announced but
// not sent back; those changed here on a user object are sent by the next Update. Without that
// difference a received change would be echoed to the servers.
TEST_F(RoomModel, Rights)
{
    Describe(10, {0, 1, 2});
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kBob, QStringLiteral("bob"), 1);
    Enter(kCarl, QStringLiteral("carl"), 2);
    Rights(0, true);
    Rights(1, true);
    // Start and Update work off the grants made above, so that after Clear only the two
    // withdrawals are recorded.
    m_room->Start();
    m_room->Update();
    Clear();
    Rights(0, false);
    Rights(1, false);
    EXPECT_TRUE(m_room->GetUserBySlot(0)->IsMaster());  // the owner stays master
    EXPECT_FALSE(m_room->GetUserBySlot(1)->IsMaster());
    // Two rights were withdrawn but one signal is expected: ann, the owner, stays master, so
    // nothing changed for her.
    EXPECT_EQ(m_signals, QStringList{"userChanged(2c3d)"});
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TClientRightsChangeInfo::kType).isEmpty());

    // A master's own change of another user's right goes to the servers.
    Clear();
    // The change is made on the user object and waits there for Update. It goes to channels 0, 1
    // and 2, and m_senderId holds carl, whose right changed, not ann, who changed it.
    m_room->GetUserBySlot(2)->SetMicEnabled(false);
    m_room->Update();
    EXPECT_EQ(m_channels->ChannelsWith(S_TClientRightsChangeInfo::kType), (QList<int>{0, 1, 2}));
    const auto* rights =
        static_cast<S_TClientRightsChangeInfo*>(m_channels->Sequencer(1)->Sent(S_TClientRightsChangeInfo::kType)[0]);
    EXPECT_EQ(rights->m_senderId, kCarl);
    EXPECT_FALSE(rights->m_allowMic);
    EXPECT_TRUE(rights->m_allowSpeaker);
    EXPECT_TRUE(rights->m_lastFlag);
    EXPECT_TRUE(m_signals.contains("userChanged(3c)"));
    EXPECT_EQ(Posted(TScriptEvent::UserChanged).size(), 1);
    m_channels->Clear();
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TClientRightsChangeInfo::kType).isEmpty());
}

TEST_F(RoomModel, ZoneChangeToTheRoom)
{
    AnnAndBob();
    m_room->Start();
    C_OLKUser* me = m_room->GetMe();
    ASSERT_NE(me, nullptr);
    // SetActionZone only records the wish; the current zone is read after Update, which carries
    // the move out.
    me->SetActionZone(3);
    m_room->Update();
    EXPECT_EQ(C_TRoom::GetCurrentZone(), 3);
    // 1001 is just past the 1000 that a stay must exceed before neighbours count as met. Whatever
    // the stay in zone 3 sets off is thus over before Clear.
    m_clock->Advance(1001);
    m_room->Update();
    Clear();
    me->SetActionZone(1);
    m_room->Update();
    EXPECT_EQ(m_channels->ChannelsWith(S_TClientSelfChangeInfo::kType), (QList<int>{0, 1, 2}));
    const auto* info = static_cast<S_TClientSelfChangeInfo*>(m_channels->Sequencer(0)->Sent(S_TClientSelfChangeInfo::kType)[0]);
    EXPECT_EQ(info->m_senderId, kAnn);
    EXPECT_EQ(info->actionZone, 1);
    EXPECT_EQ(info->talkZone, 1u);
    EXPECT_TRUE(m_signals.contains("zoneChanged(1)"));
    // Zone 1 is the room itself and not a table: it lists no participants although ann has just
    // moved there, and waiting past the limit announces no meeting either.
    EXPECT_TRUE(m_room->GetZoneParticipants(1).isEmpty());
    m_clock->Advance(1001);
    m_room->Update();
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_MET_USER).isEmpty());
    // Sent once.
    m_channels->Clear();
    m_room->Update();
    EXPECT_TRUE(m_channels->ChannelsWith(S_TClientSelfChangeInfo::kType).isEmpty());
}

// On a video-conference device in the video-conference mode the local user leads the table
// from its start: the start's own update step sends the animator bit; elsewhere it never does.
TEST_F(RoomModel, AVisioDeviceStartsAsAnimator)
{
    // Both runs use the same room, so Reset comes first and the second start does not inherit the
    // animator state of the first.
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device);
        m_room->Reset();
        AnnAndBob();
        C_TMainSessionProbe::SetVisioDevice(*m_main, device);
        m_main->SetVisioMode();
        Clear();
        m_room->Start();
        // Start may send more than one self change, so all of them are searched: one with the bit
        // is enough on the device, and none may carry it elsewhere.
        bool animatorSent = false;
        for (S_TMessage* message : m_channels->Sequencer(0)->Sent(S_TClientSelfChangeInfo::kType))
            animatorSent = animatorSent || static_cast<S_TClientSelfChangeInfo*>(message)->m_animator;
        EXPECT_EQ(animatorSent, device);
        EXPECT_EQ(m_room->GetMe()->IsAnimator(), device);
    }
    C_TMainSessionProbe::SetVisioDevice(*m_main, false);
}

// A meeting at a table needs both users in the same zone for more than 1000 on the test clock. The
// case moves ann to bob's table and checks the instants on either side of that limit.
TEST_F(RoomModel, TableNeighboursAndParticipants)
{
    AnnAndBob();
    // Three calls give two signals, because the second "B" for zone 3 is no change. The names also
    // divide the room into tables, which is why the start alone brings no meeting.
    m_room->SetZoneName(2, QStringLiteral("A"));
    m_room->SetZoneName(3, QStringLiteral("B"));
    m_room->SetZoneName(3, QStringLiteral("B"));
    EXPECT_EQ(m_signals.filter("ZoneNameChange").size(), 2);
    m_room->Start();
    // Two zone names: nobody is met at the start.
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_MET_USER).isEmpty());
    // Puts the user of slot 1, bob, into zone 3 before ann follows, so the time together begins
    // with her move.
    Informations(1, 3);
    Clear();
    m_room->GetMe()->SetActionZone(3);
    m_room->Update();
    // At exactly 1000 nobody is met yet; one more step, to 1001, announces bob. The limit has to
    // be exceeded and not just reached.
    m_clock->Advance(1000);
    m_room->Update();
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_MET_USER).isEmpty());
    m_clock->Advance(1);
    m_room->Update();
    const QList<C_TRecordingAdminGUI::S_TCall> met = m_gui.Messages(TGuiMessage::CORE_MET_USER);
    ASSERT_EQ(met.size(), 1);
    EXPECT_EQ(met[0].text, "CR-bob");
    EXPECT_EQ(Count(QStringLiteral("C_TContactManager::AddContactDelayed(CR-bob)")), 1);
    EXPECT_TRUE(m_room->GetZoneParticipants(3).contains("bob (CR-bob)"));
    EXPECT_TRUE(m_room->GetZoneParticipants(3).contains("ann (CR-ann)"));

    m_room->GetMe()->SetActionZone(0);
    m_room->Update();
    EXPECT_EQ(m_room->GetZoneParticipants(0), QStringList{"ann (CR-ann)"});
}

// Covers the answers for unknown users and empty slots, which differ from method to method, and
// then the conditions under which the local user may create objects.
TEST_F(RoomModel, Lookups)
{
    auto* items = dynamic_cast<C_TItemManager*>(m_main->GetItemManager());
    ASSERT_TRUE(items->InitSystemItems());
    EXPECT_FALSE(m_room->CanCreateObject());
    Describe(10, {0, 2});
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kCarl, QStringLiteral("carl"), 2);
    // Slot 200 does not exist and gives the text of all f's, while slot 4 exists but is empty and
    // gives "0". A caller can tell the two apart.
    EXPECT_EQ(m_room->GetUserID(200), "ffffffffffffffff");
    EXPECT_EQ(m_room->GetUserID(4), "0");
    EXPECT_EQ(m_room->GetUserID(2), "3c");
    // An unknown user gives -1 when looked up by text but 255 when looked up by number, so the
    // result must be compared with the value that fits the method.
    EXPECT_EQ(m_room->GetUserSlot(QStringLiteral("99")), -1);
    EXPECT_EQ(m_room->GetUserSlot(QStringLiteral("3c")), 2);
    EXPECT_EQ(m_room->GetUserSlotByID(0x99), 255);
    EXPECT_EQ(m_room->GetSlotStatus(130), 0);
    EXPECT_EQ(m_room->GetUserByID(QStringLiteral("3c")), m_room->GetUserBySlot(2));
    EXPECT_FALSE(m_room->HasSpectator());
    Informations(2, 1, 0, 1);
    Describe(10, {0});
    EXPECT_TRUE(m_room->HasSpectator());

    m_room->Start();
    EXPECT_TRUE(m_room->CanCreateObject());
    // Once a zone has a name, the room counts as divided: ann, still in zone 1, may no longer
    // create objects until she sits at table 2.
    m_room->SetZoneName(2, QStringLiteral("A"));
    EXPECT_FALSE(m_room->CanCreateObject());
    m_room->GetMe()->SetActionZone(2);
    m_room->Update();
    EXPECT_TRUE(m_room->CanCreateObject());
    // The synch item goes to the table scene's camera; it is no following of another view,
    // so objects can still be made.
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    // The view must be initialised before its scenes are asked for. Scene 2 is the one to look at
    // because ann is now in zone 2.
    ASSERT_TRUE(view->Init());
    C_TCamera* camera = view->GetScene(2)->GetCamera();
    m_room->SetCameraSynchObject(C_TItem::ItemRootID);
    EXPECT_EQ(camera->GetSynchItemID(), C_TItem::ItemRootID);
    EXPECT_FALSE(view->IsCameraSynch());
    EXPECT_TRUE(m_room->CanCreateObject());
    m_room->SetCameraSynchObject(0x7fffff);  // no such item: no synch item
    EXPECT_EQ(camera->GetSynchItemID(), 0u);
    EXPECT_TRUE(m_room->CanCreateObject());
}

// Valid slots run from 0 to 119, and 120 is the first one past the end. The value -1000 tests more
// than the sign: cut to eight bits it would be 24, an empty slot that answers "0", so the text of
// f's shows that the whole number is checked.
TEST_F(RoomModel, CallerArgumentsOutsideTheSlots)
{
    Describe(10, {0});
    Enter(kAnn, QStringLiteral("ann"), 0);
    for (int slot : {-1, 120, 255, 1000, -1000}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(m_room->GetUserBySlot(slot), nullptr);
        EXPECT_EQ(m_room->GetUserID(slot), "ffffffffffffffff");
        EXPECT_EQ(m_room->GetUserNickame(slot), QString());
        EXPECT_EQ(m_room->GetSlotStatus(slot), 0);
    }
    // A text that is not hexadecimal must give "not found". Reading it as 0 would be wrong, since
    // that is the ID shown for an empty slot.
    EXPECT_EQ(m_room->GetUserSlot(QStringLiteral("zz")), -1);
    EXPECT_EQ(m_room->GetUserSlot(QString()), -1);
    EXPECT_EQ(m_room->GetUserByID(QStringLiteral("not hex")), nullptr);
    EXPECT_EQ(m_room->SetMaxUser(-5), 120);
    m_room->SetDragContainer(1, 9);
    EXPECT_EQ(m_main->GetEventManager()->GetDragContainer(9), 0u);
    EXPECT_EQ(m_room->CreateLink(QStringLiteral("not a date"), 60, QString()), QString());
    // Join trims the code first: blanks alone leave nothing and set no pending code, while " C7 "
    // is stored as "C7".
    m_room->Join(QStringLiteral("  "));
    EXPECT_EQ(m_main->GetPendingJoinCode(), QString());
    m_room->Join(QStringLiteral(" C7 "));
    EXPECT_EQ(m_main->GetPendingJoinCode(), "C7");
    m_room->Kick(nullptr);
    EXPECT_TRUE(Posted(TScriptEvent::KickUser).isEmpty());
    m_room->SetUserToViewFollow(nullptr);
    EXPECT_EQ(m_room->GetUserToViewFollow(), nullptr);
}

// MarkSpeaker and ClearStaleSpeakers only change the marks; Update compares them and sends the
// signal and the event. The case follows one mark from its setting through a renewal to its
// expiry.
TEST_F(RoomModel, SpeakingMarks)
{
    Describe(10, {0, 3});
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kBob, QStringLiteral("bob"), 3);
    m_room->Start();
    m_room->Update();
    Clear();
    m_room->MarkSpeaker(kBob);
    m_room->MarkSpeaker(0x777);  // nobody's
    EXPECT_TRUE(m_signals.isEmpty());  // the media thread announces nothing itself
    m_room->Update();
    EXPECT_EQ(m_signals, QStringList{"userChanged(2c3d)"});
    EXPECT_EQ(Posted(TScriptEvent::UserChanged).size(), 1);
    EXPECT_NE(m_room->GetUserBySlot(3)->GetSpeaking(), 0u);

    // Still speaking: the next buffer changes nothing to announce.
    m_clock->Advance(500);
    m_room->MarkSpeaker(kBob);
    m_signals.clear();
    m_room->Update();
    EXPECT_TRUE(m_signals.isEmpty());

    m_clock->Advance(1000);
    m_room->ClearStaleSpeakers();
    m_room->Update();
    EXPECT_TRUE(m_signals.isEmpty());
    EXPECT_NE(m_room->GetUserBySlot(3)->GetSpeaking(), 0u);
    m_clock->Advance(1);
    m_room->ClearStaleSpeakers();
    m_room->Update();
    EXPECT_EQ(m_signals, QStringList{"userChanged(2c3d)"});
    EXPECT_EQ(m_room->GetUserBySlot(3)->GetSpeaking(), 0u);
}

// The sweep covers only the slots below the current capacity. With 3 it looks at slots 0 to 2, so
// bob's mark at slot 3 stays although it is 5000 old; with 4 slot 3 is included and the mark goes.
TEST_F(RoomModel, SpeakingClearsOnlyBelowTheCapacity)
{
    Describe(10, {0, 3});
    Enter(kAnn, QStringLiteral("ann"), 0);
    Enter(kBob, QStringLiteral("bob"), 3);
    m_room->Start();
    m_room->MarkSpeaker(kBob);
    m_room->SetMaxUser(3);
    m_clock->Advance(5000);
    m_room->ClearStaleSpeakers();
    EXPECT_NE(C_TRoomProbe::SpeakingSince(*m_room, 3), 0u);
    m_room->SetMaxUser(4);
    m_room->ClearStaleSpeakers();
    EXPECT_EQ(C_TRoomProbe::SpeakingSince(*m_room, 3), 0u);
}
