#pragma once
// What tests read and set of the drop object's state: its converter map, filled as converter
// threads will, the dropped spreadsheet's path, the file picker's state, and its queues.
#include "c_tdropfile.h"

#include <QMutexLocker>
#include <QProcess>

#include <QList>
#include <QStringList>

class C_TDropfileProbe
{
public:
    // Enters the converter of that item (not owned), or removes the entry for null.
    static void SetConverter(C_TDropfile& drops, quint32 itemId, C_TConverter* converter)
    {
        QMutexLocker lock(&drops.m_mutex);
        if (converter)
            drops.m_converters.insert(itemId, converter);
        else
            drops.m_converters.remove(itemId);
    }
    static C_TConverter* Converter(C_TDropfile& drops, quint32 docId)
    {
        QMutexLocker lock(&drops.m_mutex);
        return drops.m_converters.value(docId, nullptr);
    }

    // The spreadsheet the user dropped last, as the drop handling stores it.
    static void SetDroppedSpreadsheet(C_TDropfile& drops, const QString& path) { drops.m_droppedSpreadsheet = path; }

    // Whether the file picker the drop object started is still running.
    static bool PickerRunning(const C_TDropfile& drops)
    {
        return drops.m_picker && drops.m_picker->state() != QProcess::NotRunning;
    }

    // The document ids of the page jobs waiting, oldest first.
    static QList<int> PageJobDocs(C_TDropfile& drops)
    {
        QMutexLocker lock(&drops.m_mutex);
        QList<int> out;
        for (const PageJob* job : drops.m_pageJobs) out << job->m_docId;
        return out;
    }
    static void SetDelay(C_TDropfile& drops, int ticks)
    {
        QMutexLocker lock(&drops.m_mutex);
        drops.m_delayTicks = ticks;
    }
    static int Delay(C_TDropfile& drops)
    {
        QMutexLocker lock(&drops.m_mutex);
        return drops.m_delayTicks;
    }
    static bool HasFirstImage(const C_TDropfile& drops) { return !drops.m_image.isNull(); }
    static QImage FirstImage(const C_TDropfile& drops) { return drops.m_image; }
    static bool FirstImageOrigin(const C_TDropfile& drops) { return drops.m_imageOrigin; }
    static void ClearImages(C_TDropfile& drops)
    {
        drops.m_image = QImage();
        drops.m_imageOrigin = false;
        drops.m_waitingImages.clear();
        drops.m_waitingOrigins.clear();
    }
    static int WaitingImages(const C_TDropfile& drops) { return drops.m_waitingImages.size(); }
    static QStringList Documents(const C_TDropfile& drops) { return drops.m_documents; }
    static QString DroppedText(const C_TDropfile& drops) { return drops.m_droppedText; }
    static QList<QUrl> Urls(const C_TDropfile& drops) { return drops.m_urls; }
    // Empties the document and link queues, so that nothing queued converts or downloads.
    static void ClearQueues(C_TDropfile& drops)
    {
        drops.m_documents.clear();
        drops.m_urls.clear();
    }
    // Converters started and not yet finished.
    static int Started(const C_TDropfile& drops) { return drops.m_started.size(); }
    static bool Downloading(const C_TDropfile& drops) { return drops.m_download != nullptr; }
    // The running download's local file; empty when none runs.
    static QString DownloadTarget(const C_TDropfile& drops) { return drops.m_download ? drops.m_download->m_local : QString(); }
    static void SetScreenshot(C_TDropfile& drops, const QPixmap& picture) { drops.m_screenshot = picture; }
};
