// Field converters of the link-statistics (130-135) and media messages (170-183).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_tallbwstatus.h"
#include "s_tlimitbpemiter.h"
#include "s_tnackrequest.h"
#include "s_trtcpstat.h"
#include "s_trtt.h"
#include "s_tsendbwstatus.h"
#include "s_tsoundbuffer.h"
#include "s_tsoundvad.h"
#include "s_tvideobuffer.h"
#include "s_tvideoreceive.h"
#include "s_tvideostream.h"

#include <array>

using namespace ProbeFields;

namespace {

// ---- 130 RTT -----------------------------------------------------------------------------

QJsonObject RttTo(const S_TMessage& message)
{
    const auto* m = As<S_TRtt>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("send_time"), qint64(m->m_sendTime));
    fields.insert(QStringLiteral("m_timeBetweenTwoMessage"), qint64(m->m_timeBetweenTwoMessage));
    fields.insert(QStringLiteral("m_packet_size"), Probe::U64(m->m_packet_size));
    fields.insert(QStringLiteral("message_count"), int(m->m_messageCount));
    fields.insert(QStringLiteral("counter"), int(m->counter));
    fields.insert(QStringLiteral("m_ack"), m->m_ack);
    return fields;
}

bool RttFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TRtt>(message, error);
    if (!m || !OnlyKeys(fields, {"send_time", "m_timeBetweenTwoMessage", "m_packet_size", "message_count", "counter", "m_ack"},
                        What(message), error))
        return false;
    return Probe::U32(fields, "send_time", m->m_sendTime, error)
           && Probe::U32(fields, "m_timeBetweenTwoMessage", m->m_timeBetweenTwoMessage, error)
           && Probe::U64(fields, "m_packet_size", m->m_packet_size, error)
           && Probe::U16(fields, "message_count", m->m_messageCount, error)
           && Probe::U16(fields, "counter", m->counter, error) && Probe::Bool(fields, "m_ack", m->m_ack, error);
}

// ---- 131 RTCP_STAT -----------------------------------------------------------------------

QJsonObject RtcpTo(const S_TMessage& message)
{
    const auto* m = As<S_TRtcpStat>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("fraction_lost"), int(m->m_fractionLost));
    fields.insert(QStringLiteral("m_cumulative_lost"), qint64(m->m_cumulative_lost));
    fields.insert(QStringLiteral("highest_counter"), qint64(m->m_highestCounter));
    fields.insert(QStringLiteral("m_jitter"), qint64(m->m_jitter));
    return fields;
}

bool RtcpFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TRtcpStat>(message, error);
    if (!m || !OnlyKeys(fields, {"fraction_lost", "m_cumulative_lost", "highest_counter", "m_jitter"}, What(message), error))
        return false;
    return Probe::U8(fields, "fraction_lost", m->m_fractionLost, error)
           && Probe::U32(fields, "m_cumulative_lost", m->m_cumulative_lost, error)
           && Probe::U32(fields, "highest_counter", m->m_highestCounter, error)
           && Probe::U32(fields, "m_jitter", m->m_jitter, error);
}

// ---- 132 LIMIT_BPEMITER ------------------------------------------------------------------

QJsonObject LimitTo(const S_TMessage& message)
{
    const auto* m = As<S_TLimitBPEmiter>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_targetBP"), m->m_targetBP);
    return fields;
}

bool LimitFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TLimitBPEmiter>(message, error);
    if (!m || !OnlyKeys(fields, {"m_targetBP"}, What(message), error)) return false;
    return Probe::Double(fields, "m_targetBP", m->m_targetBP, error);
}

// ---- 133 SEND_MY_BW_STATUS: four lists of exactly five values ----------------------------

template <typename T, size_t N>
QJsonArray ArrayList(const std::array<T, N>& values)
{
    QJsonArray array;
    for (const T value : values) array.append(QJsonValue(qint64(value)));
    return array;
}

