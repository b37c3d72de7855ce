#pragma once
#include "c_tthreadednetworkclienttcp.h"

#include <QByteArray>
#include <QMutexLocker>

// Bytes handed to a connection as if its socket had read them: the reader that tests and
// benchmarks feed, beside whatever the real socket delivers.
class C_TNetworkClientFeed
{
public:
    static void Feed(C_TThreadedNetworkClientTCP& client, const QByteArray& bytes)
    {
        C_TMutexLocker lock(&client.m_tcpMutex);
        client.m_tcpReceiveBuffer.append(bytes);
    }
};
