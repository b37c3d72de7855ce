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

// ---- 157 SPLITTED_TEXTURE_BUFFER: "parts" as [{format, tile_index, bytes}] ----------------

QJsonObject SplittedTo(const S_TMessage& message)
{
    // A message of another class gives null here, and the caller then gets the WrongClass object
    // in place of the fields.
    const auto* m = As<S_TSplittedTextureBuffer>(message);
    if (!m) return WrongClass(message);
    QJsonArray parts;
    // Parts keep their order in the list. The tile index is reported as stored, separately from
    // the position.
    for (const S_TSplittedTextureBuffer::S_TPart& part : m->m_parts) {
        QJsonObject p;
        p.insert(QStringLiteral("format"), int(part.m_format));
        p.insert(QStringLiteral("tile_index"), int(part.m_index));
        p.insert(QStringLiteral("bytes"), Probe::Bytes(part.m_data));
        parts.append(p);
    }
    QJsonObject fields;
    // The id is an unsigned 32-bit value, so it goes through qint64: 4294967295 would turn
    // negative as an int. The 16-bit sizes below fit an int.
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
    // These write straight into the message, so a bad height leaves m_resID and width already
    // changed. EncodeCase discards the message when this returns false.
    if (!Probe::U32(fields, "m_resID", m->m_resID, error) || !Probe::U16(fields, "width", m->m_width, error)
        || !Probe::U16(fields, "height", m->m_height, error) || !Probe::U16(fields, "splitSize", m->m_splitSize, error))
        return false;
    const QJsonValue value = fields.value(QStringLiteral("parts"));
    // Without the key the message keeps the parts it has, while an empty list replaces them with
    // none.
    if (value.isUndefined()) return true;
    if (!value.isArray()) return Fail(error, QStringLiteral("parts: not a list"));
    const QJsonArray list = value.toArray();
    // Collected apart from the message, so a bad entry at any position leaves m_parts untouched.
    QVector<S_TSplittedTextureBuffer::S_TPart> parts;
    parts.reserve(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const QString what = QStringLiteral("parts[") + QString::number(i) + QLatin1Char(']');
        if (!list.at(i).isObject()) return Fail(error, what + QStringLiteral(": not a part"));
        const QJsonObject p = list.at(i).toObject();
        S_TSplittedTextureBuffer::S_TPart part;
        // Holds the reader's reason so that the part's position can go in front of it, as in
        // "parts[2]: " for the third entry.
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

}  // namespace

// 154 TEXTURE_BUFFER: "data" in the long form; 163 RESOURCE_DATA: in the short form.
TREGISTER_PROBE_FIELDS(154, S_TTextureBuffer);
TREGISTER_PROBE_FIELDS(155, S_TAskTexture);
TREGISTER_PROBE_FIELDS(156, S_TReceiveTexture);
// Written by hand because each part is itself a record with three fields.
TREGISTER_PROBE(157, SplittedTo, SplittedFrom);
// The number must be the type the class reports, since MessageToJson looks the converter up by
// GetType(). Without an entry, encoding fails and decoding gives null fields.
TREGISTER_PROBE_FIELDS(160, S_TNewResourceData);
TREGISTER_PROBE_FIELDS(161, S_TAskResourceData);
TREGISTER_PROBE_FIELDS(162, S_TDeleteResourceData);
TREGISTER_PROBE_FIELDS(163, S_TResourceData);
TREGISTER_PROBE_FIELDS(164, S_TAskUploadResourceData);
TREGISTER_PROBE_FIELDS(165, S_TUpdateTransfertResourceStatus);
