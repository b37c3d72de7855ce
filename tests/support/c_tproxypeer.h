#pragma once
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// The proxy peer (tests/peers/proxy.py) as a child process: an HTTP CONNECT or SOCKS 5 proxy
// on 127.0.0.1, started in a folder of the test HOME, its ports read from the proxy.json it
// writes, given faults and read back through its control port, and ended by its own process
// id.
class C_TProxyPeer
{
public:
    // Generous: a peer answer or a start, never a timing assertion.
    static constexpr int kTimeoutMs = 15000;

    struct S_TOptions
    {
        bool m_socks5 = false;
        QString m_user;      // empty: no credentials asked
        QString m_password;
        // "H:P=H2:P2": a tunnel asked for H:P goes to H2:P2.
        QStringList m_map;
    };

    C_TProxyPeer() = default;
    ~C_TProxyPeer();
    C_TProxyPeer(const C_TProxyPeer&) = delete;
    C_TProxyPeer& operator=(const C_TProxyPeer&) = delete;

    // False with ErrorText().
    bool Start(const S_TOptions& options);
    void Stop();
    QString ErrorText() const { return m_error; }
    qint64 ProcessId() const { return m_pid; }
    quint16 Port() const { return m_port; }
    quint16 ControlPort() const { return m_controlPort; }

    // One control request; the answer, or {"ok": false, "error": ...} when none came.
    QJsonObject Control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue());
    // Clears the record, the fault and the stalls, and listens again.
    bool Reset();
    // "none", "refuse", "502", "stall", "drop", "garbage" or "auth_loop".
    bool SetFault(const QString& fault);
    bool Release();
    // Every tunnel asked for so far, in arrival order (tests/peers/proxy.py lists the fields).
    QList<QJsonObject> Tunnels();
    // The tunnels asked for one target ("127.0.0.1:P", "backend.test:P").
    QList<QJsonObject> TunnelsTo(const QString& target);

    // A port of 127.0.0.1 that nothing listens on (bound, then released).
    static quint16 ClosedPort();

private:
    QProcess m_process;
    QString m_folder;
    quint16 m_port = 0;
    quint16 m_controlPort = 0;
    qint64 m_pid = 0;
    QString m_error;
};
