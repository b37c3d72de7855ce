#pragma once
#include <QWidget>

class C_TCaptureWindows;

// The small control window of a screen share. Until the screen-sharing widgets land it is an
// empty frameless window that records what it is asked.
class C_TCaptureControl : public QWidget
{
    Q_OBJECT
public:
    C_TCaptureControl(QWidget* window, C_TCaptureWindows* captureWindow);

    void StartTimer();
    void Retranslate();
    C_TCaptureWindows* GetCaptureWindow() const { return m_captureWindow; }

private:
    C_TCaptureWindows* m_captureWindow = nullptr;  // not owned: the main window owns both
};
