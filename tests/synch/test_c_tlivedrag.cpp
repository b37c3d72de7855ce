// ctest: cost 10
// Two real clients (tests/synch/driver) running the "DragFixture" package at one table of the
// room-server peer: a drag that a script starts waits for the peer's grant, carries the item
// into its container, and the other client's scripts hear the acquisition, the update, the
// lock, the unlock and the release; a refused drag gives nothing back; a system message
// reaches both receivers; a registered item deleted by the other client gets no copy; the
// size of a shared property changes only for the holder, and travels.
#include "driver/c_tlivescriptfixture.h"

#include "c_ttablechatmanager.h"
#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tdispatchmessage.h"
#include "tacquiretags.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

namespace test_c_tlivedrag {

constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kAskAcquire = S_TAskAcquire::kType;
constexpr int kAskRelease = S_TAskRelease::kType;
constexpr int kAskUnlock = S_TAskUnlock::kType;
constexpr int kAskUpdateItem = S_TAskUpdateItem::kType;
constexpr int kRemoveItem = S_TAskRemoveItem::kType;
constexpr int kDispatch = S_TDispatchMessage::kType;
constexpr int kDragTag = TAcquireTag::ActionDrag;
constexpr int kSizedProperty = 1000;   // the fixture's shared TLong property of size 2

quint64 Sender(const QJsonObject& record)
{
    return C_TRoomServerPeer::RecordU64(record.value(QStringLiteral("sender")));
}

// The frame records of that type from that user, in arrival order.
QList<QJsonObject> From(const QList<QJsonObject>& frames, quint64 user)
{
    QList<QJsonObject> out;
    for (const QJsonObject& f : frames)
        if (Sender(f) == user) out << f;
    return out;
}

// Two consecutive little-endian floats, as a position's x and y sit in an item record.
QByteArray Floats(float x, float y)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(x, bytes.data());
    qToLittleEndian(y, bytes.data() + 4);
    return bytes;
}

class LiveDrag : public C_TLiveScriptFixture
{
protected:
    void SetUp() override
    {
        C_TLiveScriptFixture::SetUp();
        if (HasFatalFailure()) return;
        // A, the creator, makes S, L and R; they reach B as RET_ADD_ITEM.
        const C_TDriverProcess::S_TAnswer made =
            Request(m_a, C_TDriverProcess::LuaLine(QStringLiteral("return Setup()")), kAskAddItem, 3);
        ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
        ASSERT_EQ(made.m_words.size(), 4) << made.m_line.toStdString();
        S = made.Word(1).toUInt();
        L = made.Word(2).toUInt();
        R = made.Word(3).toUInt();
        // The picture's number is the same on both clients, and S shows it at 100 x 100 around
        // scene (0, 0).
        const QString picture = m_a.Command(QStringLiteral("picture")).Word(0);
        EXPECT_GE(picture.toUInt(), 406008603u);
        for (C_TDriverProcess* d : Drivers()) {
            EXPECT_EQ(d->Command(QStringLiteral("picture")).Word(0).toStdString(), picture.toStdString()) << d->Name().toStdString();
            EXPECT_EQ(Lua(*d, QStringLiteral("return DRAG_PICTURE, TGetPropertyValue(%1, 5, 0), TGetSceneBBox(%1)").arg(S)),
                      (picture + QStringLiteral(" ") + picture + QStringLiteral(" -50 -50 100 100")).toStdString())
                << d->Name().toStdString();
            for (quint32 id : {S, L, R}) {
                const C_TDriverProcess::S_TItem item = d->Item(id);
                ASSERT_TRUE(item.m_exists) << d->Name().toStdString() << " " << id;
                EXPECT_EQ(item.m_owner, 0u) << d->Name().toStdString() << " " << id << " is free";
            }
        }
    }

