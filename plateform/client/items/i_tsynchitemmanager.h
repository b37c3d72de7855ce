#pragma once
#include "i_tserialize.h"

#include <QtGlobal>

class I_TSynchItem;

// A manager of synchronised items of one kind, by id. Its byte form is the item list.
class I_TSynchItemManager : public I_TSerialize
{
public:
    ~I_TSynchItemManager() override = default;

    // Takes the item (deleted when refused).
    virtual bool AddItem(I_TSynchItem* item) = 0;
    // The live item, else the detached one, else null.
    virtual I_TSynchItem* GetItem(quint32 id) = 0;
    virtual bool RemoveItem(quint32 id) = 0;
    // The live item of that id stops being top-level: it becomes detached.
    virtual void RemoveItemOwnership(quint32 id) = 0;
    // Knows the item without owning it.
    virtual bool AddDetachedItem(I_TSynchItem* item) = 0;
    // Finishes the pending removals; the check flag is the item manager's (the base
    // ignores it).
    virtual void ProcessPendingItems(bool check = false) = 0;
    // A new empty item (id 0) of the manager's kind, owned by the caller.
    virtual I_TSynchItem* NewItem() = 0;
};
