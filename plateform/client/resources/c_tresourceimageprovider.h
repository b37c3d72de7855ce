#pragma once
#include "c_tmutex.h"
#include "i_resourcecontentprovider.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

class C_TResource;
class C_TResourcePacketizer;
class I_TPacketizer;
class S_TAskResourceData;
class S_TAskUploadResourceData;
class S_TDeleteResourceData;
class S_TMessage;
class S_TNewResourceData;
struct s_TPacketDescription;

// The content provider of the pictures and shared files. Shared files are real: announced
// with ShareFile, downloaded, paused, resumed, cancelled and removed through the operations
// behind "Sharedfile", their packets sent by the upload scheduler (UpdateUpload, run by
// Update) at the file channel's rate, and a finished download saved in the day's export
// folder. ReceiveMessage dispatches only the shared-file messages (160 type 1, 161, 162, 163,
// 164), to which it subscribes at the message emitter. The picture half is a stand-in until pictures travel
// between users: it holds the
// previews tests put in m_previews (through the probe of tests/support), which HasResource
// and GetResourceCount read. AskResource and GiveResource record their call and answer
// false (nothing was sent); LoadFullTexture, LoadPreviewTexture and RemoveImageData record
// theirs; RemoveResource records its call and drops the preview. CanGiveResource answers
// whether the provider holds the pictures' complete data to give, false for previews: false
// unless a test put the data there as its arrival would. GenerateTextureFromfiles records its call, reports the file's size read from
// its header (nothing is decoded) and keeps an empty preview for the id, so that the
// owner's own picture resolves to itself; a missing file is its ERROR line and false.
// SetDownloadFolder keeps the folder; CheckMemory and CleanCacheFolder do nothing.
// Threads: the GUI thread; m_imageMutex and m_fileMutex guard the two tables, taken in that
// order when both are needed.
class C_TResourceImageProvider : public I_ResourceContentProvider
{
public:
    Q_DISABLE_COPY(C_TResourceImageProvider)
    C_TResourceImageProvider();
    ~C_TResourceImageProvider() override;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 1; }
    void CheckMemory() override;
    void CleanCacheFolder() override;
    // True when the id has a preview (or image data).
    bool HasResource(quint32 id) const override;
    void RemoveResource(quint32 id) override;
    // The number of previews held.
    int GetResourceCount() const override;

    // The step of every core tick.
    void Update();

    // ---- requests
    bool AskResource(quint32 id, bool fullResolution);
    bool GiveResource(quint32 id, bool fullResolution);
    bool CanGiveResource(const C_TResource* resource, bool fullResolution) const;
    void LoadFullTexture(quint32 id);
    void LoadPreviewTexture(quint32 id);
    void RemoveImageData(quint32 id);
    // Registers a local picture from its file pair; false when the file does not exist.
    bool GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath, quint32& width,
                                  quint32& height, bool fullResolution);

    // ---- the previews table
    bool HasPreview(quint32 id) const { return m_previews.contains(id); }
    QByteArray GetPreview(quint32 id) const { return m_previews.value(id); }

    // The folder (ending with "/") where the session's received pictures go.
    void SetDownloadFolder(const QString& folder);
    QString GetDownloadFolder() const { return m_downloadFolder; }

    // ---- shared files
    // Reads the file's size and MD5 and announces it to the room; false when it cannot be
    // read, is empty or is 4 GiB or more (a u32 size cannot describe it).
    bool ShareFile(quint32 id, const QString& path);
    // The operations behind the script class "Sharedfile". The three download operations
    // answer whether their message was handed over; the owner, an unknown id and a complete
    // download are refused with their line.
    bool DownloadFile(quint32 id);
    bool PauseDownloadFile(quint32 id);
    bool CancelDownloadFile(quint32 id);
    // True at the owner, and at a receiver once the data is complete and its MD5 matched.
    bool HaveFile(quint32 id);
    // Only the owner removes a file: the room is told, the id forgotten.
    void RemoveFile(quint32 id);
    // The described data size; 0 for an unknown id.
    quint32 GetResourceSize(quint32 id);

private:
    // Tests set a picture's preview as its arrival would; the stand-in provider has no arrival yet.
    friend class C_TResourceImageProviderProbe;

    // ---- shared files
    // Tests hold transfers made from descriptions and read the scheduler's lists.
    friend class C_TSharedFileProbe;
    void Ret_AskFile(const S_TAskResourceData& m);
    void Ret_DeleteResourceData(const S_TDeleteResourceData& m);
    void Ret_AskUploadResourceData(const S_TAskUploadResourceData& m);
    // The announcement of a shared file (type 1), once its sender was checked.
    void Ret_NewSharedFileData(const S_TNewResourceData& m);
    // A packet of a shared file was stored: progress.
    void OnSharedFilePacket(quint32 id, I_TPacketizer* entry);
    // A shared file's data is complete: its copy in the day's export folder.
    void OnSharedFileComplete(quint32 id, I_TPacketizer* entry, C_TResource* resource);
    // The common check of the three download operations; name is the operation's.
    bool CanDownloadFile(quint32 id, const QString& name);
    // Takes the object out of m_uploads (every occurrence) and deletes it; a sender's ranges
    // in m_parts go with it.
    void DropTransfer(I_TPacketizer* entry);
    // NEW_RESOURCE_DATA of a shared file (type 1) with the description.
    static bool AnnounceSharedFile(const s_TPacketDescription& description);
    static bool SendOnFileChannel(S_TMessage* message);
    // Posts a shared-file event (38 to 42) with the id in m_fileId.
    static void PostFileEvent(int type, quint32 id, qint32 value = 0, qint32 value2 = 0);
    // Byte counts as events carry them: bytes, or KiB when the data size is 2^31 or more.
    static qint32 EventBytes(qint64 bytes, quint32 dataSize);

    // ---- upload scheduler
    // One step: as many passes over m_uploads as the file channel's rate allows.
    void UpdateUpload();

    QMap<quint32, QByteArray> m_previews;  // id -> preview bytes
    bool m_holdsComplete = false;          // the pictures' complete data arrived
    // Lock order: m_imageMutex, then m_fileMutex.
    mutable C_TMutex m_imageMutex;
    mutable C_TMutex m_fileMutex;
    QMap<quint32, I_TPacketizer*> m_imageData TGUARDED_BY(m_imageMutex);  // owned
    QMap<quint32, I_TPacketizer*> m_files TGUARDED_BY(m_fileMutex);       // owned
    // Shared files whose export copy is written for the present receiving object.
    QSet<quint32> m_savedFiles TGUARDED_BY(m_fileMutex);
    // Not owned: the objects of m_imageData, m_files or m_parts. GUI thread only.
    QList<C_TResourcePacketizer*> m_uploads;
    QList<C_TResourcePacketizer*> m_parts;  // owned; ranges asked again, until sent
    quint64 m_loadedBytes = 0;
    quint64 m_lastPreviewTime = 0;
    quint64 m_lastUploadTime = 0;  // 0 before the first step
    QString m_downloadFolder;
};
