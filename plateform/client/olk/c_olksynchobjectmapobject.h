#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"

class C_OLKSynchObject;

// The members (or, of the reference kind, the references) of a script object by name, as
// scripts read and assign the fields of the view. Embedded in its object, it dies with it:
// a script value of a view whose object has gone designates nothing.
class C_OLKSynchObjectMapObject : public OLK::Tracked
{
public:
    C_OLKSynchObjectMapObject(C_OLKSynchObject* owner, bool reference) : m_owner(owner), m_reference(reference) {}
    C_OLKSynchObjectMapObject(const C_OLKSynchObjectMapObject&) = delete;
    C_OLKSynchObjectMapObject& operator=(const C_OLKSynchObjectMapObject&) = delete;

    // The named member or referenced object; null for none. The name is UTF-8 (null: empty).
    C_OLKSynchObject* Get(const char* name);
    // Makes the object the named member (null ends the membership), or stores the reference.
    void Set(const char* name, C_OLKSynchObject* object);
    bool IsReference() const { return m_reference; }

private:
    C_OLKSynchObject* m_owner;
    bool m_reference;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapObject, "class C_OLKSynchObjectMapObject")
