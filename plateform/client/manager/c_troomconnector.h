#pragma once
#include "s_troominfo.h"

#include <QString>

// The join in progress. The body is a stand-in until joining a room is built: it records how
// it was made and each JoinTheRoom (never a password). In the program every join answers
// false (nothing joined).
class C_TRoomConnector
{
public:
    C_TRoomConnector() = default;
    // Records "C_TRoomConnector::C_TRoomConnector(<room id>,<package>,<join text>)".
    C_TRoomConnector(const s_TRoomInfo& room, const QString& package, const QString& joinText,
                     const QString& password);
    ~C_TRoomConnector();
    C_TRoomConnector(const C_TRoomConnector&) = delete;
    C_TRoomConnector& operator=(const C_TRoomConnector&) = delete;

    // A connector for a link or a join code; records "C_TRoomConnector::CreateFromCode(<text>)".
    static C_TRoomConnector* CreateFromCode(const QString& text);

    // Records "C_TRoomConnector::JoinTheRoom"; answers false, nothing is joined.
    bool JoinTheRoom(const QString& password);

    QString m_roomReference;
    bool m_reconnect = false;

    // What the connector was made with, and what its last join was given.
    s_TRoomInfo m_room;
    QString m_package;
    QString m_joinText;
    QString m_password;
    QString m_lastJoinArgument;
};
