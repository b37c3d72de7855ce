// Two real clients (tests/synch/driver) with "DragFixture" at one table of the room-server
// peer, both defining the script class Counter before any item is made: an item that A makes
// and names Counter gets a Counter object on B through the class's constructor, and the
// item's life (acquisition with its tag, a named value, a refused write and acquisition, lock,
// unlock, release) reaches the scripts of both; a record whose class is script text runs
// nothing on either client.
#include "driver/c_tlivescriptfixture.h"

#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tretadditem.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

namespace test_c_tlivesynchobject {

constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kAskAcquire = S_TAskAcquire::kType;
constexpr int kAskLock = S_TAskLock::kType;
constexpr int kAskUnlock = S_TAskUnlock::kType;
constexpr int kAskRelease = S_TAskRelease::kType;
constexpr int kAskUpdateItem = S_TAskUpdateItem::kType;
constexpr quint64 kThirdUser = 0x77;  // neither client
constexpr quint32 kRoot = 1;

// The subclass, as each client defines it before the first item: every event method notes
// its name, the item's id and its arguments, and answers nothing (so no release is vetoed).
const char kCounter[] = R"(
Counter = OLK.SynchObject.Counter
for _, name in ipairs({'OnCreate', 'OnDelete', 'OnAcquire', 'OnAcquireRefused', 'BeforeRelease', 'OnReleased',
                       'OnUpdate', 'OnLock', 'OnUnlock'}) do
  Counter[name] = function(self, ...)
    local parts = {name, tostring(self:GetID())}
    for i = 1, select('#', ...) do parts[#parts + 1] = tostring((select(i, ...))) end
    OLK.Test.Note(table.concat(parts, ' '))
  end
end
return 'defined'
)";

// A version-3 item record of type 0 with that id and class, no name, owner, lockers, flags or
// properties, zone 1, under the root: the layout every client reads.
QByteArray Record(quint32 id, const QByteArray& className)
{
    QByteArray r;
    const auto u16 = [&r](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        r.append(b, 2);
    };
    const auto u32 = [&r](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        r.append(b, 4);
    };
    r.append(char(3));
    u32(id);
    r.append(char(0));
    u16(quint16(className.size()));
    r.append(className);
    u16(0);                   // name
    r.append(QByteArray(8, '\0'));  // owner
    u16(0);                   // lockers
    u16(0);                   // flag words
    r.append(char(1));        // zone
    u32(kRoot);
    u16(0);                   // properties
    u16(0);                   // members
    return r;
}

class LiveSynchObject : public C_TLiveScriptFixture
{
protected:
    void SetUp() override
    {
        C_TLiveScriptFixture::SetUp();
        if (HasFatalFailure()) return;
        for (C_TDriverProcess* d : Drivers()) ASSERT_EQ(Lua(*d, QLatin1String(kCounter)), "defined") << d->Name().toStdString();
    }

