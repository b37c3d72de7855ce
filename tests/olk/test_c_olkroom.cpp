// The script class "Room": the controller's one room bound without a wrapper, read and
// changed from a script on the described room of the room tests (ann local, owner and
// master; bob beside her), with what it sends to the room servers and posts to the scripts.
#include "c_olkuser.h"
#include "c_tolkroomtest.h"
#include "s_tsessionkick.h"
#include "s_tsessionupdatebymaster.h"
#include "tscripteventtypes.h"

#include <gtest/gtest.h>

namespace OlkRoomTest {

using namespace RoomFixture;

// Run returns the error text of a failed chunk and an empty string for a good one, so each
// ASSERT_EQ with QString() means "no error". The constructor's text is matched with endsWith,
// which leaves room for whatever precedes the message.
TEST_F(C_TOlkRoomTest, TheRoomIsHandedOutNeverMade)
{
    EXPECT_EQ(Eval("OLK.type(room)"), "Room");
    EXPECT_TRUE(Run("return OLK.Room()").endsWith(QStringLiteral("ClassInfo 'Room' is abstract ( or doesn't have a constructor ) ")));
    // Dropping every reference leaves the room alone.
    ASSERT_EQ(Run("room = nil; collectgarbage(); collectgarbage(); room = OLK.Test.Room()"), QString());
    // Two full collections have run on the dropped value by now. Finding bob in slot 1 through a
    // fresh handle shows that the collection did not destroy the room or empty it.
    EXPECT_EQ(Eval("room:GetUserBySlot(1):GetName()"), "bob");
}

TEST_F(C_TOlkRoomTest, AnOwnersSecrecyReachesEveryChannelOnce)
{
    // The first Update lets the start send and post what is its own, and Forget drops it. Without
    // these steps the counts below could include messages that SetSecrecy did not cause.
    m_room->Start();
    m_room->Update();
    Forget();
    ASSERT_EQ(Run("room:SetSecrecy(3)"), QString());
    EXPECT_EQ(Eval("room:GetSecrecy()"), "3");
    m_room->Update();
    // One entry for each channel: every one of the four sent the update exactly once. The getter
    // above already read 3 before the room's Update ran.
    EXPECT_EQ(Counts(S_TSessionUpdateByMaster::kType), (QList<int>{1, 1, 1, 1}));
    const auto* update = static_cast<S_TSessionUpdateByMaster*>(m_channels->Sequencer(0)->Sent(S_TSessionUpdateByMaster::kType)[0]);
    EXPECT_EQ(update->m_secrecy, 3);
    // A fatal assertion, because the next line indexes element 0.
    ASSERT_EQ(Posted(TScriptEvent::SessionForceFollow).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::SessionForceFollow)[0].m_userId, 0u);
    ASSERT_EQ(Posted(TScriptEvent::RoomOpened).size(), 1);
    EXPECT_TRUE(Posted(TScriptEvent::RoomOpened)[0].m_flag);
    EXPECT_EQ(BackEndLogs().filter(QStringLiteral("CONFIDENTIAL")).size(), 1) << BackEndLogs().join('\n').toStdString();
    // Sent once.
    m_channels->Clear();
    // A second Update with nothing changed in between must stay silent on all four channels.
    m_room->Update();
    EXPECT_EQ(Counts(S_TSessionUpdateByMaster::kType), (QList<int>{0, 0, 0, 0}));
}

TEST_F(C_TOlkRoomTest, CapacityAndItsSetterAnswersNothing)
{
    // 120 is the capacity's ceiling, matching slots 0 to 119: 500 comes down to it, and after -1
    // the room still reads 120 and not a negative count.
    for (const char* count : {"500", "-1"}) {
        ASSERT_EQ(Run(QByteArray("room:SetMaxUser(") + count + ")"), QString());
        EXPECT_EQ(Eval("room:GetMaxUser()"), "120") << count;
    }
    // A permanent room has one place fewer to give: the same request for 500 now reads back as
    // 119.
    C_TRoomProbe::SetPermanent(*m_room, true);
    ASSERT_EQ(Run("room:SetMaxUser(500)"), QString());
    EXPECT_EQ(Eval("room:GetMaxUser()"), "119");
    C_TRoomProbe::SetPermanent(*m_room, false);
    // select('#', ...) counts the returned values, so 0 means nothing at all, where a returned nil
    // would count as 1. The call also does its work: the 5 it sets is in range and is read back
    // unchanged on the next line.
    EXPECT_EQ(Eval("select('#', room:SetMaxUser(5))"), "0");
    EXPECT_EQ(Eval("room:GetMaxUser()"), "5");
}

