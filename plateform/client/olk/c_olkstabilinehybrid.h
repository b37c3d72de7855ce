/*
 * Gives the stabiline its script-side class, which passes the item id and the global flag on
 * unchanged.
 */
#pragma once
#include "c_olkstabiline.h"
#include "c_olkscriptobjecthybrid.h"

// The script class "Stabiline".
class C_OLKStabilineHybrid : public C_OLKScriptObjectHybrid<C_OLKStabilineHybrid, C_OLKStabiline>
{
public:
    C_OLKStabilineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKStabilineHybrid, "class C_OLKStabilineHybrid")