    // How many notes from that index on start with the text.
    static int Count(C_TDriverProcess& d, int from, const QString& prefix)
    {
        int count = 0;
        for (const QString& note : d.Notes(from))
            if (note.startsWith(prefix)) ++count;
        return count;
    }
    // The chunk run on the driver, then the peer's receipt of one more message of that type.
    C_TDriverProcess::S_TAnswer Ask(C_TDriverProcess& d, const QString& chunk, int type)
    {
        return Request(d, C_TDriverProcess::LuaLine(chunk), type);
    }
    int SentBy(int type, quint64 user)
    {
        int count = 0;
        for (const QJsonObject& f : m_peer.Frames(type))
            if (C_TRoomServerPeer::RecordU64(f.value(QStringLiteral("sender"))) == user) ++count;
        return count;
    }
    static bool Logged(C_TDriverProcess& d, const QByteArray& text)
    {
        return C_TRoomServerPeer::WaitUntil([&] {
            QFile log(d.LogPath());
            return log.open(QIODevice::ReadOnly) && log.readAll().contains(text);
        });
    }
};

// One item of class Counter through its life on both clients, then a record whose class is
// code.
TEST_F(LiveSynchObject, ACounterItemLivesOnBothClientsAndAClassOfCodeRunsNowhere)
{
    // 1. A makes the item and names its class in one chunk: B's item arrives with the class,
    //    and B's constructor chunk makes a Counter of it, whose OnCreate runs once.
    const int a1 = m_a.NoteCount();
    const int b1 = m_b.NoteCount();
    const C_TDriverProcess::S_TAnswer made =
        Ask(m_a, QStringLiteral("T_A = Counter(0, true) T_A:SetClass('Counter') return T_A:GetID(), T_A:IsGlobal()"), kAskAddItem);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 n = made.Word(1).toUInt();
    ASSERT_GE(n, 3355443u) << made.m_line.toStdString();
    EXPECT_EQ(made.Word(2).toStdString(), "true");
    const C_TDriverProcess::S_TItem arrived = m_b.Item(n);
    ASSERT_TRUE(arrived.m_exists);
    EXPECT_EQ(arrived.m_class.toStdString(), "Counter");
    ASSERT_GE(Expect(m_b, b1, Note("OnCreate", n)), 0);
    ASSERT_GE(Expect(m_a, a1, Note("OnCreate", n)), 0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("return T_Item_%1:GetID(), T_Item_%1:GetClass(), T_Item_%1:GetCppClass()").arg(n)),
              QStringLiteral("%1 Counter SynchObject").arg(n).toStdString());
    EXPECT_EQ(Lua(m_a, QStringLiteral("return rawget(_G, 'T_Item_%1') == nil").arg(n)), "true")
        << "A's own announcement made no second object there";
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Count(m_b, b1, Note("OnCreate", n)), 1) << Text(m_b.Notes(b1));
    EXPECT_EQ(Count(m_a, a1, Note("OnCreate", n)), 1) << Text(m_a.Notes(a1));

    //    Once B has it, A acquires it with tag 7: A's OnAcquire gets the tag and A's id; B
    //    hears the new owner without a tag.
    const int a2 = m_a.NoteCount();
    const int b2 = m_b.NoteCount();
    Ask(m_a, QStringLiteral("T_A:Acquire(7)"), kAskAcquire);
    EXPECT_GE(Expect(m_a, a2, Note("OnAcquire", n, QStringLiteral("7 ") + A())), 0);
    EXPECT_GE(Expect(m_b, b2, Note("OnAcquire", n, QStringLiteral("0 ") + A())), 0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("return T_Item_%1:GetOwner()").arg(n)), AText());

    // 2. A's named value reaches B with an update; A hears no update of its own write.
    const int a3 = m_a.NoteCount();
    const int b3 = m_b.NoteCount();
    const C_TDriverProcess::S_TAnswer set =
        Ask(m_a, QStringLiteral("T_A:GetMemberLongs().score = 5 return T_A:GetMemberLongs().score"), kAskUpdateItem);
    EXPECT_EQ(set.Word(1).toStdString(), "5") << set.m_line.toStdString();
    ASSERT_GE(Expect(m_b, b3, Note("OnUpdate", n)), 0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("return T_Item_%1:GetMemberLongs().score").arg(n)), "5");
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Find(m_a.Notes(a3), Note("OnUpdate", n)), -1) << Text(m_a.Notes(a3));

    //    B may not write A's item: its 9 is refused on B, and nothing is sent.
    const int updatesOfB = SentBy(kAskUpdateItem, m_userB);
    EXPECT_EQ(Lua(m_b, QStringLiteral("T_Item_%1:GetMemberLongs().score = 9 return T_Item_%1:GetMemberLongs().score").arg(n)),
              "5");
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Lua(m_a, QStringLiteral("return T_A:GetMemberLongs().score")), "5");
    EXPECT_EQ(Lua(m_b, QStringLiteral("return T_Item_%1:GetMemberLongs().score").arg(n)), "5");
    EXPECT_EQ(SentBy(kAskUpdateItem, m_userB), updatesOfB);

    //    B's acquisition of A's item is refused, with B's tag.
    const int b4 = m_b.NoteCount();
    Ask(m_b, QStringLiteral("T_Item_%1:Acquire(3)").arg(n), kAskAcquire);
    EXPECT_GE(Expect(m_b, b4, Note("OnAcquireRefused", n, QStringLiteral("3"))), 0);
    EXPECT_EQ(Lua(m_a, QStringLiteral("return T_A:GetOwner()")), AText());

    // 3. A's lock and unlock reach both; so does A's release, after which B may acquire.
    int a5 = m_a.NoteCount();
    int b5 = m_b.NoteCount();
    Ask(m_a, QStringLiteral("T_A:Lock()"), kAskLock);
    EXPECT_GE(Expect(m_a, a5, Note("OnLock", n, A())), 0);
    EXPECT_GE(Expect(m_b, b5, Note("OnLock", n, A())), 0);
    a5 = m_a.NoteCount();
    b5 = m_b.NoteCount();
    Ask(m_a, QStringLiteral("T_A:Unlock()"), kAskUnlock);
    EXPECT_GE(Expect(m_a, a5, Note("OnUnlock", n)), 0);
    EXPECT_GE(Expect(m_b, b5, Note("OnUnlock", n)), 0);
    a5 = m_a.NoteCount();
    b5 = m_b.NoteCount();
    Ask(m_a, QStringLiteral("T_A:Release()"), kAskRelease);
    const int released = Expect(m_a, a5, Note("OnReleased", n));
    EXPECT_GE(released, 0);
    EXPECT_GE(Expect(m_b, b5, Note("OnReleased", n)), 0);
    const int before = Find(m_a.Notes(a5), Note("BeforeRelease", n));
    EXPECT_GE(before, 0) << Text(m_a.Notes(a5));
    EXPECT_LT(a5 + before, released) << "BeforeRelease, then OnReleased";
    ASSERT_TRUE(Sync());
    for (C_TDriverProcess* d : Drivers()) EXPECT_EQ(Lua(*d, QStringLiteral("return TGetOwner(%1)").arg(n)), "0") << d->Name().toStdString();
    const int a6 = m_a.NoteCount();
    const int b6 = m_b.NoteCount();
    Ask(m_b, QStringLiteral("T_Item_%1:Acquire(4)").arg(n), kAskAcquire);
    EXPECT_GE(Expect(m_b, b6, Note("OnAcquire", n, QStringLiteral("4 ") + B())), 0);
    EXPECT_GE(Expect(m_a, a6, Note("OnAcquire", n, QStringLiteral("0 ") + B())), 0);
    EXPECT_EQ(Lua(m_a, QStringLiteral("return T_A:GetOwner()")), BText());

    // 4. A third user's records whose classes are script text reach both clients: each keeps
    //    the items and refuses the classes, and the text runs on neither. The second class,
    //    pasted unchecked, would run its statement whatever the first one's call does.
    const QByteArray classes[] = {"X(1,true) INJECTED=1 --", "Card;INJECTED=2 --"};
    QList<quint32> ids;
    for (const QByteArray& code : classes) {
        const quint32 x = 3355443u * 100 + 7 + quint32(ids.size());  // global ids of slot 99, which neither client has
        ids << x;
        const QJsonObject message{{QStringLiteral("code"), S_TRetAddItem::kType},
                                  {QStringLiteral("sender"), QString::number(kThirdUser)},
                                  {QStringLiteral("fields"),
                                   QJsonObject{{QStringLiteral("data"), QString::fromLatin1(Record(x, code).toHex())}}}};
        const QJsonObject reply =
            m_peer.Command(QStringLiteral("inject"), {{QStringLiteral("channel"), 0}, {QStringLiteral("message"), message}});
        ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool()) << QJsonDocument(reply).toJson().toStdString();
        ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_a.Item(x).m_exists && m_b.Item(x).m_exists; }))
            << "both clients took the record of class " << code.constData();
    }
    ASSERT_TRUE(Sync());
    for (C_TDriverProcess* d : Drivers()) {
        const std::string name = d->Name().toStdString();
        for (int i = 0; i < ids.size(); ++i) {
            const quint32 x = ids[i];
            EXPECT_EQ(d->Item(x).m_class.toStdString(), classes[i].toStdString()) << name;
            EXPECT_TRUE(Logged(*d, "SYSTEM > OLKSys.New > " + classes[i] + " > invalid script class name"))
                << name << " " << classes[i].constData();
            EXPECT_EQ(Lua(*d, QStringLiteral("return rawget(_G, 'T_Item_%1')").arg(x)), "nil") << name;
            EXPECT_EQ(Find(d->Notes(), Note("OnCreate", x)), -1) << name;
        }
        EXPECT_EQ(Lua(*d, QStringLiteral("return INJECTED")), "nil") << name;
        EXPECT_TRUE(d->Command(QStringLiteral("status")).m_ok) << name;
    }
}

}  // namespace test_c_tlivesynchobject
