// Two real clients (tests/synch/driver) at one table of the room-server peer: a stroke that A
// draws with the mouse on a 400 x 400 picture reaches the peer's table in the spline
// properties, 25 points to a stroke, and B shows the same strokes point for point.
#include "driver/c_tlivescriptfixture.h"

#include "../items/c_titemrecordspeer.h"

#include "s_taskadditem.h"
#include "s_taskrelease.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace test_c_tliveannotation {

constexpr int kAskAddItem = S_TAskAddItem::kType;
constexpr int kAskRelease = S_TAskRelease::kType;
constexpr int kStartX = 260;  // widget pixels; the picture spans 200 to 600
constexpr int kY = 300;
constexpr int kMoves = 29;
constexpr int kStep = 5;

// The decoded property of that id in a decoded record, its values; empty when absent.
QJsonArray Values(const QJsonObject& record, int id)
{
    for (const QJsonValue& entry : record.value(QStringLiteral("properties")).toArray())
        if (entry.toObject().value(QStringLiteral("id")).toInt() == id)
            return entry.toObject().value(QStringLiteral("property")).toObject().value(QStringLiteral("values")).toArray();
    return {};
}

QJsonArray Slice(const QJsonArray& array, int from, int count)
{
    QJsonArray out;
    for (int i = from; i < from + count && i < array.size(); ++i) out << array[i];
    return out;
}

// x, y of local points (widget x - 400, y 0) for those widget x values.
QJsonArray Points(const QList<int>& xs)
{
    QJsonArray out;
    for (int x : xs) {
        out << double(x - 400) << 0.0;
    }
    return out;
}

class LiveAnnotation : public C_TLiveScriptFixture
{
};

TEST_F(LiveAnnotation, AStrokeDrawnOnAReachesThePeerAndTheOtherClientPointForPoint)
{
    // A makes the picture: the fixture's named picture at 400 x 400 around scene (0, 0).
    const C_TDriverProcess::S_TAnswer made = Request(
        m_a,
        C_TDriverProcess::LuaLine(QStringLiteral(
            "local p = TCreateItem(65, false) TAddItemProperty(p, nil, 1, 'TDouble', 4, 0, 0, 0, 0) "
            "TAddItemProperty(p, nil, 4, 'TLong', 1, 1) TAddItemProperty(p, nil, 5, 'TLong', 1, DRAG_PICTURE) "
            "TAddItemProperty(p, nil, 8, 'TDouble', 2, 400, 400) return p")),
        kAskAddItem);
    ASSERT_TRUE(made.m_ok) << made.m_line.toStdString();
    const quint32 picture = made.Word(1).toUInt();
    ASSERT_NE(picture, 0u) << made.m_line.toStdString();
    ASSERT_TRUE(m_b.Item(picture).m_exists);

    // A presses, starts the stroke, moves 29 times 5 px with the button held (at least one
    // step each), ends the stroke and releases.
    ASSERT_TRUE(m_a.Command(QStringLiteral("mouse press %1 %2").arg(kStartX).arg(kY)).m_ok);
    const C_TDriverProcess::S_TAnswer started = Request(
        m_a, C_TDriverProcess::LuaLine(QStringLiteral("return TStartDraw(%1, '#ff0000', 4, 1, false)").arg(picture)),
        kAskAddItem);
    ASSERT_TRUE(started.m_ok) << started.m_line.toStdString();
    const quint32 stroke = started.Word(1).toUInt();
    ASSERT_NE(stroke, 0u) << started.m_line.toStdString();
    for (int i = 1; i <= kMoves; ++i) {
        ASSERT_TRUE(m_a.Command(QStringLiteral("mouse move %1 %2").arg(kStartX + kStep * i).arg(kY)).m_ok);
        const qint64 frame = m_a.Frame();
        ASSERT_GE(frame, 0);
        ASSERT_TRUE(m_a.WaitFrame(frame + 1));
    }
    const int end = kStartX + kStep * kMoves;
    Request(m_a, C_TDriverProcess::LuaLine(QStringLiteral("TEndDraw(%1, 1)").arg(stroke)), kAskRelease);
    ASSERT_TRUE(m_a.Command(QStringLiteral("mouse release %1 %2").arg(end).arg(kY)).m_ok);
    ASSERT_TRUE(Sync());

    // The peer's table, read with the peers' own codec.
    const C_TRoomServerPeer::S_TTable table = m_peer.Table();
    ASSERT_TRUE(table.m_ok);
    const QJsonObject decoded = C_TItemRecordsPeer::One(QStringLiteral("decode-list"), C_TItemRecordsPeer::Hex(table.m_items));
    ASSERT_TRUE(decoded.value(QStringLiteral("ok")).toBool()) << decoded.value(QStringLiteral("error")).toString().toStdString();
    QJsonObject record;
    for (const QJsonValue& item : decoded.value(QStringLiteral("output")).toObject().value(QStringLiteral("items")).toArray())
        if (item.toObject().value(QStringLiteral("id")).toVariant().toUInt() == stroke) record = item.toObject();
    ASSERT_FALSE(record.isEmpty()) << "the stroke's item is in the peer's table";

    EXPECT_EQ(Values(record, 100), QJsonArray({2}));
    QList<int> first, second;
    for (int i = 0; i < 25; ++i) first << kStartX + kStep * i;
    for (int i = 24; i <= kMoves; ++i) second << kStartX + kStep * i;
    second << end;  // the release stores the last point again
    const QJsonArray one = Values(record, 101);
    const QJsonArray two = Values(record, 102);
    ASSERT_EQ(one.size(), 51);
    ASSERT_EQ(two.size(), 51);
    EXPECT_EQ(one[0].toDouble(), 25);
    EXPECT_EQ(Slice(one, 1, 50), Points(first)) << QJsonDocument(one).toJson().toStdString();
    EXPECT_EQ(two[0].toDouble(), second.size());
    EXPECT_EQ(Slice(two, 1, 2 * second.size()), Points(second)) << QJsonDocument(two).toJson().toStdString();

    // B shows the same two strokes, point for point.
    const C_TDriverProcess::S_TAnswer onA = m_a.Command(QStringLiteral("strokes %1").arg(stroke));
    const C_TDriverProcess::S_TAnswer onB = m_b.Command(QStringLiteral("strokes %1").arg(stroke));
    ASSERT_TRUE(onA.m_ok) << onA.m_line.toStdString();
    ASSERT_TRUE(onB.m_ok) << onB.m_line.toStdString();
    EXPECT_EQ(onB.Word(0), QStringLiteral("2")) << onB.m_line.toStdString();
    EXPECT_EQ(onB.m_words, onA.m_words);
    QStringList expected;
    for (const QList<int>& xs : {first, second}) {
        QStringList numbers;
        for (int x : xs) numbers << QString::number(x - 400) << QStringLiteral("0");
        expected << numbers.join(QLatin1Char(','));
    }
    EXPECT_EQ(onB.m_words.mid(1), expected) << onB.m_line.toStdString();
}

}  // namespace test_c_tliveannotation
