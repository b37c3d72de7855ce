/*
 * Turns one image, PDF-like or office file into page pictures on a thread of its own. run()
 * measures the document, reports it to the owner and sleeps until SetDocId or Cancel wakes it. It
 * then renders the pages in order, hands each to the owner as a PageJob and closes the series with
 * a job of index -1. For a PDF-like document the thread stays on to serve high-definition pages
 * until cancelled. m_mutex guards the document id, the cancel flag and the wanted page, and m_wake
 * signals their changes; two file-wide locks serialise measuring and office runs across
 * converters.
 */
#include "c_tconverter.h"

#include "c_tbandwitdthmanager.h"
#include "c_tdocumenttools.h"
#include "c_tmutexlocker.h"
#include "c_tpathmanager.h"
#include "c_tresourcestreamimageprovider.h"
#include "i_tconverterowner.h"
#include "tfileutils.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <climits>
#include <cmath>
#include <initializer_list>

namespace {
// The shared measuring files of every converter ("pdfinfo.txt", "tmpPdfConvert.png"): one
// measuring step at a time, across GetFileInfoPdf and its MeasureFirstPage.
C_TMutex g_measuringLock;
// One office run at a time; never held with the measuring lock.
C_TMutex g_officeLock;

// The office converter's results that are no exit code.
constexpr int kOfficeKilled = -1;      // crashed, timed out or stopped by a cancel
constexpr int kOfficeNotStarted = -2;  // no program, or it did not start
constexpr int kOfficeNoPdf = -3;       // it ended well and wrote no PDF (a source it cannot load)

// Qualities of the pictures written, and the picture side past which an image file's page
// and preview are compressed harder.
constexpr int kPdfPreviewQuality = 16;
constexpr int kImagePreviewQuality = 8;
constexpr int kLargeImagePreviewQuality = 4;
constexpr int kLargeImageSide = 1440;
constexpr double kLargeImageQualityFactor = 0.75;
// Qt reads a quality of -1 as the format's default setting.
constexpr int kPngDefaultQuality = -1;
// What an image file's transparent parts show on its page (an SVG) and on its preview.
const QColor kSvgPageBackground(216, 216, 216);
const QColor kPreviewBackground(128, 128, 128);
// mupdf fits a render inside the box asked for, rounding each side its own way.
constexpr int kRenderSlack = 2;
// The longest line read of the measuring output, in bytes.
constexpr qint64 kInfoLineBytes = 2048;

bool EndsWithOneOf(const QString& path, std::initializer_list<const char*> endings)
{
    for (const char* ending : endings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

// Lookups in this set are exact, so an extension matches only in lower case and with its dot.
const QSet<QString>& SpreadsheetExtensions()
{
    static const QSet<QString> list{".xls", ".xlsx", ".xlsm", ".xlsb", ".xlt", ".xltx", ".xltm", ".csv"};
    return list;
}

const QSet<QString>& OfficeExtensions()
{
    static const QSet<QString> list{".wpd",  ".rtf",  ".dotm", ".docm", ".dotx", ".docx", ".dot",  ".doc",
                                    ".potm", ".potx", ".pot",  ".ppsm", ".ppsx", ".pps",  ".pptm", ".pptx",
                                    ".ppt",  ".svg",  ".vsdm", ".vsdx", ".vsd",  ".pub",  ".ics",  ".vcf",
                                    ".msg",  ".mpp",  ".odp",  ".ods",  ".odt"};
    return list;
}

QString CacheFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    // The folder name is appended without a separator, so the user data folder has to end in one.
    return paths ? paths->GetUserDataFolder() + QStringLiteral("cache/") : QString();
}

// May answer "AUTO", which is no picture format: RenderPdfPage settles it page by page.
QString DocumentFormat()
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetDocumentFormat() : QString::fromLatin1(C_TBandwitdthManager::kDefaults.m_documentFormat);
}

int ImageQuality()
{
    C_TBandwitdthManager* bandwidth = C_TBandwitdthManager::GetInstance();
    return bandwidth ? bandwidth->GetImageCompression() : C_TBandwitdthManager::kDefaults.m_imageQuality;
}

// A render is what was asked when it fits inside width × height and meets one of the two
// sides: mupdf keeps the page's shape. Anything else (nothing, an empty file, no picture, a
// picture of another size) is a failed render.
bool IsRenderOf(const QImage& image, int width, int height)
{
    // For a box of 300 × 400, a picture of 300 × 388 passes because it meets the width; one of 280
    // × 380 fits inside but meets neither side within the slack, so it fails.
    if (image.isNull()) return false;
    if (image.width() > width + kRenderSlack || image.height() > height + kRenderSlack) return false;
    return std::abs(image.width() - width) <= kRenderSlack || std::abs(image.height() - height) <= kRenderSlack;
}

// A page's side once scaled, truncated, never above the page limit. A scale of 1350 / w or
// 1920 / w brings w back to a hair below the limit for some w (2148 pixels would give 1919):
// the truncation forgives that rounding error, not a real fraction.
constexpr double kRoundingSlack = 1e-7;
int ScaledSide(double side, double scale)
{
    const double scaled = side * scale + kRoundingSlack;
    // Written as a negation so that NaN, which fails every comparison, also ends as 0 instead of
    // reaching the cast.
    if (!(scaled >= 0)) return 0;
    // The cap is tested before the cast, so a product too large for an int is not converted.
    return scaled >= C_TConverter::kMaxPageSide ? C_TConverter::kMaxPageSide : int(scaled);
}
}  // namespace

