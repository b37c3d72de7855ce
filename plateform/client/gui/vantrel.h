#pragma once
#include "flickcharm.h"
#include "i_tadmingui.h"
#include "tguiresultcodes.h"
#include "ttranslator.h"
#include "ui_dialogsavemeeting.h"
#include "ui_dialogsavemeetinginmeeting.h"
#include "ui_proxy.h"
#include "ui_vantrelclass.h"

#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>

class C_TCaptureControl;
class C_THomeScreenStandIn;
class C_TNotificatorWidget;
class C_TRecord_On;
class C_TVisioFrame;
class QAbstractButton;
class QAction;
class QDialog;
class QLabel;
class QListWidgetItem;
class QMenu;
class QTreeWidgetItem;
class T_KeyPressFilter;
class T_ResizeHandler;
class T_TransparentMouseHandler;

namespace TVantrel {
inline const QString kProduct = QStringLiteral("Qellan");
constexpr int kDayTimeoutSeconds = 86400;  // the time-out of boxes that wait for the user
}  // namespace TVantrel

// The main window: the program's one top-level window and its side of I_TAdminGUI. It builds
// its form, panels, dialogs and timers, drives the 30 ms core tick, turns each core message
// into pages, boxes and panel changes (a receiving stage that keeps the text's fields, then
// the action stage that sees only code and value), and queues the user's commands for the
// core. GUI thread only. The operations of later work are members that record their call
// in the call trace and do nothing more (vantrel_standins.cpp).
class Vantrel : public QMainWindow, public I_TAdminGUI
{
    Q_OBJECT
public:
    Vantrel();
    ~Vantrel() override;

    // ---- I_TAdminGUI -------------------------------------------------------------------
    void ShutGUI() override;
    void CancelExitRequest() override;
    void RestartApp() override;
    QMainWindow* GetMainWindow() override { return this; }
    void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override;
    void SaveScreenshot(qint32 action, const QPixmap& pixmap) override;
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override;
    QSize GetWindowSize() override { return size(); }
    void AskShowFocusUI(bool maximise) override;
    void AskHideUI() override;
    void SelectFirstSavedMeeting() override;
    bool IsContactPanelVisible() override;
    bool IsVideoVisible() override;
    void RefreshCenterPanel() override;
    void ReloadTheme() override;
    C_TCaptureWindows* GetCaptureWindow() override { return m_captureWindow; }
    QWidget* GetParentWidget() override { return this; }
    C_TLoginPanel* GetLoginPanel() override { return m_loginPanel; }
    C_TContactPanel* GetContactPanel() override { return m_contactPanel; }
    C_TSettingsPanel* GetSettingsPanel() override { return m_settingsPanel; }
    C_TCreateAccountPanel* GetCreateAccountPanel() override { return m_createAccountPanel; }
    C_TJoinPanel* GetJoinPanel() override { return m_joinPanel; }
    C_TEditPanel* GetEditPanel() override { return m_editPanel; }
    C_TSavePanel* GetSavePanel() override { return m_savePanel; }
    C_TWebcamPanel* GetWebcamPanel() override { return nullptr; }
    C_TRightPanel* GetRightPanel() override { return m_rightPanel; }
    C_THeaderPanel* GetHeaderPanel() override { return m_headerPanel; }
    C_TRatingPanel* GetRatingPanel() override { return m_ratingPanel; }
    QWidget* GetSpareWidget1() override { return nullptr; }
    QWidget* GetSpareWidget2() override { return nullptr; }

    // The receiving stage: keeps the text's fields in the core-state members and shows the
    // boxes whose text comes with the message. Runs inside the core's call.
    virtual void ReceiveCoreMessage(int code, qint64 value, const QString& text);

