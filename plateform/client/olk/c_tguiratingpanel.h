#pragma once
#include "c_tguiwidget.h"

class C_TRatingPanel;

// The script class "RatingPanel": the wrapper of the rating panel, with "SendRating" beyond
// the common methods. The script state holds it (the root "GUI" hands it out); scripts
// neither make nor copy one.
class C_TGUIRatingPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUIRatingPanel(C_TRatingPanel* panel);

    // The panel sends the chosen mark and comment, or asks for a mark.
    void SendRating();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_TGUIRatingPanel, "class C_TGUIRatingPanel")
