/*
 * Turns script calls on a shared file into calls on its resource or on the provider for file
 * resources, and turns transfer events back into calls of script methods. The name and owner are
 * read from the resource through LocalFile, while the size and the transfer operations go to the
 * provider with the resource's id. The resource and the provider are looked up afresh at each use
 * and not kept, so either may come or go between two calls. Events enter through DeliverEvent,
 * which makes sure the script method exists before calling it.
 */
#include "c_olksharedfile.h"

#include "c_tdesktop.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tresource.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "c_tsynchcommonmanager.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tscripteventtypes.h"

#include <QUrl>

C_OLKSharedFile::C_OLKSharedFile(quint32 id) : C_OLKResource(id) {}

// Never touches the resource: the resource is what deletes its object.
C_OLKSharedFile::~C_OLKSharedFile()
{
    // The class has several bases, so the address of its HybridBase part can differ from that of
    // the whole object; the cast passes the former.
    C_TStateOwnedHybrids::Forget(static_cast<OLK::HybridBase*>(this));
}

void C_OLKSharedFile::RegisterScriptClass()
{
    OLK::Class<C_OLKSharedFile, OLK::Instance::NoCopyNoDestroy>("Sharedfile")
        .constructor<quint32>()
        .set("GetFileName", &C_OLKSharedFile::GetFileName)
        .set("GetSize", &C_OLKSharedFile::GetSize)
        .set("GetID", &C_OLKResource::GetID)
        .set("SetID", &C_OLKResource::SetID)
        .set("GetType", &C_OLKResource::GetType)
        .set("GetLocation", &C_OLKResource::GetLocation)
        .set("GetOwner", &C_OLKSharedFile::GetOwner)
        .set("SetOwner", &C_OLKSharedFile::SetOwner)
        .set("IsCurrentUserOwner", &C_OLKSharedFile::IsCurrentUserOwner)
        .set("OpenDownloadFolder", &C_OLKSharedFile::OpenDownloadFolder)
        .set("StartDownload", &C_OLKSharedFile::StartDownload)
        .set("PauseDownload", &C_OLKSharedFile::PauseDownload)
        .set("CancelDownload", &C_OLKSharedFile::CancelDownload)
        .set("IsDownloaded", &C_OLKSharedFile::IsDownloaded)
        .set("Remove", &C_OLKSharedFile::Remove)
        .hybrid();
    // The template arguments repeat the class and the single quint32 of the constructor registered
    // above; keep the two in step.
    C_TStateOwnedConstructor<C_OLKSharedFile, quint32>::Install();
}

C_OLKSharedFile* C_OLKSharedFile::Of(I_TResource* resource)
{
    // The kind is tested before the object is asked for. A file resource with no object still
    // gives null, as dynamic_cast passes null through.
    if (!resource || resource->GetType() != I_TResource::TFile) return nullptr;
    return dynamic_cast<C_OLKSharedFile*>(resource->GetObject());
}

C_TResourceLocalFile* C_OLKSharedFile::LocalFile() const
{
    // A picture is a local file too, but no shared one: it has no name or owner here.
    C_TResource* resource = GetResource();
    // The kind is tested first, then the class, so a resource that says TFile but is of another
    // class gives null too.
    return resource && resource->GetType() == I_TResource::TFile ? dynamic_cast<C_TResourceLocalFile*>(resource) : nullptr;
}

C_TResourceImageProvider* C_OLKSharedFile::Provider()
{
    // Each link may be missing, the program object, its resource manager or a provider of the
    // right class, and each then leads to null rather than to a call through a null pointer.
    C_TMain* main = C_TMain::Get();
    I_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
    return resources ? dynamic_cast<C_TResourceImageProvider*>(resources->GetProvider(I_TResource::TFile)) : nullptr;
}

QString C_OLKSharedFile::GetFileName() const
{
    const C_TResourceLocalFile* file = LocalFile();
    // The leading :: picks the free function; without it the name would mean this member, which
    // takes no argument.
    return file ? ::GetFileName(file->GetFullPath()) : QString();
}

quint32 C_OLKSharedFile::GetSize() const
{
    // The provider is sought only when there is a resource, so it is never asked about the id of
    // an object without one. The transfer calls below use the same test.
    C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr;
    return provider ? provider->GetResourceSize(GetID()) : 0;
}

QString C_OLKSharedFile::GetOwner() const
{
    const C_TResourceLocalFile* file = LocalFile();
    // Base 16 without prefix or padding: owner 255 reads "ff" and owner 10 reads "a".
    return file ? QString::number(file->GetOwner(), 16) : QString();
}

bool C_OLKSharedFile::IsCurrentUserOwner() const
{
    const C_TResourceLocalFile* file = LocalFile();
    // Compares the ids as numbers, not the text GetOwner gives; without a file resource the answer
    // is false.
    return file && file->GetOwner() == C_TSynchCommonManager::GetLocalUserID();
}

void C_OLKSharedFile::OpenDownloadFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString folder = paths ? paths->GetExportFolder() : QString();
    if (folder.isEmpty()) return;
    // fromLocalFile takes the text as a path, so a '#' or '%' in a folder name is not read as URL
    // syntax.
    if (I_TDesktop* desktop = C_TDesktop::Get()) desktop->OpenUrl(QUrl::fromLocalFile(folder));
}

bool C_OLKSharedFile::StartDownload()
{
    C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr;
    return provider && provider->DownloadFile(GetID());
}

bool C_OLKSharedFile::PauseDownload()
{
    C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr;
    return provider && provider->PauseDownloadFile(GetID());
}

bool C_OLKSharedFile::CancelDownload()
{
    C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr;
    return provider && provider->CancelDownloadFile(GetID());
}

bool C_OLKSharedFile::IsDownloaded()
{
    C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr;
    return provider && provider->HaveFile(GetID());
}

void C_OLKSharedFile::Remove()
{
    // Returns nothing, so a script cannot tell from the call whether there was a provider to ask.
    if (C_TResourceImageProvider* provider = GetResource() ? Provider() : nullptr) provider->RemoveFile(GetID());
}

// Does not look for the script method first; DeliverEvent does that with HasMethod before it comes
// here.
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
    // getMethod leaves a method it finds on the Lua stack, so the pop below keeps the stack level;
    // when it finds none there is nothing to pop.
    if (!L || !getMethod(name)) return false;
    lua_pop(L, 1);
    return true;
}

bool C_OLKSharedFile::DeliverEvent(const TEvent& e)
{
    TASSERT_GUI_THREAD();
    namespace E = TScriptEvent;
    // The && keeps CallScriptEvent from running when the method is missing. An OnDownload event
    // with values 3 and 10 calls the script's OnDownload with the object, 3 and 10, while OnReset
    // passes the first value only. DownloadComplete and OnRemoved go through the virtual members,
    // so an override in a subclass takes part.
    switch (e.m_type) {
    case E::OnDownload: return HasMethod("OnDownload") && CallScriptEvent("OnDownload", e.m_value, e.m_value2);
    case E::OnUpload: return HasMethod("OnUpload") && CallScriptEvent("OnUpload", e.m_value, e.m_value2);
    case E::DownloadComplete: return HasMethod("DownloadComplete") && DownloadComplete();
    case E::OnRemoved: return HasMethod("OnRemoved") && OnRemoved();
    case E::OnReset: return HasMethod("OnReset") && CallScriptEvent("OnReset", e.m_value);
    default: return false;
    }
}
