// The shared files of C_TResourceImageProvider: announcement, the download operations behind
// "Sharedfile", the owner's answers to the room's requests, progress and the saved copy.
#include "c_tresourceimageprovider.h"

#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tpathmanager.h"
#include "c_tresource.h"
#include "c_tresourcelocalfile.h"
#include "c_tresourcepacketizer.h"
#include "c_tresourceunpacketizer.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_taskresourcedata.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_tupdatetransfertresourcestatus.h"
#include "tchannels.h"
#include "tevent.h"
#include "tfileutils.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QFileInfo>

namespace SharedFiles {
// DELETE_RESOURCE_DATA causes.
constexpr quint8 kCauseRemoved = 0;
constexpr quint8 kCauseChanged = 1;
// UPDATE_TRANSFERT_RESOURCE_STATUS statuses.
constexpr quint8 kStatusCancel = 0;
constexpr quint8 kStatusPause = 1;
constexpr quint8 kStatusResume = 2;
// Transfer type of a shared file (s_TPacketDescription, NEW_RESOURCE_DATA).
constexpr quint32 kTypeSharedFile = 1;
// A u32 size describes files below this.
constexpr qint64 kMaxSharedSize = qint64(1) << 32;
// From this data size on, events carry KiB: a script's int32 would not hold the bytes.
constexpr qint64 kKiBEventsFrom = qint64(1) << 31;
// The MD5 of an announcement is this long.
constexpr int kMd5Size = 16;

QString Id(quint32 id)
{
    return QString::number(id);
}

// The base name and extension of the saved copy: the resource id in decimal when the
// resource's file name is unusable (none, empty, "." or "..").
void CopyName(C_TResource* resource, quint32 id, QString& base, QString& extension)
{
    auto* file = resource && resource->IsFile() ? static_cast<C_TResourceLocalFile*>(resource) : nullptr;
    const QString fullPath = file ? file->GetFullPath() : QString();
    const QString name = GetFileName(fullPath);
    base = GetFileBaseName(name);
    extension = GetFileExtension(name);
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) {
        base = Id(id);
        extension.clear();
    } else if (base.isEmpty() || base == QStringLiteral(".") || base == QStringLiteral("..")) {
        base = Id(id);
    }
}
}  // namespace SharedFiles

bool C_TResourceImageProvider::SendOnFileChannel(S_TMessage* message)
{
    I_TServersManager* servers = I_TServersManager::Get();
    I_TSequencerClient* channel = servers ? servers->GetSequencerClient(TChannel::kFile) : nullptr;
    return channel && channel->TSendMessage(message);
}

bool C_TResourceImageProvider::AnnounceSharedFile(const s_TPacketDescription& description)
{
    S_TNewResourceData announce;
    announce.m_resID = description.m_resID;
    announce.m_dataSize = description.m_dataSize;
    announce.m_type = quint8(SharedFiles::kTypeSharedFile);
    announce.m_md5 = description.m_md5;
    return SendOnFileChannel(&announce);
}

void C_TResourceImageProvider::PostFileEvent(int type, quint32 id, qint32 value, qint32 value2)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(type);
    event.m_fileId = id;
    event.m_value = value;
    event.m_value2 = value2;
    events->PostEvent(event);
}

qint32 C_TResourceImageProvider::EventBytes(qint64 bytes, quint32 dataSize)
{
    if (qint64(dataSize) >= SharedFiles::kKiBEventsFrom) return qint32(bytes / 1024);
    return qint32(bytes);
}

void C_TResourceImageProvider::DropTransfer(I_TPacketizer* entry)
{
    if (!entry) return;
    if (entry->GetKind() == I_TPacketizer::kPacketizer) {
        m_uploads.removeAll(static_cast<C_TResourcePacketizer*>(entry));
        // The ranges asked of that file would go on reading a file that is no longer shared.
        const quint32 id = entry->GetDescription().m_resID;
        for (auto it = m_parts.begin(); it != m_parts.end();) {
            if ((*it)->GetDescription().m_resID != id) {
                ++it;
                continue;
            }
            m_uploads.removeAll(*it);
            delete *it;
            it = m_parts.erase(it);
        }
    }
    delete entry;
}

