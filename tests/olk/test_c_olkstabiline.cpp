// The script class "Stabiline": a new line's properties and answers, its ends applied to the
// scene object at once, single-precision ends, and the pen width.
#include "c_tshapesworld.h"

#include "c_tsceneobjectstabiline.h"
#include "tpropertyids.h"

namespace StabilineTest {
// Follows a line's values from the script into the item and on into the sprite of its scene
// object. A new line stores little and its getters answer defaults; ends set before the scene
// object exists wait in the item, and later ones reach the sprite without another step.
// Coordinates and pen width are kept as floats, shown by Prop as F[...].
class Stabiline : public C_TShapesWorld
{
};

TEST_F(Stabiline, ANewLineHasItsTypeAndOriginSizeOnly)
{
    ASSERT_EQ(Run("l = OLK.Stabiline(0, true)"), QString());
    C_TItem* item = ItemOf("l");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), C_TItem::TypeStabiline);
    EXPECT_EQ(Prop(item, 4), "L[10]");
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_ORIGIN_SIZE), "F[0,0]");
    for (quint16 id : {quint16(7), quint16(19), quint16(90)}) EXPECT_EQ(Prop(item, id), "none") << id;
    // Without a stored colour the getter answers a default with red and alpha at 255, and the
    // check after it proves that asking stored nothing.
    EXPECT_EQ(Eval("(function(c) return c:GetRed() .. ',' .. c:GetAlpha() end)(l:GetColor())"), "255,255");
    EXPECT_EQ(Prop(item, 19), "none");
    for (const char* getter : {"GetPenWidth", "GetStartPointX", "GetStartPointY", "GetEndPointX", "GetEndPointY"})
        EXPECT_EQ(Eval(QByteArray("l:") + getter + "()"), "0") << getter;
    // ToLine hands back the same object, not a converted copy.
    EXPECT_EQ(Eval("OLK.rawptr(l:ToLine()) == OLK.rawptr(l)"), "true");
    EXPECT_EQ(Eval("OLK.type(l:ToLine())"), "Stabiline");
}

TEST_F(Stabiline, EndsReachTheSceneObjectAtOnce)
{
    ASSERT_EQ(Run("l = OLK.Stabiline(0, false) l:SetEndPoint(30, 40)"), QString());
    C_TItem* item = ItemOf("l");
    // The order is start x, start y, end x, end y; the start was never set and is filled with
    // zeros.
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_STABILINE_ENDS), "F[0,0,30,40]");
    ASSERT_EQ(Run("TSetParent(l:GetID(), 65)"), QString());
    Step();
    auto* line = dynamic_cast<C_TSceneObjectStabiline*>(item->GetSceneObject());
    ASSERT_NE(line, nullptr);
    // No Step follows, so the sprite can hold these values only if the setters pass them on
    // directly.
    ASSERT_EQ(Run("l:SetEndPoint(60, 70) l:SetStartPoint(1.5, 2.25)"), QString());
    EXPECT_EQ(line->GetStabilineSprite()->GetEndX(), 60.0f);
    EXPECT_EQ(line->GetStabilineSprite()->GetEndY(), 70.0f);
    EXPECT_EQ(line->GetStabilineSprite()->GetStartX(), 1.5f);
    EXPECT_EQ(Eval("l:GetStartPointX() .. ' ' .. l:GetStartPointY()"), "1.5 2.25");
    ASSERT_EQ(Run("l:SetStartPoint(0.1, 0)"), QString());
    // 0.1 has no exact single-precision form, and 17 digits expose the rounding that 1.5 and 2.25
    // above do not suffer.
    EXPECT_EQ(Eval("string.format('%.17g', l:GetStartPointX())"), "0.10000000149011612");
    ASSERT_EQ(Run("l:SetPenWidth(2.5)"), QString());
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_PEN_WIDTH), "F[2.5]");
    EXPECT_EQ(Eval("l:GetPenWidth()"), "2.5");
    ASSERT_EQ(Run("l:SetColor(Color(10, 20, 30, 40))"), QString());
    EXPECT_EQ(Prop(item, 19), "L[10,20,30,40]");
    // A nil colour raises a script error instead of clearing the stored one.
    EXPECT_EQ(Error("l:SetColor(nil)"), "Can not get a reference of class OLK::TypeID<class C_TColor>::Name");
}
}  // namespace StabilineTest
