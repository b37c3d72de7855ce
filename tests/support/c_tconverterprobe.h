#pragma once
// What tests set and read of a document converter: the measured size and page count the drop
// object reads, of a converter that its thread has not measured; the high-definition page it
// was asked for, taken as its thread would take it (of a converter that runs no thread); and
// a document id that comes with a cancel.
#include "c_tconverter.h"
#include "c_tmutexlocker.h"

#include <QDeadlineTimer>

class C_TConverterProbe
{
public:
    static void SetMeasured(C_TConverter& converter, const QString& source, int placeholderId, int pageCount,
                            int width, int height, bool hasAlpha)
    {
        converter.m_sourcePath = source;
        converter.m_placeholderId = placeholderId;
        converter.m_pageCount = pageCount;
        converter.m_width = width;
        converter.m_height = height;
        converter.m_hasAlpha = hasAlpha;
    }

    // The document id and the cancel under one lock, as if they came at the same moment.
    static void SetDocIdAndCancel(C_TConverter& converter, quint32 docId)
    {
        C_TMutexLocker lock(&converter.m_mutex);
        converter.m_docId = docId;
        converter.m_cancelled = true;
        converter.m_wake.notify_all();
    }

    // Waits up to timeoutMs for a page to be asked for, and takes it (the request goes back
    // to none); kNoPage when none came in time.
    static qint32 WaitForHDPage(C_TConverter& converter, qint64 timeoutMs)
    {
        const QDeadlineTimer deadline(timeoutMs);
        C_TMutexLocker lock(&converter.m_mutex);
        while (converter.m_hdPage == C_TConverter::kNoPage && !deadline.hasExpired())
            converter.m_mutex.Wait(converter.m_wake, qMax<qint64>(1, deadline.remainingTime()));
        const qint32 page = converter.m_hdPage;
        converter.m_hdPage = C_TConverter::kNoPage;
        return page;
    }
};
