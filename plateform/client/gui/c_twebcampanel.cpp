/*
 * Keeps one piece of state, whether video is received, and records the requests made to the panel.
 */
#include "c_twebcampanel.h"

#include "c_tcalltrace.h"

C_TWebcamPanel::C_TWebcamPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebcamPanel"));
}

void C_TWebcamPanel::RefreshCams()
{
    TSTANDIN(QStringLiteral("C_TWebcamPanel::RefreshCams"));
}

void C_TWebcamPanel::ClearAndRebuild()
{
    TSTANDIN(QStringLiteral("C_TWebcamPanel::ClearAndRebuild"));
}

void C_TWebcamPanel::SetVideoReceive(qint64 value)
{
    // Only positive values count as receiving: 1 gives true, 0 and -1 give false. The recorded
    // text keeps the raw number.
    m_videoReceived = value > 0;
    TSTANDIN(QStringLiteral("C_TWebcamPanel::SetVideoReceive(%1)").arg(value));
}