template <typename T, size_t N>
bool ArrayFrom(const QJsonObject& fields, const char* key, std::array<T, N>& out, T_Reader<T> reader, QString* error)
{
    if (!fields.contains(QLatin1String(key))) return true;
    QVector<T> values;
    if (!List(fields, key, values, reader, error)) return false;
    if (values.size() != int(N))
        return Fail(error, QLatin1String(key) + QStringLiteral(": ") + QString::number(values.size())
                               + QStringLiteral(" values instead of ") + QString::number(N));
    for (size_t i = 0; i < N; ++i) out[i] = values[int(i)];
    return true;
}

QJsonObject SendBWTo(const S_TMessage& message)
{
    const auto* m = As<S_TSendBWStatus>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_fullTcp"), m->m_fullTcp);
    fields.insert(QStringLiteral("first_bytes"), ArrayList(m->m_firstBytes));
    fields.insert(QStringLiteral("second_bytes"), ArrayList(m->m_secondBytes));
    fields.insert(QStringLiteral("first_u32s"), ArrayList(m->m_firstValues));
    fields.insert(QStringLiteral("second_u32s"), ArrayList(m->m_secondValues));
    return fields;
}

bool SendBWFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TSendBWStatus>(message, error);
    if (!m || !OnlyKeys(fields, {"m_fullTcp", "first_bytes", "second_bytes", "first_u32s", "second_u32s"}, What(message), error))
        return false;
    return Probe::Bool(fields, "m_fullTcp", m->m_fullTcp, error)
           && ArrayFrom(fields, "first_bytes", m->m_firstBytes, Probe::U8, error)
           && ArrayFrom(fields, "second_bytes", m->m_secondBytes, Probe::U8, error)
           && ArrayFrom(fields, "first_u32s", m->m_firstValues, Probe::U32, error)
           && ArrayFrom(fields, "second_u32s", m->m_secondValues, Probe::U32, error);
}

// ---- 134 ALL_BW_STATUS: one flag per client, the value lists flattened, five per flag ------
// Lists out of step are taken as they are: the writer then sends count 0, as a case may check.

QJsonObject AllBWTo(const S_TMessage& message)
{
    const auto* m = As<S_TAllBWStatus>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("flags"), BoolList(m->m_flags));
    fields.insert(QStringLiteral("first_bytes"), IntList(m->m_firstBytes));
    fields.insert(QStringLiteral("second_bytes"), IntList(m->m_secondBytes));
    fields.insert(QStringLiteral("first_u32s"), IntList(m->m_firstValues));
    fields.insert(QStringLiteral("second_u32s"), IntList(m->m_secondValues));
    return fields;
}

bool AllBWFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TAllBWStatus>(message, error);
    if (!m || !OnlyKeys(fields, {"flags", "first_bytes", "second_bytes", "first_u32s", "second_u32s"}, What(message), error))
        return false;
    return List(fields, "flags", m->m_flags, Probe::Bool, error)
           && List(fields, "first_bytes", m->m_firstBytes, Probe::U8, error)
           && List(fields, "second_bytes", m->m_secondBytes, Probe::U8, error)
           && List(fields, "first_u32s", m->m_firstValues, Probe::U32, error)
           && List(fields, "second_u32s", m->m_secondValues, Probe::U32, error);
}

// ---- 135 NACK_REQUEST: "m_samplesSize" is reported; on input it must match the values -----

QJsonObject NackTo(const S_TMessage& message)
{
    const auto* m = As<S_TNackRequest>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("source"), qint64(m->m_source));
    fields.insert(QStringLiteral("values"), IntList(m->m_samples));
    fields.insert(QStringLiteral("m_samplesSize"), m->GetSamplesSize());
    return fields;
}

