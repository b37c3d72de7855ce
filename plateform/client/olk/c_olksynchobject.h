#pragma once
#include <QHash>
#include <QString>

class C_TItem;

// The script object of an item. The body is a stand-in until the script objects are
// built: a bare object for an item of a script class. The item owns it; its destruction
// leaves the item alone.
class C_OLKSynchObject
{
public:
    // A "SynchObject" (C_OLKSynchObjectHybrid); null for an item without a class (no script
    // object for it).
    static C_OLKSynchObject* CreateSynchObject(C_TItem* item);

    explicit C_OLKSynchObject(C_TItem* item);
    virtual ~C_OLKSynchObject();
    C_OLKSynchObject(const C_OLKSynchObject&) = delete;
    C_OLKSynchObject& operator=(const C_OLKSynchObject&) = delete;

    C_TItem* GetItem() const { return m_item; }

    // Objects alive in the process (tests).
    static int GetLiveCount();
    static int GetCreatedCount();

    // Methods.
    // Whether the object's script class defines the method; false without an object. The
    // stand-in's objects have no script class behind them: none defines a method.
    static bool HybridHasMethod(const C_OLKSynchObject* object, const QString& name);
    // Calls a method of the object's script class with one text argument and answers the
    // method's boolean result; records "C_OLKSynchObject::CallMethod(<name>,<text>)". A
    // method the class does not define answers false.
    bool CallMethod(const QString& name, const QString& text);

private:
    friend class C_OLKSynchObjectProbe;
    QHash<QString, bool> m_methods;  // the script class's methods and their answers

    // Export.
    // The member and reference objects the object's script names, as the ids of their items,
    // so that one whose item has gone reads as none; read through
    // C_OLKSynchObjectMapObject::Get. The stand-in's scripts name none.
    friend class C_OLKSynchObjectMapObject;
    friend class C_TSynchObjectMapProbe;
    QHash<QString, quint32> m_namedObjects;

    C_TItem* m_item;  // not owned
};
