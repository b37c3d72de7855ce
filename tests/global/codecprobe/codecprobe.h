#pragma once
// The codec probe: a test program that turns cross-check cases (JSON) into frames and
// frames back into named fields, so the Python peer codec can compare field by field.
// Each message family registers, per code, how its fields map to the case file's names.
#include "s_tmessage.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>

struct S_TProbeCodec
{
    // The message's fields under the case file's names.
    std::function<QJsonObject(const S_TMessage& message)> toFields;
    // Sets the message's fields from the case file; false with a reason on a bad case.
    std::function<bool(const QJsonObject& fields, S_TMessage& message, QString* error)> fromFields;
};

bool RegisterProbeCodec(quint16 code, S_TProbeCodec codec);
const S_TProbeCodec* FindProbeCodec(quint16 code);

#define TPROBE_CAT2_(a, b) a##b
#define TPROBE_CAT_(a, b) TPROBE_CAT2_(a, b)
// TREGISTER_PROBE(44, ToFields44, FromFields44);
#define TREGISTER_PROBE(code, to, from) \
    static const bool TPROBE_CAT_(s_probe_, __LINE__) = RegisterProbeCodec((code), S_TProbeCodec{(to), (from)})
// The converter of a class with a field list (S_TFieldMessage), made from that list
// (probe_fieldlists.h): TREGISTER_PROBE_FIELDS(44, S_TSessionConnect);
#define TREGISTER_PROBE_FIELDS(code, Class) \
    static const bool TPROBE_CAT_(s_probe_, __LINE__) = RegisterProbeCodec((code), ProbeFields::ListCodec<Class>())
// A converter for a class with a hand-written body, from a list of its members, M naming the
// class inside the list:
// TREGISTER_PROBE_LIST(10, S_TContactList, {{"contact_ids", &M::m_contactIds}, ...});
#define TREGISTER_PROBE_LIST(code, Class, ...)                                                       \
    static const bool TPROBE_CAT_(s_probe_, __LINE__) = [] {                                        \
        using M = Class;                                                                             \
        return RegisterProbeCodec((code), ProbeFields::FieldCodec<M>(__VA_ARGS__));                 \
    }()

// Case-file value forms: 64-bit integers as decimal strings, byte arrays as lower-case hex,
// texts as strings, floats as numbers, smaller integers and booleans as JSON values.
namespace Probe {
QJsonValue U64(quint64 value);
QJsonValue I64(qint64 value);
QJsonValue Bytes(const QByteArray& value);
// Readers: false (and *error set) when the value has the wrong form; a missing key keeps
// the target unchanged and succeeds, so cases may give only the fields they care about.
bool U64(const QJsonObject& o, const char* key, quint64& value, QString* error);
bool I64(const QJsonObject& o, const char* key, qint64& value, QString* error);
bool U32(const QJsonObject& o, const char* key, quint32& value, QString* error);
bool I32(const QJsonObject& o, const char* key, qint32& value, QString* error);
bool U16(const QJsonObject& o, const char* key, quint16& value, QString* error);
bool I16(const QJsonObject& o, const char* key, qint16& value, QString* error);
bool U8(const QJsonObject& o, const char* key, quint8& value, QString* error);
bool Bool(const QJsonObject& o, const char* key, bool& value, QString* error);
bool Double(const QJsonObject& o, const char* key, double& value, QString* error);
bool Float(const QJsonObject& o, const char* key, float& value, QString* error);
bool Text(const QJsonObject& o, const char* key, QString& value, QString* error);
bool Bytes(const QJsonObject& o, const char* key, QByteArray& value, QString* error);
}
