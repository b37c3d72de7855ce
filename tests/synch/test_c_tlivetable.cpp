// ctest: cost 28
// Two and three real client processes (tests/synch/driver) at one table of the room-server
// peer: the table reaches a joiner whole, ownership, locks, changes, undo and deletions reach
// every client through the peer's answers, chat lines reach the others once, and in the end
// every client and the peer hold the same bytes.
#include "driver/c_tlivetablefixture.h"

#include "i_tproperty.h"
#include "s_tackalltable.h"
#include "s_taskacquire.h"
#include "s_taskadditem.h"
#include "s_taskinittable.h"
#include "s_tasklock.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "s_tasktrychangeitem.h"
#include "s_taskunlock.h"
#include "s_taskupdateitem.h"
#include "s_tdispatchmessage.h"
#include "s_tendinittable.h"
#include "tscripteventtypes.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>
#include <QUrl>

namespace {
constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kAskAcquire = S_TAskAcquire::kType;
constexpr int kAskRelease = S_TAskRelease::kType;
constexpr int kAskLock = S_TAskLock::kType;
constexpr int kAskUnlock = S_TAskUnlock::kType;
constexpr int kAskUpdateItem = S_TAskUpdateItem::kType;
constexpr int kRemoveItem = S_TAskRemoveItem::kType;
constexpr int kAskInitTable = S_TAskInitTable::kType;
constexpr int kAckAllTable = S_TAckAllTable::kType;
constexpr int kEndInitTable = S_TEndInitTable::kType;
constexpr int kAskTryChange = S_TAskTryChangeItem::kType;
constexpr int kDispatch = S_TDispatchMessage::kType;
constexpr int kOnDelete = TScriptEvent::OnDelete;
constexpr int kOnAcquireRefused = TScriptEvent::OnAcquireRefused;
constexpr int kOnUpdate = TScriptEvent::OnUpdate;
constexpr quint16 kPosition = I_TProperty::PROPERTY_POSITION_VALUE;
constexpr quint16 kNote = 150;  // a property of the test's own

// Index of the first record of that type from that user, -1 when none.
int RecordIndex(const QList<QJsonObject>& records, int type, quint64 user)
{
    for (int i = 0; i < records.size(); ++i) {
        const QJsonObject& r = records[i];
        if (r.value(QStringLiteral("event")).toString() == QLatin1String("frame") && r.value(QStringLiteral("type")).toInt() == type
            && r.value(QStringLiteral("sender")).toVariant().toString().toULongLong() == user)
            return i;
    }
    return -1;
}
}  // namespace

class LiveTable : public C_TLiveTableFixture
{
};

// A built the table; B asked for it once, on the logical channel, got it after A's
// END_INIT_TABLE, acknowledged it and holds the same items byte for byte.
TEST_F(LiveTable, JoinerReceivesTheCreatorsTable)
{
    bool referencerAdded = false;
    for (const QJsonObject& r : m_peer.Frames(kAskAddItem, 0)) {
        const QByteArray record = QByteArray::fromHex(
            r.value(QStringLiteral("fields")).toObject().value(QStringLiteral("item")).toString().toLatin1());
        const quint32 id = record.size() >= 5 ? qFromLittleEndian<quint32>(record.constData() + 1) : 0;
        if (id == kReferencer && r.value(QStringLiteral("sender")).toVariant().toString().toULongLong() == m_userA)
            referencerAdded = true;
    }
    EXPECT_TRUE(referencerAdded) << "A's package made the referencer and published it";
    bool referencerOnPeer = false;
    for (const C_TRoomServerPeer::S_TTableEntry& e : m_peer.Table().m_entries) referencerOnPeer |= e.m_id == kReferencer;
    EXPECT_TRUE(referencerOnPeer);

    const QList<QJsonObject> asks = m_peer.Frames(kAskInitTable);
    ASSERT_EQ(asks.size(), 1) << "only the joiner asks for the table";
    EXPECT_EQ(asks[0].value(QStringLiteral("channel")).toInt(), 0);
    // B's acknowledgement on channel 0 may still be on its way when A's has come.
    ASSERT_FALSE(m_peer.WaitForFramesFrom(1, kAckAllTable, m_userB, 0).isEmpty());
    // Every client acknowledges once per channel when its session is ready; B's on channel 0
    // follows its ALL_TABLE.
    int acksOfB = 0;
    for (const QJsonObject& r : m_peer.Frames(kAckAllTable, 0))
        acksOfB += r.value(QStringLiteral("sender")).toVariant().toString().toULongLong() == m_userB;
    const QList<QJsonObject> records = m_peer.Records();
    const int endInit = RecordIndex(records, kEndInitTable, m_userA);
    const int ack = RecordIndex(records, kAckAllTable, m_userB);
    EXPECT_GE(endInit, 0);
    EXPECT_EQ(acksOfB, 1);
    EXPECT_GT(ack, endInit) << "B acknowledged a table that the peer sent only after A's END_INIT_TABLE";
    EXPECT_EQ(RecordIndex(records, kAskInitTable, m_userA), -1) << "the creator never asks for the table";

    ASSERT_TRUE(Sync());
    const QByteArray a = m_a.Dump();
    EXPECT_FALSE(a.isEmpty());
    EXPECT_EQ(m_b.Dump().toHex().toStdString(), a.toHex().toStdString());
    EXPECT_TRUE(m_b.Item(kReferencer).m_exists);
}

