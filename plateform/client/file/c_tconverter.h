#pragma once
#include <QMutex>
#include <QWaitCondition>
#include <QtGlobal>

// The converter of one dropped document. A stand-in until document conversion is built: only
// its high-definition page request is real, the page index its thread waits for; nothing
// converts or renders. The constructor records "C_TConverter::C_TConverter".
//
// Threads: RequestHDPage runs on the GUI thread, WaitForHDPage on the converter's thread. The
// page index is guarded by m_mutex; every change wakes the waiting thread. Lock order: the drop
// object's mutex before this one.
class C_TConverter
{
public:
    Q_DISABLE_COPY(C_TConverter)
    C_TConverter();

    // No page asked for.
    static constexpr qint32 kNoPage = -1;

    // Asks for that 0-based page (kNoPage: none) and wakes the converter's thread.
    void RequestHDPage(qint32 pageIndex);
    // The converter thread's wait: up to timeoutMs for a page to be asked, which it takes
    // (the request goes back to kNoPage). kNoPage when none came in time.
    qint32 WaitForHDPage(unsigned long timeoutMs);

private:
    QMutex m_mutex;
    QWaitCondition m_hdRequested;
    qint32 m_hdPage = kNoPage;  // guarded by m_mutex
};
