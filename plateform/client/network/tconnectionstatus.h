#pragma once
#include <QtGlobal>

// The status of a connection to a room server (I_TNetwork::GetStatus).
namespace TConnectionStatus {

enum Value : qint32 {
    kUnknown = 0,
    kDisconnecting = 1,
    kDisconnected = 2,
    kConnecting = 3,
    kConnected = 4,
    kLogging = 5,
    kLogged = 6,
    kReconnecting = 7,
    kInTable = 8,  // the session is created: the connection is in a table
};

}  // namespace TConnectionStatus
