// Points and rectangles: Qt's own members, with Qt's rules for the edges of QRect.
#include "c_tvaluestestnatives.h"

#include <gtest/gtest.h>

// The arguments raise no error and have no effect, unlike those of the colour, which are counted.
// An empty QRect has its right edge at x + width - 1, so 0 + 0 - 1 = -1, and the bottom likewise.
// QRectF has no such offset: its right edge is x + width, so all six values are 0.
TEST(Geometry, ConstructorsIgnoreTheirArguments)
{
    C_TValuesHarness harness;
    const char* rect = "string.format('%d,%d,%d,%d,%d,%d', r:GetX(), r:GetY(), r:GetWidth(), r:GetHeight(), r:GetRight(), r:GetBottom())";
    RunValueCases(harness, {
                               {"r = OLK.Rect()", rect, "0,0,0,0,-1,-1"},
                               {"r = OLK.Rect(10, 20, 30, 40)", rect, "0,0,0,0,-1,-1"},
                               {"p = OLK.Point(3, 4)", "p:GetX() .. ',' .. p:GetY()", "0,0"},
                               {"p = OLK.PointF(3, 4)", "p:GetX() .. ',' .. p:GetY()", "0,0"},
                               {"f = OLK.RectF(1, 2, 3, 4)", "f:GetX() + f:GetY() + f:GetWidth() + f:GetHeight() + f:GetRight() + f:GetBottom()", "0"},
                           });
}

// The rows share one state, and those without a constructor go on with the rectangle the row
// before left, so their order matters. SetX moves only the left edge: from 0..99, SetX(10) keeps
// the right edge at 99 and leaves 99 - 10 + 1 = 90. SetRight(50) then gives 50 - 10 + 1 = 41. For
// RectF the same step has no + 1: width 10 and SetX(4) leave 6.
TEST(Geometry, RectEdgesFollowQt)
{
    C_TValuesHarness harness;
    RunValueCases(harness, {
                               {"r = OLK.Rect(); r:SetWidth(100)", "r:GetRight()", "99"},
                               {"r:SetX(10)", "r:GetLeft() .. ',' .. r:GetRight() .. ',' .. r:GetWidth()", "10,99,90"},
                               {"r:SetRight(50)", "r:GetWidth()", "41"},
                               {"r:SetHeight(5)", "r:GetBottom()", "4"},
                               {"r:SetY(2)", "r:GetTop() .. ',' .. r:GetBottom() .. ',' .. r:GetHeight()", "2,4,3"},
                               {"r:SetBottom(12)", "r:GetHeight()", "11"},
                               {"r:SetTop(0); r:SetLeft(0)", "r:GetWidth() .. ',' .. r:GetHeight()", "51,13"},
                               // Inverted rectangles are kept as they are.
                               {"r = OLK.Rect(); r:SetWidth(-5)", "r:GetWidth() .. ',' .. r:GetRight()", "-5,-6"},
                               {"f = OLK.RectF(); f:SetWidth(10); f:SetX(4)", "f:GetX() .. ',' .. f:GetWidth() .. ',' .. f:GetRight()", "4,6,10"},
                               {"f = OLK.RectF(); f:SetY(2.5); f:SetBottom(7.5)", "f:GetHeight() .. ',' .. f:GetTop()", "5,2.5"},
                               {"f = OLK.RectF(); f:SetLeft(1.5); f:SetRight(4)", "f:GetWidth()", "2.5"},
                               {"f = OLK.RectF(); f:SetHeight(-2)", "f:GetBottom()", "-2"},
                           });
}

// Integer coordinates are cut towards zero, so -2.9 gives -2 and not -3. Text that is no number,
// nil and true give 0; the row that sets 7 first shows that nil overwrites the old value instead
// of leaving it.
TEST(Geometry, ArgumentsConvertAsNumbers)
{
    C_TValuesHarness harness;
    RunValueCases(harness, {
                               {"p = OLK.Point(); p:SetX(2.9)", "p:GetX()", "2"},
                               {"p = OLK.Point(); p:SetX(-2.9)", "p:GetX()", "-2"},
                               {"p = OLK.Point(); p:SetX('12')", "p:GetX()", "12"},
                               {"p = OLK.Point(); p:SetX('abc')", "p:GetX()", "0"},
                               {"p = OLK.Point(); p:SetX(7); p:SetX(nil)", "p:GetX()", "0"},
                               {"p = OLK.Point(); p:SetY(true)", "p:GetY()", "0"},
                               {"q = OLK.PointF(); q:SetX(2.5); q:SetY('-0.25')", "q:GetX() .. ',' .. q:GetY()", "2.5,-0.25"},
                               {"p = OLK.Point(); p.x = 5", "p.X .. ',' .. p:GetX()", "5,5"},
                               {"p = OLK.Point(); p.Y = 6", "p.y", "6"},
                               {"r = OLK.Rect(); r.Width = 7; r.height = 3", "r:GetWidth() .. ',' .. r.Height .. ',' .. r.right", "7,3,6"},
                               {"f = OLK.RectF(); f.Left = 1; f.Right = 3.5", "f.width", "2.5"},
                               {"p = OLK.Point(); p:SetX(1); c = OLK.copy(p); c:SetX(2)", "p:GetX() .. ',' .. c:GetX()", "1,2"},
                           });
}

// The integer and floating-point classes share member names, so a member taken from one class
// table and called on a value of the other must be refused by the receiver check, not by a missing
// name.
TEST(Geometry, ErrorsOfCountsReceiversAndReferences)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("p = OLK.Point(); q = OLK.PointF(); r = OLK.Rect(); f = OLK.RectF()"), QString());
    const char* rect = "Can not get a reference of class OLK::TypeID<class QRect>::Name";
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"p:SetX()", "Error number of arguments (given 0 -> expected 1)"},
        {"p:GetX(1)", "Error number of arguments (given 1 -> expected 0)"},
        {"f:SetWidth(1, 2)", "Error number of arguments (given 2 -> expected 1)"},
        {"p.GetX()", "Invalid object for this method"},
        // No conversion between the integer and the floating-point types.
        {"OLK.Point.GetX(q)", "Invalid object for this method"},
        {"OLK.Rect.GetWidth(f)", "Invalid object for this method"},
        {"OLK.RectF.SetX(r, 1)", "Invalid object for this method"},
        {"OLK.Point.GetX(OLK.Point)", "Expected object of type Point at #1"},
        {"OLK.Values.RectWidth(f)", rect},
        {"OLK.Values.RectWidth(nil)", rect},
        {"OLK.Values.RectWidth(p)", rect},
        {"OLK.Values.RectWidth({})", rect},
        {"OLK.Values.PointFX(p)", "Can not get a reference of class OLK::TypeID<class QPointF>::Name"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(harness.Eval(QByteArray("caught(function() return ") + row.call + " end)"), QString::fromUtf8(row.error)) << row.call;
    // The refused calls changed nothing: f:SetWidth(1, 2) raised on its count before it could
    // store a width.
    EXPECT_TRUE(harness.Holds("p:GetX() == 0 and f:GetWidth() == 0"));
    // Values other than the default 0, so that the natives must really read the script's objects.
    ASSERT_EQ(harness.Run("r:SetWidth(12); q:SetX(1.5)"), QString());
    EXPECT_TRUE(harness.Holds("OLK.Values.RectWidth(r) == 12 and OLK.Values.PointFX(q) == 1.5"));
}
