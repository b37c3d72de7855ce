// ctest: cost 12
// Bad peer data injected by the room-server peer into a live two-client table: each client
// reads the same bytes, neither fails, and both still hold the same table and go on working.
#include "driver/c_tlivetablefixture.h"

#include "s_tallzone.h"
#include "s_taskacquire.h"
#include "s_taskupdateitem.h"
#include "s_tdispatchmessage.h"
#include "s_tretacquire.h"
#include "s_tretadditem.h"
#include "s_tretlock.h"
#include "s_tretremoveitem.h"
#include "s_tretupdateitem.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace {
constexpr int kPeerAskAcquire = S_TAskAcquire::kType;
constexpr int kPeerAskUpdateItem = S_TAskUpdateItem::kType;
constexpr quint64 kStranger = 0x77;  // a sender that is neither client

QJsonObject Message(int code, const QJsonObject& fields)
{
    return {{QStringLiteral("code"), code}, {QStringLiteral("sender"), QString::number(kStranger)},
            {QStringLiteral("fields"), fields}};
}

QByteArray WithId(QByteArray record, quint32 id)
{
    if (record.size() < 5) return record;
    for (int i = 0; i < 4; ++i) record[1 + i] = char((id >> (8 * i)) & 0xFF);
    return record;
}
}  // namespace

class LiveTableInjected : public C_TLiveTableFixture
{
protected:
    // Sends the message to every client of the logical channel, outside the frames, then
    // lets both clients apply two more frames.
    void Inject(const char* what, const QJsonObject& message)
    {
        const QJsonObject reply = m_peer.Command(
            QStringLiteral("inject"), {{QStringLiteral("channel"), 0}, {QStringLiteral("message"), message}});
        ASSERT_TRUE(reply.value(QStringLiteral("ok")).toBool()) << what << ": " << QJsonDocument(reply).toJson().toStdString();
        ASSERT_TRUE(Sync()) << what;
        for (C_TDriverProcess* d : {&m_a, &m_b}) ASSERT_TRUE(d->Command(QStringLiteral("status")).m_ok) << what << " stopped " << d->Name().toStdString();
    }

    void ExpectSameTable(const char* after)
    {
        EXPECT_EQ(m_a.Dump().toHex().toStdString(), m_b.Dump().toHex().toStdString()) << after;
    }
};

