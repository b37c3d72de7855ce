#include "c_tresourceimagestream.h"

C_TResourceImageStream::C_TResourceImageStream(C_TResourceManager* manager) : C_TResourceStream(manager, TImageStream) {}

void C_TResourceImageStream::AddParts(const QList<QRect>& parts)
{
    if (parts.isEmpty()) return;
    C_TMutexLocker lock(&m_lock);
    m_parts += parts;
    if (m_parts.size() <= kMaxParts) return;
    // Too many waiting: their bounding rectangle repaints the same area in bounded memory.
    QRect bounds;
    for (const QRect& part : qAsConst(m_parts)) bounds = bounds.united(part);
    m_parts = {bounds};
}

QList<QRect> C_TResourceImageStream::TakeParts()
{
    C_TMutexLocker lock(&m_lock);
    QList<QRect> taken;
    taken.swap(m_parts);
    return taken;
}
