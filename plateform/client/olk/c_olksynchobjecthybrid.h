#pragma once
#include "c_olksynchobject.h"
#include "slb_typeid.h"

// The script class "SynchObject": the script object of an item, as every script class of a
// table item derives from the item's script object. Empty until the synchronised objects are
// built. A bare one (no item) serves the binding kit; lists of it ("SynchObjectList") hold
// pointers only.
class C_OLKSynchObjectHybrid : public C_OLKSynchObject
{
public:
    explicit C_OLKSynchObjectHybrid(C_TItem* item = nullptr) : C_OLKSynchObject(item) {}
};
OLK_TYPE_NAME(C_OLKSynchObjectHybrid, "class C_OLKSynchObjectHybrid")
