#include "c_titemmanager.h"

#include "c_tplaceholderjournal.h"

C_TItemManager::C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops)
    : m_resources(resources)
    , m_drops(drops)
{
}

C_TItemManager::~C_TItemManager()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TItemManager::~C_TItemManager"));
}

QByteArray C_TItemManager::GetSaveData(const QByteArray&)
{
    return QByteArray();
}