bool IsImageFile(const QString& path)
{
    return EndsWithOneOf(path, {".png", ".jpg", ".jpeg", ".bmp", ".gif", ".tga", ".svg", ".dds", ".icns", ".wbmp",
                                ".webp", ".mng", ".jp2", ".tif", ".tiff"});
}

bool IsPdfLikeFile(const QString& path)
{
    return EndsWithOneOf(path, {".pdf", ".xps", ".cbz"});
}

bool IsSpreadsheetFile(const QString& path)
{
    return SpreadsheetExtensions().contains(GetFileExtension(path));
}

bool IsOfficeFile(const QString& path)
{
    return IsSpreadsheetFile(path) || OfficeExtensions().contains(GetFileExtension(path));
}

// The name alone decides and the file is not opened, so a true answer doesn't promise that the
// conversion will succeed.
bool IsConvertibleFile(const QString& path)
{
    return IsImageFile(path) || IsPdfLikeFile(path) || IsOfficeFile(path);
}

C_TConverter::C_TConverter(I_TConverterOwner* owner) : m_owner(owner) {}

C_TConverter::~C_TConverter()
{
    TLOG1(QStringLiteral("C_TConverter destructor Thread ?"));
    // Deleted by its finished signal in the usual course; an owner that deletes a converter
    // still running stops it first.
    if (isRunning()) {
        // Cancel only raises the flag and wakes the thread; wait() then blocks until run() has
        // returned, because run() still uses the members about to be destroyed. A mutool run in
        // progress is not given the cancel test, so the wait can last until that program ends.
        Cancel();
        wait();
    }
}

// The paths that run() starts from are set before start(), so the thread reads them without a
// lock. Without a path manager m_baseName stays empty, and run() reports a failure at once.
void C_TConverter::Start(int placeholderId, const QString& path)
{
    m_sourcePath = path;
    m_placeholderId = placeholderId;
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) m_baseName = paths->GetGeneratedFileName(path);
    // The deletion is posted to the thread the converter object lives in, not run on the worker,
    // so a pointer kept past the finish goes stale.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    TLOG1(QStringLiteral("C_TConverter Thread start on file ") + path + QStringLiteral(" with doc id ")
          + QString::number(placeholderId));
    start(QThread::InheritPriority);
}

// Stops nothing by itself: the thread sees the flag at its next check between steps, and an office
// run polls it. The notification frees the thread from either of its waits, for the document id or
// for a high-definition page.
void C_TConverter::Cancel()
{
    C_TMutexLocker lock(&m_mutex);
    m_cancelled = true;
    m_wake.notify_all();
}

// Releases run() from its wait after the measuring report. An id of 0 leaves it waiting, since 0
// means that none has been given yet.
void C_TConverter::SetDocId(quint32 docId)
{
    C_TMutexLocker lock(&m_mutex);
    m_docId = docId;
    m_wake.notify_all();
}

