/*
 * Keeps the table from message code to converter pair and converts single values to and from the
 * forms of the case file. Converters enter the table through RegisterProbeCodec during static
 * initialisation and are looked up by code afterwards. The integer readers all pass through
 * ReadTyped, which supplies the limits of the target type, and ReadInteger, which parses and
 * checks the range. A reader writes its target only after the value has passed, so a failed read
 * leaves the target as it was and names the key and the offending value in the error text.
 */
#include "codecprobe.h"

#include <QHash>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {
// Filled by the static registrations of the probe_*.cpp files, before main runs: a
// function-local table, so the order of those initialisers does not matter.
QHash<quint16, S_TProbeCodec>& Registry()
{
    static QHash<quint16, S_TProbeCodec> registry;
    return registry;
}

// A null error is allowed, for callers that need only the true or false result.
void SetError(QString* error, const QString& text)
{
    if (error) *error = text;
}

// Shows a rejected value in error texts. Strings keep their quotes, so the text "5" can be told
// from the number 5.
QString Describe(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // 17 significant digits tell any two doubles apart; 0.1 shows as 0.10000000000000001.
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', 17);
    case QJsonValue::String: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Array: return QStringLiteral("an array");
    case QJsonValue::Object: return QStringLiteral("an object");
    default: return QStringLiteral("undefined");
    }
}

// An integer in [lo, hi] from a JSON number (exactly integral) or a decimal string.
// Strings are read as 64-bit values so that numbers above 2^53 keep every digit.
bool ReadInteger(const QJsonObject& o, const char* key, qint64 lo, quint64 hi, bool isSigned, quint64& bits,
                 QString* error)
{
    const QString name = QLatin1String(key);
    const QJsonValue v = o.value(name);
    if (v.isString()) {
        // Surrounding blanks are dropped, so " 42 " reads as 42. An empty text or one like "0x10"
        // fails the base 10 parse.
        const QString text = v.toString().trimmed();
        bool ok = false;
        if (isSigned) {
            const qint64 n = text.toLongLong(&ok, 10);
            // The test n < 0 comes before the cast: -1 cast to quint64 is 2^64 - 1 and would fail
            // against any signed upper limit.
            if (ok && n >= lo && (n < 0 || quint64(n) <= hi)) {
                // bits carries a negative value modulo 2^64, so -5 is held as 2^64 - 5 until
                // ReadTyped casts it back.
                bits = quint64(n);
                return true;
            }
        } else if (!text.startsWith(QLatin1Char('-'))) {
            // Reached only without a leading minus, so a negative text cannot arrive here as a
            // large unsigned value.
            const quint64 n = text.toULongLong(&ok, 10);
            if (ok && n <= hi) {
                bits = n;
                return true;
            }
        }
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not a decimal integer in range"));
        return false;
    }
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Doubles hold integers exactly up to 2^53; beyond that the case must use a string.
        constexpr double kExact = 9007199254740992.0;
        // The floor test refuses fractions such as 1.5. For the 64-bit types double(hi) rounds up
        // to 2^63 or 2^64, which has no effect because kExact already limits the magnitude.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= kExact && d >= double(lo)
            && (d < 0 || d <= double(hi))) {
            // A negative double goes through qint64 first, since converting it straight to an
            // unsigned type is undefined in C++. -3 becomes 2^64 - 3.
            bits = d < 0 ? quint64(qint64(d)) : quint64(d);
            return true;
        }
    }
    SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not an integer in range"));
    return false;
}

// Reads an integer of type T, taking the range from numeric_limits: quint8 accepts 0 to 255,
// qint16 -32768 to 32767. The missing key must be handled before ReadInteger, which would report
// it as undefined.
template <typename T>
bool ReadTyped(const QJsonObject& o, const char* key, T& value, QString* error)
{
    if (!o.contains(QLatin1String(key))) return true;
    quint64 bits = 0;
    const bool isSigned = std::numeric_limits<T>::is_signed;
    if (!ReadInteger(o, key, qint64(std::numeric_limits<T>::min()), quint64(std::numeric_limits<T>::max()), isSigned,
                     bits, error))
        return false;
    // The range check has passed, so the narrowing loses nothing: 2^64 - 2 cast to qint16 gives -2
    // again.
    value = T(bits);
    return true;
}
}  // namespace

