#pragma once
// Helpers of the family converters: field-name checks, list fields and the typed access to
// a message, so each converter lists its fields once.
#include "codecprobe.h"

#include <QJsonArray>
#include <QVector>
#include <initializer_list>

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
inline bool OnlyKeys(const QJsonObject& o, std::initializer_list<const char*> keys, const QString& what,
                     QString* error)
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

// Integers up to 32 bits as JSON numbers (through qint64, so u32 values above 2^31 stay positive).
template <typename T>
QJsonArray IntList(const QVector<T>& values)
{
    QJsonArray array;
    for (const T value : values) array.append(QJsonValue(qint64(value)));
    return array;
}

inline QJsonArray U64List(const QVector<quint64>& values)
{
    QJsonArray array;
    for (const quint64 value : values) array.append(Probe::U64(value));
    return array;
}

inline QJsonArray BoolList(const QVector<bool>& values)
{
    QJsonArray array;
    for (const bool value : values) array.append(QJsonValue(value));
    return array;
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

}  // namespace ProbeFields
