#include "c_tresourceimageprovider.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresource.h"
#include "c_tresourceimage.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "c_tsynchcommonmanager.h"
#include "i_tmessageemitter.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_taskresourcedata.h"
#include "s_tasktexture.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_treceivetexture.h"
#include "s_tresourcedata.h"
#include "s_ttexturebuffer.h"
#include "tchannels.h"
#include "tlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// The types the provider takes from the emitter, in the order it subscribes.
constexpr quint16 kReceivedTypes[] = {S_TAskTexture::kType,        S_TReceiveTexture::kType,
                                      S_TTextureBuffer::kType,     S_TAskResourceData::kType,
                                      S_TNewResourceData::kType,   S_TResourceData::kType,
                                      S_TDeleteResourceData::kType, S_TAskUploadResourceData::kType};
constexpr int kMd5Bytes = 16;

quint64 NowMs()
{
    return quint64(C_TClock::MonotonicMs());
}

bool HighMemoryMode()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsHighMemoryMode();
}

QString Base36(quint32 id)
{
    return QString::number(id, 36);
}
}  // namespace

C_TResourceImageProvider::C_TResourceImageProvider(C_TResourceManager* manager) : m_manager(manager)
{
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get())
        for (quint16 type : kReceivedTypes) emitter->Subscribe(this, type);
    m_lastPreviewTime = NowMs();
    if (C_TMain* main = C_TMain::Get()) main->SetHighMemoryMode(false);
}

C_TResourceImageProvider::~C_TResourceImageProvider()
{
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
    m_uploads.clear();
    {
        C_TMutexLocker lock(&m_imageMutex);
        qDeleteAll(m_imageData);
        m_imageData.clear();
    }
    {
        C_TMutexLocker lock(&m_fileMutex);
        qDeleteAll(m_files);
        m_files.clear();
    }
    qDeleteAll(m_parts);
    m_parts.clear();
}

// ---- helpers --------------------------------------------------------------------------------

C_TResourceManager* C_TResourceImageProvider::Manager() const
{
    if (m_manager) return m_manager;
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}

C_TResourceImage* C_TResourceImageProvider::Bitmap(quint32 id) const
{
    if (id == C_TResourceManager::kPlaceholderLive) return nullptr;
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (!resource || resource->GetType() != I_TResource::TBitmap) return nullptr;
    return dynamic_cast<C_TResourceImage*>(resource);
}

bool C_TResourceImageProvider::Send(S_TMessage* message)
{
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* client = servers ? servers->GetSequencerClient(TChannel::kFile) : nullptr;
    return client && client->TSendMessage(message);
}

bool C_TResourceImageProvider::SendsOwnData(I_TPacketizer* entry, quint32 id) const
{
    if (!entry || entry->GetKind() != I_TPacketizer::kPacketizer) return false;
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    auto* file = resource && resource->IsFile() ? static_cast<C_TResourceLocalFile*>(resource) : nullptr;
    return file && file->GetOwner() == C_TSynchCommonManager::GetLocalUserID();
}

void C_TResourceImageProvider::Unlist(I_TPacketizer* entry)
{
    // Only packetizers are listed; a receiver never is.
    if (entry && entry->GetKind() == I_TPacketizer::kPacketizer) m_uploads.removeAll(static_cast<C_TResourcePacketizer*>(entry));
}

// ---- messages -------------------------------------------------------------------------------

void C_TResourceImageProvider::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    switch (message->GetType()) {
    case S_TTextureBuffer::kType:
        Ret_TextureBuffer(*static_cast<S_TTextureBuffer*>(message));
        break;
    case S_TAskTexture::kType: {
        const auto* ask = static_cast<S_TAskTexture*>(message);
        C_TResourceManager* manager = Manager();
        C_TResource* resource = manager ? manager->GetMappedResource(ask->m_resID) : nullptr;
        if (resource && resource->GetType() == I_TResource::TBitmap) GiveResource(ask->m_resID, ask->m_fullRes);
        break;
    }
    case S_TReceiveTexture::kType: {
        const quint32 id = static_cast<S_TReceiveTexture*>(message)->m_resID;
        C_TResourceManager* manager = Manager();
        C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
        if (resource && resource->GetType() == I_TResource::TBitmap) resource->SetInUse(false);
        break;
    }
    case S_TNewResourceData::kType:
        Ret_NewResourceData(*static_cast<S_TNewResourceData*>(message));
        break;
    case S_TAskResourceData::kType:
        Ret_AskFile(*static_cast<S_TAskResourceData*>(message));
        break;
    case S_TDeleteResourceData::kType:
        Ret_DeleteResourceData(*static_cast<S_TDeleteResourceData*>(message));
        break;
    case S_TResourceData::kType:
        Ret_ResourceData(*static_cast<S_TResourceData*>(message));
        break;
    case S_TAskUploadResourceData::kType:
        Ret_AskUploadResourceData(*static_cast<S_TAskUploadResourceData*>(message));
        break;
    default:
        break;
    }
}

