#pragma once
#include <QByteArray>
#include <QNetworkRequest>
#include <QString>

struct cJSON;

// One back-end request: method, path below "/api/", body, host. Owns its JSON tree.
class s_THttpRequest
{
public:
    enum E_Method
    {
        kPost = 0,
        kGet = 1,
        kPut = 2,
        kDelete = 3,
    };

    // Everything empty, HTTPS off.
    s_THttpRequest();
    // HTTPS on; the tree is taken over (null: no JSON body).
    s_THttpRequest(int method, const QString& path, cJSON* json);
    // A GET with HTTPS on; the bytes are its query, beginning with "?".
    s_THttpRequest(const QString& path, const QByteArray& raw);
    ~s_THttpRequest();
    s_THttpRequest(const s_THttpRequest&) = delete;
    s_THttpRequest& operator=(const s_THttpRequest&) = delete;

    QNetworkRequest& GetNetworkRequest() { return m_networkRequest; }
    int GetMethod() const { return m_method; }
    void SetMethod(int method) { m_method = method; }
    QString GetPath() const { return m_path; }
    void SetPath(const QString& path) { m_path = path; }
    const cJSON* GetJSON() const { return m_json; }
    // Takes the tree over; frees the one it replaces and clears the raw body.
    void SetJSON(cJSON* json);
    QByteArray GetRawBody() const { return m_raw; }
    // Frees the JSON body.
    void SetRawBody(const QByteArray& raw);
    QString GetHost() const { return m_host; }
    void SetHost(const QString& host) { m_host = host; }
    bool IsHttps() const { return m_https; }
    void SetHttps(bool https = true) { m_https = https; }

    // The JSON body printed without formatting when there is one, else the raw body.
    QByteArray GetBodyBytes() const;
    // Takes the pool's current host when none is set, sets the URL on the network request
    // and returns it: scheme + host + "/api/" + path, plus the raw body for a GET.
    QString BuildUrl();
    // The URL as log lines name it: everything from the first "?" on left out, so that no
    // token of a query reaches the log.
    static QString WithoutQuery(const QString& url);

private:
    QNetworkRequest m_networkRequest;
    int m_method = kPost;
    QString m_path;
    cJSON* m_json = nullptr;  // owned
    QByteArray m_raw;
    QString m_host;
    bool m_https = false;
};