    // ---- window operations ---------------------------------------------------------------
    void ShowCentralPage(int page);
    bool IsNetworkReady() const;
    bool AreNetworkFlagsSet() const;
    void HideAllPanels();
    bool RestoreGeometry();
    void CheckSingleScreen();
    void QuitApplication();
    void UpdateTrayMenu();
    void CloseSettingsPanel();
    void RequestExit();
    void JoinRoom(const QString& text, const QString& link, const QString& password);
    void ShowTableEntered();
    void ShowTableLeft();
    C_THomeScreenStandIn* GetHomeScreen() const { return m_homeScreen; }

signals:
    void MessageFromCoreSignal(int action, qlonglong res);
    void MessageFromCoreForceAsynchSignal(int action, qlonglong res);
    void ShowFocusUISignal();
    void HideUISignal();

public slots:
    void ManageCoreActions(int action, qint64 res);

    // ---- lifecycle -------------------------------------------------------------------------
    void Start();
    void Update();
    void ShowFocusUI();
    void HideUI();
    void SaveState();
    void AdjustCenterPanel(int witdh, int height);
    // Also an I_TAdminGUI operation: opens a saved table handed over at start.
    void StartHomePageCheckSaveToLoad() override;
    void StartHomePageAfterLogin();
    void systrayActivated(QSystemTrayIcon::ActivationReason reason);
    void exitApp();
    void about();
    void ToogleWebcam();
    void ToogleSpeaker();
    void ToogleMic();
    void stdinRead(const QString& text);

    // ---- login, account and join ---------------------------------------------------------
    void loginOKClick();
    void forgotPassword();
    void CancelLogin();
    void CreateAccountLinkClicked();
    void accountOKClick();
    void acceptTOS();
    void readCGU(const QString& link);
    void infoLink(const QString& link);
    void createOkClick();
    void RoomNameChanged(const QString& text);
    void JoinClick();
    void itemDoubleClicked(QListWidgetItem* item);
    void continueOffline();
    void manualReconnectClick();

    // ---- stand-ins of later work (vantrel_standins.cpp) ----------------------------------
    void languageChange(int index);
    void languageEnglish();
    void proxyClick();
    void confChangedFromCreateAccount();
    void ErrorReport();
    void ResetConfFile();
    void EditPseudoValidate();
    void optionsTabChange(int index);
    void showDevToolButtonClick();
    void showCustomClick();
    void changeCustomClick();
    void buildCustomClick();
    void devModeChanged(int index);
    void CrashTest();
    void confChanged();
    void OnOutputAudio_currentIndexChanged(int index);
    void OnInputAudio_currentIndexChanged(int index);
    void OnSoundTest_Clicked();
    void OnTCPChanged(int state);
    void OnManualBitrateChanged(int state);
    void OnAudioBitrateChanged(int value);
    void OnVideoBitrateChanged(int value);
    void OnWebcamBitrateChanged(int value);
    void SelectCustomPath();
    void SetCustomPath();
    void startWinChanged(int state);
    void optionClick();
    void AudioDevicePoll();
    void VideoDevicePoll();
    void SaveMeetingDoubleClicked(QTreeWidgetItem* item, int column);
    void SaveMeetinClicked(QTreeWidgetItem* item, int column);
    void SaveMeetinChanged();
    void DelSaveMeetingClick();
    void finishedSaveMeeting(int result);
    void SaveMeetingClicked(QAbstractButton* button);
    void ExportMeetingChangePathClicked();
    void SaveMeetingChangePathClicked();
    void finishedSaveMeetingWhileMeeting(int result);
    void SaveMeetingWhileInClicked(QAbstractButton* button);
    void SaveMeetingWhileInMeetingChangePathClicked();
    void saveMWMCheckedChanged(int state);
    void exportMWMCheckedChanged(int state);
    void finishedProxy(int result);
    void enableProxyChange(int state);
    void ProxyModeChanged(int index);
    void DialogMeetingRename();
    void endMessage(int id, int result);
    void DialogWNEnd(int result);
    void DialogWNEndChangeLog();
    void DialogProxyAskCredentialEnd(int result);
    void initPanelMode();
    void FirstStartInitAudioPatch();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* object, QEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    // Light texts and links for the home panels when the home picture behind them is dark.
    void ApplyHomeContrast(const QPixmap& home);
    // Tests reach the window's page state and forms, which only its own slots change.
    friend class C_TVantrelProbe;
    // Its settings page starts and stops the window's device polls.
    friend class C_TContactPanel;