bool C_TResourceImageProvider::AskResource(quint32 id, bool fullResolution)
{
    // The requests of the room are followed through this entry.
    TTRACE(QStringLiteral("C_TResourceImageProvider::AskResource(%1,%2)").arg(id).arg(C_TCallTrace::Bool(fullResolution)));
    C_TResourceManager* manager = Manager();
    if (!manager || !manager->IsLocalImage(id)) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::AskResource() invalid res to ask Id ") + QString::number(id));
        return false;
    }
    S_TAskTexture ask;
    ask.m_resID = id;
    ask.m_fullRes = fullResolution;
    return Send(&ask);
}

bool C_TResourceImageProvider::GiveResource(quint32 id, bool fullResolution)
{
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (!resource || resource->GetType() != I_TResource::TBitmap) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() no resource id ") + QString::number(id)
                   + QStringLiteral(" (null or not bitmap)"));
        return false;
    }
    if (!CanGiveResource(resource, fullResolution)) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() Don't have resource id ") + QString::number(id));
        return false;
    }
    if (fullResolution) {
        C_TMutexLocker lock(&m_imageMutex);
        I_TPacketizer* entry = m_imageData.value(id, nullptr);
        if (!entry)
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() Don't have resource id ") + QString::number(id));
        else if (entry->GetKind() == I_TPacketizer::kPacketizer)
            // Asked again during a pass, it is listed again: each request gets its packets.
            m_uploads.prepend(static_cast<C_TResourcePacketizer*>(entry));
        else
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() Don't own resource id ") + QString::number(id));
        return true;
    }
    {
        C_TMutexLocker lock(&m_imageMutex);
        I_TPacketizer* entry = m_imageData.value(id, nullptr);
        if (!entry) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() Don't have hd resource id ") + QString::number(id));
        } else if (entry->GetKind() == I_TPacketizer::kPacketizer) {
            const s_TPacketDescription description = entry->GetDescription();
            S_TNewResourceData announce;
            announce.m_resID = description.m_resID;
            announce.m_dataSize = description.m_dataSize;
            announce.m_md5 = description.m_md5;
            announce.m_type = quint8(s_TPacketDescription::kImageData);
            Send(&announce);
        } else {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GiveResource() Don't own hd resource id ") + QString::number(id));
        }
    }
    resource->SetInUse(true);
    S_TTextureBuffer preview;
    preview.m_buff = m_previews.value(id);
    preview.m_resID = id;
    preview.m_fullRes = false;
    Send(&preview);
    return true;
}

bool C_TResourceImageProvider::CanGiveResource(const C_TResource* resource, bool fullResolution) const
{
    if (!resource) return false;
    const quint32 id = resource->GetID();
    if (!fullResolution) return m_previews.contains(id);
    {
        C_TMutexLocker lock(&m_imageMutex);
        if (I_TPacketizer* entry = m_imageData.value(id, nullptr)) return entry->IsValid();
    }
    if (!HighMemoryMode() || resource->GetType() != I_TResource::TBitmap) return false;
    auto* image = const_cast<C_TResourceImage*>(dynamic_cast<const C_TResourceImage*>(resource));
    if (!image || image->GetOwner() != C_TSynchCommonManager::GetLocalUserID()) return false;
    C_TTexture* texture = image->GetPixmap();
    return texture && !image->IsPreview();
}

void C_TResourceImageProvider::Ret_TextureBuffer(const S_TTextureBuffer& m)
{
    if (m.m_fullRes) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_TextureBuffer() Full res texture not managed anymore - must transfert by packet"));
        return;
    }
    bool own = false;
    {
        C_TMutexLocker lock(&m_imageMutex);
        own = SendsOwnData(m_imageData.value(m.m_resID, nullptr), m.m_resID);
    }
    if (own) {
        // The preview this client made and gives is never replaced by whatever comes back.
        TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_TextureBuffer() owner of res ") + QString::number(m.m_resID)
                     + QStringLiteral(" - ignored"));
        return;
    }
    m_previews.insert(m.m_resID, m.m_buff);
    if (C_TResourceImage* image = Bitmap(m.m_resID)) image->LoadFromData(m.m_buff, false);
    m_lastPreviewTime = NowMs();
}

