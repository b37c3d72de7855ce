#pragma once
#include <QString>

class C_TItem;

// The script object of an item. The body is a stand-in until the script objects are
// built: a bare object for an item of a script class. The item owns it; its destruction
// leaves the item alone.
class C_OLKSynchObject
{
public:
    // Null for an item without a class (no script object for it).
    static C_OLKSynchObject* CreateSynchObject(C_TItem* item);

    explicit C_OLKSynchObject(C_TItem* item);
    virtual ~C_OLKSynchObject();
    C_OLKSynchObject(const C_OLKSynchObject&) = delete;
    C_OLKSynchObject& operator=(const C_OLKSynchObject&) = delete;

    C_TItem* GetItem() const { return m_item; }

    // Objects alive in the process (tests).
    static int GetLiveCount();
    static int GetCreatedCount();

private:
    C_TItem* m_item;  // not owned
};
