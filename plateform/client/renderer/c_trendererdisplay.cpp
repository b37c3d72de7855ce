#include "c_trendererdisplay.h"

#include "c_tplaceholderjournal.h"

C_TRendererDisplay::~C_TRendererDisplay()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRendererDisplay::~C_TRendererDisplay"));
}

void C_TRendererDisplay::Invalidate()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRendererDisplay::Invalidate"));
}