bool C_TResourceImageProvider::ShareFile(quint32 id, const QString& path)
{
    // Checked before the packetizer hashes the whole file.
    const QFileInfo info(path);
    if (info.isFile() && info.size() >= SharedFiles::kMaxSharedSize) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::ShareFile() file too big ") + path);
        return false;
    }
    auto* sender = new C_TResourcePacketizer(id, SharedFiles::kTypeSharedFile, path);
    if (sender->GetState() != I_TPacketizer::kReady) {
        delete sender;
        return false;
    }
    // Empty data is never transferred.
    if (sender->GetDescription().m_dataSize == 0) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::ShareFile() empty file ") + path);
        delete sender;
        return false;
    }
    {
        C_TMutexLocker lock(&m_fileMutex);
        DropTransfer(m_files.take(id));
        m_savedFiles.remove(id);
        m_files.insert(id, sender);
    }
    AnnounceSharedFile(sender->GetDescription());
    return true;
}

void C_TResourceImageProvider::Ret_NewSharedFileData(const S_TNewResourceData& m)
{
    const quint32 id = m.m_resID;
    if (m.m_dataSize == 0 || m.m_md5.size() != SharedFiles::kMd5Size) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData() invalid description ")
                   + SharedFiles::Id(id));
        return;
    }
    s_TPacketDescription description;
    description.m_md5 = m.m_md5;
    description.m_dataSize = m.m_dataSize;
    description.m_resID = id;
    description.m_type = m.m_type;
    bool reset = false;
    {
        C_TMutexLocker lock(&m_fileMutex);
        I_TPacketizer* held = m_files.value(id, nullptr);
        // This client sends that file: an echo or another user's claim must not destroy it.
        if (held && held->GetKind() == I_TPacketizer::kPacketizer) {
            TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData() owner of res ")
                         + SharedFiles::Id(id) + QStringLiteral(" - ignored"));
            return;
        }
        if (m_files.contains(id)) {
            TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_NewResourceData already have this file ")
                         + SharedFiles::Id(id) + QStringLiteral(" Reset info"));
            DropTransfer(m_files.take(id));
            m_savedFiles.remove(id);
            reset = true;
        }
        // Nothing is asked: the download starts when a script asks for it.
        m_files.insert(id, new C_TResourceUnPacketizer(description, false));
    }
    if (reset) PostFileEvent(TScriptEvent::OnReset, id, EventBytes(m.m_dataSize, m.m_dataSize));
}

bool C_TResourceImageProvider::CanDownloadFile(quint32 id, const QString& name)
{
    const QString head = QStringLiteral("C_TResourceImageProvider::") + name;
    C_TMutexLocker lock(&m_fileMutex);
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd()) {
        TLOG_ERROR(head + QStringLiteral(" unknown shared file ") + SharedFiles::Id(id));
        return false;
    }
    I_TPacketizer* entry = found.value();
    const QString at = head + QLatin1Char('(') + SharedFiles::Id(id) + QLatin1Char(')');
    if (!entry) {
        TLOG_ERROR(at + QStringLiteral(" packetizer NULL"));
        m_files.remove(id);
        return false;
    }
    if (entry->GetKind() == I_TPacketizer::kPacketizer) {
        TLOG_WARNING(at + QStringLiteral(" user is owner of the file."));
        return false;
    }
    if (entry->IsValid()) {
        TLOG1(at + QStringLiteral(" file already downloaded."));
        return false;
    }
    return true;
}

bool C_TResourceImageProvider::DownloadFile(quint32 id)
{
    if (!CanDownloadFile(id, QStringLiteral("DownloadFile"))) return false;
    bool started = false;
    {
        C_TMutexLocker lock(&m_fileMutex);
        auto* receiver = dynamic_cast<I_TUnPacketizer*>(m_files.value(id, nullptr));
        started = receiver && receiver->HasData();
    }
    const QString at = QStringLiteral("C_TResourceImageProvider::DownloadFile(") + SharedFiles::Id(id) + QLatin1Char(')');
    if (!started) {
        TLOG1(at + QStringLiteral(" start download."));
        S_TAskResourceData ask;
        ask.m_resID = id;
        return SendOnFileChannel(&ask);
    }
    TLOG1(at + QStringLiteral(" resume download."));
    S_TUpdateTransfertResourceStatus status;
    status.m_resID = id;
    status.m_status = SharedFiles::kStatusResume;
    return SendOnFileChannel(&status);
}