void C_TResourceImageProvider::Ret_NewResourceData(const S_TNewResourceData& m)
{
    const quint32 id = m.m_resID;
    if (m.m_type != s_TPacketDescription::kImageData && m.m_type != s_TPacketDescription::kSharedFile) return;
    if (m.m_dataSize == 0 || m.m_md5.size() != kMd5Bytes) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData() invalid description ") + QString::number(id));
        return;
    }
    bool own = false;
    if (m.m_type == s_TPacketDescription::kSharedFile) {
        C_TMutexLocker lock(&m_fileMutex);
        own = SendsOwnData(m_files.value(id, nullptr), id);
    } else {
        C_TMutexLocker lock(&m_imageMutex);
        own = SendsOwnData(m_imageData.value(id, nullptr), id);
    }
    if (own) {
        TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData() owner of res ") + QString::number(id)
                     + QStringLiteral(" - ignored"));
        return;
    }
    if (m.m_type == s_TPacketDescription::kSharedFile) {
        Ret_NewSharedFileData(m);
        return;
    }

    s_TPacketDescription description;
    description.m_md5 = m.m_md5;
    description.m_dataSize = m.m_dataSize;
    description.m_resID = id;
    description.m_type = s_TPacketDescription::kImageData;
    QString cachePath;
    {
        C_TMutexLocker lock(&m_imageMutex);
        if (I_TPacketizer* old = m_imageData.take(id)) {
            TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData already have this texture ")
                         + QString::number(id));
            Unlist(old);
            delete old;
        }
        if (!m_downloadFolder.isEmpty()) {
            const QString path = GetCachedFilePath(m_downloadFolder, id, m.m_md5);
            const QFileInfo cached(path);
            if (cached.isFile() && cached.size() != qint64(m.m_dataSize)) {
                // A short file from a crash or a full disk is not this picture's data.
                TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData() bad cache file ") + path);
                QFile::remove(path);
            }
            if (QFileInfo(path).isFile()) {
                m_imageData.insert(id, new C_TResourcePacketizer(description, path));
                cachePath = path;
            } else {
                RemoveCachedFiles(m_downloadFolder, id);
            }
        }
        if (cachePath.isEmpty()) {
            const bool inMemory = !HighMemoryMode() && m.m_dataSize < kInMemoryLimit;
            m_imageData.insert(id, new C_TResourceUnPacketizer(description, inMemory));
        }
    }
    if (cachePath.isEmpty()) return;
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (resource && resource->IsFile()) {
        static_cast<C_TResourceLocalFile*>(resource)->SetPath(cachePath);
        resource->SetLocation(I_TResource::TLocal);
    }
}

void C_TResourceImageProvider::Ret_ResourceData(const S_TResourceData& m)
{
    const quint32 id = m.m_resID;
    I_TPacketizer* entry = nullptr;
    bool sharedFile = false;
    {
        C_TMutexLocker images(&m_imageMutex);
        C_TMutexLocker files(&m_fileMutex);
        const auto image = m_imageData.constFind(id);
        if (image != m_imageData.constEnd()) {
            entry = image.value();
        } else {
            const auto file = m_files.constFind(id);
            if (file == m_files.constEnd()) {
                TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() Unknown res ") + QString::number(id));
                return;
            }
            entry = file.value();
            sharedFile = true;
        }
    }
    if (!entry) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() packetizer NULL"));
        return;
    }
    if (entry->GetKind() != I_TPacketizer::kUnPacketizer) {
        TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() already owner of res ") + QString::number(id));
        return;
    }
    auto* receiver = static_cast<C_TResourceUnPacketizer*>(entry);
    // Packets after completion would only be refused again: the data is already whole.
    const bool wasValid = receiver->HasData() && receiver->IsValid();
    if (wasValid) return;
    receiver->AddPacket(&m);
    if (sharedFile) OnSharedFilePacket(id, entry);
    if (!receiver->IsValid()) return;
    TLOG1(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() res ") + QString::number(id)
          + QStringLiteral(" download complete."));
    C_TResourceManager* manager = Manager();
    C_TResource* resource = manager ? manager->GetMappedResource(id) : nullptr;
    if (!resource) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() resource NULL"));
        return;
    }
    if (resource->GetType() == I_TResource::TBitmap) {
        auto* image = dynamic_cast<C_TResourceImage*>(resource);
        if (!image) return;
        if (!m_downloadFolder.isEmpty()) {
            const s_TPacketDescription description = entry->GetDescription();
            const QString path = GetCachedFilePath(m_downloadFolder, description.m_resID, description.m_md5);
            if (receiver->SaveToFile(path)) {
                image->SetPath(path);
                image->SetLocation(I_TResource::TLocal);
                TLOG1(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() > res ") + QString::number(id)
                      + QStringLiteral(" is now ") + path);
            } else {
                TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() cannot write ") + path);
            }
        }
        if (image->IsSeen()) return;
        if (id != C_TResourceManager::kPlaceholderLive) image->LoadFromData(entry->GetData(), true);
        return;
    }
    if (resource->GetType() == I_TResource::TFile && sharedFile) OnSharedFileComplete(id, entry, resource);
}

