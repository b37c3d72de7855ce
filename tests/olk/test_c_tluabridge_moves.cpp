// The lock, move and draw globals as a running package's scripts call them: the requests
// they hand to a fake channel 0, the scene-object operations they call (the drags trace
// theirs, the draw stand-ins record them) and what they answer, with bad arguments of every
// kind.
#include "../synch/test_c_tclientsynchitem_world.h"

#include "c_tcalltracerecorder.h"
#include "c_tdesktoprecorder.h"
#include "c_titemhistory.h"
#include "c_titemsprite.h"
#include "c_tluabridge.h"
#include "c_tsceneobjectannotation.h"
#include "c_tsceneobjectstabiline.h"
#include "s_taskacquire.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskunlock.h"
#include "tpropertyids.h"
#include "tpropertyvalues.h"
#include "tscriptglobals.h"
#include "tsystemutils.h"

#include <QDateTime>
#include <QUrl>
#include <lua.hpp>

#include <cmath>
#include <functional>

namespace MovesGlobalsTest {
constexpr quint32 kA = 3355500;  // shared items of the local user's block, clear of new ids
constexpr quint32 kB = 3355510;
constexpr quint32 kC = 3355520;
constexpr quint32 kD = 3355530;
constexpr quint32 kChild = 3355540;
constexpr quint32 kTestSceneItem = 65;  // scene 15

// The item a sent record describes, read back into a free-standing item.
quint32 RecordId(const S_TMessage* message)
{
    // A null message or one of another type fails the cast and gives 0, which none of the tests
    // use as a real item number. The id is taken from a full round trip through the serialized
    // bytes, so it proves what the record carries and not merely what the sender's item said.
    const auto* release = dynamic_cast<const S_TItemMessage*>(message);
    if (!release || !release->m_item) return 0;
    C_TItem item(nullptr, 0);
    return item.Deserialize(release->m_item->Serialize()) ? item.GetID() : 0;
}

using TestPropertyValues::FloatsOf;
using TestPropertyValues::LongsOf;
}  // namespace MovesGlobalsTest

using namespace MovesGlobalsTest;

// Fixture that runs Lua text in the current package's own state and then looks at the effects from
// four sides: the messages held by m_channel, the call trace, the lines returned by Log() and the
// items in m_manager. These build up over a test, so a test clears the ones it is about to count
// just before the call: ClearSent() for messages, m_trace.Clear() for the trace, and a bare Log()
// for lines.
class ScriptMoveGlobals : public C_TExchangeWorld
{
protected:
    void SetUp() override
    {
        C_TExchangeWorld::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the code below would go on with a half-built world.
        if (HasFatalFailure()) return;
        MakeScenes();
        ASSERT_NE(L(), nullptr);
        // Script globals used as arguments by the tests. holes has a nil between two numbers, fn
        // is a value that is neither number nor table, and raising is an empty table whose
        // metamethods throw, so a global that indexes or measures it through them shows up as an
        // error.
        ASSERT_EQ(Run("holes = {5, nil, 7}\n"
                      "fn = function() end\n"
                      "raising = setmetatable({}, {__index = function() error('index ran') end,"
                      " __len = function() error('len ran') end})"),
                  QString());
        // Takes away the lines written during set-up, so that the first count in a test sees only
        // its own.
        Log();
    }

    // Null when there is no current package or it has no bridge. SetUp asserts that it is not
    // null, and the helpers below rely on that without checking again.
    static lua_State* L()
    {
        C_TPackage* package = I_TPackageManager::Get()->GetCurrentPackage();
        C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
        return bridge ? bridge->GetLuaState() : nullptr;
    }

    // Runs a chunk; "" or the error. The stack is as high afterwards as before.
    static QString Run(const QString& code)
    {
        // A failed load and a failed call both leave their message on top of the stack, which is
        // why one branch can read either. The message must be copied into the QString before
        // lua_settop, because the pointer from lua_tostring is only good while its value is on the
        // stack.
        lua_State* state = L();
        const int top = lua_gettop(state);
        const QByteArray bytes = code.toUtf8();
        QString error;
        if (luaL_loadbuffer(state, bytes.constData(), size_t(bytes.size()), "=moves") != LUA_OK ||
            lua_pcall(state, 0, 0, 0) != LUA_OK)
            error = QString::fromUtf8(lua_tostring(state, -1));
        lua_settop(state, top);
        return error;
    }

    // The results of "return <expression>", each as tostring writes it.
    static QStringList Results(const QString& expression)
    {
        // LUA_MULTRET keeps however many values the expression yields, so no result gives an empty
        // list while a nil gives one entry. Tests that care about the difference ask for
        // select('#', ...), which turns the count itself into the single result. A failure comes
        // back as one entry starting with "error: ".
        lua_State* state = L();
        const int top = lua_gettop(state);
        const QByteArray bytes = (QStringLiteral("return ") + expression).toUtf8();
        QStringList out;
        if (luaL_loadbuffer(state, bytes.constData(), size_t(bytes.size()), "=moves") != LUA_OK ||
            lua_pcall(state, 0, LUA_MULTRET, 0) != LUA_OK) {
            out << QStringLiteral("error: ") + QString::fromUtf8(lua_tostring(state, -1));
        } else {
            for (int i = top + 1; i <= lua_gettop(state); ++i) {
                size_t length = 0;
                const char* text = luaL_tolstring(state, i, &length);
                out << QString::fromUtf8(text, int(length));
                // luaL_tolstring pushes the text it makes. Without this pop the top would grow by
                // one each round, and since the loop tests lua_gettop afresh it would never reach
                // its end.
                lua_pop(state, 1);
            }
        }
        lua_settop(state, top);
        return out;
    }

