#pragma once
#include "i_tlockable.h"

#include <QByteArray>
#include <QList>
#include <QString>

class C_TSynchItem;

// A synchronised item: identity set once, zone, flag bits, scene parent id, the container
// it is a member of and its own members, opaque data by 16-bit key, and its record.
class I_TSynchItem : public I_TLockable
{
public:
    virtual quint8 GetType() const = 0;
    virtual quint32 GetID() const = 0;
    virtual QString GetClass() const = 0;
    virtual QString GetName() const = 0;
    virtual quint8 GetZone() const = 0;
    virtual quint32 GetParentID() const = 0;
    // The container, not owned; null for a top-level item.
    virtual I_TSynchItem* GetMemberOf() const = 0;
    virtual int GetMemberCount() const = 0;
    // Direct members in ascending id order, then each one's own members in the same order.
    virtual QList<I_TSynchItem*> GetAllMembers() const = 0;
    // Bits beyond the stored words read as false.
    virtual bool GetFlag(quint16 bit) const = 0;
    virtual bool SetType(quint8 type) = 0;
    virtual bool SetID(quint32 id) = 0;
    virtual bool SetClass(const QString& className) = 0;
    virtual bool SetName(const QString& name) = 0;
    virtual bool SetZone(quint8 zone) = 0;
    virtual bool SetParentID(quint32 id) = 0;
    virtual bool SetMemberOf(I_TSynchItem* container) = 0;
    // The item takes ownership of an accepted member.
    virtual bool AddMember(I_TSynchItem* item) = 0;
    // Drops the member stored under the item's id; the member is not deleted.
    virtual bool RemoveMember(I_TSynchItem* item) = 0;
    virtual bool SetFlag(quint16 bit, bool on) = 0;
    // Updates or creates a member from its record.
    virtual bool DeserializeMember(const QByteArray& bytes) = 0;
    virtual quint16 GetDataCount() const = 0;
    virtual bool SetData(quint16 key, const QByteArray& bytes) = 0;
    // Empty when the key holds nothing.
    virtual QByteArray GetData(quint16 key) const = 0;
    // May the local side change the item.
    virtual bool CanWrite() const = 0;
    virtual bool IsModified() const = 0;
    virtual void SetModified(bool on) = 0;
    // The record that travels for this item (for a table item: its change record).
    virtual quint32 GetSerializedSize() const = 0;
    virtual QByteArray Serialize() const = 0;
    // A copy as a plain synchronised item, owned by the caller.
    virtual C_TSynchItem* CloneSynchItem() const = 0;
};
