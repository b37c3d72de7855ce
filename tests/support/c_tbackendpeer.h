#pragma once
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

// The fake back end (tests/peers/backend.py) as a child process: started with QProcess in a
// folder of the test HOME, its ports and CA read from the backend.json it writes, scripted
// and read back through its control port, and ended by its own process id.
class C_TBackendPeer
{
public:
    // Generous: a peer answer or a start, never a timing assertion.
    static constexpr int kTimeoutMs = 15000;

    C_TBackendPeer() = default;
    ~C_TBackendPeer();
    C_TBackendPeer(const C_TBackendPeer&) = delete;
    C_TBackendPeer& operator=(const C_TBackendPeer&) = delete;

    // An empty world file: the built-in world. False with ErrorText().
    bool Start(const QString& worldFile = QString());
    // A back end another process started (the demo launcher): its ports, CA and pid, and
    // the folder for a deployment copy. Stop leaves it running. False with ErrorText().
    bool Attach(quint16 httpsPort, quint16 controlPort, const QString& caPath, qint64 pid, const QString& folder);
    void Stop();
    QString ErrorText() const { return m_error; }
    qint64 ProcessId() const { return m_pid; }
    quint16 HttpsPort() const { return m_httpsPort; }
    quint16 ControlPort() const { return m_controlPort; }
    QString CaPath() const { return m_caPath; }
    QString Folder() const { return m_folder; }
    // "127.0.0.1:P", as the host pool holds it.
    QString Host() const;
    // "https://127.0.0.1:P" + path.
    QString Url(const QString& path) const;

    // Writes a copy of the source tree's deployment settings whose extra CA file is the
    // peer's (or none), with the top-level overrides laid over it, points
    // QELLAN_DEPLOYMENT_JSON at it and makes this process read the settings again. The path.
    QString UseDeploymentCopy(bool trustPeer = true, const QJsonObject& overrides = {});
    // Back to the settings every test starts with (TestSupport::LoopbackDeploymentFile).
    static void RestoreDeployment();
    // Start, a deployment copy that trusts the peer, and the host pool holding the peer
    // alone: where the back-end requests of a test go. False with ErrorText().
    bool StartAsApiHost();
    // Spends the process's first synchronous reply, which the HTTP layer treats apart, on a
    // request of its own; then clears the record and points the host pool at the peer alone,
    // so a case starts from its own first request. False with ErrorText().
    bool SpendFirstReply();
    // The source tree's config/deployment.json, parsed.
    static QJsonObject SourceDeployment();
    // "Basic " + Base64 of the deployment's user:password.
    static QByteArray ExpectedAuthorization();

    // One control request; the answer, or {"ok": false, "error": ...} when none came.
    QJsonObject Control(const QByteArray& method, const QString& path, const QJsonValue& body = QJsonValue());
    bool Script(const QString& endpoint, const QJsonArray& steps, const QString& method = QString());
    // The steps of a script, in order.
    static QJsonArray Steps(std::initializer_list<QJsonObject> steps)
    {
        QJsonArray out;
        for (const QJsonObject& s : steps) out << s;
        return out;
    }
    bool Reset();
    bool ResetWorld();
    bool SetWorld(const QJsonObject& keys);
    // One entry of the bundle store that packages/getlastversion serves (the others stay).
    bool StoreBundle(const QString& key, const QString& version, const QByteArray& bytes);
    // The store's bytes for key (an upload through packages/updateversion lands there); empty
    // when there is none.
    QByteArray StoredBundle(const QString& key);
    // Lays the fields over the world's room of that id (GET /world, then POST /world
    // "rooms"): "meeting_code", "cryptkey", "session_key", "package_key", "join_tokens",
    // "servers" ... False when there is no such room.
    bool SetRoomFields(const QString& roomId, const QJsonObject& fields);
    // The world's "links" (link -> room id), which rooms/linkjoin finds without a linkcreate.
    bool SetLinks(const QJsonObject& links);
    // The world's "servers" for the six channels: every one at 127.0.0.1 with the port of
    // the map, by channel name ("logical", "audio", "video", "application", "file",
    // "contact"); a channel left out keeps no port.
    static QJsonObject Servers(const QList<QPair<QString, quint16>>& ports);
    bool Release();
    int Stalled();
    // Every answer from now on waits ms first (0: none); a reset keeps it.
    bool SetAnswerDelay(int ms);

    // Every request recorded so far, in arrival order.
    QList<QJsonObject> Record();
    // The recorded requests of one endpoint ("users/login", "/assets/ping.txt"), and method.
    QList<QJsonObject> Requests(const QString& endpoint, const QString& method = QString());
    // "KEY=value" of each event-log post, in order; with a uid ("u1"), that account's only.
    QStringList LogEntries(const QString& uid = QString());
    QStringList TlsErrors();
    // Waits (processing this thread's events) until count requests of the endpoint are in.
    QList<QJsonObject> WaitForRequests(const QString& endpoint, int count);

    // Processes this thread's events until the condition holds; false on time-out.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kTimeoutMs);

private:
    QProcess m_process;
    QString m_folder;
    QString m_caPath;
    quint16 m_httpsPort = 0;
    quint16 m_controlPort = 0;
    qint64 m_pid = 0;
    QString m_error;
    bool m_deploymentSet = false;
};
