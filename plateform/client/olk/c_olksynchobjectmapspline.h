#pragma once
#include "c_olksynchobjectmapobject.h"

// The member or referenced splines of a script object by name: the object view's Get and
// Set, which the binding presents under the class "Spline".
class C_OLKSynchObjectMapSpline : public C_OLKSynchObjectMapObject
{
public:
    using C_OLKSynchObjectMapObject::C_OLKSynchObjectMapObject;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapSpline, "class C_OLKSynchObjectMapSpline")
