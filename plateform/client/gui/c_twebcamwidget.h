#pragma once
#include <QString>

// A view of the local webcam: the one docked in the window or a detached one. The body is a
// stand-in until the communication widgets are built: it shows nothing, the views register
// themselves while they live, and OnSnapshot records
// "C_TWebcamWidget::OnSnapshot(detached|docked)".
class C_TWebcamWidget
{
public:
    explicit C_TWebcamWidget(bool detached);
    ~C_TWebcamWidget();
    C_TWebcamWidget(const C_TWebcamWidget&) = delete;
    C_TWebcamWidget& operator=(const C_TWebcamWidget&) = delete;

    // The live views; null when none is shown.
    static C_TWebcamWidget* GetDetached();
    static C_TWebcamWidget* GetDocked();

    void OnSnapshot();
    bool IsDetached() const { return m_detached; }

private:
    bool m_detached = false;
};
