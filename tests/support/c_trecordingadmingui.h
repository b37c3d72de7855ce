/*
 * Stands in for the application window in tests. Each action called on it is appended to m_calls
 * through Record and then repeated, with the same arguments, on the window set with ForwardTo, if
 * there is one. The getters leave no entry; they answer from that window, or else from the public
 * fields or with null. Tests read the list directly, or through Messages and
 * FirstCallIsSettingsMessage.
 */
#pragma once
#include "i_tadmingui.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

#include <QList>
#include <QPixmap>
#include <gtest/gtest.h>

// Records every call in order, in memory only (message texts may carry passwords). A test
// that needs more from one call derives and calls this class's version first. In forwarding
// mode (ForwardTo) each call is recorded and then passed on to a real window, whose answers
// (panels, sizes, visibility) it gives.
class C_TRecordingAdminGUI : public I_TAdminGUI
{
public:
    // One recorded call. An operation without a code, value or text leaves the defaults, so
    // RestartApp is stored as code 0, value 0 and a null text. Record fills the members by
    // position, so their order here must match its braces.
    struct S_TCall
    {
        QString operation;
        qint32 code = 0;
        qint64 value = 0;
        QString text;
        bool onGuiThread = true;  // the window's receiving stage runs only there
    };

    void ShutGUI() override
    {
        // Recording comes before forwarding, here and in the other actions, so a call the window
        // makes back into this recorder is listed after the one that caused it.
        Record("ShutGUI");
        if (m_forwardTo) m_forwardTo->ShutGUI();
    }
    void CancelExitRequest() override
    {
        Record("CancelExitRequest");
        if (m_forwardTo) m_forwardTo->CancelExitRequest();
    }
    void RestartApp() override
    {
        Record("RestartApp");
        if (m_forwardTo) m_forwardTo->RestartApp();
    }
    // The getters are not recorded, so asking for a window or panel does not shift the positions
    // in m_calls.
    QMainWindow* GetMainWindow() override { return m_forwardTo ? m_forwardTo->GetMainWindow() : nullptr; }
    void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override
    {
        Record("MessageFromCoreForceAsynch", code, value, text);
        if (m_forwardTo) m_forwardTo->MessageFromCoreForceAsynch(code, value, text);
    }
    void SaveScreenshot(qint32 action, const QPixmap& pixmap) override
    {
        // Only the action is kept, in the code field; the pixmap reaches the forwarded window but
        // not the record.
        Record("SaveScreenshot", action);
        if (m_forwardTo) m_forwardTo->SaveScreenshot(action, pixmap);
    }
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override
    {
        Record("MessageFromCore", code, value, text);
        if (m_forwardTo) m_forwardTo->MessageFromCore(code, value, text);
    }
    QSize GetWindowSize() override { return m_forwardTo ? m_forwardTo->GetWindowSize() : m_windowSize; }
    void AskShowFocusUI(bool maximise) override
    {
        // The flag goes into value as 1 or 0, with code left at 0.
        Record("AskShowFocusUI", 0, maximise ? 1 : 0);
        if (m_forwardTo) m_forwardTo->AskShowFocusUI(maximise);
    }
    void AskHideUI() override
    {
        Record("AskHideUI");
        if (m_forwardTo) m_forwardTo->AskHideUI();
    }
    void SelectFirstSavedMeeting() override
    {
        Record("SelectFirstSavedMeeting");
        if (m_forwardTo) m_forwardTo->SelectFirstSavedMeeting();
    }
    void StartHomePageCheckSaveToLoad() override
    {
        Record("StartHomePageCheckSaveToLoad");
        if (m_forwardTo) m_forwardTo->StartHomePageCheckSaveToLoad();
    }
    bool IsContactPanelVisible() override { return m_forwardTo ? m_forwardTo->IsContactPanelVisible() : m_contactPanelVisible; }
    bool IsVideoVisible() override { return m_forwardTo ? m_forwardTo->IsVideoVisible() : m_videoVisible; }
    void RefreshCenterPanel() override
    {
        Record("RefreshCenterPanel");
        if (m_forwardTo) m_forwardTo->RefreshCenterPanel();
    }
    void ReloadTheme() override
    {
        Record("ReloadTheme");
        if (m_forwardTo) m_forwardTo->ReloadTheme();
    }
    C_TCaptureWindows* GetCaptureWindow() override { return m_forwardTo ? m_forwardTo->GetCaptureWindow() : m_captureWindow; }
    QWidget* GetParentWidget() override { return m_forwardTo ? m_forwardTo->GetParentWidget() : nullptr; }
    C_TLoginPanel* GetLoginPanel() override { return m_forwardTo ? m_forwardTo->GetLoginPanel() : nullptr; }
    C_TContactPanel* GetContactPanel() override { return m_forwardTo ? m_forwardTo->GetContactPanel() : nullptr; }
    C_TSettingsPanel* GetSettingsPanel() override { return m_forwardTo ? m_forwardTo->GetSettingsPanel() : nullptr; }
    C_TCreateAccountPanel* GetCreateAccountPanel() override { return m_forwardTo ? m_forwardTo->GetCreateAccountPanel() : nullptr; }
    C_TJoinPanel* GetJoinPanel() override { return m_forwardTo ? m_forwardTo->GetJoinPanel() : nullptr; }
    C_TEditPanel* GetEditPanel() override { return m_forwardTo ? m_forwardTo->GetEditPanel() : nullptr; }
    C_TSavePanel* GetSavePanel() override { return m_forwardTo ? m_forwardTo->GetSavePanel() : nullptr; }
    C_TWebcamPanel* GetWebcamPanel() override { return m_forwardTo ? m_forwardTo->GetWebcamPanel() : nullptr; }
    C_TRightPanel* GetRightPanel() override { return m_forwardTo ? m_forwardTo->GetRightPanel() : nullptr; }
    C_THeaderPanel* GetHeaderPanel() override { return m_forwardTo ? m_forwardTo->GetHeaderPanel() : nullptr; }
    C_TRatingPanel* GetRatingPanel() override { return m_forwardTo ? m_forwardTo->GetRatingPanel() : nullptr; }
    QWidget* GetSpareWidget1() override { return m_forwardTo ? m_forwardTo->GetSpareWidget1() : nullptr; }
    QWidget* GetSpareWidget2() override { return m_forwardTo ? m_forwardTo->GetSpareWidget2() : nullptr; }

