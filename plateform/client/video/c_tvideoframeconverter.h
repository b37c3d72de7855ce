#pragma once
#include <QtGlobal>

namespace webrtc {
class VideoFrame;
}

// Decoded video frames into 32-bit pixels: blue, green, red and alpha bytes, which is
// QImage::Format_RGB32 (and ARGB32) on this little-endian machine. The media library's
// libyuv converts; frames of any buffer kind are taken as I420 first.
class C_TVideoFrameConverter
{
public:
    // The frame's pixels into the caller's buffer, rows stride bytes apart (at least
    // 4 × width). False, buffer untouched, for a null buffer, a frame without pixels, a stride
    // too small or a buffer the library cannot give as I420.
    static bool ToARGB(const webrtc::VideoFrame& frame, quint8* buffer, int stride);
};
