#pragma once
#include <QByteArray>
#include <QtGlobal>

struct S_TRtpHeader;

// The small clear headers beside each media payload: 16 bytes for a SOUND_BUFFER, 20 for a
// VIDEO_BUFFER, multi-byte fields little-endian and unaligned. The one place that lays them out.
namespace MediaPayloadHeader {
constexpr int kAudioSize = 16;
constexpr int kVideoSize = 20;
// The video header's rotation byte: quarter turns clockwise; any other value reads as none.
enum E_TRotation : quint8 {
    kRotationNone = 0,
    kRotation90 = 1,
    kRotation180 = 2,
    kRotation270 = 3,
};
constexpr qint32 kQuarterTurnDegrees = 90;
}  // namespace MediaPayloadHeader

// Resize the array to the header's size and fill it from the record.
void WriteAudioPayloadHeader(const S_TRtpHeader& header, QByteArray& out);
void WriteVideoPayloadHeader(const S_TRtpHeader& header, QByteArray& out);
// The video fields of a 20-byte header; false (record untouched) when it holds fewer bytes.
bool ReadVideoPayloadHeader(const QByteArray& bytes, S_TRtpHeader& header);
// A received media message, by its type code and header array: for a SOUND_BUFFER or a
// VIDEO_BUFFER, the record from its header and the arrival stamp
// (the monotonic clock in 48-kHz units for audio, in milliseconds for video). False for a
// header too short for its type (the stamp is set all the same) and for any other message
// type (nothing is touched).
bool ReadMediaPayloadHeader(quint16 type, const QByteArray& bytes, S_TRtpHeader& header, quint32& arrival);
// The largest RTP payload of one video packet.
constexpr int MaxVideoPayloadSize() { return 1348; }
