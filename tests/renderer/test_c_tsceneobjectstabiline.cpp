// Stabilines drawn with a pointer over a picture through the draw globals: the segment and
// its straightening, the points stored and the item given back, the scale that follows the
// picture, the hit test under zoom, pointer slots outside the nine, and peer values.
#include "c_tlinetestworld.h"

#include "c_titemstabilinesprite.h"
#include "c_tsceneobjectstabiline.h"

#include <cmath>
#include <limits>

namespace {
constexpr quint32 kImage = 3355443 + 900;  // the local user's block, clear of new ids

class StabilineWorld : public C_TLineTestWorld
{
protected:
    // An opaque 600 x 600 picture from a 300 x 300 source at (0, 0): scale 2.
    void SetUp() override
    {
        C_TLineTestWorld::SetUp();
        if (HasFatalFailure()) return;
        m_image = Picture(kImage, 0, 0, 0, 600, 600, 300, 300);
        ASSERT_NE(m_image->GetSceneObject(), nullptr);
        Step();
    }

    // A line started by the draw global with pointer 1 (slot 0) pressed at (x, y).
    C_TSceneObjectStabiline* StartLine(int x, int y, float width = 4)
    {
        Press(x, y);
        const qint64 id = Eval(QStringLiteral("TStartDraw(%1, '#ff0000', %2, 1, true)").arg(kImage).arg(width));
        C_TItem* item = id > 0 ? m_manager->GetTableItem(quint32(id)) : nullptr;
        EXPECT_NE(item, nullptr);
        m_line = item;
        return item ? dynamic_cast<C_TSceneObjectStabiline*>(item->GetSceneObject()) : nullptr;
    }
    static QList<float> Ends(const C_TSceneObjectStabiline* line)
    {
        const C_TItemStabilineSprite* s = line->GetStabilineSprite();
        return {s->GetStartX(), s->GetStartY(), s->GetEndX(), s->GetEndY()};
    }

    C_TItem* m_image = nullptr;
    C_TItem* m_line = nullptr;
};

// Each stroke pressed at the picture's centre: within 16 units of level or upright it is
// made so by moving its start; otherwise, or within 16 on both axes, it stays as drawn. A
// pointer off the picture moves nothing.
TEST_F(StabilineWorld, TheSegmentFollowsThePointerAndIsStraightenedNearLevelOrUpright)
{
    const struct
    {
        QPoint to;
        QList<float> ends;
    } cases[] = {
        {{600, 310}, {0, 10, 200, 10}},
        {{410, 500}, {10, 0, 10, 200}},
        {{500, 400}, {0, 0, 100, 100}},
        {{410, 310}, {0, 0, 10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "to (" << c.to.x() << ", " << c.to.y() << ")");
        C_TSceneObjectStabiline* line = StartLine(400, 300);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetParentObject(), m_image->GetSceneObject());
        EXPECT_TRUE(line->IsPointerPressed(0));
        EXPECT_EQ(Ends(line), (QList<float>{0, 0, 0, 0}));
        MovePointer(c.to.x(), c.to.y());
        Step();
        EXPECT_EQ(Ends(line), c.ends);
        MovePointer(750, 300);
        Step();
        EXPECT_EQ(Ends(line), c.ends) << "off the picture";
        line->SetEndDrawing(false, 0);
        EXPECT_EQ(FloatsOf(m_line, TPropertyId::PROPERTY_STABILINE_ENDS), c.ends);
        Lift();
        Step();
    }
}

// The pointer is taken in the line's own frame: on a picture turned by 90 degrees a
// downward stroke is level along the picture's x axis, and the sprite draws it back under
// the pointer.
TEST_F(StabilineWorld, OnATurnedPictureThePointerIsTakenInThePicturesFrame)
{
    ASSERT_TRUE(m_image->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 3, 90.0f));
    ASSERT_EQ(m_image->GetSceneObject()->GetAngle(), 90.0);
    Step();
    C_TSceneObjectStabiline* line = StartLine(400, 300);
    ASSERT_NE(line, nullptr);
    MovePointer(405, 450);
    Step();
    EXPECT_EQ(Ends(line), (QList<float>{0, -5, 150, -5}));
    Step();
    const C_TItemStabilineSprite* sprite = line->GetStabilineSprite();
    const QPointF end = sprite->GetGlobalTransform().map(QPointF(sprite->GetEndX(), sprite->GetEndY()));
    EXPECT_NEAR(end.x(), 405, 1e-9);
    EXPECT_NEAR(end.y(), 450, 1e-9);
}

