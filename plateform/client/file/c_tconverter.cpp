#include "c_tconverter.h"

#include "c_tcalltrace.h"
#include "c_tdropfile.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSet>

namespace {
bool EndsWithOneOf(const QString& path, std::initializer_list<const char*> endings)
{
    for (const char* ending : endings)
        if (path.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
    return false;
}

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

bool IsConvertibleFile(const QString& path)
{
    return IsImageFile(path) || IsPdfLikeFile(path) || IsOfficeFile(path);
}

C_TConverter::C_TConverter(C_TDropfile* owner) : m_owner(owner)
{
    TSTANDIN(QStringLiteral("C_TConverter::C_TConverter"));
}

C_TConverter::~C_TConverter()
{
    TLOG1(QStringLiteral("C_TConverter destructor Thread ?"));
}

void C_TConverter::Start(int placeholderId, const QString& path)
{
    m_sourcePath = path;
    m_placeholderId = placeholderId;
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    TLOG1(QStringLiteral("C_TConverter Thread start on file %1 with doc id %2").arg(path).arg(placeholderId));
    start(QThread::InheritPriority);
}

void C_TConverter::run()
{
    TSTANDIN(QStringLiteral("C_TConverter::run"));
    TLOG_WARNING(QStringLiteral("C_TConverter::run() > no document conversion in this build: ") + m_sourcePath);
    if (!IsCancelled() && m_owner) m_owner->ReportConverterInfo(this, 0);
    TLOG1(QStringLiteral("C_TConverter id %1 - Thread run return").arg(GetDocId()));
}

void C_TConverter::Cancel()
{
    QMutexLocker lock(&m_mutex);
    m_cancelled = true;
    m_wake.wakeAll();
}

void C_TConverter::SetDocId(quint32 docId)
{
    QMutexLocker lock(&m_mutex);
    m_docId = docId;
    m_wake.wakeAll();
}

void C_TConverter::RequestHDPage(qint32 page)
{
    QMutexLocker lock(&m_mutex);
    m_hdPage = page > 0 ? page - 1 : kNoPage;
    m_wake.wakeAll();
}

qint32 C_TConverter::WaitForHDPage(unsigned long timeoutMs)
{
    const QDeadlineTimer deadline{qint64(timeoutMs)};
    QMutexLocker lock(&m_mutex);
    // The page is tested before each sleep, so a request made before the wait is not lost.
    while (m_hdPage == kNoPage) {
        if (!m_wake.wait(&m_mutex, deadline)) break;
    }
    const qint32 page = m_hdPage;
    m_hdPage = kNoPage;
    return page;
}

bool C_TConverter::IsCancelled() const
{
    QMutexLocker lock(&m_mutex);
    return m_cancelled;
}

quint32 C_TConverter::GetDocId() const
{
    QMutexLocker lock(&m_mutex);
    return m_docId;
}
