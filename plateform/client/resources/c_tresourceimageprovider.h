#pragma once
#include "c_tmutex.h"
#include "i_resourcecontentprovider.h"
#include "tthreadannotations.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

class C_TResource;
class C_TResourceImage;
class C_TResourceManager;
class C_TResourcePacketizer;
class I_TPacketizer;
class S_TAskResourceData;
class S_TMessage;
class S_TAskUploadResourceData;
class S_TDeleteResourceData;
class S_TNewResourceData;
class S_TResourceData;
class S_TTextureBuffer;
struct s_TPacketDescription;

// The content provider of the pictures and shared files: it moves a shared picture's
// quarter-size preview (TEXTURE_BUFFER) and its full data (NEW_RESOURCE_DATA, then packets
// of RESOURCE_DATA) between the users of a table over the file channel (4), keeps finished
// data in the session's cache folder (the id in base 36, "#", the MD5 in hexadecimal),
// registers this user's own pictures and watches the memory their data takes. Shared files
// are announced with ShareFile, downloaded, paused, resumed, cancelled and removed through the
// operations behind "Sharedfile", their packets sent by the upload scheduler (UpdateUpload,
// run by Update) at the file channel's rate, and a finished download saved in the day's
// export folder.
//
// Threads: GUI thread. m_imageMutex guards the picture data and m_fileMutex the shared files;
// where both are needed the image mutex is taken first. Calls into the pictures (which may
// come back here) are never made while m_imageMutex is held.
class C_TResourceImageProvider : public I_ResourceContentProvider
{
public:
    Q_DISABLE_COPY(C_TResourceImageProvider)
    // Received data of at least this size is collected in a temporary file.
    static constexpr quint32 kInMemoryLimit = 10485760;
    // A new check for pictures shown only by their preview after this long without a preview.
    static constexpr qint64 kMissingDataPeriodMs = 15000;
    // Pictures read from files count at most this many pixels a side.
    static constexpr int kMaxSide = 4096;
    // Full data made from a picture with alpha stays PNG up to this many bytes.
    static constexpr int kMaxPngBytes = 2097152;
    // The preview's JPG quality.
    static constexpr int kPreviewQuality = 8;

    // The manager whose resources it serves; the controller's when none is given.
    explicit C_TResourceImageProvider(C_TResourceManager* manager = nullptr);
    ~C_TResourceImageProvider() override;

    // ---- I_ResourceContentProvider
    void ReceiveMessage(S_TMessage* message) override;
    int GetKind() const override { return 1; }
    // The memory check with no picture spared.
    void CheckMemory() override;
    void CleanCacheFolder() override;
    // True when the id has image data or a preview.
    bool HasResource(quint32 id) const override;
    void RemoveResource(quint32 id) override;
    // The number of previews held.
    int GetResourceCount() const override;

    // The step of every core tick: uploads, then the check for missing data.
    void Update();

    // ---- requests
    bool AskResource(quint32 id, bool fullResolution);
    bool GiveResource(quint32 id, bool fullResolution);
    bool CanGiveResource(const C_TResource* resource, bool fullResolution) const;
    void LoadFullTexture(quint32 id);
    void LoadPreviewTexture(quint32 id);
    void RemoveImageData(quint32 id);

    // ---- registration of this user's pictures
    bool GenerateTextureFromfiles(quint32 id, const QString& previewPath, const QString& filePath, quint32& width,
                                  quint32& height, bool fullResolution);
    bool GenerateTextureFromImage(quint32 id, const QImage& image, quint32& width, quint32& height,
                                  bool fullResolution);
    // Enters high-memory mode when the registered data passes the controller's budget in a
    // meeting; the spared picture keeps its texture.
    void CheckMemory(quint32 spare);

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

    // ---- cache folder
    static QString GetCachedFilePath(const QString& folder, quint32 id, const QByteArray& md5);
    static void RemoveCachedFiles(const QString& folder, quint32 id);
    static void PurgeCachedFiles(const QString& folder, const QList<quint32>& ids);

private:
    void Ret_TextureBuffer(const S_TTextureBuffer& m);
    void Ret_NewResourceData(const S_TNewResourceData& m);
    void Ret_ResourceData(const S_TResourceData& m);
    void RequestMissingData();
    // An announcement of data that this client sends itself (an echo, or anyone's): the
    // owner's packetizer must survive it.
    bool SendsOwnData(I_TPacketizer* entry, quint32 id) const;
    // Takes an entry that leaves its table out of the upload list.
    void Unlist(I_TPacketizer* entry);
    // Replaces the id's data object (under m_imageMutex) and counts the new bytes.
    void HoldImageData(quint32 id, C_TResourcePacketizer* entry, quint64 bytes);
    // A copy of the file at the cache path, written aside and renamed; true when it is there.
    bool CopyToCache(const QString& source, const QString& path);
    C_TResourceManager* Manager() const;
    // The bitmap under the id, the live placeholder aside; null otherwise.
    C_TResourceImage* Bitmap(quint32 id) const;
    static bool Send(S_TMessage* message);
    static QByteArray EncodePreview(const QImage& picture, int width, int height);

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

    // Tests read the transfer objects and the counted bytes.
    friend class C_TResourceImageProviderProbe;

    QMap<quint32, QByteArray> m_previews;                          // id -> preview bytes
    QMap<quint32, I_TPacketizer*> m_imageData TGUARDED_BY(m_imageMutex);  // owned
    QMap<quint32, I_TPacketizer*> m_files TGUARDED_BY(m_fileMutex);       // owned
    // Shared files whose export copy is written for the present receiving object.
    QSet<quint32> m_savedFiles TGUARDED_BY(m_fileMutex);
    QList<C_TResourcePacketizer*> m_uploads;  // not owned: entries of the tables or m_parts
    QList<C_TResourcePacketizer*> m_parts;    // owned
    quint64 m_loadedBytes = 0;
    quint64 m_lastPreviewTime = 0;  // monotonic ms
    quint64 m_lastUploadTime = 0;   // monotonic ms; 0 before the first upload step
    QString m_downloadFolder;
    C_TResourceManager* m_manager = nullptr;  // not owned
    mutable C_TMutex m_imageMutex;
    mutable C_TMutex m_fileMutex;
};
