/*
 * Creates the frameless control window, kept above the others, and records its construction, timer
 * start and retranslation in the call trace; no timer runs and no text is set here.
 */
#include "c_tcapturecontrol.h"

#include "c_tcalltrace.h"

C_TCaptureControl::C_TCaptureControl(QWidget* window, C_TCaptureWindows* captureWindow)
    : QWidget(window, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_captureWindow(captureWindow)
{
    setObjectName(QStringLiteral("CaptureControl"));
    TSTANDIN(QStringLiteral("C_TCaptureControl::C_TCaptureControl"));
}

void C_TCaptureControl::StartTimer()
{
    TSTANDIN(QStringLiteral("C_TCaptureControl::StartTimer"));
}

void C_TCaptureControl::Retranslate()
{
    TSTANDIN(QStringLiteral("C_TCaptureControl::Retranslate"));
}
