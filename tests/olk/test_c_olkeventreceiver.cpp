// The script class "EventReceiver": the receiver list it keeps in the event manager, the call
// each global event makes of a receiver (method, argument types and the record fields they
// come from), results and raising methods, and a receiver that the manager's Reset deleted
// while a script still holds it.
#include "c_olkeventreceiver.h"
#include "c_teventmanager.h"
#include "c_teventmanagerprobe.h"
#include "c_tluabridgetest.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

#include <limits>

namespace OlkEventReceiverTest {

using E = TScriptEvent::Type;

class C_TReceiverTest : public C_TLuaBridgeTest
{
protected:
    void SetUp() override
    {
        C_TLuaBridgeTest::SetUp();
        m_main->Init();  // the event manager that receivers join
        ASSERT_NE(Events(), nullptr);
        ASSERT_TRUE(InitWith(ReadFixture("receivers_notes.lua")));
        TakeBridgeLog();
        BridgeTest::Notes().clear();
    }
    // What the event manager's Reset does with the receivers, so that none outlives a case.
    void TearDown() override
    {
        DeleteReceivers();
        C_TLuaBridgeTest::TearDown();
    }

    C_TEventManager* Events() const { return m_main->GetEventManager(); }
    QList<C_OLKEventReceiver*> Receivers() const { return C_TEventManagerProbe::Receivers(*Events()); }
    void DeleteReceivers()
    {
        const QList<C_OLKEventReceiver*> receivers = Receivers();
        for (C_OLKEventReceiver* receiver : receivers) delete receiver;
    }
    static QStringList TakeNotes()
    {
        QStringList notes = BridgeTest::Notes();
        BridgeTest::Notes().clear();
        return notes;
    }
    static QStringList Errors(const QStringList& lines)
    {
        QStringList errors;
        for (const QString& line : lines)
            if (line.startsWith(QStringLiteral("ERROR "))) errors << line;
        return errors;
    }
};

// One row of the delivery table: the record, the method it calls and the note of the call.
struct S_TDelivery
{
    int code;
    void (*fill)(TEvent&);
    const char* method;
    const char* note;
};

void None(TEvent&) {}

const S_TDelivery kDeliveries[] = {
    {E::UserEnter, [](TEvent& e) { e.m_userId = 255; e.m_value = 3; }, "UserEnter", "UserEnter(ff,3)"},
    {E::UserDisconnect, [](TEvent& e) { e.m_userId = 0; }, "UserDisconnect", "UserDisconnect(0)"},
    {E::UserLeave, [](TEvent& e) { e.m_userId = std::numeric_limits<quint64>::max(); }, "UserLeave",
     "UserLeave(ffffffffffffffff)"},
    {E::UserChanged, [](TEvent& e) { e.m_userId = 0xabc; }, "UserChanged", "UserChanged(abc)"},
    {E::AckZoneChanged, None, "AckZoneChanged", "AckZoneChanged()"},
    {E::KickUser, [](TEvent& e) { e.m_userId = 16; }, "KickUser", "KickUser(10)"},
    {E::SessionDisconnect, None, "SessionDisconnect", "SessionDisconnect()"},
    {E::SessionLeave, None, "SessionLeave", "SessionLeave()"},
    {E::SessionEndByOwner, None, "SessionEndByOwner", "SessionEndByOwner()"},
    {E::SessionForceFollow, [](TEvent& e) { e.m_userId = 10; e.m_userId2 = 255; }, "SessionForceFollow",
     "SessionForceFollow(a,ff)"},
    {E::SessionMediaGiven, [](TEvent& e) { e.m_userId = 1; }, "SessionMediaGiven", "SessionMediaGiven(1)"},
    {E::RoomOpened, [](TEvent& e) { e.m_flag = true; }, "RoomOpened", "RoomOpened(true)"},
    {E::RoomSecrecy, [](TEvent& e) { e.m_value = -2; }, "RoomSecrecy", "RoomSecrecy(-2)"},
    {E::SourceConfigured, [](TEvent& e) { e.m_value = 3; }, "SourceConfigured", "SourceConfigured(3)"},
    {E::SourceDisabled, [](TEvent& e) { e.m_value = 4; }, "SourceDisabled", "SourceDisabled(4)"},
    {E::NotRecording, [](TEvent& e) { e.m_flag = false; }, "NotRecording", "NotRecording(false)"},
    {E::MediaConfChanged, None, "MediaConfChanged", "MediaConfChanged()"},
    {E::AppShareStatus, [](TEvent& e) { e.m_value = 2; }, "AppShareStatus", "AppShareStatus(2)"},
    // Positions travel as single-precision numbers.
    {E::AppMouseOver, [](TEvent& e) { e.m_flag = true; e.m_x = 0.1; e.m_y = -2.5; }, "AppMouseOver",
     "AppMouseOver(true,0.10000000149012,-2.5)"},
    {E::SetNetworkPbMessage, [](TEvent& e) { e.m_value = 1; e.m_value2 = 2; }, "SetNetworkPbMessage",
     "SetNetworkPbMessage(1,2)"},
    {E::SetUnsufficientBandwidth, [](TEvent& e) { e.m_flag = true; e.m_value = 10; e.m_value2 = 2; e.m_value3 = 3; },
     "SetUnsufficientBandwidth", "SetUnsufficientBandwidth(true,10,2,3)"},
    {E::OnOnlineStatusChanged, [](TEvent& e) { e.m_value = 1; }, "OnOnlineStatusChanged", "OnOnlineStatusChanged(1)"},
    {E::OnLoginStatusChanged, [](TEvent& e) { e.m_value = 5; }, "OnLoginStatusChanged", "OnLoginStatusChanged(5)"},
    {E::OnBOPluggedStatusChanged, [](TEvent& e) { e.m_value = 1; }, "OnBOPluggedStatusChanged",
     "OnBOPluggedStatusChanged(1)"},
    {E::RequestResult, [](TEvent& e) { e.m_value = 7; e.m_value2 = 200; e.m_text = QStringLiteral("body"); },
     "RequestResult", "RequestResult(7,200,body)"},
    {E::ShowRightPanel, None, "ShowRightPanel", "ShowRightPanel()"},
    {E::ShowLeftPanel, [](TEvent& e) { e.m_flag = true; }, "ShowLeftPanel", "ShowLeftPanel(true)"},
    {E::SettingsChanged, [](TEvent& e) { e.m_flag = false; }, "SettingsChanged", "SettingsChanged(false)"},
    {E::ShowCreateAccount, [](TEvent& e) { e.m_flag = true; }, "ShowCreateAccount", "ShowCreateAccount(true)"},
    {E::ContactClicked, [](TEvent& e) { e.m_userId = 0x1f; }, "ContactClicked", "ContactClicked(1f)"},
    {E::SaveMeetingClicked, [](TEvent& e) { e.m_value = 9; }, "SaveMeetingClicked", "SaveMeetingClicked(9)"},
    {E::WebcamClicked, [](TEvent& e) { e.m_userId = 2; }, "WebcamClicked", "WebcamClicked(2)"},
    {E::LeaveTableClicked, None, "LeaveTableClicked", "LeaveTableClicked()"},
    {E::SitTableClicked, [](TEvent& e) { e.m_value = 4; e.m_userId = 11; }, "SitTableClicked", "SitTableClicked(4,b)"},
    // A hook sees the receiver only: nothing after self, not even a nil.
    {E::HideAll, None, "HideAll", "HideAll()"},
    {E::LanguageChanged, None, "LanguageChanged", "LanguageChanged()"},
    {E::TableClicked, [](TEvent& e) { e.m_value = 6; }, "TableClicked", "TableClicked(6)"},
    {E::RoomClicked, None, "RoomClicked", "RoomClicked()"},
    {E::HelpClicked, None, "HelpClicked", "HelpClicked()"},
    {E::SetZoneOpen, [](TEvent& e) { e.m_value = 255; e.m_flag = true; }, "SetZoneOpen", "SetZoneOpen(255,true)"},
    {E::UserMenuEnded, None, "UserMenuEnded", "UserMenuEnded()"},
    {E::SetTableMagnetize, [](TEvent& e) { e.m_flag = true; }, "SetTableMagnetize", "SetTableMagnetize(true)"},
    {E::CreateLinkRoom, None, "CreateLinkRoom", "CreateLinkRoom()"},
    {E::AppActivated, None, "AppActivated", "AppActivated()"},
    {E::KeyPress, [](TEvent& e) { e.m_value = 65; e.m_text = QStringLiteral("a"); }, "KeyPress", "KeyPress(65,a,false)"},
    // An auto-repeat without text still gets its three arguments.
    {E::KeyPress, [](TEvent& e) { e.m_value = 65; e.m_flag = true; }, "KeyPress", "KeyPress(65,,true)"},
    {E::KeyUp, [](TEvent& e) { e.m_value = 66; e.m_text = QStringLiteral("b"); }, "KeyUp", "KeyUp(66,b,false)"},
    // Pen down and up share the method; the poster's flag tells them apart.
    {E::StylusUp, [](TEvent& e) { e.m_text = QStringLiteral("pen"); }, "StylusDetect", "StylusDetect(pen,false)"},
    {E::StylusDown, [](TEvent& e) { e.m_text = QStringLiteral("pen"); e.m_flag = true; }, "StylusDetect",
     "StylusDetect(pen,true)"},
    {E::MouseWheel, [](TEvent& e) { e.m_values = {0.5f}; e.m_x = 10; e.m_y = 20; }, "MouseWheel", "MouseWheel(0.5,10,20)"},
    {E::ChatPrivateReceive, None, "ChatPrivateReceive", "ChatPrivateReceive()"},
    {E::ChatRoomReceive, None, "ChatRoomReceive", "ChatRoomReceive()"},
    {E::ChatClicked, [](TEvent& e) { e.m_flag = true; e.m_userId = 255; }, "ChatClicked", "ChatClicked(true,ff)"},
    {E::SystemMessage, [](TEvent& e) { e.m_text = QStringLiteral("h\u00e9llo \u2713"); }, "SystemMessage",
     "SystemMessage(h\u00e9llo \u2713)"},
    {E::ModeChanged, [](TEvent& e) { e.m_value = 1; }, "ModeChanged", "ModeChanged(1)"},
    {E::MuteAll, [](TEvent& e) { e.m_flag = true; }, "MuteAll", "MuteAll(true)"},
    {E::RatingCloseClicked, None, "RatingCloseClicked", "RatingCloseClicked()"},
    {E::RatingSendClicked, None, "RatingSendClicked", "RatingSendClicked()"},
    {E::OnHistoryChanged, [](TEvent& e) { e.m_flag = true; }, "OnHistoryChanged", "OnHistoryChanged(true,false)"},
    {E::OnUndo, [](TEvent& e) { e.m_value = 100001; }, "OnUndo", "OnUndo(100001)"},
    {E::OnRedo, [](TEvent& e) { e.m_value = 3; }, "OnRedo", "OnRedo(3)"},
    {E::DialogBoxEvent, [](TEvent& e) { e.m_value = 12; e.m_value2 = 4; }, "DialogBoxEvent", "DialogBoxEvent(12,4)"},
    {E::RoomCodeDialogBoxEvent, None, "RoomCodeDialogBoxEvent", "RoomCodeDialogBoxEvent()"},
    {E::FinishSaveMeeting, [](TEvent& e) { e.m_flag = true; }, "FinishSaveMeeting", "FinishSaveMeeting(true)"},
    {E::ExcelChooseFileDialogBoxEvent, [](TEvent& e) { e.m_text = QStringLiteral("/tmp/a.xlsx"); },
     "ExcelChooseFileDialogBoxEvent", "ExcelChooseFileDialogBoxEvent(/tmp/a.xlsx)"},
    {E::LuaErrorEvent, [](TEvent& e) { e.m_text = QStringLiteral("logo does not exist."); }, "LuaErrorEvent",
     "LuaErrorEvent(logo does not exist.)"},
    {E::DllMessage, [](TEvent& e) { e.m_text = QStringLiteral("t"); e.m_value = 3; e.m_text2 = QStringLiteral("t2"); },
     "DllMessage", "DllMessage(t,3,t2)"},
};

QByteArray LuaNames(const QStringList& names)
{
    return "{'" + names.join(QStringLiteral("','")).toUtf8() + "'}";
}

// Every delivered code of the table calls its method with the arguments in their order and
// types, and answers what the method answers.
TEST_F(C_TReceiverTest, EachGlobalEventCallsItsMethodWithItsArguments)
{
    QStringList names;
    for (const S_TDelivery& row : kDeliveries) names << QLatin1String(row.method);
    names.removeDuplicates();
    // Every global code but 68 has a row.
    QSet<int> codes;
    for (const S_TDelivery& row : kDeliveries) codes << row.code;
    EXPECT_EQ(codes.size(), 110 - 44 + 1 - 1);
    EXPECT_FALSE(codes.contains(E::OnCreateAccount));

    ASSERT_EQ(Run("yes = Labelled(NotingClass('Yes', " + LuaNames(names) + ", true), '')\n"
                  "quiet = Labelled(NotingClass('Quiet', " + LuaNames(names) + ", nil), 'quiet:')"),
              QString());
    ASSERT_EQ(Receivers().size(), 2);
    for (const S_TDelivery& row : kDeliveries) {
        TEvent event(row.code);
        row.fill(event);
        EXPECT_TRUE(Receivers()[0]->DeliverEvent(event)) << row.note;
        EXPECT_FALSE(Receivers()[1]->DeliverEvent(event)) << row.note;
        EXPECT_EQ(TakeNotes(), (QStringList{QString::fromUtf8(row.note), QStringLiteral("quiet:") + QString::fromUtf8(row.note)}));
    }
    EXPECT_EQ(Errors(TakeBridgeLog()), QStringList());
}

// Codes that are no global event, and 68, call nothing even where a method of their name
// exists, and log nothing.
TEST_F(C_TReceiverTest, CodesOutsideTheTableCallNothing)
{
    ASSERT_EQ(Run("r = Labelled(NotingClass('Any', {'OnCreateAccount', 'OnClick', 'OnDownload', 'OnUnlock'}, true), '')"),
              QString());
    ASSERT_EQ(Receivers().size(), 1);
    for (int code : {0, 1, 37, 38, 42, 43, int(E::OnCreateAccount), 111, 65535, -1}) {
        TEvent event(code);
        event.m_userId = 1;
        event.m_value = 1;
        EXPECT_FALSE(Receivers()[0]->DeliverEvent(event)) << code;
    }
    EXPECT_EQ(TakeNotes(), QStringList());
    EXPECT_EQ(TakeBridgeLog(), QStringList());
}

// The wheel is delivered only with its one step; otherwise the event counts as taken with no
// call. A raising method counts as handled, for the wheel as for the others.
TEST_F(C_TReceiverTest, WheelNeedsOneValueAndARaisingMethodAnswersTrue)
{
    ASSERT_EQ(Run("r = Labelled(NotingClass('Wheel', {'MouseWheel'}, false), '')"), QString());
    const struct
    {
        QList<float> values;
        bool result;
        QStringList notes;
    } cases[] = {
        {{}, true, {}},
        {{0.5f, 1.0f}, true, {}},
        {{-1.0f}, false, {QStringLiteral("MouseWheel(-1,3,4)")}},
    };
    for (const auto& c : cases) {
        TEvent event(E::MouseWheel);
        event.m_values = c.values;
        event.m_x = 3;
        event.m_y = 4;
        EXPECT_EQ(Receivers()[0]->DeliverEvent(event), c.result) << c.values.size();
        EXPECT_EQ(TakeNotes(), c.notes) << c.values.size();
    }
    TakeBridgeLog();

    ASSERT_EQ(Run("local R = OLK.EventReceiver.Raising\n"
                  "function R:MouseWheel() error('wheel broke') end\n"
                  "function R:HideAll() error('hide broke') end\n"
                  "raising = R()"),
              QString());
    ASSERT_EQ(Receivers().size(), 2);
    TEvent wheel(E::MouseWheel);
    wheel.m_values = {1.0f};
    EXPECT_TRUE(Receivers()[1]->DeliverEvent(wheel));
    EXPECT_TRUE(Receivers()[1]->DeliverEvent(TEvent(E::HideAll)));
    const QStringList errors = Errors(TakeBridgeLog());
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("wheel broke"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].contains(QStringLiteral("hide broke"))) << errors[1].toStdString();
}

