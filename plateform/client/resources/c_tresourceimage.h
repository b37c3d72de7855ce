#pragma once
#include "c_tresource.h"

#include <QBitmap>
#include <QPixmap>

// An image resource; a rectangle of a parent image when it has one.
class C_TResourceImage : public C_TResource
{
public:
    explicit C_TResourceImage(quint32 id, const QPixmap& pixmap = QPixmap(), const QString& name = QString())
        : C_TResource(id, TImage, name), m_pixmap(pixmap)
    {
    }

    QPixmap GetPixmap() const { return m_pixmap; }
    // None (a null bitmap) when alpha testing is off.
    QBitmap GetBitMask() const { return m_mask; }
    int GetWidth() const { return m_pixmap.width(); }
    int GetHeight() const { return m_pixmap.height(); }
    bool IsReady() const override { return m_ready; }
    void RequestData() override { ++m_requestCount; }

    QPixmap m_pixmap;
    QBitmap m_mask;
    bool m_ready = true;
};
