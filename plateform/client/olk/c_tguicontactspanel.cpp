/*
 * Carries out contact operations for scripts by passing each to the part of the program that owns
 * the data. Nick and email lookups go to the contact manager, history deletion to the chat
 * manager, and edit and delete requests to the main window as a message. Only the settings call
 * uses the wrapped panel itself. Each call looks its target up again and does nothing, or gives an
 * empty string, when it is absent.
 */
#include "c_tguicontactspanel.h"

#include "c_tchatinstance.h"
#include "c_tchatmanager.h"
#include "c_tcontactmanager.h"
#include "c_tcontactpanel.h"
#include "c_tmain.h"
#include "i_tadmingui.h"
#include "tdeployment.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
constexpr char kEditAction = '0';
constexpr char kDeleteAction = '1';
// The zone whose lines a history deletion clears.
constexpr quint8 kHistoryZone = 0;

// Ids are read in base 16, so "1F" becomes 31 and "10" becomes 16, not 10. A value too large for
// 64 bits also gives 0.
quint64 ContactsPanelUserId(const QString& id)
{
    return id.toULongLong(nullptr, 16);  // not hexadecimal: 0
}

C_TContactManager* ContactsPanelContacts()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetContactManager() : nullptr;
}
}  // namespace

C_TGUIContactsPanel::C_TGUIContactsPanel(C_TContactPanel* panel) : C_TGUIWidget(panel) {}

QString C_TGUIContactsPanel::GetContactNick(const QString& id) const
{
    C_TContactManager* contacts = ContactsPanelContacts();
    return contacts ? contacts->GetNickById(ContactsPanelUserId(id)) : QString();
}

// Builds the text as id, semicolon, action digit: deleting "1F" sends "1F;1" and editing it sends
// "1F;0". The id is not parsed here, unlike in the lookups.
void C_TGUIContactsPanel::ContactAction(const QString& id, char action)
{
    TASSERT_GUI_THREAD();
    if (I_TAdminGUI* window = Window())
        window->MessageFromCore(TGuiMessage::CORE_CONTACT_ACTION, 0, id + QLatin1Char(';') + QLatin1Char(action));
}

void C_TGUIContactsPanel::EditContact(const QString& id)
{
    ContactAction(id, kEditAction);
}

void C_TGUIContactsPanel::CopyContactEmail(const QString& id)
{
    TASSERT_GUI_THREAD();
    C_TContactManager* contacts = ContactsPanelContacts();
    if (!contacts) return;
    QString email = contacts->GetEmail(ContactsPanelUserId(id));
    // The support contact's stored address is swapped for the support email before copying, so the
    // clipboard never receives the stored form.
    if (email == QLatin1String(TDeployment::kSupportContact)) email = QLatin1String(TDeployment::kSupportEmail);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(email, QClipboard::Clipboard);
}

void C_TGUIContactsPanel::DeleteContact(const QString& id)
{
    ContactAction(id, kDeleteAction);
}

void C_TGUIContactsPanel::DeleteHistory(const QString& id)
{
    C_TMain* main = C_TMain::Get();
    C_TChatManager* chats = main ? main->GetChatManager() : nullptr;
    // Each step of the lookup may give null, and a user without a private chat simply leaves
    // nothing to clear.
    if (C_TChatInstance* chat = chats ? chats->GetPrivateChat(ContactsPanelUserId(id)) : nullptr) chat->ClearChat(kHistoryZone);
}

void C_TGUIContactsPanel::InviteInRoom(const QString&) {}

void C_TGUIContactsPanel::SetHeaderVisible(bool) {}

void C_TGUIContactsPanel::ShowSettings()
{
    // The static_cast relies on the constructor, which accepts only a C_TContactPanel. A null
    // widget stays null through the cast and is skipped.
    if (auto* panel = static_cast<C_TContactPanel*>(GetWidget())) panel->ShowSettings();
}

void C_TGUIContactsPanel::ClearChat(const QString&) {}

void C_TGUIContactsPanel::RegisterScriptClass()
{
    OLK::Class<C_TGUIContactsPanel, OLK::Instance::NoCopy> registration("ContactsPanel");
    C_TGUIWidget::BindGeometry(registration);
    C_TGUIWidget::BindVisibility(registration);
    C_TGUIWidget::BindDocking(registration);
    C_TGUIWidget::BindFocus(registration);
    registration.set("GetContactNick", &C_TGUIContactsPanel::GetContactNick)
        .set("EditContact", &C_TGUIContactsPanel::EditContact)
        .set("CopyContactEmail", &C_TGUIContactsPanel::CopyContactEmail)
        .set("DeleteContact", &C_TGUIContactsPanel::DeleteContact)
        .set("DeleteHistory", &C_TGUIContactsPanel::DeleteHistory)
        .set("InviteInRoom", &C_TGUIContactsPanel::InviteInRoom)
        .set("SetHeaderVisible", &C_TGUIContactsPanel::SetHeaderVisible)
        .set("ShowSettings", &C_TGUIContactsPanel::ShowSettings)
        .set("ClearChat", &C_TGUIContactsPanel::ClearChat);
}
