#pragma once
#include <QString>

// The join in progress. The body is a stand-in until joining a room is built.
class C_TRoomConnector
{
public:
    C_TRoomConnector() = default;
    ~C_TRoomConnector();

    QString m_roomReference;
    bool m_reconnect = false;
};
