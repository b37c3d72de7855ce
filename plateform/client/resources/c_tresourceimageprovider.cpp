/*
 * Routes the shared files' messages to their handlers and keeps the table of picture previews. The
 * constructor subscribes to five message types and ReceiveMessage dispatches on the type: four go
 * straight to one handler, while a data packet is added to its entry of m_files and, once that
 * entry is valid, leads to the completion step. On the picture side GenerateTextureFromfiles fills
 * m_previews, RemoveResource drops an id, and HasResource and GetResourceCount read the table. The
 * message emitter has to exist before the provider is built, since a null one is passed over and
 * the subscription is not tried again here.
 */
#include "c_tresourceimageprovider.h"

#include "c_tcalltrace.h"
#include "c_tmain.h"
#include "c_tmutexlocker.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "i_tmessageemitter.h"
#include "i_tunpacketizer.h"
#include "s_taskresourcedata.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_tresourcedata.h"
#include "tlog.h"

#include <QFileInfo>
#include <QImageReader>

C_TResourceImageProvider::C_TResourceImageProvider()
{
    // The shared files' messages reach the provider from the room server's file channel.
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) {
        emitter->Subscribe(this, S_TAskResourceData::kType);
        emitter->Subscribe(this, S_TNewResourceData::kType);
        emitter->Subscribe(this, S_TResourceData::kType);
        emitter->Subscribe(this, S_TDeleteResourceData::kType);
        emitter->Subscribe(this, S_TAskUploadResourceData::kType);
    }
}

C_TResourceImageProvider::~C_TResourceImageProvider()
{
    // Unsubscribed first, so that no message is dispatched here while the tables are being
    // deleted.
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
    // The list owns nothing: its pointers belong to m_parts and the two tables, so it is emptied
    // before they are deleted.
    m_uploads.clear();
    qDeleteAll(m_parts);
    // Both lockers are locals of the body: they unlock at its end, before the mutex members
    // themselves are destroyed.
    C_TMutexLocker images(&m_imageMutex);
    qDeleteAll(m_imageData);
    C_TMutexLocker files(&m_fileMutex);
    qDeleteAll(m_files);
}

// Only the shared files' messages: the pictures' arrive with their transfer.
void C_TResourceImageProvider::ReceiveMessage(S_TMessage* message)
{
    if (!message) return;
    switch (message->GetType()) {
    case S_TNewResourceData::kType:
        // Announcements of another type than 1 are ignored. The cast may give null, so m is tested
        // before m_type is read.
        if (auto* m = dynamic_cast<S_TNewResourceData*>(message); m && m->m_type == 1) Ret_NewSharedFileData(*m);
        break;
    case S_TAskResourceData::kType:
        if (auto* m = dynamic_cast<S_TAskResourceData*>(message)) Ret_AskFile(*m);
        break;
    case S_TDeleteResourceData::kType:
        if (auto* m = dynamic_cast<S_TDeleteResourceData*>(message)) Ret_DeleteResourceData(*m);
        break;
    case S_TAskUploadResourceData::kType:
        if (auto* m = dynamic_cast<S_TAskUploadResourceData*>(message)) Ret_AskUploadResourceData(*m);
        break;
    case S_TResourceData::kType: {
        auto* m = dynamic_cast<S_TResourceData*>(message);
        if (!m) break;
        const quint32 id = m->m_resID;
        I_TPacketizer* entry = nullptr;
        {
            // The lock covers the lookup only. It ends with this block, so the packet is stored
            // and the handlers run without m_fileMutex. The entry is used after that, which relies
            // on entries being deleted on the GUI thread alone.
            C_TMutexLocker lock(&m_fileMutex);
            if (!m_files.contains(id)) {
                TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() Unknown res ") + QString::number(id));
                // Leaves the whole switch; the locker unlocks on the way out.
                break;
            }
            entry = m_files.value(id);
        }
        // Only a receiving entry takes packets. One of another kind means this user already has
        // the file, so the packet is dropped. The test is also what makes the static_cast below
        // valid.
        if (!entry || entry->GetKind() != I_TPacketizer::kUnPacketizer) {
            TLOG_WARNING(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() already owner of res ") + QString::number(id));
            break;
        }
        static_cast<I_TUnPacketizer*>(entry)->AddPacket(m);
        // Called for the last packet too, thus before the completion step.
        OnSharedFilePacket(id, entry);
        if (!entry->IsValid()) break;
        TLOG1(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() res ") + QString::number(id)
              + QStringLiteral(" download complete."));
        C_TMain* main = C_TMain::Get();
        C_TResourceManager* resources = main ? main->GetResourceManager() : nullptr;
        // A missing main object or manager ends in the same null, and the same ERROR line, as an
        // id that is not mapped.
        C_TResource* resource = resources ? resources->GetMappedResource(id) : nullptr;
        if (!resource) {
            TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::Ret_ResourceData() resource NULL"));
            break;
        }
        if (resource->GetType() == I_TResource::TFile) OnSharedFileComplete(id, entry, resource);
        break;
    }
    default:
        break;
    }
}

void C_TResourceImageProvider::CheckMemory() {}

void C_TResourceImageProvider::CleanCacheFolder()
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::CleanCacheFolder"));
}