// There is a single slot, so a newer request replaces one not yet taken up. Callers count pages
// from 1 and the converter from 0: a request for 3 is stored as 2.
void C_TConverter::RequestHDPage(qint32 page)
{
    C_TMutexLocker lock(&m_mutex);
    // A page below the first asks for none, so that nothing below 0 is ever rendered.
    m_hdPage = page > 0 ? page - 1 : kNoPage;
    m_wake.notify_all();
}

bool C_TConverter::IsCancelled() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_cancelled;
}

quint32 C_TConverter::GetDocId() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_docId;
}

void C_TConverter::run()
{
    // The order matters: CopyResourceSource sets the input path that GetFileInfo measures, and the
    // first failure skips the rest.
    const bool measured = !m_baseName.isEmpty() && CopyResourceSource() && GetFileInfo();
    if (!measured) {
        // A cancelled converter leaves without a report. Of the measuring paths, only the office
        // one sets m_errorCode.
        if (!IsCancelled()) m_owner->ReportConverterInfo(this, m_errorCode);
        TLOG1(QStringLiteral("C_TConverter id %1 - Thread run return").arg(GetDocId()));
        return;
    }
    TLOG1(QStringLiteral("C_TConverter::run() id %1 - document is %2x%3 with %4 pages")
              .arg(GetDocId())
              .arg(m_width)
              .arg(m_height)
              .arg(m_pageCount));
    // Reported before the wait below, because the document id awaited there is the owner's answer
    // to this measurement.
    if (!IsCancelled()) m_owner->ReportConverterInfo(this, 0);
    // The owner has recorded the refusal; it never hands back a document id.
    if (m_pageCount > kMaxPages) return;

    quint32 docId = 0;
    bool cancelled = false;
    {
        // The same condition variable also signals page requests, so the loop tests the id and the
        // flag again after each wake. Both are copied under one lock to give a consistent pair.
        C_TMutexLocker lock(&m_mutex);
        while (m_docId == 0 && !m_cancelled) m_mutex.Wait(m_wake);
        docId = m_docId;
        cancelled = m_cancelled;
    }
    if (cancelled) {
        TLOG1(QStringLiteral("C_TConverter id %1 - Thread run return ").arg(docId));
        // The id may still be 0 here, when the cancel came before SetDocId.
        m_owner->RemoveConverter(docId);
        return;
    }

    // Tested on the working path, not the source: for an office file that is by now the generated
    // PDF, so office documents are rendered page by page as well.
    const bool pdfLike = IsPdfLikeFile(m_workingPath);
    if (pdfLike) {
        ResetPageCounter();
        while (RenderNextPage()) {
        }
    } else {
        ConvertImage();
    }
    if (!IsCancelled()) {
        // The end marker: index -1 stands for no page, and the base path carries no page number.
        // It follows the last page's job, so the owner has received the others by then.
        auto* end = new PageJob;
        end->m_basePath = m_baseName;
        end->m_pageCount = m_pageCount;
        end->m_pageIndex = -1;
        end->m_docId = int(docId);
        m_owner->AddPageJob(end);
    }
    if (pdfLike && !IsCancelled()) ServeHDPages();
    m_owner->RemoveConverter(docId);
    TLOG1(QStringLiteral("C_TConverter id %1 - Thread run return").arg(docId));
}

// The page counts as done whatever its render gave, so one that fails is passed over and cannot
// hold up the loop in run().
bool C_TConverter::RenderNextPage()
{
    if (IsCancelled() || m_pageCounter >= m_pageCount) return false;
    RenderPdfPage(m_pageCounter, false);
    ++m_pageCounter;
    return true;
}

// A path starting with ":/" names a Qt resource, which exists only inside this process; mutool and
// soffice are separate programs and need a real file. Other sources are used where they are.
bool C_TConverter::CopyResourceSource()
{
    m_inputPath = m_sourcePath;
    if (!m_sourcePath.startsWith(QLatin1String(":/"))) return true;
    // The suffix is carried over to the copy because the later choice of converter goes by the
    // file name.
    const QString suffix = QFileInfo(m_sourcePath).suffix();
    const QString copy = m_baseName + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    QDir().mkpath(QFileInfo(copy).absolutePath());
    // QFile::copy refuses to overwrite, so a copy left from an earlier run has to go first.
    QFile::remove(copy);
    if (!QFile::copy(m_sourcePath, copy)) {
        TLOG_ERROR(QStringLiteral("C_TConverter::run() > cannot copy ") + m_sourcePath + QStringLiteral(" to ") + copy);
        return false;
    }
    // A copy out of the resources is read-only; the cache's cleaning removes it later.
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_inputPath = copy;
    return true;
}