    // The messages (both kinds) with one code, in order.
    QList<S_TCall> Messages(qint32 code) const
    {
        QList<S_TCall> out;
        // The prefix takes in both MessageFromCore and MessageFromCoreForceAsynch. It also keeps
        // out other operations that use the code field, such as SaveScreenshot with the same
        // number.
        for (const S_TCall& call : m_calls)
            if (call.operation.startsWith(QLatin1String("MessageFromCore")) && call.code == code) out << call;
        return out;
    }

    // The first call is the settings message the controller sends when the GUI is attached:
    // MessageFromCore with code 1 and value 0.
    ::testing::AssertionResult FirstCallIsSettingsMessage() const
    {
        // QList::first needs a non-empty list, so this check has to come first.
        if (m_calls.isEmpty()) return ::testing::AssertionFailure() << "no call";
        const S_TCall& first = m_calls.first();
        // The name is compared whole here, unlike in Messages: a MessageFromCoreForceAsynch with
        // the same code and value does not pass.
        if (first.operation == QLatin1String("MessageFromCore") && first.code == TGuiMessage::CORE_CONF
            && first.value == 0)
            return ::testing::AssertionSuccess();
        // The failure output gives the operation, code and value but leaves out the message text,
        // which may be a password.
        return ::testing::AssertionFailure() << "the first call is " << first.operation.toStdString() << "("
                                             << first.code << ", " << first.value << ")";
    }

    // Forwarding mode: every call then reaches window (not owned), which must outlive this
    // recorder or be unset first; null ends the mode.
    void ForwardTo(I_TAdminGUI* window) { m_forwardTo = window; }

    QList<S_TCall> m_calls;
    // This and the two flags below are the answers outside forwarding mode; a test sets them
    // beforehand, and they are ignored once a window is set.
    QSize m_windowSize{1280, 800};
    bool m_contactPanelVisible = false;
    bool m_videoVisible = false;
    C_TCaptureWindows* m_captureWindow = nullptr;  // not owned; null: the GUI has none

private:
    I_TAdminGUI* m_forwardTo = nullptr;

    // Private, so a derived class gets its entry by calling this class's override, not by
    // recording itself.
    void Record(const char* operation, qint32 code = 0, qint64 value = 0, const QString& text = QString())
    {
        // The thread is checked here, in the caller's own thread and before any forwarding, so the
        // flag tells where the call came from.
        m_calls.append({QString::fromLatin1(operation), code, value, text, IsGuiThread()});
    }
};
