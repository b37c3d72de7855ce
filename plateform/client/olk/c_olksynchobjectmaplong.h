#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"


class C_OLKSynchObject;

// The named whole numbers of a script object, as scripts read and assign the fields of the view.
// Embedded in its object, it dies with it.
class C_OLKSynchObjectMapLong : public OLK::Tracked
{
public:
    explicit C_OLKSynchObjectMapLong(C_OLKSynchObject* owner) : m_owner(owner) {}
    C_OLKSynchObjectMapLong(const C_OLKSynchObjectMapLong&) = delete;
    C_OLKSynchObjectMapLong& operator=(const C_OLKSynchObjectMapLong&) = delete;

    // The name is UTF-8 (null: empty).
    int Get(const char* name);
    void Set(const char* name, int value);

private:
    C_OLKSynchObject* m_owner;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapLong, "class C_OLKSynchObjectMapLong")