TEST_F(C_TOlkRoomTest, Lookups)
{
    // Each row pairs a script expression with its result as text. Slots out of range give neutral
    // values: status 0, nil for the user, and all ones for the id, which differs from the 0 of an
    // empty slot such as 3. Ids are lowercase hexadecimal texts, but a lookup takes either case
    // ('2C3D' finds slot 1), and a text that is no id gives slot -1.
    const struct
    {
        const char* expression;
        const char* value;
    } rows[] = {
        {"room:GetSlotStatus(120)", "0"},
        {"room:GetSlotStatus(-1)", "0"},
        {"room:GetSlotStatus(1)", "3"},
        {"room:GetUserID(200)", "ffffffffffffffff"},
        {"room:GetUserID(3)", "0"},
        {"room:GetUserID(1)", "2c3d"},
        {"room:GetUserNickame(5)", ""},
        {"room:GetUserNickame(1)", "bob"},
        {"room:GetUserBySlot(120)", "nil"},
        {"room:GetUserBySlot(2^31)", "nil"},
        {"room:GetUserByID('2c3d'):GetName()", "bob"},
        {"room:GetUserSlot('zz')", "-1"},
        {"room:GetUserSlot('2C3D')", "1"},
        {"room:GetMe():GetName()", "ann"},
        {"room:GetMe():GetID() == room:GetUserBySlot(0):GetID()", "true"},
        {"room:GetOwnerId()", "1a2b"},
        {"room:GetUserToViewFollow()", "nil"},
        {"room:GetZoneName(7)", ""},
        {"room:GetDuration()", "3600"},
    };
    for (const auto& row : rows) EXPECT_EQ(Eval(row.expression), QString::fromUtf8(row.value)) << row.expression;
    // An empty Lua stack after all rows shows that no lookup left a value behind.
    EXPECT_EQ(Top(), 0);
}

// What the servers announce crosses as the model holds it: a name that was not UTF-8 with
// U+FFFD in it, the extreme ids as their exact hexadecimal texts.
TEST_F(C_TOlkRoomTest, PeerDataThroughTheBinding)
{
    Describe(10, {0, 1, 2, 3});
    // The literal is split because a hexadecimal escape takes every hex digit after it: unsplit,
    // the "ca" of "carl" would join the \xff. The id ~0 prints like the answer for a slot out of
    // range, so the user is also read through GetUserBySlot.
    Enter(~0ull, QString::fromUtf8("\xff" "carl"), 2);
    // Id 0 reads like an empty slot's, so only the name proves that somebody sits in slot 3.
    Enter(0, QStringLiteral("dana"), 3);
    EXPECT_EQ(Eval("room:GetUserID(2) .. ' ' .. room:GetUserBySlot(2):GetID()"), "ffffffffffffffff ffffffffffffffff");
    // Compared inside Lua, byte for byte: 239, 191, 189 is U+FFFD in UTF-8, standing where the
    // single byte 0xff was.
    EXPECT_EQ(Eval("room:GetUserNickame(2) == '\\239\\191\\189carl'"), "true");
    EXPECT_EQ(Eval("room:GetUserID(3) .. ' ' .. room:GetUserBySlot(3):GetName()"), "0 dana");
    EXPECT_EQ(Eval("room:GetUserSlot('ffffffffffffffff')"), "2");
}

