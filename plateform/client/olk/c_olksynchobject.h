#pragma once
#include "slb_typeid.h"

#include <QHash>
#include <QString>

#include <cstddef>

class C_TItem;
namespace OLK {
class HybridBase;
}

// Whether the object's script class defines a method of that name, as the kit's hybrid
// lookup finds it; the method is not called and the object's method cache is left alone.
// False for a null object. The Lua stack is left as it was.
bool HybridHasMethod(OLK::HybridBase* hybrid, QString name);

// The native side of one item's script object: it holds the item and the acquire tag of the
// script's last Acquire. The item owns the object and deletes it; the destructor leaves the
// item alone. Every script class of a table item (the hybrids) derives from it. GUI thread
// only.
class C_OLKSynchObject
{
public:
    // A new script object for an item that has none, made by the scripts' own constructor of
    // the item's class, so that every client's scripts see the same class; null (with its
    // log line) when the class cannot be made, and null without a line when no package runs.
    static C_OLKSynchObject* CreateSynchObject(C_TItem* item);
    // The object's own acquire tag, or when 0 that of the nearest owner up its member-of
    // chain; 0 for none. An owner met twice ends the walk.
    static int GetAcquireTag(C_OLKSynchObject* object);

    // Without item: the kit's value classes hold such objects.
    C_OLKSynchObject();
    // Binds the existing item of that id (a missing one is the item manager's warning, and the
    // object stays without item: its script state owns it). Id 0 makes no item here.
    C_OLKSynchObject(quint32 id, bool global);
    virtual ~C_OLKSynchObject();
    C_OLKSynchObject(const C_OLKSynchObject&) = delete;
    C_OLKSynchObject& operator=(const C_OLKSynchObject&) = delete;
    // Scripts make the objects in the binding kit's blocks and the item deletes them: every
    // object lives in such a block, however it was made.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    C_TItem* GetItem() const { return m_item; }
    // The hybrid part that scripts extend; every script class has one.
    virtual OLK::HybridBase* GetHybridBase() = 0;

    // Script methods.
    quint32 GetID() const;
    // The item's type name: the native script class of the item.
    QString GetCppClass() const;
    // 3355443 to 406008602, or 1024.
    bool IsGlobal() const;
    // Stores the tag and asks for the item: a shared item through the room server, any other
    // item taken at once for the local user, with OnAcquire queued.
    void Acquire(int tag);
    // The event manager copies pointer events of that type over other items to this item.
    void RegisterEvent(int type);
    void UnregisterEvent(int type);
    // The shape classes' drag: pointer 1 to 9, the event manager's slot logic does the rest.
    void StartDrag(float x, float y, int pointer);

    // The object whose item holds this one's item as a member; null for none.
    C_OLKSynchObject* GetMemberOf() const;
    int GetOwnAcquireTag() const { return m_acquireTag; }
    void ClearAcquireTag() { m_acquireTag = 0; }

    // The loader's check of a saved item: the script's "OnMigrate" with the file's version;
    // true when the method answered true.
    virtual bool CallOnMigrate(const QString& version) = 0;

    // Objects alive in the process and made since it started (the item tests count them).
    static int GetLiveCount();
    static int GetCreatedCount();

private:
    // Export.
    // The member and reference objects the object's script names, as the ids of their items,
    // so that one whose item has gone reads as none; read through
    // C_OLKSynchObjectMapObject::Get. Scripts name none until the named views are built.
    friend class C_OLKSynchObjectMapObject;
    friend class C_TSynchObjectMapProbe;
    QHash<QString, quint32> m_namedObjects;

    C_TItem* m_item = nullptr;  // not owned; set once by the constructor
    int m_acquireTag = 0;
};
OLK_TYPE_NAME(C_OLKSynchObject, "class C_OLKSynchObject")
