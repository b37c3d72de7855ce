// build: compile alone
// Two real clients (tests/synch/driver) running the "DragFixture" package at one table of the
// room-server peer: a drag that a script starts waits for the peer's grant, carries the item
// into its container, and the other client's scripts hear the acquisition, the update, the
// lock, the unlock and the release; a refused drag gives nothing back; a system message
// reaches both receivers; a registered item deleted by the other client gets no copy; the
// size of a shared property changes only for the holder, and travels.
#include "driver/c_tlivetablefixture.h"

#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tdispatchmessage.h"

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
constexpr int kSystemMessageKind = 2;  // the table chat's system message
constexpr int kDragTag = 101;          // the tag of a drag's acquisition (DragFixture.lua)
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

class LiveDrag : public C_TLiveTableFixture
{
protected:
    void SetUp() override
    {
        C_TLiveTableFixture::SetUp();
        if (HasFatalFailure()) return;
        for (C_TDriverProcess* d : Drivers()) {
            const C_TDriverProcess::S_TAnswer status = d->Command(QStringLiteral("status"));
            ASSERT_TRUE(status.m_words.join(QLatin1Char(' ')).endsWith(QLatin1String("started 1"))) << status.m_line.toStdString();
        }
        // A, the creator, makes S, L and R; they reach B as RET_ADD_ITEM.
        const C_TDriverProcess::S_TAnswer made =
            Request(m_a, QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("return Setup()"))),
                    kAskAddItem, 3);
        ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
        ASSERT_EQ(made.m_words.size(), 4) << made.m_line.toStdString();
        S = made.Word(1).toUInt();
        L = made.Word(2).toUInt();
        R = made.Word(3).toUInt();
        for (C_TDriverProcess* d : Drivers()) {
            for (quint32 id : {S, L, R}) {
                const C_TDriverProcess::S_TItem item = d->Item(id);
                ASSERT_TRUE(item.m_exists) << d->Name().toStdString() << " " << id;
                EXPECT_EQ(item.m_owner, 0u) << d->Name().toStdString() << " " << id << " is free";
            }
        }
    }

    // The chunk's results joined by blanks, or "error: <text>".
    static QString Lua(C_TDriverProcess& d, const QString& chunk) { return d.Lua(chunk).Joined(); }
    QString Owner(C_TDriverProcess& d) { return Lua(d, QStringLiteral("return TGetOwner(%1)").arg(S)); }
    // "<name> <item> <arguments...>" as the fixture notes it.
    static QString Note(const char* name, quint32 item, const QString& arguments = QString())
    {
        return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(item) + (arguments.isEmpty() ? QString() : QStringLiteral(" ") + arguments);
    }
    // Waits for a note starting with the text from that index on; its index (fails when none).
    static int Expect(C_TDriverProcess& d, int from, const QString& prefix)
    {
        const int at = d.WaitNote(from, prefix);
        EXPECT_GE(at, 0) << d.Name().toStdString() << " never noted \"" << prefix.toStdString() << "\"; it noted: "
                         << d.Notes(from).join(QStringLiteral(" | ")).toStdString();
        return at;
    }
    // The index of the first note from that index on that starts with the text; -1 when none.
    static int Find(const QStringList& notes, const QString& prefix)
    {
        for (int i = 0; i < notes.size(); ++i)
            if (notes[i].startsWith(prefix)) return i;
        return -1;
    }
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
    // Every driver applied two frames past the peer's; B alone while A's frames are held.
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
    QString A() const { return Hex(m_userA); }
    QString B() const { return Hex(m_userB); }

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
    EXPECT_EQ(m_a.Notes(a1), QStringList({Note("MouseEnter", S, QStringLiteral("0 0")), Note("MousePress", S, QStringLiteral("1 0 0")),
                                          Note("OnDrag", S, QStringLiteral("1 0 0"))}))
        << "A hears nothing more while its frames are held";
    ASSERT_TRUE(StallFramesOfA(false));
    const int granted = Expect(m_a, a1, Note("OnAcquire", S, QStringLiteral("%1 ").arg(kDragTag) + A()));
    ASSERT_GE(granted, 0);
    EXPECT_EQ(m_a.Item(S).m_sceneParent, L) << "S is carried in A's drag container";
    EXPECT_EQ(Owner(m_a), A());
    EXPECT_EQ(Owner(m_b), A());

    // 3. A's OnAcquire moves S to (300, 200) and locks it: B hears both.
    ASSERT_GE(Expect(m_b, b1, Note("OnUpdate", S, QStringLiteral("300 200"))), 0);
    ASSERT_GE(Expect(m_b, b1, Note("OnLock", S, A())), 0);
    EXPECT_EQ(Lua(m_b, QStringLiteral("return TGetLockers(%1)").arg(S)), A());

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
    EXPECT_GE(up, 0) << onA.join(QStringLiteral(" | ")).toStdString();
    EXPECT_GT(before, up) << onA.join(QStringLiteral(" | ")).toStdString();
    for (C_TDriverProcess* d : Drivers()) {
        const QStringList notes = d->Notes(d == &m_a ? a4 : b4);
        const int unlock = Find(notes, Note("OnUnlock", S));
        EXPECT_GE(unlock, 0) << d->Name().toStdString() << ": " << notes.join(QStringLiteral(" | ")).toStdString();
        EXPECT_GT(Find(notes, Note("OnReleased", S)), unlock) << d->Name().toStdString();
    }
    const QList<QJsonObject> releases = From(m_peer.WaitForFrames(released + 1, kAskRelease), m_userA);
    ASSERT_FALSE(releases.isEmpty());
    const QByteArray record = QByteArray::fromHex(
        releases.last().value(QStringLiteral("fields")).toObject().value(QStringLiteral("item")).toString().toLatin1());
    EXPECT_TRUE(record.contains(Floats(300, 200))) << "the released record carries x 300: " << record.toHex().toStdString();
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
        EXPECT_EQ(Owner(*d), QStringLiteral("0")) << d->Name().toStdString();
        EXPECT_EQ(Lua(*d, QStringLiteral("return TGetPropertyValue(%1, 1, 0), TGetPropertyValue(%1, 1, 1)").arg(S)),
                  QStringLiteral("300 200"))
            << d->Name().toStdString();
    }

    // 5. B acquires S: both hear it, tag 0.
    const int a5 = m_a.NoteCount();
    const int b5 = m_b.NoteCount();
    Request(m_b, QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("TAcquire(%1)").arg(S))),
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
    EXPECT_EQ(m_b.Notes(b6), QStringList()) << "B hears nothing of A's refused drag";
    EXPECT_EQ(Owner(m_a), B());
    EXPECT_EQ(Owner(m_b), B());

    // 7. A system message from the peer, outside the frames, reaches both receivers.
    const int a7 = m_a.NoteCount();
    const int b7 = m_b.NoteCount();
    const QJsonObject hello{{QStringLiteral("code"), kDispatch},
                            {QStringLiteral("sender"), QStringLiteral("0")},
                            {QStringLiteral("fields"),
                             QJsonObject{{QStringLiteral("data"), QString::fromLatin1(QByteArray("hello").toHex())},
                                         {QStringLiteral("m_messageID"), kSystemMessageKind}}}};
    ASSERT_TRUE(m_peer.Ok(QStringLiteral("inject"), {{QStringLiteral("channel"), 0}, {QStringLiteral("message"), hello}}));
    EXPECT_GE(Expect(m_a, a7, QStringLiteral("SystemMessage - hello")), 0);
    EXPECT_GE(Expect(m_b, b7, QStringLiteral("SystemMessage - hello")), 0);

    // 8. R asks for copies of presses; B deletes R; A's next press copies to nobody.
    EXPECT_EQ(Lua(m_a, QStringLiteral("OLK.SynchObject(%1, true):RegisterEvent(9) return 'registered'").arg(R)),
              QStringLiteral("registered"));
    const int a8 = m_a.NoteCount();
    Mouse(m_a, QStringLiteral("click item %1").arg(S));
    ASSERT_GE(Expect(m_a, a8, Note("MousePress", S, QStringLiteral("1 0 0"))), 0);
    EXPECT_GE(Expect(m_a, a8, Note("MousePress", R, QStringLiteral("1 "))), 0) << "R gets a copy";
    Request(m_b, QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("return TDeleteItem(%1)").arg(R))),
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
    Request(m_b, QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("TRelease(%1)").arg(S))),
            kAskRelease);
    Request(m_a, QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("TAcquire(%1)").arg(S))),
            kAskAcquire);
    EXPECT_EQ(Owner(m_a), A());
    EXPECT_EQ(Owner(m_b), A());
    const QString size = QStringLiteral("return TGetPropertySize(%1, %2)").arg(S).arg(kSizedProperty);
    Request(m_a,
            QStringLiteral("lua ") + QString::fromLatin1(QUrl::toPercentEncoding(
                                         QStringLiteral("TSetPropertySize(%1, %2, 5)").arg(S).arg(kSizedProperty))),
            kAskUpdateItem);
    EXPECT_EQ(Lua(m_a, size), QStringLiteral("5"));
    EXPECT_EQ(Lua(m_b, size), QStringLiteral("5")) << "A's resize reached B after A's checking pass";
    const int updatesOfB = From(m_peer.Frames(kAskUpdateItem), m_userB).size();
    EXPECT_EQ(Lua(m_b, QStringLiteral("TSetPropertySize(%1, %2, 3) return 'asked'").arg(S).arg(kSizedProperty)),
              QStringLiteral("asked"));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(Lua(m_b, size), QStringLiteral("5")) << "B may not resize A's item";
    EXPECT_EQ(Lua(m_a, size), QStringLiteral("5"));
    EXPECT_EQ(From(m_peer.Frames(kAskUpdateItem), m_userB).size(), updatesOfB);
}

}  // namespace test_c_tlivedrag