    std::string Owner(C_TDriverProcess& d) { return Lua(d, QStringLiteral("return TGetOwner(%1)").arg(S)); }
    // A mouse command ("press item <id>", "move <x> <y>", ...); the widget point it used.
    static QPoint Mouse(C_TDriverProcess& d, const QString& words)
    {
        const C_TDriverProcess::S_TAnswer a = d.Command(QStringLiteral("mouse ") + words);
        EXPECT_TRUE(a.m_ok) << a.m_line.toStdString();
        return QPoint(a.Word(0).toInt(), a.Word(1).toInt());
    }
    static QString At(const QPoint& p) { return QStringLiteral("%1 %2").arg(p.x()).arg(p.y()); }
    // Press at S's screen point and a move of 20 px with the button held; the pressed point.
    QPoint DragS(C_TDriverProcess& d)
    {
        const QPoint p = Mouse(d, QStringLiteral("press item %1").arg(S));
        Mouse(d, QStringLiteral("move ") + At(p + QPoint(20, 0)));
        return p;
    }
    // B has applied two frames past the peer's, while A's frames may be held.
    bool SyncB()
    {
        const qint64 frame = m_peer.FrameNumber();
        return frame >= 0 && m_b.WaitFrame(frame + 2);
    }
    bool StallFramesOfA(bool on)
    {
        QJsonObject target{{QStringLiteral("user"), C_TRoomServerPeer::U64(m_userA)}, {QStringLiteral("channel"), 0},
                           {QStringLiteral("mode"), QStringLiteral("frames")}};
        if (on) target.insert(QStringLiteral("hold"), true);
        return m_peer.Ok(on ? QStringLiteral("stall") : QStringLiteral("resume"), target);
    }

    quint32 S = 0;  // the sprite
    quint32 L = 0;  // the layer, A's drag container
    quint32 R = 0;  // a plain item
};

