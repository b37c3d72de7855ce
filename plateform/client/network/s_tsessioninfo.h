#pragma once
#include <QList>
#include <QString>

// The addresses of the room servers for one joined session, one host and port list per
// channel, and the session's owner.
struct s_TSessionInfo
{
    QString m_logicalHost;
    QList<quint16> m_logicalPorts;
    QString m_audioHost;
    QList<quint16> m_audioPorts;
    QString m_videoHost;
    QList<quint16> m_videoPorts;
    QString m_applicationHost;
    QList<quint16> m_applicationPorts;
    QString m_fileHost;
    QList<quint16> m_filePorts;
    QString m_contactHost;
    QList<quint16> m_contactPorts;
    QString m_ownerId;
    QString m_ownerName;
};