bool C_TConverter::GetFileInfo()
{
    m_workingPath = m_inputPath;
    // Images are tested first, which settles ".svg": it is in both the image and the office lists
    // and is handled as an image.
    if (IsImageFile(m_workingPath)) return GetFileInfoImage();
    if (IsPdfLikeFile(m_workingPath)) return GetFileInfoPdf(m_workingPath);
    if (IsOfficeFile(m_workingPath)) return GetFileInfoOffice();
    return false;
}

bool C_TConverter::GetFileInfoImage()
{
    const QImage image(m_workingPath);
    if (image.isNull()) return false;
    // A minimum of -1 cannot apply, so a small image keeps its size and only a large one shrinks.
    // At a limit of 1920, a picture of 3840 × 2160 gets scale 0.5 and becomes 1920 × 1080.
    const double s = ComputePageScale(image.width(), image.height(), -1);
    m_width = ScaledSide(image.width(), s);
    m_height = ScaledSide(image.height(), s);
    m_pageCount = 1;
    m_hasAlpha = image.hasAlphaChannel();
    return true;
}

bool C_TConverter::GetFileInfoPdf(const QString& path)
{
    C_TMutexLocker measuring(&g_measuringLock);
    const QString cache = CacheFolder();
    const QString mutool = C_TDocumentTools::Mutool();
    const QString infoFile = cache + QStringLiteral("pdfinfo.txt");
    TLOG3(QStringLiteral("***> Program ") + mutool);
    if (mutool.isEmpty()) TLOG_ERROR(QStringLiteral("C_TConverter::GetFileInfoPdf() > no mutool program"));
    QDir().mkpath(cache);
    // The name is shared by the converters, so a leftover would hold another document's figures.
    // Once it is removed, a failed run shows as a missing file.
    QFile::remove(infoFile);
    const QStringList arguments = C_TDocumentTools::InfoArguments(path);
    TLOG3(QStringLiteral("***> cmdline ") + C_TDocumentTools::CommandLine(mutool, arguments));
    // The result is not looked at: what counts is whether a page count can be read from the file
    // afterwards.
    RunProcess(mutool, arguments, infoFile);

    const S_TInfo info = ReadInfoFile(infoFile);
    // A document of no page is no document, whatever the tool printed.
    if (info.m_pages < 1) return false;
    double boxWidth = info.m_boxWidth;
    double boxHeight = info.m_boxHeight;
    // A negative side means that no usable box was read. Page 1 is then rendered and its size in
    // pixels takes the place of the box.
    if ((boxWidth < 0 || boxHeight < 0) && !MeasureFirstPage(path, boxWidth, boxHeight)) return false;
    const QSize size = PdfPageSize(boxWidth, boxHeight);
    m_width = size.width();
    m_height = size.height();
    // Clamped rather than cut to 32 bits, so a huge count stays huge and run() still finds it
    // above kMaxPages.
    m_pageCount = info.m_pages > INT_MAX ? INT_MAX : int(info.m_pages);
    return true;
}

// Relies on the caller holding g_measuringLock, since the picture's name is the same for every
// converter. Leaves both sides untouched on failure.
bool C_TConverter::MeasureFirstPage(const QString& path, double& boxWidth, double& boxHeight)
{
    const QString file = CacheFolder() + QStringLiteral("tmpPdfConvert.png");
    if (!IsCancelled()) {
        QFile::remove(file);
        RunProcess(C_TDocumentTools::Mutool(), C_TDocumentTools::MeasureArguments(file, path), QString());
    }
    const QImage image(file);
    if (image.isNull()) return false;
    boxWidth = image.width();
    boxHeight = image.height();
    return true;
}