// Receivers join the list in creation order, once each, survive the script's collector, and
// leave it when deleted, the others keeping their order. One made inside a method is at the
// end of the list when that method returns.
TEST_F(C_TReceiverTest, TheListFollowsCreationAndDeletion)
{
    ASSERT_EQ(Run("local R = NotingClass('Order', {'UserEnter'}, true)\n"
                  "Labelled(R, 'a:'); Labelled(R, 'b:'); Labelled(R, 'c:')\n"
                  "collectgarbage(); collectgarbage()"),
              QString());
    ASSERT_EQ(Receivers().size(), 3);
    TEvent enter(E::UserEnter);
    enter.m_userId = 255;
    enter.m_value = 3;
    for (C_OLKEventReceiver* receiver : Receivers()) receiver->DeliverEvent(enter);
    EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("a:UserEnter(ff,3)"), QStringLiteral("b:UserEnter(ff,3)"),
                                        QStringLiteral("c:UserEnter(ff,3)")}));

    delete Receivers()[1];
    ASSERT_EQ(Receivers().size(), 2);
    for (C_OLKEventReceiver* receiver : Receivers()) receiver->DeliverEvent(enter);
    EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("a:UserEnter(ff,3)"), QStringLiteral("c:UserEnter(ff,3)")}));

    ASSERT_EQ(Run("local R = NotingClass('Maker', {}, true)\n"
                  "function R:SystemMessage(text) made = Labelled(NotingClass('Made', {'SystemMessage'}, true), 'made:') end\n"
                  "maker = R()"),
              QString());
    ASSERT_EQ(Receivers().size(), 3);
    TEvent message(E::SystemMessage);
    message.m_text = QStringLiteral("hi");
    Receivers()[2]->DeliverEvent(message);
    ASSERT_EQ(Receivers().size(), 4);
    Receivers()[3]->DeliverEvent(message);
    EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("made:SystemMessage(hi)")});
}

