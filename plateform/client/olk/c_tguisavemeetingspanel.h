#pragma once
#include "c_tguiwidget.h"

class C_TSavePanel;

// The script class "SaveMeetingsPanel": the wrapper of the save panel. Its three added
// methods take their arguments and do nothing. The script state holds it (the root "GUI"
// hands it out); scripts neither make nor copy one.
class C_TGUISaveMeetingsPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUISaveMeetingsPanel(C_TSavePanel* panel);

    void EditSave(int save);
    void DeleteSave(int save);
    void CustomLoad();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUISaveMeetingsPanel, "class C_TGUISaveMeetingsPanel")
