#include "c_trendererdisplay.h"

#include "c_tcalltrace.h"

C_TRendererDisplay::~C_TRendererDisplay()
{
    TSTANDIN(QStringLiteral("C_TRendererDisplay::~C_TRendererDisplay"));
}

void C_TRendererDisplay::Invalidate()
{
    TSTANDIN(QStringLiteral("C_TRendererDisplay::Invalidate"));
}
