#include "c_tclientsynchitem.h"

#include "c_tplaceholderjournal.h"

void C_TClientSynchItem::Create()
{
    C_TSingleton<C_TClientSynchItem>::Create();
}

C_TClientSynchItem* C_TClientSynchItem::GetInstance()
{
    return C_TSingleton<C_TClientSynchItem>::Get();
}

void C_TClientSynchItem::Delete()
{
    C_TSingleton<C_TClientSynchItem>::Destroy();
}

C_TClientSynchItem::~C_TClientSynchItem()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TClientSynchItem::~C_TClientSynchItem"));
}