// The registration macros initialise a static bool with the result, which is what triggers the
// call. When two source files claim one code, C++ does not fix which of them registers first.
bool RegisterProbeCodec(quint16 code, S_TProbeCodec codec)
{
    QHash<quint16, S_TProbeCodec>& registry = Registry();
    if (registry.contains(code)) {
        // Two families claiming one code: keep the first and say so, the probe's checks
        // will show which one is wrong.
        std::fprintf(stderr, "codec_probe: code %u registered twice\n", unsigned(code));
        return false;
    }
    registry.insert(code, codec);
    return true;
}

// Null when no converter is registered for the code. The pointer leads into the table's own
// storage, so do not hold it across another RegisterProbeCodec call: an insert may move the
// entries.
const S_TProbeCodec* FindProbeCodec(quint16 code)
{
    const QHash<quint16, S_TProbeCodec>& registry = Registry();
    const auto it = registry.constFind(code);
    return it == registry.constEnd() ? nullptr : &it.value();
}

namespace Probe {

// Goes out as text because a JSON number is held as a double, which would round
// 18446744073709551615.
QJsonValue U64(quint64 value)
{
    return QJsonValue(QString::number(value));
}

QJsonValue I64(qint64 value)
{
    return QJsonValue(QString::number(value));
}

// Two digits for each byte: 0x0A 0xFF becomes "0aff", and an empty array becomes an empty text.
QJsonValue Bytes(const QByteArray& value)
{
    return QJsonValue(QString::fromLatin1(value.toHex()));
}

// Shares its name with the writer above; the argument list selects the reader. The type of value
// alone decides the limits that ReadTyped applies.
bool U64(const QJsonObject& o, const char* key, quint64& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

bool I64(const QJsonObject& o, const char* key, qint64& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

bool U32(const QJsonObject& o, const char* key, quint32& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

bool I32(const QJsonObject& o, const char* key, qint32& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

bool U16(const QJsonObject& o, const char* key, quint16& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

bool I16(const QJsonObject& o, const char* key, qint16& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

// A value outside the type, such as 256 or -1, is refused and not wrapped.
bool U8(const QJsonObject& o, const char* key, quint8& value, QString* error)
{
    return ReadTyped(o, key, value, error);
}

// Takes only JSON true and false; 0, 1 and the text "true" are refused.
bool Bool(const QJsonObject& o, const char* key, bool& value, QString* error)
{
    const QString name = QLatin1String(key);
    if (!o.contains(name)) return true;
    const QJsonValue v = o.value(name);
    if (!v.isBool()) {
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not a boolean"));
        return false;
    }
    value = v.toBool();
    return true;
}

// Unlike the integer readers it has no string form, so the text "1.5" is refused.
bool Double(const QJsonObject& o, const char* key, double& value, QString* error)
{
    const QString name = QLatin1String(key);
    if (!o.contains(name)) return true;
    const QJsonValue v = o.value(name);
    if (!v.isDouble()) {
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not a number"));
        return false;
    }
    value = v.toDouble();
    return true;
}

bool Float(const QJsonObject& o, const char* key, float& value, QString* error)
{
    double d = 0;
    // Needed although Double makes the same test: for a missing key Double succeeds and leaves d
    // at 0, which would then overwrite the target.
    if (!o.contains(QLatin1String(key))) return true;
    if (!Double(o, key, d, error)) return false;
    value = float(d);
    return true;
}

// The text is taken as it stands, without trimming, and an empty one is accepted.
bool Text(const QJsonObject& o, const char* key, QString& value, QString* error)
{
    const QString name = QLatin1String(key);
    if (!o.contains(name)) return true;
    const QJsonValue v = o.value(name);
    if (!v.isString()) {
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not a text"));
        return false;
    }
    value = v.toString();
    return true;
}

bool Bytes(const QJsonObject& o, const char* key, QByteArray& value, QString* error)
{
    const QString name = QLatin1String(key);
    if (!o.contains(name)) return true;
    const QJsonValue v = o.value(name);
    if (!v.isString()) {
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not hex text"));
        return false;
    }
    const QString text = v.toString();
    // QByteArray::fromHex skips what is not a digit; the case file must be exact.
    bool clean = text.size() % 2 == 0;
    // The loop stops at the first bad character, and an odd length skips it altogether. An empty
    // text passes and gives an empty array.
    for (int i = 0; clean && i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Both letter cases are read, though the writer produces lower case only.
        clean = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
                || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    }
    if (!clean) {
        SetError(error, name + QStringLiteral(": ") + Describe(v) + QStringLiteral(" is not hex text"));
        return false;
    }
    value = QByteArray::fromHex(text.toLatin1());
    return true;
}

}  // namespace Probe