bool C_TResourceImageProvider::PauseDownloadFile(quint32 id)
{
    if (!CanDownloadFile(id, QStringLiteral("PauseDownloadFile"))) return false;
    TLOG1(QStringLiteral("C_TResourceImageProvider::PauseDownloadFile(") + SharedFiles::Id(id)
          + QStringLiteral(") pause download."));
    S_TUpdateTransfertResourceStatus status;
    status.m_resID = id;
    status.m_status = SharedFiles::kStatusPause;
    return SendOnFileChannel(&status);
}

bool C_TResourceImageProvider::CancelDownloadFile(quint32 id)
{
    if (!CanDownloadFile(id, QStringLiteral("CancelDownloadFile"))) return false;
    TLOG1(QStringLiteral("C_TResourceImageProvider::CancelDownloadFile(") + SharedFiles::Id(id)
          + QStringLiteral(") cancel download."));
    // The packets stay: a later start resumes.
    S_TUpdateTransfertResourceStatus status;
    status.m_resID = id;
    status.m_status = SharedFiles::kStatusCancel;
    return SendOnFileChannel(&status);
}

bool C_TResourceImageProvider::HaveFile(quint32 id)
{
    C_TMutexLocker lock(&m_fileMutex);
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd()) return false;
    if (!found.value()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::HaveFile(") + SharedFiles::Id(id)
                   + QStringLiteral(") packetizer NULL"));
        m_files.remove(id);
        return false;
    }
    return found.value()->IsValid();
}

quint32 C_TResourceImageProvider::GetResourceSize(quint32 id)
{
    C_TMutexLocker lock(&m_fileMutex);
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GetResourceSize() unknown shared file ") + SharedFiles::Id(id));
        return 0;
    }
    return found.value() ? found.value()->GetDescription().m_dataSize : 0;
}

void C_TResourceImageProvider::RemoveFile(quint32 id)
{
    {
        C_TMutexLocker lock(&m_fileMutex);
        const auto found = m_files.constFind(id);
        if (found == m_files.constEnd()) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::RemoveFile() Don't have resource id ") + SharedFiles::Id(id));
            return;
        }
        if (!found.value() || found.value()->GetKind() != I_TPacketizer::kPacketizer) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::RemoveFile() Don't own resource id ") + SharedFiles::Id(id));
            return;
        }
        TLOG1(QStringLiteral("C_TResourceImageProvider::RemoveFile() Remove by user ") + SharedFiles::Id(id));
        S_TDeleteResourceData removed;
        removed.m_resID = id;
        removed.m_cause = SharedFiles::kCauseRemoved;
        SendOnFileChannel(&removed);
        DropTransfer(m_files.take(id));
    }
    PostFileEvent(TScriptEvent::OnRemoved, id);
}

void C_TResourceImageProvider::Ret_AskFile(const S_TAskResourceData& m)
{
    const quint32 id = m.m_resID;
    C_TMutexLocker lock(&m_fileMutex);
    const auto found = m_files.constFind(id);
    if (found == m_files.constEnd()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_AskFile() unknown shared file ") + SharedFiles::Id(id));
        return;
    }
    if (!found.value() || found.value()->GetKind() != I_TPacketizer::kPacketizer) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_AskFile() Don't own resource id ") + SharedFiles::Id(id));
        return;
    }
    auto* sender = static_cast<C_TResourcePacketizer*>(found.value());
    if (!m_uploads.contains(sender)) m_uploads.append(sender);
}

