#pragma once
#include <QPointF>
#include <QtGlobal>

// One gesture as it stood when Qt delivered it. Qt reuses its gesture objects after the
// delivery, so the event manager reads these values instead of the objects.
struct S_TGestureState
{
    Qt::GestureType m_type = Qt::CustomGesture;
    bool m_hasHotSpot = false;
    QPointF m_hotSpot;  // screen coordinates
    QPointF m_panDelta;
    double m_acceleration = 0;
    double m_scaleFactor = 1;
    double m_rotationAngle = 0;
    double m_swipeAngle = 0;
    int m_horizontalDirection = 0;  // Qt's QSwipeGesture::SwipeDirection
    int m_verticalDirection = 0;
};