// Works line by line with one flag: a line starting with "Mediaboxes" announces that the next one
// holds a box. The page count and the box are independent, so either can be found without the
// other, and a file that cannot be opened gives the initial values.
C_TConverter::S_TInfo C_TConverter::ReadInfoFile(const QString& path)
{
    S_TInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return info;
    bool boxLineNext = false;
    bool boxRead = false;
    while (!file.atEnd()) {
        // Longer lines come in pieces, each read as a line of its own.
        const QByteArray bytes = file.readLine(kInfoLineBytes + 1);
        // An empty result before the end means a read error; without this exit the loop would spin
        // on it.
        if (bytes.isEmpty()) break;
        QString line = QString::fromUtf8(bytes);
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (boxLineNext) {
            // Cleared before the checks, so an unusable box line affects only itself and the next
            // line is read normally.
            boxLineNext = false;
            if (boxRead) continue;
            // Set before the parsing, so an unreadable first box is not replaced by a later one,
            // which may belong to another page. The size then stays unset and page 1 gets measured
            // by its render.
            boxRead = true;
            // In "[ 0 0 595 842 ]" the brackets are at 0 and 14, so the length is 11 and the text
            // from position 2 is "0 0 595 842".
            const int open = line.indexOf(QLatin1Char('['));
            const int close = line.indexOf(QLatin1Char(']'));
            // The box without its brackets and their inner blanks.
            const int length = close - open - 3;
            if (open < 0 || close < 0 || length <= 0) continue;
            const QString box = line.mid(open + 2, length);
            TLOG3(QStringLiteral("***> Size found ") + box);
            const QStringList numbers = box.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (numbers.size() < 4) continue;
            double values[4];
            bool all = true;
            for (int i = 0; i < 4 && all; ++i) values[i] = numbers[i].toDouble(&all);
            if (!all) continue;
            // The four numbers are two opposite corners, so the sides are differences: "10 10 605
            // 852" also gives 595 × 842.
            const double width = values[2] - values[0];
            const double height = values[3] - values[1];
            // Not a finite positive side within reason: no box, page 1 is measured by its render.
            if (!(width > 0 && width <= kMaxBoxSide && height > 0 && height <= kMaxBoxSide)) continue;
            info.m_boxWidth = width;
            info.m_boxHeight = height;
        } else if (line.startsWith(QLatin1String("Pages: "))) {
            TLOG3(QStringLiteral("***> Pages found ") + line);
            bool ok = false;
            // Position 7 is just past "Pages: ". A count that is not a number becomes -1, which
            // GetFileInfoPdf refuses as below 1.
            const qint64 pages = line.mid(7).trimmed().toLongLong(&ok);
            info.m_pages = ok ? pages : -1;
        } else if (line.startsWith(QLatin1String("Mediaboxes"))) {
            boxLineNext = true;
        }
    }
    return info;
}

// Success carries on as for an ordinary PDF, since ConvertOfficeToPdf has pointed m_workingPath at
// its output. Otherwise the code stays in m_errorCode for run() to report.
bool C_TConverter::GetFileInfoOffice()
{
    m_errorCode = ConvertOfficeToPdf();
    if (m_errorCode == 0) return GetFileInfoPdf(m_workingPath);
    TLOG_ERROR(QStringLiteral("C_TConverter::GetFileInfoOffice() > OfficeToPDF return ") + QString::number(m_errorCode));
    return false;
}

