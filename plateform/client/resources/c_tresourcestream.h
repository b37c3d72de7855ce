#pragma once
#include "c_tresource.h"

#include <QPixmap>

// A stream resource (type 5, or 7 with a frame list).
class C_TResourceStream : public C_TResource
{
public:
    C_TResourceStream(quint32 id, int type = TStream) : C_TResource(id, type) {}

    QPixmap GetTexture() const { return m_texture; }
    bool IsReady() const override { return m_ready; }
    void RequestData() override { ++m_requestCount; }

    QPixmap m_texture;
    bool m_ready = true;
};
