#pragma once
#include "i_tserialize.h"
#include "i_tsynchitem.h"
#include "s_titemrecord.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

// A synchronised item without a scene: the plain items that the item-carrying messages
// build, the item history's copies and the base of the synchronised resources. Its data
// are opaque byte blocks by key. Both record slots give the same version-3 record.
// Owns its members and deletes them; the container and the data are its own.
class C_TSynchItem : public I_TSynchItem, public I_TSerialize
{
public:
    explicit C_TSynchItem(const QString& className = QString());
    ~C_TSynchItem() override;
    C_TSynchItem(const C_TSynchItem&) = delete;
    C_TSynchItem& operator=(const C_TSynchItem&) = delete;

    // ---- I_TLockable
    bool CanTake(quint64 user, quint8 zone) const override;
    bool Acquire(quint64 user) override;
    bool TryAcquire(quint64 user) override;
    void Release() override;
    quint64 GetOwner() const override { return m_owner; }
    bool CanLock(quint64 user) const override;
    bool Lock(quint64 user) override;
    void Unlock(quint64 user) override;
    void UnlockAll() override;
    QList<quint64> GetLockers() const override { return m_lockers; }
    void ForceOwner(quint64 user) override;

    // ---- I_TSynchItem
    quint8 GetType() const override { return m_type; }
    quint32 GetID() const override { return m_id; }
    QString GetClass() const override { return m_class; }
    QString GetName() const override { return m_name; }
    quint8 GetZone() const override { return m_zone; }
    quint32 GetParentID() const override { return m_parentID; }
    I_TSynchItem* GetMemberOf() const override { return m_memberOf; }
    int GetMemberCount() const override { return m_members.size(); }
    QList<I_TSynchItem*> GetAllMembers() const override;
    bool GetFlag(quint16 bit) const override;
    bool SetType(quint8 type) override;
    bool SetID(quint32 id) override;
    bool SetClass(const QString& className) override;
    bool SetName(const QString& name) override;
    bool SetZone(quint8 zone) override;
    bool SetParentID(quint32 id) override;
    bool SetMemberOf(I_TSynchItem* container) override;
    bool AddMember(I_TSynchItem* item) override;
    bool RemoveMember(I_TSynchItem* item) override;
    bool SetFlag(quint16 bit, bool on) override;
    bool DeserializeMember(const QByteArray& bytes) override;
    quint16 GetDataCount() const override { return quint16(qMin(m_data.size(), 0xFFFF)); }
    bool SetData(quint16 key, const QByteArray& bytes) override;
    QByteArray GetData(quint16 key) const override { return m_data.value(key); }
    bool CanWrite() const override { return m_owner == 0; }
    bool IsModified() const override { return true; }
    void SetModified(bool) override {}
    C_TSynchItem* CloneSynchItem() const override { return Clone(); }

    // ---- both record slots
    quint32 GetSerializedSize() const override;
    QByteArray Serialize() const override;
    // Version 3, or the older forms (first byte 0 or 1). A new item (id 0) takes the
    // identity and owner of the record; an existing one reads only a record of its own id
    // and owner, and only while it is owned.
    bool Deserialize(const QByteArray& bytes) override;
    // The deep copy: same fields, no container, members copied with the copy as container.
    C_TSynchItem* Clone() const override;

    // ---- own operations
    void SetLockers(const QList<quint64>& lockers) { m_lockers = lockers; }
    QList<quint32> GetMemberIDs() const { return m_members.keys(); }
    // Needs an owner, as every change does.
    bool SetFlags(const QList<quint64>& words);
    QList<quint64> GetFlags() const { return m_flags; }
    // "Item " + name + " ID " + id + " type " + type + " class " + class.
    QString ToString() const;

private:
    // Version-3 fields of this item; data and members that do not fit a u16 length are
    // left out with an error line.
    S_TItemRecord Record() const;

    quint32 m_id = 0;
    quint8 m_type = 0;
    quint8 m_zone = 1;
    QString m_class;
    QString m_name;
    quint64 m_owner = 0;
    quint32 m_parentID = 0;
    I_TSynchItem* m_memberOf = nullptr;           // not owned
    QMap<quint32, I_TSynchItem*> m_members;       // owned
    QList<quint64> m_flags;
    QMap<quint16, QByteArray> m_data;
    QList<quint64> m_lockers;
};
