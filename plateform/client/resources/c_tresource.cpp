/*
 * Keeps the state shared by the resource kinds and converts a resource to a synchronised form and
 * back. ToSynchItem writes kind, location and id into a new form; CreateFromSynchItem picks the
 * class from the form's kind, sets the id and lets the new object read the rest through
 * FromSynchItem. Clone chains the two and then offers the picture through CopyTextureTo. A
 * sub-picture can only be built once its parent is in the manager's map, so parents have to be
 * entered first.
 */
#include "c_tresource.h"

#include "c_tresourceaudio.h"
#include "c_tresourceaudiostream.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tresourceremotefile.h"
#include "c_tresourcevideo.h"
#include "c_tresourcevideostream.h"
#include "c_tsynchresource.h"
#include "tinstancecounters.h"
#include "tlog.h"

namespace {
const QString kResourceCounterName = QStringLiteral("C_TResource");
// The user a copy's form is made for: that form never leaves the process.
constexpr quint64 kResourceCloneUser = 666;
}  // namespace

C_TResource::C_TResource(C_TResourceManager* manager) : m_manager(manager)
{
    CountInstanceCreated(kResourceCounterName);
}

C_TResource::~C_TResource()
{
    // The derived parts are already destroyed here, so the attached object's destructor must not
    // rely on them. After TakeObject the pointer is null and nothing is deleted.
    delete m_object;
    CountInstanceDeleted(kResourceCounterName);
}

void C_TResource::SetID(quint32 id)
{
    m_id = id;
}

C_TResource* C_TResource::FindInMap(C_TResourceManager* manager, quint32 id)
{
    // The map itself: the manager's lookup would answer a placeholder for a shared parent that
    // has no preview yet, and the sub-picture would keep that placeholder as its parent.
    return manager ? manager->GetMappedResource(id) : nullptr;
}

bool C_TResource::IsLive() const
{
    return m_live;
}

void C_TResource::SetLive(bool live)
{
    m_live = live;
}

bool C_TResource::TakeChanged()
{
    return true;
}

bool C_TResource::IsInUse() const
{
    return m_inUse;
}

bool C_TResource::TakeRelease()
{
    return true;
}

void C_TResource::SetInUse(bool inUse)
{
    m_inUse = inUse;
}

C_TSynchResource* C_TResource::ToSynchItem(quint64 user) const
{
    // The form passes to the caller, who deletes it as Clone does.
    auto* item = new C_TSynchResource(m_type, m_location);
    item->SetID(m_id);
    item->Acquire(user);
    return item;
}

bool C_TResource::FromSynchItem(const C_TSynchResource*)
{
    return true;
}

void C_TResource::Dump(QString& text) const
{
    // Appends rather than assigns, so text the caller has already collected is kept.
    text += QStringLiteral(" type=") + TypeName(m_type) + QStringLiteral(" location=") + LocationName(m_location);
}

void C_TResource::SetObject(I_TAttachedObject* object)
{
    // Without this test, setting the same object again would delete it and keep a dangling
    // pointer. Passing null deletes the current object and leaves none.
    if (object == m_object) return;
    delete m_object;
    m_object = object;
}

I_TResource::I_TAttachedObject* C_TResource::TakeObject()
{
    I_TAttachedObject* object = m_object;
    // Clearing the member keeps the destructor and a later SetObject from deleting an object the
    // caller now owns.
    m_object = nullptr;
    return object;
}

C_TResource* C_TResource::Clone(C_TResourceManager* target) const
{
    C_TSynchResource* form = ToSynchItem(kResourceCloneUser);
    if (!form) return nullptr;
    // A sub-picture's parent is looked up in the target's map, not in this resource's manager, so
    // cloning one into a manager that lacks the parent gives null. The form is deleted on that
    // path too.
    C_TResource* clone = CreateFromSynchItem(target, form);
    if (clone) CopyTextureTo(clone);
    delete form;
    return clone;
}

void C_TResource::SetChangeOnce()
{
    m_changeOnce = true;
}

