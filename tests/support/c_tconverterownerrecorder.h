#pragma once
// The drop object as a document converter's owner sees it: every call of a converter thread,
// in memory, with bounded waits for the calls a test expects. It keeps copies of the page
// jobs (and frees them, as the owner does) and of what a report gives to read.
#include "c_tconverter.h"
#include "i_tconverterowner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <functional>

class C_TConverterOwnerRecorder : public I_TConverterOwner
{
public:
    struct S_TReport
    {
        C_TConverter* converter = nullptr;  // alive until the thread ends: until a doc id or a cancel
        int code = 0;
        int pageCount = 0;
        int width = 0;
        int height = 0;
        bool hasAlpha = false;
        QString sourcePath;
        int placeholderId = 0;
    };

    void ReportConverterInfo(C_TConverter* converter, int code) override
    {
        S_TReport report{converter,           code,
                         converter->GetPageCount(), converter->GetWidth(),
                         converter->GetHeight(),    converter->HasAlpha(),
                         converter->GetSourcePath(), converter->GetPlaceholderId()};
        QMutexLocker lock(&m_mutex);
        m_reports << report;
        m_changed.wakeAll();
    }
    void AddPageJob(PageJob* job) override
    {
        QMutexLocker lock(&m_mutex);
        m_jobs << *job;
        delete job;
        m_changed.wakeAll();
    }
    void RemoveConverter(quint32 docId) override
    {
        QMutexLocker lock(&m_mutex);
        m_removed << docId;
        m_changed.wakeAll();
    }
    void OfferPageImage(const QString& path) override
    {
        QMutexLocker lock(&m_mutex);
        m_offered << path;
        m_changed.wakeAll();
    }

    QList<S_TReport> Reports() const
    {
        QMutexLocker lock(&m_mutex);
        return m_reports;
    }
    QList<PageJob> Jobs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_jobs;
    }
    QList<quint32> Removed() const
    {
        QMutexLocker lock(&m_mutex);
        return m_removed;
    }
    QStringList Offered() const
    {
        QMutexLocker lock(&m_mutex);
        return m_offered;
    }

    // Waits up to timeoutMs for the condition on the recorder's state; its last answer.
    bool WaitFor(const std::function<bool(const C_TConverterOwnerRecorder&)>& condition, qint64 timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        QMutexLocker lock(&m_mutex);
        for (;;) {
            lock.unlock();
            const bool met = condition(*this);
            lock.relock();
            if (met) return true;
            if (deadline.hasExpired()) return false;
            m_changed.wait(&m_mutex, deadline);
        }
    }
    bool WaitReports(int count) { return WaitFor([count](const auto& r) { return r.Reports().size() >= count; }); }
    bool WaitRemoved(int count) { return WaitFor([count](const auto& r) { return r.Removed().size() >= count; }); }
    bool WaitOffered(int count) { return WaitFor([count](const auto& r) { return r.Offered().size() >= count; }); }
    // The end job of that document.
    bool WaitEnd(int docId)
    {
        return WaitFor([docId](const auto& r) {
            for (const PageJob& job : r.Jobs())
                if (job.m_pageIndex == -1 && job.m_docId == docId) return true;
            return false;
        });
    }

    // Runs the deferred deletes of this thread until the converter is gone (it deletes
    // itself once its thread ends); false when it is not gone in time.
    static bool WaitDeleted(QPointer<C_TConverter> converter, qint64 timeoutMs = 30000)
    {
        const QDeadlineTimer deadline(timeoutMs);
        while (converter && !deadline.hasExpired()) {
            if (converter->isFinished()) {
                // The finished signal's queued call first, then the deleteLater it made.
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            if (converter) QThread::msleep(2);
        }
        return converter.isNull();
    }

private:
    mutable QMutex m_mutex;
    QWaitCondition m_changed;
    QList<S_TReport> m_reports;
    QList<PageJob> m_jobs;
    QList<quint32> m_removed;
    QStringList m_offered;
};