// Ownership changes only through the peer's answers, and every client sees each change.
TEST_F(LiveTable, OwnershipChangesReachBothClients)
{
    const quint32 x = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    const C_TDriverProcess::S_TItem onB = m_b.Item(x);
    ASSERT_TRUE(onB.m_exists) << "B got X through RET_ADD_ITEM";
    EXPECT_EQ(onB.m_class, QStringLiteral("Card"));
    EXPECT_EQ(onB.m_parent, kScene);
    EXPECT_EQ(m_a.Item(x).m_record.toHex().toStdString(), onB.m_record.toHex().toStdString())
        << "A ignored its own RET_ADD_ITEM and holds what B holds";

    Request(m_a, QStringLiteral("acquire %1").arg(x), kAskAcquire);
    EXPECT_EQ(Hex(m_a.Item(x).m_owner), Hex(m_userA));
    EXPECT_EQ(Hex(m_b.Item(x).m_owner), Hex(m_userA));

    const int postedA = m_a.EventCount(true);
    const int postedB = m_b.EventCount(true);
    Request(m_b, QStringLiteral("acquire %1").arg(x), kAskAcquire);
    EXPECT_TRUE(Has(m_b.Events(true, postedB), kOnAcquireRefused, x)) << "OnAcquireRefused on B";
    EXPECT_FALSE(Has(m_a.Events(true, postedA), kOnAcquireRefused, x)) << "the refusal went to B alone";
    EXPECT_EQ(Hex(m_b.Item(x).m_owner), Hex(m_userA));

    const int updatesB = m_b.EventCount(true);
    ASSERT_TRUE(m_a.Command(QStringLiteral("move %1 12.5 -3").arg(x)).m_ok);
    Request(m_a, QStringLiteral("set %1 %2 s two%20words").arg(x).arg(kNote), kAskUpdateItem);
    // The move and the text may leave in one update or in two.
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_b.Property(x, kNote).value(1) == QLatin1String("two%20words"); }))
        << m_b.Property(x, kNote).join(' ').toStdString();
    const QStringList position = m_b.Property(x, kPosition);
    EXPECT_EQ(position.mid(0, 3), QStringList({"f", "12.5", "-3"})) << position.join(' ').toStdString();
    EXPECT_TRUE(Has(m_b.Events(true, updatesB), kOnUpdate, x)) << "OnUpdate on B";

    Request(m_a, QStringLiteral("release %1").arg(x), kAskRelease);
    const C_TDriverProcess::S_TItem freeA = m_a.Item(x);
    const C_TDriverProcess::S_TItem freeB = m_b.Item(x);
    EXPECT_EQ(freeA.m_owner, 0u);
    EXPECT_EQ(freeB.m_owner, 0u);
    EXPECT_EQ(freeA.m_record.toHex().toStdString(), freeB.m_record.toHex().toStdString());

    Request(m_b, QStringLiteral("acquire %1").arg(x), kAskAcquire);
    EXPECT_EQ(Hex(m_a.Item(x).m_owner), Hex(m_userB));
    EXPECT_EQ(Hex(m_b.Item(x).m_owner), Hex(m_userB));
    EXPECT_TRUE(m_peer.Dropped().isEmpty());
}

