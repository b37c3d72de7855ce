#include "c_olksynchobject.h"

#include "c_titem.h"

#include <atomic>

namespace {
std::atomic<int> g_live{0};
std::atomic<int> g_created{0};
}  // namespace

C_OLKSynchObject* C_OLKSynchObject::CreateSynchObject(C_TItem* item)
{
    if (!item || item->GetClass().isEmpty()) return nullptr;
    return new C_OLKSynchObject(item);
}

C_OLKSynchObject::C_OLKSynchObject(C_TItem* item) : m_item(item)
{
    ++g_live;
    ++g_created;
}

C_OLKSynchObject::~C_OLKSynchObject()
{
    --g_live;
}

int C_OLKSynchObject::GetLiveCount()
{
    return g_live;
}

int C_OLKSynchObject::GetCreatedCount()
{
    return g_created;
}
