#include "c_trendererdisplay.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_titem.h"
#include "c_tsceneobject.h"

#include <QColor>

C_TRendererDisplay::~C_TRendererDisplay()
{
    TSTANDIN(QStringLiteral("C_TRendererDisplay::~C_TRendererDisplay"));
}

bool C_TRendererDisplay::IsDirty() const
{
    return C_TArmedAnswers::Answer<bool>("C_TRendererDisplay::IsDirty", false);
}

void C_TRendererDisplay::Invalidate()
{
    TSTANDIN(QStringLiteral("C_TRendererDisplay::Invalidate"));
}

QImage C_TRendererDisplay::RenderSceneObject(const C_TSceneObject* object)
{
    const C_TItem* item = object ? object->GetItem() : nullptr;
    const quint32 id = item ? item->GetID() : 0;
    TSTANDIN(QStringLiteral("C_TRendererDisplay::RenderSceneObject(%1)").arg(id));
    if (!object) return QImage();
    QImage picture(qMax(1, qRound(object->m_width)), qMax(1, qRound(object->m_height)), QImage::Format_RGB32);
    // Knuth's multiplicative hash spreads neighbouring ids over the colours.
    const quint32 mixed = id * 2654435761u;
    picture.fill(QColor(int(mixed >> 24), int((mixed >> 16) & 0xff), int((mixed >> 8) & 0xff)));
    return picture;
}
