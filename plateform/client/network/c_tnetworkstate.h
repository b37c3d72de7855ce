#pragma once
#include <QString>

// The controller's network state: the in-table flag and the proxy text. The body is a
// stand-in until the room-server transport is built.
class C_TNetworkState
{
public:
    C_TNetworkState() = default;
    ~C_TNetworkState();

    bool m_inTable = false;
    // host + ":" + port while a proxy is in use, empty otherwise.
    QString m_proxyText;
};
