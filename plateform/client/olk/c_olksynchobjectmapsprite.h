#pragma once
#include "c_olksynchobjectmapobject.h"

// The member or referenced sprites of a script object by name: the object view's Get and
// Set, which the binding presents under the class "Sprite".
class C_OLKSynchObjectMapSprite : public C_OLKSynchObjectMapObject
{
public:
    using C_OLKSynchObjectMapObject::C_OLKSynchObjectMapObject;
};
OLK_TYPE_NAME(C_OLKSynchObjectMapSprite, "class C_OLKSynchObjectMapSprite")
