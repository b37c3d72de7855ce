/*
 * Gives tests a way into the main window's private members, holding nothing but a reference to the
 * window. State a test may set comes back as a reference into the window, state it only reads
 * comes back as a copy, and widgets and helpers come back as the pointers the window holds. The
 * private access rests on Vantrel naming this class as a friend, so the two names must change
 * together.
 */
#pragma once
#include "vantrel.h"

#include <QTimer>

// Reads and sets the main window's private state for tests; the window carries no test hooks.
class C_TVantrelProbe
{
public:
    // The window must outlive the probe and every reference taken through it.
    explicit C_TVantrelProbe(Vantrel& window) : m_w(window) {}
    // The forms of the window and its dialogs.
    Ui_VantrelClass& Ui() { return m_w.ui; }
    Ui_Proxy& ProxyUi() { return m_w.m_proxyUi; }
    Ui_DialogSaveMeeting& SaveUi() { return m_w.m_saveUi; }
    Ui_DialogSaveMeetingInMeeting& SaveInMeetingUi() { return m_w.m_saveInMeetingUi; }

    // Assigning through these references changes the field alone; no other window code runs, so a
    // test that needs the follow-up work has to trigger it.
    int& RequestedPage() { return m_w.m_requestedPage; }
    int& PageAfterNetwork() { return m_w.m_pageAfterNetwork; }
    bool& Started() { return m_w.m_started; }
    bool& LoggedIn() { return m_w.m_loggedIn; }
    bool& InTable() { return m_w.m_inTable; }
    bool& Maintenance() { return m_w.m_maintenance; }
    bool& Reconnecting() { return m_w.m_reconnecting; }
    bool& ExitRequested() { return m_w.m_exitRequested; }
    bool& ScreenSharing() { return m_w.m_screenSharing; }
    bool& TablePageAllowed() { return m_w.m_tablePageAllowed; }
    bool& AccountCreated() { return m_w.m_accountCreated; }
    bool& UpgradeAsked() { return m_w.m_upgradeAsked; }
    QString& RoomText() { return m_w.m_roomText; }
    QString& RoomName() { return m_w.m_roomName; }
    QString& OwnRoomKey() { return m_w.m_ownRoomKey; }
    QString& Login() { return m_w.m_login; }
    int MicVolume() const { return m_w.m_micVolume; }
    int SoundVolume() const { return m_w.m_soundVolume; }
    int& LanguageIndex() { return m_w.m_languageIndex; }
    // The index goes straight to the window's member without a range check here, as in
    // ProgressTotal and NetworkFlag.
    bool SoundEnabled(int i) const { return m_w.m_soundEnabled[i]; }
    int& ServerPort() { return m_w.m_serverPort; }
    QString ProxyHost() const { return m_w.m_proxyHost; }
    int ProxyPort() const { return m_w.m_proxyPort; }
    QStringList ContactList() const { return m_w.m_contactList; }
    int ProgressTotal(int i) const { return m_w.m_progressTotals[i]; }
    int DownloadAttempt() const { return m_w.m_downloadAttempt; }
    float DownloadRatio() const { return m_w.m_downloadRatio; }
    QList<int> CrashQuestions() const { return m_w.m_crashQuestions; }
    int LastMessageId() const { return m_w.m_lastMessageId; }
    bool NetworkFlag(int i) const { return m_w.m_networkFlags[i]; }

    // The window's own timers, not copies, so a test can stop one or read its interval.
    QTimer& UpdateTimer() { return m_w.m_updateTimer; }
    QTimer& StartTimer() { return m_w.m_startTimer; }
    QTimer& SaveStateTimer() { return m_w.m_saveStateTimer; }
    QTimer& HomePageTimer() { return m_w.m_homePageTimer; }
    QTimer& AfterLoginTimer() { return m_w.m_afterLoginTimer; }
    QTimer& AudioPollTimer() { return m_w.m_audioPollTimer; }
    QTimer& VideoPollTimer() { return m_w.m_videoPollTimer; }
    QList<QTimer*> Timers()
    {
        // Lists the seven timers given singly above; one added to the window has to be added here
        // by hand. The pointers lead into the window, so the list must not be used after it is
        // gone.
        return {&m_w.m_updateTimer,   &m_w.m_startTimer,     &m_w.m_saveStateTimer, &m_w.m_homePageTimer,
                &m_w.m_afterLoginTimer, &m_w.m_audioPollTimer, &m_w.m_videoPollTimer};
    }

    QSystemTrayIcon* TrayIcon() const { return m_w.m_trayIcon; }
    QDialog* AboutDialog() const { return m_w.m_aboutDialog; }
    QLabel* AboutText() const { return m_w.m_aboutText; }
    QDialog* SaveDialog() const { return m_w.m_saveDialog; }
    QDialog* ProxyDialog() const { return m_w.m_proxyDialog; }
    QDialog* SaveInMeetingDialog() const { return m_w.m_saveInMeetingDialog; }
    QList<QAction*> TrayActions() const { return m_w.m_trayActions; }
    C_TVisioFrame* VisioFrame() const { return m_w.m_visioFrame; }
    // Any nonzero kind picks the second widget: 2 gives the same one as 1.
    C_TNotificatorWidget* Notificator(int kind) const { return kind ? m_w.m_notificatorKind1 : m_w.m_notificatorKind0; }
    C_TCaptureControl* CaptureControl() const { return m_w.m_captureControl; }
    C_TRecord_On* RecordOn() const { return m_w.m_recordOn; }
    T_KeyPressFilter* KeyPressFilter() const { return m_w.m_keyPressFilter; }
    T_ResizeHandler* ResizeHandler() const { return m_w.m_resizeHandler; }

private:
    Vantrel& m_w;
};