// Returns 0 when the PDF is in place at m_workingPath, the program's own exit code when it ended
// with an error, or one of the negative codes above.
int C_TConverter::ConvertOfficeToPdf()
{
    m_workingPath = m_baseName + QStringLiteral(".pdf");
    C_TMutexLocker office(&g_officeLock);
    // Checked once the lock is held, because the wait for another document's run may have been
    // long enough for a cancel to arrive.
    if (IsCancelled()) return kOfficeKilled;
    const QString soffice = C_TDocumentTools::Soffice();
    if (soffice.isEmpty()) {
        TLOG_ERROR(QStringLiteral("C_TConverter::ConvertOfficeToPdf() > no soffice program"));
        return kOfficeNotStarted;
    }
    const QString cache = CacheFolder();
    // The profile folder is common to the office runs; g_officeLock keeps two of them from using
    // it at once.
    const QString profile = cache + QStringLiteral("office-profile/");
    QDir().mkpath(profile);
    // A folder of its own per run: soffice names its PDF after the source, which two
    // documents may share.
    QTemporaryDir output(cache + QStringLiteral("office-XXXXXX"));
    if (!output.isValid()) {
        TLOG_ERROR(QStringLiteral("C_TConverter::ConvertOfficeToPdf() > no output folder in ") + cache);
        return kOfficeNotStarted;
    }
    const QStringList arguments = C_TDocumentTools::OfficeArguments(profile, output.path(), m_inputPath);
    TLOG3(QStringLiteral("***> cmdline ") + C_TDocumentTools::CommandLine(soffice, arguments));
    // Waits in slices, so that a cancel kills a run that would hold the thread.
    const int result = RunProcess(soffice, arguments, QString(), [this] { return IsCancelled(); });
    switch (result) {
    case kRunProcessFailedToStart:
        return kOfficeNotStarted;
    case kRunProcessTimedOut:
    case kRunProcessCrashed:
    case kRunProcessStopped:
        return kOfficeKilled;
    default:
        break;
    }
    if (result != 0) return result;
    // completeBaseName drops only the last suffix, so "report.v2.docx" is looked for as
    // "report.v2.pdf".
    const QString produced = output.path() + QLatin1Char('/') + QFileInfo(m_inputPath).completeBaseName()
                             + QStringLiteral(".pdf");
    if (!QFileInfo::exists(produced)) return kOfficeNoPdf;
    // The PDF has to leave the output folder before this method returns, because QTemporaryDir
    // deletes its folder with the contents. Renaming does not overwrite, hence the removal of an
    // older file first; copying is the second try when the rename fails.
    QFile::remove(m_workingPath);
    if (!QFile::rename(produced, m_workingPath) && !QFile::copy(produced, m_workingPath)) return kOfficeNoPdf;
    return 0;
}

bool C_TConverter::SaveRender(const QImage& image, const QString& path, const QString& format, int quality)
{
    if (image.save(path, format.toLatin1().constData(), quality)) return true;
    TLOG_WARNING(QStringLiteral("C_TConverter > cannot write ") + path);
    return false;
}

// Stamps the document id just before the handover; the job is not touched once the owner has it.
void C_TConverter::Offer(PageJob* job)
{
    job->m_docId = int(GetDocId());
    m_owner->AddPageJob(job);
}

