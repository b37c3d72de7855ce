#pragma once
#include "i_tconnectionhost.h"
#include <QtGlobal>

// The server connections' host as the client runs it: the controller, the back-end client,
// the network manager and state, the event manager and the bandwidth manager. Get() answers
// this one unless a test installed another.
class C_TConnectionHost : public I_TConnectionHost
{
public:
    Q_DISABLE_COPY(C_TConnectionHost)
    C_TConnectionHost() = default;
    static I_TConnectionHost* Get();
    // Installs a host (not owned); null restores the client's own.
    static void Set(I_TConnectionHost* host);

    bool IsUnpluggedMode() override;
    bool IsLeavingTable() override;
    bool IsInAMeeting() override;
    quint32 GetConfOption(int n) override;
    QString GetConfString(const QString& key) override;
    void RequestDisconnectionEnd() override;
    void LogInfo(const QString& key, const QString& value) override;
    void ReCheckNetwork() override;
    void PostScriptEvent(int type, int value1, int value2) override;
    void SetServerStatus(const QString& address, bool connected) override;
    QList<quint16> GetFailedPorts() override;
    void AddFailedPort(quint16 port) override;
    void ResetFailedPorts() override;
    I_TNetworkObserver* GetObserver(qint32 kind) override;
    qint32 GetObserverRtt(qint32 kind) override;
    quint32 GetStreamWireSize(quint32 frameBytes) override;
    bool OpenLocalTable() override;
};
