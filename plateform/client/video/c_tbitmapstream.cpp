#include "c_tbitmapstream.h"

#include "c_tcalltrace.h"

C_TBitmapStream::~C_TBitmapStream()
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::~C_TBitmapStream"));
}

void C_TBitmapStream::Stop()
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::Stop(%1)").arg(m_kind));
}
