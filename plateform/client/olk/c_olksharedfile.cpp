#include "c_olksharedfile.h"

#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "tevent.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

C_OLKSharedFile::C_OLKSharedFile(quint32 id) : m_id(id)
{
    TSTANDIN(QStringLiteral("C_OLKSharedFile::C_OLKSharedFile(%1)").arg(id));
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    if (C_TResource* resource = resources && id ? resources->GetResource(id) : nullptr) {
        resource->SetObject(this);
        m_owned = true;
    }
}

// Never touches the resource: the resource is what deletes its object.
C_OLKSharedFile::~C_OLKSharedFile()
{
    if (!m_owned) C_TStateOwnedHybrids::Forget(this);
}

void* C_OLKSharedFile::operator new(std::size_t size) noexcept
{
    return OLK::Malloc(size);
}

void C_OLKSharedFile::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

void C_OLKSharedFile::RegisterScriptClass()
{
    OLK::Class<C_OLKSharedFile, OLK::Instance::NoCopyNoDestroy>("Sharedfile").constructor<quint32>().hybrid();
    C_TStateOwnedConstructor<C_OLKSharedFile, quint32>::Install();
}

C_OLKSharedFile* C_OLKSharedFile::Of(I_TResource* resource)
{
    if (!resource || resource->GetType() != I_TResource::TFile) return nullptr;
    return dynamic_cast<C_OLKSharedFile*>(resource->GetObject());
}

bool C_OLKSharedFile::DownloadComplete()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("DownloadComplete");
}

bool C_OLKSharedFile::OnRemoved()
{
    TASSERT_GUI_THREAD();
    return CallScriptEvent("OnRemoved");
}

bool C_OLKSharedFile::HasMethod(const char* name)
{
    lua_State* L = getLuaState();
    if (!L || !getMethod(name)) return false;
    lua_pop(L, 1);
    return true;
}

bool C_OLKSharedFile::DeliverEvent(const TEvent& e)
{
    TASSERT_GUI_THREAD();
    namespace E = TScriptEvent;
    switch (e.m_type) {
    case E::OnDownload: return HasMethod("OnDownload") && CallScriptEvent("OnDownload", e.m_value, e.m_value2);
    case E::OnUpload: return HasMethod("OnUpload") && CallScriptEvent("OnUpload", e.m_value, e.m_value2);
    case E::DownloadComplete: return HasMethod("DownloadComplete") && DownloadComplete();
    case E::OnRemoved: return HasMethod("OnRemoved") && OnRemoved();
    case E::OnReset: return HasMethod("OnReset") && CallScriptEvent("OnReset", e.m_value);
    default: return false;
    }
}
