// NoluNetwork: reads the hand-over the client wrote to QSettings("Qellan", "NoluNetwork"),
// GETs the ping URL through the proxy named there (or none), and answers by its exit code:
// 0 on status 200, 1 on any other outcome, 2 when the hand-over cannot be used.
#include "thandoverproxytype.h"

#include <QAuthenticator>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>
#include <QUrl>

#include <cctype>

namespace {
// Used twice in main: as the request's transfer timeout and for the guard timer over the whole
// wait.
constexpr int kTimeoutMs = 20000;           // ends before the client's 30000 ms
constexpr qint64 kLogLimit = 1024 * 1024;   // the log starts afresh past this
constexpr int kReachable = 0;
constexpr int kUnreachable = 1;
constexpr int kBadHandOver = 2;

// Collects what one run read and found, so that each exit taken through Finish can log it in one
// line. The user name and password are not fields here; m_user records only that a name was given.
struct S_TRun
{
    QString m_logFile;
    QStringList m_notes;  // what the hand-over lacked; never a secret
    int m_proxyType = -1;
    QString m_proxyHost;
    quint16 m_proxyPort = 0;
    bool m_user = false;
    bool m_enable = false;
    QString m_url;
    QString m_outcome;
};

// "ProxyPwd": hex digits of the Base64 text of the UTF-8 password. Any other form gives "".
QString DecodePassword(const QByteArray& stored, QStringList& notes)
{
    // A missing password is normal and leaves no note, unlike a malformed one.
    if (stored.isEmpty()) return QString();
    for (const char c : stored) {
        // Checked by hand because QByteArray::fromHex skips characters that are not hex instead of
        // failing. The cast matters: isxdigit is undefined for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            notes << QStringLiteral("ProxyPwd is not hex");
            return QString();
        }
    }
    if (stored.size() % 2 != 0) {
        notes << QStringLiteral("ProxyPwd is not hex");
        return QString();
    }
    const QByteArray base64 = QByteArray::fromHex(stored);
    // Example: "59574a6a" is the hex of "YWJj", which is the Base64 of "abc". The abort option
    // turns a stray character into an error; the default would skip it and yield a wrong password.
    const auto decoded = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        notes << QStringLiteral("ProxyPwd is not Base64");
        return QString();
    }
    return QString::fromUtf8(*decoded);
}

// Appends one line per run. A log that cannot be opened is ignored, so logging does not change the
// exit code.
void WriteLog(const S_TRun& run, int code)
{
    if (run.m_logFile.isEmpty()) return;
    QFile file(run.m_logFile);
    // The size is taken before opening, since truncation would reset it. A file of exactly 1048576
    // bytes is still appended to; one byte more and the old content is dropped.
    const bool fresh = file.exists() && file.size() > kLogLimit;
    if (!file.open(fresh ? (QIODevice::WriteOnly | QIODevice::Truncate) : (QIODevice::WriteOnly | QIODevice::Append)))
        return;
    QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss.zzz"));
    line += QStringLiteral(" proxy type ") + QString::number(run.m_proxyType) + QStringLiteral(" host ")
            + run.m_proxyHost + QStringLiteral(" port ") + QString::number(run.m_proxyPort)
            + QStringLiteral(" user ") + (run.m_user ? QStringLiteral("yes") : QStringLiteral("no"))
            + QStringLiteral(" enable ") + (run.m_enable ? QStringLiteral("yes") : QStringLiteral("no"))
            + QStringLiteral(" url ") + run.m_url + QStringLiteral(" result ") + run.m_outcome;
    if (!run.m_notes.isEmpty()) line += QStringLiteral(" (") + run.m_notes.join(QStringLiteral("; ")) + QLatin1Char(')');
    line += QStringLiteral(" exit ") + QString::number(code) + QLatin1Char('\n');
    file.write(line.toUtf8());
}

// The common way out of main: returning through it keeps the log line and the exit code in step.
int Finish(const S_TRun& run, int code)
{
    WriteLog(run, code);
    return code;
}
}  // namespace