// The drag road and what follows it, step by step on one table.
TEST_F(LiveDrag, ADragWaitsForTheGrantAndBothClientsHearItsRoad)
{
    ASSERT_TRUE(m_a.Command(QStringLiteral("container 0 %1").arg(L)).m_ok);

    // 1. A's frames held: a press on S and a move of 20 px, held, start a drag from OnDrag,
    //    which asks the peer for S and waits.
    ASSERT_TRUE(StallFramesOfA(true));
    const int a1 = m_a.NoteCount();
    const int b1 = m_b.NoteCount();
    const int acquires = m_peer.Frames(kAskAcquire).size();
    const QPoint p = DragS(m_a);
    ASSERT_GE(Expect(m_a, a1, Note("OnDrag", S, QStringLiteral("1 0 0"))), 0);
    const QList<QJsonObject> asked = m_peer.WaitForFramesFrom(1, kAskAcquire, m_userA, 0);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_itemsID")).toArray(),
              QJsonArray({int(S)}));
    EXPECT_EQ(m_peer.Frames(kAskAcquire).size(), acquires + 1);

    // 2. The peer's next frame grants S: B hears it at once; A only once its frames come.
    ASSERT_GE(Expect(m_b, b1, Note("OnAcquire", S, QStringLiteral("0 ") + A())), 0);
    ASSERT_TRUE(SyncB());
    EXPECT_EQ(Text(m_a.Notes(a1)), Text({Note("MouseEnter", S, QStringLiteral("0 0")), Note("MousePress", S, QStringLiteral("1 0 0")),
                                         Note("OnDrag", S, QStringLiteral("1 0 0"))}))
        << "A hears nothing more while its frames are held";
    ASSERT_TRUE(StallFramesOfA(false));
    const int granted = Expect(m_a, a1, Note("OnAcquire", S, QStringLiteral("%1 ").arg(kDragTag) + A()));
    ASSERT_GE(granted, 0);
    EXPECT_EQ(m_a.Item(S).m_sceneParent, L) << "S is carried in A's drag container";
    EXPECT_EQ(Owner(m_a), AText());
    EXPECT_EQ(Owner(m_b), AText());

    // 3. A's OnAcquire moves S to (300, 200) and locks it: B hears both.
    ASSERT_GE(Expect(m_b, b1, Note("OnUpdate", S, QStringLiteral("300 200"))), 0);
    ASSERT_GE(Expect(m_b, b1, Note("OnLock", S, A())), 0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("return TGetLockers(%1)").arg(S)), AText());

    // 4. The release: MouseUp ends the move, unlocks and releases S; BeforeRelease lets it go.
    const int a4 = m_a.NoteCount();
    const int b4 = m_b.NoteCount();
    const int released = m_peer.Frames(kAskRelease).size();
    Mouse(m_a, QStringLiteral("release ") + At(p + QPoint(20, 0)));
    ASSERT_GE(Expect(m_a, a4, Note("OnReleased", S)), 0);
    ASSERT_GE(Expect(m_b, b4, Note("OnReleased", S)), 0);
    const QStringList onA = m_a.Notes(a4);
    const int up = Find(onA, Note("MouseUp", S, QStringLiteral("1 ")));
    const int before = Find(onA, Note("BeforeRelease", S));
    EXPECT_GE(up, 0) << Text(onA);
    EXPECT_GT(before, up) << Text(onA);
    for (C_TDriverProcess* d : Drivers()) {
        const QStringList notes = d->Notes(d == &m_a ? a4 : b4);
        const int unlock = Find(notes, Note("OnUnlock", S));
        EXPECT_GE(unlock, 0) << d->Name().toStdString() << ": " << Text(notes);
        EXPECT_GT(Find(notes, Note("OnReleased", S)), unlock) << d->Name().toStdString();
    }
    const QList<QJsonObject> releases = From(m_peer.WaitForFrames(released + 1, kAskRelease), m_userA);
    ASSERT_FALSE(releases.isEmpty());
    const QByteArray record = QByteArray::fromHex(
        releases.last().value(QStringLiteral("fields")).toObject().value(QStringLiteral("item")).toString().toLatin1());
    // The drop leaves A's drag container: S lands under the scene where it is, L's
    // (-250, -200) plus its (300, 200) there.
    EXPECT_TRUE(record.contains(Floats(50, 0))) << "the released record carries x 50: " << record.toHex().toStdString();
    int unlockAt = -1, releaseAt = -1;
    const QList<QJsonObject> records = m_peer.Records();
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject& r = records[i];
        if (r.value(QStringLiteral("event")).toString() != QLatin1String("frame") || Sender(r) != m_userA) continue;
        const int type = r.value(QStringLiteral("type")).toInt();
        if (type == kAskUnlock) unlockAt = i;
        if (type == kAskRelease) releaseAt = i;
    }
    EXPECT_GE(unlockAt, 0);
    EXPECT_GT(releaseAt, unlockAt) << "ASK_UNLOCK, then ASK_RELEASE";
    ASSERT_TRUE(Sync());
    for (C_TDriverProcess* d : Drivers()) {
        EXPECT_EQ(Owner(*d), "0") << d->Name().toStdString();
        EXPECT_EQ(Lua(*d, QStringLiteral("return TGetPropertyValue(%1, 1, 0), TGetPropertyValue(%1, 1, 1)").arg(S)),
                  "50 0")
            << d->Name().toStdString();
    }

    // 5. B acquires S: both hear it, tag 0.
    const int a5 = m_a.NoteCount();
    const int b5 = m_b.NoteCount();
    Request(m_b, C_TDriverProcess::LuaLine(QStringLiteral("TAcquire(%1)").arg(S)),
            kAskAcquire);
    EXPECT_GE(Expect(m_a, a5, Note("OnAcquire", S, QStringLiteral("0 ") + B())), 0);
    EXPECT_GE(Expect(m_b, b5, Note("OnAcquire", S, QStringLiteral("0 ") + B())), 0);

    // 6. A drags S while B holds it: refused; the release gives back what A never had, and
    //    the peer drops that.
    ASSERT_TRUE(Sync());
    const int a6 = m_a.NoteCount();
    const int b6 = m_b.NoteCount();
    const QPoint q = DragS(m_a);
    ASSERT_GE(Expect(m_a, a6, Note("OnAcquireRefused", S, QString::number(kDragTag))), 0);
    const int droppedBefore = m_peer.Dropped().size();
    Mouse(m_a, QStringLiteral("release ") + At(q + QPoint(20, 0)));
    ASSERT_GE(Expect(m_a, a6, Note("BeforeRelease", S)), 0);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_peer.Dropped().size() > droppedBefore; }));
    const QJsonObject dropped = m_peer.Dropped().value(droppedBefore);
    EXPECT_EQ(dropped.value(QStringLiteral("type")).toInt(), kAskRelease) << QJsonDocument(dropped).toJson().toStdString();
    EXPECT_EQ(dropped.value(QStringLiteral("user")).toString(), C_TRoomServerPeer::U64(m_userA));
    EXPECT_EQ(dropped.value(QStringLiteral("item")).toVariant().toUInt(), S);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Text(m_b.Notes(b6)), "") << "B hears nothing of A's refused drag";
    EXPECT_EQ(Owner(m_a), BText());
    EXPECT_EQ(Owner(m_b), BText());

    // 7. A system message from the peer, outside the frames, reaches both receivers.
    const int a7 = m_a.NoteCount();
    const int b7 = m_b.NoteCount();
    const QJsonObject hello{{QStringLiteral("code"), kDispatch},
                            {QStringLiteral("sender"), QStringLiteral("0")},
                            {QStringLiteral("fields"),
                             QJsonObject{{QStringLiteral("data"), QString::fromLatin1(QByteArray("hello").toHex())},
                                         {QStringLiteral("m_messageID"), int(C_TTableChatManager::kSystemMessage)}}}};
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("inject"), {{QStringLiteral("channel"), 0}, {QStringLiteral("message"), hello}}));
    EXPECT_GE(Expect(m_a, a7, QStringLiteral("SystemMessage - hello")), 0);
    EXPECT_GE(Expect(m_b, b7, QStringLiteral("SystemMessage - hello")), 0);

    // 8. R asks for copies of presses; B deletes R; A's next press copies to nobody.
    EXPECT_EQ(Lua(m_a, QStringLiteral("OLK.SynchObject(%1, true):RegisterEvent(9) return 'registered'").arg(R)),
              "registered");
    const int a8 = m_a.NoteCount();
    Mouse(m_a, QStringLiteral("click item %1").arg(S));
    ASSERT_GE(Expect(m_a, a8, Note("MousePress", S, QStringLiteral("1 0 0"))), 0);
    EXPECT_GE(Expect(m_a, a8, Note("MousePress", R, QStringLiteral("1 "))), 0) << "R gets a copy";
    Request(m_b, C_TDriverProcess::LuaLine(QStringLiteral("return TDeleteItem(%1)").arg(R)),
            kRemoveItem);
    EXPECT_FALSE(m_a.Item(R).m_exists) << "A received the removal";
    const int a8b = m_a.NoteCount();
    Mouse(m_a, QStringLiteral("click item %1").arg(S));
    ASSERT_GE(Expect(m_a, a8b, Note("MousePress", S, QStringLiteral("1 0 0"))), 0);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Find(m_a.Notes(a8b), Note("MousePress", R)), -1) << "the deleted R gets nothing";
    EXPECT_TRUE(m_a.Command(QStringLiteral("status")).m_ok);

    // 9. The size of a shared property: the holder's resize travels with the item's next
    //    change; the other client's is refused.
    Request(m_b, C_TDriverProcess::LuaLine(QStringLiteral("TRelease(%1)").arg(S)),
            kAskRelease);
    Request(m_a, C_TDriverProcess::LuaLine(QStringLiteral("TAcquire(%1)").arg(S)),
            kAskAcquire);
    EXPECT_EQ(Owner(m_a), AText());
    EXPECT_EQ(Owner(m_b), AText());
    const QString size = QStringLiteral("return TGetPropertySize(%1, %2)").arg(S).arg(kSizedProperty);
    Request(m_a,
            C_TDriverProcess::LuaLine(QStringLiteral("TSetPropertySize(%1, %2, 5)").arg(S).arg(kSizedProperty)),
            kAskUpdateItem);
    EXPECT_EQ(Lua(m_a, size), "5");
    EXPECT_EQ(Lua(m_b, size), "5") << "A's resize reached B after A's checking pass";
    const int updatesOfB = From(m_peer.Frames(kAskUpdateItem), m_userB).size();
    EXPECT_EQ(Lua(m_b, QStringLiteral("TSetPropertySize(%1, %2, 3) return 'asked'").arg(S).arg(kSizedProperty)),
              "asked");
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Lua(m_b, size), "5") << "B may not resize A's item";
    EXPECT_EQ(Lua(m_a, size), "5");
    EXPECT_EQ(From(m_peer.Frames(kAskUpdateItem), m_userB).size(), updatesOfB);
}

