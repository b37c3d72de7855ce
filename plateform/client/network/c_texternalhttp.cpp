/*
 * Sends HTTP requests for the scripts and reports their outcome as events. Request() checks its
 * arguments, sends through the inherited network manager and files the reply in the pending map
 * under a new number, which the caller gets at once. When the manager signals an end or a TLS
 * error, the slot takes the number out of the map and PostResult() hands number, status and text
 * to the controller's event manager. The number is thus the script's only link between a request
 * and its answer.
 */
#include "c_texternalhttp.h"

#include "c_tcalltrace.h"
#include "c_teventmanager.h"
#include "c_thttp.h"
#include "c_tmain.h"
#include "tevent.h"
#include "tlog.h"
#include "tresulttext.h"
#include "tscripteventtypes.h"

#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>

namespace {
// Logged as well for a refused scheme, a missing host or a header with a line break, not just for
// the cases it lists.
const QString kBadParam =
    QStringLiteral("C_TExternalHttp::Request() Bad param - url, verb empty or header not equals keys/value");

// A header that would end the header line early (CR, LF or NUL) is refused: a script could
// otherwise add headers or a request of its own.
bool BreaksHeaderLine(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}
}  // namespace

C_TExternalHttp::C_TExternalHttp(QObject* parent)
    : QNetworkAccessManager(parent)
{
    // Connected on the manager rather than on each reply, so that one connection serves all four
    // verbs.
    connect(this, &QNetworkAccessManager::finished, this, &C_TExternalHttp::OnEndRequest);
    connect(this, &QNetworkAccessManager::sslErrors, this, &C_TExternalHttp::OnSslErrors);
}

C_TExternalHttp::~C_TExternalHttp()
{
    TTRACE(QStringLiteral("C_TExternalHttp::~C_TExternalHttp"));
    // The replies still in flight are deleted with the manager; none may call back.
    disconnect();
    // The replies are mere keys here, not owned by the map: clearing it deletes none of them.
    C_TMutexLocker lock(&m_mutex);
    m_pending.clear();
}

int C_TExternalHttp::GetPendingCount() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_pending.size();
}

int C_TExternalHttp::Request(const QString& url, const QString& verb, const QStringList& names,
                             const QStringList& values, const QString& body)
{
    // Names and values pair up by index, so lists of different length are refused before the loop
    // below reads both with one index.
    if (url.isEmpty() || verb.isEmpty() || names.size() != values.size()) {
        TLOG_ERROR(kBadParam);
        return 0;
    }
    const QString method = verb.toUpper();
    if (method != QLatin1String("GET") && method != QLatin1String("POST") && method != QLatin1String("PUT")
        && method != QLatin1String("DELETE")) {
        TLOG_ERROR(QStringLiteral("C_TExternalHttp::Request() Verb should be GET, POST, PUT or DELETE"));
        return 0;
    }
    // Only HTTP: the network library's other schemes (file, qrc, data ...) would hand local
    // data to a downloaded script.
    const QUrl target(url, QUrl::TolerantMode);
    const QString scheme = target.scheme().toLower();
    const bool headersSafe = std::none_of(names.cbegin(), names.cend(), BreaksHeaderLine)
                             && std::none_of(values.cbegin(), values.cend(), BreaksHeaderLine);
    if (!target.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        || target.host().isEmpty() || !headersSafe) {
        TLOG_ERROR(kBadParam);
        return 0;
    }

    QNetworkRequest request(target);
    // The defaults must be set before the script's headers: setRawHeader() overwrites a header of
    // the same name, so the later call wins.
    request.setRawHeader("User-Agent", C_THttp::UserAgent());
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Content-Type", "application/json");
    // A script header of the same name replaces a default one.
    for (int i = 0; i < names.size(); ++i) request.setRawHeader(names[i].toLatin1(), values[i].toLatin1());
    C_THttp::ApplyTls(request);

    QNetworkReply* reply = nullptr;
    // The body goes out with POST and PUT only; for GET and DELETE it is ignored. The verb was
    // checked above, so the last branch can only be DELETE.
    if (method == QLatin1String("GET"))
        reply = get(request);
    else if (method == QLatin1String("POST"))
        reply = post(request, body.toLatin1());
    else if (method == QLatin1String("PUT"))
        reply = put(request, body.toLatin1());
    else
        reply = deleteResource(request);

    // Counted only once a request is sent, so a refusal uses up no number: a sent, a refused and
    // another sent request return 1, 0 and 2.
    ++m_counter;
    C_TMutexLocker lock(&m_mutex);
    // Filing the reply after sending is in time, since its end is signalled through this thread's
    // event loop, after this method has returned.
    m_pending.insert(reply, m_counter);
    return m_counter;
}

// Looks up and removes in one step under the lock, so GetPendingCount() has already dropped when
// the event is posted.
int C_TExternalHttp::TakeNumber(QNetworkReply* reply)
{
    C_TMutexLocker lock(&m_mutex);
    return m_pending.take(reply);
}

void C_TExternalHttp::PostResult(int number, int status, const QString& text)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    // Without a controller or an event manager the result is dropped silently.
    if (!events) return;
    TEvent event(TScriptEvent::RequestResult);
    event.m_value = number;
    event.m_value2 = status;
    event.m_text = text;
    events->PostEvent(event);
}

// Runs for failed requests too: a 404 is logged as an error, yet its status and reply text still
// go to the scripts.
void C_TExternalHttp::OnEndRequest(QNetworkReply* reply)
{
    const int number = TakeNumber(reply);
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The attribute is missing when no HTTP response came, as with a refused connection; the
    // scripts then see status 0.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    if (reply->error() != QNetworkReply::NoError)
        TLOG1(QStringLiteral("C_TExternalHttp::OnEndRequest() ") + reply->url().toString() + QStringLiteral(" Error ")
              + NetworkErrorToString(reply->error()));
    const QString text = QString::fromUtf8(reply->readAll());
    PostResult(number, status, text);
    // Deleted later, not at once, because the reply's own signal is still being delivered while
    // this slot runs.
    reply->deleteLater();
}

// ignoreSslErrors() is not called, so Qt ends the connection instead of accepting the certificate.
// The error texts go to the log only; the scripts get status 0 and an empty text.
void C_TExternalHttp::OnSslErrors(QNetworkReply* reply, const QList<QSslError>& errors)
{
    const int number = TakeNumber(reply);
    QString texts;
    for (const QSslError& error : errors) texts += error.errorString();
    TLOG1(QStringLiteral("C_TExternalHttp::OnSslErrors() ") + reply->url().toString() + QStringLiteral(" SslErrors ")
          + texts);
    PostResult(number, 0, QString());
}