    // A Sprite under scene 15 showing a w x h picture at (x, y), owned by the local user,
    // with its scene object.
    C_TItem* Sprite(quint32 id, double x = 0, double y = 0, int w = 100, int h = 100, bool withObject = true,
                    float angle = 0)
    {
        // Made by the first call in a test and shared by the later ones, so the w and h of that
        // first call decide the picture for all sprites of the test.
        if (!m_picture) m_picture = LocalPicture(QStringLiteral("moves_picture_%1x%2").arg(w).arg(h), w, h);
        C_TItem* item = Make(id, C_TItem::TypeSprite, kLocal);
        item->SetParentID(kTestSceneItem);
        // The position property holds four floats: x, y, a third value that is 0 here, and the
        // angle at index 3. The move tests read the angle back from that index.
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {float(x), float(y), 0, angle});
        Longs(item, I_TProperty::PROPERTY_RESSOURCE_VALUE, {qint32(m_picture)});
        // Tests pass false to get an item that exists in the table but has no scene object, which
        // the globals must answer differently from a missing item.
        if (withObject) {
            EXPECT_TRUE(item->CreateSceneObject(false, false)) << id;
        }
        return item;
    }
    quint32 m_picture = 0;

    QList<quint32> AcquireIds(int index) const
    {
        const QList<S_TMessage*> asks = Sent(S_TAskAcquire::kType);
        const auto* ask = index < asks.size() ? dynamic_cast<S_TAskAcquire*>(asks[index]) : nullptr;
        return ask ? QList<quint32>(ask->m_itemsID.begin(), ask->m_itemsID.end()) : QList<quint32>{999};
    }
    // The ids stand in the order the requests were sent, so comparing with a list also checks that
    // order. A record that cannot be read back shows as 0.
    QList<quint32> ReleasedIds() const
    {
        QList<quint32> ids;
        for (const S_TMessage* m : Sent(S_TAskRelease::kType)) ids << RecordId(m);
        return ids;
    }
    // Matches the start of each entry. With the "::" in the prefix, "C_TSceneObject::Release" does
    // not pick up calls of C_TSceneObjectAnnotation or C_TSceneObjectStabiline.
    static QStringList TraceOf(const QString& prefix)
    {
        QStringList out;
        for (const QString& entry : TestSupport::Trace())
            if (entry.startsWith(prefix)) out << entry;
        return out;
    }
    static int Count(const QString& entry) { return TestSupport::Trace().count(entry); }
    // The entries stand in the trace in this order, each exactly once.
    static ::testing::AssertionResult TraceInOrderOnce(const QStringList& order)
    {
        const QStringList trace = TestSupport::Trace();
        // Starting at -1 lets one comparison cover two failures: indexOf answers -1 for a missing
        // entry, which is not greater than last even for the first entry, and an entry found too
        // early is not greater either.
        int last = -1;
        for (const QString& entry : order) {
            const int at = trace.indexOf(entry);
            if (at <= last || trace.count(entry) != 1)
                return ::testing::AssertionFailure() << entry.toStdString() << " is missing, repeated or out of order";
            last = at;
        }
        return ::testing::AssertionSuccess();
    }
    // Counts lines that contain the part anywhere, so a part that is too short would also count
    // lines of other globals.
    static int CountLines(const QStringList& lines, const QString& part)
    {
        int n = 0;
        for (const QString& line : lines) n += line.contains(part) ? 1 : 0;
        return n;
    }

    // The recorder whose entries TestSupport::Trace() returns; kept here so that tests can empty
    // it between steps.
    C_TCallTraceRecorder& m_trace = TestSupport::TraceRecorder();
};

// ---- requests -----------------------------------------------------------------------------

TEST_F(ScriptMoveGlobals, AcquireLockAndUnlockHandTheirNumbersOverUnresolvedAndInOrder)
{
    struct S_TCase
    {
        const char* call;
        quint16 type;
        QList<QList<quint32>> ids;  // per message sent
        // A request with n ids has the size 30 + 4 * n: 30 for none, 38 for two, 42 for three.
        // Where this is 0 the size is not compared, which includes the later acquisitions.
        quint32 size;               // of the one ASK_ACQUIRE, 0 for the others
    };
    // An acquisition puts all its ids into one message, so even an empty table sends one, with no
    // ids. Locking and unlocking send one message per id, so a table without elements sends none.
    // When the first argument is a table, the arguments after it are ignored: TAcquire({5, 6}, 7)
    // asks for 5 and 6 only.
    const S_TCase cases[] = {
        {"TAcquire({})", S_TAskAcquire::kType, {{}}, 30},
        {"TAcquire(5, 6, 7)", S_TAskAcquire::kType, {{5, 6, 7}}, 42},
        {"TAcquire({5, 6}, 7)", S_TAskAcquire::kType, {{5, 6}}, 38},
        // Nothing is looked up: 0, unknown numbers and duplicates go as they are; 2^40 + 5
        // is 5, non-numbers and NaN read 0, the script's -1 is 4294967295.
        {"TAcquire(0, 123456, 5, 5)", S_TAskAcquire::kType, {{0, 123456, 5, 5}}, 0},
        {"TAcquire(2^40 + 5, 'x', 0/0, -1)", S_TAskAcquire::kType, {{5, 0, 0, 4294967295u}}, 0},
        // Holes and nested tables read 0; no metamethod runs.
        {"TAcquire(holes)", S_TAskAcquire::kType, {{5, 0, 7}}, 0},
        {"TAcquire({{5}, 6, fn, true})", S_TAskAcquire::kType, {{0, 6, 0, 0}}, 0},
        {"TAcquire(raising, 5)", S_TAskAcquire::kType, {{}}, 0},
        {"TAcquire(setmetatable({5, 6}, getmetatable(raising)))", S_TAskAcquire::kType, {{5, 6}}, 0},
        {"TLock(5, 6)", S_TAskLock::kType, {{5}, {6}}, 0},
        {"TLock({7, 8}, 9)", S_TAskLock::kType, {{7}, {8}}, 0},
        {"TUnlock(5)", S_TAskUnlock::kType, {{5}}, 0},
        {"TUnlock(raising)", S_TAskUnlock::kType, {}, 0},
    };
    for (const S_TCase& c : cases) {
        ClearSent();
        ASSERT_EQ(Run(QString::fromLatin1(c.call)), QString()) << c.call;
        const QList<S_TMessage*> sent = m_channel.m_sent;
        // Fatal on purpose: the loop below indexes c.ids by the position of the sent message and
        // would run past its end if more messages had been sent than expected.
        ASSERT_EQ(sent.size(), c.ids.size()) << c.call;
        for (int i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i]->GetType(), c.type) << c.call;
            // Stays empty when the message is none of the three kinds. The type check above is
            // what tells that from an acquisition that really has no ids.
            QList<quint32> ids;
            if (const auto* ask = dynamic_cast<const S_TAskAcquire*>(sent[i]))
                ids = QList<quint32>(ask->m_itemsID.begin(), ask->m_itemsID.end());
            else if (const auto* lock = dynamic_cast<const S_TAskLock*>(sent[i]))
                ids << lock->m_itemID;
            else if (const auto* unlock = dynamic_cast<const S_TAskUnlock*>(sent[i]))
                ids << unlock->m_itemID;
            EXPECT_EQ(ids, c.ids[i]) << c.call;
            if (c.size) {
                EXPECT_EQ(sent[i]->GetSize(), c.size) << c.call;
            }
        }
    }
    // Covers the whole loop, since Log() was last emptied in SetUp. Looking up an unknown id such
    // as 123456 would have written such a line.
    EXPECT_TRUE(CountLines(Log(), QStringLiteral("SYSTEM >")) == 0) << "the numbers are not resolved";
}

// The script side sets no limit: the message is built and handed over with all 70000 ids. The
// refusal comes only when it is encoded, where ToByte() answers no bytes at all instead of a
// shortened list.
TEST_F(ScriptMoveGlobals, AnAcquisitionOfSeventyThousandNumbersIsLeftToTheCodecWhichWritesNoFrame)
{
    ASSERT_EQ(Run("local t = {} for i = 1, 70000 do t[i] = i end TAcquire(t)"), QString());
    const QList<S_TMessage*> asks = Sent(S_TAskAcquire::kType);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(static_cast<S_TAskAcquire*>(asks[0])->m_itemsID.size(), 70000);
    // Drops the lines of the call itself, so the two lines counted below come from ToByte() alone:
    // one from the part that writes the ids and one from the frame around it.
    Log();
    EXPECT_TRUE(S_TMessage::ToByte(asks[0]).isEmpty()) << "no frame misstates its count";
    const QStringList lines = Log();
    EXPECT_EQ(CountLines(lines, QStringLiteral("S_TAskAcquire::ChildToByte() too many item ids: 70000")), 1);
    EXPECT_EQ(CountLines(lines, QStringLiteral("S_TMessage::ToByte() body not written ID : 103")), 1);
}

