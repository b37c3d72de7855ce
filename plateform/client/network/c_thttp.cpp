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
#include <QMutexLocker>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QThread>

#include <limits>

namespace {
constexpr const char* kProtocolVersion = TVersion::kProtocol;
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

C_THttp::~C_THttp()
{
    delete m_downloadFile;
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

s_THttpResult* C_THttp::ExecRequest(s_THttpRequest& request, bool asynchronous, int timeoutMs, bool rawResult,
                                    bool uploadProgress, bool downloadProgress)
{
    C_TCallGuard running(m_runningCalls);
    // Without full access nothing is sent and nothing is logged.
    if (!HasFullNetworkAccess()) return new s_THttpResult(2, QString());
    if (m_cancelled) return new s_THttpResult(666, QString());
    if (IsUnplugged()) return new s_THttpResult(200, QString());

    const QString url = s_THttpRequest::WithoutQuery(request.BuildUrl());
    TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + url
          + (asynchronous ? QStringLiteral(" start asynchronous") : QStringLiteral(" start synchronous")));

    QNetworkRequest& networkRequest = request.GetNetworkRequest();
    for (auto it = m_defaultHeaders.constBegin(); it != m_defaultHeaders.constEnd(); ++it)
        networkRequest.setRawHeader(it.key(), it.value());
    ApplyTls(networkRequest);
    const qint64 t0 = m_clock.elapsed();
    const QByteArray body = request.GetBodyBytes();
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
        return new s_THttpResult(666, QString());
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

    if (asynchronous) {
        // Fire and forget: the answer is never read, the reply goes when it finishes.
        connect(reply, &QNetworkReply::finished, this, &C_THttp::deleteReply);
        return new s_THttpResult(200, QString());
    }

    const qint64 ts = m_clock.elapsed();
    QPointer<QNetworkReply> waited(reply);
    while (!reply->isFinished()) {
        if (reply->error() != QNetworkReply::NoError) break;
        if (m_cancelled) {
            reply->abort();
            reply->deleteLater();
            return new s_THttpResult(666, QString());
        }
        QCoreApplication::processEvents();
        if (!waited) return new s_THttpResult(666, QString());
        // The poll of the request's own transfer: real time, whatever clock the program uses.
        QThread::msleep(kPollMs);
        if (m_clock.elapsed() > ts + timeoutMs) {
            reply->abort();
            reply->deleteLater();
            TLOG1(QStringLiteral("<ERROR> C_THttp::ExecRequest() ") + url + QStringLiteral(" > http timeout(")
                  + QString::number(timeoutMs) + QLatin1Char(')'));
            ApplyFirstReplyRule(true);
            return new s_THttpResult(2, QString());
        }
    }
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
    ReportSent(body.size(), elapsed);
    ReportReceived(HeaderNamesSize(reply->rawHeaderList()) + answer.size(), elapsed);
    TLOG1(QStringLiteral("C_THttp::ExecRequest() ") + url + QStringLiteral(" > http result : ")
          + HttpResultToString(status));
    reply->deleteLater();
    ApplyFirstReplyRule(false);

    if (rawResult) return new s_THttpResult(status, answer);
    return new s_THttpResult(status, QString::fromUtf8(answer));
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
    const auto timedOut = [&] { return m_clock.elapsed() > t0 + timeoutMs; };

    QPointer<QNetworkReply> head = QNetworkAccessManager::head(networkRequest);
    if (!head) {
        TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name
                   + QStringLiteral(" Critical Error : QNetworkReply header is NULL"));
        return EndDownload(666);
    }
    while (!head->isFinished()) {
        if (head->error() != QNetworkReply::NoError) break;
        if (m_cancelled) {
            head->abort();
            head->deleteLater();
            TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cancel"));
            return EndDownload(666);
        }
        QCoreApplication::processEvents();
        if (!head) return EndDownload(666);
        QThread::msleep(kPollMs);
        if (timedOut()) {
            head->abort();
            head->deleteLater();
            MarkCurrentHostFailed();
            TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" timeout error"));
            return EndDownload(2);
        }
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
    while (!m_downloadReply->isFinished()) {
        if (m_downloadReply->error() != QNetworkReply::NoError) break;
        if (m_cancelled) {
            reply->abort();
            reply->deleteLater();
            TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral(" cancel"));
            return EndDownload(666);
        }
        QCoreApplication::processEvents();
        if (!m_downloadReply) return EndDownload(666);
        // Keeps the contact-server connection alive through long downloads; that connection
        // is GUI-thread code, so a download on another thread (the network check's probe)
        // leaves it alone.
        if (C_TContactServer* contact = IsGuiThread() ? C_TContactServer::GetInstance() : nullptr) {
            contact->Update();
            if ((contact = C_TContactServer::GetInstance())) contact->SendPendingMessages();
        }
        QThread::msleep(kPollMs);
        if (timedOut()) {
            reply->abort();
            reply->deleteLater();
            MarkCurrentHostFailed();
            TLOG_ERROR(QStringLiteral("C_THttp::DownloadFile() ") + name + QStringLiteral("HTTP_ERROR_TIMEOUT"));
            return EndDownload(2);
        }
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
