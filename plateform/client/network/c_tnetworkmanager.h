#pragma once
#include "c_tmutexlocker.h"
#include "s_tnetworkconfiguration.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QTimer>

#include <atomic>

class C_THttp;
class I_TAccessCheck;

// The client's view of its own network access, re-checked in a thread of its own. It starts
// sure of its access and checks nothing; a failure report (ReCheckNow) clears the access
// flags and wakes the thread, which checks again after 5 s and every 60 s for as long as
// access is incomplete. It also keeps the room-server ports that failed while HTTPS worked.
//
// The object lives on the GUI thread (its timers and slots run there); run() and CheckAll on
// the network thread; HasFullAccess, the getters, CheckHttpsAccessFromAnyThread and the
// failed-port operations on any thread.
class C_TNetworkManager : public QThread
{
    Q_OBJECT
public:
    // Limits of one check, real time in ms.
    struct S_TLimits
    {
        int m_probeTimeoutMs = 15000;     // the HTTPS probe, HEAD and GET together
        int m_helperTimeoutMs = 30000;    // one run of the helper program
        int m_updateTimeoutMs = 5000;     // the system's configuration update
        int m_stopWaitMs = 5000;          // Stop waits this long for the thread to leave run()
        int m_recheckMs = 5000;           // single-shot re-check after a check without access
        int m_onlineCheckMs = 60000;      // repeating wake-up while access is incomplete
    };

    explicit C_TNetworkManager(QObject* parent = nullptr);
    ~C_TNetworkManager() override;

    // On the GUI thread, right after the proxy is applied: wires the timers, checks at once
    // when access is already incomplete, starts the thread.
    void Start();
    // Stops the timers and the thread, waiting for it at most the stop limit.
    void Stop();

    // One full check (the network thread, or the GUI thread from Start).
    void CheckAll();
    void MakeSimpleTest();
    bool PingHttps();
    // Runs the helper program through the application proxy. Any thread; one run at a time.
    bool CheckHttpsAccessFromAnyThread();
    void FindNetworkConfiguration();
    void UseNetworkConf(const S_TNetworkConfiguration& configuration);
    // Message 48 and event 65, only while running.
    void NotifyUI();

    // Forgets the access state and wakes the thread.
    void ReCheckNow();
    // Declares full access without checking.
    void ResetOK();

    // The four access flags all true. Any thread.
    bool HasFullAccess() const;
    // Installs the check HasFullAccess answers through (not owned); null: the flags alone.
    static void SetAccessCheck(I_TAccessCheck* check);
    bool IsOnline() const { return HasFullAccess(); }

    // The room-server ports that failed while HTTPS worked, across runs. Any thread.
    QList<quint16> GetFailedPorts();
    // Stores the port when the helper program reaches the back end (the port failed, not the
    // network). Runs the program on the calling thread.
    void AddFailedPort(quint16 port);
    void ResetFailedPorts();

    // The offline statistics. Any thread.
    qint32 GetOfflinePeriods() const { return m_offlinePeriods.load(); }
    quint64 GetTotalOfflineMs() const { return m_totalOfflineMs.load(); }
    quint64 GetLongestOfflineMs() const { return m_longestOfflineMs.load(); }
    quint64 GetLastOfflineMs() const { return m_lastOfflineMs.load(); }
    qint32 GetChecksWhileOnline() const { return m_checksWhileOnline.load(); }

    // The flags, as a check left them. Any thread.
    bool IsInterfaceFound() const { return m_interfaceFound.load(); }
    bool IsHttpsReachable() const { return m_httpsReachable.load(); }
    bool IsCheckRunning() const { return m_checkRunning.load(); }
    bool IsRunning() const { return m_running.load(); }
    bool HelperReachesBackEnd() const { return m_helperOK.load(); }
    bool IsRestartWanted() const { return m_restartWanted.load(); }
    // Checks that reached their end since creation.
    int GetFinishedChecks() const { return m_finishedChecks.load(); }

    // The limits; set before Start.
    S_TLimits GetLimits() const;
    void SetProbeTimeoutMs(int ms);
    void SetHelperTimeoutMs(int ms);
    void SetUpdateTimeoutMs(int ms);
    void SetStopWaitMs(int ms);

    // The timers live on the GUI thread; read them there.
    const QTimer& GetRecheckTimer() const { return m_recheckTimer; }
    const QTimer& GetOnlineTimer() const { return m_onlineTimer; }

    // Steps 3 and 4 of the configuration search over the active list: the index of the
    // configuration to use, or -1 when none is an Internet access point.
    static int RankConfigurations(const QList<S_TNetworkConfiguration>& active);

signals:
    void NetWorkOffline();

public slots:
    void DoReCheck();
    void WaitForRecheck();
    void OnlineCheck();
    void updateComplete();

protected:
    void run() override;

private:
    friend class C_TNetworkManagerProbe;

    // The controller is stopping, or Stop ran.
    bool StopRequested() const;
    // The four access flags as they stand; HasFullAccess answers from them.
    bool FlagsComplete() const;
    void CalculateOfflineStatistics();

    // Access flags, written by the network thread and the GUI thread.
    std::atomic<bool> m_interfaceFound{true};
    std::atomic<bool> m_access2{true};
    std::atomic<bool> m_httpsReachable{true};
    std::atomic<bool> m_access4{true};
    std::atomic<bool> m_guiFlag5{false};
    std::atomic<bool> m_recheckAgain{false};
    std::atomic<bool> m_checkRunning{false};
    std::atomic<bool> m_interfacesListed{false};
    std::atomic<bool> m_helperOK{true};
    std::atomic<bool> m_restartWanted{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_finishedChecks{0};
    std::atomic<bool> m_cancelled{false};  // set by Stop: the waits of a check end

    C_TMutex m_mutex;  // the wake-up of the thread, and the probes' pointers
    std::condition_variable_any m_wakeUp;
    bool m_wakePending TGUARDED_BY(m_mutex) = false;  // a wake-up that came before the wait
    QTimer m_recheckTimer;      // GUI thread
    QTimer m_onlineTimer;       // GUI thread

    // Offline statistics: written by the checking thread, read anywhere.
    std::atomic<qint64> m_offlineSinceMs{0};  // the clock's monotonic ms when the period began
    std::atomic<bool> m_online{true};
    std::atomic<quint64> m_totalOfflineMs{0};
    std::atomic<quint64> m_longestOfflineMs{0};
    std::atomic<quint64> m_lastOfflineMs{0};
    std::atomic<qint32> m_offlinePeriods{0};
    std::atomic<qint32> m_checksWhileOnline{0};

    // Made and deleted by run(), on the network thread; Stop cancels them under m_mutex.
    C_THttp* m_probe1 TGUARDED_BY(m_mutex) = nullptr;
    C_THttp* m_probe2 TGUARDED_BY(m_mutex) = nullptr;

    mutable QMutex m_limitsMutex;
    S_TLimits m_limits;
};
