#pragma once
#include "c_olkscriptobjecthybrid.h"

// The script class "Text" of table items.
class C_OLKTextHybrid : public C_OLKScriptObjectHybrid<C_OLKTextHybrid>
{
public:
    C_OLKTextHybrid() = default;
    C_OLKTextHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass() { Register("Text", true); }
};
OLK_TYPE_NAME(C_OLKTextHybrid, "class C_OLKTextHybrid")