// A single item can take its children along, here kChild under kA, depending on the second
// argument. In a table each element is released by itself, so {kA, kB} leaves kChild out.
TEST_F(ScriptMoveGlobals, ReleaseGivesBackAnItemWithItsMembersOrEachTableElementAlone)
{
    C_TItem* a = Make(kA, C_TItem::TypeLayer, kLocal);
    C_TItem* child = Make(kChild, C_TItem::TypeLayer, kLocal);
    child->SetParentID(kA);
    Make(kB, C_TItem::TypeLayer, kLocal);
    ASSERT_EQ(a->GetChildren(), QList<quint32>{kChild});

    struct S_TCase
    {
        QString call;
        QList<quint32> released;
    };
    // The flag follows Lua truth, where every number counts as true. TRelease(kA, kB) therefore
    // means "kA, recursively" and releases kA and kChild, while a nil flag releases kA alone. In
    // the table with -1, 0 and 424242 the unusable elements are passed over and kB is still
    // released.
    const S_TCase cases[] = {
        // The second number is the recursive flag: B is not released.
        {QStringLiteral("TRelease(%1, %2)").arg(kA).arg(kB), {kA, kChild}},
        {QStringLiteral("TRelease(%1, true, %2)").arg(kA).arg(kB), {kA, kChild}},
        {QStringLiteral("TRelease({%1, %2})").arg(kA).arg(kB), {kA, kB}},
        {QStringLiteral("TRelease({%1, %2}, false)").arg(kA).arg(kB), {kA, kB}},
        {QStringLiteral("TRelease(%1, nil)").arg(kA), {kA}},
        {QStringLiteral("TRelease(2^40 + %1)").arg(kB), {kB}},
        {QStringLiteral("TRelease({-1, 0, 424242, %1})").arg(kB), {kB}},
        {QStringLiteral("TRelease(raising)"), {}},
    };
    for (const S_TCase& c : cases) {
        ClearSent();
        ASSERT_EQ(Run(c.call), QString()) << c.call.toStdString();
        EXPECT_EQ(ReleasedIds(), c.released) << c.call.toStdString();
    }

    // Kept ownership sends nothing; -1 does nothing and logs nothing.
    a->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    ClearSent();
    Log();
    ASSERT_EQ(Run(QStringLiteral("TRelease(%1) TRelease({%1}, 1) TRelease(-1) TGetLockers(-1)").arg(kA)), QString());
    EXPECT_TRUE(m_channel.m_sent.isEmpty());
    EXPECT_EQ(CountLines(Log(), QStringLiteral("SYSTEM >")), 0);

    // The two failures write different lines: 0 is refused as a number before anything else, while
    // 424242 is a proper number that names no item. The texts are matched with their double and
    // trailing spaces.
    ASSERT_EQ(Run("TRelease(0) TRelease(424242)"), QString());
    const QStringList lines = Log();
    EXPECT_EQ(CountLines(lines, QStringLiteral("SYSTEM > TRelease() > item ID  = 0 ")), 1);
    EXPECT_EQ(CountLines(lines, QStringLiteral("SYSTEM > TRelease() > item NULL ")), 1);
}

// Whether a release is sent depends on two things together: a private zone on either the card's
// own scene object or its parent object, and the local user owning the parent item. Take either
// away and the card is released like any other.
TEST_F(ScriptMoveGlobals, AnItemKeptInsideTheLocalUsersOwnPrivateZoneStaysWithIt)
{
    C_TItem* zone = Sprite(kA);
    C_TItem* card = Sprite(kB);
    C_TSceneObject* cardObject = card->GetSceneObject();
    cardObject->SetParentObject(zone->GetSceneObject(), true);
    ASSERT_EQ(cardObject->GetParentObject(), zone->GetSceneObject());
    struct S_TCase
    {
        bool parentIsZone;
        bool cardIsZone;
        // Owner given to the parent item in both kinds of case, also where the card itself is the
        // zone. The card's own owner is not varied.
        quint64 parentOwner;
        bool released;
    };
    const S_TCase cases[] = {
        {true, false, kLocal, false},  // in the local user's own zone
        {false, true, kLocal, false},  // a zone itself, under the local user's item
        {true, false, kOther, true},   // another user's zone
        {false, true, kOther, true},
        {false, false, kLocal, true},  // no zone at all
    };
    for (const S_TCase& c : cases) {
        zone->GetSceneObject()->SetPrivateZone(c.parentIsZone);
        cardObject->SetPrivateZone(c.cardIsZone);
        // Gives up the owner left by the previous case before the owner of this one is set.
        // ClearSent() comes after both steps, so only what TRelease sends is counted.
        zone->Release();
        ASSERT_TRUE(zone->TryAcquire(c.parentOwner));
        ClearSent();
        ASSERT_EQ(Run(QStringLiteral("TRelease(%1)").arg(kB)), QString());
        EXPECT_EQ(ReleasedIds(), c.released ? QList<quint32>{kB} : QList<quint32>{})
            << c.parentIsZone << c.cardIsZone << c.parentOwner;
    }
}

