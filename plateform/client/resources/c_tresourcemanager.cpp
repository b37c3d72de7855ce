#include "c_tresourcemanager.h"

#include "c_olkuser.h"
#include "c_tbitmask.h"
#include "c_tcalltrace.h"
#include "c_tclientsynchitem.h"
#include "c_tcustoresmgr.h"
#include "c_tmain.h"
#include "c_tmirelcache.h"
#include "c_tpathmanager.h"
#include "c_tresource.h"
#include "c_tresourceatlas.h"
#include "c_tresourceaudio.h"
#include "c_tresourceaudiostream.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourceimagestream.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourceremotefile.h"
#include "c_tresourcestream.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tresourcestreamvideoprovider.h"
#include "c_tresourcevideo.h"
#include "c_tresourcevideostream.h"
#include "c_tsynchresource.h"
#include "c_ttexture.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "qtqrcode.h"
#include "qtqrcodepainter.h"
#include "s_tguiprogress.h"
#include "s_ttexturebuffer.h"
#include "tchannels.h"
#include "tconnectionstatus.h"
#include "tcrc24.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QMutexLocker>
#include <QSet>

namespace {

// The system fonts made at every package start: name, family, points.
struct S_TSystemFont
{
    const char* name;
    const char* family;
    qint32 points;
};
constexpr S_TSystemFont kSystemFonts[] = {
    {"Serif_6", "Arial", 6},
    {"Serif_8", "Arial", 8},
    {"Serif_10", "Arial", 10},
    {"Serif_12", "Arial", 12},
    {"roboto", "Arial", 12},
    {"verdana_tiny", "Arial", 6},
    {"verdana_7", "Arial", 7},
    {"verdana_8", "Arial", 8},
    {"verdana_small", "Arial", 9},
    {"verdana_10", "Arial", 10},
    {"verdana_11", "Arial", 11},
    {"verdana_medium", "Arial", 12},
    {"verdana_13", "Arial", 13},
    {"verdana_14", "Arial", 14},
    {"verdana_medium2", "Arial", 16},
    {"verdana_18", "Arial", 18},
    {"verdana_large", "Arial", 20},
    {"verdana_big", "Arial", 30},
    {"verdana_huge", "Arial", 48},
    {"verdana_giant", "Arial", 64},
    {"verdana_kraken", "Arial", 96},
    {"verdana_titan", "Arial", 120},
    {"verdana_keyboard", "Arial", 18},
    {"Handwriting", "Liberation Mono", 16},
    {"Handwriting_2", "Liberation Mono", 32},
    {"Handwriting_3", "Liberation Mono", 48},
    {"Handwriting_4", "Liberation Mono", 80},
    {"Handwriting_5", "Liberation Mono", 128},
};
// The font files registered with the application's font database.
const char* const kFontFiles[] = {"LiberationMono-Regular.ttf", "segoeui.ttf"};

const QString kEmptyPath = QStringLiteral("#empty#");
// The owner a form holds while an entry is written into it without a local user.
constexpr quint64 kPassingOwner = 666;

quint32 Crc24Of(const QString& name)
{
    return CRC24(name.toUtf8()) & 0xFFFFFFu;
}

quint16 Crc16Of(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    return qChecksum(bytes.constData(), uint(bytes.size()));
}

// A path of a form that arrives from the room is kept inside this client's folders the way
// the script function keeps its own: ".." twice or more is refused.
bool ClimbsOut(const QString& path)
{
    return path.count(QStringLiteral("..")) >= 2;
}

// The copy that registration made in one of this user's session folders of the cache: a file
// directly in "Sessions/<session>/" or "Permanents/<session>/", named after the id in base 36
// and "#".
bool IsOwnCacheCopy(const QString& path, quint32 id)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile()) return false;
    if (!file.fileName().startsWith(QString::number(id, 36) + QLatin1Char('#'))) return false;
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return false;
    const QString parent = QFileInfo(file.canonicalPath()).canonicalPath();
    for (const QString& folder : {paths->GetSessionsFolder(), paths->GetPermanentsFolder()}) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && parent == root) return true;
    }
    return false;
}

C_TResourceImage* AsImage(C_TResource* resource)
{
    return resource && resource->GetType() == I_TResource::TBitmap ? dynamic_cast<C_TResourceImage*>(resource)
                                                                     : nullptr;
}

