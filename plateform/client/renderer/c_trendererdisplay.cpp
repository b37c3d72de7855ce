#include "c_trendererdisplay.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"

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
