// The shape classes drawn: the "ShapesFixture" package's MakeShapes builds a scene of every
// shape class from four test pictures under scene 15 of the 800 x 600 renderer widget, and
// the pixels read back from the screen show each shape where its properties put it.
#include "c_tshapesrenderworld.h"

namespace ShapesRender {

using ShapesRender = C_TShapesRenderWorld;

TEST_F(ShapesRender, EveryShapeClassDrawsWhereItsPropertiesPutIt)
{
    const QImage frame = DrawShapes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(frame.isNull());

    // S shows its first picture, the background shows around it.
    EXPECT_TRUE(IsRgb(frame, 150, 150, kRed));
    EXPECT_TRUE(IsRgb(frame, 150, 95, kGrey));

    // The text's yellow stays inside its sprite's screen rectangle, and some of it is drawn.
    const QRect textRect(QPoint(530, 120), QPoint(770, 180));
    int inside = 0, outside = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            if (QColor(frame.pixel(x, y)) != kYellow) continue;
            (textRect.contains(x, y) ? inside : outside)++;
        }
    EXPECT_GT(inside, 0) << "no yellow pixel in the text's rectangle";
    EXPECT_EQ(outside, 0) << "yellow pixels outside the text's rectangle";

    // The stabiline runs from scene (-300, 100) to (-100, 100), 6 wide.
    EXPECT_TRUE(IsRgb(frame, 200, 400, kMagenta));
    EXPECT_TRUE(IsRgb(frame, 200, 410, kGrey));

    // The link line joins the two white sprites' centres, 4 wide.
    EXPECT_TRUE(IsRgb(frame, 550, 400, kCyan));
    EXPECT_TRUE(IsRgb(frame, 550, 410, kGrey));
    EXPECT_TRUE(IsRgb(frame, 450, 400, kWhite));
    EXPECT_TRUE(IsRgb(frame, 650, 400, kWhite));

    // The current index chooses the picture S shows.
    ASSERT_EQ(PackageScript::Run("SHAPES.sprite:SetCurrentBitmapIndex(1)"), QString());
    FullStep();
    EXPECT_TRUE(IsRgb(Grab(), 150, 150, kBlue));
}

}  // namespace ShapesRender