// A file-based TBitmap at TLocal (the id is not looked at).
bool IsLocalPicture(const C_TResource* resource)
{
    return resource && resource->GetType() == I_TResource::TBitmap && resource->IsFile()
           && resource->GetLocation() == I_TResource::TLocal;
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

C_TResourceManager::C_TResourceManager() = default;

C_TResourceManager::~C_TResourceManager()
{
    // The shutdown-order test reads this entry.
    TTRACE(QStringLiteral("C_TResourceManager::~C_TResourceManager"));
    Reset();
    delete m_atlas;
}

C_TResourceManager* C_TResourceManager::Clone() const
{
    auto* clone = new C_TResourceManager();
    clone->m_clone = true;
    // Sub-pictures find their parent in the copy's map: every root goes first, whatever the
    // order of the ids (a named sub-picture may sort before its root).
    for (int pass = 0; pass < 2; ++pass) {
        for (auto it = m_resources.constBegin(); it != m_resources.constEnd(); ++it) {
            const auto* image = dynamic_cast<const C_TResourceImage*>(it.value());
            const bool subPicture = image && image->GetParent();
            if (!it.value() || subPicture != (pass == 1)) continue;
            C_TResource* copy = it.value()->Clone(clone);
            if (!copy) continue;
            copy->SetID(it.key());
            clone->m_resources.insert(it.key(), copy);
        }
    }
    return clone;
}

// ---- the synchronised manager's slots -------------------------------------------------------

I_TSynchItem* C_TResourceManager::GetItem(quint32 id)
{
    I_TSynchItem* item = C_TSynchCommonManager::GetItem(id);
    if (!item)
        TLOG_WARNING(QStringLiteral("C_TResourceManager::GetItem() > resource doesn't exists, itemID=")
                     + QString::number(id));
    return item;
}

void C_TResourceManager::ProcessPendingItems(bool flush)
{
    TASSERT_GUI_THREAD();
    // The package and the connections are checked to call this in their order.
    TTRACE(QStringLiteral("C_TResourceManager::ProcessPendingItems(%1)").arg(C_TCallTrace::Bool(flush)));
    C_TSynchCommonManager::ProcessPendingItems(flush);
    if (!flush) return;
    FreeDeferred(false);
    if (m_imageProvider) m_imageProvider->Update();
}

I_TSynchItem* C_TResourceManager::NewItem()
{
    return new C_TSynchResource(I_TResource::TBitmap, I_TResource::TPackage);
}

void C_TResourceManager::Clear()
{
    C_TSynchCommonManager::Clear();
    {
        // Deleted here, under the mutex, never through DeleteResource: the mutex is not
        // recursive.
        C_TMutexLocker lock(&m_mutex);
        while (!m_resources.isEmpty()) {
            auto first = m_resources.begin();
            const quint32 id = first.key();
            C_TResource* resource = first.value();
            TLOG1(QStringLiteral("Deleting ") + QString::number(id));
            m_resources.erase(first);
            m_userPictureStamps.remove(id);
            delete resource;
        }
    }
    FreeDeferred(true);
}

void C_TResourceManager::FreeDeferred(bool keepTaken)
{
    // A texture or mask taken again since its release survives; Clear keeps it listed.
    QList<C_TTexture*> textures;
    textures.swap(m_deferredTextures);
    for (C_TTexture* texture : textures) {
        if (texture->GetRefCount() <= 0) delete texture;
        else if (keepTaken) m_deferredTextures.append(texture);
    }
    QList<C_TBitMask*> masks;
    masks.swap(m_deferredMasks);
    for (C_TBitMask* mask : masks) {
        if (mask->GetRefCount() <= 0) delete mask;
        else if (keepTaken) m_deferredMasks.append(mask);
    }
}

bool C_TResourceManager::Reset()
{
    // The package's stop is checked to reset the items first.
    TTRACE(QStringLiteral("C_TResourceManager::Reset"));
    m_names.clear();
    m_nameIds.clear();
    m_migration.clear();
    Clear();
    // After the resources: an atlas texture goes before its page. There is an atlas only
    // with an OpenGL switch, which the controller does not have.
    if (m_atlas) m_atlas->Clear();
    delete m_imageProvider;
    m_imageProvider = nullptr;
    delete m_imageStreamProvider;
    m_imageStreamProvider = nullptr;
    delete m_videoStreamProvider;
    m_videoStreamProvider = nullptr;
    m_userCounter = 0;
    m_localCounter = 0;
    m_pendingRequests.clear();
    return true;
}

void C_TResourceManager::CheckMemory()
{
    TASSERT_GUI_THREAD();
    if (m_imageProvider) m_imageProvider->CheckMemory();
    if (m_imageStreamProvider) m_imageStreamProvider->CheckMemory();
    if (m_videoStreamProvider) m_videoStreamProvider->CheckMemory();
}

// ---- ids and names --------------------------------------------------------------------------

quint32 C_TResourceManager::GetNewLocalID(const QString& name, bool reg)
{
    if (m_nameIds.contains(name)) {
        if (reg)
            TLOG_ERROR(QStringLiteral("C_TResourceManager::GetNewLocalID(") + name + QStringLiteral(") already exists"));
        return 0;
    }
    const quint32 crc = Crc24Of(name);
    const auto registered = m_names.constFind(crc);
    if (registered != m_names.constEnd()) {
        if (reg)
            TLOG_ERROR(QStringLiteral("C_TResourceManager::GetNewLocalID(") + name
                       + QStringLiteral(") CRC24 already exists for resource ") + registered.value());
        return 0;
    }
    if (!reg) return crc;
    const quint16 crc16 = Crc16Of(name);
    if (!m_migration.contains(crc16)) m_migration.insert(crc16, crc);
    m_names.insert(crc, name);
    m_nameIds.insert(name, crc);
    m_localCounter = qint32(crc + 1);
    return kFirstLocalID + crc;
}

quint32 C_TResourceManager::FindLocalID(const QString& name) const
{
    const auto found = m_nameIds.constFind(name);
    return found == m_nameIds.constEnd() ? 0 : kFirstLocalID + found.value();
}

quint32 C_TResourceManager::GetMigratedLocalID(quint16 oldChecksum) const
{
    const auto found = m_migration.constFind(oldChecksum);
    if (found != m_migration.constEnd()) return found.value();
    TLOG_ERROR(QStringLiteral("C_TResourceManager::GetMigratedLocalID(") + QString::number(oldChecksum, 16)
               + QStringLiteral(") unknown CRC16"));
    return 0;
}

// ---- the map --------------------------------------------------------------------------------

void C_TResourceManager::Insert(quint32 id, C_TResource* resource)
{
    C_TMutexLocker lock(&m_mutex);
    C_TResource* replaced = m_resources.value(id, nullptr);
    m_resources.insert(id, resource);
    // A placeholder made again replaces the one before.
    if (replaced && replaced != resource) DeleteHeld(replaced);
}

void C_TResourceManager::DeleteHeld(C_TResource* resource)
{
    // A sub-picture shows its root's texture through a pointer to the root: one left behind
    // would read a deleted picture on the next item pass. Without its root it shows nothing,
    // so it goes too; its synchronised form stays.
    if (resource && resource->GetType() == I_TResource::TBitmap) {
        QList<C_TResource*> dependents;
        for (auto it = m_resources.begin(); it != m_resources.end();) {
            auto* image = it.value() && it.value()->GetType() == I_TResource::TBitmap
                              ? static_cast<C_TResourceImage*>(it.value())
                              : nullptr;
            if (image && image->GetParent() == resource) {
                TLOG_WARNING(QStringLiteral("C_TResourceManager > sub-picture ") + QString::number(it.key())
                             + QStringLiteral(" goes with its root ") + QString::number(resource->GetID()));
                dependents.append(image);
                m_userPictureStamps.remove(it.key());
                it = m_resources.erase(it);
            } else {
                ++it;
            }
        }
        qDeleteAll(dependents);
    }
    delete resource;
}

bool C_TResourceManager::IsSharedLocalImage(quint32 id, const C_TResource* resource)
{
    return IsUserDefinedID(id) && IsLocalPicture(resource);
}

bool C_TResourceManager::IsLocalImage(quint32 id) const
{
    return IsSharedLocalImage(id, m_resources.value(id, nullptr));
}

C_TResource* C_TResourceManager::GetResource(quint32 id)
{
    const auto found = m_resources.constFind(id);
    if (found != m_resources.constEnd()) {
        C_TResource* resource = found.value();
        if (IsSharedLocalImage(id, resource) && !(m_imageProvider && m_imageProvider->HasPreview(id)))
            return m_resources.value(kPlaceholderLive, nullptr);
        return resource;
    }
    if (id < kFirstSharedID) return m_resources.value(kPlaceholder, nullptr);
    TLOG_WARNING(QStringLiteral("C_TResourceManager::GetResource() > invalid resource ID=") + QString::number(id));
    // The counters belong to the GUI thread; a media thread's miss changes nothing.
    if (IsGuiThread()) ReserveID(id);
    return nullptr;
}

bool C_TResourceManager::HasResource(quint32 id) const
{
    return m_resources.contains(id);
}

C_TResource* C_TResourceManager::GetMappedResource(quint32 id) const
{
    return m_resources.value(id, nullptr);
}

C_TResource* C_TResourceManager::GetResourceByName(const QString& name) const
{
    const quint32 id = FindLocalID(name);
    return id ? m_resources.value(id, nullptr) : nullptr;
}

QList<quint32> C_TResourceManager::GetResourceIDs() const
{
    return m_resources.keys();
}

int C_TResourceManager::GetResourceCount() const
{
    return m_resources.size();
}

qint32 C_TResourceManager::GetType(quint32 id) const
{
    if (const C_TResource* resource = m_resources.value(id, nullptr)) return resource->GetType();
    TLOG_WARNING(QStringLiteral("C_TResourceManager::GetType() > invalid resource ID=") + QString::number(id));
    return 0;
}

qint32 C_TResourceManager::GetLocation(quint32 id) const
{
    if (const C_TResource* resource = m_resources.value(id, nullptr)) return resource->GetLocation();
    TLOG_WARNING(QStringLiteral("SYSTEM > invalid resource ID=") + QString::number(id));
    TLOG_WARNING(QStringLiteral("C_TResourceManager::GeGetLocationtPath() > invalid resource ID=") + QString::number(id));
    return 0;
}

void C_TResourceManager::SetPackagePath(const QString& path)
{
    TASSERT_GUI_THREAD();
    m_packagePath = path;
}

QString C_TResourceManager::GetPackagePath() const
{
    return m_packagePath;
}

QString C_TResourceManager::GetLibrariesPath() const
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetLibrariesFolder() : QString();
}