// Each locker is one result, so an unlocked item and an unknown item both give no results instead
// of nil or an empty table. As text the largest 64-bit user number survives in full: 10 is "a",
// 255 is "ff", and all bits set gives sixteen f.
TEST_F(ScriptMoveGlobals, LockersComeBackAsLowerCaseHexTexts)
{
    C_TItem* item = Make(kA, C_TItem::TypeLayer, kLocal);
    EXPECT_EQ(Results(QStringLiteral("select('#', TGetLockers(%1))").arg(kA)), QStringList{QStringLiteral("0")});
    item->Lock(10);
    item->Lock(255);
    item->Lock(0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(Results(QStringLiteral("TGetLockers(%1)").arg(kA)),
              (QStringList{QStringLiteral("a"), QStringLiteral("ff"), QStringLiteral("ffffffffffffffff")}));
    EXPECT_EQ(Results("select('#', TGetLockers(424242))"), QStringList{QStringLiteral("0")});
}

// Lua promises a C function only LUA_MINSTACK free slots, so pushing 5000 results needs an
// explicit request for room. select(5000, ...) picks the last one: 5000 = 4096 + 3 * 256 + 8 * 16
// + 8, which is 1388 in hexadecimal.
TEST_F(ScriptMoveGlobals, ThousandsOfLockersAllComeBackOnAStackMadeRoomFor)
{
    C_TItem* item = Make(kA, C_TItem::TypeLayer, kLocal);
    for (quint64 user = 1; user <= 5000; ++user) item->Lock(user);
    EXPECT_EQ(Results(QStringLiteral("select('#', TGetLockers(%1))").arg(kA)), QStringList{"5000"});
    EXPECT_EQ(Results(QStringLiteral("select(5000, TGetLockers(%1))").arg(kA)), QStringList{"1388"});
}

// ---- moves --------------------------------------------------------------------------------

TEST_F(ScriptMoveGlobals, BeginMoveGrabsEachItemFromItsPointInTheTablesOrder)
{
    C_TItem* a = Sprite(kA, 10, 20, 100, 100, true, 30);
    C_TItem* b = Sprite(kB, 50, 60, 100, 100, true, 30);

    m_trace.Clear();
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1, %2}, 1, 100, 100)").arg(kA).arg(kB)), QStringList{"false"})
        << "the local user's items: nothing asked for";
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Grab")),
              (QStringList{QStringLiteral("C_TSceneObject::Grab(1,100,100)"), QStringLiteral("C_TSceneObject::Grab(1,84,96)")}));
    // Read after the call and compared with each other, so the check holds wherever the first item
    // ends up. The second item started at (50, 60) and now lies 0.333 to the right of and below
    // the first, so it was pulled onto it.
    const QList<float> pa = FloatsOf(a, I_TProperty::PROPERTY_POSITION_VALUE);
    const QList<float> pb = FloatsOf(b, I_TProperty::PROPERTY_POSITION_VALUE);
    EXPECT_FLOAT_EQ(pb[0], float(pa[0] + 0.333));
    EXPECT_FLOAT_EQ(pb[1], float(pa[1] + 0.333));
    EXPECT_FLOAT_EQ(pb[3], 30) << "two items keep their angles";

    // Another user's movable items are asked for: true when every grab asked.
    for (quint32 id : {kC, kD}) {
        C_TItem* theirs = Sprite(id);
        theirs->SetFlag(C_TItem::FLAG_MOVE, true);
        theirs->TryAcquire(kOther);
    }
    ClearSent();
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1, %2}, 1, 100, 100)").arg(kC).arg(kD)), QStringList{"true"});
    // One request per item, not one request with two ids as TAcquire would send.
    EXPECT_EQ(Sent(S_TAskAcquire::kType).size(), 2);
    // One answer false of two still gives false, and both items are grabbed.
    for (quint32 id : {kA, kC}) m_manager->GetTableItem(id)->GetSceneObject()->Release(false);
    // Emptied after the two drops above, so that only the grabs of the next call are in the trace.
    m_trace.Clear();
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1, %2}, 1, 100, 100)").arg(kA).arg(kC)), QStringList{"false"});
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Grab")).size(), 2);
    // Two requests from the call before plus one for kC. kA belongs to the local user, needs no
    // request and answers false, and that does not stop the loop before kC is reached.
    EXPECT_EQ(Sent(S_TAskAcquire::kType).size(), 3);
}

// The group size decides the points. For two and three items each gets its own shift from the
// pointer at (100, 100), and the y shift is a quarter of the x shift: (84, 96) is -16 and -4, (64,
// 91) is -36 and -9. Five items are all grabbed from the pointer itself. Four are tested
// separately below because they are also turned.
TEST_F(ScriptMoveGlobals, BeginMoveMovesThePointOfSmallGroupsForEachItem)
{
    const QList<quint32> ids{kA, kB, kC, kD, kChild};
    for (quint32 id : ids) Sprite(id);
    struct S_TCase
    {
        int n;
        QStringList grabs;  // the (x, y) each item is grabbed from, in table order
    };
    const S_TCase cases[] = {
        {1, {"100,100"}},
        {2, {"100,100", "84,96"}},
        {3, {"104,101", "88,97", "64,91"}},
        {5, {"100,100", "100,100", "100,100", "100,100", "100,100"}},
    };
    for (const S_TCase& c : cases) {
        QStringList table;
        QStringList expected;
        for (int i = 0; i < c.n; ++i) {
            table << QString::number(ids[i]);
            expected << QStringLiteral("C_TSceneObject::Grab(3,") + c.grabs[i] + QLatin1Char(')');
        }
        // The objects are not dropped between cases, so the trace must be emptied here. It records
        // the calls of Grab, and an item still held from the case before is listed again.
        m_trace.Clear();
        EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1}, 3, 100, 100)").arg(table.join(QLatin1Char(',')))),
                  QStringList{"false"})
            << c.n;
        EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Grab")), expected) << c.n;
    }
}

TEST_F(ScriptMoveGlobals, BeginMoveOfFourItemsStraightensThemAndGrabsAllFromThePointer)
{
    const QList<quint32> ids{kA, kB, kC, kD};
    for (quint32 id : ids) Sprite(id, 5, 5, 100, 100, true, 45);
    m_trace.Clear();
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1, %2, %3, %4}, 2, 70, 80)").arg(kA).arg(kB).arg(kC).arg(kD)),
              QStringList{"false"})
        << "the local user's items: nothing asked for";
    const QString grab = QStringLiteral("C_TSceneObject::Grab(2,70,80)");
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Grab")), (QStringList{grab, grab, grab, grab}));
    // Index 3 is the angle, which Sprite() set to 45. The call turned every item of the group back
    // to 0, unlike the pair above that kept its 30.
    for (quint32 id : ids) EXPECT_FLOAT_EQ(FloatsOf(m_manager->GetTableItem(id), 1)[3], 0) << id;

    m_trace.Clear();
    // The answer is "every grab asked", and with no elements nothing contradicts it, so an empty
    // table gives true although nothing was grabbed.
    EXPECT_EQ(Results("TBeginMove({}, 1, 3, 4)"), QStringList{"true"});
    EXPECT_TRUE(TraceOf(QStringLiteral("C_TSceneObject::Grab")).isEmpty());
}

// A bad element in a table still leads to an answer, false, because the rest of the table is
// handled. A single item that is missing leads to no result at all, which a script sees as nil.
TEST_F(ScriptMoveGlobals, BeginMoveAnswersFalseForMissingElementsAndNothingForAMissingItem)
{
    // Another user's movable item: its grab asks for it.
    C_TItem* theirs = Sprite(kA);
    // With the move flag and a foreign owner this item's grab alone would answer true. The false
    // of the first call can therefore only come from the missing second element.
    theirs->SetFlag(C_TItem::FLAG_MOVE, true);
    theirs->TryAcquire(kOther);
    Sprite(kB, 0, 0, 100, 100, false);
    Log();
    m_trace.Clear();
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1, 424242}, 1, 0, 0)").arg(kA)), QStringList{"false"});
    const QStringList lines = Log();
    EXPECT_EQ(CountLines(lines, QStringLiteral("ERROR TBeginMove() Table item 2 is null")), 1);
    EXPECT_EQ(CountLines(lines, QStringLiteral("item doesn't exists, itemID=424242")), 1);
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Grab")).size(), 1) << "the others are still grabbed";

    EXPECT_EQ(Results("select('#', TBeginMove(424242, 1, 0, 0))"), QStringList{"0"});
    EXPECT_EQ(Results("select('#', TBeginMove(-1, 1, 0, 0))"), QStringList{"0"});
    EXPECT_EQ(Results(QStringLiteral("TBeginMove(%1, 1, 0, 0)").arg(kB)), QStringList{"false"}) << "no scene object";
    EXPECT_EQ(Results(QStringLiteral("TBeginMove({%1}, 1, 0, 0)").arg(kB)), QStringList{"false"});
    // The table call above left the item grabbed. Only after this drop does the next grab send its
    // request again and answer true; the one after that finds the item held and answers false.
    theirs->GetSceneObject()->Release(false);
    EXPECT_EQ(Results(QStringLiteral("TBeginMove(%1, 1, 0, 0)").arg(kA)), QStringList{"true"});
    EXPECT_EQ(Results(QStringLiteral("TBeginMove(%1, 1, 0, 0)").arg(kA)), QStringList{"false"}) << "held: refused";
}