void C_TResourceImageProvider::Update()
{
    UpdateUpload();
}

bool C_TResourceImageProvider::HasResource(quint32 id) const
{
    return m_previews.contains(id);
}

int C_TResourceImageProvider::GetResourceCount() const
{
    return m_previews.size();
}

void C_TResourceImageProvider::RemoveResource(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::RemoveResource(%1)").arg(id));
    m_previews.remove(id);
}

bool C_TResourceImageProvider::AskResource(quint32 id, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::AskResource(%1,%2)").arg(id).arg(C_TCallTrace::Bool(fullResolution)));
    return false;
}

bool C_TResourceImageProvider::GiveResource(quint32 id, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::GiveResource(%1,%2)").arg(id).arg(C_TCallTrace::Bool(fullResolution)));
    return false;
}

// The resource is not looked at: the answer depends on the resolution and m_holdsComplete,
// whichever picture is asked about.
bool C_TResourceImageProvider::CanGiveResource(const C_TResource*, bool fullResolution) const
{
    // Previews are given by their owner only, which the stand-in never is.
    return fullResolution && m_holdsComplete;
}

void C_TResourceImageProvider::LoadFullTexture(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::LoadFullTexture(%1)").arg(id));
}

void C_TResourceImageProvider::LoadPreviewTexture(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::LoadPreviewTexture(%1)").arg(id));
}

void C_TResourceImageProvider::RemoveImageData(quint32 id)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::RemoveImageData(%1)").arg(id));
}

bool C_TResourceImageProvider::GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath,
                                                        quint32& width, quint32& height, bool fullResolution)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles(%1,%2,%3,%4)")
                 .arg(id)
                 .arg(previewPath, filePath, C_TCallTrace::Bool(fullResolution)));
    // Also refuses a folder. On this path width, height and m_previews stay as they were.
    if (!QFileInfo(filePath).isFile()) {
        TLOG_ERROR(QStringLiteral("C_TResourceImageProvider::GenerateTextureFromfiles() : ") + filePath
                   + QStringLiteral(" does not exist"));
        return false;
    }
    // The header's size: nothing is decoded.
    const QSize size = QImageReader(filePath).size();
    // An unreadable header gives an invalid QSize with sides of -1, which a plain cast would turn
    // into 4294967295. Both sizes become 0 instead, and the id is still registered.
    width = size.isValid() ? quint32(size.width()) : 0;
    height = size.isValid() ? quint32(size.height()) : 0;
    // An empty preview: the owner's own picture resolves to itself.
    m_previews.insert(id, QByteArray());
    return true;
}

void C_TResourceImageProvider::SetDownloadFolder(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TResourceImageProvider::SetDownloadFolder(%1)").arg(folder));
    m_downloadFolder = folder;
}