QString C_TResourceManager::GetThemePath() const
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetCurrentThemeFolder() : QString();
}

I_ResourceContentProvider* C_TResourceManager::GetProvider(int kind) const
{
    switch (kind) {
    case I_TResource::TBitmap:
    case I_TResource::TFile:
        return m_imageProvider;
    case I_TResource::TVideoStream:
        return m_videoStreamProvider;
    case I_TResource::TImageStream:
        return m_imageStreamProvider;
    default:
        return nullptr;
    }
}

void C_TResourceManager::Lock()
{
    m_mutex.lock();
}

void C_TResourceManager::Unlock()
{
    m_mutex.unlock();
}

// ---- creation and deletion ------------------------------------------------------------------

quint32 C_TResourceManager::CreateResource(qint32 kind, qint32 location, const QString& path, const QString& name,
                                           bool a, bool b, qint32 c, qint32 d)
{
    TASSERT_GUI_THREAD();
    C_TResource* resource = nullptr;
    switch (kind) {
    case I_TResource::TBitmap: {
        auto* image = new C_TResourceImage(this, location);
        image->SetCornerRounding(qint16(d));
        image->SetReducedCopies(a);
        image->SetSpriteFlag(b);
        if (c == 0) image->SetNoMask(true);
        resource = image;
        break;
    }
    case I_TResource::TAudioFile:
        resource = new C_TResourceAudio(this, location);
        break;
    case I_TResource::TAudioStream:
        resource = new C_TResourceAudioStream(this);
        break;
    case I_TResource::TVideoFile:
        resource = new C_TResourceVideo(this, location);
        break;
    case I_TResource::TVideoStream:
        resource = new C_TResourceVideoStream(this);
        break;
    case I_TResource::TFile:
        if (location == I_TResource::TRemote) resource = new C_TResourceRemoteFile(this);
        else resource = new C_TResourceLocalFile(this, location);
        break;
    case I_TResource::TImageStream:
        resource = new C_TResourceImageStream(this);
        break;
    case I_TResource::TText: {
        auto* font = new C_TResourceFont(this);
        font->SetFamily(path);
        font->SetName(name);
        font->SetPointSize(c);
        font->SetBold(a);
        resource = font;
        break;
    }
    default:
        return 0;
    }
    if (resource->IsFile()) static_cast<C_TResourceLocalFile*>(resource)->SetPath(path);

    quint32 id = 0;
    if (!name.isEmpty()) {
        id = GetNewLocalID(name, true);
        if (id == 0) {
            delete resource;
            return 0;
        }
    } else {
        id = NewItemID();
    }
    resource->SetID(id);
    Insert(id, resource);

    if (name.isEmpty()) {
        if (IsSharedLocalImage(id, resource)) {
            quint32 width = 0;
            quint32 height = 0;
            // A file that is not a picture is never offered to the room as one.
            if (m_imageProvider && !m_imageProvider->GenerateTextureFromfiles(id, QString(), path, width, height, false)) {
                Lock();
                m_resources.remove(id);
                DeleteHeld(resource);
                Unlock();
                return 0;
            }
            static_cast<C_TResourceImage*>(resource)->SetRect(0, 0, int(width), int(height));
        }
        PublishResource(resource, nullptr, false);
    }
    return id;
}