// The table is walked from its end, and each id is looked up just before its own drop. A handler
// run by one drop may delete items that are still to come, so ids resolved in advance could point
// at items that no longer exist.
TEST_F(ScriptMoveGlobals, EndMoveDropsTheLastElementFirstAndLooksEachUpWhenItsTurnComes)
{
    Sprite(kA);
    Sprite(kC);
    Log();
    m_trace.Clear();
    // The unknown 999 in the middle is logged with its index, counted from 1 as Lua does, and the
    // elements on both sides of it are still dropped.
    ASSERT_EQ(Run(QStringLiteral("TEndMove({%1, 999, %2})").arg(kA).arg(kC)), QString());
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Release")), (QStringList{QStringLiteral("C_TSceneObject::Release(false)"), QStringLiteral("C_TSceneObject::Release(false)")}));
    EXPECT_EQ(CountLines(Log(), QStringLiteral("ERROR TEndMove() Table index 2 itemID 999 is null")), 1);

    // The first drop's handler deletes a: had a come first, both would have been dropped.
    ASSERT_EQ(Run(QStringLiteral("DELETE_ON_ATTACH = {[%1] = %2}\n"
                                 "function OLK.Sprite:OnAttach()\n"
                                 "  local victim = DELETE_ON_ATTACH[self:GetID()]\n"
                                 "  if victim then TDeleteItem(victim) end\n"
                                 "end")
                      .arg(kC)
                      .arg(kA)),
              QString());
    // The handler above maps kC to kA. kC is the last element and so is dropped first, its
    // OnAttach deletes kA, and when index 1 is reached kA is gone. One drop is left in the trace
    // instead of two.
    m_trace.Clear();
    ASSERT_EQ(Run(QStringLiteral("TEndMove({%1, 999, %2})").arg(kA).arg(kC)), QString());
    // Set to an empty table and not to nil, because the handler stays defined and indexes this
    // table at every later attach.
    ASSERT_EQ(Run(QStringLiteral("DELETE_ON_ATTACH = {}")), QString());
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Release")).size(), 1);
    const QStringList lines = Log();
    const int second = lines.indexOf(QRegularExpression(QStringLiteral("^ERROR TEndMove\\(\\) Table index 2 itemID 999 is null.*")));
    const int first = lines.indexOf(
        QRegularExpression(QStringLiteral("^ERROR TEndMove\\(\\) Table index 1 itemID %1 is null.*").arg(kA)));
    // indexOf answers -1 for no match, so this check is needed for the next one to mean anything:
    // once second is at least 0, a larger first is also a line that was found. Index 2 being
    // logged before index 1 shows the backward walk.
    EXPECT_GE(second, 0);
    EXPECT_GT(first, second);

    m_trace.Clear();
    // Only the first call drops something. The numbers after a single item are ignored, -1 names
    // no item, and raising has no elements and must not have its metamethods run.
    ASSERT_EQ(Run(QStringLiteral("TEndMove(%1, 5, 6) TEndMove(-1) TEndMove(raising)").arg(kC)), QString());
    EXPECT_EQ(TraceOf(QStringLiteral("C_TSceneObject::Release")), QStringList{QStringLiteral("C_TSceneObject::Release(false)")});
}

// The item starts without a scene object, and the anchor lives on that object, so the call has to
// create it before it can store the target, offset, side and the two flags.
TEST_F(ScriptMoveGlobals, FollowAnchorsTheItemToItsTargetMakingItsSceneObjectFirst)
{
    C_TItem* item = Sprite(kA, 0, 0, 100, 100, false);
    C_TItem* target = Sprite(kB, 40, 40);
    ASSERT_EQ(item->GetSceneObject(), nullptr);
    ASSERT_EQ(Run(QStringLiteral("TFollow(%1, %2, 5, 6, 8, true, false)").arg(kA).arg(kB)), QString());
    C_TSceneObject* object = item->GetSceneObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetAnchorTarget(), target->GetSceneObject());
    EXPECT_EQ(object->GetAnchorOffset(), QPointF(5, 6));
    EXPECT_EQ(object->GetAnchorSide(), 8);
    EXPECT_TRUE(object->IsAnchorFollowingRotation());
    EXPECT_FALSE(object->IsAnchorFollowingVisiblePart());

    // A missing target changes nothing and names the global.
    Log();
    ASSERT_EQ(Run(QStringLiteral("TFollow(%1, 424242, 1, 2, 3, false, true)").arg(kA)), QString());
    // Still 8 from the first call and not 3: the target is checked before anything is written, so
    // a failed call leaves no half-changed anchor.
    EXPECT_EQ(object->GetAnchorSide(), 8);
    EXPECT_EQ(CountLines(Log(), QStringLiteral("SYSTEM > TFollow() > item NULL ")), 1);
}

TEST_F(ScriptMoveGlobals, SceneBoxIsTheSpritesRectangleInTheScene)
{
    Sprite(kA, 10, 20, 100, 60);
    C_TRendererView2DM::GetInstance()->Update(30);
    // The four results are left, top, width and height. The item's position is the centre of its
    // picture, so 10 - 100 / 2 = -40 and 20 - 60 / 2 = -10.
    EXPECT_EQ(Results(QStringLiteral("TGetSceneBBox(%1)").arg(kA)),
              (QStringList{QStringLiteral("-40"), QStringLiteral("-10"), QStringLiteral("100"), QStringLiteral("60")}));
    Make(kB, C_TItem::TypeLayer, kLocal);
    EXPECT_EQ(Results(QStringLiteral("select('#', TGetSceneBBox(%1))").arg(kB)), QStringList{"0"}) << "no scene object";
    EXPECT_EQ(Results(QStringLiteral("TGetSceneBBox(2^40 + %1)").arg(kA)).size(), 4);
}

// The second argument is the starting level and the third the change per second, applied in steps
// of 30 ms. At the end of the range the level is held there and the speed becomes 0, so further
// steps change nothing.
TEST_F(ScriptMoveGlobals, FadingRunsWithTheSceneStepsToAnEndAndStops)
{
    C_TItem* item = Sprite(kA);
    C_TSceneObject* object = item->GetSceneObject();
    // Switched on beforehand so that the check below proves that TSetFading turns it off;
    // otherwise the level would not have to stop at an end.
    object->SetFadePingPong(true);
    ASSERT_EQ(Run(QStringLiteral("TSetFading(%1, 1, -0.5)").arg(kA)), QString());
    EXPECT_FALSE(object->IsFadePingPong());
    EXPECT_FALSE(object->IsFadeStopAtZero());
    // Each step takes 0.5 * 0.03 = 0.015, so 66 steps take 0.99 and leave 0.01. The next step
    // would reach -0.005 and is held at 0.
    for (int i = 0; i < 66; ++i) object->UpdateFade(30);
    EXPECT_NEAR(object->GetFadeLevel(), 0.01, 1e-9);
    object->UpdateFade(30);
    EXPECT_EQ(object->GetFadeLevel(), 0);
    EXPECT_EQ(object->GetFadeSpeed(), 0);
    EXPECT_EQ(item->GetSceneObject(), object) << "the object stays";

    ASSERT_EQ(Run(QStringLiteral("TSetFading(%1, 0, 2)").arg(kA)), QString());
    // Upwards at 2 per second a step adds 0.06: 16 steps give 0.96, and the 17th would give 1.02
    // and is held at 1.
    for (int i = 0; i < 16; ++i) object->UpdateFade(30);
    EXPECT_LT(object->GetFadeLevel(), 1);
    object->UpdateFade(30);
    EXPECT_EQ(object->GetFadeLevel(), 1);
    EXPECT_EQ(object->GetFadeSpeed(), 0);
}

