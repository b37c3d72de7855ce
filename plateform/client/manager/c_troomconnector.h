#pragma once
#include "s_troominfo.h"

#include <QString>

#include <functional>

// The join in progress. The body is a stand-in until joining a room is built: it records how
// it was made and each JoinTheRoom (never a password), and answers what a test set.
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

    // Records "C_TRoomConnector::JoinTheRoom", runs the test hook, answers the set answer.
    bool JoinTheRoom(const QString& password);

    // Tests: the answer of every JoinTheRoom (true at start), and code run inside it, as the
    // real join runs the event loop while its requests wait.
    static void SetJoinAnswer(bool answer);
    static void SetJoinHook(std::function<void(C_TRoomConnector*)> hook);

    QString m_roomReference;
    bool m_reconnect = false;

    // What the connector was made with, for tests.
    s_TRoomInfo m_room;
    QString m_package;
    QString m_joinText;
    QString m_password;
    QString m_lastJoinArgument;
};
