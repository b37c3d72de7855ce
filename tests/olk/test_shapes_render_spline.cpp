// The spline of the shapes' render check: its stroke, written by the script as the item's
// stroke properties, drawn with the pen width the script set.
#include "c_tshapesrenderworld.h"

#include "c_tsceneobjectannotation.h"

namespace ShapesRender {

using ShapesRenderSpline = C_TShapesRenderWorld;

TEST_F(ShapesRenderSpline, TheSplineDrawsItsStrokeWithItsPenWidth)
{
    const QImage frame = DrawShapes();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(frame.isNull());
    // The stroke at scene y 200, 8 wide.
    EXPECT_TRUE(IsRgb(frame, 200, 500, kGreen));
    EXPECT_TRUE(IsRgb(frame, 200, 512, kGrey));
    C_TItem* spline = Made(4);
    ASSERT_NE(spline, nullptr);
    auto* annotation = dynamic_cast<C_TSceneObjectAnnotation*>(spline->GetSceneObject());
    ASSERT_NE(annotation, nullptr);
    ASSERT_NE(annotation->GetAnnotationSprite(), nullptr);
    EXPECT_EQ(annotation->GetAnnotationSprite()->GetPenWidth(), 8.0f);
}

}  // namespace ShapesRender
