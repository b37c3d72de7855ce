/*
 * Builds the panel's widgets in code, under the names by which they can be looked up, and records
 * most operations in the call trace. ShowSettings is the exception: it turns the admin stack to
 * its settings page and passes the panel's visibility on to the main window's device polling.
 */
#include "c_tcontactpanel.h"

#include "c_tcalltrace.h"
#include "tshellwidgets.h"
#include "vantrel.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

using TShellWidgets::Add;

C_TContactPanel::C_TContactPanel(QWidget* parent, I_TAdminGUI* gui) : C_TWidgetLua(parent, gui)
{
    setObjectName(QStringLiteral("ContactPanel"));
    stackedWidget = Add<QStackedWidget>(this, "stackedWidget");
    // The order of the addWidget calls fixes the page indexes: the empty page becomes 0 and, as
    // the first one added, the current page.
    stackedWidget->addWidget(Add<QWidget>(stackedWidget, "page_empty"));
    stackedWidget->addWidget(Add<QWidget>(stackedWidget, "page_contacts"));
    listContact = Add<QListWidget>(this, "listContact");
    listChat = Add<QListWidget>(this, "listChat");
    m_frameAdmin = Add<QFrame>(this, "m_frameAdmin");
    m_infoLabel = Add<QLabel>(this, "m_infoLabel");
    m_addContact = Add<QPushButton>(this, "m_addContact");
    tabWidget = Add<QTabWidget>(this, "tabWidget");
    stackedAdmin = Add<QStackedWidget>(this, "stackedAdmin");
    stackedAdmin->addWidget(Add<QWidget>(stackedAdmin, "page_Admin"));
    stackedAdmin->addWidget(Add<QWidget>(stackedAdmin, "page_Settings"));
}

void C_TContactPanel::ShowSettings()
{
    if (QWidget* page = TShellWidgets::Find<QWidget>(stackedAdmin, "page_Settings")) stackedAdmin->setCurrentWidget(page);
    const bool visible = isVisible();
    // isVisible() is false while a parent is hidden, and both flags are then false. With a GUI
    // that is not a Vantrel the page still turns but no polling call is made.
    if (auto* window = dynamic_cast<Vantrel*>(GetAdminGUI())) window->StartDevicePolling(visible, visible);
}

void C_TContactPanel::EditContact(const QString& email, int action)
{
    TSTANDIN(QStringLiteral("C_TContactPanel::EditContact(%1,%2)").arg(email).arg(action));
}

void C_TContactPanel::ShowChatArea()
{
    TSTANDIN(QStringLiteral("C_TContactPanel::ShowChatArea"));
}

void C_TContactPanel::ShowPrivateChat(quint64 userId)
{
    // The id is written in base 16, so user 255 is recorded as "ff".
    TSTANDIN(QStringLiteral("C_TContactPanel::ShowPrivateChat(%1)").arg(userId, 0, 16));
}

void C_TContactPanel::removeTabFocus()
{
    TSTANDIN(QStringLiteral("C_TContactPanel::removeTabFocus"));
}

void C_TContactPanel::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TContactPanel::Retranslate"));
}

void C_TContactPanel::NewChat(qint64 chatId, qint64 ownerId, const QString&)
{
    TSTANDIN(QStringLiteral("C_TContactPanel::NewChat(%1,%2)").arg(chatId).arg(ownerId));
}
