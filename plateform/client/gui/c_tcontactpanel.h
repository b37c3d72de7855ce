#pragma once
#include "c_twidgetlua.h"

#include <QString>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabWidget;

// Stand-in shell of the contact panel until its own work lands: it carries the objects the
// main window names (page stack, lists, admin frame, confirmation label, add button, tabs),
// keeps the own-room key, and its operations record their call and do nothing more. Its
// admin page stack "stackedAdmin" turns to the settings page through ShowSettings.
class C_TContactPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TContactPanel(QWidget* parent, I_TAdminGUI* gui);

    void SetOwnRoomKey(const QString& key) { m_ownRoomKey = key; }
    QString GetOwnRoomKey() const { return m_ownRoomKey; }
    void EditContact(const QString& email, int action);
    void ShowChatArea();
    // Opens the private chat with that user.
    void ShowPrivateChat(quint64 userId);
    void removeTabFocus();
    void Retranslate();
    // The settings page of the admin stack, then the window's device polls with the panel's
    // visibility for both flags (the window makes no header panel to tick).
    void ShowSettings();

    QStackedWidget* stackedWidget = nullptr;  // page 0 empty, page 1 contacts
    QListWidget* listContact = nullptr;
    QListWidget* listChat = nullptr;
    QFrame* m_frameAdmin = nullptr;
    QLabel* m_infoLabel = nullptr;
    QPushButton* m_addContact = nullptr;
    QTabWidget* tabWidget = nullptr;
    QStackedWidget* stackedAdmin = nullptr;  // page 0 the admin page, page 1 "page_Settings"

public slots:
    void NewChat(qint64 chatId, qint64 ownerId, const QString& name);

private:
    QString m_ownRoomKey;
};
