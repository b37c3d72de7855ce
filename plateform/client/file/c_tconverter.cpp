#include "c_tconverter.h"

#include "c_tcalltrace.h"

#include <QDeadlineTimer>
#include <QMutexLocker>

C_TConverter::C_TConverter()
{
    TSTANDIN(QStringLiteral("C_TConverter::C_TConverter"));
}

void C_TConverter::RequestHDPage(qint32 pageIndex)
{
    QMutexLocker lock(&m_mutex);
    m_hdPage = pageIndex;
    m_hdRequested.wakeAll();
}

qint32 C_TConverter::WaitForHDPage(unsigned long timeoutMs)
{
    const QDeadlineTimer deadline{qint64(timeoutMs)};
    QMutexLocker lock(&m_mutex);
    // The page is tested before each sleep, so a request made before the wait is not lost.
    while (m_hdPage == kNoPage) {
        if (!m_hdRequested.wait(&m_mutex, deadline)) break;
    }
    const qint32 page = m_hdPage;
    m_hdPage = kNoPage;
    return page;
}