TEST_F(LiveTable, LockersAreTheSameOnBothClients)
{
    const quint32 x = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    Request(m_a, QStringLiteral("lock %1").arg(x), kAskLock);
    Request(m_b, QStringLiteral("lock %1").arg(x), kAskLock);
    for (C_TDriverProcess* d : {&m_a, &m_b})
        EXPECT_EQ(d->Item(x).m_lockers, QList<quint64>({m_userA, m_userB})) << d->Name().toStdString();
    Request(m_a, QStringLiteral("unlock %1").arg(x), kAskUnlock);
    for (C_TDriverProcess* d : {&m_a, &m_b})
        EXPECT_EQ(d->Item(x).m_lockers, QList<quint64>({m_userB})) << d->Name().toStdString();
}

// A change recorded between BeginChangeItem and EndChangeItem is undone and redone through
// the peer's try-change answers: both clients end with the same state and X free.
TEST_F(LiveTable, UndoAndRedoReachBothClients)
{
    const quint32 x = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    Request(m_a, QStringLiteral("acquire %1").arg(x), kAskAcquire);
    ASSERT_TRUE(m_a.Command(QStringLiteral("move %1 1 2").arg(x)).m_ok);
    Request(m_a, QStringLiteral("set %1 %2 s before").arg(x).arg(kNote), kAskUpdateItem);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_b.Property(x, kNote).value(1) == QLatin1String("before"); }));

    ASSERT_TRUE(m_a.Command(QStringLiteral("begin %1").arg(x)).m_ok);
    ASSERT_TRUE(m_a.Command(QStringLiteral("move %1 5 6").arg(x)).m_ok);
    ASSERT_TRUE(m_a.Command(QStringLiteral("set %1 %2 s after").arg(x).arg(kNote)).m_ok);
    // The checking pass sends the change, before or after the end of the recording.
    ASSERT_TRUE(m_a.Command(QStringLiteral("end %1").arg(x)).m_ok);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_b.Property(x, kNote).value(1) == QLatin1String("after"); }));
    ASSERT_TRUE(Sync());

    const auto expectState = [&](const char* step, const QString& note, const QStringList& xy) {
        SCOPED_TRACE(step);
        for (C_TDriverProcess* d : {&m_a, &m_b}) {
            EXPECT_EQ(d->Property(x, kNote).value(1), note) << d->Name().toStdString();
            EXPECT_EQ(d->Property(x, kPosition).mid(1, 2), xy) << d->Name().toStdString();
            EXPECT_EQ(d->Item(x).m_owner, 0u) << d->Name().toStdString() << ": X is free";
        }
        EXPECT_EQ(m_a.Item(x).m_record.toHex().toStdString(), m_b.Item(x).m_record.toHex().toStdString());
    };
    const C_TDriverProcess::S_TAnswer undo = Request(m_a, QStringLiteral("undo"), kAskTryChange);
    EXPECT_EQ(undo.Word(0), QStringLiteral("1"));
    expectState("after undo", QStringLiteral("before"), {"1", "2"});

    const C_TDriverProcess::S_TAnswer redo = Request(m_a, QStringLiteral("redo"), kAskTryChange);
    EXPECT_EQ(redo.Word(0), QStringLiteral("1"));
    expectState("after redo", QStringLiteral("after"), {"5", "6"});
}

// B gets OnDelete for each item of A's tree, children first, and holds none of them.
TEST_F(LiveTable, DeletedTreeLeavesBothClients)
{
    const quint32 top = CreateCard(m_a);
    ASSERT_NE(top, 0u);
    const quint32 first = CreateCard(m_a, top);
    const quint32 second = CreateCard(m_a, top);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    for (quint32 id : {top, first, second}) ASSERT_TRUE(m_b.Item(id).m_exists) << id;

    const int dispatchedB = m_b.EventCount(false);
    Request(m_a, QStringLiteral("delete %1").arg(top), kRemoveItem, 3);
    QList<quint32> deleted;
    for (const C_TDriverProcess::S_TEvent& e : m_b.Events(false, dispatchedB))
        if (e.m_type == kOnDelete) deleted << e.m_item;
    EXPECT_EQ(deleted, QList<quint32>({second, first, top})) << "children first, the last child first";
    for (quint32 id : {top, first, second}) {
        EXPECT_FALSE(m_a.Item(id).m_exists) << id;
        EXPECT_FALSE(m_b.Item(id).m_exists) << id;
    }
}