bool C_TResourceManager::DeleteResource(quint32 id)
{
    TASSERT_GUI_THREAD();
    Lock();
    const auto found = m_resources.find(id);
    if (found == m_resources.end()) {
        TLOG_WARNING(QStringLiteral("C_TResourceManager::DeleteResource() > invalid resource ID=") + QString::number(id));
        Unlock();
        return false;
    }
    C_TResource* resource = found.value();
    m_resources.erase(found);
    m_userPictureStamps.remove(id);
    DeleteHeld(resource);
    Unlock();
    // Its hook takes the mutex again.
    RemoveItem(id);
    if (IsUserDefinedID(id) && !m_clone && SessionInTable())
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskRemoveItem(id, true);
    return true;
}

bool C_TResourceManager::SessionInTable()
{
    C_TMain* main = C_TMain::Get();
    return main && main->GetSessionStatus() == TConnectionStatus::kInTable;
}

// ---- publication and arrival ----------------------------------------------------------------

quint32 C_TResourceManager::PublishResource(C_TResource* resource, C_TResource* parent, bool give)
{
    TASSERT_GUI_THREAD();
    if (!resource) return 0;
    const quint64 me = GetLocalUserID();
    if (resource->IsFile() && resource->GetLocation() == I_TResource::TLocal) {
        resource->SetInUse(true);
        static_cast<C_TResourceLocalFile*>(resource)->SetOwner(me);
        // A clone never sends: its pictures' data is the original manager's to give.
        if (resource->GetType() == I_TResource::TBitmap && m_imageProvider && !m_clone) {
            m_imageProvider->GiveResource(resource->GetID(), false);
            if (give) m_imageProvider->GiveResource(resource->GetID(), true);
        }
    }
    if (resource->GetType() == I_TResource::TImageStream || resource->GetType() == I_TResource::TVideoStream)
        static_cast<C_TResourceStream*>(resource)->SetOwner(me);
    C_TSynchResource* item = resource->ToSynchItem(me);
    if (!item) return 0;
    if (parent && !item->SetParentID(parent->GetID())) {
        // Without a local user the form has no owner, and an item takes changes only while
        // owned: a passing owner writes the parent, as the form's own entries are written.
        const quint64 owner = item->GetOwner();
        item->ForceOwner(kPassingOwner);
        item->SetParentID(parent->GetID());
        item->ForceOwner(owner);
    }
    const quint32 id = item->GetID();
    // AddItem deletes a refused item; its hook finds the id in the map and does nothing.
    if (!AddItem(item)) return 0;
    if (!m_clone && SessionInTable())
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAddItem(item, true);
    return id;
}

