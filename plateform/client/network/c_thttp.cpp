#include "c_thttp.h"

#include "c_tbandwitdthmanager.h"
#include "c_tcontactserver.h"
#include "c_tdeploymentsettings.h"
#include "c_tmain.h"
#include "c_tnetworkmanager.h"
#include "tapihostpool.h"
#include "tguithread.h"
#include "tlog.h"
#include "tresulttext.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>

#include <chrono>
#include <limits>

namespace {
constexpr const char* kProtocolVersion = TVersion::kProtocol;
// How often a download on the window's thread keeps the contact-server connection alive.
constexpr int kPollMs = 25;
constexpr qint64 kProgressMinimumTotal = 10000;

// Process-wide: cleared for good by the first synchronous request that ends.
std::atomic<bool> g_firstReply{true};

// The first synchronous ending clears the flag; when that ending is a time-out or a reply
// without status, the current host is marked failed whatever the network reports. The rule's
// answer is always "no": the request keeps its own result.
void ApplyFirstReplyRule(bool endedWithoutStatus)
{
    if (g_firstReply.exchange(false) && endedWithoutStatus) MarkCurrentHostFailed();
}

// A wait in progress, reachable from any thread for a cancel or the program's stop. The
// entry lives exactly as long as its wait; wake runs on the context's thread, through its
// events (a context that goes first takes the posted wake with it).
struct S_TWaiter
{
    QObject* m_context = nullptr;
    C_THttp* m_owner = nullptr;
    std::function<void()> m_wake;
    std::atomic<bool> m_stopped{false};  // the program's stop ended this wait
};

// The waits that start once the program is asked to stop (the stop's own report) end at the
// latest this long after the request: enough for a back end that answers, well short of the
// 5 s a stop may take.
constexpr qint64 kStoppingWaitMs = 1500;
std::atomic<qint64> g_stopRequestMs{0};  // SteadyMs of the last stop request

qint64 SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsStopRequested()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsStopRequested();
}

QMutex g_waitersMutex;
QList<S_TWaiter*> g_waiters;  // guarded by g_waitersMutex

void AddWaiter(S_TWaiter* waiter)
{
    QMutexLocker lock(&g_waitersMutex);
    g_waiters.append(waiter);
}

void RemoveWaiter(S_TWaiter* waiter)
{
    QMutexLocker lock(&g_waitersMutex);
    g_waiters.removeOne(waiter);
}

// Under g_waitersMutex.
void PostWake(const S_TWaiter* waiter)
{
    QMetaObject::invokeMethod(waiter->m_context, waiter->m_wake, Qt::QueuedConnection);
}

// The system's CAs plus the extra ones, built once per extra list: the system store is read
// from disk.
QList<QSslCertificate> TrustedCertificates(const QList<QSslCertificate>& extra)
{
    static QMutex mutex;
    static QList<QSslCertificate> cachedExtra;
    static QList<QSslCertificate> cachedAll;
    QMutexLocker lock(&mutex);
    if (cachedAll.isEmpty() || cachedExtra != extra) {
        cachedExtra = extra;
        cachedAll = QSslConfiguration::systemCaCertificates() + extra;
    }
    return cachedAll;
}

// The controller's progress messages 43 and 45, while there is a controller.
void SetDownloadProgress(double ratio, int count)
{
    if (C_TMain* main = C_TMain::Get()) main->SetDownloadProgress(ratio, count);
}

void SetUploadProgress(bool shown, double ratio)
{
    if (C_TMain* main = C_TMain::Get()) main->SetUploadProgress(shown, ratio);
}

quint32 Clamp32(qint64 value)
{
    return quint32(qBound<qint64>(0, value, std::numeric_limits<quint32>::max()));
}

// A failure of the transfer itself (a body cut off, a reset, TLS), as opposed to the errors
// Qt derives from an HTTP error status, whose answer arrived whole.
bool IsTransferError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::NoError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError: return false;
    default: return true;
    }
}
}  // namespace

C_THttp::C_THttp(QObject* parent)
    : QNetworkAccessManager(parent)
{
    m_clock.start();
    const QByteArray credential =
        C_TDeploymentSettings::GetApiUser().toUtf8() + ':' + C_TDeploymentSettings::GetApiPassword().toUtf8();
    m_defaultHeaders.insert("Authorization", "Basic " + Base64Encode(credential).toLatin1());
    m_defaultHeaders.insert("User-Agent", UserAgent());
    m_defaultHeaders.insert("Accept", "application/json");
    m_defaultHeaders.insert("Content-Type", "application/json");
    m_defaultHeaders.insert("X-Forwarded-For", "5.5.5.5");
}