// The manager's Reset deletes receivers while scripts may still hold them: the script's next
// use raises, the bridge reports it, and nothing reaches the deleted object.
TEST_F(C_TReceiverTest, AReceiverKeptInAGlobalAfterResetRaisesInvalidInstance)
{
    ASSERT_EQ(Run("r = Labelled(NotingClass('Kept', {'HideAll'}, true), '')\n"
                  "function TFrameUpdate() return r.x == nil end"),
              QString());
    EXPECT_TRUE(m_bridge->FrameUpdate());
    DeleteReceivers();
    EXPECT_TRUE(Receivers().isEmpty());
    TakeBridgeLog();

    EXPECT_FALSE(m_bridge->FrameUpdate());
    const QStringList errors = Errors(TakeBridgeLog());
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors[0].contains(QStringLiteral("Invalid instance at #1"))) << errors[0].toStdString();
    EXPECT_TRUE(Run("r.x = 1").contains(QStringLiteral("Invalid instance at #1")));
    EXPECT_TRUE(Run("r:HideAll()").contains(QStringLiteral("Invalid")));
    EXPECT_EQ(TakeNotes(), QStringList());
    // A receiver made afterwards joins the emptied list.
    ASSERT_EQ(Run("again = OLK.EventReceiver()"), QString());
    EXPECT_EQ(Receivers().size(), 1);
}

// The class as scripts see it: a hybrid without members, made with no argument.
TEST_F(C_TReceiverTest, TheClassIsAHybridWithoutMembers)
{
    EXPECT_EQ(Eval("OLK.type(OLK.EventReceiver())"), QStringLiteral("EventReceiver"));
    const QString dump = Eval("OLK.EventReceiver");
    EXPECT_TRUE(dump.contains(QStringLiteral("inherits from")) && dump.contains(QStringLiteral("HybridBase"))) << dump.toStdString();
    EXPECT_EQ(Receivers().size(), 1);
}

// Without an event manager (no controller) nothing would delete a receiver: its script state
// does when it closes, and the sanitizer build sees no leak.
TEST(C_TReceiverWithoutManager, BelongsToItsScriptState)
{
    ASSERT_EQ(C_TMain::Get(), nullptr);
    C_TScriptHarness harness;
    ASSERT_EQ(harness.Run("local R = OLK.EventReceiver.Alone\n"
                          "function R:HideAll() hidden = true return true end\n"
                          "r = R(); r.x = 5; OLK.EventReceiver()"),
              QString());
    EXPECT_EQ(harness.Eval("r.x"), QStringLiteral("5"));
    harness.Close();
}

}  // namespace OlkEventReceiverTest
