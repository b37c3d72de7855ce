/*
 * Joins the layer object to the shared script-object template, passing itself as the template's
 * first argument, and declares its own registration.
 */
#pragma once
#include "c_olklayer.h"
#include "c_olkscriptobjecthybrid.h"

// The script class "Layer".
class C_OLKLayerHybrid : public C_OLKScriptObjectHybrid<C_OLKLayerHybrid, C_OLKLayer>
{
public:
    C_OLKLayerHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKLayerHybrid, "class C_OLKLayerHybrid")