// ---- drawing ------------------------------------------------------------------------------

TEST_F(ScriptMoveGlobals, StartDrawMakesASharedAnnotationAndStartsItsStrokeForThePointer)
{
    m_trace.Clear();
    const QStringList results = Results(QStringLiteral("TStartDraw(%1, '#ff0000', 3, 1, false)").arg(kTestSceneItem));
    ASSERT_EQ(results.size(), 1);
    const quint32 n = results[0].toUInt();
    // A shared item's number lies in this range. Numbers from 406008603 on are local, which is
    // what the eraser test below expects.
    EXPECT_GE(n, 3355443u);
    EXPECT_LT(n, 406008603u);
    EXPECT_EQ(CountLines(Log(), QStringLiteral("SCRIPT TStartDraw() create anotation %1").arg(n)), 1);

    C_TItem* item = m_manager->GetTableItem(n);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetParentID(), kTestSceneItem);
    EXPECT_EQ(LongsOf(item, 4), QList<qint32>{9});
    // Stored as red, green, blue, alpha. "#ff0000" names no alpha, so it is filled in as 255.
    EXPECT_EQ(LongsOf(item, 19), (QList<qint32>{255, 0, 0, 255}));
    EXPECT_EQ(FloatsOf(item, 7), QList<float>{3});
    EXPECT_EQ(FloatsOf(item, 1), (QList<float>{0, 0, 1, 0}));
    EXPECT_EQ(FloatsOf(item, 14), (QList<float>{0, 0}));
    EXPECT_TRUE(item->GetFlag(13));
    EXPECT_EQ(item->GetType(), C_TItem::TypeSpline);

    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation->GetZ(), 1);
    EXPECT_FALSE(annotation->IsStraightMode());
    EXPECT_FALSE(annotation->IsEraserMode());
    // Scripts count pointers from 1 and the annotation counts its slots from 0, so pointer 1
    // presses slot 0.
    EXPECT_TRUE(annotation->IsPointerPressed(0));
    // Both modes are set before the press, since the press is what starts the stroke and it has to
    // run in the right mode.
    EXPECT_TRUE(TraceInOrderOnce({QStringLiteral("C_TSceneObjectAnnotation::SetStraightMode(false)"),
                              QStringLiteral("C_TSceneObjectAnnotation::SetEraserMode(false)"),
                                  QStringLiteral("C_TSceneObjectAnnotation::SetPointerPressed(0,true)")}));

    // Ending it lifts the pointer, releases the item and records one undo action.
    C_TItemHistory* history = m_manager->GetHistory();
    ASSERT_NE(history, nullptr);
    // Starting the stroke has recorded nothing yet. This makes the check after TEndDraw
    // meaningful, as the undo step can only have come from there.
    ASSERT_EQ(history->CanUndo(), 0);
    ClearSent();
    ASSERT_EQ(Run(QStringLiteral("TEndDraw(%1, 1)").arg(n)), QString());
    EXPECT_FALSE(annotation->IsPointerPressed(0));
    ASSERT_EQ(Sent(105).size(), 1);
    EXPECT_EQ(RecordId(Sent(105)[0]), n);
    EXPECT_NE(history->CanUndo(), 0);
}

// The eraser comes first so that the undo count is still 0 when it has finished; the non-zero
// count at the end then belongs to the stabiline alone.
TEST_F(ScriptMoveGlobals, AnEraserIsLocalAndLeavesNoHistoryAndAStabilineFollowsItsPointer)
{
    // In an eight-digit colour the first two digits are the alpha, and 0 there makes the stroke an
    // eraser.
    const QStringList eraser = Results(QStringLiteral("TStartDraw(%1, '#00000000', 2, 3, false)").arg(kTestSceneItem));
    ASSERT_EQ(eraser.size(), 1);
    const quint32 e = eraser[0].toUInt();
    EXPECT_GE(e, 406008603u);
    C_TItem* erasing = m_manager->GetTableItem(e);
    ASSERT_NE(erasing, nullptr);
    EXPECT_TRUE(erasing->GetFlag(13));
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(erasing->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    EXPECT_TRUE(annotation->IsEraserMode());
    EXPECT_TRUE(annotation->IsPointerPressed(2));
    ASSERT_EQ(Run(QStringLiteral("TEndDraw(%1, 3)").arg(e)), QString());
    // The item is already gone when TEndDraw returns, so erasing and annotation must not be used
    // from here on.
    EXPECT_EQ(m_manager->GetItem(e), nullptr) << "an eraser deletes its own item when the pointer lifts";
    EXPECT_EQ(m_manager->GetHistory()->CanUndo(), 0);

    const QStringList line = Results(QStringLiteral("TStartDraw(%1, 'red', 2, 1, true)").arg(kTestSceneItem));
    ASSERT_EQ(line.size(), 1);
    C_TItem* stabiline = m_manager->GetTableItem(line[0].toUInt());
    ASSERT_NE(stabiline, nullptr);
    EXPECT_EQ(LongsOf(stabiline, 4), QList<qint32>{10});
    EXPECT_TRUE(stabiline->GetFlag(13)) << "every stroke item";
    auto* object = dynamic_cast<C_TSceneObjectStabiline*>(stabiline->GetSceneObject());
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetZ(), 1);
    // The start of the stroke is traced with true and its end with false, in both cases for slot
    // 0, the script's pointer 1.
    EXPECT_EQ(Count(QStringLiteral("C_TSceneObjectStabiline::SetEndDrawing(true,0)")), 1);
    ASSERT_EQ(Run(QStringLiteral("TEndDraw(%1, 1)").arg(line[0])), QString());
    EXPECT_EQ(Count(QStringLiteral("C_TSceneObjectStabiline::SetEndDrawing(false,0)")), 1);
    EXPECT_NE(m_manager->GetHistory()->CanUndo(), 0);
}