// Writes a preview and a page file, or just the "_hd" file when highDefinition is set, for a page
// counted from 0. The result only says that the page exists: m_lastOutput tells whether a page
// file was written, and it stays empty after a failed render or a cancel.
bool C_TConverter::RenderPdfPage(int page, bool highDefinition)
{
    m_lastOutput.clear();
    if (page < 0 || page >= m_pageCount) return false;
    const QString mutool = C_TDocumentTools::Mutool();
    QString format = DocumentFormat();
    // For page 0 of base "x" the names are "x_0_s.jpg" for the preview, "x_0tmp.png" for the
    // render, and "x_0_b" or "x_0_hd" plus the format's extension for the page.
    const QString p = m_baseName + QLatin1Char('_') + QString::number(page);
    const QString preview = p + QStringLiteral("_s.jpg");
    const QString temporary = p + QStringLiteral("tmp.png");

    if (!highDefinition && !IsCancelled()) {
        const int w = m_width / 4;
        const int h = m_height / 4;
        // Without this, a run that writes nothing would leave an older render to be taken for the
        // new one.
        QFile::remove(temporary);
        // mutool counts pages from 1, hence page + 1.
        RunProcess(mutool, C_TDocumentTools::PreviewArguments(w, h, temporary, m_workingPath, page + 1), QString());
        const QImage shot(temporary);
        if (!IsCancelled() && IsRenderOf(shot, w, h)) SaveRender(shot, preview, QStringLiteral("JPG"), kPdfPreviewQuality);
        QFile::remove(temporary);
    }

    // Both stay 0 unless the page file is written. The job is offered even then, so the owner
    // hears of a failed page as one of size 0 × 0.
    int width = 0;
    int height = 0;
    if (!IsCancelled()) {
        int w = m_width;
        int h = m_height;
        if (highDefinition && m_width > 0 && m_height > 0) {
            // The longer side becomes kHDLongSide and the other follows the page's shape. A page
            // of 1350 × 1800 has r = 0.75, so its height takes the full value and its width three
            // quarters of it; a square page takes the second branch.
            const double r = double(m_width) / m_height;
            if (r < 1) {
                w = int(r * kHDLongSide);
                h = kHDLongSide;
            } else {
                w = kHDLongSide;
                h = int(kHDLongSide / r);
            }
        }
        QFile::remove(temporary);
        RunProcess(mutool, C_TDocumentTools::PageArguments(w, h, temporary, m_workingPath, page + 1), QString());
        const int q = ImageQuality();
        // The choice is made for each page from the size of its temporary PNG, the quality and the
        // dimensions. A missing file counts as 0 bytes.
        if (format == QLatin1String("AUTO")) {
            const quint32 size = quint32(qBound<qint64>(0, QFileInfo(temporary).size(), UINT_MAX));
            format = EstimatedImageSizeExceeds(q, quint32(qMax(0, w)), quint32(qMax(0, h)), size) ? QStringLiteral("PNG")
                                                                                                    : QStringLiteral("JPG");
        }
        const QString out = p + (highDefinition ? QStringLiteral("_hd.") : QStringLiteral("_b.")) + format.toLower();
        const QImage picture(temporary);
        const bool png = format == QLatin1String("PNG");
        if (!IsCancelled() && IsRenderOf(picture, w, h) && SaveRender(picture, out, format, png ? kPngDefaultQuality : q)) {
            m_lastOutput = out;
            width = picture.width();
            height = picture.height();
        }
        QFile::remove(temporary);
    }
    // Keeps the format settled for the latest render, never "AUTO" once a page has been through
    // the choice above; ServeHDPages builds its file name from it.
    m_format = format;

    if (!highDefinition && !IsCancelled()) {
        auto* job = new PageJob;
        job->m_basePath = p;
        job->m_format = format == QLatin1String("PNG") ? 2 : 1;
        job->m_pageCount = m_pageCount;
        job->m_pageIndex = page;
        job->m_width = width;
        job->m_height = height;
        Offer(job);
    }
    return true;
}