// An acquisition of more ids than the message's u16 count can say is refused by the codec:
// nothing leaves, and the next acquisition is the peer's only new 103.
TEST_F(LiveDrag, AnAcquisitionOfSeventyThousandIdsNeverLeaves)
{
    const int before = m_peer.Frames(kAskAcquire).size();
    EXPECT_EQ(Lua(m_a, QStringLiteral("local t = {} for i = 1, 70000 do t[i] = %1 + i end TAcquire(t) return #t").arg(S)),
              "70000");
    Request(m_a, C_TDriverProcess::LuaLine(QStringLiteral("TAcquire(%1)").arg(S)), kAskAcquire);
    const QList<QJsonObject> asked = m_peer.Frames(kAskAcquire);
    ASSERT_EQ(asked.size(), before + 1) << "only the small acquisition reached the peer";
    EXPECT_EQ(asked.last().value(QStringLiteral("fields")).toObject().value(QStringLiteral("m_itemsID")).toArray(),
              QJsonArray({int(S)}));
    EXPECT_EQ(Owner(m_b), AText());
    QFile log(m_a.LogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("S_TAskAcquire::ChildToByte() too many item ids: 70000"));
    EXPECT_TRUE(text.contains("S_TMessage::ToByte() body not written ID : 103"));
}

