#pragma once
#include "c_tguiwidget.h"

#include <QString>

class C_THomeEdit;

// The script class "GUIEdit": a one-line editor of the script's own on the main window, with
// the 21 common methods of every wrapper and its text and placeholder. GUIEdit(n) numbers it:
// Return in the field calls the package's EditOnReturnPressed(n). Scripts own it: it goes when
// collected, even inside that call, and its panel with it, hidden at once and deleted by the
// event loop. GUI thread only.
class C_TGUIEdit : public C_TGUIWidget
{
public:
    // A new hidden panel on the main window's widget, with the controller's window interface
    // (no parent and none without a window).
    explicit C_TGUIEdit(int number);
    ~C_TGUIEdit();

    QString GetText() const;
    void SetText(QString text);
    void SetPlaceholder(QString text);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    C_THomeEdit* Edit() const;
};
OLK_TYPE_NAME(C_TGUIEdit, "class C_TGUIEdit")
