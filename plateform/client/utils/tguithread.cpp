/*
 * Tells whether the caller is on the application object's thread, queues work to that thread, and
 * logs an off-thread call once per flag.
 */
#include "tguithread.h"

#include <QCoreApplication>
#include <QThread>

bool IsGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || app->thread() == QThread::currentThread();
}

void PostToGuiThread(std::function<void()> fn)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void ReportOffThread(std::atomic<bool>& reported, const QString& site, const char* function, const char* thread)
{
    // Before the log exists (or after it is shut) the site stays unreported.
    I_TLog* log = C_TLogFile::GetInstance();
    // The log is tested first, so without one the flag stays clear; of several racing threads,
    // exchange returns false to just one.
    if (!log || reported.exchange(true)) return;
    log->LogError(QString::fromLatin1(function) + QStringLiteral(" called off ") + QString::fromLatin1(thread), site);
}
