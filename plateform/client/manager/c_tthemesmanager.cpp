#include "c_tthemesmanager.h"

#include "c_tplaceholderjournal.h"

C_TThemesManager::~C_TThemesManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TThemesManager::~C_TThemesManager"));
}

void C_TThemesManager::Init()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TThemesManager::Init"));
}
