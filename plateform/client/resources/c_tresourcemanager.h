#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_tresourcemanager.h"

#include <QList>
#include <QSet>
#include <QString>

class C_TResource;

// The local resources and resource packets. The body is a stand-in until resources are
// built: in the program there are no resources (a resource asked for is not found), a save
// check always allows saving, a release always succeeds, and its calls are traced.
class C_TResourceManager : public I_TResourceManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TResourceManager)
    C_TResourceManager() = default;
    ~C_TResourceManager() override;

    // Empty: there are no resources.
    QByteArray Clone() override;
    // Not traced: the save checks ask it. True.
    bool CanSaveResources() override;
    // Records "C_TResourceManager::ReleaseAllResources"; answers true.
    bool ReleaseAllResources() override;
    bool Load(const QString& folder) override { return C_TSynchCommonManager::Load(folder); }
    void ProcessPendingItems(bool check = false) override { C_TSynchCommonManager::ProcessPendingItems(check); }

    // ---- the synchronised manager's slots
    I_TSerialize* Clone() const override { return nullptr; }
    // A plain synchronised item stands for the synchronised resource.
    I_TSynchItem* NewItem() override;

    // ---- resources by id and name
    // Null for an id without a resource.
    C_TResource* GetResource(quint32 id) const;
    C_TResource* GetResourceByName(const QString& name) const;
    // Records "C_TResourceManager::DeleteResource(<id>)"; the id has no resource afterwards.
    void DeleteResource(quint32 id);
    // A shared id whose resource is a local bitmap flagged for sharing.
    bool IsLocalImage(quint32 id) const;

private:
    // The resources in memory, not owned: none in the program.
    QList<C_TResource*> Resources() const;

    QSet<quint32> m_deleted;  // ids deleted since; their resources are gone
};
