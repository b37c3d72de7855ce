#pragma once
#include "i_tlog.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>

// The one log of the process: leveled, throttled lines in "Log-0.txt" with nine older
// siblings, and the gzip archive the log upload sends.
class C_TLogFile : public I_TLog
{
public:
    // Null once DeleteInstance has run; every caller tests it.
    static C_TLogFile* GetInstance();
    // Closes the file and turns the object into a no-op; the object itself is never
    // freed, because another thread may still hold the pointer it fetched before.
    static void DeleteInstance();

    bool Open(const QString& folder);
    void SetSessionNumber(int number);
    int GetSessionNumber() const;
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
    C_TLogFile();
    ~C_TLogFile() override;

    void WriteLine(const QString& line);
    QString Now() const;

    QString m_logFolder;
    QString m_filePath;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_log2{true};
    std::atomic<bool> m_log3{false};
    bool m_significantAndWarning = true;
    int m_errorsCopied = 0;
    int m_errorBurstCount = 0;
    int m_errorBudget = 10;
    qint64 m_lastErrorTime = 0;
    int m_skippedErrors = 0;
    std::atomic<int> m_webrtcLines{0};
    QHash<QString, int> m_siteCounters;  // guarded by m_mutex
    qint64 m_lastCounterReset = 0;
    mutable QMutex m_mutex;              // guards the file, the pending lines, the counters, the error throttle
    QStringList m_pendingLines;
    QFile m_file;
    bool m_alwaysFlush = true;
    bool m_flushOnce = false;
    int m_sessionNumber = 0;
    std::atomic<bool> m_shutDown{false};
};
