#pragma once
#include <QHostAddress>
#include <QTcpServer>
#include <QtGlobal>

namespace TestSupport {
// A port of 127.0.0.1 with nothing listening.
inline quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}
}  // namespace TestSupport
