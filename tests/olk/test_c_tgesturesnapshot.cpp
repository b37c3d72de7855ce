// The copy of a gesture event: the values each gesture held when the event was delivered,
// whatever Qt does with its gesture objects afterwards.
#include "c_tgesturesnapshot.h"

#include <QGesture>
#include <QGestureEvent>

#include <gtest/gtest.h>

#include <memory>

namespace test_c_tgesturesnapshot {

TEST(GestureSnapshot, KeepsEachGesturesValuesInTheEventsOrder)
{
    QPinchGesture pinch;
    pinch.setHotSpot(QPointF(10, 20));
    pinch.setScaleFactor(1.5);
    pinch.setRotationAngle(-30);
    QPanGesture pan;
    pan.setLastOffset(QPointF(1, 1));
    pan.setOffset(QPointF(5, -1));
    pan.setAcceleration(0.5);
    QTapGesture tap;
    QGestureEvent event({&pinch, &pan, &tap});
    std::unique_ptr<C_TGestureSnapshot> snapshot(C_TGestureSnapshot::FromEvent(&event));
    ASSERT_EQ(snapshot->type(), QEvent::Gesture);
    // Qt reuses its gesture objects: later values must not reach the copy.
    pinch.setScaleFactor(9);
    pinch.setHotSpot(QPointF(0, 0));
    pan.setOffset(QPointF(100, 100));

    const QList<S_TGestureState>& states = snapshot->GetGestures();
    ASSERT_EQ(states.size(), 3);
    EXPECT_EQ(states[0].m_type, Qt::PinchGesture);
    EXPECT_TRUE(states[0].m_hasHotSpot);
    EXPECT_EQ(states[0].m_hotSpot, QPointF(10, 20));
    EXPECT_DOUBLE_EQ(states[0].m_scaleFactor, 1.5);
    EXPECT_DOUBLE_EQ(states[0].m_rotationAngle, -30);
    EXPECT_EQ(states[1].m_type, Qt::PanGesture);
    EXPECT_FALSE(states[1].m_hasHotSpot);
    EXPECT_EQ(states[1].m_panDelta, QPointF(4, -2));
    EXPECT_DOUBLE_EQ(states[1].m_acceleration, 0.5);
    EXPECT_EQ(states[2].m_type, Qt::TapGesture);

    std::unique_ptr<C_TGestureSnapshot> empty(C_TGestureSnapshot::FromEvent(nullptr));
    EXPECT_TRUE(empty->GetGestures().isEmpty());
}

}  // namespace test_c_tgesturesnapshot
