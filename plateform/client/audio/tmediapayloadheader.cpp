/*
 * Packs S_TRtpHeader records into fixed-offset byte arrays for sending and unpacks received ones.
 * Nothing is shared between calls: the small Put and Get helpers work straight on the array's
 * bytes, and each caller settles the array's size before touching an offset.
 * ReadMediaPayloadHeader picks the layout by message type, stamps the arrival, then unpacks audio
 * itself and leaves video to ReadVideoPayloadHeader. A writer and its reader repeat the same
 * offsets by hand, so a layout change must be made in both.
 */
#include "tmediapayloadheader.h"

#include "c_tclock.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"
#include "s_tvideostream.h"

#include <QtEndian>

#include <iterator>

namespace {
constexpr quint32 kAudioClockPerMs = 48;

// No bounds check here. The non-const data() detaches a shared array first, so other copies of it
// keep their bytes.
uchar* At(QByteArray& bytes, int offset)
{
    return reinterpret_cast<uchar*>(bytes.data()) + offset;
}

const uchar* At(const QByteArray& bytes, int offset)
{
    return reinterpret_cast<const uchar*>(bytes.constData()) + offset;
}

void PutU8(QByteArray& bytes, int offset, quint8 value)
{
    *At(bytes, offset) = value;
}

template <typename T>
void Put(QByteArray& bytes, int offset, T value)
{
    // Qt's pointer overload accepts unaligned addresses, which the 32-bit fields at offsets 6 and
    // 10 of the video header need.
    qToLittleEndian<T>(value, At(bytes, offset));
}

quint8 GetU8(const QByteArray& bytes, int offset)
{
    return *At(bytes, offset);
}

template <typename T>
T Get(const QByteArray& bytes, int offset)
{
    return qFromLittleEndian<T>(At(bytes, offset));
}

// Only exactly 90, 180 and 270 have a code; -90, 360 or 45 go out as no rotation.
quint8 RotationCode(qint32 degrees)
{
    using namespace MediaPayloadHeader;
    switch (degrees) {
    case kQuarterTurnDegrees: return kRotation90;
    case 2 * kQuarterTurnDegrees: return kRotation180;
    case 3 * kQuarterTurnDegrees: return kRotation270;
    default: return kRotationNone;
    }
}

qint32 RotationDegrees(quint8 code)
{
    using namespace MediaPayloadHeader;
    // Code 3 gives 270; 0, or a byte above 3, gives 0.
    return code >= kRotation90 && code <= kRotation270 ? qint32(code) * kQuarterTurnDegrees : 0;
}

qint32 CodecOf(quint8 payloadType)
{
    // The video payload types of the three codecs, in the codecs' order.
    static constexpr quint8 kFirstPayloadType = 100;
    static constexpr S_TVideoStream::Codec kCodecs[] = {S_TVideoStream::kCodecVP8, S_TVideoStream::kCodecVP9,
                                                         S_TVideoStream::kCodecH264};
    // Signed, so a type below 100 turns negative and fails the range test: 101 gives index 1
    // (VP9), 99 gives -1 and 103 gives 3, both no codec.
    const int index = int(payloadType) - kFirstPayloadType;
    return index >= 0 && index < int(std::size(kCodecs)) ? kCodecs[index] : S_TVideoStream::kCodecNone;
}
}  // namespace

void WriteAudioPayloadHeader(const S_TRtpHeader& header, QByteArray& out)
{
    // Bytes added by resize are uninitialised, so the writes below must cover all 16.
    out.resize(MediaPayloadHeader::kAudioSize);
    PutU8(out, 0, header.m_marker ? 1 : 0);
    PutU8(out, 1, header.m_payloadType);
    PutU8(out, 2, header.m_comfortNoise ? 1 : 0);
    PutU8(out, 3, header.m_channels);
    Put<quint16>(out, 4, header.m_frameType);
    Put<quint16>(out, 6, header.m_sequenceNumber);
    Put<quint32>(out, 8, header.m_ssrc);
    Put<quint32>(out, 12, header.m_timestamp);
}

void WriteVideoPayloadHeader(const S_TRtpHeader& header, QByteArray& out)
{
    out.resize(MediaPayloadHeader::kVideoSize);
    PutU8(out, 0, header.m_marker ? 1 : 0);
    PutU8(out, 1, header.m_payloadType);
    Put<quint16>(out, 2, header.m_frameType);
    Put<quint16>(out, 4, header.m_sequenceNumber);
    Put<quint32>(out, 6, header.m_ssrc);
    Put<quint32>(out, 10, header.m_timestamp);
    Put<quint16>(out, 14, header.m_width);
    Put<quint16>(out, 16, header.m_height);
    PutU8(out, 18, header.m_firstPacket ? 1 : 0);
    PutU8(out, 19, RotationCode(header.m_rotation));
}

bool ReadVideoPayloadHeader(const QByteArray& bytes, S_TRtpHeader& header)
{
    if (bytes.size() < MediaPayloadHeader::kVideoSize) return false;
    header.m_marker = GetU8(bytes, 0) != 0;
    header.m_payloadType = GetU8(bytes, 1);
    header.m_frameType = Get<quint16>(bytes, 2);
    header.m_sequenceNumber = Get<quint16>(bytes, 4);
    header.m_ssrc = Get<quint32>(bytes, 6);
    header.m_timestamp = Get<quint32>(bytes, 10);
    header.m_width = Get<quint16>(bytes, 14);
    header.m_height = Get<quint16>(bytes, 16);
    header.m_firstPacket = GetU8(bytes, 18) != 0;
    header.m_rotation = RotationDegrees(GetU8(bytes, 19));
    return true;
}

bool ReadMediaPayloadHeader(quint16 type, const QByteArray& bytes, S_TRtpHeader& header, quint32& arrival)
{
    if (type == S_TSoundBuffer::kType) {
        // Multiplied in 64 bits, then cut to the low 32: 1000 ms gives 48000, and the stamp wraps
        // about every 24.9 hours.
        arrival = static_cast<quint32>(static_cast<quint64>(C_TClock::MonotonicMs()) * kAudioClockPerMs);
        if (bytes.size() < MediaPayloadHeader::kAudioSize) return false;
        header.m_marker = GetU8(bytes, 0) != 0;
        header.m_payloadType = GetU8(bytes, 1);
        header.m_comfortNoise = GetU8(bytes, 2) != 0;
        header.m_channels = GetU8(bytes, 3);
        header.m_frameType = Get<quint16>(bytes, 4);
        header.m_sequenceNumber = Get<quint16>(bytes, 6);
        header.m_ssrc = Get<quint32>(bytes, 8);
        header.m_timestamp = Get<quint32>(bytes, 12);
        return true;
    }
    if (type == S_TVideoBuffer::kType) {
        arrival = static_cast<quint32>(static_cast<quint64>(C_TClock::MonotonicMs()));
        if (!ReadVideoPayloadHeader(bytes, header)) return false;
        // These three are not in the 20 bytes: they are derived here, the capture time being the
        // RTP timestamp unchanged.
        header.m_captureTimeMs = header.m_timestamp;
        header.m_simulcastIndex = 0;
        header.m_codec = CodecOf(header.m_payloadType);
        return true;
    }
    return false;
}
