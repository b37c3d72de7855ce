#pragma once
#include "slb_typeid.h"

// The script class "SynchObject"; empty until the synchronised objects are built. Lists of
// it ("SynchObjectList") hold pointers only.
class C_OLKSynchObjectHybrid
{
};
OLK_TYPE_NAME(C_OLKSynchObjectHybrid, "class C_OLKSynchObjectHybrid")
