#include "c_tresourcestreamvideoprovider.h"

#include "c_tcalltrace.h"
#include "s_trtpheader.h"
#include "s_tvideostream.h"
#include "tguithread.h"

void C_TResourceStreamVideoProvider::ReceiveMessage(S_TMessage*) {}

void C_TResourceStreamVideoProvider::CheckMemory()
{
    TSTANDIN(QStringLiteral("C_TResourceStreamVideoProvider::CheckMemory"));
}

void C_TResourceStreamVideoProvider::CleanCacheFolder() {}

bool C_TResourceStreamVideoProvider::HasResource(quint32) const
{
    return false;
}

int C_TResourceStreamVideoProvider::GetResourceCount() const
{
    return 0;
}

void C_TResourceStreamVideoProvider::OnVideoStreamMessage(const S_TVideoStream& message)
{
    TASSERT_GUI_THREAD();
    if (message.m_start)
        NewVideoStream(message.m_codec, message.m_resID, static_cast<qint32>(message.m_width),
                       static_cast<qint32>(message.m_height));
    else
        RemoveResource(message.m_resID);
}

void C_TResourceStreamVideoProvider::NewVideoStream(qint32 codec, quint32 resourceId, qint32 width, qint32 height)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("C_TResourceStreamVideoProvider::NewVideoStream(%1,%2,%3,%4)")
                 .arg(codec)
                 .arg(resourceId)
                 .arg(width)
                 .arg(height));
}

void C_TResourceStreamVideoProvider::RemoveResource(quint32 resourceId)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("C_TResourceStreamVideoProvider::RemoveResource(%1)").arg(resourceId));
}

void C_TResourceStreamVideoProvider::RtpData(const quint8*, int length, const S_TRtpHeader& header, quint32)
{
    TASSERT_GUI_THREAD();
    TSTANDIN(QStringLiteral("C_TResourceStreamVideoProvider::RtpData(%1,%2,%3)")
                 .arg(length)
                 .arg(header.m_ssrc)
                 .arg(header.m_sequenceNumber));
}