// ExecRequestThen's request between its issue and its ending (GUI-free: any thread that runs
// its events).
struct C_THttp::S_TPending
{
    QPointer<QNetworkReply> m_reply;
    QString m_url;
    qint64 m_bodySize = 0;
    qint64 m_ts = 0;
    int m_timeoutMs = 0;
    bool m_raw = false;
    bool m_ended = false;
    std::function<void(s_THttpResult*)> m_done;
    S_TWaiter m_waiter;
};

C_THttp::~C_THttp()
{
    {
        // Pending requests end with their replies, which the base class deletes.
        QMutexLocker lock(&g_waitersMutex);
        for (int i = g_waiters.size() - 1; i >= 0; --i)
            if (g_waiters.at(i)->m_owner == this) g_waiters.removeAt(i);
    }
    // The base class deletes the replies before this object is gone: their endings must not
    // reach the half-destroyed object (a pending request's done is then not called).
    for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
    delete m_downloadFile;
}

void C_THttp::Cancel()
{
    m_cancelled = true;
    QMutexLocker lock(&g_waitersMutex);
    for (const S_TWaiter* waiter : qAsConst(g_waiters))
        if (waiter->m_owner == this) PostWake(waiter);
}

void C_THttp::CancelWaiting()
{
    g_stopRequestMs = SteadyMs();
    QMutexLocker lock(&g_waitersMutex);
    for (S_TWaiter* waiter : qAsConst(g_waiters)) {
        waiter->m_stopped = true;
        PostWake(waiter);
    }
}

C_THttp::E_WaitEnd C_THttp::WaitFor(QNetworkReply* reply, qint64 deadline, const std::function<void()>& pump)
{
    const QPointer<QNetworkReply> waited(reply);
    QEventLoop loop;
    // Any event ends the sleep below: the wake only has to arrive.
    S_TWaiter waiter;
    waiter.m_context = &loop;
    waiter.m_owner = this;
    waiter.m_wake = [] {};
    AddWaiter(&waiter);
    bool cutByStop = false;
    if (IsStopRequested()) {
        const qint64 stopEnd = m_clock.elapsed() + (g_stopRequestMs + kStoppingWaitMs - SteadyMs());
        cutByStop = stopEnd < deadline;
        if (cutByStop) deadline = stopEnd;
    }
    struct S_TRemove
    {
        S_TWaiter* m_waiter;
        ~S_TRemove() { RemoveWaiter(m_waiter); }
    } remove{&waiter};

    QTimer deadlineTimer;
    deadlineTimer.setSingleShot(true);
    deadlineTimer.setTimerType(Qt::PreciseTimer);
    bool pumpDue = false;
    QTimer pumpTimer;
    if (pump) {
        QObject::connect(&pumpTimer, &QTimer::timeout, [&pumpDue] { pumpDue = true; });
        pumpTimer.start(kPollMs);
    }
    for (;;) {
        if (!waited) return kWaitGone;
        if (reply->isFinished() || reply->error() != QNetworkReply::NoError) return kWaitReply;
        if (m_cancelled || waiter.m_stopped) return kWaitCancelled;
        const qint64 left = deadline - m_clock.elapsed();
        // Cut short by the stop: given up as a cancel, not timed out.
        if (left < 0) return cutByStop ? kWaitCancelled : kWaitTimedOut;
        if (!deadlineTimer.isActive())
            deadlineTimer.start(int(qMin<qint64>(left + 1, std::numeric_limits<int>::max())));
        // The same events as the poll ran, deferred deletions included, but no sleep: the
        // thread wakes for the reply's own signals, the deadline or a wake.
        loop.processEvents(QEventLoop::WaitForMoreEvents);
        if (pumpDue && waited) {
            pumpDue = false;
            pump();
        }
    }
}

QByteArray C_THttp::UserAgent()
{
    return "GORVANE_" + GetOSName().toUtf8() + '_' + kProtocolVersion;
}

qint64 C_THttp::EstimateTraffic(qint64 size)
{
    return C_TBandwitdthManager::GetStreamWireSize(Clamp32(size));
}

