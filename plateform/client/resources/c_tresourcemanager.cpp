#include "c_tresourcemanager.h"

#include "c_tplaceholderjournal.h"

C_TResourceManager::~C_TResourceManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TResourceManager::~C_TResourceManager"));
}

QByteArray C_TResourceManager::Clone()
{
    return QByteArray();
}
