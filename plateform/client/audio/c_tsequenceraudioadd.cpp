#include "c_tsequenceraudioadd.h"

#include "c_tcalltrace.h"
#include "s_trtpheader.h"

void C_TSequencerAudioAdd::Reset()
{
    TSTANDIN(QStringLiteral("C_TSequencerAudioAdd::Reset"));
}

void C_TSequencerAudioAdd::AddClient(int slot)
{
    TSTANDIN(QStringLiteral("C_TSequencerAudioAdd::AddClient(%1)").arg(slot));
}

void C_TSequencerAudioAdd::RtpData(const quint8*, int, const S_TRtpHeader&, quint32)
{
    QMutexLocker lock(&m_mutex);
    ++m_packets;
}

quint64 C_TSequencerAudioAdd::GetPacketCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_packets;
}
