#pragma once
#include "c_titembitmapsprite.h"

#include <QList>
#include <QRect>

// The current frame of an image stream, fitted into the sprite's rectangle with its aspect
// ratio kept. Only the areas of the frame that changed are repainted, and never smoothly.
class C_TItemBitmapStreamSprite : public C_TItemBitmapSprite
{
public:
    C_TItemBitmapStreamSprite();
    ~C_TItemBitmapStreamSprite() override;

    void InvalidateRect() override;
    void Draw() override;
    void DrawTo(C_TExportPainter& painter) override;

    // Areas of the frame (pixels from the sprite's top-left corner) changed since the last
    // paint.
    void AddChangedAreas(const QList<QRect>& areas);
    const QList<QRect>& GetChangedAreas() const { return m_changedAreas; }
    double GetFittedWidth() const { return m_fittedWidth; }
    double GetFittedHeight() const { return m_fittedHeight; }

private:
    QRectF FittedRect() const { return QRectF(-m_fittedWidth / 2, -m_fittedHeight / 2, m_fittedWidth, m_fittedHeight); }

    QList<QRect> m_changedAreas;
    double m_fittedWidth = 0;
    double m_fittedHeight = 0;
};
