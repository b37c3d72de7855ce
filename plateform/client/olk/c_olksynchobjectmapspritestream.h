#pragma once
#include "c_olksynchobjectmapobject.h"

// The member or referenced sprite streams of a script object by name: the object view's Get and
// Set, which the binding presents under the class "SpriteStream".
class C_OLKSynchObjectMapSpriteStream : public C_OLKSynchObjectMapObject
{
public:
    using C_OLKSynchObjectMapObject::C_OLKSynchObjectMapObject;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapSpriteStream, "class C_OLKSynchObjectMapSpriteStream")
