#pragma once
#include <QList>
#include <QString>

#include <functional>

// The back-end client. Only the event log entry point exists yet; entries are kept
// until the requests that send them are built.
class C_TNoluBE
{
public:
    struct S_LogEntry
    {
        QString key;
        QString value;
        bool async;
    };

    static C_TNoluBE* Create();
    static C_TNoluBE* Get();

    int LogInfo(const QString& key, const QString& value, bool async = false);
    QList<S_LogEntry> GetLoggedInfo() const { return m_logged; }
    void SetAuthToken(const QString& token) { m_authToken = token; }
    QString GetAuthToken() const { return m_authToken; }
    // Runs inside each LogInfo, as a real request would turn the event loop there.
    void SetLogInfoHook(std::function<void()> hook) { m_hook = std::move(hook); }

private:
    C_TNoluBE() = default;
    QList<S_LogEntry> m_logged;
    std::function<void()> m_hook;
    QString m_authToken;
};
