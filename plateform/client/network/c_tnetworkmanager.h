#pragma once
#include <QObject>
#include <QTimer>

#include <atomic>

// The network-access checker: network, DNS, HTTP and HTTPS reachability. The body is a
// stand-in until the network check is built: it answers online (the flags are true at
// creation and nothing clears them), the check thread is never started, and every call is
// traced.
class C_TNetworkManager : public QObject
{
    Q_OBJECT
public:
    explicit C_TNetworkManager(QObject* parent = nullptr);
    ~C_TNetworkManager() override;

    // The four access flags. Any thread.
    bool HasFullAccess() const;
    // Full access, as the scripts ask for it.
    bool IsOnline() const { return HasFullAccess(); }

    void CheckAll();
    void ReCheckNow();
    // Stops checking: the five flags true, then the GUI is told.
    void ResetOK();
    void NotifyUI();
    void StartThread();
    void Stop();

    // Read by the connection threads too (a failing port is kept only while HTTPS works).
    std::atomic<bool> m_networkOK{true};
    std::atomic<bool> m_dnsOK{true};
    std::atomic<bool> m_httpOK{true};
    std::atomic<bool> m_httpsOK{true};
    bool m_checkOK = true;
    bool m_running = false;
    QTimer m_recheckTimer;
    QTimer m_onlineTimer;

public slots:
    void DoReCheck();
    void OnlineCheck();
    void WaitForRecheck();

signals:
    void NetWorkOffline();
};
