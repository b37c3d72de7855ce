#pragma once
#include "c_tmutexlocker.h"
#include "i_tlog.h"
#include "i_tloghost.h"

#include <QFile>
#include <QHash>
#include <QMutex>  // kept for callers that get it through tlog.h
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <mutex>

// The one log of the process: leveled, throttled lines in "Log-0.txt" with nine older
// siblings, and the gzip archive the log upload sends. Every level operation may be
// called from any thread.
class C_TLogFile : public I_TLog
{
public:
    Q_DISABLE_COPY(C_TLogFile)
    // Null once DeleteInstance has run; every caller tests it.
    static C_TLogFile* GetInstance();
    // Closes the file and turns the object into a no-op; the object itself is never
    // freed, because another thread may still hold the pointer it fetched before.
    static void DeleteInstance();

    bool Open(const QString& folder);
    // Process-wide, set before the log opens: a start that found a running instance
    // appends to "Log-0.txt" instead of rotating the files that instance has open.
    static void SetAppendWithoutRotation(bool on);
    // The layers above utils/ answer through these, process-wide. The host is the
    // controller's; without one, errors are not copied and a pack numbers no session.
    static void SetHost(I_TLogHost* host);
    // The engine watchdog the audio layer installs: called on the logging thread for a
    // WEBRTC line that says an engine thread ended, while the line cap lets lines through.
    using T_EngineThreadEnded = void (*)();
    static void SetEngineThreadEndedObserver(T_EngineThreadEnded observer);
    void SetSessionNumber(int number);
    int GetSessionNumber() const;
    // Lets a call site skip composing a LOG3 text that would be dropped anyway.
    bool IsLog3Enabled() const { return m_log3.load(std::memory_order_relaxed); }
    QString GetLogFolder() const;

    bool Log1(const QString& message, const QString& site) override;
    bool Log2(const QString& message, const QString& site) override;
    bool Log3(const QString& message, const QString& site) override;
    bool LogSignificant(const QString& message, const QString& site) override;
    bool LogWarning(const QString& message, const QString& site) override;
    bool LogError(const QString& message, const QString& site) override;
    bool LogScript(const QString& message) override;
    bool LogScriptError(const QString& message) override;
    bool LogScriptWarning(const QString& message) override;
    bool LogWebrtc(const QString& message) override;
    void SetEnabled(bool on) override;
    void EnableLog2(bool on) override;
    void EnableLog3(bool on) override;
    bool Pack(const QString& archivePath, const QString& userInformation) override;
    void SetAlwaysFlush(bool on) override;
    void FlushOnce() override;
    QStringList TakePendingLines() override;

    // Lines kept for the log tail while none drains them; the oldest go first.
    static constexpr int kMaxPendingLines = 10000;

private:
    // The shared test main gives every case a full error budget: cases sharing one process
    // would otherwise find their expected error lines throttled by an earlier case's burst.
    friend class C_TLogFileProbe;
    C_TLogFile();
    ~C_TLogFile() override;

    // Where each of the files Log-0..Log-8 went during a rotation: the new path, the old
    // one when the rename failed, empty when the file did not exist.
    using T_Moved = std::array<QString, 9>;

    QString Now() const;
    // Debug output, then the file and the pending list in one critical section, so a
    // group of lines (the skipped-errors line and its error) stays together.
    void WriteLines(const QStringList& lines);
    // Closes the file, rotates Log-0..Log-9 in the folder and opens a fresh Log-0.txt.
    T_Moved RotateLocked(const QString& folder) TREQUIRES(m_mutex);

    QString m_logFolder TGUARDED_BY(m_mutex);
    QString m_filePath TGUARDED_BY(m_mutex);
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_log2{true};
    std::atomic<bool> m_log3{false};
    const bool m_significantAndWarning = true;
    int m_errorsCopied TGUARDED_BY(m_mutex) = 0;
    int m_errorBurstCount TGUARDED_BY(m_mutex) = 0;
    int m_errorBudget TGUARDED_BY(m_mutex) = 10;
    qint64 m_lastErrorTime TGUARDED_BY(m_mutex) = 0;
    int m_skippedErrors TGUARDED_BY(m_mutex) = 0;
    std::atomic<int> m_webrtcLines{0};
    QHash<QString, int> m_siteCounters TGUARDED_BY(m_mutex);
    qint64 m_lastCounterReset TGUARDED_BY(m_mutex) = 0;
    mutable C_TMutex m_mutex;                  // guards the file, the pending lines, the counters, the error throttle
    std::mutex m_packMutex;                    // serialises Open and Pack; taken before m_mutex, never by loggers
    QStringList m_pendingLines TGUARDED_BY(m_mutex);
    QFile m_file TGUARDED_BY(m_mutex);
    bool m_alwaysFlush TGUARDED_BY(m_mutex) = true;
    bool m_flushOnce TGUARDED_BY(m_mutex) = false;
    int m_sessionNumber TGUARDED_BY(m_mutex) = 0;
    std::atomic<bool> m_shutDown{false};
    static std::atomic<bool> s_appendWithoutRotation;
    static std::atomic<I_TLogHost*> s_host;
    static std::atomic<T_EngineThreadEnded> s_engineThreadEnded;
};
