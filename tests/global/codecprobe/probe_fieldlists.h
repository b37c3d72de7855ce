#pragma once
// Helpers of the family converters: field-name checks, list fields, the typed access to a
// message, and converters made from a class's field list (T::Fields, which reading and
// writing walk too) or, for a hand-written body, from a list of its members.
#include "codecprobe.h"
#include "tprotocolfields.h"

#include <QJsonArray>
#include <QVector>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

namespace ProbeFields {

inline bool Fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

inline QString What(const S_TMessage& message)
{
    return QStringLiteral("code ") + QString::number(message.GetType());
}

// A case that misspells a field must be refused, not read as "field not given".
inline bool OnlyKeys(const QJsonObject& o, const std::vector<const char*>& keys, const QString& what, QString* error)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        bool known = false;
        for (const char* key : keys)
            if (it.key() == QLatin1String(key)) {
                known = true;
                break;
            }
        if (!known) return Fail(error, what + QStringLiteral(": unknown field \"") + it.key() + QLatin1Char('"'));
    }
    return true;
}

// The message as its class, or null when the registry handed another class for the code.
template <typename T>
const T* As(const S_TMessage& message)
{
    return dynamic_cast<const T*>(&message);
}

template <typename T>
T* As(S_TMessage& message, QString* error)
{
    T* typed = dynamic_cast<T*>(&message);
    if (!typed) Fail(error, What(message) + QStringLiteral(": message is not of the class this converter serves"));
    return typed;
}

// toFields has no error path: the mismatch shows in the comparison under this key.
inline QJsonObject WrongClass(const S_TMessage& message)
{
    QJsonObject o;
    o.insert(QStringLiteral("probe_error"), What(message) + QStringLiteral(": message is not of the expected class"));
    return o;
}

template <typename T>
using T_Reader = bool (*)(const QJsonObject&, const char*, T&, QString*);

// Replaces out with the list under key; a missing key keeps out. Each element is read with
// the scalar reader of its kind, so list elements take exactly the forms plain fields take.
template <typename T>
bool List(const QJsonObject& o, const char* key, QVector<T>& out, T_Reader<T> reader, QString* error)
{
    const QJsonValue value = o.value(QLatin1String(key));
    if (value.isUndefined()) return true;
    if (!value.isArray()) return Fail(error, QLatin1String(key) + QStringLiteral(": not a list"));
    const QJsonArray array = value.toArray();
    QVector<T> read;
    read.reserve(array.size());
    for (int i = 0; i < array.size(); ++i) {
        QJsonObject holder;
        holder.insert(QStringLiteral("v"), array.at(i));
        T element{};
        QString why;
        if (!reader(holder, "v", element, &why))
            return Fail(error, QLatin1String(key) + QLatin1Char('[') + QString::number(i) + QStringLiteral("]: ") + why);
        read.append(element);
    }
    out = read;
    return true;
}

// ---- a member in the case-file form of its type (codecprobe.h): 64-bit integers as
// decimal strings, byte arrays as hex, smaller integers, booleans, floats and texts as
// JSON values, lists element by element.

inline QJsonValue ToJson(bool v) { return QJsonValue(v); }
inline QJsonValue ToJson(quint8 v) { return QJsonValue(int(v)); }
inline QJsonValue ToJson(quint16 v) { return QJsonValue(int(v)); }
inline QJsonValue ToJson(qint32 v) { return QJsonValue(v); }
// Through qint64, so u32 values above 2^31 stay positive.
inline QJsonValue ToJson(quint32 v) { return QJsonValue(qint64(v)); }
inline QJsonValue ToJson(quint64 v) { return Probe::U64(v); }
inline QJsonValue ToJson(qint64 v) { return Probe::I64(v); }
inline QJsonValue ToJson(double v) { return QJsonValue(v); }
inline QJsonValue ToJson(const QString& v) { return QJsonValue(v); }
inline QJsonValue ToJson(const QByteArray& v) { return Probe::Bytes(v); }

template <typename T>
QJsonValue ToJson(const QVector<T>& values)
{
    QJsonArray array;
    for (const T& value : values) array.append(ToJson(value));
    return array;
}

template <typename T, size_t N>
QJsonValue ToJson(const std::array<T, N>& values)
{
    QJsonArray array;
    for (const T& value : values) array.append(ToJson(value));
    return array;
}

