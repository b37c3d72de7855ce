/*
 * Joins the link line to the shared script-object template; the registration it declares binds the
 * script names to the line's methods.
 */
#pragma once
#include "c_olklinkline.h"
#include "c_olkscriptobjecthybrid.h"

// The script class "Linkline".
class C_OLKLinkLineHybrid : public C_OLKScriptObjectHybrid<C_OLKLinkLineHybrid, C_OLKLinkLine>
{
public:
    C_OLKLinkLineHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKLinkLineHybrid, "class C_OLKLinkLineHybrid")
