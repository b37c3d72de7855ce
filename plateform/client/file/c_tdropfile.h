#pragma once
#include "c_tconverter.h"
#include "i_tconverterowner.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

class C_THttp;
class I_TScriptBridge;
class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QProcess;
class QThread;

// The drop object: where outside content enters a table. Dropped and pasted files, pictures
// and links, the file picker's answer, screenshots, snapshots and duplicated objects are
// checked (table running, camera not synchronised, seated at a table), logged as usage,
// queued, and placed through the running package's scripts by ProcessDrops, at most one piece
// of each kind per update step with a shared countdown between pieces: a picture becomes a
// one-page document (at most 4096 pixels a side), a small text file a text document, a
// PDF-like, office or image file a converted document whose pages come one step at a time,
// and a link is downloaded first, on a worker of its own. It keeps the converters of existing
// documents, so that deleting a document stops its conversion and its page jobs.
//
// Threads: the GUI thread runs everything but the four converter calls (ReportConverterInfo,
// AddPageJob, RemoveConverter, OfferPageImage), which converter threads make. m_mutex guards
// what both reach: the ready converters, the results, the page jobs, the second image slot,
// the converter map and the countdown. The download worker touches only its own C_THttp and
// the fields of S_TDownload marked so. Lock order: m_mutex before a converter's own mutex; a
// converter calls in here only while it holds none of its own.
class C_TDropfile : public QObject, public I_TConverterOwner
{
    Q_OBJECT
public:
    Q_DISABLE_COPY(C_TDropfile)
    C_TDropfile();
    // Cancels every converter it started and the running download, waits for their threads,
    // then frees the queues.
    ~C_TDropfile() override;

    // The renderer widget's drag-enter and drop handlers.
    virtual void DragEnterEvent(QDragEnterEvent* event);
    virtual void DropEvent(QDropEvent* event);

    // Pasted or dropped data at a scene point ((0, 0): no hit test): true when it held a
    // picture or at least one URL. A picture wins over URLs.
    bool DropMimeData(const QMimeData* data, const QPointF& point);
    // origin: made by the program (screenshot, snapshot, duplicate) rather than dropped.
    void DropImage(const QImage& image, bool origin);
    // A local file as if dropped at the scene point ((0, 0): none); origin 1 for opened files.
    void DropFile(const QString& path, qint32 origin, const QPointF& point);
    void DropUrl(const QUrl& url);
    // A document of the scripts (Sys::NewDocument), converted once and deployed with the four
    // numbers.
    void DropDocumentAt(const QString& path, qint32 a, qint32 b, qint32 c, qint32 d);

    // Once per update step.
    void ProcessDrops();

    // The item manager's deletion of a document: its page jobs go, its converter is cancelled.
    void CancelConversion(quint32 docId);
    // The page counted from 1 of that document, at high definition.
    void RequestHDPage(quint32 docId, qint32 page);

    // Hides the window and takes the screenshot 500 ms later (the clock's time, checked in the
    // update step). Nothing without a window.
    void ScheduleScreenShot();
    bool IsScreenShotScheduled() const { return m_screenShotDue >= 0; }
    // The last screenshot, onto the table as a picture made by the program.
    void PasteScreenShot();

    // The file-picker program (beside this one) and the settings store it shares with us:
    // we write "last_path" and "title_translation" before it starts, it writes "selected_file".
    static constexpr char kPickerProgram[] = "NoluOpenFile";
    static constexpr char kPickerOrganisation[] = "Qellan";
    static constexpr char kPickerApplication[] = "NoluOpenFile";

    // Starts the file-picker program, one process object kept for the whole run; while it runs
    // nothing more starts. Its end reads the picker's answer (LoadFileFromProcess).
    void StartFilePicker(const QString& program);

    // The four values a package deploys a converted document with (TDeployADocument), by the
    // document's full path; a later call for a path replaces its values.
    struct S_TDeployValues
    {
        qint32 m_a = 0;
        qint32 m_b = 0;
        qint32 m_c = 0;
        qint32 m_d = 0;
    };
    const QHash<QString, S_TDeployValues>& GetDeployValues() const { return m_deployValues; }
    // The documents to convert without a placeholder, oldest first.
    const QStringList& GetPathsToConvert() const { return m_directDocuments; }

    // The spreadsheet dropped last while a package ran (handed to TCheckExcelFile); empty
    // until then.
    const QString& GetDroppedSpreadsheet() const { return m_droppedSpreadsheet; }

