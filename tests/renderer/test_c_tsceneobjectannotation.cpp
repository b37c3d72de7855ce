// Free-hand annotations in the real view: strokes drawn with pointer slot 0 over a 400 x 400
// picture and stored in the item's spline properties, another user's strokes rebuilt from
// theirs, the eraser, and the peer values and script pointers that must change nothing.
#include "c_trendererworld.h"

#include "../olk/c_tpackagescript.h"
#include "../synch/c_tfakechannelslot.h"

#include "c_tcamera.h"
#include "c_tinputprobe.h"
#include "c_titemannotationsprite.h"
#include "c_titemhistory.h"
#include "c_tproperty.h"
#include "c_tsceneobjectannotation.h"
#include "i_tproperty.h"
#include "s_tasktrychangeitem.h"
#include "tchannels.h"
#include "tloglevellines.h"
#include "tpropertyfill.h"
#include "tpropertyids.h"
#include "tpropertyvalues.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace AnnotationTest {
constexpr quint64 kLocal = 0x1A2B;
constexpr quint64 kOther = 0x3C4D;
// Shared items of the local user's block, clear of the new ids.
constexpr quint32 kPicture = 3355500;
constexpr quint32 kRemote = 3355510;
constexpr quint16 kSpline = I_TProperty::PROPERTY_SPLINE;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();
const QString kTooMuch = QStringLiteral("ERROR C_TSceneObjectAnnotation::NewPoint() Too much spline, no more property available!");

using TestPropertyValues::FloatsOf;

qint32 LongOf(const C_TItem* item, quint16 id)
{
    qint32 v = -1;
    const C_TProperty* p = item ? item->FindProperty(id) : nullptr;
    if (p) p->GetLong(0, v);
    return v;
}

QList<float> Repeated(int count, float value)
{
    QList<float> out;
    for (int i = 0; i < count; ++i) out << value;
    return out;
}

int CountOf(const QStringList& lines, const QString& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}
}  // namespace AnnotationTest

using namespace AnnotationTest;

