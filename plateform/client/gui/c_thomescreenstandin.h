#pragma once
#include <QObject>

class C_TWidgetLua;
class I_TAdminGUI;
class QListWidget;
class QWidget;
struct TEvent;

// Stand-in for the home package's panels and room list until scripts receive events: which
// panels show before and after the sign-in is the package's choice, made through the script
// GUI classes, none of which exist yet. It watches the events 66 (login status), 73 (show the
// account creation) and 79 (everything hidden), and the window's table end, and places the
// panels through the I_TAdminGUI getters as such a script would. Each panel it shows writes
// one "UI " line. The work that gives "Main" its home screen removes it. GUI thread only;
// events posted from another thread are handled on the GUI thread.
class C_THomeScreenStandIn : public QObject
{
    Q_OBJECT
public:
    // roomSlotOwner gets the list's activations through its itemDoubleClicked slot.
    C_THomeScreenStandIn(I_TAdminGUI* gui, QWidget* parent, QObject* roomSlotOwner);
    ~C_THomeScreenStandIn() override;

    C_TWidgetLua* GetRoomListPanel() const { return m_roomPanel; }
    QListWidget* GetRoomList() const { return m_rooms; }

    // The window left a table: with a user signed in, the signed-in home again.
    void OnTableLeft(bool signedIn);

public slots:
    void OnEvent(const TEvent& event);

private:
    void ShowSignedOut();
    void ShowSignedIn();
    void ShowAccountCreation();
    void FillRooms();
    void Log(const QString& panel);

    I_TAdminGUI* m_gui = nullptr;           // the window, not owned
    C_TWidgetLua* m_roomPanel = nullptr;    // a child of the window
    QListWidget* m_rooms = nullptr;         // a child of m_roomPanel
};
