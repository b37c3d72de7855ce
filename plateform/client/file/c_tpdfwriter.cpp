/*
 * Writes pictures into one PDF, a page per picture, with the page cut to the picture's size. Open
 * comes first, then AddImagePage for each picture; destroying the object finishes the document.
 * Output goes through a QSaveFile, so the target file is replaced only by the commit at the end.
 */
#include "c_tpdfwriter.h"

#include "tfileutils.h"
#include "tlog.h"

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {
// A page exactly the size of the picture at the writer's resolution.
QPageSize PdfPageSizeOf(const QImage& picture)
{
    // Pixels over dots per inch give inches: at a resolution of 300, 1200 x 600 pixels would make
    // 4 x 2 inches. ExactMatch keeps Qt from snapping to a near standard size.
    return QPageSize(QSizeF(double(picture.width()) / C_TPDFWriter::kResolution,
                            double(picture.height()) / C_TPDFWriter::kResolution),
                     QPageSize::Inch, QString(), QPageSize::ExactMatch);
}
}  // namespace

C_TPDFWriter::C_TPDFWriter(const QString& folder, const C_TSave* save) : m_folder(folder), m_save(save) {}

C_TPDFWriter::~C_TPDFWriter()
{
    // Ending the painter completes the PDF, so painter and writer must go before the file is
    // committed.
    if (m_painter) m_painter->end();
    m_painter.reset();
    m_writer.reset();
    if (!m_file) return;
    if (m_pages == 0) {
        // Without a page the output is discarded and a file already at that path stays as it was.
        m_file->cancelWriting();
        return;
    }
    if (!m_file->commit()) TLOG_ERROR(QStringLiteral("C_TPDFWriter > cannot write ") + m_path);
}

bool C_TPDFWriter::Open(const QString& name)
{
    if (m_file) {
        TLOG_ERROR(QStringLiteral("C_TPDFWriter::Open() > a document is open already: ") + m_path);
        return false;
    }
    QString folder = m_folder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString path = folder + name;
    if (!folder.isEmpty()) CreatePath(folder);
    // Held locally until it opens, so a failure leaves the members unset and Open can be tried
    // again.
    auto file = std::make_unique<QSaveFile>(path);
    if (!file->open(QIODevice::WriteOnly)) {
        TLOG_ERROR(QStringLiteral("C_TPDFWriter::Open() > cannot open ") + path);
        return false;
    }
    m_path = path;
    m_file = std::move(file);
    m_writer = std::make_unique<QPdfWriter>(m_file.get());
    m_writer->setCreator(QStringLiteral("Qellan"));
    m_writer->setResolution(kResolution);
    m_writer->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    return true;
}

bool C_TPDFWriter::AddImagePage(const QImage& picture)
{
    if (!m_writer || picture.isNull()) return false;
    // Set before begin or newPage, since a size applies to the page started next.
    m_writer->setPageSize(PdfPageSizeOf(picture));
    if (!m_painter) {
        // The painter starts on the first page, once that page has its size.
        m_painter = std::make_unique<QPainter>();
        if (!m_painter->begin(m_writer.get())) {
            TLOG_ERROR(QStringLiteral("C_TPDFWriter::AddImagePage() > cannot paint into ") + m_path);
            m_painter.reset();
            return false;
        }
    } else if (!m_writer->newPage()) {
        return false;
    }
    m_painter->drawImage(QRect(0, 0, picture.width(), picture.height()), picture);
    ++m_pages;
    return true;
}
