#pragma once
#include <QString>

// A room server the client tried, and whether it answered.
struct S_TServerStatus
{
    QString m_address;  // dotted IPv4 address ":" port
    bool m_connected = false;
};
