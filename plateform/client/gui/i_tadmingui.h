#pragma once
#include <QSize>
#include <QString>
#include <QtGlobal>

class QMainWindow;
class QPixmap;
class QWidget;
class C_TCaptureWindows;
class C_TLoginPanel;
class C_TContactPanel;
class C_TSettingsPanel;
class C_TCreateAccountPanel;
class C_TJoinPanel;
class C_TEditPanel;
class C_TSavePanel;
class C_TWebcamPanel;
class C_TRightPanel;
class C_THeaderPanel;
class C_TRatingPanel;

// The one way the core reaches the user interface; the main window implements it. All
// callers run on the GUI thread. Messages are (code, value, text) triples; texts that join
// several fields use the separator "#|:|~".
class I_TAdminGUI
{
public:
    // Leaves the controller, which holds the window without owning it, with no window.
    virtual ~I_TAdminGUI();
    virtual void ShutGUI() = 0;
    virtual void CancelExitRequest() = 0;
    virtual void RestartApp() = 0;
    virtual QMainWindow* GetMainWindow() = 0;
    // Handled at once, then acted on from the event loop after the current core tick.
    virtual void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) = 0;
    // What SaveScreenshot does with the picture.
    enum ScreenshotAction : qint32 {
        SCREENSHOT_SHOW = 53,  // shown at half size in the screenshot dialog
        SCREENSHOT_SAVE = 55,  // saved into the day's export folder, which then opens
    };
    virtual void SaveScreenshot(qint32 action, const QPixmap& pixmap) = 0;
    // Handled and acted on before the call returns.
    virtual void MessageFromCore(qint32 code, qint64 value, const QString& text) = 0;
    virtual QSize GetWindowSize() = 0;
    virtual void AskShowFocusUI(bool maximise) = 0;
    virtual void AskHideUI() = 0;
    virtual void SelectFirstSavedMeeting() = 0;
    virtual void StartHomePageCheckSaveToLoad() = 0;
    virtual bool IsContactPanelVisible() = 0;
    virtual bool IsVideoVisible() = 0;
    virtual void RefreshCenterPanel() = 0;
    virtual void ReloadTheme() = 0;
    virtual C_TCaptureWindows* GetCaptureWindow() = 0;
    virtual QWidget* GetParentWidget() = 0;
    virtual C_TLoginPanel* GetLoginPanel() = 0;
    virtual C_TContactPanel* GetContactPanel() = 0;
    virtual C_TSettingsPanel* GetSettingsPanel() = 0;
    virtual C_TCreateAccountPanel* GetCreateAccountPanel() = 0;
    virtual C_TJoinPanel* GetJoinPanel() = 0;
    virtual C_TEditPanel* GetEditPanel() = 0;
    virtual C_TSavePanel* GetSavePanel() = 0;
    virtual C_TWebcamPanel* GetWebcamPanel() = 0;  // always null
    virtual C_TRightPanel* GetRightPanel() = 0;
    virtual C_THeaderPanel* GetHeaderPanel() = 0;  // always null
    virtual C_TRatingPanel* GetRatingPanel() = 0;
    virtual QWidget* GetSpareWidget1() = 0;  // always null
    virtual QWidget* GetSpareWidget2() = 0;  // always null
};
