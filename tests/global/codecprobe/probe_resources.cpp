// Field converters of the texture and resource-transfer messages (154-157, 160-165).
#include "codecprobe.h"
#include "probe_fieldlists.h"

#include "s_taskresourcedata.h"
#include "s_tasktexture.h"
#include "s_taskuploadresourcedata.h"
#include "s_tdeleteresourcedata.h"
#include "s_tnewresourcedata.h"
#include "s_treceivetexture.h"
#include "s_tresourcedata.h"
#include "s_tsplittedtexturebuffer.h"
#include "s_ttexturebuffer.h"
#include "s_tupdatetransfertresourcestatus.h"

using namespace ProbeFields;

namespace {

// ---- 154 TEXTURE_BUFFER: "data" in the long form ------------------------------------------

QJsonObject TextureBufferTo(const S_TMessage& message)
{
    const auto* m = As<S_TTextureBuffer>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_fullRes"), m->m_fullRes);
    return fields;
}

bool TextureBufferFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TTextureBuffer>(message, error);
    if (!m || !OnlyKeys(fields, {"data", "m_resID", "m_fullRes"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error) && Probe::U32(fields, "m_resID", m->m_resID, error)
           && Probe::Bool(fields, "m_fullRes", m->m_fullRes, error);
}

// ---- 155 ASK_TEXTURE ---------------------------------------------------------------------

QJsonObject AskTextureTo(const S_TMessage& message)
{
    const auto* m = As<S_TAskTexture>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_fullRes"), m->m_fullRes);
    return fields;
}

bool AskTextureFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TAskTexture>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "m_fullRes"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error) && Probe::Bool(fields, "m_fullRes", m->m_fullRes, error);
}

// ---- 156 RECEIVE_TEXTURE, 161 ASK_RESOURCE_DATA: the resource id alone -------------------

template <typename T>
QJsonObject ResIdTo(const S_TMessage& message)
{
    const T* m = As<T>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    return fields;
}

template <typename T>
bool ResIdFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    T* m = As<T>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error);
}

// ---- 157 SPLITTED_TEXTURE_BUFFER: "parts" as [{format, tile_index, bytes}] ----------------

QJsonObject SplittedTo(const S_TMessage& message)
{
    const auto* m = As<S_TSplittedTextureBuffer>(message);
    if (!m) return WrongClass(message);
    QJsonArray parts;
    for (const S_TSplittedTextureBuffer::S_TPart& part : m->m_parts) {
        QJsonObject p;
        p.insert(QStringLiteral("format"), int(part.m_format));
        p.insert(QStringLiteral("tile_index"), int(part.m_index));
        p.insert(QStringLiteral("bytes"), Probe::Bytes(part.m_data));
        parts.append(p);
    }
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("width"), int(m->m_width));
    fields.insert(QStringLiteral("height"), int(m->m_height));
    fields.insert(QStringLiteral("splitSize"), int(m->m_splitSize));
    fields.insert(QStringLiteral("parts"), parts);
    return fields;
}

bool SplittedFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TSplittedTextureBuffer>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "width", "height", "splitSize", "parts"}, What(message), error)) return false;
    if (!Probe::U32(fields, "m_resID", m->m_resID, error) || !Probe::U16(fields, "width", m->m_width, error)
        || !Probe::U16(fields, "height", m->m_height, error) || !Probe::U16(fields, "splitSize", m->m_splitSize, error))
        return false;
    const QJsonValue value = fields.value(QStringLiteral("parts"));
    if (value.isUndefined()) return true;
    if (!value.isArray()) return Fail(error, QStringLiteral("parts: not a list"));
    const QJsonArray list = value.toArray();
    QVector<S_TSplittedTextureBuffer::S_TPart> parts;
    parts.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QString what = QStringLiteral("parts[") + QString::number(i) + QLatin1Char(']');
        if (!list.at(i).isObject()) return Fail(error, what + QStringLiteral(": not a part"));
        const QJsonObject p = list.at(i).toObject();
        S_TSplittedTextureBuffer::S_TPart part;
        QString why;
        if (!OnlyKeys(p, {"format", "tile_index", "bytes"}, what, error)) return false;
        if (!Probe::U8(p, "format", part.m_format, &why) || !Probe::U16(p, "tile_index", part.m_index, &why)
            || !Probe::Bytes(p, "bytes", part.m_data, &why))
            return Fail(error, what + QStringLiteral(": ") + why);
        parts.append(part);
    }
    m->m_parts = parts;
    return true;
}

