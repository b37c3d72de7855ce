#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_titemmanager.h"
#include <QtGlobal>

class C_TDropfile;
class C_TItem;
class C_TResourceManager;

// The item manager. The body is a stand-in until the item manager is built: the base's
// live and detached items and ids, new items bound to it, no-op hooks, an empty save, the
// system items 1 and 23, items made without the send queue, and its destruction, save,
// system items and pending pass recorded in the call trace.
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
    // Traces "C_TItemManager::ProcessPendingItems(<true|false>)".
    void ProcessPendingItems(bool check = false) override;

    I_TSerialize* Clone() const override { return nullptr; }
    // A table item of id 0 bound to this manager, owned by the caller.
    I_TSynchItem* NewItem() override;
    void OnNewItem(I_TSynchItem*) override {}
    void OnRemoveItem(I_TSynchItem*) override {}

    // The live or detached table item of that id, or null; silent.
    C_TItem* GetTableItem(quint32 id);
    // The base's lookup by unsigned id stays silent, as the record and synchronisation code
    // need it.
    using C_TSynchCommonManager::GetItem;
    // The lookup by item number (int32, as items number themselves): as GetTableItem, but a
    // missing number is logged as a warning and moves the id counters past it when it lies
    // in this user's block or the local range, so that no new item takes it.
    C_TItem* GetItem(qint32 id);
    // A new item under an existing parent, owned by the local user, in the parent's zone:
    // id 0 takes the next local (local) or shared id. Null when the parent is missing or the
    // id is taken. Items are not queued for sending.
    C_TItem* CreateItem(quint32 parentId, bool local, quint32 id);
    // Makes the root item 1 and the package manager's item 23 when they are missing; true.
    // Traces "C_TItemManager::InitSystemItems".
    bool InitSystemItems();
    // The base's: empties the manager. Traces "C_TItemManager::Reset".
    bool Reset() override;

    // The package manager's system item, script name "TItemPackageManager".
    static constexpr quint32 kPackageManagerItem = 23;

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