bool C_THttp::HasFullNetworkAccess()
{
    C_TMain* main = C_TMain::Get();
    C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr;
    // The check starts from full access, so none yet means full access.
    return !network || network->HasFullAccess();
}

void C_THttp::ReCheckNetwork()
{
    C_TMain* main = C_TMain::Get();
    if (C_TNetworkManager* network = main ? main->GetNetworkManager() : nullptr) network->ReCheckNow();
}

bool C_THttp::IsUnplugged()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsUnpluggedMode();
}

qint64 C_THttp::HeaderNamesSize(const QList<QByteArray>& names)
{
    qint64 size = 0;
    for (const QByteArray& name : names) size += name.size();
    return size;
}

void C_THttp::ApplyTls(QNetworkRequest& request)
{
    const QList<QSslCertificate> extra = C_TDeploymentSettings::GetExtraCaCertificates();
    if (extra.isEmpty()) return;  // the system's CAs, loaded as Qt needs them
    QSslConfiguration configuration = request.sslConfiguration();
    configuration.setCaCertificates(TrustedCertificates(extra));
    request.setSslConfiguration(configuration);
}

namespace {
I_TNetworkObserver* HttpObserver()
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetObserver(C_TBandwitdthManager::kHttp) : nullptr;
}
}  // namespace

void C_THttp::ReportSent(qint64 size, qint64 durationMs)
{
    if (I_TNetworkObserver* observer = HttpObserver())
        observer->AddDataUp(Clamp32(EstimateTraffic(size)), 1, Clamp32(durationMs));
}

void C_THttp::ReportReceived(qint64 size, qint64 durationMs)
{
    if (I_TNetworkObserver* observer = HttpObserver())
        observer->AddDataDown(Clamp32(EstimateTraffic(size)), 1, Clamp32(durationMs));
}

QNetworkReply* C_THttp::Issue(s_THttpRequest& request, bool asynchronous, bool uploadProgress, bool downloadProgress,
                             QString& url, qint64& bodySize, s_THttpResult*& early)
{
    early = nullptr;
    // Without full access nothing is sent and nothing is logged.
    if (!HasFullNetworkAccess()) {
        early = new s_THttpResult(2, QString());
        return nullptr;
    }
    if (m_cancelled) {
        early = new s_THttpResult(666, QString());
        return nullptr;
    }
    if (IsUnplugged()) {
        early = new s_THttpResult(200, QString());
        return nullptr;
    }

    url = s_THttpRequest::WithoutQuery(request.BuildUrl());
    TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + url
          + (asynchronous ? QStringLiteral(" start asynchronous") : QStringLiteral(" start synchronous")));

    QNetworkRequest& networkRequest = request.GetNetworkRequest();
    for (auto it = m_defaultHeaders.constBegin(); it != m_defaultHeaders.constEnd(); ++it)
        networkRequest.setRawHeader(it.key(), it.value());
    ApplyTls(networkRequest);
    const qint64 t0 = m_clock.elapsed();
    const QByteArray body = request.GetBodyBytes();
    bodySize = body.size();
    QNetworkReply* reply = nullptr;
    switch (request.GetMethod()) {
    case s_THttpRequest::kPost: reply = post(networkRequest, body); break;
    case s_THttpRequest::kGet: reply = get(networkRequest); break;
    case s_THttpRequest::kPut: reply = put(networkRequest, body); break;
    case s_THttpRequest::kDelete: reply = deleteResource(networkRequest); break;
    default: break;
    }
    if (!reply) {
        TLOG_ERROR(QStringLiteral("C_THttp::ExecRequest() Critical Error : QNetworkReply is NULL"));
        early = new s_THttpResult(666, QString());
        return nullptr;
    }

    if (uploadProgress) {
        m_lastUploadTime = m_clock.elapsed();
        m_lastUploadCount = 0;
        connect(reply, &QNetworkReply::uploadProgress, this, &C_THttp::uploadProgress);
    }
    if (downloadProgress) {
        m_lastDownloadTime = m_clock.elapsed();
        m_lastDownloadCount = 0;
        m_expectedSize = 0;
        connect(reply, &QNetworkReply::downloadProgress, this, &C_THttp::downloadProgress);
    }
    ReportSent(HeaderNamesSize(networkRequest.rawHeaderList()), m_clock.elapsed() - t0);
    return reply;
}

