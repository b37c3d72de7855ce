/*
 * Converts one chat line to and from its JSON object. Writing turns each field into a string,
 * numbers in hexadecimal; reading goes through StringMember and HexMember, which reject a member
 * of the wrong kind or size so that the field keeps its value.
 */
#include "c_tchatline.h"

#include "tlog.h"

#include <cjson/cJSON.h>

#include <limits>

namespace {
// The member's text when it is a string; null otherwise. Names are matched whatever their case.
const char* StringMember(const cJSON* object, const char* name)
{
    const cJSON* item = cJSON_GetObjectItem(object, name);
    return cJSON_IsString(item) ? item->valuestring : nullptr;
}

// A hexadecimal member that fits in max; the default otherwise.
template <typename T>
T HexMember(const cJSON* object, const char* name, T fallback)
{
    const char* text = StringMember(object, name);
    if (!text) return fallback;
    bool ok = false;
    const QString digits = QString::fromUtf8(text);
    // 16 digits at most: a 64-bit value, never a wrapped one.
    if (digits.isEmpty() || digits.size() > 16) return fallback;
    const quint64 value = digits.toULongLong(&ok, 16);
    // The target type sets the limit: for a quint8, "ff" gives 255, while "100" is 256 and yields
    // the fallback instead of being truncated to 0.
    if (!ok || value > static_cast<quint64>(std::numeric_limits<T>::max())) return fallback;
    return static_cast<T>(value);
}
}  // namespace

cJSON* C_TChatLine::Serialize() const
{
    cJSON* object = cJSON_CreateObject();
    const auto add = [object](const char* name, const QString& value) {
        // cJSON copies the string, so the temporary UTF-8 buffer may die here; the object then
        // owns the item.
        cJSON_AddItemToObject(object, name, cJSON_CreateString(value.toUtf8().constData()));
    };
    add("time", m_time.toString(QLatin1String(kTimeFormat)));
    add("zone", QString::number(m_zone, 16));
    add("msg", m_text);
    add("uid", QString::number(m_senderId, 16));
    add("type", QString::number(m_type, 16));
    return object;
}

QByteArray C_TChatLine::ToJsonText() const
{
    cJSON* object = Serialize();
    char* printed = cJSON_Print(object);
    // The text is copied before cJSON's buffer is freed; a failed print gives an empty array.
    const QByteArray text(printed ? printed : "");
    cJSON_free(printed);
    cJSON_Delete(object);
    return text;
}

bool C_TChatLine::Deserialize(const cJSON* value)
{
    if (!cJSON_IsObject(value)) {
        TLOG_ERROR(QStringLiteral("C_TChatLine::Deserialize() > invalid JSON object line"));
        return false;
    }
    // A string that does not match the format leaves m_time invalid, and reading goes on.
    if (const char* time = StringMember(value, "time"))
        m_time = QDateTime::fromString(QString::fromUtf8(time), QLatin1String(kTimeFormat));
    m_zone = HexMember<quint8>(value, "zone", m_zone);
    if (const char* text = StringMember(value, "msg")) m_text = QString::fromUtf8(text);
    m_senderId = HexMember<quint64>(value, "uid", m_senderId);
    m_type = HexMember<int>(value, "type", m_type);
    return true;
}
