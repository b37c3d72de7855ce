#pragma once
#include "i_tadmingui.h"

#include <QObject>
#include <QTimer>

class QMainWindow;

// The program's own window interface until the real main window exists: a hidden window
// titled "Qellan" and the two timers that drive the controller. It keeps no message text
// (settings messages carry passwords) and shows nothing.
class C_TMinimalAdminGUI : public QObject, public I_TAdminGUI
{
    Q_OBJECT
public:
    C_TMinimalAdminGUI();
    ~C_TMinimalAdminGUI() override;

    void ShutGUI() override;
    void CancelExitRequest() override {}
    void RestartApp() override;
    QMainWindow* GetMainWindow() override { return m_window; }
    void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override;
    void SaveScreenshot(qint32, const QPixmap&) override {}
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override;
    QSize GetWindowSize() override;
    void AskShowFocusUI(bool) override {}
    void AskHideUI() override {}
    void SelectFirstSavedMeeting() override {}
    void StartHomePageCheckSaveToLoad() override {}
    bool IsContactPanelVisible() override { return false; }
    bool IsVideoVisible() override { return false; }
    void RefreshCenterPanel() override {}
    void ReloadTheme() override {}
    C_TCaptureWindows* GetCaptureWindow() override { return nullptr; }
    QWidget* GetParentWidget() override;
    C_TLoginPanel* GetLoginPanel() override { return nullptr; }
    C_TContactPanel* GetContactPanel() override { return nullptr; }
    C_TSettingsPanel* GetSettingsPanel() override { return nullptr; }
    C_TCreateAccountPanel* GetCreateAccountPanel() override { return nullptr; }
    C_TJoinPanel* GetJoinPanel() override { return nullptr; }
    C_TEditPanel* GetEditPanel() override { return nullptr; }
    C_TSavePanel* GetSavePanel() override { return nullptr; }
    C_TWebcamPanel* GetWebcamPanel() override { return nullptr; }
    C_TRightPanel* GetRightPanel() override { return nullptr; }
    C_THeaderPanel* GetHeaderPanel() override { return nullptr; }
    C_TRatingPanel* GetRatingPanel() override { return nullptr; }
    QWidget* GetSpareWidget1() override { return nullptr; }
    QWidget* GetSpareWidget2() override { return nullptr; }

    bool IsTicking() const { return m_tick.isActive(); }

private:
    void OnCoreMessage(qint32 code);
    void OnStartTimer();

    QMainWindow* m_window = nullptr;  // owned
    QTimer m_startTimer;              // single shot, 100 ms after the core's first message
    QTimer m_tick;                    // 30 ms, drives C_TMain::Update
    bool m_coreSpoke = false;
};
