#include "c_tsave.h"

#include "c_tplaceholderjournal.h"

C_TSave::~C_TSave()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TSave::~C_TSave"));
}