class AnnotationWorld : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        m_logical.OpenAs(kLocal, 0);
        ASSERT_NE(PackageScript::State(), nullptr);
        MakePicture();
        Steps(2);
        TestLogLines::TakeLevelAndText();
    }
    void TearDown() override
    {
        m_logical.Close();
        C_TRendererWorld::TearDown();
    }

    // Chunks in the running package's state: "" or the error; an expression's number.
    static QString Run(const QString& code) { return PackageScript::Run(code.toUtf8()); }
    static quint32 Number(const QString& expression) { return PackageScript::Eval(expression.toUtf8()).toUInt(); }
    static QStringList Log() { return TestLogLines::TakeLevelAndText(); }

    // The 400 x 400 opaque picture at (0, 0) of scene 15: widget (200, 100) to (600, 500).
    void MakePicture()
    {
        const quint32 resource = Picture(Solid(400, 400, QColor(30, 60, 90)));
        C_TItem* item = MakeItem(kPicture, C_TItem::TypeSprite);
        item->TryAcquire(kLocal);
        item->SetParentID(C_TItem::ItemSceneFirst + kTestScene);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
        Floats(item, I_TProperty::PROPERTY_SIZE_VALUE, {400, 400});
        C_TProperty* res = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
        ASSERT_NE(res, nullptr);
        res->SetLong(0, qint32(resource), true);
        ASSERT_TRUE(item->CreateSceneObject(false, false));
        ASSERT_NE(item->GetSceneObject(), nullptr);
    }
    static C_TProperty* Floats(C_TItem* item, quint16 id, const QList<float>& values)
    {
        return TPropertyFill::SetFloats(item, id, values);
    }

    // ---- the pointer
    static void Pointer(int x, int y, bool pressed = true, int slot = 0)
    {
        S_TPointerSlot& s = C_TInputProbe::Slot(slot);
        s.m_x = x;
        s.m_y = y;
        s.m_pressed = pressed;
    }
    // The slot moves there and one frame runs.
    void MoveTo(int x, int y)
    {
        Pointer(x, y);
        Step();
    }

    // ---- drawing through the script globals
    // TStartDraw over the picture with the pointer pressed at (x, y); the new item's id.
    quint32 StartDraw(int x, int y, float width = 4, const QString& colour = QStringLiteral("#ff0000"), int pointer = 1)
    {
        Pointer(x, y);
        return Number(QStringLiteral("TStartDraw(%1, '%2', %3, %4, false)").arg(kPicture).arg(colour).arg(width).arg(pointer));
    }
    void EndDraw(quint32 id, int pointer = 1)
    {
        ASSERT_EQ(Run(QStringLiteral("TEndDraw(%1, %2)").arg(id).arg(pointer)), QString());
    }
    C_TItem* Item(quint32 id) const { return dynamic_cast<C_TItem*>(m_manager->GetItem(id)); }
    C_TSceneObjectAnnotation* Annotation(quint32 id) const
    {
        C_TItem* item = Item(id);
        return item ? dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject()) : nullptr;
    }
    // The local point of a widget pixel under the identity camera (the picture is at 0, 0).
    static QList<float> Local(int x, int y) { return {float(x - kWidth / 2), float(y - kHeight / 2)}; }
    // A stroke property as (count, points...) up to the count.
    static QList<float> Stroke(const C_TItem* item, int k)
    {
        const QList<float> all = FloatsOf(item, quint16(kSpline + k));
        if (all.isEmpty()) return all;
        return all.mid(0, 1 + 2 * qBound(0, int(all[0]), 25));
    }
    static QList<float> StrokeOf(std::initializer_list<QList<float>> points)
    {
        QList<float> out{float(points.size())};
        for (const QList<float>& p : points) out << p;
        return out;
    }

    // ---- another user's item
    // An item of user kOther under the picture, with the stroke properties given (k -> the
    // property's floats) and property 100 = count, built as its record would build it.
    C_TItem* RemoteAnnotation(qint32 count, const QMap<int, QList<float>>& strokes, quint32 id = kRemote)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeSpline);
        item->TryAcquire(kLocal);
        item->SetParentID(kPicture);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 1, 0});
        Floats(item, TPropertyId::PROPERTY_PEN_WIDTH, {4});
        Floats(item, TPropertyId::PROPERTY_ORIGIN_SIZE, {1, 1});
        if (C_TProperty* p = item->CreateProperty(kSpline, I_TProperty::TLong, 1, false)) p->SetLong(0, count, true);
        for (auto it = strokes.begin(); it != strokes.end(); ++it)
            Floats(item, quint16(kSpline + it.key()), it.value());
        item->SetFlag(C_TSceneObjectAnnotation::kDrawnFlag, true);
        item->TryAcquire(kOther);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        return item;
    }
    // A 51-element stroke property of those points.
    static QList<float> Full(const QList<QList<float>>& points)
    {
        QList<float> out{float(points.size())};
        for (const QList<float>& p : points) out << p;
        while (out.size() < 51) out << 0;
        return out;
    }
    // The property as another user's change record brings it: through the item's change path.
    static void PeerWrite(C_TItem* item, quint16 id, qint32 type, const QList<float>& values)
    {
        C_TItem scratch(nullptr, 0);
        C_TProperty* p = scratch.CreateProperty(id, type, quint16(values.size()), false);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < values.size(); ++i) {
            if (type == I_TProperty::TLong)
                p->SetLong(i, qint32(values[i]), true);
            else
                p->SetDouble(i, values[i], true);
        }
        ASSERT_TRUE(item->SetData(id, scratch.GetData(id)));
    }
    static void PeerCount(C_TItem* item, qint32 value)
    {
        C_TItem scratch(nullptr, 0);
        C_TProperty* p = scratch.CreateProperty(kSpline, I_TProperty::TLong, 1, false);
        ASSERT_NE(p, nullptr);
        p->SetLong(0, value, true);
        ASSERT_TRUE(item->SetData(kSpline, scratch.GetData(kSpline)));
    }
    static QList<QList<float>> RawStrokes(const C_TSceneObjectAnnotation* annotation)
    {
        QList<QList<float>> out;
        for (const SplineData* s : annotation->GetAnnotationSprite()->GetStrokes()) {
            if (s->m_points.empty()) continue;
            QList<float> points;
            for (const SplineData::S_TPoint& p : s->m_points) points << p.x << p.y;
            out << points;
        }
        return out;
    }
    // The bounds every shown annotation keeps, whatever its properties hold.
    static ::testing::AssertionResult WithinBounds(const C_TSceneObjectAnnotation* annotation)
    {
        int withPoints = 0;
        for (const SplineData* s : annotation->GetAnnotationSprite()->GetStrokes()) {
            if (s->m_points.size() > 25) return ::testing::AssertionFailure() << s->m_points.size() << " points in a stroke";
            if (!s->m_points.empty()) ++withPoints;
        }
        if (withPoints > 199) return ::testing::AssertionFailure() << withPoints << " strokes";
        return ::testing::AssertionSuccess();
    }
    // Update, draw, hit tests and an export render of the picture with its strokes.
    void FullFrame(C_TSceneObjectAnnotation* annotation)
    {
        FullStep();
        for (int x = 200; x <= 600; x += 100) {
            annotation->HitTest(x, 300, 2);
            Scene()->FindObjectsAt(7, x, 300, C_TSceneObjectAnnotation::kDrawnFlag, nullptr, -1, 3, true);
        }
        Display()->RenderSceneObject(Item(kPicture)->GetSceneObject());
    }

    C_TFakeChannelSlot m_logical{TChannel::kLogical};
};

