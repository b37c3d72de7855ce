#pragma once
#include "c_ticonedwidget.h"
#include "c_twidgetlua.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class QTimer;

// Stand-in shell of the settings panel until its own work lands: it carries every object the
// main window fills, reads or connects, with the class whose signal the window uses, and its
// operations record their call and do nothing more. Its scroll area holds the webcam
// start-state selector "StartWebcam" below the area's first screen.
class C_TSettingsPanel : public C_TWidgetLua
{
    Q_OBJECT
public:
    C_TSettingsPanel(QWidget* parent, I_TAdminGUI* gui);

    void SetActivePage(int page);
    void StartRefresh();
    void StartNetworkCheck();
    void Retranslate();
    // The page-stack index of the first entry of the panel's page table (the audio page).
    int GetFirstPageIndex() const { return 0; }

    QComboBox* m_chooseLanguageOption = nullptr;
    QPushButton* m_sendLog = nullptr;
    QPushButton* m_resetConfFileButton = nullptr;
    QPushButton* m_changePwd = nullptr;
    QLineEdit* m_emailInfo = nullptr;
    QLineEdit* m_pseudoInfo = nullptr;
    QLineEdit* m_firstname = nullptr;
    QLineEdit* m_lastname = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_phone = nullptr;
    QTabWidget* tabWidget = nullptr;
    QComboBox* m_comboBox = nullptr;
    QPushButton* m_proxyBtn = nullptr;
    QPushButton* m_showDevToolButton = nullptr;
    QPushButton* m_devShow = nullptr;
    QPushButton* m_changeCusto = nullptr;
    QPushButton* m_devBuild = nullptr;
    QComboBox* m_custoPackage = nullptr;
    QPushButton* m_crashTest = nullptr;
    QSlider* m_micSlide = nullptr;
    QSlider* m_soundSlide = nullptr;
    QCheckBox* m_rememberMe_2 = nullptr;
    QCheckBox* m_sendCrashDump_2 = nullptr;
    QComboBox* ListOutputAudio = nullptr;
    QComboBox* ListInputAudio = nullptr;
    QPushButton* m_InitialConfigSoundRecordReplay = nullptr;
    QCheckBox* m_rtpOnTcp = nullptr;
    QCheckBox* m_manualBitrate = nullptr;
    QSpinBox* m_audioBitrate = nullptr;
    QSpinBox* m_videoBitrate = nullptr;
    QSpinBox* m_webcamBitrate = nullptr;
    QPushButton* m_selectCustomPathBtn = nullptr;
    QLineEdit* m_customPath = nullptr;
    QPushButton* m_closeVantrel = nullptr;
    QCheckBox* m_startWithWindows = nullptr;
    QCheckBox* m_startMaximised = nullptr;
    QCheckBox* m_soundStart = nullptr;
    QCheckBox* m_soundInvite = nullptr;
    QCheckBox* m_soundMsg = nullptr;
    QCheckBox* m_enterMsg = nullptr;
    QProgressBar* m_uploadProgress = nullptr;
    QLabel* m_versionInfo = nullptr;
    QLabel* m_iconSettings = nullptr;
    QLabel* m_audioSettingsLabel = nullptr;
    QPushButton* m_ButtonDeconnect = nullptr;
    QPushButton* m_resetPackageButton = nullptr;
    QComboBox* comboTheme = nullptr;
    QFrame* frame_3 = nullptr;
    QFrame* frame_5 = nullptr;
    QFrame* frame_7 = nullptr;
    QFrame* frame_8 = nullptr;
    QFrame* frame_9 = nullptr;
    QScrollArea* scrollArea = nullptr;
    C_TIconedWidget<QComboBox>* StartWebcam = nullptr;
};