    // The forms of the window and its dialogs.
    Ui_VantrelClass ui;
    Ui_Proxy m_proxyUi;
    Ui_DialogSaveMeeting m_saveUi;
    Ui_DialogSaveMeetingInMeeting m_saveInMeetingUi;

    // Construction pieces (vantrel.cpp).
    void CreatePanels();
    void BuildTray();
    void BuildAboutDialog();
    void BuildDialogs();
    void MakeConnections();
    QString AboutText(bool withVersions) const;
    QString VersionInfoText() const;
    void ApplyCentralPage(int page);
    void ResetLoadingProgress();
    void SetLoadingText();
    void QueueCommand(const QByteArray& command);
    void PauseScriptsUnlessInMeeting();
    void ShowRecordOnNotice();

    // Core actions (vantrel_coreactions.cpp).
    void ActionConf();
    void ActionStarted(qint64 value);
    void ActionLoginResult(qint64 value);
    void ActionAccountResult(qint64 value);
    void ActionContactServer(qint64 value);
    void ActionJoinRefused(int code, qint64 value);
    void ActionDownloadProgress(qint64 value);
    void ActionLoadingProgress(qint64 value);
    void ActionUpgradeRequired();
    void ActionNetworkState();
    void ActionMaintenance(qint64 value);
    void ActionCrashFound();
    void ActionLoggedOut();
    void ActionVersionInfo();
    void ActionWhatsNew();
    void FillPortCombo();

    // Stand-ins the built work calls (vantrel_standins.cpp).
    void LoadFontsAndStyleSheet();
    void LoadThemeImages();
    void InitDedock();
    void FillAudioDevices();
    void ShowVideoSettings();
    void UpdateStartCommand();
    void OpenSettingsPanel();
    void RefreshSavedMeetings();
    void ClearMeetingRowWidgets();
    void StartDevicePolling(bool audio, bool video);
    void PlayNotificationSound(int sound);
    void RefreshWindowIcon();
    void ShowCloseProgress(int done, int stage);
    bool IsStartEntryPresent() const { return false; }
    QPixmap GetUserAvatar(quint32 slot) const;

    // ---- owned objects ---------------------------------------------------------------------
    TTranslator m_fullTranslator;
    TTranslator m_qtTranslator;
    QTimer m_updateTimer;
    QTimer m_startTimer;
    QTimer m_saveStateTimer;
    QTimer m_homePageTimer;
    QTimer m_afterLoginTimer;
    QTimer m_audioPollTimer;
    QTimer m_videoPollTimer;
    C_TLoginPanel* m_loginPanel = nullptr;
    C_TCreateAccountPanel* m_createAccountPanel = nullptr;
    C_TContactPanel* m_contactPanel = nullptr;
    C_TJoinPanel* m_joinPanel = nullptr;
    C_TEditPanel* m_editPanel = nullptr;
    C_TSavePanel* m_savePanel = nullptr;
    C_TRightPanel* m_rightPanel = nullptr;
    C_TVisioFrame* m_visioFrame = nullptr;  // a child of the right panel's webcams tab
    C_TSettingsPanel* m_settingsPanel = nullptr;
    C_THeaderPanel* m_headerPanel = nullptr;  // none in this system
    C_TRatingPanel* m_ratingPanel = nullptr;
    C_TNotificatorWidget* m_notificatorKind0 = nullptr;
    C_TNotificatorWidget* m_notificatorKind1 = nullptr;
    QSystemTrayIcon* m_trayIcon = nullptr;  // only with a system tray
    QMenu* m_trayMenu = nullptr;
    QList<QAction*> m_trayActions;  // leave, webcam, speaker, microphone, show, report, about, quit
    QDialog* m_aboutDialog = nullptr;
    QLabel* m_aboutText = nullptr;
    QDialog* m_saveDialog = nullptr;
    QDialog* m_saveInMeetingDialog = nullptr;
    QDialog* m_proxyDialog = nullptr;
    C_TCaptureWindows* m_captureWindow = nullptr;
    C_TCaptureControl* m_captureControl = nullptr;
    C_TRecord_On* m_recordOn = nullptr;
    T_KeyPressFilter* m_keyPressFilter = nullptr;
    T_ResizeHandler* m_resizeHandler = nullptr;
    T_TransparentMouseHandler* m_transparentMouseHandler = nullptr;
    FlickCharm m_flickCharm;
    C_THomeScreenStandIn* m_homeScreen = nullptr;  // the home package's panels until scripts run

