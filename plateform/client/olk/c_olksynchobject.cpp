#include "c_olksynchobject.h"

#include "c_olksynchobjecthybrid.h"

#include "c_titem.h"
#include "c_tcalltrace.h"

#include <atomic>

namespace {
std::atomic<int> g_live{0};
std::atomic<int> g_created{0};
}  // namespace

C_OLKSynchObject* C_OLKSynchObject::CreateSynchObject(C_TItem* item)
{
    if (!item || item->GetClass().isEmpty()) return nullptr;
    return new C_OLKSynchObjectHybrid(item);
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

// Methods.

bool C_OLKSynchObject::HybridHasMethod(const C_OLKSynchObject* object, const QString& name)
{
    return object && object->m_methods.contains(name);
}

bool C_OLKSynchObject::CallMethod(const QString& name, const QString& text)
{
    TSTANDIN(QStringLiteral("C_OLKSynchObject::CallMethod(%1,%2)").arg(name, text));
    return m_methods.value(name, false);
}
