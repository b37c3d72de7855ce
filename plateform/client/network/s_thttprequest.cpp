/*
 * Holds one back-end request and turns it into a URL and body bytes. The body is either an owned
 * cJSON tree or raw bytes, and each setter drops the other form. For a GET the raw bytes become
 * the end of the URL.
 */
#include "s_thttprequest.h"

#include "tapihostpool.h"

#include <QUrl>
#include <cjson/cJSON.h>

s_THttpRequest::s_THttpRequest() = default;

s_THttpRequest::s_THttpRequest(int method, const QString& path, cJSON* json)
    : m_method(method)
    , m_path(path)
    , m_json(json)
    , m_https(true)
{
}

s_THttpRequest::s_THttpRequest(const QString& path, const QByteArray& raw)
    : m_method(kGet)
    , m_path(path)
    , m_raw(raw)
    , m_https(true)
{
}

s_THttpRequest::~s_THttpRequest()
{
    cJSON_Delete(m_json);
}

void s_THttpRequest::SetJSON(cJSON* json)
{
    // Setting the tree already held must not free it, or m_json would point at freed memory.
    if (json != m_json) cJSON_Delete(m_json);
    m_json = json;
    m_raw.clear();
}

void s_THttpRequest::SetRawBody(const QByteArray& raw)
{
    cJSON_Delete(m_json);
    m_json = nullptr;
    m_raw = raw;
}

QByteArray s_THttpRequest::GetBodyBytes() const
{
    if (!m_json) return m_raw;
    char* printed = cJSON_PrintUnformatted(m_json);
    if (!printed) return QByteArray();
    // QByteArray copies the text, so cJSON's buffer can be freed right after.
    const QByteArray bytes(printed);
    cJSON_free(printed);
    return bytes;
}

QString s_THttpRequest::BuildUrl()
{
    // The chosen host is stored, so building again keeps the same one.
    if (m_host.isEmpty()) m_host = CurrentHost();
    QString url = (m_https ? QStringLiteral("https://") : QStringLiteral("http://")) + m_host + QStringLiteral("/api/")
                  + m_path;
    if (m_method == kGet) url += QString::fromUtf8(m_raw);
    m_networkRequest.setUrl(QUrl(url, QUrl::TolerantMode));
    return url;
}

QString s_THttpRequest::WithoutQuery(const QString& url)
{
    const int query = url.indexOf(QLatin1Char('?'));
    return query < 0 ? url : url.left(query);
}