void C_TResourceManager::OnNewItem(I_TSynchItem* item)
{
    auto* form = dynamic_cast<C_TSynchResource*>(item);
    if (!form) return;
    const quint32 id = form->GetID();
    if (m_resources.contains(id)) return;
    TLOG1(QStringLiteral("C_TResourceManager::OnNewItem() ") + QString::number(id));
    C_TResource* resource = C_TResource::CreateFromSynchItem(this, form);
    if (!resource) return;
    KeepPathInside(resource);
    // Whatever owner the form names, its path came from the room: never opened here.
    if (resource->IsFile()) static_cast<C_TResourceLocalFile*>(resource)->MarkForeignPath();
    Insert(id, resource);

    if (IsSharedLocalImage(id, resource)) {
        auto* image = static_cast<C_TResourceImage*>(resource);
        image->SetNoMask(true);
        if (m_imageProvider && m_imageProvider->HasPreview(id)) {
            if (m_imageProvider->CanGiveResource(resource, true)) m_imageProvider->LoadFullTexture(id);
            else m_imageProvider->LoadPreviewTexture(id);
            return;
        }
        if (image->GetOwner() == GetLocalUserID()) {
            // This user's picture back from the room: registered again, but only from the copy
            // this client's cache made of it; any other path came with the form.
            const QString full = image->GetFullPath();
            quint32 width = 0;
            quint32 height = 0;
            bool registered = false;
            if (m_imageProvider && IsOwnCacheCopy(full, id)) {
                QString small = full;
                if (small.size() >= 5) small[small.size() - 5] = QLatin1Char('s');
                registered = m_imageProvider->GenerateTextureFromfiles(id, small, full, width, height, false);
            }
            if (registered) {
                S_TTextureBuffer announce;
                announce.m_resID = id;
                announce.m_fullRes = false;
                I_TServersManager* servers = I_TServersManager::Get();
                if (I_TSequencerClient* file = servers ? servers->GetSequencerClient(TChannel::kFile) : nullptr)
                    file->TSendMessage(&announce);
            } else if (m_imageProvider) {
                m_imageProvider->AskResource(id, false);
            }
            return;
        }
        // Its path names a file on its owner's machine: live, it is never opened here.
        image->SetLive(true);
        if (m_imageProvider) m_imageProvider->AskResource(id, false);
        return;
    }
    if (IsUserDefinedID(id) && resource->GetType() == I_TResource::TImageStream && m_imageStreamProvider
        && !m_imageStreamProvider->HasResource(id)
        && static_cast<C_TResourceStream*>(resource)->GetOwner() != GetLocalUserID()) {
        resource->SetLive(true);
        m_imageStreamProvider->AskTexture(id);
    }
}

void C_TResourceManager::KeepPathInside(C_TResource* resource)
{
    if (!resource->IsFile()) return;
    auto* file = static_cast<C_TResourceLocalFile*>(resource);
    const QString path = file->GetPath();
    if (path.isEmpty()) return;
    const quint32 id = resource->GetID();
    if (ClimbsOut(path)) {
        TLOG_WARNING(QStringLiteral("C_TResourceManager::OnNewItem() > res ") + QString::number(id)
                     + QStringLiteral(" path leaves its folder, refused: ") + path);
        file->SetPath(QString());
        return;
    }
    if (resource->GetType() != I_TResource::TBitmap) return;
    switch (resource->GetLocation()) {
    case I_TResource::TPackage:
    case I_TResource::TLibraries:
    case I_TResource::TThemes:
    case I_TResource::TCache:
        // Resolved inside this client's own folders.
        return;
    case I_TResource::TLocal:
        // A file of whoever made the picture: only a shared one, kept live and never opened
        // here, may carry its path.
        if (IsUserDefinedID(id)) return;
        TLOG_WARNING(QStringLiteral("C_TResourceManager::OnNewItem() > res ") + QString::number(id)
                     + QStringLiteral(" is a local picture under an id that is not shared, path refused: ") + path);
        break;
    default:
        // Any other location takes the path as it stands.
        TLOG_WARNING(QStringLiteral("C_TResourceManager::OnNewItem() > res ") + QString::number(id)
                     + QStringLiteral(" is a picture at location ") + QString::number(resource->GetLocation())
                     + QStringLiteral(", path refused: ") + path);
        break;
    }
    file->SetPath(QString());
}

