/*
 * Joins C_OLKSpline to the shared script object template, which receives the final class as its
 * first argument.
 */
#pragma once
#include "c_olkspline.h"
#include "c_olkscriptobjecthybrid.h"

// The script class "Spline".
class C_OLKSplineHybrid : public C_OLKScriptObjectHybrid<C_OLKSplineHybrid, C_OLKSpline>
{
public:
    C_OLKSplineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKSplineHybrid, "class C_OLKSplineHybrid")