void C_TResourceImageProvider::Ret_AskUploadResourceData(const S_TAskUploadResourceData& m)
{
    const quint32 id = m.m_resID;
    bool removed = false;
    {
        C_TMutexLocker lock(&m_fileMutex);
        const auto found = m_files.constFind(id);
        if (found == m_files.constEnd()) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_AskUploadResourceData() Unknown file ") + SharedFiles::Id(id));
            return;
        }
        if (!found.value() || found.value()->GetKind() != I_TPacketizer::kPacketizer) {
            TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_AskUploadResourceData() not owner of file ")
                         + SharedFiles::Id(id));
            return;
        }
        auto* sender = static_cast<C_TResourcePacketizer*>(found.value());
        // The range reads its packets as the scheduler hands them out: nothing is read here.
        std::unique_ptr<C_TResourcePacketizer> part = sender->CreatePacketsFor(m.m_offset, m.m_nbPacket);
        if (sender->GetState() == I_TPacketizer::kReady) {
            // An empty range has nothing to send.
            if (part && part->GetPacketCount() > 0) {
                m_uploads.append(part.get());
                m_parts.append(part.release());
            }
            return;
        }
        part.reset();
        m_uploads.removeAll(sender);
        const bool changed = sender->GetState() == I_TPacketizer::kCorrupt;
        S_TDeleteResourceData failed;
        failed.m_resID = id;
        failed.m_cause = changed ? SharedFiles::kCauseChanged : SharedFiles::kCauseRemoved;
        SendOnFileChannel(&failed);
        if (changed) {
            sender->Reset();
            AnnounceSharedFile(sender->GetDescription());
        } else {
            DropTransfer(m_files.take(id));
            removed = true;
        }
    }
    if (removed) PostFileEvent(TScriptEvent::OnRemoved, id);
}

void C_TResourceImageProvider::Ret_DeleteResourceData(const S_TDeleteResourceData& m)
{
    const quint32 id = m.m_resID;
    if (m.m_cause == SharedFiles::kCauseRemoved) {
        PostFileEvent(TScriptEvent::OnRemoved, id);
        C_TMutexLocker lock(&m_fileMutex);
        // A copy already saved in the export folder stays.
        if (m_files.contains(id)) DropTransfer(m_files.take(id));
        m_savedFiles.remove(id);
        return;
    }
    if (m.m_cause != SharedFiles::kCauseChanged) return;
    quint32 size = 0;
    {
        C_TMutexLocker lock(&m_fileMutex);
        I_TPacketizer* held = m_files.value(id, nullptr);
        if (!held || held->GetKind() != I_TPacketizer::kPacketizer) return;
        auto* sender = static_cast<C_TResourcePacketizer*>(held);
        sender->Reset();
        AnnounceSharedFile(sender->GetDescription());
        size = sender->GetDescription().m_dataSize;
    }
    PostFileEvent(TScriptEvent::OnReset, id, EventBytes(size, size));
}

void C_TResourceImageProvider::OnSharedFilePacket(quint32 id, I_TPacketizer* entry)
{
    if (!entry) return;
    const quint32 size = entry->GetDescription().m_dataSize;
    PostFileEvent(TScriptEvent::OnDownload, id, EventBytes(entry->GetProgressBytes(), size), EventBytes(size, size));
}

void C_TResourceImageProvider::OnSharedFileComplete(quint32 id, I_TPacketizer* entry, C_TResource* resource)
{
    auto* receiver = dynamic_cast<C_TResourceUnPacketizer*>(entry);
    if (!receiver || !resource || resource->GetType() != I_TResource::TFile) return;
    {
        // A packet sent again after completion leaves the data whole: one copy is enough.
        C_TMutexLocker lock(&m_fileMutex);
        if (m_files.value(id, nullptr) != entry || m_savedFiles.contains(id)) return;
    }
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString folder = paths ? paths->GetExportFolder() : QString();
    QString base;
    QString extension;
    SharedFiles::CopyName(resource, id, base, extension);
    QString path = folder + base + extension;
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder + base + QLatin1Char('_') + QString::number(n) + extension;
    // Written whole under a temporary name, then renamed: never a partial file under the
    // final name, and no completion for a copy that is not there.
    if (folder.isEmpty() || !CreatePath(folder) || !receiver->SaveToFile(path)) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() cannot write ") + path);
        return;
    }
    {
        C_TMutexLocker lock(&m_fileMutex);
        m_savedFiles.insert(id);
    }
    PostFileEvent(TScriptEvent::DownloadComplete, id);
}
