#pragma once
#include "c_tmutexlocker.h"
#include "c_tsynchcommonmanager.h"
#include "i_tresourcemanager.h"

#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QString>

class C_OLKUser;
class C_TBitMask;
class C_TResource;
class C_TResourceAtlas;
class C_TResourceImageProvider;
class C_TResourceStreamImageProvider;
class C_TResourceStreamVideoProvider;
class C_TTexture;
class I_ResourceContentProvider;

// Owns every resource of the running table: gives ids (the shared blocks, the system range,
// 406008603 + the CRC-24 of a local name), creates resources by kind and location, finds and
// deletes them, keeps the three content providers, publishes its resources to the room and
// turns the arriving synchronised forms into resource objects.
//
// An arriving picture of another user is kept live (its path names a file on that user's
// machine) and its preview is asked for; this user's own picture coming back is registered
// again only from its cache copy. A shared file the image provider refuses leaves no resource.
//
// Threads: GUI thread, except Lock/GetResource/Unlock from media threads around stream
// updates. Insertions and removals take the mutex; GUI-thread lookups do not. A lookup that
// misses on another thread moves no id counter (they belong to the GUI thread).
class C_TResourceManager : public I_TResourceManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TResourceManager)
    static constexpr quint32 kPlaceholder = 1;      // a missing system id
    static constexpr quint32 kPlaceholderLive = 2;  // a shared picture without its preview
    static constexpr quint32 kFirstSharedID = 1024;
    static constexpr quint32 kAvatarBase = 10;      // + user slot
    static constexpr quint32 kWebcamBase = 200;     // + user slot
    static constexpr int kSaveProgressPerPicture = 20;  // each saved picture's share of the save progress

    C_TResourceManager();
    // Reset, then the members.
    ~C_TResourceManager() override;

    // ---- overrides of the synchronised manager
    // A new manager marked as a clone holding a copy of every resource under the same id;
    // owned by the caller. A clone never sends messages.
    C_TResourceManager* Clone() const override;
    // The synchronised form; WARNING when there is none.
    I_TSynchItem* GetItem(quint32 id) override;
    void ProcessPendingItems(bool flush = false) override;
    // A new empty synchronised form (kind 1, location 1), owned by the caller.
    I_TSynchItem* NewItem() override;
    void Clear() override;
    // The resource file "res.nolu" of a save folder (a folder string ends with a separator):
    // the shared pictures from files, each beside its copy in the folder. Save answers false,
    // leaving the old file whole, when the file cannot be written; it also runs on a clone off
    // the GUI thread. Load answers false when the file cannot be read; it takes a picture only
    // from a file inside the folder, copies it to a generated name, registers and publishes it.
    bool Save(const QString& folder) override;
    bool Load(const QString& folder) override;
    // The providers' memory checks.
    virtual void CheckMemory();
    // A synchronised form arrived: it becomes a resource object.
    void OnNewItem(I_TSynchItem* item) override;
    bool Reset() override;
    // A form left: the providers forget the id and the resource goes.
    void OnRemoveItem(I_TSynchItem* item) override;

    // ---- I_TResourceManager
    bool InitSystemResources() override;
    quint32 CreateResource(qint32 kind, qint32 location, const QString& path, const QString& name, bool a, bool b,
                           qint32 c, qint32 d) override;
    quint32 CreateSharedFile(const QString& path) override;
    quint32 CreateSharedImageFromFiles(const QString& base, qint32 format, bool flag) override;
    quint32 CreateLocalResourceFromImage(const QImage& image, const QString& name) override;
    quint32 CreateSharedImageFromImage(const QImage& image, bool flag) override;
    quint32 CreateSubResource(C_TResource* resource, int x, int y, int width, int height, const QString& name,
                              int border1, int border2, int border3, int border4) override;
    quint32 CreateColoredResource(C_TResource* resource, const QString& name, const QColor& color,
                                  bool overlay) override;
    quint32 CreateQRCodeResource(const QString& text, int size) override;
    bool DeleteResource(quint32 id) override;
    C_TResource* GetResource(quint32 id) override;
    bool HasResource(quint32 id) const override;
    // The resource the map holds under the id, placeholders aside: null when it holds none.
    C_TResource* GetMappedResource(quint32 id) const;
    C_TResource* GetResourceByName(const QString& name) const override;
    QList<quint32> GetResourceIDs() const override;
    int GetResourceCount() const override;
    bool RequestFullResolution() override;
    qint32 GetType(quint32 id) const override;
    qint32 GetLocation(quint32 id) const override;
    void SetPackagePath(const QString& path) override;
    void Dump(quint32 id, QString& text) const override;
    I_ResourceContentProvider* GetProvider(int kind) const override;
    void Lock() override TACQUIRE(m_mutex);
    void Unlock() override TRELEASE(m_mutex);
    QString GetPackagePath() const override;
    QString GetLibrariesPath() const override;
    QString GetThemePath() const override;

    // ---- own slots
    // 406008603 + the CRC-24 of the name, registered; the bare CRC-24 without registering;
    // 0 for a name or CRC-24 already registered.
    virtual quint32 GetNewLocalID(const QString& name, bool reg);
    // The id of a registered name (whether or not a resource holds it), else 0.
    virtual quint32 FindLocalID(const QString& name) const;
    // Registers the resource's form and announces it (ASK_ADD_RES); the parent's id goes in
    // the form of a sub-resource. The id, or 0.
    virtual quint32 PublishResource(C_TResource* resource, C_TResource* parent, bool give);

    // ---- not virtual
    // A shared id whose resource is a file-based TBitmap at TLocal.
    bool IsLocalImage(quint32 id) const;
    // The CRC-24 recorded for an old CRC-16 name checksum; 0 with an ERROR line when none.
    quint32 GetMigratedLocalID(quint16 oldChecksum) const;
    // Asks once for a picture's full data.
    void RequestResource(quint32 id);
    // One reference fewer on each given; at zero the object waits for the next flush.
    void ReleaseTexture(C_TTexture* texture, C_TBitMask* mask);
    // The avatar (10 + slot) and webcam picture (200 + slot) of a room user from the disk
    // cache; nothing for a null user.
    void UpdateUserPicture(const C_OLKUser* user);
    // GUI message 74 with the count of pictures a save writes.
    void SendSaveProgressTotal();
    bool IsClone() const { return m_clone; }

    // The providers by class; null before InitSystemResources and after Reset.
    C_TResourceImageProvider* GetImageProvider() const { return m_imageProvider; }
    C_TResourceStreamImageProvider* GetImageStreamProvider() const { return m_imageStreamProvider; }
    C_TResourceStreamVideoProvider* GetVideoStreamProvider() const { return m_videoStreamProvider; }

