#pragma once
#include "c_tmutexlocker.h"

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QSslError>
#include <QString>
#include <QStringList>

class QNetworkReply;

// The scripts' own HTTP requests: any web service over http or https, independent of the
// back-end client (no API host, credential, network check or result mapping). A request gets
// its number at once; the answer goes to the scripts as event 69 (RequestResult) with the
// number, the HTTP status and the reply text.
//
// Threads: made, called and answered on the GUI thread; the mutex guards the pending map all
// the same.
class C_TExternalHttp : public QNetworkAccessManager
{
    Q_OBJECT
public:
    explicit C_TExternalHttp(QObject* parent = nullptr);
    ~C_TExternalHttp() override;

    // The request's number (from 1), or 0 when nothing was sent: bad arguments, a verb other
    // than GET, POST, PUT or DELETE (any case), or a URL that is not an http or https one.
    // Header names and values and the body go out as Latin-1.
    int Request(const QString& url, const QString& verb, const QStringList& names, const QStringList& values,
                const QString& body);
    // Requests sent whose answer has not come.
    int GetPendingCount() const;

public slots:
    void OnEndRequest(QNetworkReply* reply);
    void OnSslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    // The reply's number, removed from the map; 0 when it is not there.
    int TakeNumber(QNetworkReply* reply);
    static void PostResult(int number, int status, const QString& text);

    int m_counter = 0;  // the number of the last request sent
    mutable C_TMutex m_mutex;
    QHash<QNetworkReply*, int> m_pending TGUARDED_BY(m_mutex);
};
