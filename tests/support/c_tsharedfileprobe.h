#pragma once
// What tests reach of the image provider's shared files and upload scheduler: transfers held
// as a test makes them (a sender from a description, a sender with a probed source), the
// scheduler's step and its lists.
#include "c_tmutexlocker.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcepacketizer.h"

#include <QList>

class C_TSharedFileProbe
{
public:
    // Holds the object as the id's shared file (owned by the provider from then on).
    static void HoldFile(C_TResourceImageProvider& provider, quint32 id, I_TPacketizer* entry)
    {
        C_TMutexLocker lock(&provider.m_fileMutex);
        delete provider.m_files.take(id);
        provider.m_files.insert(id, entry);
    }
    // Holds the object as the id's picture data (owned by the provider from then on).
    static void HoldImageData(C_TResourceImageProvider& provider, quint32 id, I_TPacketizer* entry)
    {
        C_TMutexLocker lock(&provider.m_imageMutex);
        delete provider.m_imageData.take(id);
        provider.m_imageData.insert(id, entry);
    }
    static I_TPacketizer* File(C_TResourceImageProvider& provider, quint32 id)
    {
        C_TMutexLocker lock(&provider.m_fileMutex);
        return provider.m_files.value(id, nullptr);
    }
    static bool HoldsFile(C_TResourceImageProvider& provider, quint32 id)
    {
        C_TMutexLocker lock(&provider.m_fileMutex);
        return provider.m_files.contains(id);
    }
    // Lists a sender at the end of the uploads, as a request does.
    static void List(C_TResourceImageProvider& provider, C_TResourcePacketizer* sender) { provider.m_uploads.append(sender); }
    // Forgets the listed senders (not deleted: a test's own senders go with the test).
    static void ClearUploads(C_TResourceImageProvider& provider) { provider.m_uploads.clear(); }
    // A held object as the table driver lists it.
    struct S_TEntry
    {
        quint32 m_id = 0;
        int m_kind = 0;
        int m_state = 0;
        bool m_inMemory = false;
    };
    static QList<S_TEntry> ImageDataEntries(C_TResourceImageProvider& provider)
    {
        C_TMutexLocker lock(&provider.m_imageMutex);
        QList<S_TEntry> out;
        for (auto it = provider.m_imageData.cbegin(); it != provider.m_imageData.cend(); ++it)
            out << S_TEntry{it.key(), it.value()->GetKind(), it.value()->GetState(), it.value()->IsInMemory()};
        return out;
    }
    static QList<quint32> FileIds(C_TResourceImageProvider& provider)
    {
        C_TMutexLocker lock(&provider.m_fileMutex);
        return provider.m_files.keys();
    }
    static QList<C_TResourcePacketizer*> Uploads(const C_TResourceImageProvider& provider) { return provider.m_uploads; }
    static QList<C_TResourcePacketizer*> Parts(const C_TResourceImageProvider& provider) { return provider.m_parts; }
    static void UpdateUpload(C_TResourceImageProvider& provider) { provider.UpdateUpload(); }
    static void Receive(C_TResourceImageProvider& provider, S_TMessage& message) { provider.ReceiveMessage(&message); }
};
