#pragma once
#include <QString>

// The back end's information record of one room. Only the fields the controller holds so far;
// the back-end records fill in the rest.
struct s_TRoomInfo
{
    qint64 m_roomId = 0;
    int m_kind = 0;
    QString m_name;
};