void C_TResourceManager::OnRemoveItem(I_TSynchItem* item)
{
    if (!item) return;
    const quint32 id = item->GetID();
    if (m_imageProvider) m_imageProvider->RemoveResource(id);
    if (m_imageStreamProvider) m_imageStreamProvider->RemoveResource(id);
    if (m_videoStreamProvider) m_videoStreamProvider->RemoveResource(id);
    m_pendingRequests.removeAll(id);
    // Deleted here, under the mutex, never through DeleteResource.
    C_TResource* resource = nullptr;
    {
        C_TMutexLocker lock(&m_mutex);
        resource = m_resources.take(id);
        if (resource) {
            m_userPictureStamps.remove(id);
            DeleteHeld(resource);
        }
    }
}

void C_TResourceManager::RequestResource(quint32 id)
{
    if (!m_imageProvider || m_pendingRequests.contains(id)) return;
    m_imageProvider->AskResource(id, true);
    m_pendingRequests.append(id);
}

bool C_TResourceManager::RequestFullResolution()
{
    TASSERT_GUI_THREAD();
    // Asking may change the map (a picture loaded from the provider): walk a copy of the ids.
    for (quint32 id : m_resources.keys()) {
        C_TResource* resource = m_resources.value(id, nullptr);
        if (!IsSharedLocalImage(id, resource)) continue;
        auto* image = static_cast<C_TResourceImage*>(resource);
        image->RequestData();
        if (image->IsPreview()) return false;
    }
    return true;
}

// ---- system, user and derived resources -----------------------------------------------------

bool C_TResourceManager::InitSystemResources()
{
    TASSERT_GUI_THREAD();
    // The package load is checked to come after this entry.
    TTRACE(QStringLiteral("C_TResourceManager::InitSystemResources"));
    if (m_atlas) m_atlas->Clear();
    // The manager is empty here (after Reset); providers left by an earlier start go.
    delete m_imageProvider;
    delete m_imageStreamProvider;
    delete m_videoStreamProvider;
    m_imageProvider = new C_TResourceImageProvider(this);
    m_imageStreamProvider = new C_TResourceStreamImageProvider();
    m_videoStreamProvider = new C_TResourceStreamVideoProvider();

    RegisterFontFiles();
    for (const S_TSystemFont& font : kSystemFonts) {
        const QString name = QString::fromLatin1(font.name);
        // A second start without a reset keeps the fonts it made.
        if (FindLocalID(name) && GetResourceByName(name)) continue;
        CreateResource(I_TResource::TText, I_TResource::TLocal, QString::fromLatin1(font.family), name, false, false,
                       font.points, 0);
    }
    for (quint32 id : {kPlaceholder, kPlaceholderLive}) {
        auto* placeholder = new C_TResourceImage(this, I_TResource::TLocal);
        placeholder->SetPath(kEmptyPath);
        placeholder->SetReducedCopies(true);
        placeholder->SetID(id);
        placeholder->LoadRessource();
        if (id == kPlaceholderLive) placeholder->SetLive(true);
        Insert(id, placeholder);
    }
    return true;
}

void C_TResourceManager::RegisterFontFiles()
{
    // The application's font database keeps what it was given for the whole process.
    static QSet<QString> registered;
    C_TMain* main = C_TMain::Get();
    C_TCustoResMgr* custo = main ? main->GetCustoManager() : nullptr;
    if (!custo) return;
    for (const char* file : kFontFiles) {
        const QString path = custo->GetPath(QString::fromLatin1(file));
        if (registered.contains(path) || !QFileInfo::exists(path)) continue;
        if (QFontDatabase::addApplicationFont(path) >= 0) registered.insert(path);
        else TLOG_WARNING(QStringLiteral("C_TResourceManager::InitSystemResources() > cannot register font ") + path);
    }
}