// Releasing the pointer writes the two ends into property 90 once, made as four floats,
// recorded as a change of the item, and hands the item back once; the origin scale is the
// picture's; the line then follows the picture's size.
TEST_F(StabilineWorld, EndingTheStrokeStoresThePointsOnceAndGivesTheItemBack)
{
    C_TSceneObjectStabiline* line = StartLine(400, 300);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(m_line->FindProperty(TPropertyId::PROPERTY_STABILINE_ENDS), nullptr);
    EXPECT_EQ(FloatsOf(m_line, TPropertyId::PROPERTY_ORIGIN_SIZE), (QList<float>{2, 2}));
    EXPECT_TRUE(m_line->GetChangedPropertyIDs().contains(TPropertyId::PROPERTY_ORIGIN_SIZE));
    MovePointer(600, 310);
    Step();
    EXPECT_TRUE(Released().isEmpty());

    line->SetEndDrawing(false, 0);
    const C_TProperty* ends = m_line->FindProperty(TPropertyId::PROPERTY_STABILINE_ENDS);
    ASSERT_NE(ends, nullptr);
    EXPECT_EQ(ends->GetType(), I_TProperty::TDouble);
    EXPECT_EQ(ends->GetSize(), 4);
    EXPECT_EQ(FloatsOf(m_line, TPropertyId::PROPERTY_STABILINE_ENDS), (QList<float>{0, 10, 200, 10}));
    EXPECT_EQ(m_line->GetChangedPropertyIDs().count(TPropertyId::PROPERTY_STABILINE_ENDS), 1);
    EXPECT_EQ(Released(), QList<quint32>{m_line->GetID()});
    EXPECT_FALSE(line->IsPointerPressed(0));

    // Once: a second end changes nothing, and the line no longer follows the pointer.
    SetFloats(m_line, TPropertyId::PROPERTY_STABILINE_ENDS, {1, 2, 3, 4});
    line->SetEndDrawing(false, 0);
    MovePointer(500, 450);
    Step();
    EXPECT_EQ(FloatsOf(m_line, TPropertyId::PROPERTY_STABILINE_ENDS), (QList<float>{1, 2, 3, 4}));
    EXPECT_EQ(Released().size(), 1);
    EXPECT_EQ(Ends(line), (QList<float>{0, 10, 200, 10}));

    // The picture grows from scale 2 to 3: the line is drawn 1.5 times as large.
    C_TItemStabilineSprite* sprite = line->GetStabilineSprite();
    EXPECT_EQ(sprite->GetScaleX(), 1.0);
    ASSERT_TRUE(m_image->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 0, 900.0f));
    ASSERT_TRUE(m_image->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 1, 900.0f));
    Step();
    EXPECT_EQ(sprite->GetScaleX(), 1.5);
    EXPECT_EQ(sprite->GetScaleY(), 1.5);
    EXPECT_EQ(FloatsOf(m_line, TPropertyId::PROPERTY_ORIGIN_SIZE), (QList<float>{2, 2})) << "the origin stays";
}

// The segment test's tolerance is trunc(zoom x width + tolerance): under zoom 2 a width-4
// line is tested with tolerance 8 and hit 5 pixels off, where zoom 1 misses from 4 on.
TEST_F(StabilineWorld, TheLineIsEasierToHitTheThickerItIsOnScreen)
{
    C_TSceneObjectStabiline* line = StartLine(400, 300);
    ASSERT_NE(line, nullptr);
    line->SetPenWidth(4);
    MovePointer(600, 310);
    Step();
    line->SetEndDrawing(false, 0);
    Lift();
    Step();
    // (0, 10)-(200, 10) runs along widget row 310 at zoom 1.
    EXPECT_EQ(line->HitTest(500, 310, 0), line);
    EXPECT_EQ(line->HitTest(500, 313, 0), line);
    EXPECT_EQ(line->HitTest(500, 314, 0), nullptr) << "4 is not below 4";
    EXPECT_EQ(line->HitTest(500, 315, 0), nullptr);

    Scene()->GetCamera()->SetZoomRange(0.1, 4);

    ASSERT_TRUE(Scene()->GetCamera()->SetScale(2));
    Steps(2);
    ASSERT_EQ(Scene()->GetCamera()->GetScale(), 2.0);
    // Row 320 now, from x 400 to 800.
    EXPECT_EQ(line->HitTest(600, 320, 0), line);
    EXPECT_EQ(line->HitTest(600, 325, 0), line) << "5 < 8";
    EXPECT_EQ(line->HitTest(600, 327, 0), nullptr) << "outside the pen's box";
    EXPECT_EQ(line->HitTest(300, 320, 0), nullptr) << "before the start";
}