void C_TResource::RequestData() {}

void C_TResource::CopyTextureTo(C_TResource*) const {}

C_TResource* C_TResource::CreateFromSynchItem(C_TResourceManager* manager, const C_TSynchResource* form)
{
    if (!form) return nullptr;
    const quint32 id = form->GetID();
    const qint32 location = form->GetResLocation();
    C_TResource* resource = nullptr;
    switch (form->GetResType()) {
    case TBitmap: {
        // Parent id 0 means a picture of its own, built with the form's location; any other id
        // means a part of another picture, whose constructor gets the parent instead of a
        // location.
        const quint32 parentId = form->GetParentID();
        if (parentId == 0) {
            resource = new C_TResourceImage(manager, location);
            break;
        }
        // A form that names itself as its parent has none yet.
        C_TResource* parent = parentId != id ? FindInMap(manager, parentId) : nullptr;
        // Also the outcome without a manager, since FindInMap then answers null.
        if (!parent) {
            TLOG_ERROR(QStringLiteral("C_TResource::CreateFromSynchItem Parent(") + QString::number(parentId)
                       + QStringLiteral(") of res ") + QString::number(id) + QStringLiteral(" is NULL"));
            return nullptr;
        }
        // Both the kind and the actual class have to match, because the id comes from the form and
        // may name a resource of any kind.
        const C_TResourceImage* parentImage =
            parent->GetType() == TBitmap ? dynamic_cast<const C_TResourceImage*>(parent) : nullptr;
        if (!parentImage) {
            TLOG_ERROR(QStringLiteral("C_TResource::CreateFromSynchItem Parent(") + QString::number(parentId)
                       + QStringLiteral(") of res ") + QString::number(id) + QStringLiteral(" is not a bitmap resource"));
            return nullptr;
        }
        resource = new C_TResourceImage(manager, parentImage);
        break;
    }
    case TAudioFile: resource = new C_TResourceAudio(manager, location); break;
    case TVideoFile: resource = new C_TResourceVideo(manager, location); break;
    case TAudioStream: resource = new C_TResourceAudioStream(manager); break;
    case TVideoStream: resource = new C_TResourceVideoStream(manager); break;
    case TImageStream: resource = new C_TResourceImageStream(manager); break;
    case TFile:
        // Every location except TRemote becomes a local file, which is told which location it was.
        if (location == TRemote)
            resource = new C_TResourceRemoteFile(manager);
        else
            resource = new C_TResourceLocalFile(manager, location);
        break;
    case TText: resource = new C_TResourceFont(manager); break;
    // Kinds without a case, THTML among them, create nothing and are not logged.
    default: return nullptr;
    }
    // The id goes in first, so a kind's own FromSynchItem already runs under the final id.
    resource->SetID(id);
    resource->FromSynchItem(form);

    return resource;
}

QString C_TResource::TypeName(qint32 type)
{
    // Having a name here does not mean a kind can be created from a form: a new kind needs a case
    // in CreateFromSynchItem as well.
    switch (type) {
    case TBitmap: return QStringLiteral("TBitmap");
    case TAudioFile: return QStringLiteral("TAudioFile");
    case TAudioStream: return QStringLiteral("TAudioStream");
    case TVideoFile: return QStringLiteral("TVideoFile");
    case TVideoStream: return QStringLiteral("TVideoStream");
    case TFile: return QStringLiteral("TFile");
    case TImageStream: return QStringLiteral("TImageStream");
    case THTML: return QStringLiteral("THTML");
    case TText: return QStringLiteral("TText");
    default: return QStringLiteral("UNKNOW");
    }
}

QString C_TResource::LocationName(qint32 location)
{
    // The dump names three locations only.
    switch (location) {
    case TPackage: return QStringLiteral("TPackage");
    case TLocal: return QStringLiteral("TLocal");
    case TRemote: return QStringLiteral("TRemote");
    default: return QStringLiteral("UNKNOW");
    }
}
