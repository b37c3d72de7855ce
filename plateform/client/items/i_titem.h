#pragma once
#include "i_tsynchitem.h"

#include <QByteArray>
#include <QList>
#include <QString>

class C_OLKSynchObject;
class C_TItemManager;
class C_TSceneObject;
class I_TProperty;

// A table item: the synchronised item plus typed properties, scene children, a scene
// object, a script object and a click callback.
class I_TItem : public I_TSynchItem
{
public:
    // ---- scene and script objects
    virtual bool CreateSceneObject(bool createParents, bool force) = 0;
    virtual C_TSceneObject* GetSceneObject() const = 0;
    virtual void DeleteSceneObject() = 0;
    // The item owns the script object it stores.
    virtual void SetSynchObject(C_OLKSynchObject* object) = 0;
    virtual C_OLKSynchObject* GetSynchObject(bool create) = 0;
    virtual void DeleteSynchObject() = 0;
    // Forgets the scene object without touching it.
    virtual void ClearSceneObject() = 0;
    virtual bool IsSceneObjectReady() const = 0;
    virtual bool UpdateSceneObject() = 0;
    virtual quint8 GetResourceState() const = 0;
    virtual void RefreshResourceState() = 0;
    virtual void MarkPendingAcquire() = 0;

    // ---- members and children
    virtual I_TItem* GetMember(quint32 id) const = 0;
    virtual I_TItem* GetMemberByName(const QString& name) const = 0;
    virtual QList<I_TItem*> GetMembers() const = 0;
    virtual void AddChild(quint32 id) = 0;
    virtual int GetChildCount() const = 0;
    virtual void RemoveChild(quint32 id) = 0;
    virtual QList<quint32> GetChildren() const = 0;

    // ---- properties
    // Null when refused (a shared property on an item this client may not write, or an id
    // the chosen set already holds).
    virtual I_TProperty* CreateProperty(quint16 id, qint32 type, quint16 count, bool local) = 0;
    virtual bool DeleteProperty(quint16 id) = 0;
    virtual int GetPropertyCount() const = 0;
    // The shared property first, else the local one.
    virtual I_TProperty* FindProperty(quint16 id) const = 0;
    // Shared ids ascending, then local ids ascending.
    virtual QList<quint16> GetPropertyIDs() const = 0;
    // Appends the item and its properties (all, or only id when it is not 0).
    virtual void Dump(QString& text, quint16 id) const = 0;
    virtual bool IsOutOfScene() const = 0;
    virtual bool ShouldSave() const = 0;
    virtual QString GetTypeName() const = 0;

    virtual bool SetPropertyValue(quint16 id, qint32 index, const QString& value, bool silent = false) = 0;
    virtual bool SetPropertyValue(quint16 id, qint32 index, float value, bool silent = false) = 0;
    virtual bool SetPropertyValue(quint16 id, qint32 index, bool value, bool silent = false) = 0;
    virtual bool SetPropertyValue(quint16 id, qint32 index, qint32 value, bool silent = false) = 0;
    virtual bool GetPropertyValue(quint16 id, qint32 index, QString& out) const = 0;
    virtual bool GetPropertyValue(quint16 id, qint32 index, float& out) const = 0;
    virtual bool GetPropertyValue(quint16 id, qint32 index, bool& out) const = 0;
    virtual bool GetPropertyValue(quint16 id, qint32 index, qint32& out) const = 0;
    // Called by a property after a real, non-silent change; false vetoes it.
    virtual bool ChangeProperty(quint16 id, qint32 index, const QString& value, bool local) = 0;
    virtual bool ChangeProperty(quint16 id, qint32 index, float value, bool local) = 0;
    virtual bool ChangeProperty(quint16 id, qint32 index, bool value, bool local) = 0;
    virtual bool ChangeProperty(quint16 id, qint32 index, qint32 value, bool local) = 0;
    // Records a shared property among the changes of the next change record.
    virtual void MarkPropertyChanged(quint16 id) = 0;
    // A shared property was replaced by a different one from a record.
    virtual void OnPropertyChanged(quint16 id) = 0;
    virtual void ApplyFlagsToSceneObject() = 0;
    virtual void OnParentChanged(quint32 oldParent, bool attachFlag) = 0;
    // A deep copy held by another manager, owned by the caller.
    virtual I_TItem* Clone(C_TItemManager* manager) const = 0;
    virtual void SetClickCallback(const QString& name) = 0;
    virtual bool CallClickCallback() = 0;
    virtual void SetChildrenZone(quint8 zone) = 0;
};
