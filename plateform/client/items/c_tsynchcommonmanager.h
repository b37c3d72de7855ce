#pragma once
#include "tslot.h"
#include "i_tsynchitemmanager.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QtGlobal>

class I_TSerialize;

// The base of the item and resource managers: live items (owned), detached items (known,
// not owned: members held by their container, items whose ownership was given up), the
// items on their way out, the id counters, and the item list
// [u8 3][u16 count][per item: u16 length + full record].
//
// Ids: block s (user slot 0 to 119) is 3355443 x (s + 1) up to 3355443 x (s + 2) - 1;
// without a slot (no room-server manager, or a slot of 120 or more) new ids come from the
// block 3355443 x 256, outside the shared range, so that 0 and the system ids are never
// handed out. Local ids start at 406008603.
//
// Threads: GUI thread only.
class C_TSynchCommonManager : public I_TSynchItemManager
{
public:
    static constexpr quint32 kItemUserDefined = 3355443;  // first shared id, block size
    static constexpr quint32 kMaxClient = TSlot::kCount;
    static constexpr quint32 kItemReferencer = 1024;
    static constexpr quint32 kFirstLocalID = 406008603;
    static constexpr quint32 kNoSlotBlock = 256;  // the block number used without a slot

    C_TSynchCommonManager();
    // Deletes no item; logs when live items remain (the concrete manager clears first).
    ~C_TSynchCommonManager() override;
    C_TSynchCommonManager(const C_TSynchCommonManager&) = delete;
    C_TSynchCommonManager& operator=(const C_TSynchCommonManager&) = delete;

    // ---- I_TSerialize: the item list ----------------------------------------------------
    // The live items whose id is shared, ascending. An item whose record does not fit a u16
    // length is left out with an error line, and the size counts only what is written.
    QByteArray Serialize() const override;
    quint32 GetSerializedSize() const override;
    // Merges an item list; false for a cut list (what was merged stays).
    bool Deserialize(const QByteArray& bytes) override;

    // ---- I_TSynchItemManager ------------------------------------------------------------
    bool AddItem(I_TSynchItem* item) override;
    I_TSynchItem* GetItem(quint32 id) override;
    bool RemoveItem(quint32 id) override;
    void RemoveItemOwnership(quint32 id) override;
    bool AddDetachedItem(I_TSynchItem* item) override;
    void ProcessPendingItems(bool check = false) override;

    // ---- base operations ----------------------------------------------------------------
    virtual void DeletePendingItems();
    virtual void Clear();
    virtual quint32 NewLocalID();
    virtual quint32 NewItemID();
    // How many more numbers NewItemID gives before it leaves the local user's block.
    quint32 GetFreeItemIDs() const
    {
        return m_userCounter < 0 ? kItemUserDefined
                                 : kItemUserDefined - qMin(quint32(m_userCounter), kItemUserDefined);
    }
    // Nothing in the base; the concrete managers save and load their folder files.
    virtual bool Save(const QString& folder);
    virtual bool Load(const QString& folder);
    virtual void Update();
    virtual void OnNewItem(I_TSynchItem* item);
    virtual bool ItemExists(quint32 id) const;
    // Forgets the detached entry; deletes nothing.
    virtual void RemoveDetachedItem(quint32 id);
    virtual QList<quint32> GetItemIDs() const;
    virtual bool Reset();
    virtual void OnRemoveItem(I_TSynchItem* item);
    // Keeps both counters ahead of an id that exists already (a local id more than 2^30
    // above the first moves nothing, so the counter never wraps).
    virtual void ReserveID(quint32 id);
    // Deletes an item that never entered the table (refused by AddItem).
    virtual void DeleteRefused(I_TSynchItem* item);

    // 3355443 to 406008602, or 1024.
    static bool IsUserDefinedID(quint32 id);
    // The local user as channel 0's identity gives it: 0 without a room-server manager.
    static quint64 GetLocalUserID();

protected:
    // The first id of the local user's block (the no-slot block without a slot).
    static quint32 LocalBlockBase();
    // The item's record face (full record for a table item).
    static I_TSerialize* Record(I_TSynchItem* item);

    QMap<quint32, I_TSynchItem*> m_items;     // live, owned
    QMap<quint32, I_TSynchItem*> m_detached;  // known, not owned
    QList<I_TSynchItem*> m_pending;           // out of the live map, owned
    QList<I_TSynchItem*> m_removed;           // removal finished, owned
    qint32 m_userCounter = 0;
    qint32 m_localCounter = 0;

private:
    // The records the list carries, in order; the ones that do not fit are left out.
    QList<QByteArray> ListRecords(bool logLeftOut) const;
};
