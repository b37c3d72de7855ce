// The script class "Spline": a new spline's colour and pen width, an item without them, the
// point operations that hold nothing, and the pen width the annotation takes when built.
#include "c_tshapesworld.h"

#include "c_titemannotationsprite.h"
#include "c_tsceneobjectannotation.h"
#include "tpropertyids.h"

namespace SplineTest {
// Reads each spline from both sides: a script sets or asks, then Prop shows what the item behind
// it holds, with L[...] for integers and none for a missing property. The last case follows the
// pen width from the item into the scene object.
class Spline : public C_TShapesWorld
{
};

TEST_F(Spline, ANewSplineHasAColourAndAPenWidthAtZero)
{
    ASSERT_EQ(Run("s = OLK.Spline(0, true)"), QString());
    C_TItem* item = ItemOf("s");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), C_TItem::TypeSpline);
    EXPECT_EQ(Prop(item, 19), "L[0,0,0,0]");
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_PEN_WIDTH), "L[0]");
    EXPECT_EQ(Eval("(function(c) return c:GetRed() .. c:GetGreen() .. c:GetBlue() .. c:GetAlpha() end)(s:GetColor())"),
              "0000");
    EXPECT_EQ(Eval("s:GetPenWidth()"), "0");
    ASSERT_EQ(Run("s:SetColor(Color(9, 8, 7, 0)) s:SetPenWidth(4)"), QString());
    EXPECT_EQ(Prop(item, 19), "L[9,8,7,0]");
    EXPECT_EQ(Eval("s:GetPenWidth()"), "4");
    EXPECT_EQ(Error("s:SetColor(5)"), "Can not get a reference of class OLK::TypeID<class C_TColor>::Name");
}

TEST_F(Spline, AnItemWithoutColourOrPenWidthKeepsWithoutThem)
{
    // Made from C++, the item lacks the defaults that Spline(0, ...) writes. The literal id in the
    // script has to stay equal to kLocal.
    Make(kLocal, C_TItem::TypeSpline);
    ASSERT_EQ(Run("s = OLK.Spline(406008603, false)"), QString());
    C_TItem* item = ItemOf("s");
    EXPECT_EQ(Eval("s:GetColor()"), "nil");
    // The 3 is dropped without an error, since SetPenWidth does not create a missing property;
    // SetColor below does create property 19.
    ASSERT_EQ(Run("s:SetPenWidth(3)"), QString());
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_PEN_WIDTH), "none");
    EXPECT_EQ(Eval("s:GetPenWidth()"), "0");
    ASSERT_EQ(Run("s:SetColor(Color(1, 2, 3, 0))"), QString());
    EXPECT_EQ(Prop(item, 19), "L[1,2,3,0]");
    EXPECT_EQ(Eval("s:GetColor():GetBlue()"), "3");
}

TEST_F(Spline, PointsAreNotKept)
{
    ASSERT_EQ(Run("s = OLK.Spline(0, false) for i = 1, 5 do s:AddPoint(1, 2, 3) end s:StartDraw() s:EndDraw()"), QString());
    EXPECT_EQ(Eval("s:GetNbPoint()"), "0");
    // Index 0 is already past the end here, yet the answer is a PointF at 0,0 and not nil.
    EXPECT_EQ(Eval("OLK.type(s:GetPointIndex(0)) .. s:GetPointIndex(0):GetX() .. s:GetPointIndex(0):GetY()"), "PointF00");
}

TEST_F(Spline, TheAnnotationTakesThePenWidthWhenBuilt)
{
    ASSERT_EQ(Run("s = OLK.Spline(0, false) s:SetPenWidth(3) TSetParent(s:GetID(), 65)"), QString());
    C_TItem* item = ItemOf("s");
    // The scene object is built in this step, so the width set before it arrives, the integer 3 as
    // 3.0f.
    Step();
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(item->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    EXPECT_EQ(annotation->GetAnnotationSprite()->GetPenWidth(), 3.0f);
}
}  // namespace SplineTest
