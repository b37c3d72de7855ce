#pragma once
#include <QEventLoop>
#include <QNetworkReply>
#include <QObject>

// The plain references of the HTTP benchmarks: a reply waited for with this thread's events
// running, then left for deletion. 1 when it failed, for the failure counters.
namespace BenchSupport {
inline int FinishReply(QNetworkReply* reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    const int failed = reply->error() != QNetworkReply::NoError ? 1 : 0;
    reply->deleteLater();
    return failed;
}
}  // namespace BenchSupport