void C_TResourceImageProvider::RequestMissingData()
{
    const quint64 now = NowMs();
    if (now < m_lastPreviewTime) {
        // A clock that went back (a new clock source): the period starts again.
        m_lastPreviewTime = now;
        return;
    }
    if (now - m_lastPreviewTime <= quint64(kMissingDataPeriodMs)) return;
    m_lastPreviewTime = now;
    if (HighMemoryMode()) return;
    quint32 missing = 0;
    {
        C_TMutexLocker lock(&m_imageMutex);
        if (m_previews.size() == m_imageData.size()) return;
        for (auto it = m_previews.constBegin(); it != m_previews.constEnd(); ++it) {
            if (!m_imageData.contains(it.key())) {
                missing = it.key();
                break;
            }
        }
    }
    if (missing == 0) return;
    if (C_TResourceManager* manager = Manager()) manager->RequestResource(missing);
}

void C_TResourceImageProvider::Update()
{
    UpdateUpload();
    RequestMissingData();
}

// ---- textures -------------------------------------------------------------------------------

void C_TResourceImageProvider::LoadFullTexture(quint32 id)
{
    // The pictures' switch to their full data is followed through this entry.
    TTRACE(QStringLiteral("C_TResourceImageProvider::LoadFullTexture(%1)").arg(id));
    C_TResourceImage* image = Bitmap(id);
    if (!image) return;
    QByteArray data;
    {
        C_TMutexLocker lock(&m_imageMutex);
        I_TPacketizer* entry = m_imageData.value(id, nullptr);
        if (!entry) return;
        data = entry->GetData();
    }
    // The picture may call back here (its data object): outside the mutex.
    image->LoadFromData(data, true);
}

void C_TResourceImageProvider::LoadPreviewTexture(quint32 id)
{
    if (C_TResourceImage* image = Bitmap(id)) image->LoadFromData(m_previews.value(id), false);
}

bool C_TResourceImageProvider::HasResource(quint32 id) const
{
    C_TMutexLocker lock(&m_imageMutex);
    return m_imageData.contains(id) || m_previews.contains(id);
}

int C_TResourceImageProvider::GetResourceCount() const
{
    return m_previews.size();
}

void C_TResourceImageProvider::RemoveImageData(quint32 id)
{
    // The textures' unloading is followed through this entry.
    TTRACE(QStringLiteral("C_TResourceImageProvider::RemoveImageData(%1)").arg(id));
    C_TMutexLocker lock(&m_imageMutex);
    I_TPacketizer* entry = m_imageData.take(id);
    if (!entry) return;
    // Only registered data was counted; received data never was.
    if (entry->GetKind() == I_TPacketizer::kPacketizer && entry->IsInMemory()) {
        const quint64 size = entry->GetDescription().m_dataSize;
        m_loadedBytes = m_loadedBytes > size ? m_loadedBytes - size : 0;
    }
    Unlist(entry);
    delete entry;
}

void C_TResourceImageProvider::RemoveResource(quint32 id)
{
    // The removal hook of the manager is followed through this entry.
    TTRACE(QStringLiteral("C_TResourceImageProvider::RemoveResource(%1)").arg(id));
    RemoveImageData(id);
    C_TMutexLocker lock(&m_imageMutex);
    m_previews.remove(id);
}

// ---- cache folder ---------------------------------------------------------------------------

void C_TResourceImageProvider::SetDownloadFolder(const QString& folder)
{
    m_downloadFolder = folder;
}

QString C_TResourceImageProvider::GetCachedFilePath(const QString& folder, quint32 id, const QByteArray& md5)
{
    return folder + Base36(id) + QLatin1Char('#') + QString::fromLatin1(md5.toHex());
}

void C_TResourceImageProvider::RemoveCachedFiles(const QString& folder, quint32 id)
{
    if (folder.isEmpty()) return;
    const QString prefix = Base36(id) + QLatin1Char('#');
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(prefix)) dir.remove(name);
}

void C_TResourceImageProvider::PurgeCachedFiles(const QString& folder, const QList<quint32>& ids)
{
    if (folder.isEmpty()) return;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden)) {
        const int mark = name.indexOf(QLatin1Char('#'));
        if (mark < 1) continue;
        bool ok = false;
        const quint64 number = name.left(mark).toULongLong(&ok, 36);
        const quint32 id = ok && number <= 0xFFFFFFFFull ? quint32(number) : 0;
        if (!ids.contains(id)) dir.remove(name);
    }
}

void C_TResourceImageProvider::CleanCacheFolder()
{
    if (m_downloadFolder.isEmpty()) return;
    QList<quint32> ids;
    {
        C_TMutexLocker lock(&m_imageMutex);
        ids = m_imageData.keys();
    }
    PurgeCachedFiles(m_downloadFolder, ids);
}
