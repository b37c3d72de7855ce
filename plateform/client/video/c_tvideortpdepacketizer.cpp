/*
 * Turns the body of a received RTP packet into a video header and the codec bytes. The constructor
 * maps the stream codec number to a library type once and builds the matching parser; Parse then
 * depends on nothing but that parser and its arguments.
 */
#include "c_tvideortpdepacketizer.h"

#include <modules/rtp_rtcp/source/create_video_rtp_depacketizer.h>
#include <modules/rtp_rtcp/source/rtp_video_header.h>
#include <modules/rtp_rtcp/source/video_rtp_depacketizer.h>
#include <rtc_base/copy_on_write_buffer.h>

#include "s_tvideostream.h"

webrtc::VideoCodecType C_TVideoRtpDepacketizer::ToCodecType(qint32 codec)
{
    switch (codec) {
    case S_TVideoStream::kCodecVP8:
        return webrtc::kVideoCodecVP8;
    case S_TVideoStream::kCodecVP9:
        return webrtc::kVideoCodecVP9;
    case S_TVideoStream::kCodecH264:
        return webrtc::kVideoCodecH264;
    default:
        return webrtc::kVideoCodecGeneric;
    }
}

C_TVideoRtpDepacketizer::C_TVideoRtpDepacketizer(qint32 codec) : m_codec(codec)
{
    const webrtc::VideoCodecType type = ToCodecType(codec);
    // The library's generic parser would take any bytes: only the three stream codecs parse.
    if (type != webrtc::kVideoCodecGeneric) m_parser = webrtc::CreateVideoRtpDepacketizer(type);
}

// Defaulted here and not in the header, where the parser class is only forward declared:
// unique_ptr needs the complete type to delete it.
C_TVideoRtpDepacketizer::~C_TVideoRtpDepacketizer() = default;

bool C_TVideoRtpDepacketizer::Parse(const quint8* data, int length, webrtc::RTPVideoHeader& header,
                                    rtc::CopyOnWriteBuffer& payload) const
{
    if (!m_parser || !data || length <= 0) return false;
    // The length is above 0 here, so the cast cannot wrap a negative value.
    absl::optional<webrtc::VideoRtpDepacketizer::ParsedRtpPayload> parsed =
        m_parser->Parse(rtc::CopyOnWriteBuffer(data, static_cast<size_t>(length)));
    if (!parsed) return false;
    header = std::move(parsed->video_header);
    payload = std::move(parsed->video_payload);
    return true;
}
