#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Spline" of table items.
class C_OLKSplineHybrid : public C_OLKScriptObjectHybrid<C_OLKSplineHybrid>
{
public:
    C_OLKSplineHybrid() = default;
    C_OLKSplineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Spline", true); }
};
OLK_TYPE_NAME(C_OLKSplineHybrid, "class C_OLKSplineHybrid")