// Reads the whole hand-over first, then checks the URL, then the proxy type, so a bad URL is the
// outcome reported when both are wrong. Nothing is sent until both have passed.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only the hand-over names a proxy: never the environment or the system.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));

    QSettings settings(QStringLiteral("Qellan"), QStringLiteral("NoluNetwork"));
    S_TRun run;
    run.m_logFile = settings.value(QStringLiteral("LogFile")).toString();
    run.m_enable = settings.value(QStringLiteral("ProxyEnable")).toBool();
    bool typeOk = false;
    run.m_proxyType = settings.value(QStringLiteral("ProxyType"), 0).toInt(&typeOk);
    // toInt gives 0 on failure, the same as the default for an absent key; -1 keeps unreadable
    // text apart from a real 0.
    if (!typeOk) run.m_proxyType = -1;
    run.m_proxyHost = settings.value(QStringLiteral("ProxyHost")).toString();
    bool portOk = false;
    const uint port = settings.value(QStringLiteral("ProxyPort")).toString().toUInt(&portOk);
    // The range is checked before narrowing: 65616 would otherwise wrap to port 80, whereas here
    // it becomes 0.
    run.m_proxyPort = portOk && port <= 65535 ? static_cast<quint16>(port) : 0;
    const QString user = settings.value(QStringLiteral("ProxyUser")).toString();
    run.m_user = !user.isEmpty();
    // A password that cannot be decoded does not end the run: it goes on with an empty one, and
    // the note explains this in the log.
    const QString password = DecodePassword(settings.value(QStringLiteral("ProxyPwd")).toByteArray(), run.m_notes);
    run.m_url = settings.value(QStringLiteral("PingUrl")).toString();

    if (run.m_url.isEmpty()) {
        run.m_outcome = QStringLiteral("no PingUrl");
        return Finish(run, kBadHandOver);
    }
    const QUrl url(run.m_url, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        run.m_outcome = QStringLiteral("bad PingUrl");
        return Finish(run, kBadHandOver);
    }

    QNetworkProxy proxy(QNetworkProxy::NoProxy);
    switch (run.m_proxyType) {
    case THandOverProxyType::kNone: break;
    case THandOverProxyType::kHttp: proxy = QNetworkProxy(QNetworkProxy::HttpProxy, run.m_proxyHost, run.m_proxyPort, user, password); break;
    case THandOverProxyType::kSocks5: proxy = QNetworkProxy(QNetworkProxy::Socks5Proxy, run.m_proxyHost, run.m_proxyPort, user, password); break;
    // An unknown type ends the run instead of falling back to a direct connection, which would
    // test a different route from the one asked for.
    default:
        run.m_outcome = QStringLiteral("unknown ProxyType");
        return Finish(run, kBadHandOver);
    }

    // The system's CAs plus those of "CaFile"; verification stays on.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    const QString caFile = settings.value(QStringLiteral("CaFile")).toString();
    if (!caFile.isEmpty()) {
        QFile file(caFile);
        QList<QSslCertificate> extra;
        // A file that cannot be opened and one without a PEM certificate both leave the list
        // empty; either way the run continues with the default CAs and a note.
        if (file.open(QIODevice::ReadOnly)) extra = QSslCertificate::fromData(file.readAll(), QSsl::Pem);
        if (extra.isEmpty())
            run.m_notes << QStringLiteral("CaFile unreadable: ") + caFile;
        else
            tls.setCaCertificates(tls.caCertificates() + extra);
    }
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);

    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    request.setRawHeader("User-Agent", "NoluNetwork");
    request.setTransferTimeout(kTimeoutMs);
    // Redirects are not followed: a 302 is reported as "status 302" and exits with 1.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    // Credentials that the proxy refused are not offered again: the run fails.
    QObject::connect(&manager, &QNetworkAccessManager::proxyAuthenticationRequired, &manager,
                     [](const QNetworkProxy&, QAuthenticator*) {});

    QNetworkReply* reply = manager.get(request);
    // The transfer timeout restarts whenever bytes arrive, so a server trickling data could
    // outlast it. This timer limits the total wait, and its abort makes the reply emit finished,
    // which leaves the event loop.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &app, &QCoreApplication::quit);
    guard.start(kTimeoutMs);
    // If the reply had already finished, its quit would have come before exec and had no effect,
    // leaving the loop with nothing to end it.
    if (!reply->isFinished()) app.exec();

    // Without an HTTP answer the attribute is invalid and reads as 0; a refused connection logs
    // "error 1 status 0".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    int code = kUnreachable;
    // Both tests are needed: a transfer can still fail after a 200 header has arrived.
    if (reply->error() == QNetworkReply::NoError && status == 200) {
        run.m_outcome = QStringLiteral("status 200");
        code = kReachable;
    } else if (reply->error() != QNetworkReply::NoError) {
        run.m_outcome = QStringLiteral("error ") + QString::number(reply->error()) + QStringLiteral(" status ")
                        + QString::number(status);
    } else {
        run.m_outcome = QStringLiteral("status ") + QString::number(status);
    }
    // Deleted directly, because deleteLater would need the event loop that has just ended.
    delete reply;
    return Finish(run, code);
}