    // ---- window state ----------------------------------------------------------------------
    int m_requestedPage = TCentralPage::LOADING;
    int m_pageAfterNetwork = -1;
    bool m_tablePageAllowed = true;
    bool m_started = false;
    bool m_loggedIn = false;
    bool m_exitRequested = false;
    bool m_inTable = false;
    bool m_screenSharing = false;
    qint64 m_screenShareStartMs = 0;
    bool m_maintenance = false;
    bool m_reconnecting = false;
    bool m_networkFlags[5] = {true, true, true, true, true};
    bool m_firstShow = true;
    bool m_maximizeOnFirstShow = false;
    int m_unseenNotifications = 0;
    QString m_pendingJoin;
    QString m_roomText;
    QString m_roomName;
    QString m_joinLink;
    QString m_joinPassword;
    int m_customPackageIndex = 0;
    bool m_accountCreated = false;
    bool m_upgradeAsked = false;
    bool m_chatSignalPending = true;
    bool m_contactsShown = false;
    bool m_versionWarningPending = true;
    bool m_serversUnreachableShown = false;
    QList<int> m_crashQuestions;
    int m_lastMessageId = 0;
    bool m_shut = false;  // ShutGUI ran: the signals no longer reach the actions

    // ---- core-state members (the receiving stage writes them) ------------------------
    QString m_login;
    QString m_pseudo;
    QString m_phoneNumber;
    QString m_password;
    QString m_joinCode;
    QString m_ownRoomKey;
    QString m_firstName;
    QString m_lastName;
    QString m_companyName;
    int m_daysToValidate = 0;
    bool m_rememberPassword = false;
    int m_micVolume = 0;
    int m_soundVolume = 0;
    int m_micDevice = 0;
    int m_soundDevice = 0;
    QString m_languageCode;
    int m_languageIndex = 0;
    bool m_sendCrashReports = false;
    bool m_proxyEnabled = false;
    quint8 m_proxyTypeNumber = 0;
    QString m_proxyHost;
    QString m_proxyUser;
    QString m_proxyPassword;
    int m_proxyPort = 0;
    bool m_soundEnabled[5] = {false, false, false, false, false};
    bool m_startMaximisedOption = false;
    int m_serverPort = 0;
    QStringList m_contactList;
    QStringList m_unregisteredMails;
    QMap<qint64, QString> m_joinRequests;
    QString m_contactStatusMail;
    QString m_chatEntryMail;
    QString m_themeName;
    QString m_contactMail;
    QString m_contactPseudo;
    QString m_proxyAskHost;
    int m_downloadAttempt = 0;
    float m_downloadRatio = 0.0f;
    float m_uploadRatio = 0.0f;
    QString m_custoVersionText;
    quint64 m_privateChatUserId = 0;
    int m_progressTotals[4] = {0, 0, 0, 0};
};
