#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"


class C_OLKSynchObject;

// The named booleans of a script object, as scripts read and assign the fields of the view.
// Embedded in its object, it dies with it.
class C_OLKSynchObjectMapBool : public OLK::Tracked
{
public:
    explicit C_OLKSynchObjectMapBool(C_OLKSynchObject* owner) : m_owner(owner) {}
    C_OLKSynchObjectMapBool(const C_OLKSynchObjectMapBool&) = delete;
    C_OLKSynchObjectMapBool& operator=(const C_OLKSynchObjectMapBool&) = delete;

    // The name is UTF-8 (null: empty).
    bool Get(const char* name);
    void Set(const char* name, bool value);

private:
    C_OLKSynchObject* m_owner;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapBool, "class C_OLKSynchObjectMapBool")