// Scripts pass their pointer number less one unchecked: a slot outside 0 to 8 presses
// nothing, stores and releases nothing, and logs one warning with the slot.
TEST_F(StabilineWorld, PointerSlotsOutsideTheNineChangeNothing)
{
    for (const int pointer : {10, -5, 0}) {
        SCOPED_TRACE(testing::Message() << "pointer " << pointer);
        Press(400, 300);
        Log();
        const qint64 id = Eval(QStringLiteral("TStartDraw(%1, '#ff0000', 4, %2, true)").arg(kImage).arg(pointer));
        C_TItem* item = id > 0 ? m_manager->GetTableItem(quint32(id)) : nullptr;
        ASSERT_NE(item, nullptr);
        auto* line = dynamic_cast<C_TSceneObjectStabiline*>(item->GetSceneObject());
        ASSERT_NE(line, nullptr);
        const QString warning = QStringLiteral("WARNING C_TSceneObjectStabiline::SetEndDrawing() pointer slot %1 out of range")
                                    .arg(pointer - 1);
        EXPECT_EQ(Log().count(warning), 1);
        for (int slot = 0; slot < C_TSceneObjectStabiline::kPointerSlots; ++slot) EXPECT_FALSE(line->IsPointerPressed(slot));
        MovePointer(600, 310);
        Step();
        EXPECT_EQ(Ends(line), (QList<float>{0, 0, 0, 0}));
        ASSERT_EQ(Eval(QStringLiteral("TEndDraw(%1, %2)").arg(item->GetID()).arg(pointer)), 0);
        EXPECT_EQ(Log().count(warning), 1);
        EXPECT_EQ(item->FindProperty(TPropertyId::PROPERTY_STABILINE_ENDS), nullptr);
        EXPECT_TRUE(Released().isEmpty());
        Lift();
    }
    // Direct calls.
    C_TSceneObjectStabiline* line = StartLine(400, 300);
    ASSERT_NE(line, nullptr);
    Log();
    for (const int slot : {-1, 9, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        for (const bool on : {true, false}) {
            line->SetEndDrawing(on, slot);
            const QString warning =
                QStringLiteral("WARNING C_TSceneObjectStabiline::SetEndDrawing() pointer slot %1 out of range").arg(slot);
            EXPECT_EQ(Log().count(warning), 1);
        }
    }
    EXPECT_TRUE(line->IsPointerPressed(0)) << "slot 0 still draws";
    EXPECT_TRUE(Released().isEmpty());
    FullFrame();
}

// Values other users write, through the item's change path or its build, each followed by
// a full frame: nothing undefined, and the origin scale reads 0 and non-numbers as unknown.
TEST_F(StabilineWorld, PeerValuesGoThroughAWholeFrame)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    C_TItem* picture = Picture(kImage + 1, 200, 100, 0, 100, 100, 100, 100);  // scale 1
    quint32 next = kImage + 10;
    auto makeLine = [&](const QList<float>& origin, float width = 3) {
        C_TItem* item = Owned(next++, C_TItem::TypeStabiline, 0, 0, 1, picture->GetID());
        SetFloats(item, TPropertyId::PROPERTY_ORIGIN_SIZE, origin);
        SetFloats(item, TPropertyId::PROPERTY_PEN_WIDTH, {width});
        SetFloats(item, TPropertyId::PROPERTY_STABILINE_ENDS, {-10, 0, 10, 5});
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        return item;
    };

    // Property 90 through the local and the remote change.
    for (const float v : {nan, inf, -inf, 1e30f, -1e30f}) {
        SCOPED_TRACE(testing::Message() << "ends " << v);
        C_TItem* item = makeLine({1, 1});
        for (int i = 0; i < 4; ++i) item->SetPropertyValue(TPropertyId::PROPERTY_STABILINE_ENDS, i, i % 2 ? 5.0f : v);
        FullFrame();
        SetFloats(item, TPropertyId::PROPERTY_STABILINE_ENDS, {v, v, v, v});
        item->OnPropertyChanged(TPropertyId::PROPERTY_STABILINE_ENDS);
        FullFrame();
    }
    // The origin scale: 0 and non-numbers are not known, so the picture's scale (1) is taken.
    const struct
    {
        float given;
        double origin;
    } origins[] = {{0, 1}, {nan, 1}, {inf, 1}, {-2, -2}, {1e30f, double(1e30f)}};
    for (const auto& o : origins) {
        SCOPED_TRACE(testing::Message() << "origin " << o.given);
        C_TItem* item = makeLine({o.given, o.given});
        auto* line = dynamic_cast<C_TSceneObjectStabiline*>(item->GetSceneObject());
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetOriginScaleX(), o.origin);
        EXPECT_EQ(line->GetOriginScaleY(), o.origin);
        // The picture resized: the scale follows, finite.
        picture->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 0, 150.0f);
        FullFrame();
        EXPECT_TRUE(std::isfinite(line->GetScaleX())) << line->GetScaleX();
        EXPECT_EQ(line->GetScaleX(), 1.5 / o.origin);
        picture->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 0, 100.0f);
        FullFrame();
    }
    // Pen widths at creation, and heights of the picture that are not numbers.
    for (const float v : {nan, -1.0f, 1e30f, inf}) {
        SCOPED_TRACE(testing::Message() << "width " << v);
        C_TItem* item = makeLine({1, 1}, v);
        auto* line = dynamic_cast<C_TSceneObjectStabiline*>(item->GetSceneObject());
        ASSERT_NE(line, nullptr);
        picture->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 1, v);
        FullFrame();
        EXPECT_TRUE(std::isfinite(line->GetScaleY())) << line->GetScaleY();
        picture->SetPropertyValue(I_TProperty::PROPERTY_SIZE_VALUE, 1, 100.0f);
        FullFrame();
    }
}
}  // namespace