// The peer relays a dispatch to everyone but its sender: B's room chat gets A's line once,
// and A's holds it once, from its own sending.
TEST_F(LiveTable, ChatLineReachesTheOtherClientOnce)
{
    const int linesA = m_a.Entries(QStringLiteral("chatlines")).size();
    Request(m_a, QStringLiteral("chat 255 h%C3%A9llo%20B"), kDispatch);
    const QList<QStringList> lines = m_b.Entries(QStringLiteral("chatlines"));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value(0), Hex(m_userA));
    EXPECT_EQ(lines[0].value(1), QStringLiteral("255"));
    EXPECT_EQ(QUrl::fromPercentEncoding(lines[0].value(2).toLatin1()), QStringLiteral("héllo B"));

    const QList<QStringList> atA = m_a.Entries(QStringLiteral("chatlines"));
    ASSERT_EQ(atA.size(), linesA + 1) << "shown at once, and not again by the relay";
    EXPECT_EQ(atA.last(), lines[0]);
    for (const QStringList& d : m_a.Entries(QStringLiteral("dispatches")))
        EXPECT_NE(d.value(0), Hex(m_userA)) << "a dispatch of A's own reached A";
    const QList<QStringList> atB = m_b.Entries(QStringLiteral("dispatches"));
    ASSERT_EQ(atB.size(), 1);
    EXPECT_EQ(atB[0], QStringList({Hex(m_userA), "1", "255"}));
}