// ---- drawing ------------------------------------------------------------------------------

// A point is taken when the pointer moved farther than half the pen width (0.5 at least),
// measured in the object's units: under zoom 2 a pixel is half a unit.
TEST_F(AnnotationWorld, PointsAreTakenPastHalfThePenWidth)
{
    C_TCamera* camera = Scene()->GetCamera();
    camera->SetZoomRange(0.1, 4);
    ASSERT_TRUE(camera->SetScale(2));
    Steps(2);
    ASSERT_EQ(Scene()->ScreenToScene(405, 300), QPointF(2.5, 0));
    const struct
    {
        float width;
        int dx, dy;  // pixels
        bool taken;
    } cases[] = {
        {4, 4, 0, false},   // Manhattan 2
        {4, 5, 0, true},    // 2.5
        {4, 2, -2, false},  // 1 + 1
        {4, 3, 2, true},    // 1.5 + 1
        {0.4f, 1, 0, false},  // 0.5 is not more than 0.5
        {0.4f, 1, 1, true},   // 1
    };
    for (const auto& c : cases) {
        const quint32 id = StartDraw(420, 320, c.width);
        ASSERT_NE(Annotation(id), nullptr) << c.width;
        ASSERT_EQ(Stroke(Item(id), 1), StrokeOf({{10, 10}})) << "the press point is forced in";
        MoveTo(420 + c.dx, 320 + c.dy);
        EXPECT_EQ(Stroke(Item(id), 1).value(0), c.taken ? 2 : 1) << c.width << " " << c.dx << "," << c.dy;
        EndDraw(id);
    }
}

// 26 points: stroke 1 takes 25, stroke 2 starts again at the 25th; property 100 counts them.
TEST_F(AnnotationWorld, TwentySixPointsFillOneStrokeAndContinueInTheNext)
{
    const quint32 id = StartDraw(250, 300);
    for (int i = 1; i < 26; ++i) MoveTo(250 + 5 * i, 300);
    C_TItem* item = Item(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(LongOf(item, kSpline), 2);
    QList<float> first{25};
    for (int i = 0; i < 25; ++i) first << Local(250 + 5 * i, 300);
    EXPECT_EQ(Stroke(item, 1), first);
    EXPECT_EQ(FloatsOf(item, kSpline + 1).size(), 51);
    EXPECT_EQ(Stroke(item, 2), StrokeOf({Local(370, 300), Local(375, 300)}));
    EXPECT_EQ(item->FindProperty(kSpline + 3), nullptr);
    // The writes are silent: the item's change record carries them.
    EXPECT_TRUE(item->GetChangedPropertyIDs().contains(kSpline + 2));
    // The sprite holds the same: the second stroke joins the first.
    const QList<QList<float>> raw = RawStrokes(Annotation(id));
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw[0], first.mid(1));
    EXPECT_EQ(raw[1], (QList<float>{-30, 0, -25, 0}));
}

// Stroke 199 is the last: its 26th point is refused with an ERROR and no property 300.
TEST_F(AnnotationWorld, StrokeNineteenNinetyNineIsTheLast)
{
    const quint32 id = StartDraw(300, 300);
    C_TSceneObjectAnnotation* annotation = Annotation(id);
    ASSERT_NE(annotation, nullptr);
    // Out and back in: each exit ends a stroke.
    for (int k = 1; k < 199; ++k) {
        Pointer(100, 50);
        annotation->FeedPointer(30, false, 0);
        Pointer(300 + (k % 2) * 10, 300);
        annotation->FeedPointer(30, false, 0);
    }
    C_TItem* item = Item(id);
    ASSERT_EQ(LongOf(item, kSpline), 199);
    ASSERT_EQ(Stroke(item, 199).value(0), 1);
    Log();
    for (int i = 1; i < 25; ++i) {
        Pointer(300 + 10 * i, 300);
        annotation->FeedPointer(30, false, 0);
    }
    EXPECT_EQ(Stroke(item, 199).value(0), 25);
    EXPECT_EQ(CountOf(Log(), kTooMuch), 0);
    Pointer(300, 400);
    annotation->FeedPointer(30, false, 0);
    EXPECT_EQ(CountOf(Log(), kTooMuch), 1);
    EXPECT_EQ(item->FindProperty(300), nullptr);
    EXPECT_EQ(LongOf(item, kSpline), 199);
    // Leaving the picture now starts nothing either.
    Pointer(100, 50);
    annotation->FeedPointer(30, false, 0);
    EXPECT_EQ(item->FindProperty(300), nullptr);
    EXPECT_TRUE(WithinBounds(annotation));
}

