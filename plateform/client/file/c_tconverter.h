#pragma once
#include "c_tmutex.h"
#include "pagejob.h"

#include <QSize>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <condition_variable>

class I_TConverterOwner;
class QImage;

// The file-kind tests of dropped documents. Image and PDF-like files by their path's ending,
// in any letter case; spreadsheets and office files by GetFileExtension. ".svg" is in the
// image list and in the office list.
bool IsImageFile(const QString& path);
bool IsPdfLikeFile(const QString& path);
bool IsSpreadsheetFile(const QString& path);
bool IsOfficeFile(const QString& path);
bool IsConvertibleFile(const QString& path);

// The converter of one dropped or opened document, on a thread of its own: it measures the
// document (page count and page size in pixels), reports to its owner, waits for the id of
// the document the scripts made, writes a preview and a page picture per page and hands each
// page to the owner as a page job; a PDF-like document's converter then renders single pages
// in high definition on request until it is cancelled. PDF, XPS and CBZ files go through
// mutool, office files first through LibreOffice to a PDF (C_TDocumentTools), pictures
// through Qt's image classes. The object deletes itself once its thread ends.
//
// Threads: the constructor, Start, Cancel, SetDocId and RequestHDPage run on the GUI thread,
// everything else on the converter's thread. m_mutex guards the cancel, the document id and
// the page asked for, and every change wakes the thread. The measured values are written
// before ReportConverterInfo and read by the owner after it (the owner's lock orders them).
// Lock order: the owner's mutex before m_mutex; the thread calls its owner without m_mutex.
// The measuring step and the office runs each take a process-wide lock of their own, never
// both at once.
class C_TConverter : public QThread
{
public:
    Q_DISABLE_COPY(C_TConverter)
    explicit C_TConverter(I_TConverterOwner* owner);
    ~C_TConverter() override;

    // No high-definition page asked for.
    static constexpr qint32 kNoPage = -1;
    // A document of more pages is measured and refused, never rendered.
    static constexpr int kMaxPages = 50;
    // A PDF-like page's short side is enlarged to this many pixels…
    static constexpr int kPageMinimum = 1350;
    // …and no page side ends above this one.
    static constexpr int kMaxPageSide = 1920;
    // The long side of a high-definition render.
    static constexpr int kHDLongSide = 4096;
    // A transparent picture's page stays PNG up to this size in bytes, else it becomes JPG.
    static constexpr qint64 kMaxTransparentPageBytes = 2097152;
    // A media box side the measuring takes, in points: beyond it (or not a finite positive
    // number) the box counts as none and page 1 is measured by its render.
    static constexpr double kMaxBoxSide = 1000000.0;

    // The document to convert and the owner's placeholder document (0: none); the thread
    // starts and the object deletes itself in the owner's thread once it ends.
    void Start(int placeholderId, const QString& path);
    // Each takes m_mutex and wakes the thread.
    void Cancel();
    void SetDocId(quint32 docId);
    // The page counted from 1; below 1 asks for none.
    void RequestHDPage(qint32 page);

    // What the owner reads once the document is reported.
    int GetPageCount() const { return m_pageCount; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool HasAlpha() const { return m_hasAlpha; }
    const QString& GetSourcePath() const { return m_sourcePath; }
    int GetPlaceholderId() const { return m_placeholderId; }
    bool IsCancelled() const;
    quint32 GetDocId() const;

    // The scale that brings both sides to at least minimum (-1: no enlarging), then each side
    // to at most kMaxPageSide. 0 for a side of 0 or less.
    static double ComputePageScale(int width, int height, int minimum);
    // A PDF-like page's size in pixels from its box (points, or the measuring render's
    // pixels): the scale of the box's whole units at a minimum of kPageMinimum, never a side
    // above kMaxPageSide.
    static QSize PdfPageSize(double boxWidth, double boxHeight);

    // What mutool printed of a document: the page count (-1 when none was read) and the
    // first media box's sides (-1 when none was read or the box is unusable).
    struct S_TInfo
    {
        qint64 m_pages = -1;
        double m_boxWidth = -1;
        double m_boxHeight = -1;
    };
    static S_TInfo ReadInfoFile(const QString& path);

protected:
    void run() override;

private:
    friend class C_TConverterProbe;

    void ResetPageCounter() { m_pageCounter = 0; }
    bool RenderNextPage();
    bool GetFileInfo();
    bool GetFileInfoImage();
    bool GetFileInfoPdf(const QString& path);
    bool MeasureFirstPage(const QString& path, double& boxWidth, double& boxHeight);
    bool GetFileInfoOffice();
    int ConvertOfficeToPdf();
    bool RenderPdfPage(int page, bool highDefinition);
    bool ConvertImage();
    // The high-definition service of a PDF-like document, until a cancel.
    void ServeHDPages();
    // A ":/" source is copied out, as no outside program reads the program's resources.
    bool CopyResourceSource();
    // The saved picture of a render, or a failed one.
    bool SaveRender(const QImage& image, const QString& path, const QString& format, int quality);
    void Offer(PageJob* job);

    I_TConverterOwner* const m_owner;  // not owned
    // Set by Start, then the thread's alone.
    QString m_sourcePath;
    QString m_inputPath;    // what the tools read: sourcePath, or its copy out of the resources
    QString m_workingPath;  // what is measured and rendered: the input, or the PDF of an office file
    QString m_baseName;
    int m_placeholderId = 0;
    // The thread's own.
    QString m_format;      // of the page being rendered, "AUTO" resolved
    QString m_lastOutput;  // the page picture the last render wrote; empty when it wrote none
    int m_pageCounter = 0;
    int m_errorCode = 0;
    // Written before ReportConverterInfo, read by the owner after it.
    int m_pageCount = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;

    mutable C_TMutex m_mutex;
    std::condition_variable_any m_wake;
    bool m_cancelled TGUARDED_BY(m_mutex) = false;
    quint32 m_docId TGUARDED_BY(m_mutex) = 0;
    qint32 m_hdPage TGUARDED_BY(m_mutex) = kNoPage;
};
