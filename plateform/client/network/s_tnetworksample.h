#pragma once
#include <QtGlobal>

// One entry of an observer's sample list: what one probe answer or report stood for.
struct S_TNetworkSample
{
    float m_bytes = 0.0f;    // already reduced by the direction's loss at recording time
    quint16 m_count = 0;     // messages
    quint32 m_duration = 0;  // milliseconds the sample covers, never 0
    quint64 m_time = 0;      // monotonic ms at recording
};
