#include "c_titemmanager.h"

#include "c_titem.h"
#include "c_tmain.h"
#include "c_tcalltrace.h"

C_TItemManager::C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops)
    : m_resources(resources)
    , m_drops(drops)
{
}

C_TItemManager::~C_TItemManager()
{
    TSTANDIN(QStringLiteral("C_TItemManager::~C_TItemManager"));
    Clear();
}

QByteArray C_TItemManager::GetSaveData(const QByteArray&)
{
    TSTANDIN(QStringLiteral("C_TItemManager::GetSaveData"));
    return QByteArray();
}

I_TSynchItem* C_TItemManager::NewItem()
{
    return new C_TItem(this, 0);
}

C_TItem* C_TItemManager::GetTableItem(quint32 id)
{
    return dynamic_cast<C_TItem*>(GetItem(id));
}

C_TDropfile* C_TItemManager::GetDropfile() const
{
    C_TMain* main = C_TMain::Get();
    // The controller clears its pointer when it deletes the drop object.
    if (main && !main->GetDropManager()) return nullptr;
    return m_drops;
}
