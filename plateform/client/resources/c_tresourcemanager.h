#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_tresourcemanager.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class C_TResource;
class C_TResourceImageProvider;
class C_TResourceStreamVideoProvider;
class I_ResourceContentProvider;

// The local resources and resource packets. The body is a stand-in until resources are
// built: in the program there are no resources (a resource asked for is not found) and no
// content providers, a save check always allows saving, a release and the system resources
// always succeed, and its calls are traced.
class C_TResourceManager : public I_TResourceManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TResourceManager)
    C_TResourceManager();
    ~C_TResourceManager() override;

    // Empty: there are no resources.
    QByteArray Clone() override;
    // Not traced: the save checks ask it. True.
    bool CanSaveResources() override;
    // Records "C_TResourceManager::ReleaseAllResources"; answers true.
    bool ReleaseAllResources() override;
    // Traces "C_TResourceManager::ProcessPendingItems(<true|false>)".
    void ProcessPendingItems(bool check = false) override;

    // ---- the running package
    // The root under which the running package's resources are looked up.
    void SetPackagePath(const QString& path) { m_packagePath = path; }
    QString GetPackagePath() const { return m_packagePath; }
    // Lets the content providers check their memory: there are none.
    void CheckMemory() {}
    // The content provider of a resource kind: pictures (TImage) and video streams
    // (TStream); null for the other kinds.
    I_ResourceContentProvider* GetProvider(int kind) const;
    C_TResourceImageProvider* GetImageProvider() const { return m_imageProvider.get(); }
    C_TResourceStreamVideoProvider* GetVideoStreamProvider() const { return m_videoProvider.get(); }
    // Refreshes the pictures (avatar, webcam) of a user; traced.
    void UpdateUserPicture(quint64 userId);
    // Empties the manager: every resource is gone afterwards. True.
    bool Reset() override;
    // Makes the content providers and the system resources again before a package loads;
    // traces "C_TResourceManager::InitSystemResources" and answers true.
    bool InitSystemResources();

    // ---- the synchronised manager's slots
    I_TSerialize* Clone() const override { return nullptr; }
    // A new synchronised resource (kind 1, value 1), owned by the caller.
    I_TSynchItem* NewItem() override;

    // ---- resources by id and name
    // Null for an id without a resource.
    C_TResource* GetResource(quint32 id) const;
    C_TResource* GetResourceByName(const QString& name) const;
    // Records "C_TResourceManager::DeleteResource(<id>)"; the id has no resource afterwards.
    void DeleteResource(quint32 id);
    // A shared id whose resource is a local bitmap flagged for sharing.
    bool IsLocalImage(quint32 id) const;

    // Item file.
    // Reads the resource file of a save folder. The stand-in reads nothing: it records
    // "C_TResourceManager::Load(<folder>)" and answers false.
    bool Load(const QString& folder) override;
    // The new 24-bit checksum recorded for an old 16-bit resource checksum while an old
    // resource file was read; 0, with the "unknown CRC16" warning, for one not recorded.
    // The stand-in reads no old file, so it records none.
    quint32 GetMigratedLocalID(quint16 oldChecksum) const;

private:
    friend class C_TResourceManagerProbe;
    QHash<quint16, quint32> m_migratedChecksums;  // old 16-bit checksum -> new 24-bit one

    // The resources in memory, not owned: none in the program.
    QList<C_TResource*> Resources() const;

    QSet<quint32> m_deleted;                // ids deleted since; their resources are gone
    QSet<const C_TResource*> m_dropped;     // gone with a reset
    QString m_packagePath;
    std::unique_ptr<C_TResourceImageProvider> m_imageProvider;
    std::unique_ptr<C_TResourceStreamVideoProvider> m_videoProvider;
};
