#include "c_tzipwriter.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {
constexpr qint64 kChunk = 64 * 1024;
// Unix mode in the high half, the MS-DOS directory flag in the low byte.
constexpr quint32 kFolderAttributes = (0040755u << 16) | 0x10u;
}

struct C_TZipWriter::S_TState
{
    explicit S_TState(const QString& path) : file(path), zip(&file) {}

    QFile file;
    QuaZip zip;  // writes through file and closes it
    bool open = false;
};

C_TZipWriter::C_TZipWriter() = default;

C_TZipWriter::~C_TZipWriter()
{
    if (m_state && m_state->open) Close();
}

std::unique_ptr<C_TZipWriter> C_TZipWriter::Create(const QByteArray& filePath)
{
    std::unique_ptr<C_TZipWriter> writer(new C_TZipWriter());
    writer->m_state = std::make_unique<S_TState>(QString::fromUtf8(filePath));
    writer->m_state->zip.setUtf8Enabled(true);
    if (filePath.isEmpty() || !writer->m_state->zip.open(QuaZip::mdCreate)) return nullptr;
    writer->m_state->open = true;
    return writer;
}

int C_TZipWriter::AddFolder(const QByteArray& entryName)
{
    if (!m_state->open) return kNotOpen;
    QString name = QString::fromUtf8(entryName);
    // A trailing "/" is what marks a folder entry in a ZIP archive.
    if (!name.endsWith(QLatin1Char('/'))) name += QLatin1Char('/');
    QuaZipNewInfo info(name);
    info.externalAttr = kFolderAttributes;
    QuaZipFile entry(&m_state->zip);
    // Nothing to compress: stored.
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0)) return kEntryFailed;
    entry.close();
    return entry.getZipError() == ZIP_OK ? kOk : kWriteFailed;
}

int C_TZipWriter::AddFile(const QByteArray& entryName, const QByteArray& sourcePath)
{
    if (!m_state->open) return kNotOpen;
    const QString source = QString::fromUtf8(sourcePath);
    // Opening a FIFO would block until a writer came.
    if (!QFileInfo(source).isFile()) return kSourceUnreadable;
    QFile input(source);
    if (!input.open(QIODevice::ReadOnly)) return kSourceUnreadable;

    const QuaZipNewInfo info(QString::fromUtf8(entryName), source);  // date and permissions of the source
    QuaZipFile entry(&m_state->zip);
    if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION)) return kEntryFailed;

    QByteArray buffer(static_cast<int>(kChunk), Qt::Uninitialized);
    int result = kOk;
    for (;;) {
        const qint64 read = input.read(buffer.data(), kChunk);
        if (read < 0) {
            result = kSourceUnreadable;
            break;
        }
        if (read == 0) break;
        if (entry.write(buffer.constData(), read) != read) {
            result = kWriteFailed;
            break;
        }
    }
    entry.close();
    if (result == kOk && entry.getZipError() != ZIP_OK) result = kWriteFailed;
    return result;
}

int C_TZipWriter::Close()
{
    if (!m_state->open) return kNotOpen;
    m_state->open = false;
    m_state->zip.close();
    const bool zipOk = m_state->zip.getZipError() == ZIP_OK;
    if (m_state->file.isOpen()) m_state->file.close();
    // A failed flush at close stays in error().
    const bool fileOk = m_state->file.error() == QFileDevice::NoError;
    return zipOk && fileOk ? kOk : kWriteFailed;
}