// Before its first point a drawing that is outside the picture ends nothing; after it, leaving
// ends the stroke once and the next point inside opens stroke 2.
TEST_F(AnnotationWorld, LeavingThePictureEndsAStrokeOnlyAfterItsFirstPoint)
{
    const quint32 id = StartDraw(100, 50);
    C_TItem* item = Item(id);
    ASSERT_NE(item, nullptr);
    MoveTo(120, 60);
    EXPECT_EQ(item->FindProperty(kSpline), nullptr);
    EXPECT_EQ(item->FindProperty(kSpline + 1), nullptr);
    MoveTo(300, 300);
    EXPECT_EQ(LongOf(item, kSpline), 1);
    EXPECT_EQ(Stroke(item, 1), StrokeOf({Local(300, 300)}));
    MoveTo(320, 300);
    MoveTo(100, 50);
    MoveTo(90, 40);
    EXPECT_EQ(LongOf(item, kSpline), 2) << "one end per exit";
    EXPECT_EQ(FloatsOf(item, kSpline + 2), Repeated(51, 0));
    MoveTo(330, 330);
    EXPECT_EQ(Stroke(item, 2), StrokeOf({Local(330, 330)}));
}

// Straight mode stores the press and the release point; in between only the sprite's end
// follows the pointer. The release feeds with force.
TEST_F(AnnotationWorld, AStraightStrokeStoresItsTwoEnds)
{
    const quint32 id = StartDraw(300, 300);
    C_TSceneObjectAnnotation* annotation = Annotation(id);
    ASSERT_NE(annotation, nullptr);
    annotation->SetStraightMode(true);
    for (int i = 1; i <= 5; ++i) MoveTo(300 + 20 * i, 300 + 10 * i);
    C_TItem* item = Item(id);
    EXPECT_EQ(Stroke(item, 1), StrokeOf({Local(300, 300)}));
    EXPECT_EQ(RawStrokes(annotation), (QList<QList<float>>{{-100, 0, 0, 50}}));
    EndDraw(id);
    EXPECT_EQ(Stroke(item, 1), StrokeOf({Local(300, 300), Local(400, 350)}));
    EXPECT_EQ(RawStrokes(annotation), (QList<QList<float>>{{-100, 0, 0, 50}}));
    EXPECT_FALSE(annotation->IsPointerPressed(0));
}

// A plain stroke ending at its last point stores that point twice (the release feeds with
// force), and the release asks the server once.
TEST_F(AnnotationWorld, TheReleaseStoresTheLastPointAgainAndReleasesTheItem)
{
    const quint32 id = StartDraw(300, 300);
    MoveTo(320, 300);
    m_logical.Channel().ClearSent();
    EndDraw(id);
    EXPECT_EQ(Stroke(Item(id), 1), StrokeOf({Local(300, 300), Local(320, 300), Local(320, 300)}));
    EXPECT_EQ(m_logical.Channel().SentTypes().count(105), 1);
}

// ---- another user's strokes ----------------------------------------------------------------

TEST_F(AnnotationWorld, AnotherUsersStrokeGrowsByItsNotifications)
{
    C_TItem* item = RemoteAnnotation(1, {{1, Full({{0, 0}, {10, 0}})}});
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    EXPECT_FALSE(annotation->GetAnnotationSprite()->IsLive()) << "final from the start";
    EXPECT_EQ(RawStrokes(annotation), (QList<QList<float>>{{0, 0, 10, 0}}));
    PeerWrite(item, kSpline + 1, I_TProperty::TDouble, Full({{0, 0}, {10, 0}, {20, 5}, {30, 10}, {40, 20}}));
    EXPECT_EQ(RawStrokes(annotation), (QList<QList<float>>{{0, 0, 10, 0, 20, 5, 30, 10, 40, 20}}));
    EXPECT_EQ(annotation->GetPointCount(), 4);
    FullFrame(annotation);
    EXPECT_TRUE(WithinBounds(annotation));
}

