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

using namespace ProbeFields;

namespace {

// ---- 135 NACK_REQUEST: "m_samplesSize" is reported; on input it must match the values -----

QJsonObject NackTo(const S_TMessage& message)
{
    const auto* m = As<S_TNackRequest>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("source"), qint64(m->m_source));
    fields.insert(QStringLiteral("values"), ToJson(m->m_samples));
    fields.insert(QStringLiteral("m_samplesSize"), m->GetSamplesSize());
    return fields;
}

bool NackFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TNackRequest>(message, error);
    if (!m || !OnlyKeys(fields, {"source", "values", "m_samplesSize"}, What(message), error)) return false;
    if (!Probe::U32(fields, "source", m->m_source, error) || !FromJson(fields, "values", m->m_samples, error))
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

}  // namespace

TREGISTER_PROBE_FIELDS(130, S_TRtt);
TREGISTER_PROBE_FIELDS(131, S_TRtcpStat);
TREGISTER_PROBE_FIELDS(132, S_TLimitBPEmiter);
// 133 SEND_MY_BW_STATUS: four lists of exactly five values.
TREGISTER_PROBE_LIST(133, S_TSendBWStatus,
                     {{"m_fullTcp", &M::m_fullTcp},
                      {"first_bytes", &M::m_firstBytes},
                      {"second_bytes", &M::m_secondBytes},
                      {"first_u32s", &M::m_firstValues},
                      {"second_u32s", &M::m_secondValues}});
// 134 ALL_BW_STATUS: one flag per client, the value lists flattened, five per flag. Lists
// out of step are taken as they are: the writer then sends count 0, as a case may check.
TREGISTER_PROBE_LIST(134, S_TAllBWStatus,
                     {{"flags", &M::m_flags},
                      {"first_bytes", &M::m_firstBytes},
                      {"second_bytes", &M::m_secondBytes},
                      {"first_u32s", &M::m_firstValues},
                      {"second_u32s", &M::m_secondValues}});
TREGISTER_PROBE(135, NackTo, NackFrom);
TREGISTER_PROBE(170, MediaTo<S_TSoundBuffer>, MediaFrom<S_TSoundBuffer>);
TREGISTER_PROBE(171, VadTo, VadFrom);
TREGISTER_PROBE(180, MediaTo<S_TVideoBuffer>, MediaFrom<S_TVideoBuffer>);
TREGISTER_PROBE_FIELDS(182, S_TVideoReceive);
TREGISTER_PROBE_FIELDS(183, S_TVideoStream);