private:
    // Tests set the checksums an old resource file would record and read the deferred uploads.
    friend class C_TResourceManagerProbe;

    // A user picture's file as it was when loaded: the cache rewrites a key's file in place.
    struct S_TFileStamp
    {
        qint64 size = -1;
        QDateTime modified;
        bool operator==(const S_TFileStamp& other) const { return size == other.size && modified == other.modified; }
    };

    // A shared id holding a file-based TBitmap at TLocal.
    static bool IsSharedLocalImage(quint32 id, const C_TResource* resource);
    // Channel 0 reports the session in a table.
    static bool SessionInTable();
    // The map changes under the mutex; an entry that was there is replaced (and deleted).
    void Insert(quint32 id, C_TResource* resource);
    // Deletes a resource that has left the map, with the sub-pictures of it that are still
    // there. The caller holds the mutex.
    void DeleteHeld(C_TResource* resource);
    // Frees the deferred textures and masks nobody took again; the others stay listed when
    // keepTaken, else they leave the lists.
    void FreeDeferred(bool keepTaken);
    // An arriving form's path stays inside this client's folders (see OnNewItem).
    void KeepPathInside(C_TResource* resource);
    void RegisterFontFiles();
    // The pictures Save writes: shared local images.
    int CountSavedPictures() const;

    // Owned; every entry holds a resource. Written under m_mutex (media threads read it
    // under the mutex); GUI-thread lookups take no lock.
    QMap<quint32, C_TResource*> m_resources;
    C_TResourceImageProvider* m_imageProvider = nullptr;              // owned
    C_TResourceStreamImageProvider* m_imageStreamProvider = nullptr;  // owned
    C_TResourceStreamVideoProvider* m_videoStreamProvider = nullptr;  // owned
    C_TResourceAtlas* m_atlas = nullptr;  // owned; none without an OpenGL switch
    QList<C_TTexture*> m_deferredTextures;
    QList<C_TBitMask*> m_deferredMasks;
    QMap<quint32, QString> m_names;      // CRC-24 -> registered name
    QHash<QString, quint32> m_nameIds;   // registered name -> CRC-24 (the registry read backwards)
    QMap<quint16, quint32> m_migration;  // CRC-16 -> CRC-24, the first name wins
    QHash<quint32, S_TFileStamp> m_userPictureStamps;  // avatar and webcam ids -> their file at load
    QList<quint32> m_pendingRequests;
    QString m_packagePath;
    bool m_clone = false;
    // Not recursive: what holds it (Clear, OnRemoveItem, UpdateUserPicture) deletes directly
    // and never calls DeleteResource or Lock.
    C_TMutex m_mutex;
};
