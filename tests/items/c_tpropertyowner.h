/*
 * Lets a property be tested without a real item, manager or scene behind it. Calls from the
 * property reach the four ChangeProperty overloads, which all pass through Record; it stores the
 * call in m_changes and answers from m_veto. A test sets the public switches first and reads the
 * recorded calls afterwards. Nothing here empties the lists, so a test with several steps must
 * clear them or count from where they stood.
 */
#pragma once
// An owner item for property tests: it answers the write check as told, takes a type once,
// records every ChangeProperty and MarkPropertyChanged, and vetoes changes on request.
// Everything else of the item interface is inert.
#include "i_titem.h"
#include "i_tproperty.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class C_TPropertyOwner : public I_TItem
{
public:
    // The value keeps the type of the overload that was called (QString, float, bool or qint32),
    // so a test can tell a bool true from an integer 1. Record fills the fields by position, so
    // their order matters.
    struct S_TChange {
        quint16 id;
        qint32 index;
        QVariant value;
        bool local;
    };

    explicit C_TPropertyOwner(quint32 id = 3355443) : m_id(id) {}

    // Only CanWrite() reads this. Record does not, so a change that arrives while it is false is
    // still stored, and accepted unless m_veto is set.
    bool m_canWrite = true;
    bool m_veto = false;
    quint8 m_type = 0;
    // In call order, vetoed changes included.
    QList<S_TChange> m_changes;
    // One entry per call, so an id marked twice stands here twice.
    QList<quint16> m_marked;

    // ---- what the property uses
    quint32 GetID() const override { return m_id; }
    bool CanWrite() const override { return m_canWrite; }
    bool SetType(quint8 type) override
    {
        // Type 0 means not yet set. On a new owner SetType(3) succeeds, a second SetType(3)
        // succeeds too, and SetType(5) or SetType(0) then fails and leaves 3.
        if (m_type != 0 && m_type != type) return false;
        m_type = type;
        return true;
    }
    quint8 GetType() const override { return m_type; }
    // A test that calls this directly must pass a QString: a plain string literal would convert to
    // bool first and pick that overload.
    bool ChangeProperty(quint16 id, qint32 index, const QString& value, bool local) override
    {
        return Record(id, index, value, local);
    }
    bool ChangeProperty(quint16 id, qint32 index, float value, bool local) override
    {
        return Record(id, index, value, local);
    }
    bool ChangeProperty(quint16 id, qint32 index, bool value, bool local) override
    {
        return Record(id, index, value, local);
    }
    bool ChangeProperty(quint16 id, qint32 index, qint32 value, bool local) override
    {
        return Record(id, index, value, local);
    }
    void MarkPropertyChanged(quint16 id) override { m_marked << id; }

    // ---- inert rest: I_TLockable
    bool CanTake(quint64, quint8) const override { return true; }
    // Taking and locking succeed but are not remembered: GetOwner() stays 0 and GetLockers() stays
    // empty afterwards.
    bool Acquire(quint64) override { return true; }
    bool TryAcquire(quint64) override { return true; }
    void Release() override {}
    quint64 GetOwner() const override { return 0; }
    bool CanLock(quint64) const override { return true; }
    bool Lock(quint64) override { return true; }
    void Unlock(quint64) override {}
    void UnlockAll() override {}
    QList<quint64> GetLockers() const override { return {}; }
    void ForceOwner(quint64) override {}
    // ---- I_TSynchItem
    QString GetClass() const override { return QString(); }
    QString GetName() const override { return QString(); }
    quint8 GetZone() const override { return 1; }
    quint32 GetParentID() const override { return 0; }
    I_TSynchItem* GetMemberOf() const override { return nullptr; }
    int GetMemberCount() const override { return 0; }
    QList<I_TSynchItem*> GetAllMembers() const override { return {}; }
    bool GetFlag(quint16) const override { return false; }
    // Unlike the setters below, this one takes effect: GetID() returns the new id from then on.
    bool SetID(quint32 id) override
    {
        m_id = id;
        return true;
    }
    // This and the next setters report success and drop the value, so GetName() is still empty
    // after SetName().
    bool SetClass(const QString&) override { return true; }
    bool SetName(const QString&) override { return true; }
    bool SetZone(quint8) override { return true; }
    bool SetParentID(quint32) override { return true; }
    bool SetMemberOf(I_TSynchItem*) override { return true; }
    bool AddMember(I_TSynchItem*) override { return false; }
    bool RemoveMember(I_TSynchItem*) override { return false; }
    bool SetFlag(quint16, bool) override { return true; }
    bool DeserializeMember(const QByteArray&) override { return false; }
    quint16 GetDataCount() const override { return 0; }
    bool SetData(quint16, const QByteArray&) override { return false; }
    QByteArray GetData(quint16) const override { return QByteArray(); }
    bool IsModified() const override { return false; }
    void SetModified(bool) override {}
    quint32 GetSerializedSize() const override { return 0; }
    QByteArray Serialize() const override { return QByteArray(); }
    C_TSynchItem* CloneSynchItem() const override { return nullptr; }
    // ---- I_TItem
    bool CreateSceneObject(bool, bool) override { return false; }
    C_TSceneObject* GetSceneObject() const override { return nullptr; }
    void DeleteSceneObject() override {}
    void SetSynchObject(C_OLKSynchObject*) override {}
    C_OLKSynchObject* GetSynchObject(bool) override { return nullptr; }
    void DeleteSynchObject() override {}
    void ClearSceneObject() override {}
    bool IsSceneObjectReady() const override { return false; }
    bool UpdateSceneObject() override { return false; }
    quint8 GetResourceState() const override { return 0; }
    void RefreshResourceState() override {}
    void MarkPendingAcquire() override {}
    I_TItem* GetMember(quint32) const override { return nullptr; }
    I_TItem* GetMemberByName(const QString&) const override { return nullptr; }
    QList<I_TItem*> GetMembers() const override { return {}; }
    void AddChild(quint32) override {}
    int GetChildCount() const override { return 0; }
    void RemoveChild(quint32) override {}
    QList<quint32> GetChildren() const override { return {}; }
    // The owner holds no properties. A test has to make the property itself and keep it alive;
    // FindProperty() will not return it.
    I_TProperty* CreateProperty(quint16, qint32, quint16, bool) override { return nullptr; }
    bool DeleteProperty(quint16) override { return false; }
    int GetPropertyCount() const override { return 0; }
    I_TProperty* FindProperty(quint16) const override { return nullptr; }
    QList<quint16> GetPropertyIDs() const override { return {}; }
    void Dump(QString&, quint16) const override {}
    bool IsOutOfScene() const override { return false; }
    bool ShouldSave() const override { return false; }
    QString GetTypeName() const override { return QString(); }
    // Not a way into the record: these calls fail and leave m_changes alone, unlike
    // ChangeProperty.
    bool SetPropertyValue(quint16, qint32, const QString&, bool) override { return false; }
    bool SetPropertyValue(quint16, qint32, float, bool) override { return false; }
    bool SetPropertyValue(quint16, qint32, bool, bool) override { return false; }
    bool SetPropertyValue(quint16, qint32, qint32, bool) override { return false; }
    // The output argument is left untouched, so a caller must look at the returned false before
    // using it.
    bool GetPropertyValue(quint16, qint32, QString&) const override { return false; }
    bool GetPropertyValue(quint16, qint32, float&) const override { return false; }
    bool GetPropertyValue(quint16, qint32, bool&) const override { return false; }
    bool GetPropertyValue(quint16, qint32, qint32&) const override { return false; }
    void OnPropertyChanged(quint16) override {}
    void ApplyFlagsToSceneObject() override {}
    void OnParentChanged(quint32, bool) override {}
    I_TItem* Clone(C_TItemManager*) const override { return nullptr; }
    void SetClickCallback(const QString&) override {}
    bool CallClickCallback() override { return true; }
    void SetChildrenZone(quint8) override {}

private:
    bool Record(quint16 id, qint32 index, const QVariant& value, bool local)
    {
        // Stored before the veto is applied: with m_veto set, a change of index 2 to 7 returns
        // false and still adds {id, 2, 7, local}. The index is not checked.
        m_changes.append({id, index, value, local});
        return !m_veto;
    }

    quint32 m_id;
};
