#include "c_tresourceimagestream.h"

#include "c_tcalltrace.h"

C_TResourceImageStream::C_TResourceImageStream(C_TResourceManager* manager) : C_TResourceStream(manager, TImageStream) {}

void C_TResourceImageStream::AddParts(const QList<QRect>&)
{
    TSTANDIN(QStringLiteral("C_TResourceImageStream::AddParts"));
}

QList<QRect> C_TResourceImageStream::TakeParts()
{
    TSTANDIN(QStringLiteral("C_TResourceImageStream::TakeParts"));
    return {};
}
