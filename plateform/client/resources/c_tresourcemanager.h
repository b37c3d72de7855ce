#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_tresourcemanager.h"

#include <QMap>
#include <QString>

class C_TResource;

// The local resources and resource packets. The body is a stand-in until resources are
// built: saving is always allowed, and the resources are what tests put in memory (owned).
class C_TResourceManager : public I_TResourceManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TResourceManager)
    C_TResourceManager() = default;
    ~C_TResourceManager() override;

    // Empty: there are no resources.
    QByteArray Clone() override;
    bool CanSaveResources() override { return m_canSave; }
    // Records "C_TResourceManager::ReleaseAllResources"; answers m_releaseAnswer.
    bool ReleaseAllResources() override;
    bool Load(const QString& folder) override { return C_TSynchCommonManager::Load(folder); }
    void ProcessPendingItems(bool check = false) override { C_TSynchCommonManager::ProcessPendingItems(check); }

    // ---- the synchronised manager's slots
    I_TSerialize* Clone() const override { return nullptr; }
    // A plain synchronised item stands for the synchronised resource.
    I_TSynchItem* NewItem() override;

    // ---- resources by id and name
    // Null for an id without a resource.
    C_TResource* GetResource(quint32 id) const { return m_resources.value(id); }
    C_TResource* GetResourceByName(const QString& name) const;
    // Deletes the resource; records "C_TResourceManager::DeleteResource(<id>)".
    void DeleteResource(quint32 id);
    // A shared id whose resource is a local bitmap flagged for sharing.
    bool IsLocalImage(quint32 id) const;
    // Tests: takes the resource (replacing one of the same id).
    void AddResource(C_TResource* resource);

    // Tests: the save check's answer.
    bool m_canSave = true;
    bool m_releaseAnswer = true;

private:
    QMap<quint32, C_TResource*> m_resources;  // owned
};
