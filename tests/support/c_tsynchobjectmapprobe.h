#pragma once
#include "c_olksynchobject.h"

// What tests reach of a script object's named members and references: the name its script
// would give another object (by that object's item).
class C_TSynchObjectMapProbe
{
public:
    static void Name(C_OLKSynchObject& object, const QString& name, quint32 itemId)
    {
        object.m_namedObjects.insert(name, itemId);
    }
};
