#pragma once
#include "c_tguiwidget.h"

#include <QString>

class C_TContactPanel;

// The script class "ContactsPanel": the wrapper of the contact panel. Beyond the common
// methods it reads contacts by user id (hexadecimal text; text that reads as none is user 0,
// which names no user), asks the main window to edit or remove a contact (message 38, the id
// passed on unchanged), clears a private chat and opens the panel's settings page.
// "InviteInRoom", "ClearChat" and "SetHeaderVisible" (the window makes no header panel) do
// nothing. The script state holds it (the root "GUI" hands it out); scripts neither make nor
// copy one.
class C_TGUIContactsPanel final : public C_TGUIWidget
{
public:
    explicit C_TGUIContactsPanel(C_TContactPanel* panel);

    // "" without a contact manager.
    QString GetContactNick(const QString& id) const;
    void EditContact(const QString& id);
    // The address onto the clipboard, the support address for the support contact; nothing
    // without a contact manager.
    void CopyContactEmail(const QString& id);
    void DeleteContact(const QString& id);
    // The private chat with that user, history file included.
    void DeleteHistory(const QString& id);
    void InviteInRoom(const QString& id);
    void SetHeaderVisible(bool visible);
    void ShowSettings();
    void ClearChat(const QString& id);

    // The script class, once per script state (the class-registration hub).
    static void RegisterScriptClass();

private:
    // Main-window message 38 with the id and the action digit; nothing without a window.
    static void ContactAction(const QString& id, char action);
};
OLK_TYPE_NAME(C_TGUIContactsPanel, "class C_TGUIContactsPanel")
