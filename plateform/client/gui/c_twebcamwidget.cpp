/*
 * Keeps one pointer for each kind of webcam view, detached or docked, which the constructor sets
 * and the destructor clears, so the static getters return the live view or null.
 */
#include "c_twebcamwidget.h"

#include "c_tcalltrace.h"

namespace {
// GUI thread only, as the widgets.
C_TWebcamWidget* g_webcamDetached = nullptr;
C_TWebcamWidget* g_webcamDocked = nullptr;
}  // namespace

C_TWebcamWidget::C_TWebcamWidget(bool detached) : m_detached(detached)
{
    (detached ? g_webcamDetached : g_webcamDocked) = this;
}

C_TWebcamWidget::~C_TWebcamWidget()
{
    // Compared first, because a newer view of the same kind may have taken the slot.
    if (g_webcamDetached == this) g_webcamDetached = nullptr;
    if (g_webcamDocked == this) g_webcamDocked = nullptr;
}

C_TWebcamWidget* C_TWebcamWidget::GetDetached()
{
    return g_webcamDetached;
}

C_TWebcamWidget* C_TWebcamWidget::GetDocked()
{
    return g_webcamDocked;
}

void C_TWebcamWidget::OnSnapshot()
{
    TSTANDIN(QStringLiteral("C_TWebcamWidget::OnSnapshot(%1)")
                 .arg(m_detached ? QStringLiteral("detached") : QStringLiteral("docked")));
}
