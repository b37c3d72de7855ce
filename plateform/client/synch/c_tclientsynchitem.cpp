#include "c_tclientsynchitem.h"

#include "c_tplaceholderjournal.h"

namespace {
C_TClientSynchItem* g_clientSynchItem = nullptr;
}

void C_TClientSynchItem::Create()
{
    if (!g_clientSynchItem) g_clientSynchItem = new C_TClientSynchItem();
}

C_TClientSynchItem* C_TClientSynchItem::GetInstance()
{
    return g_clientSynchItem;
}

void C_TClientSynchItem::Delete()
{
    C_TClientSynchItem* item = g_clientSynchItem;
    g_clientSynchItem = nullptr;
    delete item;
}

C_TClientSynchItem::~C_TClientSynchItem()
{
    C_TPlaceholderJournal::Record(QStringLiteral("C_TClientSynchItem::~C_TClientSynchItem"));
}