s_THttpResult* C_THttp::TimedOut(QNetworkReply* reply, const QString& url, int timeoutMs)
{
    reply->abort();
    reply->deleteLater();
    // Qt frees the aborted request's connection without closing it: a late answer would be
    // read there as the next request's. The next request takes a new connection.
    clearConnectionCache();
    TLOG1(QStringLiteral("<ERROR> C_THttp::ExecRequest() ") + url + QStringLiteral(" > http timeout(")
          + QString::number(timeoutMs) + QLatin1Char(')'));
    ApplyFirstReplyRule(true);
    return new s_THttpResult(2, QString());
}

s_THttpResult* C_THttp::Finish(QNetworkReply* reply, const QString& url, qint64 bodySize, qint64 ts, bool rawResult)
{
    if (m_cancelled) {
        reply->abort();
        reply->deleteLater();
        return new s_THttpResult(666, QString());
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError)
        TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + url + QStringLiteral(" Error ")
              + NetworkErrorToString(reply->error()));
    // A status whose transfer broke off afterwards came with a partial body: no answer, as a
    // reply without a status.
    if (status == 0 || IsTransferError(reply->error())) {
        reply->abort();
        reply->deleteLater();
        ApplyFirstReplyRule(true);
        return new s_THttpResult(1, QString());
    }

    const QByteArray answer = reply->readAll();
    const qint64 elapsed = m_clock.elapsed() - ts;
    ReportSent(bodySize, elapsed);
    ReportReceived(HeaderNamesSize(reply->rawHeaderList()) + answer.size(), elapsed);
    TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + url + QStringLiteral(" > http result : ")
          + HttpResultToString(status));
    reply->deleteLater();
    ApplyFirstReplyRule(false);

    if (rawResult) return new s_THttpResult(status, answer);
    return new s_THttpResult(status, QString::fromUtf8(answer));
}

s_THttpResult* C_THttp::ExecRequest(s_THttpRequest& request, bool asynchronous, int timeoutMs, bool rawResult,
                                    bool uploadProgress, bool downloadProgress)
{
    C_TCallGuard running(m_runningCalls);
    QString url;
    qint64 bodySize = 0;
    s_THttpResult* early = nullptr;
    QNetworkReply* reply = Issue(request, asynchronous, uploadProgress, downloadProgress, url, bodySize, early);
    if (!reply) return early;

    if (asynchronous) {
        // Fire and forget: the answer is never read, the reply goes when it finishes.
        connect(reply, &QNetworkReply::finished, this, &C_THttp::deleteReply);
        return new s_THttpResult(200, QString());
    }

    const qint64 ts = m_clock.elapsed();
    switch (WaitFor(reply, ts + timeoutMs)) {
    case kWaitGone: return new s_THttpResult(666, QString());
    case kWaitCancelled:
        reply->abort();
        reply->deleteLater();
        return new s_THttpResult(666, QString());
    case kWaitTimedOut: return TimedOut(reply, url, timeoutMs);
    case kWaitReply: break;
    }
    return Finish(reply, url, bodySize, ts, rawResult);
}

void C_THttp::ExecRequestThen(s_THttpRequest& request, int timeoutMs, std::function<void(s_THttpResult*)> done,
                              bool rawResult)
{
    auto pending = std::make_shared<S_TPending>();
    pending->m_timeoutMs = timeoutMs;
    pending->m_raw = rawResult;
    pending->m_done = std::move(done);
    s_THttpResult* early = nullptr;
    QNetworkReply* reply = Issue(request, false, false, false, pending->m_url, pending->m_bodySize, early);
    ++m_runningCalls;
    if (!reply) {
        // Through the events as the others: the caller never hears of its request inside it.
        auto result = std::make_shared<std::unique_ptr<s_THttpResult>>(early);
        QMetaObject::invokeMethod(
            this,
            [this, pending, result] {
                --m_runningCalls;
                const std::function<void(s_THttpResult*)> done = std::move(pending->m_done);
                done(result->release());
            },
            Qt::QueuedConnection);
        return;
    }
    pending->m_reply = reply;
    pending->m_ts = m_clock.elapsed();
    const std::weak_ptr<S_TPending> weak = pending;
    pending->m_waiter.m_context = reply;
    pending->m_waiter.m_owner = this;
    pending->m_waiter.m_wake = [this, weak] {
        if (const std::shared_ptr<S_TPending> p = weak.lock()) EndPending(p, kWaitCancelled);
    };
    AddWaiter(&pending->m_waiter);
    connect(reply, &QNetworkReply::finished, this, [this, pending] { EndPending(pending, kWaitReply); });
    connect(reply, &QNetworkReply::errorOccurred, this, [this, pending] { EndPending(pending, kWaitReply); });
    connect(reply, &QObject::destroyed, this, [this, pending] { EndPending(pending, kWaitGone); });
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    connect(deadline, &QTimer::timeout, this, [this, pending, deadline] {
        const qint64 left = pending->m_ts + pending->m_timeoutMs - m_clock.elapsed();
        if (left < 0) {
            EndPending(pending, kWaitTimedOut);
            return;
        }
        deadline->start(int(qMin<qint64>(left + 1, std::numeric_limits<int>::max())));
    });
    deadline->start(int(qBound<qint64>(0, qint64(timeoutMs) + 1, std::numeric_limits<int>::max())));
    if (m_cancelled) EndPending(pending, kWaitCancelled);
}

