#pragma once
#include "c_olksynchobjectmapobject.h"

// The member or referenced texts of a script object by name: the object view's Get and
// Set, which the binding presents under the class "Text".
class C_OLKSynchObjectMapText : public C_OLKSynchObjectMapObject
{
public:
    using C_OLKSynchObjectMapObject::C_OLKSynchObjectMapObject;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapText, "class C_OLKSynchObjectMapText")