bool C_TConverter::ConvertImage()
{
    m_pageCount = 1;
    const QString preview = m_baseName + QStringLiteral("_s.jpg");
    QString pageFile = m_baseName + QStringLiteral("_b.jpg");
    const QImage source(m_workingPath);
    if (source.isNull()) return false;

    const bool svg = m_workingPath.toLower().endsWith(QLatin1String(".svg"));
    // The same computation as in GetFileInfoImage, so the size in the job matches the one already
    // reported to the owner.
    const double s = ComputePageScale(source.width(), source.height(), -1);
    const QSize big(ScaledSide(source.width(), s), ScaledSide(source.height(), s));
    // Whole-number quarters: a page of 1920 × 1080 gets a preview box of 480 × 270.
    const QSize small(big.width() / 4, big.height() / 4);
    const bool large = big.width() > kLargeImageSide || big.height() > kLargeImageSide;
    int q = ImageQuality();
    // Decided on the scaled size, not the source's. A quality of 80 drops to 60 for a large page.
    if (large) q = int(q * kLargeImageQualityFactor);

    QImage page = source.scaled(big, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QString fmt = QStringLiteral("JPG");
    int format = 1;
    const bool alpha = source.hasAlphaChannel();
    // JPG has no alpha channel, so a source with transparency starts out as PNG, and the file
    // name, the format name and the job's format number change together.
    if (alpha) {
        fmt = QStringLiteral("PNG");
        m_hasAlpha = true;
        pageFile = m_baseName + QStringLiteral("_b.png");
        format = 2;
    }
    if (!IsCancelled()) {
        if (alpha && svg) {
            QPainter painter(&page);
            // DestinationOver paints behind what is already there, so the colour shows only
            // through the transparent parts.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
            painter.fillRect(page.rect(), kSvgPageBackground);
        }
        SaveRender(page, pageFile, fmt, alpha ? kPngDefaultQuality : q);
        // A transparent page that comes out too big on disk is written again as JPG and gives up
        // its transparency. The flag, name and format number have to follow, because the job tells
        // the owner which file to expect.
        if (m_hasAlpha && QFileInfo(pageFile).size() > kMaxTransparentPageBytes) {
            QFile::remove(pageFile);
            m_hasAlpha = false;
            fmt = QStringLiteral("JPG");
            pageFile = m_baseName + QStringLiteral("_b.jpg");
            format = 1;
            SaveRender(page, pageFile, fmt, q);
        }
    }

    const int pq = large ? kLargeImagePreviewQuality : kImagePreviewQuality;
    QImage thumbnail = source.scaled(small, Qt::KeepAspectRatio, Qt::FastTransformation);
    // The preview is a JPG for every source, so transparent parts need a colour behind them here
    // even when the page itself keeps its alpha.
    if (alpha && !thumbnail.isNull()) {
        QPainter painter(&thumbnail);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
        painter.fillRect(thumbnail.rect(), kPreviewBackground);
    }
    if (!IsCancelled()) SaveRender(thumbnail, preview, QStringLiteral("JPG"), pq);

    if (!IsCancelled()) {
        auto* job = new PageJob;
        job->m_basePath = m_baseName;
        job->m_format = format;
        job->m_pageCount = 1;
        job->m_pageIndex = 0;
        job->m_width = big.width();
        job->m_height = big.height();
        Offer(job);
    }
    return true;
}

// Keeps the thread alive after the last page, asleep until a page is requested or the converter is
// cancelled. Only a cancel ends it.
void C_TConverter::ServeHDPages()
{
    for (;;) {
        qint32 page = kNoPage;
        {
            C_TMutexLocker lock(&m_mutex);
            while (!m_cancelled && m_hdPage == kNoPage) m_mutex.Wait(m_wake);
            if (m_cancelled) return;
            // The slot keeps its value during the render, so the comparison afterwards can tell a
            // newer request from the one just served.
            page = m_hdPage;
        }
        const QString name = m_baseName + QLatin1Char('_') + QString::number(page) + QStringLiteral("_hd.")
                             + m_format.toLower();
        QString offered = name;
        // "AUTO" lets the render choose its own format: the file it wrote is offered.
        if (!QFileInfo::exists(name) && RenderPdfPage(page, true) && !m_lastOutput.isEmpty()) offered = m_lastOutput;
        // Called without m_mutex held, so requests and a cancel can come in while the owner takes
        // the picture.
        m_owner->OfferPageImage(offered);
        C_TMutexLocker lock(&m_mutex);
        // A request made during the render is kept for the next turn.
        if (m_hdPage == page) m_hdPage = kNoPage;
        if (m_cancelled) return;
    }
}

QSize C_TConverter::PdfPageSize(double boxWidth, double boxHeight)
{
    // Both come from ReadInfoFile's checks or from a picture: finite, positive, at most
    // kMaxBoxSide, so their whole parts are ints.
    if (!(boxWidth > 0 && boxWidth <= kMaxBoxSide && boxHeight > 0 && boxHeight <= kMaxBoxSide)) return QSize(0, 0);
    // With a minimum of 1350 and a limit of 1920, a box of 595 × 842 gets scale 1350 / 595, about
    // 2.269, and becomes 1350 × 1910. Only the scale uses whole parts; the sides keep their
    // fractions until ScaledSide truncates them.
    const double s = ComputePageScale(int(boxWidth), int(boxHeight), kPageMinimum);
    return QSize(ScaledSide(boxWidth, s), ScaledSide(boxHeight, s));
}

// Enlarges until both sides reach the minimum, then shrinks to the limit, which wins when the two
// conflict. With 1350 and 1920, a page of 300 × 900 first gets 4.5, but its height would be 4050,
// so the scale falls to 1920 / 900 and the page ends as 640 × 1920.
double C_TConverter::ComputePageScale(int width, int height, int minimum)
{
    // Guards the divisions below; a scale of 0 makes both sides 0.
    if (width <= 0 || height <= 0) return 0.0;
    double s = 1.0;
    if (width < minimum || height < minimum) s = qMax(double(minimum) / width, double(minimum) / height);
    if (width * s > kMaxPageSide) s = double(kMaxPageSide) / width;
    // Tests the height with the scale already lowered for the width, so it can only shrink
    // further: 4000 × 5000 goes from 0.48 to 0.384 and ends as 1536 × 1920.
    if (height * s > kMaxPageSide) s = double(kMaxPageSide) / height;
    return s;
}