void C_THttp::EndPending(const std::shared_ptr<S_TPending>& pending, E_WaitEnd how)
{
    if (pending->m_ended) return;
    QNetworkReply* reply = pending->m_reply;
    if (!reply) how = kWaitGone;
    // A reply that ended first is the answer, as in the synchronous wait.
    if (how == kWaitCancelled && (reply->isFinished() || reply->error() != QNetworkReply::NoError)) how = kWaitReply;
    pending->m_ended = true;
    RemoveWaiter(&pending->m_waiter);
    if (reply) reply->disconnect(this);
    s_THttpResult* result = nullptr;
    switch (how) {
    case kWaitGone: result = new s_THttpResult(666, QString()); break;
    case kWaitCancelled:
        reply->abort();
        reply->deleteLater();
        result = new s_THttpResult(666, QString());
        break;
    case kWaitTimedOut: result = TimedOut(reply, pending->m_url, pending->m_timeoutMs); break;
    case kWaitReply: result = Finish(reply, pending->m_url, pending->m_bodySize, pending->m_ts, pending->m_raw); break;
    }
    --m_runningCalls;
    // Last: the caller may delete this object from there.
    const std::function<void(s_THttpResult*)> done = std::move(pending->m_done);
    done(result);
}

int C_THttp::EndDownload(int result)
{
    if (m_downloadFile) {
        m_downloadFile->close();
        delete m_downloadFile;
        m_downloadFile = nullptr;
    }
    m_downloadReply = nullptr;
    return result;
}

