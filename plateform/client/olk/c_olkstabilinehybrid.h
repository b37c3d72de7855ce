#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Stabiline" of table items.
class C_OLKStabilineHybrid : public C_OLKScriptObjectHybrid<C_OLKStabilineHybrid>
{
public:
    C_OLKStabilineHybrid() = default;
    C_OLKStabilineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Stabiline", true); }
};
OLK_TYPE_NAME(C_OLKStabilineHybrid, "class C_OLKStabilineHybrid")