// A drawing that rolls over to stroke 2 and ends there: stroke 2 is notified once, and shows
// at once because stroke 1 is full.
TEST_F(AnnotationWorld, ANewerStrokeAfterAFullOneShowsAtItsFirstNotification)
{
    C_TItem* item = RemoteAnnotation(1, {{1, Full({{0, 0}})}});
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    QList<QList<float>> points;
    for (int i = 0; i < 25; ++i) points << QList<float>{float(i), float(2 * i)};
    PeerWrite(item, kSpline + 1, I_TProperty::TDouble, Full(points));
    PeerCount(item, 2);
    PeerWrite(item, kSpline + 2, I_TProperty::TDouble, Full({{24, 48}, {30, 50}}));
    const QList<QList<float>> raw = RawStrokes(annotation);
    ASSERT_EQ(raw.size(), 2);
    EXPECT_EQ(raw[0].size(), 50);
    EXPECT_EQ(raw[1], (QList<float>{24, 48, 30, 50}));
    // A stroke that is not full waits for a second notification of the newer one.
    C_TItem* other = RemoteAnnotation(1, {{1, Full({{0, 0}, {5, 5}})}}, kRemote + 1);
    auto* waiting = dynamic_cast<C_TSceneObjectAnnotation*>(other->GetSceneObject());
    PeerWrite(other, kSpline + 2, I_TProperty::TDouble, Full({{5, 5}}));
    EXPECT_EQ(RawStrokes(waiting).size(), 1);
    PeerWrite(other, kSpline + 2, I_TProperty::TDouble, Full({{5, 5}, {9, 9}}));
    EXPECT_EQ(RawStrokes(waiting), (QList<QList<float>>{{0, 0, 5, 5}, {5, 5, 9, 9}}));
}

// Counts another user writes are clamped: a point count to 0 ... min(25, what the property
// holds), NaN and negative reading 0; a stroke count to 0 ... 199.
TEST_F(AnnotationWorld, PeerCountsAreClamped)
{
    const struct
    {
        float n;
        int elements;
        int shown;
    } cases[] = {
        {1e9f, 51, 25}, {kNaN, 51, 0}, {-5, 51, 0}, {30, 51, 25}, {25, 21, 10}, {kInf, 51, 25}, {3.7f, 51, 3},
    };
    quint32 id = kRemote;
    for (const auto& c : cases) {
        QList<float> values{c.n};
        for (int i = 1; i < c.elements; ++i) values << float(i);
        C_TItem* item = RemoteAnnotation(1, {{1, values}}, id++);
        auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
        ASSERT_NE(annotation, nullptr) << c.n;
        const QList<QList<float>> raw = RawStrokes(annotation);
        EXPECT_EQ(raw.isEmpty() ? 0 : raw[0].size() / 2, c.shown) << c.n << " of " << c.elements;
        PeerWrite(item, kSpline + 1, I_TProperty::TDouble, values);
        EXPECT_TRUE(WithinBounds(annotation)) << c.n;
        FullFrame(annotation);
    }
    // A stroke count of INT_MAX without any stroke property: one ERROR per stroke tried.
    Log();
    C_TItem* item = RemoteAnnotation(2147483647, {}, id++);
    const QStringList log = Log();
    EXPECT_EQ(CountOf(log, QStringLiteral("ERROR C_TSceneObjectAnnotation::AddSpline() No property for spline 1")), 1);
    EXPECT_EQ(CountOf(log, QStringLiteral("ERROR C_TSceneObjectAnnotation::AddSpline() No property for spline 199")), 1);
    EXPECT_EQ(CountOf(log, QStringLiteral("ERROR C_TSceneObjectAnnotation::AddSpline() No property for spline 200")), 0);
    FullFrame(dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject()));
}

