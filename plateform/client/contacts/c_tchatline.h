#pragma once
#include <QDateTime>
#include <QString>
#include <QtGlobal>

struct cJSON;

// One chat line. Its JSON form (history files and a saved table's "chat.txt") is an object of
// string members "time" (local, "yyyy.MM.dd hh:mm:ss"), "zone", "msg", "uid" and "type", the
// numbers in lower-case hexadecimal.
class C_TChatLine
{
public:
    enum Type : int {
        kMessage = 0,
        kInviteReceived = 1,
        kInviteSent = 2,
        kMemberJoined = 3,
        kMemberLeft = 4,
    };
    // The zone of private and system lines.
    static constexpr quint8 kNoZone = 255;
    static constexpr const char* kTimeFormat = "yyyy.MM.dd hh:mm:ss";

    C_TChatLine() = default;
    C_TChatLine(int type, quint64 senderId, const QString& text, const QDateTime& time, quint8 zone)
        : m_type(type), m_senderId(senderId), m_text(text), m_time(time), m_zone(zone)
    {
    }

    // A new object; the caller frees it with cJSON_Delete.
    cJSON* Serialize() const;
    // The object's indented print, as history files and "chat.txt" hold it.
    QByteArray ToJsonText() const;
    // Members are found by name whatever their case and used only when they are strings; an
    // unreadable one keeps its default. False when the value is no object.
    bool Deserialize(const cJSON* value);

    int m_type = kMessage;
    quint64 m_senderId = 0;  // for an invitation sent: the invited contact
    QString m_text;
    QDateTime m_time;  // local time
    quint8 m_zone = kNoZone;
};
