/*
 * Zips the folder under a temporary name and renames the result to the final path only once
 * zipping has succeeded.
 */
#include "c_tarchiver.h"

#include "c_tzip.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QDir>
#include <QFile>

bool C_TArchiver::Archive(const QString& folder, const QString& archivePath)
{
    // QFile::rename does not overwrite, so an old archive left in place would make the last step
    // fail.
    if (QFile::exists(archivePath)) {
        TLOG_WARNING(QStringLiteral("C_TArchiver::Archive() > Warning : ") + archivePath +
                     QStringLiteral(" already exists : delete !"));
        QFile::remove(archivePath);
    }

    const QString source = QDir::cleanPath(folder);
    const QString target = QDir::cleanPath(archivePath);
    TLOG1(QStringLiteral("C_TArchiver::Archive() > Archive ") + source + QStringLiteral(" to ") + target);

    const QString temporary = GetFileDirectory(target) + QStringLiteral("tarchive.tmp");
    // The temporary name is fixed, so a leftover from an interrupted run is cleared first.
    QFile::remove(temporary);

    if (!C_TZip::ZipFolder(source, temporary, QString())) {
        TLOG_ERROR(QStringLiteral("C_TArchiver::Archive() > faile to zip ") + source + QStringLiteral(" in ") + temporary);
        QFile::remove(temporary);
        return false;
    }
    if (QFile::rename(temporary, target)) return true;
    // No temporary file stays behind a failed run, whichever step failed.
    QFile::remove(temporary);
    return false;
}