// Text that is no colour, a number or a code with too few digits all fall back to opaque black, so
// a bad colour draws and never erases.
TEST_F(ScriptMoveGlobals, StartDrawReadsItsColourAsAColourNameAndOnlyAZeroAlphaErases)
{
    struct S_TCase
    {
        const char* colour;
        QList<qint32> rgba;
        bool eraser;
    };
    // Eight digits are read as alpha, red, green, blue and stored as red, green, blue, alpha:
    // "#80102030" becomes 16, 32, 48, 128. "#00ff0000" is still red when stored, and its alpha of
    // 0 alone makes it an eraser.
    const S_TCase cases[] = {
        {"''", {0, 0, 0, 255}, false},
        {"'#12'", {0, 0, 0, 255}, false},
        {"'nonsense'", {0, 0, 0, 255}, false},
        {"12", {0, 0, 0, 255}, false},
        {"'#00ff0000'", {255, 0, 0, 0}, true},
        {"'#80102030'", {16, 32, 48, 128}, false},
    };
    for (const S_TCase& c : cases) {
        const QStringList results =
            Results(QStringLiteral("TStartDraw(%1, %2, 1, 1, false)").arg(kTestSceneItem).arg(QLatin1String(c.colour)));
        ASSERT_EQ(results.size(), 1) << c.colour;
        C_TItem* item = m_manager->GetTableItem(results[0].toUInt());
        ASSERT_NE(item, nullptr) << c.colour;
        EXPECT_EQ(LongsOf(item, 19), c.rgba) << c.colour;
        // Erasing and being local go together: every stroke that draws gets a shared number, also
        // the half-transparent one.
        EXPECT_EQ(C_TItem::IsLocalID(item->GetID()), c.eraser) << c.colour;
        auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
        ASSERT_NE(annotation, nullptr) << c.colour;
        EXPECT_EQ(annotation->IsEraserMode(), c.eraser) << c.colour;
    }
}

