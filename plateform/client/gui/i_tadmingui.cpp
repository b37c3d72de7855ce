/*
 * On destruction, detaches the window from the controller if one exists.
 */
#include "i_tadmingui.h"

#include "c_tmain.h"

I_TAdminGUI::~I_TAdminGUI()
{
    if (C_TMain* main = C_TMain::Get()) main->DetachGUI(this);
}