// The room chat's zones at three clients: a line of every zone reaches the other client and
// stays once at its sender; a line of another zone than the sender's action zone is kept
// without notice; a late joiner gets both lines, oldest first, in the session's chat; and
// clearing a zone at A clears it at B.
TEST_F(LiveTable, RoomChatZonesReachEveryClientAndALateJoiner)
{
    const auto texts = [](const QList<QStringList>& lines) {
        QStringList out;
        for (const QStringList& line : lines)
            out << QStringLiteral("%1 %2 %3").arg(line.value(0), line.value(1), QUrl::fromPercentEncoding(line.value(2).toLatin1()));
        return out;
    };
    const auto roomEvents = [](C_TDriverProcess& driver) {
        int n = 0;
        for (const QStringList& e : driver.Entries(QStringLiteral("posted")))
            if (e.value(0) == QString::number(TScriptEvent::ChatRoomReceive)) ++n;
        return n;
    };
    const QString a = Hex(m_userA);
    Request(m_a, QStringLiteral("chat 255 bonjour"), kDispatch);
    EXPECT_EQ(texts(m_a.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour"}));
    EXPECT_EQ(texts(m_b.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour"}));

    ASSERT_TRUE(m_a.Command(QStringLiteral("zone 2")).m_ok);
    const int eventsAtA = roomEvents(m_a);
    const int dispatchesBefore = m_peer.Frames(kDispatch).size();
    Request(m_a, QStringLiteral("chat 4 psst"), kDispatch);
    const QJsonObject sent = m_peer.Frames(kDispatch).value(dispatchesBefore).value(QStringLiteral("fields")).toObject();
    EXPECT_EQ(sent.value(QStringLiteral("m_messageID")).toInt(), 1) << QJsonDocument(sent).toJson().toStdString();
    EXPECT_EQ(sent.value(QStringLiteral("zone")).toInt(), 4) << QJsonDocument(sent).toJson().toStdString();
    EXPECT_EQ(texts(m_a.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour", a + " 4 psst"}));
    EXPECT_EQ(roomEvents(m_a), eventsAtA) << "a line outside the action zone was announced";

    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(texts(m_c.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour", a + " 4 psst"}));
    // B joined before any line: its session chat was the empty blob, read without complaint.
    for (C_TDriverProcess* d : {&m_b, &m_c}) {
        QFile log(d->LogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
        EXPECT_FALSE(log.readAll().contains("format error")) << d->Name().toStdString();
    }

    Request(m_a, QStringLiteral("clearchat 4"), kDispatch);
    EXPECT_EQ(texts(m_b.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour"}));
    EXPECT_EQ(texts(m_a.Entries(QStringLiteral("chatlines"))), QStringList({a + " 255 bonjour"}));
}

// After a session of changes, with every item but the referencer released, A, B, a client
// that joins late and the peer hold the same table, and the peer dropped nothing.
TEST_F(LiveTable, LateThirdClientAndThePeerHoldTheSameTable)
{
    const quint32 x = CreateCard(m_a);
    const quint32 y = CreateCard(m_b);
    const quint32 child = CreateCard(m_a, x);
    ASSERT_NE(x, 0u);
    ASSERT_NE(y, 0u);
    ASSERT_NE(child, 0u);
    // The release of X goes down to its child: A owns both.
    Request(m_a, QStringLiteral("acquire %1 %2").arg(x).arg(child), kAskAcquire);
    Request(m_b, QStringLiteral("acquire %1").arg(y), kAskAcquire);
    ASSERT_TRUE(m_a.Command(QStringLiteral("move %1 40 50").arg(x)).m_ok);
    Request(m_b, QStringLiteral("set %1 %2 i 7 8").arg(y).arg(kNote), kAskUpdateItem);
    Request(m_b, QStringLiteral("lock %1").arg(x), kAskLock);
    ASSERT_TRUE(C_TRoomServerPeer::WaitUntil([&] { return m_b.Property(x, kPosition).value(1) == QLatin1String("40"); }));
    Request(m_a, QStringLiteral("release %1").arg(x), kAskRelease);
    Request(m_b, QStringLiteral("release %1").arg(y), kAskRelease);

    quint64 userC = 0;
    ASSERT_TRUE(Join(m_c, QStringLiteral("c"), QStringLiteral("token-of-c"), userC));
    ASSERT_TRUE(Sync());
    const QByteArray a = m_a.Dump();
    EXPECT_EQ(m_b.Dump().toHex().toStdString(), a.toHex().toStdString());
    EXPECT_EQ(m_c.Dump().toHex().toStdString(), a.toHex().toStdString());
    const C_TRoomServerPeer::S_TTable table = m_peer.Table();
    ASSERT_TRUE(table.m_ok);
    EXPECT_EQ(table.m_items.toHex().toStdString(), a.toHex().toStdString());
    for (quint32 id : {x, y, child}) EXPECT_EQ(m_c.Item(id).m_owner, 0u) << id;
    EXPECT_EQ(m_c.Item(x).m_lockers, QList<quint64>({m_userB}));
    const QList<QJsonObject> dropped = m_peer.Dropped();
    EXPECT_TRUE(dropped.isEmpty()) << QJsonDocument(QJsonArray::fromVariantList([&] {
                                          QVariantList l;
                                          for (const QJsonObject& o : dropped) l << o.toVariantMap();
                                          return l;
                                      }()))
                                          .toJson()
                                          .toStdString();
}

// The driver's own protocol: every malformed or impossible command is answered with an error
// and the client goes on; a wait that cannot end answers at its bound.
TEST_F(LiveTable, DriverAnswersBadCommandsWithErrors)
{
    const quint32 x = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    const struct
    {
        const char* command;
        const char* answer;  // what the error answer starts with
    } rows[] = {
        {"frobnicate", "unknown command frobnicate"},
        {"acquire", "no id"},
        {"acquire 12x", "bad id 12x"},
        {"item 3355999", "none 3355999"},
        {"release -1", "bad id -1"},
        {"set %1 150 q 1", "kind is f, i, b or s"},
        {"set %1 150 f one", "bad float one"},
        {"set %1 150 b 2", "bad boolean 2"},
        {"set %1 150 i", "no value"},
        {"set %1 70000 i 1", "bad property"},
        {"create 777 Card", "not created"},
        {"create 50 Card 300", "bad type"},
        {"chat 300 hi", "chat <zone> <text>"},
        {"waitframe 4000000000 100", "timeout frame 4000000000 not reached"},
    };
    for (const auto& row : rows) {
        const QString command = QString::fromLatin1(row.command).replace(QStringLiteral("%1"), QString::number(x));
        const C_TDriverProcess::S_TAnswer a = m_a.Command(command, 1000);
        EXPECT_FALSE(a.m_ok) << a.m_line.toStdString();
        EXPECT_TRUE(a.m_words.join(' ').startsWith(QLatin1String(row.answer))) << a.m_line.toStdString();
    }
    const C_TDriverProcess::S_TAnswer status = m_a.Command(QStringLiteral("status"));
    ASSERT_TRUE(status.m_ok) << status.m_line.toStdString();
    EXPECT_EQ(status.m_words.mid(0, 4), QStringList({"intable", "1", "ready", "1"}));
    EXPECT_TRUE(m_b.Item(x).m_exists);

    QProcess bare;
    bare.start(C_TDriverProcess::Program(), QStringList());
    ASSERT_TRUE(bare.waitForFinished(C_TRoomServerPeer::kTimeoutMs));
    EXPECT_EQ(bare.exitCode(), 2) << "no ports and no token";
}