inline bool FromJson(const QJsonObject& o, const char* key, bool& v, QString* e) { return Probe::Bool(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, quint8& v, QString* e) { return Probe::U8(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, quint16& v, QString* e) { return Probe::U16(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, qint32& v, QString* e) { return Probe::I32(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, quint32& v, QString* e) { return Probe::U32(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, quint64& v, QString* e) { return Probe::U64(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, qint64& v, QString* e) { return Probe::I64(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, double& v, QString* e) { return Probe::Double(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, QString& v, QString* e) { return Probe::Text(o, key, v, e); }
inline bool FromJson(const QJsonObject& o, const char* key, QByteArray& v, QString* e) { return Probe::Bytes(o, key, v, e); }

template <typename T>
bool FromJson(const QJsonObject& o, const char* key, QVector<T>& v, QString* e)
{
    return List<T>(o, key, v, &FromJson, e);
}

// A fixed-length list: exactly N values or the case is refused.
template <typename T, size_t N>
bool FromJson(const QJsonObject& o, const char* key, std::array<T, N>& out, QString* error)
{
    if (!o.contains(QLatin1String(key))) return true;
    QVector<T> values;
    if (!FromJson(o, key, values, error)) return false;
    if (values.size() != int(N))
        return Fail(error, QLatin1String(key) + QStringLiteral(": ") + QString::number(values.size())
                               + QStringLiteral(" values instead of ") + QString::number(N));
    for (size_t i = 0; i < N; ++i) out[i] = values[int(i)];
    return true;
}

// ---- converters made from a field list

// One field of class T: its case-file name and the member (of T or of a base) it maps to.
template <typename T>
struct S_TField
{
    template <typename C, typename V>
    S_TField(const char* fieldName, V C::*member)
        : name(fieldName),
          to([member](const T& m) { return ToJson(m.*member); }),
          from([fieldName, member](const QJsonObject& o, T& m, QString* e) {
              return FromJson(o, fieldName, m.*member, e);
          })
    {
    }

    const char* name;
    std::function<QJsonValue(const T&)> to;
    std::function<bool(const QJsonObject&, T&, QString*)> from;
};

// The converter pair of class T over its fields: every field out, any given field in (a
// missing one keeps its value), an unknown name refused.
template <typename T>
S_TProbeCodec FieldCodec(std::initializer_list<S_TField<T>> list)
{
    const std::vector<S_TField<T>> fields(list);
    std::vector<const char*> names;
    for (const S_TField<T>& f : fields) names.push_back(f.name);
    S_TProbeCodec codec;
    codec.toFields = [fields](const S_TMessage& message) {
        const T* m = As<T>(message);
        if (!m) return WrongClass(message);
        QJsonObject out;
        for (const S_TField<T>& f : fields) out.insert(QLatin1String(f.name), f.to(*m));
        return out;
    };
    codec.fromFields = [fields, names](const QJsonObject& in, S_TMessage& message, QString* error) {
        T* m = As<T>(message, error);
        if (!m || !OnlyKeys(in, names, What(message), error)) return false;
        for (const S_TField<T>& f : fields)
            if (!f.from(in, *m, error)) return false;
        return true;
    };
    return codec;
}

// ---- converters made from a class's field list

// Each field under its name, in the case-file form of its member's type.
class S_TProbeFieldsOut : public S_TFieldVisitor<S_TProbeFieldsOut>
{
public:
    static constexpr bool kLeavesFields = true;

    template <typename T>
    void Field(const char* name, const T& value)
    {
        m_fields.insert(QLatin1String(name), ToJson(value));
    }

    QJsonObject m_fields;
};

// The names of the list, for refusing a case that misspells one.
class S_TProbeFieldNames : public S_TFieldVisitor<S_TProbeFieldNames>
{
public:
    static constexpr bool kLeavesFields = true;

    template <typename T>
    void Field(const char* name, const T&)
    {
        m_names.push_back(name);
    }

    std::vector<const char*> m_names;
};

// Each field the case gives, in list order; the first that has the wrong form stops.
class S_TProbeFieldsIn : public S_TFieldVisitor<S_TProbeFieldsIn>
{
public:
    S_TProbeFieldsIn(const QJsonObject& fields, QString* error) : m_in(fields), m_error(error) {}

    template <typename T>
    void Field(const char* name, T& value)
    {
        if (m_ok) m_ok = FromJson(m_in, name, value, m_error);
    }

    bool Ok() const { return m_ok; }

private:
    const QJsonObject& m_in;
    QString* m_error;
    bool m_ok = true;
};

// The field map of a message of class T, from T's field list.
template <typename T>
QJsonObject ListFields(const T& message)
{
    S_TProbeFieldsOut out;
    VisitFields(message, out);
    return out.m_fields;
}

// The converter pair of class T over its field list: every field out, any given field in (a
// missing one keeps its value), an unknown name refused.
template <typename T>
S_TProbeCodec ListCodec()
{
    S_TProbeCodec codec;
    codec.toFields = [](const S_TMessage& message) {
        const T* m = As<T>(message);
        return m ? ListFields(*m) : WrongClass(message);
    };
    codec.fromFields = [](const QJsonObject& in, S_TMessage& message, QString* error) {
        T* m = As<T>(message, error);
        if (!m) return false;
        S_TProbeFieldNames names;
        VisitFields(*m, names);
        if (!OnlyKeys(in, names.m_names, What(message), error)) return false;
        S_TProbeFieldsIn fields(in, error);
        m->Fields(fields);
        return fields.Ok();
    };
    return codec;
}

}  // namespace ProbeFields