bool NackFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TNackRequest>(message, error);
    if (!m || !OnlyKeys(fields, {"source", "values", "m_samplesSize"}, What(message), error)) return false;
    if (!Probe::U32(fields, "source", m->m_source, error) || !List(fields, "values", m->m_samples, Probe::U16, error))
        return false;
    if (fields.contains(QStringLiteral("m_samplesSize"))) {
        quint32 count = 0;
        if (!Probe::U32(fields, "m_samplesSize", count, error)) return false;
        if (qint64(count) != m->GetSamplesSize())
            return Fail(error, QStringLiteral("m_samplesSize ") + QString::number(count) + QStringLiteral(" but ")
                                   + QString::number(m->GetSamplesSize()) + QStringLiteral(" values"));
    }
    return true;
}

// ---- 170 SOUND_BUFFER, 180 VIDEO_BUFFER --------------------------------------------------
// "payload" is the array on the wire, "clear_payload" the clear bytes, decrypted with the
// message's context. From a case: a non-empty "payload" is taken as the wire form (the clear
// bytes then come from decrypting it); otherwise "clear_payload" is the frame to encrypt
// when the message is sized.

// The engine-facing setter of each class, which keeps a pointer to the caller's bytes.
void SetClear(S_TSoundBuffer& m, const char* data, quint16 length)
{
    m.SetSamples(data, length);
}
void SetClear(S_TVideoBuffer& m, const char* data, quint16 length)
{
    m.SetVideo(data, length);
}
const char* ClearData(const S_TSoundBuffer& m)
{
    return m.GetSamples();
}
const char* ClearData(const S_TVideoBuffer& m)
{
    return m.GetVideo();
}
quint16 ClearSize(const S_TSoundBuffer& m)
{
    return m.GetSamplesSize();
}
quint16 ClearSize(const S_TVideoBuffer& m)
{
    return m.GetVideoSize();
}

void AppendLE(QByteArray& out, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.append(char((value >> (8 * i)) & 0xFF));
}

template <typename T>
QJsonObject MediaTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return WrongClass(message);
    // A built message makes its wire payload on its first sizing; a read one has it already.
    m->GetSize();
    const quint16 clearSize = ClearSize(*m);
    const char* clear = ClearData(*m);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_sessionId"), Probe::U64(m->m_sessionId));
    fields.insert(QStringLiteral("m_counter"), qint64(m->m_counter));
    fields.insert(QStringLiteral("media_header"), Probe::Bytes(m->m_mediaHeader));
    fields.insert(QStringLiteral("payload"), Probe::Bytes(m->GetPayload()));
    fields.insert(QStringLiteral("clear_payload"), Probe::Bytes(clear ? QByteArray(clear, clearSize) : QByteArray()));
    return fields;
}

template <typename T>
bool MediaFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    T* m = As<T>(message, error);
    if (!m || !OnlyKeys(fields, {"m_sessionId", "m_counter", "media_header", "payload", "clear_payload"}, What(message), error))
        return false;
    quint64 sessionId = m->m_sessionId;
    quint32 counter = m->m_counter;
    QByteArray header = m->m_mediaHeader;
    QByteArray payload;
    QByteArray clear;
    if (!Probe::U64(fields, "m_sessionId", sessionId, error) || !Probe::U32(fields, "m_counter", counter, error)
        || !Probe::Bytes(fields, "media_header", header, error) || !Probe::Bytes(fields, "payload", payload, error)
        || !Probe::Bytes(fields, "clear_payload", clear, error))
        return false;
    if (header.size() > 0xFFFF || payload.size() > 0xFFFF || clear.size() > 0xFFFF)
        return Fail(error, What(message) + QStringLiteral(": media header or payload longer than 65535 bytes"));
    m->m_sessionId = sessionId;
    m->m_counter = counter;
    m->m_mediaHeader = header;
    if (!payload.isEmpty()) {
        // The classes take a wire payload only from a frame: read it from a body made of
        // the fields. Their reader appends the media header to the one held.
        QByteArray body;
        AppendLE(body, sessionId, 8);
        AppendLE(body, counter, 4);
        AppendLE(body, quint64(header.size()), 2);
        body.append(header);
        AppendLE(body, quint64(payload.size()), 2);
        body.append(payload);
        m->m_mediaHeader.clear();
        if (m->ChildFromByte(body, 0) != body.size())
            return Fail(error, What(message) + QStringLiteral(": the payload was not taken"));
        return true;
    }
    if (fields.contains(QStringLiteral("clear_payload"))) {
        // The setter keeps a pointer to the bytes; a copy made through CopyTo owns its own.
        T carrier;
        carrier.m_cipher = m->m_cipher;
        carrier.m_sessionId = sessionId;
        carrier.m_counter = counter;
        carrier.m_mediaHeader = header;
        SetClear(carrier, clear.constData(), quint16(clear.size()));
        carrier.CopyTo(m);
    }
    return true;
}

