#pragma once
#include "slb_tracked.h"
#include "slb_typeid.h"
#include <QString>

class C_OLKSynchObject;

// The named texts of a script object, as scripts read and assign the fields of the view.
// Embedded in its object, it dies with it.
class C_OLKSynchObjectMapString : public OLK::Tracked
{
public:
    explicit C_OLKSynchObjectMapString(C_OLKSynchObject* owner) : m_owner(owner) {}
    C_OLKSynchObjectMapString(const C_OLKSynchObjectMapString&) = delete;
    C_OLKSynchObjectMapString& operator=(const C_OLKSynchObjectMapString&) = delete;

    // The name is UTF-8 (null: empty).
    QString Get(const char* name);
    void Set(const char* name, const QString& value);

private:
    C_OLKSynchObject* m_owner;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapString, "class C_OLKSynchObjectMapString")