TEST_F(LiveTableInjected, BadAnswersLeaveBothClientsInAgreement)
{
    const quint32 x = CreateCard(m_a);
    const quint32 y = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    ASSERT_NE(y, 0u);
    const QByteArray record = m_a.Item(x).m_record;
    ASSERT_GT(record.size(), 8);
    const quint32 missing = x + 999;
    QJsonArray manyLockers;
    for (int i = 0; i < 3000; ++i) manyLockers.append(QString::number(0x1000 + i));

    const struct
    {
        const char* what;
        QJsonObject message;
    } rows[] = {
        {"RET_ACQUIRE naming an id the clients lack",
         Message(S_TRetAcquire::kType, {{"m_OK", true}, {"m_itemsID", QJsonArray{int(x), int(missing)}}, {"data", ""}})},
        {"RET_ACQUIRE whose states do not read",
         Message(S_TRetAcquire::kType, {{"m_OK", true}, {"m_itemsID", QJsonArray{int(x), int(y)}}, {"data", "0102ff"}})},
        {"RET_ACQUIRE whose state names no listed id",
         Message(S_TRetAcquire::kType, {{"m_OK", true}, {"m_itemsID", QJsonArray{int(y)}}, {"data", QString::fromLatin1(WithId(record, missing).toHex())}})},
        {"RET_LOCK with repeated lockers",
         Message(S_TRetLock::kType, {{"m_itemID", int(x)}, {"lockers", QJsonArray{QString::number(kStranger), QString::number(kStranger), "5"}}})},
        {"RET_LOCK with thousands of lockers", Message(S_TRetLock::kType, {{"m_itemID", int(y)}, {"lockers", manyLockers}})},
        {"RET_ADD_ITEM of id 0", Message(S_TRetAddItem::kType, {{"data", QString::fromLatin1(WithId(record, 0).toHex())}})},
        {"RET_ADD_ITEM of a system id", Message(S_TRetAddItem::kType, {{"data", QString::fromLatin1(WithId(record, 5).toHex())}})},
        {"RET_ADD_ITEM of a local id", Message(S_TRetAddItem::kType, {{"data", QString::fromLatin1(WithId(record, 406008700).toHex())}})},
        {"RET_ADD_ITEM cut short", Message(S_TRetAddItem::kType, {{"data", QString::fromLatin1(record.left(6).toHex())}})},
        {"RET_UPDATE_ITEM cut short", Message(S_TRetUpdateItem::kType, {{"m_itemID", int(x)}, {"data", QString::fromLatin1(record.left(7).toHex())}})},
        {"ASK_REMOVE_ITEM of a missing id", Message(S_TRetRemoveItem::kType, {{"m_itemID", int(missing)}})},
        {"ALL_ZONE too short", Message(S_TAllZone::kType, {{"data", "03"}})},
        {"ALL_ZONE counting more than it holds", Message(S_TAllZone::kType, {{"data", "030500"}})},
        {"ALL_ZONE with a length past the end", Message(S_TAllZone::kType, {{"data", "030100ff00aa"}})},
        {"DISPATCH of an unknown kind", Message(S_TDispatchMessage::kType, {{"m_messageID", 9}, {"zone", 255}, {"data", "6869"}})},
        {"DISPATCH chat line with an empty buffer", Message(S_TDispatchMessage::kType, {{"m_messageID", 1}, {"zone", 255}, {"data", ""}})},
        {"DISPATCH chat line that is not UTF-8", Message(S_TDispatchMessage::kType, {{"m_messageID", 1}, {"zone", 255}, {"data", "fffe41"}})},
    };
    for (const auto& row : rows) {
        Inject(row.what, row.message);
        ExpectSameTable(row.what);
    }
    const QList<QStringList> lines = m_b.Entries(QStringLiteral("chatlines"));
    ASSERT_EQ(lines.size(), 1) << "only the line with a text reached the room chat";
    EXPECT_EQ(lines[0], QStringList({Hex(kStranger), "255", "%EF%BF%BD%EF%BF%BDA"}))
        << "read with replacement characters";
    EXPECT_EQ(m_a.Entries(QStringLiteral("chatlines")), lines);
    EXPECT_TRUE(m_a.Item(x).m_exists);
    EXPECT_TRUE(m_b.Item(x).m_exists);

    // The table still works: a new item and an acquisition reach both.
    const quint32 z = CreateCard(m_b);
    ASSERT_NE(z, 0u);
    EXPECT_TRUE(m_a.Item(z).m_exists);
    Request(m_a, QStringLiteral("acquire %1").arg(z), kPeerAskAcquire);
    EXPECT_EQ(Hex(m_b.Item(z).m_owner), Hex(m_userA));
    ExpectSameTable("after the session went on");
}

// A real change record of X (taken from the peer's record of A's update), mutated with a
// fixed seed and relayed to both clients as RET_UPDATE_ITEM: both read each the same way.
TEST_F(LiveTableInjected, MutatedUpdatesLeaveBothClientsInAgreement)
{
    const quint32 x = CreateCard(m_a);
    ASSERT_NE(x, 0u);
    Request(m_a, QStringLiteral("acquire %1").arg(x), kPeerAskAcquire);
    ASSERT_TRUE(m_a.Command(QStringLiteral("move %1 3 4").arg(x)).m_ok);
    Request(m_a, QStringLiteral("set %1 150 s note").arg(x), kPeerAskUpdateItem);
    const QList<QJsonObject> updates = m_peer.Frames(kPeerAskUpdateItem);
    ASSERT_FALSE(updates.isEmpty());
    const QByteArray change = QByteArray::fromHex(
        updates.last().value(QStringLiteral("fields")).toObject().value(QStringLiteral("data")).toString().toLatin1());
    ASSERT_GT(change.size(), 8) << QJsonDocument(updates.last()).toJson().toStdString();

    QRandomGenerator random(15);
    for (int round = 0; round < 24; ++round) {
        QByteArray mutated = change;
        switch (round % 3) {
        case 0:  // a few bytes changed
            for (int i = 0; i < 3; ++i) mutated[int(random.bounded(mutated.size()))] = char(random.bounded(256));
            break;
        case 1:  // cut
            mutated.truncate(int(random.bounded(mutated.size())));
            break;
        default:  // a length or count made large
            mutated[int(random.bounded(mutated.size()))] = char(0xFF);
            mutated[int(random.bounded(mutated.size()))] = char(0xFF);
        }
        const std::string what = "round " + std::to_string(round) + ": " + mutated.toHex().toStdString();
        Inject(what.c_str(), Message(S_TRetUpdateItem::kType, {{"m_itemID", int(x)}, {"data", QString::fromLatin1(mutated.toHex())}}));
        ExpectSameTable(what.c_str());
    }
    // The recorded change, and so its mutations, differ from run to run; a mutation may end
    // the item. What both clients must do is agree.
    EXPECT_EQ(m_a.Item(x).m_exists, m_b.Item(x).m_exists);
}