// ---- 171 SOUND_VAD: one byte per entry, as a list of integers ----------------------------

QJsonObject VadTo(const S_TMessage& message)
{
    const auto* m = As<S_TSoundVAD>(message);
    if (!m) return WrongClass(message);
    QJsonArray entries;
    for (const char entry : m->m_entries) entries.append(int(quint8(entry)));
    QJsonObject fields;
    fields.insert(QStringLiteral("entries"), entries);
    return fields;
}

bool VadFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TSoundVAD>(message, error);
    if (!m || !OnlyKeys(fields, {"entries"}, What(message), error)) return false;
    if (!fields.contains(QStringLiteral("entries"))) return true;
    QVector<quint8> entries;
    if (!List(fields, "entries", entries, Probe::U8, error)) return false;
    QByteArray bytes;
    bytes.reserve(entries.size());
    for (const quint8 entry : entries) bytes.append(char(entry));
    m->m_entries = bytes;
    return true;
}

// ---- 182 VIDEO_RECEIVE -------------------------------------------------------------------

QJsonObject VideoReceiveTo(const S_TMessage& message)
{
    const auto* m = As<S_TVideoReceive>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_receive"), m->m_receive);
    return fields;
}

bool VideoReceiveFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TVideoReceive>(message, error);
    if (!m || !OnlyKeys(fields, {"m_receive"}, What(message), error)) return false;
    return Probe::Bool(fields, "m_receive", m->m_receive, error);
}

// ---- 183 VIDEO_STREAM --------------------------------------------------------------------

QJsonObject VideoStreamTo(const S_TMessage& message)
{
    const auto* m = As<S_TVideoStream>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("width"), qint64(m->m_width));
    fields.insert(QStringLiteral("height"), qint64(m->m_height));
    fields.insert(QStringLiteral("codec"), int(m->m_codec));
    fields.insert(QStringLiteral("start"), m->m_start);
    return fields;
}

bool VideoStreamFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TVideoStream>(message, error);
    if (!m || !OnlyKeys(fields, {"resID", "width", "height", "codec", "start"}, What(message), error)) return false;
    return Probe::U32(fields, "resID", m->m_resID, error) && Probe::U32(fields, "width", m->m_width, error)
           && Probe::U32(fields, "height", m->m_height, error) && Probe::U8(fields, "codec", m->m_codec, error)
           && Probe::Bool(fields, "start", m->m_start, error);
}

}  // namespace

TREGISTER_PROBE(130, RttTo, RttFrom);
TREGISTER_PROBE(131, RtcpTo, RtcpFrom);
TREGISTER_PROBE(132, LimitTo, LimitFrom);
TREGISTER_PROBE(133, SendBWTo, SendBWFrom);
TREGISTER_PROBE(134, AllBWTo, AllBWFrom);
TREGISTER_PROBE(135, NackTo, NackFrom);
TREGISTER_PROBE(170, MediaTo<S_TSoundBuffer>, MediaFrom<S_TSoundBuffer>);
TREGISTER_PROBE(171, VadTo, VadFrom);
TREGISTER_PROBE(180, MediaTo<S_TVideoBuffer>, MediaFrom<S_TVideoBuffer>);
TREGISTER_PROBE(182, VideoReceiveTo, VideoReceiveFrom);
TREGISTER_PROBE(183, VideoStreamTo, VideoStreamFrom);
