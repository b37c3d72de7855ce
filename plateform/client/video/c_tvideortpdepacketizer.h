#pragma once
#include <QtGlobal>

#include <api/video/video_codec_type.h>

#include <memory>

namespace rtc {
class CopyOnWriteBuffer;
}
namespace webrtc {
struct RTPVideoHeader;
class VideoRtpDepacketizer;
}  // namespace webrtc

// The RTP payload parser of one video codec, in the stream codec numbers of the media header
// and of VIDEO_STREAM (S_TVideoStream::Codec: 2 VP8, 3 VP9, 4 H.264). The media library's
// depacketizer does the parsing; a codec it has none for parses nothing.
//
// Threads: an object belongs to the thread that uses it; the parsers keep no state between
// packets.
class C_TVideoRtpDepacketizer
{
public:
    explicit C_TVideoRtpDepacketizer(qint32 codec);
    ~C_TVideoRtpDepacketizer();
    C_TVideoRtpDepacketizer(const C_TVideoRtpDepacketizer&) = delete;
    C_TVideoRtpDepacketizer& operator=(const C_TVideoRtpDepacketizer&) = delete;

    // The library's codec type of a stream codec number; kVideoCodecGeneric for any other.
    static webrtc::VideoCodecType ToCodecType(qint32 codec);

    qint32 GetCodec() const { return m_codec; }
    // False for a codec without a parser.
    bool IsValid() const { return m_parser != nullptr; }
    // One received payload: its video header and the codec payload inside it (which may share
    // the bytes copied in). False, with both untouched, for malformed data, an empty or
    // missing payload, or a codec without a parser.
    bool Parse(const quint8* data, int length, webrtc::RTPVideoHeader& header, rtc::CopyOnWriteBuffer& payload) const;

private:
    qint32 m_codec;
    std::unique_ptr<webrtc::VideoRtpDepacketizer> m_parser;
};
