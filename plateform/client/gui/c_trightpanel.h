#pragma once
#include "c_twidgetlua.h"

#include <QTimer>

class C_TChatPanel;
class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

// Stand-in shell of the right panel until its own work lands: the objects the main window
// shows, hides and reads, its tab widget with its three titled tabs, its refresh timer and
// the operations the window calls, which record their call and do nothing more; a change of
// the current tab, by script or by the user, reaches OnTabChanged.
class C_TRightPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TRightPanel(QWidget* parent, I_TAdminGUI* gui);

    void FinishSetup();
    void FinishLayout();
    void Retranslate();
    void SetUndoRedoEnabled(bool undo, bool redo);
    QTimer* GetRefreshTimer() { return &m_refreshTimer; }

    QTabWidget* tabWidget = nullptr;  // tab 0 the webcams, tab 1 the chat, tab 2 the participants
    QWidget* tabWebcams = nullptr;
    QLabel* user_icon = nullptr;
    QLabel* user_icon_2 = nullptr;
    QPushButton* m_leaveTable = nullptr;
    QLabel* table_icon = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* room_code = nullptr;
    QCheckBox* m_lockRoom = nullptr;
    QCheckBox* m_confidentialRoom = nullptr;
    QCheckBox* m_magnetroom = nullptr;
    QCheckBox* m_FollowCheckBox = nullptr;
    QLabel* labelForceFollow = nullptr;
    QCheckBox* m_mediaFollowCheckBox = nullptr;
    QLabel* labelTakeMic = nullptr;
    QPushButton* m_undo = nullptr;
    QPushButton* m_redo = nullptr;
    // The chat area: the room chat panel, and the table chat panel when there is one (none here).
    C_TChatPanel* m_roomChatPanel = nullptr;
    C_TChatPanel* m_tableChatPanel = nullptr;

public slots:
    void UpdateUserCount();
    void onClose();
    void OnTabChanged(int tab);

private:
    static constexpr int kFlashMs = 500;  // the follow boxes' flash phase
    QTimer m_refreshTimer;
};
