#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Layer" of table items.
class C_OLKLayerHybrid : public C_OLKScriptObjectHybrid<C_OLKLayerHybrid>
{
public:
    C_OLKLayerHybrid() = default;
    C_OLKLayerHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Layer", true); }
};
OLK_TYPE_NAME(C_OLKLayerHybrid, "class C_OLKLayerHybrid")