TEST_F(C_TOlkRoomTest, RequestsAndMessages)
{
    // Join trims the blanks around the code before it becomes the pending one.
    ASSERT_EQ(Run("room:Join('  ABC ')"), QString());
    EXPECT_EQ(m_main->GetPendingJoinCode(), "ABC");
    ASSERT_EQ(Run("room:JoinByLink(); room:AskToSave()"), QString());
    for (const qint32 code : {TGuiMessage::CORE_ASK_ROOM_LINK, TGuiMessage::CORE_ASK_TO_SAVE}) {
        const auto messages = m_gui.Messages(code);
        ASSERT_EQ(messages.size(), 1) << code;
        EXPECT_EQ(messages[0].operation, "MessageFromCoreForceAsynch");
        EXPECT_EQ(messages[0].text, QString());
    }

    ASSERT_EQ(Run("room:Kick(room:GetUserBySlot(1))"), QString());
    ASSERT_EQ(Posted(TScriptEvent::KickUser).size(), 1);
    EXPECT_EQ(Posted(TScriptEvent::KickUser)[0].m_userId, kBob);
    // Unlike the secrecy update, a kick goes out on the first channel alone.
    EXPECT_EQ(Counts(S_TSessionKick::kType), (QList<int>{1, 0, 0, 0}));
    EXPECT_EQ(static_cast<S_TSessionKick*>(m_channels->Sequencer(0)->Sent(S_TSessionKick::kType)[0])->m_uidToKick, kBob);
    Forget();
    // None, and values that are no User, count as none.
    ASSERT_EQ(Run("room:Kick(nil); room:Kick(OLK.StringList()); room:Kick({}); room:Kick(room)"), QString());
    EXPECT_TRUE(Posted(TScriptEvent::KickUser).isEmpty());
    EXPECT_EQ(Counts(S_TSessionKick::kType), (QList<int>{0, 0, 0, 0}));
}

// The room's entry crosses as a RoomItem of the script's own: a copy out, a copy in.
TEST_F(C_TOlkRoomTest, TheEntryIsACopy)
{
    // Changing e must not show in the room until SetInfo hands it back; after that, the later 'p'
    // on e must not show either, so the room keeps 'o'.
    ASSERT_EQ(Run("e = room:GetInfo(); e:SetOption('o')"), QString());
    EXPECT_EQ(Eval("room:GetInfo():GetOption()"), "");
    ASSERT_EQ(Run("room:SetInfo(e); e:SetOption('p')"), QString());
    EXPECT_EQ(Eval("room:GetInfo():GetOption()"), "o");
    // A value of the wrong type raises here, whereas Kick takes such a value as no user.
    EXPECT_TRUE(Run("room:SetInfo(5)").endsWith(QStringLiteral("Can not get a reference of class OLK::TypeID<class C_OLKRoomItem>::Name")));
    EXPECT_EQ(Top(), 0);
}

TEST_F(C_TOlkRoomTest, ZonesAndTheMagnet)
{
    m_room->Start();
    int nameChanges = 0;
    int magnetChanges = 0;
    // Context object of both connections. Declared after the counters, it is destroyed before
    // them, which disconnects the lambdas while the integers they capture still exist.
    QObject scope;
    QObject::connect(m_room, &C_TRoom::ZoneNameChange, &scope, [&] { ++nameChanges; });
    QObject::connect(m_room, &C_TRoom::magnetChanged, &scope, [&] { ++magnetChanges; });
    EXPECT_EQ(Eval("room:CanCreateObject()"), "true");
    // Zone 7 already reads as an empty name, so naming it '' is no change and emits nothing.
    ASSERT_EQ(Run("room:SetZoneName(7, '')"), QString());
    EXPECT_EQ(nameChanges, 0);
    // A zone named, even with nothing, asks for a table above 1.
    EXPECT_EQ(Eval("room:CanCreateObject()"), "false");
    // Only the first call changes the name; the repeat emits no second signal.
    ASSERT_EQ(Run("room:SetZoneName(7, 'T7'); room:SetZoneName(7, 'T7')"), QString());
    EXPECT_EQ(nameChanges, 1);
    // The zone number keeps its low 8 bits: 263 is 256 + 7 and so reads zone 7.
    EXPECT_EQ(Eval("room:GetZoneName(7) .. room:GetZoneName(263)"), "T7T7");
    // The property form reaches the setter.
    ASSERT_EQ(Run("room.Magnet = true; room.Magnet = true"), QString());
    EXPECT_EQ(magnetChanges, 1);
    EXPECT_EQ(Eval("room:GetMagnet()"), "true");
}

