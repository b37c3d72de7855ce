#pragma once
#include "i_tadmingui.h"
#include "tguimessagecodes.h"
#include "tguithread.h"

#include <QList>
#include <QPixmap>
#include <gtest/gtest.h>

// Records every call in order, in memory only (message texts may carry passwords). A test
// that needs more from one call derives and calls this class's version first.
class C_TRecordingAdminGUI : public I_TAdminGUI
{
public:
    struct S_TCall
    {
        QString operation;
        qint32 code = 0;
        qint64 value = 0;
        QString text;
        bool onGuiThread = true;  // the window's receiving stage runs only there
    };

    void ShutGUI() override { Record("ShutGUI"); }
    void CancelExitRequest() override { Record("CancelExitRequest"); }
    void RestartApp() override { Record("RestartApp"); }
    QMainWindow* GetMainWindow() override { return nullptr; }
    void MessageFromCoreForceAsynch(qint32 code, qint64 value, const QString& text) override
    {
        Record("MessageFromCoreForceAsynch", code, value, text);
    }
    void SaveScreenshot(qint32 action, const QPixmap&) override { Record("SaveScreenshot", action); }
    void MessageFromCore(qint32 code, qint64 value, const QString& text) override
    {
        Record("MessageFromCore", code, value, text);
    }
    QSize GetWindowSize() override { return m_windowSize; }
    void AskShowFocusUI(bool maximise) override { Record("AskShowFocusUI", 0, maximise ? 1 : 0); }
    void AskHideUI() override { Record("AskHideUI"); }
    void SelectFirstSavedMeeting() override { Record("SelectFirstSavedMeeting"); }
    void StartHomePageCheckSaveToLoad() override { Record("StartHomePageCheckSaveToLoad"); }
    bool IsContactPanelVisible() override { return m_contactPanelVisible; }
    bool IsVideoVisible() override { return m_videoVisible; }
    void RefreshCenterPanel() override { Record("RefreshCenterPanel"); }
    void ReloadTheme() override { Record("ReloadTheme"); }
    C_TCaptureWindows* GetCaptureWindow() override { return m_captureWindow; }
    QWidget* GetParentWidget() override { return nullptr; }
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

    // The messages (both kinds) with one code, in order.
    QList<S_TCall> Messages(qint32 code) const
    {
        QList<S_TCall> out;
        for (const S_TCall& call : m_calls)
            if (call.operation.startsWith(QLatin1String("MessageFromCore")) && call.code == code) out << call;
        return out;
    }

    // The first call is the settings message the controller sends when the GUI is attached:
    // MessageFromCore with code 1 and value 0.
    ::testing::AssertionResult FirstCallIsSettingsMessage() const
    {
        if (m_calls.isEmpty()) return ::testing::AssertionFailure() << "no call";
        const S_TCall& first = m_calls.first();
        if (first.operation == QLatin1String("MessageFromCore") && first.code == TGuiMessage::CORE_CONF
            && first.value == 0)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the first call is " << first.operation.toStdString() << "("
                                             << first.code << ", " << first.value << ")";
    }

    QList<S_TCall> m_calls;
    QSize m_windowSize{1280, 800};
    bool m_contactPanelVisible = false;
    bool m_videoVisible = false;
    C_TCaptureWindows* m_captureWindow = nullptr;  // not owned; null: the GUI has none

private:
    void Record(const char* operation, qint32 code = 0, qint64 value = 0, const QString& text = QString())
    {
        m_calls.append({QString::fromLatin1(operation), code, value, text, IsGuiThread()});
    }
};
