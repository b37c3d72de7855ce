#pragma once
#include "s_thttprequest.h"
#include "s_thttpresult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QNetworkReply;

// The one HTTP transport of the client: the back end's JSON requests, synchronous with a
// time-out or fire-and-forget, and file downloads. Each owner creates its own object and uses
// it only on the thread that created it; a synchronous call keeps that thread's events
// running while it waits, so code reached from there may run inside a request. A wait sleeps
// until its reply, its deadline, a cancel or the program's stop request wakes it: it never
// polls. TLS always verifies the peer, against the system's CAs plus the deployment's extra
// CA file.
class C_THttp : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit C_THttp(QObject* parent = nullptr);
    ~C_THttp() override;

    // A new result the caller deletes. Codes: 0 success (also a sent asynchronous request and
    // unplugged mode), 1 no HTTP status or a transfer that broke off after it, 2 no full
    // network access or timed out, 666 cancelled or no reply, else the HTTP status.
    s_THttpResult* ExecRequest(s_THttpRequest& request, bool asynchronous, int timeoutMs, bool rawResult = false,
                               bool uploadProgress = false, bool downloadProgress = false);
    // The synchronous request without the wait: done gets the result a synchronous call would
    // have returned (same codes, lines and time-out) on this thread once the request ends,
    // and owns it; a result known at once (no access, cancelled, unplugged) arrives through
    // this thread's events too. The call counts as running until then. done is not called
    // when the object goes first.
    void ExecRequestThen(s_THttpRequest& request, int timeoutMs, std::function<void(s_THttpResult*)> done,
                         bool rawResult = false);
    // 0 file written (or unplugged without the override: nothing done), 1 another status or a
    // transfer error (404 included), 2 timed out, 3 file not writable, 666 cancelled or no reply.
    int DownloadFile(const QString& url, const QString& filePath, bool progress, int timeoutMs,
                     bool unpluggedOverride = false);

    // From any thread; once set it stays set, and every call ends at once with 666, waits
    // that are running included.
    void Cancel();
    bool IsCancelled() const { return m_cancelled; }
    // Calls running inside the object: an owner deletes it only while this is 0.
    int GetRunningCalls() const { return m_runningCalls; }

    QHash<QByteArray, QByteArray> GetDefaultHeaders() const { return m_defaultHeaders; }
    static QByteArray UserAgent();
    // Bytes a transfer of size bytes is reported as: its TCP wire size, at most 2^32 - 1.
    static qint64 EstimateTraffic(qint64 size);

    // The network check's four access flags, all true; also true while no check exists yet.
    static bool HasFullNetworkAccess();
    // Makes the network check run again now (nothing while no check exists).
    static void ReCheckNetwork();
    // The trust of every request the client makes: the system's CAs plus the deployment's extra
    // CA file, verification on.
    static void ApplyTls(QNetworkRequest& request);
    // The program is asked to stop: every wait running now ends at once with 666, as a
    // cancel, and the objects stay usable; the waits that start afterwards (the stop's own
    // report) end 1.5 s after the request at the latest. Any thread.
    static void CancelWaiting();

public slots:
    void downloadProgress(qint64 received, qint64 total);
    void uploadProgress(qint64 sent, qint64 total);
    void readyRead();
    void deleteReply();

private:
    // Counts the call for GetRunningCalls while it runs.
    class C_TCallGuard
    {
    public:
        Q_DISABLE_COPY(C_TCallGuard)
        explicit C_TCallGuard(std::atomic<int>& count) : m_count(count) { ++m_count; }
        ~C_TCallGuard() { --m_count; }

    private:
        std::atomic<int>& m_count;
    };

    // How a wait ended.
    enum E_WaitEnd
    {
        kWaitReply,      // the reply finished or reported an error
        kWaitCancelled,  // the object was cancelled
        kWaitGone,       // the reply was deleted meanwhile
        kWaitTimedOut,   // the deadline (ms of m_clock) passed
    };
    // Runs this thread's events until the reply ends or the object is cancelled, waking only
    // for events; pump, when given, runs every kPollMs meanwhile.
    E_WaitEnd WaitFor(QNetworkReply* reply, qint64 deadline, const std::function<void()>& pump = {});
    // Steps 1 to 7 of a request: the reply, or null with the result to return in early.
    QNetworkReply* Issue(s_THttpRequest& request, bool asynchronous, bool uploadProgress, bool downloadProgress,
                         QString& url, qint64& bodySize, s_THttpResult*& early);
    // ExecRequestThen's request in flight, and its one ending.
    struct S_TPending;
    void EndPending(const std::shared_ptr<S_TPending>& pending, E_WaitEnd how);
    // The ending of a synchronous request whose reply ended (cancelled meanwhile included).
    s_THttpResult* Finish(QNetworkReply* reply, const QString& url, qint64 bodySize, qint64 ts, bool rawResult);
    // The ending of a synchronous request past its time-out.
    s_THttpResult* TimedOut(QNetworkReply* reply, const QString& url, int timeoutMs);
    static bool IsUnplugged();
    static qint64 HeaderNamesSize(const QList<QByteArray>& names);
    void ReportSent(qint64 size, qint64 durationMs);
    void ReportReceived(qint64 size, qint64 durationMs);
    // Ends the download with the result: file closed and released, members cleared.
    int EndDownload(int result);

    QFile* m_downloadFile = nullptr;               // owned; only during DownloadFile
    QPointer<QNetworkReply> m_downloadReply;       // only during DownloadFile's GET
    bool m_downloadWriteFailed = false;            // a write to the download file fell short
    QHash<QByteArray, QByteArray> m_defaultHeaders;
    qint64 m_expectedSize = 0;
    qint64 m_lastDownloadTime = 0;  // ms of m_clock
    qint64 m_lastUploadTime = 0;    // ms of m_clock
    qint64 m_lastDownloadCount = 0;
    qint64 m_lastUploadCount = 0;
    QMutex m_downloadMutex;  // held for the whole of DownloadFile
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_runningCalls{0};
    // The waits run on real time: the transfers they wait for do.
    QElapsedTimer m_clock;
};
