#include "c_troom.h"

#include "c_tplaceholderjournal.h"

C_TRoom::~C_TRoom()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::~C_TRoom"));
}

void C_TRoom::Start()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::Start"));
}

void C_TRoom::Reset()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TRoom::Reset"));
}
