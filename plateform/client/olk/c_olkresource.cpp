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
    return WrappedResource(m_id);
}

quint32 C_OLKResource::GetID() const
{
    return GetResource() ? m_id : 0;
}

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
    C_TResource* resource = WrappedResource(id);
    if (!resource) return false;
    if (resource->GetObject() == this) return true;
    // Whoever owned the wrapper lets it go without deleting it: the new resource owns it now.
    if (C_TResource* earlier = GetResource(); earlier && earlier->GetObject() == this)
        earlier->TakeObject();
    else
        C_TStateOwnedHybrids::ForgetObject(this);
    m_id = resource->GetID();
    resource->SetObject(this);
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
