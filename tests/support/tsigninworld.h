#pragma once
// The fake back end's world for sign-in tests: the built-in account ann@example.test with
// rooms whose logos and avatar are pictures made here, so that tests know their bytes.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace TestSupport {
inline QByteArray Png(const QColor& colour)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The logo of a room, one colour per id.
inline QByteArray RoomLogo(int roomId)
{
    return Png(QColor::fromRgb((roomId * 37) % 256, 40, (200 + roomId) % 256));
}

// The avatar of user 1a2b.
inline QByteArray UserAvatar()
{
    return Png(QColor(250, 200, 10));
}

inline QJsonObject PictureItem(const QByteArray& bytes)
{
    return QJsonObject{{"base64", QString::fromLatin1(bytes.toBase64())}};
}

// Rooms 7, 8, ... (count of them), kind 0, logo sha "s" + id; the first one with the owner
// right and the user 1a2b (avatar sha "av1"), the others empty.
inline QJsonArray SignInRooms(int count)
{
    QJsonArray rooms;
    for (int i = 0; i < count; ++i) {
        const int id = 7 + i;
        QJsonObject room{{"id", QString::number(id)},
                         {"name", QStringLiteral("Room %1").arg(id)},
                         {"kind", "0"},
                         {"password", ""},
                         {"logo", PictureItem(RoomLogo(id))},
                         {"logo_sha", QStringLiteral("s%1").arg(id)},
                         {"owner_id", i == 0 ? "u1" : "u2"}};
        if (i == 0) {
            room.insert("rights", QJsonObject{{"room_owner", "1"}, {"opener", "1"}, {"enterer", "1"}});
            room.insert("users", QJsonArray{QJsonObject{{"user_key", "1a2b"},
                                                        {"nickname", "ann"},
                                                        {"avatar_sha", "av1"},
                                                        {"webcam_sha", ""}}});
        } else {
            room.insert("rights", QJsonObject{{"enterer", "1"}});
            room.insert("users", QJsonArray());
        }
        rooms << room;
    }
    return rooms;
}

// The top-level world keys to lay over the built-in world.
inline QJsonObject SignInWorld(int rooms = 3)
{
    return QJsonObject{{"rooms", SignInRooms(rooms)}, {"avatars", QJsonObject{{"1a2b", PictureItem(UserAvatar())}}}};
}
}  // namespace TestSupport
