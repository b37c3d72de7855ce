#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Linkline" of table items.
class C_OLKLinkLineHybrid : public C_OLKScriptObjectHybrid<C_OLKLinkLineHybrid>
{
public:
    C_OLKLinkLineHybrid() = default;
    C_OLKLinkLineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Linkline", true); }
};
OLK_TYPE_NAME(C_OLKLinkLineHybrid, "class C_OLKLinkLineHybrid")