    // ---- converter threads
    // A measured document (code 0) or a failed conversion (its code).
    void ReportConverterInfo(C_TConverter* converter, int code) override;
    // Takes the job.
    void AddPageJob(PageJob* job) override;
    void RemoveConverter(quint32 docId) override;
    // A high-definition page file for the second image slot.
    void OfferPageImage(const QString& path) override;

    // This many page jobs waiting refuse new pictures and documents.
    static constexpr int kPageJobLimit = 11;
    // Longest side of a dropped picture once placed.
    static constexpr int kMaxImageSide = 4096;
    // Largest text file placed as a text document, in bytes.
    static constexpr qint64 kMaxTextBytes = 20480;
    // A file under the drop point this large or larger is refused.
    static constexpr qint64 kMaxItemFileBytes = 2147483648LL;
    // A download's limit.
    static constexpr int kDownloadTimeoutMs = 300000;
    // Steps of rest after a picture, and after a document or a page.
    static constexpr int kImagePause = 5;
    static constexpr int kPagePause = 2;

    // The screenshot (the last one taken).
    QPixmap m_screenshot;

public slots:
    // Grabs screen 0, shows the window again and hands the picture to it (53).
    void TakeScreenShot();
    // Stores the file's folder as the last-open one, then drops it as opened (origin 1).
    void LoadFile(const QString& path);
    // The file picker's answer: "selected_file" of its settings store, loaded when not empty.
    void LoadFileFromProcess();
    void KalvorneSetDBProcessSourceFile(const QString& text);
    void KalvorneSetExportFolder(const QString& text);
    void KalvorneSetGeometrySourceFile(const QString& text);
    // The workbook dialog's answer: the controller's chosen workbook, then event 108.
    void UserHasChosenExcelFile(const QString& path);

private:
    friend class C_TDropfileProbe;

    struct S_TResult
    {
        int m_placeholderId = 0;
        int m_code = 0;
    };
    // One download at a time; the worker owns the C_THttp, made and deleted on its thread.
    struct S_TDownload
    {
        QThread* m_thread = nullptr;
        QString m_local;
        std::atomic<int> m_result{-1};   // written by the worker before it ends
        std::atomic<bool> m_cancelled{false};
        QMutex m_httpMutex;
        C_THttp* m_http = nullptr;       // the worker's; guarded by m_httpMutex
    };

    // Drop checks 1 to 3 (table running, camera, zone); false when refused.
    bool PassesChecks(bool checkTable);
    static I_TScriptBridge* Bridge();
    static void SessionError(int code);
    static void LogUsage(const QString& value);
    int WaitingPageJobs();
    // A paced step with work: true when it may act now, else it lowers the countdown.
    bool Paced();
    void SetDelay(int ticks);
    void PlaceFirstImage(I_TScriptBridge* bridge);
    void PlaceSecondImage(I_TScriptBridge* bridge);
    void PlaceDocument(I_TScriptBridge* bridge);
    void StepDownload();
    void StartConverter(int placeholderId, const QString& path);
    void PlaceReadyConverter(I_TScriptBridge* bridge);
    void PlacePageJob(I_TScriptBridge* bridge);
    void StoreKalvorne(const char* key, const QString& text);

    // The screenshot's delay after the window is asked to hide.
    static constexpr qint64 kScreenShotDelayMs = 500;
    // How long the end of a picker still open may take when the drop object goes.
    static constexpr int kPickerEndMs = 2000;

    // GUI thread only.
    QImage m_image;
    bool m_imageOrigin = false;
    bool m_fileOrigin = false;
    QList<QImage> m_waitingImages;
    QList<bool> m_waitingOrigins;
    QStringList m_documents;
    QString m_droppedText;
    QList<QUrl> m_urls;
    int m_downloadCounter = 1;
    S_TDownload* m_download = nullptr;  // owned; the running or finished download
    QHash<QString, S_TDeployValues> m_deployValues;
    QStringList m_directDocuments;
    QSet<C_TConverter*> m_started;  // every converter started and not yet finished
    qint64 m_screenShotDue = -1;  // the clock's monotonic ms; -1: none scheduled
    QProcess* m_picker = nullptr;  // a child: made on first use, deleted with this object
    QString m_droppedSpreadsheet;

    QMutex m_mutex;
    QImage m_pageImage;                         // guarded by m_mutex
    QList<C_TConverter*> m_readyConverters;     // not owned; guarded by m_mutex
    QList<S_TResult> m_results;                 // guarded by m_mutex
    QList<PageJob*> m_pageJobs;                 // owned; guarded by m_mutex
    QMap<quint32, C_TConverter*> m_converters;  // not owned; guarded by m_mutex
    int m_delayTicks = 0;                       // guarded by m_mutex
};
