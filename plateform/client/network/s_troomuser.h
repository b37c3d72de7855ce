#pragma once
#include <QString>

// One user present in a room, as the room list reports it.
struct s_TRoomUser
{
    QString m_userKey;  // the user's id in hexadecimal
    QString m_nickname;
    QString m_avatarSha;
    QString m_webcamSha;
    QString m_pictureFile;  // the disk-cache file of the user's picture, empty when not cached
};
