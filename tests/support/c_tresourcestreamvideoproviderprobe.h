#pragma once
// What tests read of the video-stream provider: its decoders, retired decoders, packet
// counts and frame buffers.
#include "c_tresourcestreamvideoprovider.h"

class C_TResourceStreamVideoProviderProbe
{
public:
    // The decoder of a received stream; null when it has none.
    static C_TWRTCVideoDecoder* Decoder(const C_TResourceStreamVideoProvider& provider, quint32 id)
    {
        return provider.m_decoders.value(id, nullptr);
    }
    static int DecoderCount(const C_TResourceStreamVideoProvider& provider) { return provider.m_decoders.size(); }
    static QList<C_TWRTCVideoDecoder*> Retired(const C_TResourceStreamVideoProvider& provider)
    {
        return provider.m_retired;
    }
    // -1 when the stream has no count.
    static int PacketCount(const C_TResourceStreamVideoProvider& provider, quint32 id)
    {
        return provider.m_packetCounts.value(id, -1);
    }
    // Call with no frame on its way (the buffers are the manager's lock's).
    static bool HasFrameBuffer(const C_TResourceStreamVideoProvider& provider, quint32 id)
    {
        return provider.m_frameBuffers.count(id) != 0;
    }
};
