#include "c_tbitmapstream.h"

#include "c_tplaceholderjournal.h"

C_TBitmapStream::~C_TBitmapStream()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBitmapStream::~C_TBitmapStream"));
}

void C_TBitmapStream::Stop()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TBitmapStream::Stop(%1)").arg(m_kind));
}
