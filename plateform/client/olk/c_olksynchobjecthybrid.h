#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "SynchObject" of table items. One made without item serves the kit's value
// classes; lists of it ("SynchObjectList") hold pointers only.
class C_OLKSynchObjectHybrid : public C_OLKScriptObjectHybrid<C_OLKSynchObjectHybrid>
{
public:
    C_OLKSynchObjectHybrid() = default;
    C_OLKSynchObjectHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { C_OLKSynchObject::RegisterScriptClass(); }
};
OLK_TYPE_NAME(C_OLKSynchObjectHybrid, "class C_OLKSynchObjectHybrid")
