#include "c_olkresource.h"

#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedhybrids.h"
#include "tguithread.h"

namespace {
C_TResource* WrappedResource(quint32 id)
{
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    return resources && id ? resources->GetResource(id) : nullptr;
}
}  // namespace

C_OLKResource::C_OLKResource(quint32 id)
{
    C_TResource* resource = WrappedResource(id);
    if (!resource) return;
    m_id = resource->GetID();
    // The earlier wrapper stays usable: the resource gives it up instead of deleting it.
    if (auto* earlier = dynamic_cast<C_OLKResource*>(resource->GetObject())) {
        resource->TakeObject();
        m_replaced = earlier;
    }
    resource->SetObject(this);
}

C_OLKResource::~C_OLKResource()
{
    // Never touches the resource: the resource is what deletes its object.
    C_TStateOwnedHybrids::ForgetObject(this);
    delete m_replaced;
}

void* C_OLKResource::operator new(std::size_t size) noexcept
{
    return OLK::Malloc(size);
}

void C_OLKResource::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

C_TResource* C_OLKResource::GetResource() const
{
    // A resource that has gone is no fault of the call: the manager's warning is for ids
    // that never named one.
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    return resources && m_id && resources->HasResource(m_id) ? resources->GetResource(m_id) : nullptr;
}

quint32 C_OLKResource::GetID() const
{
    return GetResource() ? m_id : 0;
}

void C_OLKResource::SetID(quint32) {}

qint32 C_OLKResource::GetType() const
{
    const C_TResource* resource = GetResource();
    return resource ? resource->GetType() : 0;
}

qint32 C_OLKResource::GetLocation() const
{
    const C_TResource* resource = GetResource();
    return resource ? resource->GetLocation() : 0;
}

bool C_OLKResource::Attach(quint32 id)
{
    TASSERT_GUI_THREAD();
    C_TResource* next = WrappedResource(id);
    if (!next || next->GetID() != id) return false;
    if (next->GetObject() == this) return true;
    // The earlier resource must not delete a wrapper that now belongs to another one.
    if (C_TResource* current = GetResource(); current && current->GetObject() == this) current->TakeObject();
    m_id = id;
    next->SetObject(this);
    // From now on the resource deletes it, not the script state that may have held it.
    C_TStateOwnedHybrids::ForgetObject(this);
    return true;
}

bool C_OLKResource::IsOwned() const
{
    const C_TResource* resource = GetResource();
    return resource && resource->GetObject() == this;
}

C_OLKResource* C_OLKResource::TakeReplaced()
{
    TASSERT_GUI_THREAD();
    C_OLKResource* replaced = m_replaced;
    m_replaced = nullptr;
    return replaced;
}