TEST_F(C_TOlkRoomTest, AStaleUserIsRefused)
{
    ASSERT_EQ(Run("u = room:GetUserBySlot(1)"), QString());
    // The reset takes bob's user away while the script still holds u. Forget then drops anything
    // the reset itself sent or posted, so the zero counts below speak for Kick alone.
    m_room->Reset();
    Forget();
    EXPECT_TRUE(Run("return u:GetName()").endsWith(QStringLiteral("Invalid object for this method"))) << Run("return u:GetName()").toStdString();
    // As a receiver the stale value raises; as an argument it counts as no user, and both calls
    // return without an error.
    ASSERT_EQ(Run("room:Kick(u); room:SetUserToViewFollow(u)"), QString());
    EXPECT_TRUE(Posted(TScriptEvent::KickUser).isEmpty());
    EXPECT_EQ(Counts(S_TSessionKick::kType), (QList<int>{0, 0, 0, 0}));
    // Collecting the stale value deletes nothing.
    ASSERT_EQ(Run("u = nil; collectgarbage(); collectgarbage()"), QString());
}

TEST_F(C_TOlkRoomTest, BadArgumentsGiveTheKitsConversions)
{
    // Lua source, not the text itself: the million characters are built when the script runs.
    const QByteArray big = "string.rep('x', 1000000)";
    const QByteArray calls[] = {
        "room:GetSlotStatus(0/0)", "room:GetSlotStatus(math.huge)", "room:GetSlotStatus(-math.huge)",
        "room:GetSlotStatus(2^63)", "room:GetUserBySlot(2^53 + 1)", "room:GetUserID(nil)", "room:GetUserNickame({})",
        "room:GetUserByID('\\0\\255')", "room:GetUserSlot(" + big + ")", "room:SetZoneName(3, " + big + ")",
        "room:Join(" + big + ")", "room:SetSecrecy(2^31)", "room:SetMaxUser(0/0)",
        "room:SetDragContainer(1, 9)", "room:SetDragContainer(1, -1)", "room:AddDocumentRef(print)",
        "room:SetUserToMediaFollow(OLK.StringList())", "room:CreateLink('', 0/0, nil)",
        "room:CreateLink('2024.13.40 25:61', -1, '')",
    };
    // All of these convert to something the room accepts or ignores, so none may raise or leave a
    // value on the stack.
    for (const QByteArray& call : calls) {
        EXPECT_EQ(Run(call), QString()) << call.constData();
        EXPECT_EQ(Top(), 0) << call.constData();
    }
    // A class table is no value of a class: the kit's error, and nothing changes.
    EXPECT_TRUE(Run("room:Kick(OLK.User)").endsWith(QStringLiteral("Expected object of type User at #2")));
    EXPECT_EQ(Top(), 0);
    // The code from the Join in the list is still pending at its full length, so nothing was cut
    // and the failed Kick did not touch it.
    EXPECT_EQ(m_main->GetPendingJoinCode().size(), 1000000);
    // Blanks alone trim to an empty code, which replaces the pending one.
    ASSERT_EQ(Run("room:Join('   ')"), QString());
    EXPECT_EQ(m_main->GetPendingJoinCode(), QString());
    EXPECT_EQ(Eval("room:GetZoneName(3):len()"), "1000000");
}

