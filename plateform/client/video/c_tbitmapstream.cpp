/*
 * Records calls on a bitmap stream and answers queries from plain members. Start, Stop and
 * SetState change no member, so starting a stream leaves the answers of IsRunning and GetRect as
 * they were.
 */
#include "c_tbitmapstream.h"

#include "c_tcalltrace.h"
#include "c_thelperlibrary.h"

C_TBitmapStream::~C_TBitmapStream()
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::~C_TBitmapStream"));
}

void C_TBitmapStream::Stop()
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::Stop(%1)").arg(m_kind));
}

void C_TBitmapStream::SetState(int state)
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::SetState(%1,%2)").arg(m_kind).arg(state));
}

void C_TBitmapStream::Start(quint32 resourceId)
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::Start(%1,%2)").arg(m_kind).arg(resourceId));
}

bool C_TBitmapStream::IsRunning() const
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::IsRunning(%1)").arg(m_kind));
    // The kind is tested too, so a kModule stream answers false whatever m_running holds.
    return m_kind == kScreenShare && m_running;
}

QRect C_TBitmapStream::GetRect() const
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::GetRect(%1)").arg(m_kind));
    return m_captureRect;
}

int C_TBitmapStream::GetScale() const
{
    TSTANDIN(QStringLiteral("C_TBitmapStream::GetScale(%1)").arg(m_kind));
    return C_THelperLibrary::kDefaultScale;
}
