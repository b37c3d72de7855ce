#include "c_tsavemanager.h"

#include "c_tplaceholderjournal.h"

C_TSaveManager::~C_TSaveManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TSaveManager::~C_TSaveManager"));
}
