#pragma once
#include "i_olk.h"
#include "slb_typeid.h"

#include <QString>

// The script class "Input": which keyboard modifiers were held at the table view's last key
// event, as the input object keeps them. Holds nothing; every handle reads the same input
// object. Scripts own the handles they make (NoCopy). GUI thread only.
class C_OLKInput : public I_OLK
{
public:
    C_OLKInput();
    ~C_OLKInput() override;

    // The Qt::KeyboardModifiers bits of the last key press or release; 0 without an input
    // object.
    int GetKeyModifier() const;
    // No on-screen keyboard here: both do nothing.
    void ShowVirtualKeyboard(const QString& text);
    void HideVirtualKeyboard();

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();
};
OLK_TYPE_NAME(C_OLKInput, "class C_OLKInput")