// Peer values through the change path, each followed by a full frame.
TEST_F(AnnotationWorld, BadPeerValuesDrawAndHitTest)
{
    const struct
    {
        const char* name;
        qint32 count;
        QList<float> stroke;
    } cases[] = {
        {"count -1", -1, Full({{0, 0}, {10, 10}})},
        {"count 0", 0, Full({{0, 0}, {10, 10}})},
        {"count INT_MAX", 2147483647, Full({{0, 0}, {10, 10}})},
        {"n NaN", 1, QList<float>{kNaN, 1, 2, 3, 4}},
        {"n -5", 1, QList<float>{-5, 1, 2, 3, 4}},
        {"n 1e9", 1, QList<float>{1e9f, 1, 2, 3, 4}},
        {"n 30", 1, Repeated(51, 30)},
        {"short", 1, QList<float>{3, 1, 2}},
        {"empty", 1, QList<float>{}},
        {"points not finite", 1, Full({{kNaN, kInf}, {-kInf, 1e30f}, {1e30f, -1e30f}})},
    };
    quint32 id = kRemote;
    for (const auto& c : cases) {
        C_TItem* item = RemoteAnnotation(1, {{1, Full({{0, 0}})}}, id++);
        auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
        ASSERT_NE(annotation, nullptr) << c.name;
        PeerCount(item, c.count);
        PeerWrite(item, kSpline + 1, I_TProperty::TDouble, c.stroke);
        PeerWrite(item, kSpline + 2, I_TProperty::TDouble, c.stroke);
        PeerWrite(item, kSpline + 2, I_TProperty::TDouble, c.stroke);
        FullFrame(annotation);
        EXPECT_TRUE(WithinBounds(annotation)) << c.name;
        // Built again from what the properties now hold.
        item->DeleteSceneObject();
        Step();
        ASSERT_TRUE(item->CreateSceneObject(false, false)) << c.name;
        annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
        ASSERT_NE(annotation, nullptr) << c.name;
        FullFrame(annotation);
        EXPECT_TRUE(WithinBounds(annotation)) << c.name;
    }
}

// Another user's origin scale and pen width as the item hands them over: an origin scale of 0
// or one that is not finite is not known yet, and the parent's scale (1 here) takes its place.
TEST_F(AnnotationWorld, BadOriginScalesAndPenWidthsDrawAndHitTest)
{
    const struct
    {
        float origin;
        float width;
        double read;
    } cases[] = {
        {0, 4, 1}, {kNaN, 4, 1}, {kInf, 4, 1}, {-2, 4, -2}, {1e30f, 4, 1e30f},
        {1, kNaN, 1}, {1, -1, 1}, {1, 1e30f, 1}, {1, -kInf, 1},
    };
    quint32 id = kRemote;
    for (const auto& c : cases) {
        C_TItem* item = MakeItem(id++, C_TItem::TypeSpline);
        item->TryAcquire(kLocal);
        item->SetParentID(kPicture);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 1, 0});
        Floats(item, TPropertyId::PROPERTY_PEN_WIDTH, {c.width});
        Floats(item, TPropertyId::PROPERTY_ORIGIN_SIZE, {c.origin, c.origin});
        if (C_TProperty* p = item->CreateProperty(kSpline, I_TProperty::TLong, 1, false)) p->SetLong(0, 1, true);
        Floats(item, kSpline + 1, Full({{-50, 0}, {0, 10}, {50, 0}}));
        item->SetFlag(C_TSceneObjectAnnotation::kDrawnFlag, true);
        item->TryAcquire(kOther);
        ASSERT_TRUE(item->CreateSceneObject(false, false)) << c.origin << " " << c.width;
        auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
        ASSERT_NE(annotation, nullptr);
        EXPECT_EQ(annotation->GetOriginScaleX(), c.read) << c.origin;
        EXPECT_TRUE(std::isfinite(annotation->GetScaleX())) << c.origin;
        FullFrame(annotation);
        EXPECT_TRUE(WithinBounds(annotation));
        // The eraser's tolerance comes from its own pen width.
        annotation->SetEraserMode(true);
        annotation->EraseAt(400, 300);
        item->DeleteSceneObject();
        Step();
    }
}

