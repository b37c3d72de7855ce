#pragma once
#include <QColor>
#include <QList>
#include <QRectF>

// What an item's scene object draws. The body is a stand-in until the scene engine is
// built: it stores what the item hands it.
class C_TItemSprite
{
public:
    Q_DISABLE_COPY(C_TItemSprite)
    C_TItemSprite() = default;
    virtual ~C_TItemSprite() = default;

    void SetColor(const QColor& color) { m_color = color; }
    void Update() { ++m_updates; }

    QColor m_color;
    bool m_shadow = false;
    int m_originX = 0;
    int m_originY = 0;
    bool m_originChanged = false;
    bool m_handLayout = false;
    bool m_3DIso = false;
    bool m_needLayout = false;
    bool m_needRedraw = false;
    int m_updates = 0;
    // A 0 x 0 placeholder of a layer.
    bool m_dummy = false;
    int m_dummyWidth = -1;
    int m_dummyHeight = -1;
    // The elements laid out for drawing (strokes, glyph runs, pieces of a picture): what a
    // page draws beyond its background. Empty until something is laid out.
    QList<QRectF> m_elements;
};