// ---- 160 NEW_RESOURCE_DATA ---------------------------------------------------------------

QJsonObject NewResourceTo(const S_TMessage& message)
{
    const auto* m = As<S_TNewResourceData>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_dataSize"), qint64(m->m_dataSize));
    fields.insert(QStringLiteral("m_type"), int(m->m_type));
    fields.insert(QStringLiteral("m_md5"), Probe::Bytes(m->m_md5));
    return fields;
}

bool NewResourceFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TNewResourceData>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "m_dataSize", "m_type", "m_md5"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error) && Probe::U32(fields, "m_dataSize", m->m_dataSize, error)
           && Probe::U8(fields, "m_type", m->m_type, error) && Probe::Bytes(fields, "m_md5", m->m_md5, error);
}

// ---- 162 DELETE_RESOURCE_DATA ------------------------------------------------------------

QJsonObject DeleteResourceTo(const S_TMessage& message)
{
    const auto* m = As<S_TDeleteResourceData>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_cause"), int(m->m_cause));
    return fields;
}

bool DeleteResourceFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TDeleteResourceData>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "m_cause"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error) && Probe::U8(fields, "m_cause", m->m_cause, error);
}

// ---- 163 RESOURCE_DATA: "data" in the short form -----------------------------------------

QJsonObject ResourceDataTo(const S_TMessage& message)
{
    const auto* m = As<S_TResourceData>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("data"), Probe::Bytes(m->m_buff));
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("packet_index"), qint64(m->m_packetIndex));
    return fields;
}

bool ResourceDataFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TResourceData>(message, error);
    if (!m || !OnlyKeys(fields, {"data", "m_resID", "packet_index"}, What(message), error)) return false;
    return Probe::Bytes(fields, "data", m->m_buff, error) && Probe::U32(fields, "m_resID", m->m_resID, error)
           && Probe::U32(fields, "packet_index", m->m_packetIndex, error);
}

// ---- 164 ASK_UPLOAD_RESOURCE_DATA_PART ---------------------------------------------------

QJsonObject AskUploadTo(const S_TMessage& message)
{
    const auto* m = As<S_TAskUploadResourceData>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_offset"), qint64(m->m_offset));
    fields.insert(QStringLiteral("m_nbPacket"), qint64(m->m_nbPacket));
    return fields;
}

bool AskUploadFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TAskUploadResourceData>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "m_offset", "m_nbPacket"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error) && Probe::U32(fields, "m_offset", m->m_offset, error)
           && Probe::U32(fields, "m_nbPacket", m->m_nbPacket, error);
}

// ---- 165 UPDATE_TRANSFERT_RESOURCE_STATUS ------------------------------------------------

QJsonObject TransferStatusTo(const S_TMessage& message)
{
    const auto* m = As<S_TUpdateTransfertResourceStatus>(message);
    if (!m) return WrongClass(message);
    QJsonObject fields;
    fields.insert(QStringLiteral("m_resID"), qint64(m->m_resID));
    fields.insert(QStringLiteral("m_status"), int(m->m_status));
    return fields;
}

bool TransferStatusFrom(const QJsonObject& fields, S_TMessage& message, QString* error)
{
    auto* m = As<S_TUpdateTransfertResourceStatus>(message, error);
    if (!m || !OnlyKeys(fields, {"m_resID", "m_status"}, What(message), error)) return false;
    return Probe::U32(fields, "m_resID", m->m_resID, error) && Probe::U8(fields, "m_status", m->m_status, error);
}

}  // namespace

TREGISTER_PROBE(154, TextureBufferTo, TextureBufferFrom);
TREGISTER_PROBE(155, AskTextureTo, AskTextureFrom);
TREGISTER_PROBE(156, ResIdTo<S_TReceiveTexture>, ResIdFrom<S_TReceiveTexture>);
TREGISTER_PROBE(157, SplittedTo, SplittedFrom);
TREGISTER_PROBE(160, NewResourceTo, NewResourceFrom);
TREGISTER_PROBE(161, ResIdTo<S_TAskResourceData>, ResIdFrom<S_TAskResourceData>);
TREGISTER_PROBE(162, DeleteResourceTo, DeleteResourceFrom);
TREGISTER_PROBE(163, ResourceDataTo, ResourceDataFrom);
TREGISTER_PROBE(164, AskUploadTo, AskUploadFrom);
TREGISTER_PROBE(165, TransferStatusTo, TransferStatusFrom);