// Every member of "Room" and "User" on the real room, with receivers and arguments drawn
// from a seeded pool that holds stale users: only the kit's errors, the stack as it was, and
// the script's next statement runs.
TEST_F(C_TOlkRoomTest, SeededCallsOnTheRealRoom)
{
    m_room->Start();
    // Defines KitErrors, which the loop below uses to tell expected errors from others, so it must
    // run first.
    ASSERT_EQ(Run(ReadFixture("kit_errors.lua")), QString());
    ASSERT_EQ(Run("stale = OLK.User(); do local r = room:GetUserBySlot(1) stale = r end"), QString());
    const int top = Top();
    // The fixed seed repeats the same calls on each run. The pool has 22 values and draw picks an
    // index from 1 to 23; the one past the end yields nil, which the table could not hold as a
    // last element. About one receiver in four is drawn, and a drawn nil or false falls back to
    // the proper object. Member names come from the class's printed text, and each call gets 0 to
    // 3 arguments. pcall keeps the loop going after an error.
    ASSERT_EQ(Run("math.randomseed(20261228)\n"
                  "local pool = {true, false, 0, -1, 0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 53 + 1, 2 ^ 63, '', 'abc', '12',\n"
                  "  '\\255\\254', 'a\\0b', {}, function() end, OLK.User, OLK.StringList(), room, stale, OLK.User()}\n"
                  "local users = {room:GetUserBySlot(0), room:GetUserBySlot(1)}\n"
                  "unexpected, calls = {}, 0\n"
                  "local function draw() local i = math.random(1, #pool + 1) return pool[i] end\n"
                  "for round = 1, 1000 do\n"
                  "  for _, name in ipairs({'Room', 'User'}) do\n"
                  "    local own = name == 'Room' and room or users[math.random(1, 2)]\n"
                  "    for member in tostring(OLK[name]):gmatch('\\n\\tfunction %(([^)]*)%)') do\n"
                  "      -- The room's entry crosses as a RoomItem, registered with the room list.\n"
                  "      if OLK.RoomItem or (member ~= 'GetInfo' and member ~= 'SetInfo') then\n"
                  "      local receiver = math.random(1, 4) == 1 and draw() or own\n"
                  "      local args = {draw(), draw(), draw()}\n"
                  "      local ok, err = pcall(OLK[name][member], receiver, table.unpack(args, 1, math.random(0, 3)))\n"
                  "      calls = calls + 1\n"
                  "      if not ok and not KitErrors.known(err) then unexpected[#unexpected + 1] = name .. ':' .. member .. ' ' .. KitErrors.strip(err) end\n"
                  "      end\n"
                  "    end\n"
                  "  end\n"
                  "end\n"
                  "unexpected = table.concat(unexpected, '\\n')"),
              QString());
    EXPECT_EQ(Eval("unexpected"), QString());
    // Guards against an empty pass: if the pattern matched no members, "unexpected" would be empty
    // too. 1000 rounds must average more than 100 calls each.
    EXPECT_GT(Eval("calls").toInt(), 100000);
    EXPECT_EQ(Top(), top);
    EXPECT_EQ(Eval("'next'"), "next");
}

// The same room seen by bob, neither owner nor master: the owner's and master's setters
// change nothing and send nothing.
class C_TOlkRoomGuestTest : public C_TOlkRoomTest
{
protected:
    // Only the local user differs from the base fixture: bob, in slot 1.
    void SetUp() override { SetUpAs(kBob, 1); }
};

TEST_F(C_TOlkRoomGuestTest, TheSettersNeedTheRights)
{
    m_room->Start();
    m_room->Update();
    Forget();
    // The setters raise nothing for a guest; the refusal shows only in the getters, which keep 0,
    // true and false, and in the silent channels and log after the next Update.
    ASSERT_EQ(Run("room:SetSecrecy(3); room:SetOpen(false); room:SetConfidential(true)"), QString());
    EXPECT_EQ(Eval("room:GetSecrecy()"), "0");
    EXPECT_EQ(Eval("room:GetOpen()"), "true");
    EXPECT_EQ(Eval("room:GetConfidential()"), "false");
    m_room->Update();
    EXPECT_EQ(Counts(S_TSessionUpdateByMaster::kType), (QList<int>{0, 0, 0, 0}));
    EXPECT_TRUE(BackEndLogs().isEmpty()) << BackEndLogs().join('\n').toStdString();
}

}  // namespace OlkRoomTest
