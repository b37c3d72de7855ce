#pragma once
#include <QtGlobal>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMainWindow;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class C_TBackgroundFrame;
class C_TSectionLabel;

// The main window's own form "VantrelClass": the central frame with the page stack of eight
// pages and three free tool buttons over it. One pointer per widget, named by object name;
// the widgets are children of the window, the record owns nothing.
class Ui_VantrelClass
{
public:
    // Builds the tree on the window; keeps an object name given before; leaves the stack on
    // page 7 (the window moves it on).
    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

    QWidget* centralWidget = nullptr;
    QGridLayout* centralLayout = nullptr;
    QFrame* m_globalFrame = nullptr;
    QHBoxLayout* horizontalLayout_5 = nullptr;
    QFrame* m_frameMain = nullptr;
    QFrame* frameForStack = nullptr;
    QVBoxLayout* verticalLayout_13 = nullptr;
    QStackedWidget* stackedWidgetTable = nullptr;
    QToolButton* m_cordAdmin = nullptr;
    QToolButton* m_parameter = nullptr;
    QToolButton* m_cordroomChat = nullptr;

    // 0 empty
    QWidget* page_empty_r = nullptr;
    C_TBackgroundFrame* m_frameEmpty = nullptr;
    // 1 application upgrade
    QWidget* page_Start = nullptr;
    C_TBackgroundFrame* frameUpgrade = nullptr;
    QFrame* frameUpgradeTitle = nullptr;
    QLabel* m_update_icon = nullptr;
    QLabel* m_labelUpgrade = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_upgradePercent = nullptr;
    QLabel* m_tryLabel = nullptr;
    // 2 room creation
    QWidget* page_CreateRoom = nullptr;
    C_TSectionLabel* label_9 = nullptr;
    QLabel* m_errorCreate_2 = nullptr;
    QLabel* label_12 = nullptr;
    QLineEdit* m_roomCreateName = nullptr;
    QLabel* label_17 = nullptr;
    QFrame* frame_2 = nullptr;
    QPushButton* m_sendAdvice_4 = nullptr;
    QPushButton* m_createRoomOK = nullptr;
    // 3 offline
    QWidget* page_Offline = nullptr;
    C_TBackgroundFrame* frameOffline = nullptr;
    QLabel* m_offline_icon = nullptr;
    QLabel* m_labelOffline = nullptr;
    QProgressBar* m_waitNetwork = nullptr;
    QLabel* m_proxyLink_2 = nullptr;
    // 4 maintenance
    QWidget* page_Maintenance = nullptr;
    C_TBackgroundFrame* frameMaintenance = nullptr;
    QLabel* m_labelmaintenance = nullptr;
    QLabel* label_20 = nullptr;
    // 5 loading
    QWidget* page_loading = nullptr;
    C_TBackgroundFrame* m_frameLoading = nullptr;
    QLabel* m_load_icon = nullptr;
    QLabel* labelLoading = nullptr;
    QProgressBar* m_progressBarLoading = nullptr;
    QLabel* m_loadingPercent = nullptr;
    // 6 table
    QWidget* page_table = nullptr;
    QVBoxLayout* verticalLayout_14 = nullptr;
    // 7 closing a session
    QWidget* page_loading_exit = nullptr;
    C_TBackgroundFrame* m_frameLoading2 = nullptr;
    QLabel* labelLoading_2 = nullptr;
    QProgressBar* m_saveProgress = nullptr;
    QLabel* m_loadingPercent_2 = nullptr;
};