int C_THttp::DownloadFile(const QString& url, const QString& filePath, bool progress, int timeoutMs,
                          bool unpluggedOverride)
{
    C_TCallGuard running(m_runningCalls);
    const QString name = s_THttpRequest::WithoutQuery(url);
    TLOG1(QStringLiteral("C_THttp::DownloadFile > ") + name);
    if (m_cancelled) return 666;
    if (IsUnplugged() && !unpluggedOverride) return 0;

    // A download started from inside the event processing of another one on this object
    // would wait on itself for ever.
    if (!m_downloadMutex.tryLock()) {
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" already downloading"));
        return 666;
    }
    struct S_TUnlock
    {
        QMutex& mutex;
        ~S_TUnlock() { mutex.unlock(); }
    } unlock{m_downloadMutex};

    m_downloadFile = new QFile(filePath);
    if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        delete m_downloadFile;
        m_downloadFile = nullptr;
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cannot open file"));
        return 3;
    }

    QNetworkRequest networkRequest{QUrl(url, QUrl::TolerantMode)};
    networkRequest.setRawHeader("Accept-Encoding", "not");
    networkRequest.setRawHeader("User-Agent", UserAgent());
    ApplyTls(networkRequest);
    // One budget for the HEAD and the GET together.
    const qint64 t0 = m_clock.elapsed();

    QPointer<QNetworkReply> head = QNetworkAccessManager::head(networkRequest);
    if (!head) {
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name
                   + QStringLiteral(" Critical Error : QNetworkReply header is NULL"));
        return EndDownload(666);
    }
    switch (WaitFor(head, t0 + timeoutMs)) {
    case kWaitGone: return EndDownload(666);
    case kWaitCancelled:
        head->abort();
        head->deleteLater();
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cancel"));
        return EndDownload(666);
    case kWaitTimedOut:
        head->abort();
        head->deleteLater();
        MarkCurrentHostFailed();
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" timeout error"));
        return EndDownload(2);
    case kWaitReply: break;
    }
    // Whatever the HEAD answered, the GET follows.
    const qint64 afterHead = m_clock.elapsed();
    ReportSent(HeaderNamesSize(networkRequest.rawHeaderList()), afterHead - t0);
    ReportReceived(HeaderNamesSize(head->rawHeaderList()), afterHead - t0);
    m_lastDownloadTime = afterHead;
    m_lastDownloadCount = 0;
    m_expectedSize = head->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    head->deleteLater();

    m_downloadReply = get(networkRequest);
    if (!m_downloadReply) {
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name
                   + QStringLiteral(" Critical Error : QNetworkReply content is NULL"));
        return EndDownload(666);
    }
    QNetworkReply* reply = m_downloadReply;
    m_downloadWriteFailed = false;
    connect(reply, &QNetworkReply::readyRead, this, &C_THttp::readyRead);
    if (progress) {
        SetDownloadProgress(0, 0);
        connect(reply, &QNetworkReply::downloadProgress, this, &C_THttp::downloadProgress);
    }
    // Keeps the contact-server connection alive through long downloads; that connection is
    // GUI-thread code, so a download on another thread (the network check's probe) leaves it
    // alone.
    const auto keepContactAlive = [] {
        if (C_TContactServer* contact = C_TContactServer::GetInstance()) {
            contact->Update();
            if ((contact = C_TContactServer::GetInstance())) contact->SendPendingMessages();
        }
    };
    switch (WaitFor(reply, t0 + timeoutMs, IsGuiThread() ? std::function<void()>(keepContactAlive) : nullptr)) {
    case kWaitGone: return EndDownload(666);
    case kWaitCancelled:
        reply->abort();
        reply->deleteLater();
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cancel"));
        return EndDownload(666);
    case kWaitTimedOut:
        reply->abort();
        reply->deleteLater();
        MarkCurrentHostFailed();
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral("HTTP_ERROR_TIMEOUT"));
        return EndDownload(2);
    case kWaitReply: break;
    }
    // Bytes that arrived with the end of the transfer.
    readyRead();

    int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) {
        TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + name + QStringLiteral(" Error ")
              + NetworkErrorToString(reply->error()));
        status = 1;
    }
    if (!progress) ReportReceived(m_downloadFile->size(), m_clock.elapsed() - m_lastDownloadTime);
    TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + name + QStringLiteral(" > http result : ")
          + QString::number(status));
    reply->deleteLater();
    const bool flushed = m_downloadFile->flush();
    const bool written = !m_downloadWriteFailed && flushed && m_downloadFile->error() == QFileDevice::NoError;
    EndDownload(0);

    if (status == 200) {
        // A file cut short on disk is no download.
        if (!written) {
            TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cannot write file"));
            return 3;
        }
        return 0;
    }
    // Any other status, 404 included, comes with a reply error and reads as 1.
    MarkCurrentHostFailed();
    return 1;
}

void C_THttp::readyRead()
{
    if (!m_downloadReply || !m_downloadFile) return;
    const QByteArray bytes = m_downloadReply->readAll();
    if (bytes.isEmpty()) return;
    if (m_downloadFile->write(bytes) != bytes.size()) m_downloadWriteFailed = true;
}

void C_THttp::downloadProgress(qint64 received, qint64 total)
{
    if (total < 1) total = m_expectedSize;
    if (!m_cancelled && total > kProgressMinimumTotal) SetDownloadProgress(double(received) / double(total), 0);
    const qint64 now = m_clock.elapsed();
    ReportReceived(received - m_lastDownloadCount, now - m_lastDownloadTime);
    m_lastDownloadTime = now;
    m_lastDownloadCount = received;
}

void C_THttp::uploadProgress(qint64 sent, qint64 total)
{
    if (!m_cancelled) SetUploadProgress(true, total > 0 ? double(sent) / double(total) : 0.0);
    const qint64 now = m_clock.elapsed();
    ReportSent(sent - m_lastUploadCount, now - m_lastUploadTime);
    m_lastUploadTime = now;
    m_lastUploadCount = sent;
}

void C_THttp::deleteReply()
{
    if (QNetworkReply* reply = qobject_cast<QNetworkReply*>(sender())) {
        reply->abort();
        reply->deleteLater();
    }
}
