#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_titemmanager.h"
#include <QtGlobal>

class C_TDropfile;
class C_TItem;
class C_TResourceManager;

// The item manager. The body is a stand-in until the item manager is built: the base's
// live and detached items and ids, new items bound to it, no-op hooks, an empty save, and
// its destruction and save recorded in the call trace.
class C_TItemManager : public I_TItemManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TItemManager)
    // Neither is owned.
    C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops);
    ~C_TItemManager() override;

    // Empty: the item file comes with the item manager.
    QByteArray GetSaveData(const QByteArray& resourceData) override;
    bool Load(const QString& folder) override { return C_TSynchCommonManager::Load(folder); }
    void ProcessPendingItems(bool check = false) override { C_TSynchCommonManager::ProcessPendingItems(check); }

    I_TSerialize* Clone() const override { return nullptr; }
    // A table item of id 0 bound to this manager, owned by the caller.
    I_TSynchItem* NewItem() override;
    void OnNewItem(I_TSynchItem*) override {}
    void OnRemoveItem(I_TSynchItem*) override {}

    // The live or detached table item of that id, or null.
    C_TItem* GetTableItem(quint32 id);

    C_TResourceManager* GetResourceManager() const { return m_resources; }
    // Null once the controller has deleted its drop object (the controller deletes it
    // before this manager, whose items still ask for it).
    C_TDropfile* GetDropfile() const;
    C_TResourceManager* GetResources() const { return m_resources; }
    C_TDropfile* GetDrops() const { return m_drops; }

private:
    C_TResourceManager* m_resources;
    C_TDropfile* m_drops;
};