void C_TResourceManager::UpdateUserPicture(const C_OLKUser* user)
{
    TASSERT_GUI_THREAD();
    if (!user) return;
    const int slot = user->GetSlot();
    // Ids 10 + slot and 200 + slot are told apart only for real slots.
    if (slot < 0 || slot >= int(kMaxClient)) {
        TLOG_WARNING(QStringLiteral("C_TResourceManager::UpdateUserPicture() > user ")
                     + QString::number(user->GetID(), 16) + QStringLiteral(" has no slot (")
                     + QString::number(slot) + QStringLiteral(")"));
        return;
    }
    C_TMirelCache* cache = C_TMirelCache::GetInstance();
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!cache || !paths) return;
    const struct {
        QString key;
        quint32 id;
    } pictures[] = {{C_TMirelCache::UserKey(user->GetID()), kAvatarBase + quint32(slot)},
                    {C_TMirelCache::WebcamKey(user->GetID()), kWebcamBase + quint32(slot)}};
    for (const auto& picture : pictures) {
        if (cache->GetFileName(picture.key).isEmpty()) continue;
        const QString path = paths->GetUserDataFolder() + QStringLiteral("cache/") + C_TMirelCache::KeyToFileName(picture.key);
        const QFileInfo info(path);
        const S_TFileStamp stamp{info.size(), info.lastModified()};

        C_TMutexLocker lock(&m_mutex);
        C_TResource* current = m_resources.value(picture.id, nullptr);
        if (auto* file = dynamic_cast<C_TResourceLocalFile*>(current)) {
            // The cache keeps one file per key: a rewritten file is a new picture.
            if (file->GetFullPath() == path && m_userPictureStamps.value(picture.id) == stamp) continue;
        }
        if (current) {
            m_resources.remove(picture.id);
            DeleteHeld(current);
        }
        auto* image = new C_TResourceImage(this, I_TResource::TLocal);
        image->SetPath(path);
        image->SetID(picture.id);
        image->SetReducedCopies(true);
        image->LoadRessource();
        image->SetLive(true);
        image->SetChangeOnce();
        m_resources.insert(picture.id, image);
        m_userPictureStamps.insert(picture.id, stamp);
    }
}

quint32 C_TResourceManager::CreateLocalResourceFromImage(const QImage& image, const QString& name)
{
    TASSERT_GUI_THREAD();
    if (C_TResource* existing = GetResourceByName(name)) {
        if (C_TResourceImage* picture = AsImage(existing)) {
            picture->SetImage(image);
            return picture->GetID();
        }
        TLOG_ERROR(QStringLiteral("C_TResourceManager::CreateLocalResourceFromImage > name ") + name
                   + QStringLiteral(" is already a resource but not an image"));
        return 0;
    }
    const quint32 id = GetNewLocalID(name, true);
    if (id == 0) {
        TLOG_ERROR(QStringLiteral("C_TResourceManager::CreateLocalResourceFromImage > Invalid name id ") + name);
        return 0;
    }
    auto* picture = new C_TResourceImage(this, I_TResource::TLocal);
    picture->SetID(id);
    Insert(id, picture);
    picture->SetImage(image);
    return id;
}

quint32 C_TResourceManager::CreateSubResource(C_TResource* resource, int x, int y, int width, int height,
                                              const QString& name, int border1, int border2, int border3,
                                              int border4)
{
    TASSERT_GUI_THREAD();
    C_TResourceImage* source = AsImage(resource);
    if (!source) {
        TLOG_ERROR(QStringLiteral("C_TResourceManager::CreateSubResource() > invalid ressource type to create sub ressource"));
        return 0;
    }
    C_TResourceImage* picture = nullptr;
    if (C_TResourceImage* root = source->GetParent()) {
        // A sub-picture of a sub-picture shows the root at the sum of both offsets and
        // shares its texture; only a real colour makes a tinted root of its own.
        picture = new C_TResourceImage(this, root);
        picture->SetRect(x + source->GetX(), y + source->GetY(), width, height);
        if (source->GetColor().isValid()) picture->SetColor(source->GetColor(), true);
    } else {
        picture = new C_TResourceImage(this, source);
        picture->SetRect(x, y, width, height);
    }
    picture->SetBorders(border1, border2, border3, border4);
    quint32 id = 0;
    if (!name.isEmpty()) {
        id = GetNewLocalID(name, true);
        if (id == 0) {
            delete picture;
            return 0;
        }
    } else {
        id = NewItemID();
    }
    picture->SetID(id);
    Insert(id, picture);
    if (name.isEmpty()) PublishResource(picture, source, false);
    return id;
}

quint32 C_TResourceManager::CreateColoredResource(C_TResource* resource, const QString& name, const QColor& color,
                                                  bool overlay)
{
    TASSERT_GUI_THREAD();
    C_TResourceImage* source = AsImage(resource);
    if (!source) {
        TLOG_ERROR(QStringLiteral(
            "C_TResourceManager::CreateColoredResource() > invalid ressource type to create colored ressource"));
        return 0;
    }
    auto* picture = new C_TResourceImage(this, source);
    picture->SetColor(color, overlay);
    if (name.isEmpty()) {
        TLOG_ERROR(QStringLiteral("C_TResourceManager::CreateColoredResource() > only local resource can be colored"));
        delete picture;
        return 0;
    }
    const quint32 id = GetNewLocalID(name, true);
    if (id == 0) {
        delete picture;
        return 0;
    }
    picture->SetID(id);
    Insert(id, picture);
    return id;
}