// With no parent there is nothing to draw on and no item is made. A senseless pointer is
// different: the item and its annotation are made and returned, but no slot becomes pressed.
TEST_F(ScriptMoveGlobals, StartDrawWithoutAParentAnswersNothingAndAFarPointerPressesNoSlot)
{
    Log();
    EXPECT_EQ(Results("select('#', TStartDraw(424242, 'red', 1, 1, false))"), QStringList{"0"});
    EXPECT_EQ(CountLines(Log(), QStringLiteral("SYSTEM > TStartDraw() > item NULL ")), 1);
    EXPECT_EQ(Results("select('#', TStartDraw(-1, 'red', 1, 1, false))"), QStringList{"0"});
    // A pointer far outside the nine slots reaches the objects as is; no slot is pressed.
    const QStringList far = Results(QStringLiteral("TStartDraw(%1, 'red', 1, -2^31, false)").arg(kTestSceneItem));
    ASSERT_EQ(far.size(), 1);
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(m_manager->GetTableItem(far[0].toUInt())->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    for (int slot = 0; slot < C_TSceneObjectAnnotation::kPointerSlots; ++slot) EXPECT_FALSE(annotation->IsPointerPressed(slot));
}

// ---- calendar -----------------------------------------------------------------------------

TEST_F(ScriptMoveGlobals, CreateAgendaOpensTheServicesPageWithTheLocationPrefixedAndTheTimes)
{
    // Collects the addresses that are opened while it lives, so no browser is needed and each test
    // step can count them.
    C_TDesktopRecorder desktop;
    ASSERT_EQ(Run("TCreateAgenda('Google', 'Meeting', 'Room', 'd', '2024.05.01 14:30', 3600)"), QString());
    const QDateTime start(QDate(2024, 5, 1), QTime(14, 30), Qt::LocalTime);
    ASSERT_EQ(desktop.m_urls.size(), 1);
    // Compared in fully encoded form, so a difference in how spaces, ampersands or line breaks are
    // escaped would fail. The end time is the start plus the duration in seconds: 14:30 plus 3600
    // is 15:30.
    EXPECT_EQ(desktop.m_urls[0].toString(QUrl::FullyEncoded),
              QUrl(MakeAgendaUrl(QStringLiteral("Google"), QStringLiteral("Meeting"), QStringLiteral("Qellan - Room"),
                                 QStringLiteral("d"), start, start.addSecs(3600)))
                  .toString(QUrl::FullyEncoded));

    struct S_TCase
    {
        QString title;
        QString location;
        QString when;
    };
    // The first time has month 13 and day 45 and cannot be parsed. The page is still opened, with
    // whatever address MakeAgendaUrl() makes of an invalid time.
    const S_TCase cases[] = {
        {QStringLiteral("A & B # c"), QStringLiteral("line\nend\r"), QStringLiteral("2024.13.45 99:99")},
        {QStringLiteral("Réunion ☕ 会议"), QStringLiteral("Zürich"), QStringLiteral("2024.05.01 14:30")},
    };
    for (const S_TCase& c : cases) {
        desktop.m_urls.clear();
        lua_State* state = L();
        // The function and its arguments are pushed directly instead of being written into a
        // chunk, so line breaks and other special characters need no Lua quoting. Five texts and
        // one integer make up the six arguments of lua_pcall.
        lua_getglobal(state, "TCreateAgenda");
        for (const QString& text : {QStringLiteral("outlook"), c.title, c.location, QStringLiteral("d&#"), c.when}) {
            const QByteArray bytes = text.toUtf8();
            lua_pushlstring(state, bytes.constData(), size_t(bytes.size()));
        }
        lua_pushinteger(state, 60);
        ASSERT_EQ(lua_pcall(state, 6, 0, 0), LUA_OK) << c.title.toStdString();
        const QDateTime from = QDateTime::fromString(c.when, QStringLiteral("yyyy.MM.dd hh:mm"));
        ASSERT_EQ(desktop.m_urls.size(), 1) << c.title.toStdString();
        EXPECT_EQ(desktop.m_urls[0].toString(QUrl::FullyEncoded),
                  QUrl(MakeAgendaUrl(QStringLiteral("outlook"), c.title, QStringLiteral("Qellan - ") + c.location,
                                     QStringLiteral("d&#"), from, from.addSecs(60)))
                      .toString(QUrl::FullyEncoded))
            << c.title.toStdString();
    }

    desktop.m_urls.clear();
    ASSERT_EQ(Run("TCreateAgenda('nowhere', 'a', 'b', 'c', '2024.05.01 14:30', 1)"
                  "TCreateAgenda(1, 2, 3, 4, 5, 6)"),
              QString());
    EXPECT_TRUE(desktop.m_urls.isEmpty()) << "an unknown service, and numbers for texts";
}

// ---- bad input ----------------------------------------------------------------------------

// Every global called through its registered function straight on a stack holding only its
// arguments: nothing raises, and the stack holds the arguments and exactly the results the
// global answers, whatever the arguments.
TEST_F(ScriptMoveGlobals, BadArgumentsInEveryPositionGiveALineOrNothingAndLeaveTheStackExact)
{
    // kA has a scene object and kB is a layer without one, so both kinds of item are among the
    // working arguments.
    Sprite(kA, 10, 20);
    Make(kB, C_TItem::TypeLayer, kLocal);
    C_TDesktopRecorder desktop;
    struct S_TGlobal
    {
        const char* name;
        QStringList good;         // good arguments, as script text
        // Holds each count that is allowed, since a replaced argument may make the call succeed or
        // fail. TGetSceneBBox answers four values or none, never part of them.
        QList<int> results;       // the result counts it may answer
        // The total number of arguments that is one too many, not the surplus: TBeginMove works
        // with 4 and has 5 here. The globals marked -1 accept extra arguments.
        int extra;                // arguments past the count rule, -1 for none
    };
    const QString a = QString::number(kA);
    const QString b = QString::number(kB);
    const S_TGlobal globals[] = {
        {"TAcquire", {a}, {0}, -1},
        {"TRelease", {a, "false"}, {0}, -1},
        {"TLock", {a}, {0}, -1},
        {"TUnlock", {a}, {0}, -1},
        {"TGetLockers", {a}, {0}, 2},
        {"TBeginMove", {a, "1", "10", "20"}, {0, 1}, 5},
        {"TFollow", {a, b, "1", "2", "3", "true", "false"}, {0}, 8},
        {"TEndMove", {a}, {0}, -1},
        {"TGetSceneBBox", {a}, {0, 4}, 2},
        {"TSetFading", {a, "1", "0"}, {0}, 4},
        {"TStartDraw", {"65", "'#ff0000'", "2", "1", "false"}, {0, 1}, 6},
        {"TEndDraw", {a, "1"}, {0}, 3},
        {"TCreateAgenda", {"'google'", "'t'", "'l'", "'d'", "'2024.05.01 14:30'", "60"}, {0}, 7},
    };
    // Not each value is wrong in each position. 2^40 plus kA still names kA, and '5' can pass for
    // a number, so the test only demands an allowed result count and an exact stack.
    const QStringList bad{"0",     "-1",    "424242", "0/0",    "1/0",   "-1/0",     "2^40 + " + a, "'5'",
                          "'x'",   "true",  "false",  "nil",    "fn",    "holes",    "{{" + a + "}}", "raising",
                          "{}",    "-2^63", "2^64",   "'#12'",  "'\\n&#é'"};

    // A second Lua thread shares the globals but has a stack of its own, which can be emptied
    // before each call without touching the package's. Its entry on the main stack keeps it from
    // being collected and is popped at the end.
    lua_State* state = L();
    lua_State* T = lua_newthread(state);
    // Puts the arguments on T's empty stack, calls the global's C function straight and
    // answers its result count; -1000 when the stack is not exact.
    auto call = [&](const char* name, const QStringList& arguments) -> int {
        lua_settop(T, 0);
        const QByteArray chunk = (QStringLiteral("return ") + arguments.join(QStringLiteral(", "))).toUtf8();
        // The arguments are built by running them as a chunk, so tables and functions come out as
        // real Lua values. A trailing nil is also kept as a value and counts as an argument.
        if (luaL_loadbuffer(T, chunk.constData(), size_t(chunk.size()), "=moves") != LUA_OK ||
            lua_pcall(T, 0, LUA_MULTRET, 0) != LUA_OK) {
            ADD_FAILURE() << chunk.constData() << ": " << lua_tostring(T, -1);
            return -1000;
        }
        // Fetched after the arguments and popped again once its address is known, so the function
        // sees only its arguments on the stack.
        lua_getglobal(T, name);
        const lua_CFunction function = lua_tocfunction(T, -1);
        lua_pop(T, 1);
        if (!function) return -1000;
        const int before = lua_gettop(T);
        // As Lua gives every C function it calls.
        lua_checkstack(T, LUA_MINSTACK);
        // There is no protected call around this one, so an error raised by a global would find no
        // handler and end the test program instead of failing one check.
        const int results = function(T);
        // A direct call leaves the arguments in place under the results, where lua_call would have
        // removed them. The top must therefore be the old top plus the answered count; -1000 is in
        // none of the allowed lists.
        return lua_gettop(T) == before + results ? results : -1000;
    };

    for (const S_TGlobal& g : globals) {
        Log();
        // Missing arguments and extra ones.
        EXPECT_EQ(call(g.name, {}), 0) << g.name;
        if (g.extra > 0) {
            QStringList more = g.good;
            while (more.size() < g.extra) more << QStringLiteral("1");
            EXPECT_EQ(call(g.name, more), 0) << g.name << " with extra";
        }
        // One line is due from the call without arguments and a second from the one with too many.
        // Taking the log here also means the check after the loops sees only the lines of the
        // later calls.
        EXPECT_GE(CountLines(Log(), QStringLiteral("SYSTEM > %1() > bad argument list size").arg(QLatin1String(g.name))),
                  g.extra > 0 ? 2 : 1)
            << g.name;
        const int good = call(g.name, g.good);
        EXPECT_TRUE(g.results.contains(good)) << g.name << " answered " << good;
        for (int position = 0; position < g.good.size(); ++position) {
            // One position is replaced at a time while the others keep working values, so each
            // global gets past its other checks to the one under test. With 21 values and 35
            // positions in all this makes 735 calls.
            for (const QString& value : bad) {
                QStringList arguments = g.good;
                arguments[position] = value;
                const int results = call(g.name, arguments);
                EXPECT_TRUE(g.results.contains(results))
                    << g.name << "(" << arguments.join(QStringLiteral(", ")).toStdString() << ") answered " << results;
            }
        }
        // An error from a metamethod could be caught inside a global and only logged, which the
        // result count would not show. The texts of the raising table are therefore searched for
        // as well.
        for (const QString& line : Log()) {
            EXPECT_FALSE(line.contains(QStringLiteral("index ran")) || line.contains(QStringLiteral("len ran")))
                << g.name << ": " << line.toStdString();
        }
    }
    lua_settop(T, 0);
    lua_pop(state, 1);
}

// The answers that the item reading gives for each kind of number, on one global.
TEST_F(ScriptMoveGlobals, AnItemArgumentReadsItsLow32BitsAndNamesTheGlobalWhenItIsBad)
{
    Sprite(kA, 10, 20, 100, 60);
    C_TRendererView2DM::GetInstance()->Update(30);
    struct S_TCase
    {
        QString argument;
        int results;
        const char* line;  // the one line logged, or null for none
    };
    // A fraction is cut off, and 2^32 - 1 has the same low 32 bits as -1, so it is just as silent.
    // NaN, the infinities and values that are not numbers read as 0 and get the line for a zero
    // id. A number that names no item gets the other line.
    const S_TCase cases[] = {
        {QString::number(kA), 4, nullptr},
        {QStringLiteral("2^40 + %1").arg(kA), 4, nullptr},
        {QStringLiteral("%1.9").arg(kA), 4, nullptr},
        {QStringLiteral("-1"), 0, nullptr},
        {QStringLiteral("2^32 - 1"), 0, nullptr},
        {QStringLiteral("0"), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("0/0"), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("1/0"), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        // Lua reads a numeric text as its number; any other text is 0.
        {QStringLiteral("'%1'").arg(kA), 4, nullptr},
        {QStringLiteral("'x%1'").arg(kA), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("true"), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("fn"), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("{%1}").arg(kA), 0, "SYSTEM > TGetSceneBBox() > item ID  = 0 "},
        {QStringLiteral("424242"), 0, "SYSTEM > TGetSceneBBox() > item NULL "},
    };
    for (const S_TCase& c : cases) {
        Log();
        EXPECT_EQ(Results(QStringLiteral("select('#', TGetSceneBBox(%1))").arg(c.argument)),
                  QStringList{QString::number(c.results)})
            << c.argument.toStdString();
        const QStringList lines = Log();
        // The total is checked as well as the expected text, so a second message from the same
        // call would fail even when the right one is present.
        int systemLines = CountLines(lines, QStringLiteral("SYSTEM > "));
        EXPECT_EQ(systemLines, c.line ? 1 : 0) << c.argument.toStdString();
        if (c.line) {
            EXPECT_EQ(CountLines(lines, QLatin1String(c.line)), 1) << c.argument.toStdString();
        }
    }
}