// Seeded random changes of properties 100 to 299 reaching another user's annotation: every
// frame draws and hit-tests, and the sprite keeps at most 199 strokes of at most 25 points.
TEST_F(AnnotationWorld, FuzzedSplinePropertiesStayBounded)
{
    std::mt19937 random(24113);
    // Bounded for the suite: a few seconds under the sanitizers.
    constexpr int kChanges = 200;
    constexpr int kRebuildEvery = 100;
    const float specials[] = {kNaN, kInf, -kInf, 1e30f, -1e30f, 0, -1, 24, 25, 26, 1e9f};
    // Mostly values a stroke may hold, sometimes values no stroke should (painting strokes
    // that reach 1e30 is slow, so those stay rare).
    const auto value = [&]() -> float {
        const int pick = int(random() % 32);
        if (pick == 0) return specials[random() % std::size(specials)];
        if (pick == 1) {
            const quint32 bits = quint32(random());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        if (pick < 8) return float(int(random() % 60) - 5);
        return std::uniform_real_distribution<float>(-300, 300)(random);
    };
    C_TItem* item = RemoteAnnotation(1, {{1, Full({{0, 0}, {1, 1}})}});
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    int mostStrokes = 0;
    for (int change = 0; change < kChanges; ++change) {
        const int pick = int(random() % 100);
        if (pick < 5) {
            PeerCount(item, qint32(random()) - (random() % 2 ? 0 : 1 << 30));
        } else if (pick < 8) {
            PeerCount(item, int(random() % 210) - 5);
        } else {
            // Mostly the strokes near the current one, sometimes anywhere up to 299.
            const int k = random() % 4 ? qBound(1, annotation->GetStrokeIndex() + int(random() % 3), 199) : 1 + int(random() % 199);
            QList<float> values;
            const int count = int(random() % 61);
            for (int i = 0; i < count; ++i) values << value();
            if (!values.isEmpty() && random() % 2) values[0] = float(random() % 27);
            PeerWrite(item, quint16(kSpline + k), I_TProperty::TDouble, values);
        }
        if (change % kRebuildEvery == kRebuildEvery - 1) {
            // Rebuilt from what the properties hold now.
            item->DeleteSceneObject();
            Step();
            ASSERT_TRUE(item->CreateSceneObject(false, false));
            annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
            ASSERT_NE(annotation, nullptr);
        }
        // A frame after every few changes, as records bring several at once (painting the
        // peer's strokes is what costs).
        if (change % 4 != 3) continue;
        Step();
        annotation->HitTest(300 + change % 200, 300, 3);
        Scene()->FindObjectsAt(7, 400, 300, C_TSceneObjectAnnotation::kDrawnFlag, nullptr, -1, 3, true);
        ASSERT_TRUE(WithinBounds(annotation)) << "change " << change;
        mostStrokes = std::max(mostStrokes, int(RawStrokes(annotation).size()));
    }
    FullFrame(annotation);
    EXPECT_GT(mostStrokes, 3) << "the changes reach newer strokes";
}

// ---- the eraser -----------------------------------------------------------------------------

// An eraser over two annotations and its own item: one try-change moving each of the two under
// the hidden parent, and at the release its own (local) item is gone.
TEST_F(AnnotationWorld, TheEraserDeletesTheAnnotationsItPassesAndThenItself)
{
    quint32 drawn[2] = {};
    for (int i = 0; i < 2; ++i) {
        drawn[i] = StartDraw(300, 280 + 40 * i);
        for (int step = 1; step <= 4; ++step) MoveTo(300 + 25 * step, 280 + 40 * i + (i ? -10 : 10) * step);
        EndDraw(drawn[i]);
    }
    Steps(2);
    m_logical.Channel().ClearSent();
    // Both strokes cross x = 350, y = 300.
    const quint32 eraser = StartDraw(350, 300, 10, QStringLiteral("#00000000"));
    ASSERT_TRUE(C_TItem::IsLocalID(eraser));
    for (int x = 345; x <= 360; x += 5) MoveTo(x, 300);
    EndDraw(eraser);
    EXPECT_EQ(Item(eraser), nullptr) << "an eraser leaves no item";
    QList<quint32> moved;
    for (const S_TMessage* m : m_logical.Channel().m_sent) {
        if (m->GetType() != 122) continue;
        const auto* change = dynamic_cast<const S_TAskUpdateItem*>(m);
        ASSERT_NE(change, nullptr);
        C_TItem copy(nullptr, 0);
        ASSERT_TRUE(copy.Deserialize(change->m_buff));
        EXPECT_EQ(copy.GetParentID(), C_TItem::ItemHiddenParent);
        moved << copy.GetID();
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(moved, (QList<quint32>{drawn[0], drawn[1]}));
    for (quint32 id : drawn) {
        C_TSceneObjectAnnotation* annotation = Annotation(id);
        EXPECT_FALSE(annotation && annotation->HasShownSprite()) << id;
    }
    EXPECT_NE(Item(kPicture), nullptr) << "the picture carries no annotation flag";
}

// ---- faults -------------------------------------------------------------------------------

// Slots from scripts outside 0 to 8 change nothing and say so once per operation.
TEST_F(AnnotationWorld, PointerSlotsOutsideTheNineChangeNothing)
{
    for (int pointer : {0, 10, -5}) {
        const quint32 id = StartDraw(300, 300, 4, QStringLiteral("#ff0000"), pointer);
        C_TSceneObjectAnnotation* annotation = Annotation(id);
        ASSERT_NE(annotation, nullptr) << pointer;
        const QStringList log = Log();
        const QString slot = QString::number(pointer - 1);
        EXPECT_EQ(CountOf(log, QStringLiteral("WARNING C_TSceneObjectAnnotation::SetPointerPressed() pointer slot out of range: ") + slot), 1);
        EXPECT_EQ(CountOf(log, QStringLiteral("WARNING C_TSceneObjectAnnotation::FeedPointer() pointer slot out of range: ") + slot), 1);
        for (int i = 0; i < 9; ++i) EXPECT_FALSE(annotation->IsPointerPressed(i)) << pointer;
        EXPECT_EQ(Item(id)->FindProperty(kSpline), nullptr) << pointer;
        EndDraw(id, pointer);
        EXPECT_EQ(CountOf(Log(), QStringLiteral("WARNING C_TSceneObjectAnnotation::SetPointerDown() pointer slot out of range: ") + slot), 1);
    }
    const quint32 id = StartDraw(300, 300);
    C_TSceneObjectAnnotation* annotation = Annotation(id);
    Log();
    for (int slot : {-1, 9}) {
        annotation->SetPointerPressed(slot, true);
        annotation->FeedPointer(30, true, slot);
        annotation->SetPointerDown(true, slot);
        annotation->SetPointerDown(false, slot);
        EXPECT_FALSE(annotation->IsPointerPressed(slot));
    }
    EXPECT_EQ(Log().size(), 8);
    EXPECT_EQ(Stroke(Item(id), 1), StrokeOf({Local(300, 300)}));
    EXPECT_TRUE(annotation->IsPointerPressed(0));
}

// The eraser keeps the ids it found and looks each up again: deleting one can end an older
// history entry for good, which deletes that item and its children.
TEST_F(AnnotationWorld, TheEraserLooksEachFoundItemUpAgain)
{
    // A1 on top, then A2, A3 and A4, which hangs from A1 (its z lowers it below A3).
    const int zs[4] = {40, 30, 20, -30};
    quint32 ids[4] = {};
    for (int i = 0; i < 4; ++i) {
        ids[i] = StartDraw(300, 300);
        MoveTo(400, 300);
        EndDraw(ids[i]);
        Annotation(ids[i])->SetZ(zs[i]);
    }
    ASSERT_TRUE(Item(ids[3])->SetParentID(ids[0]));
    Steps(2);
    const QList<C_TItem*> found =
        Scene()->FindObjectsAt(7, 350, 300, C_TSceneObjectAnnotation::kDrawnFlag, nullptr, -1, 4, true);
    ASSERT_EQ(found.size(), 4);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(found[i]->GetID(), ids[i]) << i;

    const quint32 eraser = StartDraw(350, 300, 4, QStringLiteral("#00000000"));
    EndDraw(eraser);
    Steps(2);
    // Gone, or moved under the hidden parent for undo.
    for (quint32 id : ids) {
        C_TItem* item = Item(id);
        if (!item) continue;
        EXPECT_EQ(item->GetParentID(), C_TItem::ItemHiddenParent) << id;
        EXPECT_FALSE(item->GetSceneObject() && item->GetSceneObject()->HasShownSprite()) << id;
    }
    EXPECT_EQ(Item(ids[0]), nullptr) << "its history entry ended for good";
    EXPECT_EQ(Item(ids[3]), nullptr) << "with it";
}

// A BeforeRelease handler that deletes its item while the pointer lifts: nothing touches the
// deleted item afterwards.
TEST_F(AnnotationWorld, AReleaseHandlerMayDeleteTheItem)
{
    ASSERT_EQ(Run("function OLK.Spline:BeforeRelease() TDeleteItem(self:GetID()) return false end"), QString());
    const quint32 id = StartDraw(300, 300);
    MoveTo(320, 300);
    ASSERT_NE(Item(id), nullptr);
    EndDraw(id);
    EXPECT_EQ(Item(id), nullptr);
    Steps(2);
    // An eraser whose handler deletes it first.
    const quint32 eraser = StartDraw(300, 300, 4, QStringLiteral("#00000000"));
    EndDraw(eraser);
    EXPECT_EQ(Item(eraser), nullptr);
    Steps(2);
}
