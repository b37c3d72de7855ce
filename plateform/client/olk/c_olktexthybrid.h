#pragma once
#include "c_olkscriptobjecthybrid.h"
#include "c_olktext.h"

// The script class "Text", with five pointer methods that scripts call to run the object's own
// handler of that name: no gate asks first, so a missing handler is logged.
class C_OLKTextHybrid : public C_OLKScriptObjectHybrid<C_OLKTextHybrid, C_OLKText>
{
public:
    C_OLKTextHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    static void RegisterScriptClass();

    bool MousePress(int button, float x, float y) { return CallScriptEvent("MousePress", button, x, y); }
    bool MouseUp(int button, float x, float y) { return CallScriptEvent("MouseUp", button, x, y); }
    bool MouseDblClick(int button, float x, float y) { return CallScriptEvent("MouseDblClick", button, x, y); }
    bool MouseMove(float x, float y) { return CallScriptEvent("MouseMove", x, y); }
    bool MouseWheel(float a, float b, float c) { return CallScriptEvent("MouseWheel", a, b, c); }
};
OLK_TYPE_NAME(C_OLKTextHybrid, "class C_OLKTextHybrid")