// The driver's other pointer commands reach the fixture's scripts: the right button, and a
// touch point whose id the driver binds to a touch slot.
TEST_F(LiveDrag, TheRightButtonAndATouchReachTheSprite)
{
    const int a0 = m_a.NoteCount();
    const QPoint p = Mouse(m_a, QStringLiteral("press item %1 10 5 right").arg(S));
    EXPECT_EQ(p, QPoint(410, 305)) << "S's centre is scene (0, 0), widget (400, 300)";
    ASSERT_GE(Expect(m_a, a0, Note("MousePress", S, QStringLiteral("2 10 5"))), 0);
    Mouse(m_a, QStringLiteral("release ") + At(p) + QStringLiteral(" right"));
    ASSERT_GE(Expect(m_a, a0, Note("MouseUp", S, QStringLiteral("2 10 5"))), 0);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Text(m_a.Notes(a0)), Text({Note("MouseEnter", S, QStringLiteral("10 5")), Note("MousePress", S, QStringLiteral("2 10 5")),
                                         Note("MouseUp", S, QStringLiteral("2 10 5"))}));

    // The mouse leaves S first, so that the touch's hover change enters it again.
    Mouse(m_a, QStringLiteral("move 5 5 none"));
    ASSERT_TRUE(Sync());
    const int a1 = m_a.NoteCount();
    const C_TDriverProcess::S_TAnswer touch = m_a.Command(QStringLiteral("touch begin 7 item %1 -10 0").arg(S));
    ASSERT_TRUE(touch.m_ok) << touch.m_line.toStdString();
    EXPECT_EQ(touch.Word(2).toInt(), 1) << "the first free touch slot";
    ASSERT_GE(Expect(m_a, a1, Note("MouseEnter", S, QStringLiteral("-10 0"))), 0);
    EXPECT_TRUE(m_a.Command(QStringLiteral("touch end 7 item %1 -10 0").arg(S)).m_ok);
    EXPECT_FALSE(m_a.Command(QStringLiteral("touch begin 7 item 12345")).m_ok) << "no such item";
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Find(m_a.Notes(a1), Note("MousePress", S)), -1) << "a touch press is no mouse press";
}

}  // namespace test_c_tlivedrag
