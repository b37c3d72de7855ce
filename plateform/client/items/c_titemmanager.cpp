#include "c_titemmanager.h"

#include "c_titem.h"
#include "c_tmain.h"
#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "tlog.h"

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
    return dynamic_cast<C_TItem*>(C_TSynchCommonManager::GetItem(id));
}

C_TItem* C_TItemManager::GetItem(qint32 id)
{
    const quint32 number = quint32(id);
    if (C_TItem* item = GetTableItem(number)) return item;
    TLOG_WARNING(QStringLiteral("C_TItemManager::GetItem() > item doesn't exists, itemID=") + QString::number(number));
    // No later new item may take a number that others already speak of.
    ReserveID(number);
    return nullptr;
}

C_TItem* C_TItemManager::CreateItem(quint32 parentId, bool local, quint32 id)
{
    C_TItem* parent = GetItem(qint32(parentId));
    if (!parent) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::CreateItem() > parent doesn't exists, parentID=") +
                   QString::number(parentId));
        return nullptr;
    }
    if (id == 0) id = local ? NewLocalID() : NewItemID();
    C_TItem* item = new C_TItem(this, id);
    if (!AddItem(item)) return nullptr;  // the id is taken; AddItem deleted the new item
    item->TryAcquire(GetLocalUserID());
    item->SetParentID(parentId);
    item->SetZone(parent->GetZone());
    return item;
}

bool C_TItemManager::InitSystemItems()
{
    TSTANDIN(QStringLiteral("C_TItemManager::InitSystemItems"));
    if (!ItemExists(C_TItem::ItemRootID)) AddItem(new C_TItem(this, C_TItem::ItemRootID));
    const bool packageItem = C_TArmedAnswers::Answer<bool>("C_TItemManager::InitSystemItems(23)", true);
    if (packageItem && !ItemExists(kPackageManagerItem)) {
        C_TItem* item = new C_TItem(this, kPackageManagerItem);
        item->SetName(QStringLiteral("TItemPackageManager"));
        AddItem(item);
    }
    return true;
}

bool C_TItemManager::Reset()
{
    TSTANDIN(QStringLiteral("C_TItemManager::Reset"));
    return C_TSynchCommonManager::Reset();
}

void C_TItemManager::ProcessPendingItems(bool check)
{
    TSTANDIN(QStringLiteral("C_TItemManager::ProcessPendingItems(%1)").arg(C_TCallTrace::Bool(check)));
    C_TSynchCommonManager::ProcessPendingItems(check);
}

C_TDropfile* C_TItemManager::GetDropfile() const
{
    C_TMain* main = C_TMain::Get();
    // The controller clears its pointer when it deletes the drop object.
    if (main && !main->GetDropManager()) return nullptr;
    return m_drops;
}