quint32 C_TResourceManager::CreateQRCodeResource(const QString& text, int size)
{
    TASSERT_GUI_THREAD();
    // The library's settings: version 0 (the smallest that fits), 8-bit mode, no proportion,
    // case-sensitive, level L; white around black modules with a margin of one module.
    const QtQrCode code(text.toUtf8(), 0, QtQrCode::EncodeMode8Bit, 0, true, QtQrCode::ErrorCorrectionLevelL);
    const QtQrCodePainter painter(1.0, QBrush(Qt::white), QBrush(Qt::black));
    const QImage image = painter.ToImage(code, size);
    if (image.isNull()) return 0;
    return CreateLocalResourceFromImage(image, QStringLiteral("QRCODE#") + text);
}

quint32 C_TResourceManager::CreateSharedFile(const QString& path)
{
    TASSERT_GUI_THREAD();
    auto* file = new C_TResourceLocalFile(this, I_TResource::TLocal);
    file->SetPath(path);
    const quint32 id = NewItemID();
    file->SetID(id);
    Insert(id, file);
    if (m_imageProvider && !m_imageProvider->ShareFile(id, path)) {
        Lock();
        m_resources.remove(id);
        DeleteHeld(file);
        Unlock();
        return 0;
    }
    PublishResource(file, nullptr, false);
    return id;
}

quint32 C_TResourceManager::CreateSharedImageFromFiles(const QString& base, qint32 format, bool flag)
{
    TASSERT_GUI_THREAD();
    auto* image = new C_TResourceImage(this, I_TResource::TLocal);
    image->SetNoMask(true);
    const QString big = base + (format == 2 ? QStringLiteral("_b.png") : QStringLiteral("_b.jpg"));
    const QString small = base + QStringLiteral("_s.jpg");
    image->SetPath(big);
    const quint32 id = NewItemID();
    image->SetID(id);
    Insert(id, image);
    if (m_imageProvider) {
        quint32 width = 0;
        quint32 height = 0;
        m_imageProvider->GenerateTextureFromfiles(id, small, big, width, height, flag);
    }
    PublishResource(image, nullptr, false);
    return id;
}

quint32 C_TResourceManager::CreateSharedImageFromImage(const QImage& picture, bool flag)
{
    TASSERT_GUI_THREAD();
    auto* image = new C_TResourceImage(this, I_TResource::TLocal);
    const quint32 id = NewItemID();
    image->SetID(id);
    Insert(id, image);
    image->SetNoMask(true);
    if (m_imageProvider) {
        quint32 width = 0;
        quint32 height = 0;
        m_imageProvider->GenerateTextureFromImage(id, picture, width, height, flag);
    }
    PublishResource(image, nullptr, flag);
    return id;
}

void C_TResourceManager::ReleaseTexture(C_TTexture* texture, C_TBitMask* mask)
{
    // The release that reaches zero lists the object: it is listed once.
    if (texture && texture->Release() <= 0 && !m_deferredTextures.contains(texture)) m_deferredTextures.append(texture);
    if (mask && mask->Release() <= 0 && !m_deferredMasks.contains(mask)) m_deferredMasks.append(mask);
}

int C_TResourceManager::CountSavedPictures() const
{
    int count = 0;
    for (auto it = m_resources.constBegin(); it != m_resources.constEnd(); ++it)
        if (IsSharedLocalImage(it.key(), it.value())) ++count;
    return count;
}

void C_TResourceManager::SendSaveProgressTotal()
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    // Done -1: the message only announces the total.
    main->SendToGUI(TGuiMessage::CORE_PROGRESS, 1,
                    S_TGuiProgress(-1, kSaveProgressPerPicture * CountSavedPictures()).ToText());
}

// ---- dump -----------------------------------------------------------------------------------

void C_TResourceManager::Dump(quint32 id, QString& text) const
{
    const QString banner = QStringLiteral("\r\n\r\n") + QString(35, QLatin1Char('*')) + QStringLiteral("   RESOURCES DUMP    ")
                           + QString(35, QLatin1Char('*')) + QStringLiteral("\r\n");
    if (id == 0) {
        text += QStringLiteral("DUMP TResources All\r\n") + banner;
        for (auto it = m_resources.constBegin(); it != m_resources.constEnd(); ++it) {
            text += QStringLiteral("ID=") + QString::number(it.key()) + QLatin1Char(' ');
            it.value()->Dump(text);
            text += QStringLiteral("\r\n");
        }
    } else {
        text += QStringLiteral("DUMP TResources ID=") + QString::number(id) + banner;
        if (const C_TResource* resource = m_resources.value(id, nullptr)) {
            text += QStringLiteral("ID=") + QString::number(id) + QLatin1Char(' ');
            resource->Dump(text);
            text += QStringLiteral("\r\n");
        } else {
            text += QStringLiteral("Resource doesn't exists, resource_id=") + QString::number(id);
        }
    }
    text += QString(91, QLatin1Char('*')) + QStringLiteral("\r\n");
}
