/*
 * Keeps a flag that follows the window's show and close events, and records construction, play
 * state and closing in the call trace.
 */
#include "c_tcapturewindows.h"

#include "c_tcalltrace.h"

#include <QCloseEvent>
#include <QShowEvent>

C_TCaptureWindows::C_TCaptureWindows(QWidget* window)
    : QWidget(window, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("CaptureWindows"));
    TSTANDIN(QStringLiteral("C_TCaptureWindows::C_TCaptureWindows"));
}

void C_TCaptureWindows::SetPlaying(bool playing)
{
    TSTANDIN(QStringLiteral("C_TCaptureWindows::SetPlaying(%1)").arg(C_TCallTrace::Bool(playing)));
}

void C_TCaptureWindows::showEvent(QShowEvent* event)
{
    m_active = true;
    QWidget::showEvent(event);
}

void C_TCaptureWindows::closeEvent(QCloseEvent* event)
{
    // Cleared on close alone: a plain hide() sends no close event and leaves the flag set.
    m_active = false;
    TSTANDIN(QStringLiteral("C_TCaptureWindows::closeEvent"));
    QWidget::closeEvent(event);
}
