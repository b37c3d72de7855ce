#pragma once
#include <QString>
#include <QtGlobal>

// One configured proxy: type, host, credentials, port, and whether to ask the user for the
// credentials.
struct S_TProxyEntry
{
    quint8 m_type = 0;
    QString m_host;
    QString m_user;
    QString m_password;
    quint16 m_port = 0;
    bool m_askCredentials = false;
};
