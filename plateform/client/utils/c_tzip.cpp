#include "c_tzip.h"

#include "c_tzipwriter.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString CleanExclusionRoot(const QString& exclusionRoot, const QString& zipPath)
{
    QString root = exclusionRoot.isEmpty() ? GetFileDirectory(zipPath) : exclusionRoot;
    if (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    // Relative to the working folder, as the listed folders' absolute paths are.
    return QDir::cleanPath(QDir(root).absolutePath());
}
}  // namespace

bool C_TZip::ZipFolder(const QString& folder, const QString& zipPath, const QString& exclusionRoot)
{
    const QString root = CleanExclusionRoot(exclusionRoot, zipPath);
    const QString archivePath = ShortPath(GetFileDirectory(zipPath)) + GetFileName(zipPath);

    std::unique_ptr<C_TZipWriter> zip = C_TZipWriter::Create(archivePath.toUtf8());
    if (!zip) return false;

    // The archive may lie in the folder itself: it is never taken into itself.
    const QString self = QFileInfo(archivePath).canonicalFilePath();

    QStringList entries;
    ListEntries(entries, folder, QString(), root);

    for (const QString& entry : entries) {
        if (entry.endsWith(QLatin1Char('/'))) {
            // ZIP folder names keep "/" between their parts; the writer adds the final "/".
            const QString name = entry.left(entry.size() - 1);
            if (zip->AddFolder(name.toUtf8()) != C_TZipWriter::kOk) {
                zip->Close();
                TLOG_ERROR(QStringLiteral("C_TZip::ZipFolder() cannot add ") + name);
                return false;
            }
        } else {
            const QString path = folder + QLatin1Char('/') + entry;
            const QString source = ShortPath(GetFileDirectory(path)) + GetFileName(path);
            if (!self.isEmpty() && QFileInfo(source).canonicalFilePath() == self) continue;
            if (zip->AddFile(entry.toUtf8(), source.toUtf8()) != C_TZipWriter::kOk) {
                zip->Close();
                TLOG_ERROR(QStringLiteral("C_TZip::ZipFolder() cannot add ") + entry + QStringLiteral("  (") + source +
                           QStringLiteral(")"));
                return false;
            }
        }
    }
    // The central directory is written last: an archive that could not be closed is no archive.
    return zip->Close() == C_TZipWriter::kOk;
}

void C_TZip::ListEntries(QStringList& list, const QString& folder, const QString& prefix, const QString& exclusionRoot)
{
    const QDir dir(folder + QLatin1Char('/') + prefix);
    // No Hidden, no System: dot-files, FIFOs, sockets and dangling links stay out.
    const QFileInfoList infos = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        if (name.startsWith(QLatin1Char('.'))) continue;
        const QString relative = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
        if (info.isDir()) {
            if (QDir::cleanPath(info.absoluteFilePath()) == exclusionRoot) continue;
            list << relative + QLatin1Char('/');
            ListEntries(list, folder, relative, exclusionRoot);
        } else {
            list << relative;
        }
    }
}
