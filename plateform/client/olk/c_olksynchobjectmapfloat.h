#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"


class C_OLKSynchObject;

// The named floats of a script object, as scripts read and assign the fields of the view.
// Embedded in its object, it dies with it.
class C_OLKSynchObjectMapFloat : public OLK::Tracked
{
public:
    explicit C_OLKSynchObjectMapFloat(C_OLKSynchObject* owner) : m_owner(owner) {}
    C_OLKSynchObjectMapFloat(const C_OLKSynchObjectMapFloat&) = delete;
    C_OLKSynchObjectMapFloat& operator=(const C_OLKSynchObjectMapFloat&) = delete;

    // The name is UTF-8 (null: empty).
    float Get(const char* name);
    void Set(const char* name, float value);

private:
    C_OLKSynchObject* m_owner;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapFloat, "class C_OLKSynchObjectMapFloat")
