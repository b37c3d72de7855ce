#pragma once
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <QtGlobal>

class C_TDropfile;

// The file-kind tests of dropped documents (path endings, any letter case).
bool IsImageFile(const QString& path);
bool IsPdfLikeFile(const QString& path);
bool IsSpreadsheetFile(const QString& path);
bool IsOfficeFile(const QString& path);
bool IsConvertibleFile(const QString& path);

// One page of a converted document, or its end (m_pageIndex -1), for the owner's page-job
// queue, which frees it.
struct PageJob
{
    QString m_basePath;   // the page files are m_basePath + "_b.jpg"/"_b.png" and + "_s.jpg"
    int m_format = 1;     // 1 JPG, 2 PNG
    int m_pageCount = 0;
    int m_pageIndex = -1; // 0-based; -1 ends the document
    int m_docId = 0;
    int m_width = 0;
    int m_height = 0;
};

// The converter thread of one dropped document. A stand-in until document conversion is
// built: its thread measures nothing and reports a failed conversion (code 0) to its owner,
// with a WARNING line; the high-definition page request, the document id and the cancel are
// real (under m_mutex, each waking the thread). The file-kind tests are real.
//
// Threads: Start, Cancel, SetDocId and RequestHDPage run on the GUI thread, run and
// WaitForHDPage on the converter's thread. Lock order: the drop object's mutex before this one.
class C_TConverter : public QThread
{
public:
    Q_DISABLE_COPY(C_TConverter)
    explicit C_TConverter(C_TDropfile* owner = nullptr);
    ~C_TConverter() override;

    // No page asked for.
    static constexpr qint32 kNoPage = -1;

    // Stores the document and the placeholder, deletes itself once its thread ends, starts it.
    void Start(int placeholderId, const QString& path);
    void Cancel();
    void SetDocId(quint32 docId);
    // The page counted from 1 (0 or below: none), waking the converter's thread.
    void RequestHDPage(qint32 page);
    // The converter thread's wait: up to timeoutMs for a page to be asked, which it takes
    // (the request goes back to kNoPage). kNoPage when none came in time.
    qint32 WaitForHDPage(unsigned long timeoutMs);

    // What the owner reads of a measured document.
    int GetPageCount() const { return m_pageCount; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasAlpha() const { return m_hasAlpha; }
    const QString& GetSourcePath() const { return m_sourcePath; }
    int GetPlaceholderId() const { return m_placeholderId; }
    bool IsCancelled() const;
    quint32 GetDocId() const;

protected:
    void run() override;

private:
    friend class C_TConverterProbe;

    C_TDropfile* m_owner;  // not owned
    QString m_sourcePath;
    int m_placeholderId = 0;
    int m_pageCount = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;

    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_cancelled = false;  // guarded by m_mutex
    quint32 m_docId = 0;       // guarded by m_mutex
    qint32 m_hdPage = kNoPage; // guarded by m_mutex
};
