/*
 * Holds a proxy address as two fields that Fields passes to a visitor, host before port.
 */
#pragma once
#include "tguirecordfields.h"

// CORE_PROXY_DETECTED's text: the proxy's host and port.
class S_TGuiProxyDetected : public S_TGuiRecord<S_TGuiProxyDetected>
{
public:
    static constexpr bool kTerminated = false;

    // Without arguments the host is empty and the port 0.
    explicit S_TGuiProxyDetected(const QString& host = QString(), qint64 port = 0) : m_host(host), m_port(port) {}

    template <class V>
    void Fields(V& v)
    {
        v.Text("host", m_host);
        v.Int("port", m_port);
    }

    QString m_host;
    qint64 m_port = 0;
};
