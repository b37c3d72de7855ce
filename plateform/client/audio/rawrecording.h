#pragma once
#include <QtGlobal>

#include <memory>
#include <vector>

// A raw sound: interleaved 16-bit samples with their rate and channel count. A copy shares
// the samples it owns (m_storage), so a descriptor stays valid after the engine starts another
// recording; a caller's own samples may be pointed at without storage.
struct RawRecording
{
    quint32 m_frames = 0;
    const qint16* m_samples = nullptr;
    quint32 m_rate = 0;
    quint32 m_channels = 0;
    std::shared_ptr<const std::vector<qint16>> m_storage;
};
