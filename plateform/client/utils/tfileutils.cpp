/*
 * Copies, deletes and creates folders, splits paths into their parts and finds the standard data
 * locations. Copying and deleting work through a folder recursively, and CopyDirectory uses
 * CreatePath to make its target and DeleteDirectory to clear moved subfolders. Steps that may fail
 * for a moment are tried again after a pause that holds the calling thread. The location getters
 * share one mutex and keep their first non-empty answer for the life of the process.
 */
#include "tfileutils.h"

#include "c_tclock.h"
#include "tlog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringList>

namespace {
// Hidden and System bring in dot-files and dangling links. Without them DeleteDirectory would
// leave such entries behind and the final rmdir would fail.
constexpr QDir::Filters kEveryEntry = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

bool IsSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool IsInside(const QString& source, const QString& target)
{
    // "/x2/" starts with "/x" but is not inside it.
    if (!target.startsWith(source)) return false;
    // A source ending in a separator already stops at a folder boundary, so the matching prefix
    // settles it: "/x/" contains "/x/y/".
    if (source.isEmpty() || IsSeparator(source.back())) return true;
    return target.size() > source.size() && IsSeparator(target.at(source.size()));
}

// Only regular files (or links to them) are copied: opening a FIFO would block the thread.
bool CopyRegularFile(const QString& source, const QString& target)
{
    // isFile() follows links, so a link to a file passes and a link to a folder does not.
    if (!QFileInfo(source).isFile()) return false;
    return QFile::copy(source, target);
}

bool EntryExists(const QString& path)
{
    const QFileInfo info(path);
    // exists() follows a link and is false when its target is gone; the second test still finds
    // the link itself, which occupies the name.
    return info.exists() || info.isSymLink();
}

QString DropOneTrailingSeparator(const QString& path)
{
    if (!path.isEmpty() && IsSeparator(path.back())) return path.left(path.size() - 1);
    return path;
}

// The last "/", or when there is none the last "\\".
int DirectorySeparatorIndex(const QString& path)
{
    // A "/" wins even when a "\\" comes later: "a/b\\c" gives 1, so the file name is "b\\c".
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? slash : path.lastIndexOf(QLatin1Char('\\'));
}

// Cached locations: computed once, on first use, then only read.
QMutex g_locationMutex;  // guards the four texts below
// In each of these texts, empty means not found yet; a found one ends in "/".
QString g_appDataLocation;
QString g_picturesLocation;
QString g_documentsLocation;
QString g_commonDataLocation;

QString CachedStandardLocation(QString& cache, QStandardPaths::StandardLocation kind)
{
    QMutexLocker lock(&g_locationMutex);
    // A lookup that found nothing leaves the cache empty, so the next call asks again.
    if (cache.isEmpty()) {
        const QStringList locations = QStandardPaths::standardLocations(kind);
        if (!locations.isEmpty() && !locations.first().isEmpty()) cache = locations.first() + QStringLiteral("/");
    }
    return cache;
}
}  // namespace

// target must end in a separator, because names are appended to it directly. The first failure
// does not stop the copy: the remaining entries are still handled and the result turns false.
bool CopyDirectory(const QString& source, const QString& target, bool move, bool overwrite, bool recursive)
{
    if (source == target) return true;
    // Copying a folder into its own subtree would keep finding the folders it has just made.
    // Without recursion subfolders are skipped, so the case is allowed.
    if (recursive && IsInside(source, target)) return false;

    CreatePath(target);

    const QFileInfoList entries = QDir(source).entryInfoList(kEveryEntry, QDir::DirsFirst | QDir::Name);
    bool result = true;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        const QString destination = target + name;
        // Links are tested before folders, so a link to a folder is not descended into;
        // CopyRegularFile refuses it and the result turns false.
        if (entry.isSymLink() || entry.isFile()) {
            // QFile::copy does not replace an existing file, so the old one must go first. Without
            // overwrite, an existing destination counts as a failed copy.
            if (overwrite && EntryExists(destination)) {
                if (!QFile::remove(destination)) {
                    C_TClock::SleepMs(100);
                    if (!QFile::remove(destination)) {
                        result = false;
                        TLOG_ERROR(QStringLiteral("CopyDirectory() ") + source + QStringLiteral(" > ") + target +
                                   QStringLiteral(" : fail to remove ") + name);
                    }
                }
            }
            bool copied = CopyRegularFile(entry.filePath(), destination);
            if (!copied) {
                C_TClock::SleepMs(100);
                copied = CopyRegularFile(entry.filePath(), destination);
                if (!copied) {
                    result = false;
                    TLOG_ERROR(QStringLiteral("CopyDirectory() ") + source + QStringLiteral(" > ") + target +
                               QStringLiteral(" : fail to copy ") + name);
                }
            }
            // The source goes only after its copy succeeded, so a failed move still has the
            // original.
            if (move && copied && !QFile::remove(entry.filePath())) result = false;
        } else if (entry.isDir()) {
            if (!recursive) continue;
            // An existing destination folder is kept and merged into.
            if (!QDir(destination).exists() && !QDir().mkdir(destination)) {
                result = false;
                continue;
            }
            if (!CopyDirectory(entry.filePath(), destination + QStringLiteral("/"), move, overwrite, recursive)) {
                result = false;
            } else if (move && !DeleteDirectory(entry.filePath(), false)) {
                result = false;
            }
        }
        // FIFOs, sockets and devices are neither copied nor moved.
    }
    return result;
}

bool CopyFilteredDirectory(const QString& source, const QString& target, const QString& filters)
{
    if (QFileInfo(source).isDir()) {
        // Folders are made before the filters are looked at, so a subfolder with no matching file
        // still appears, empty, in the target.
        if (!CreatePath(target)) return false;
        const QStringList names = QDir(source).entryList(kEveryEntry, QDir::Unsorted);
        for (const QString& name : names)
            CopyFilteredDirectory(source + QStringLiteral("/") + name, target + QStringLiteral("/") + name, filters);
        return true;
    }

    if (!filters.isEmpty()) {
        // Only the path is put in lower case, so the endings must be given that way, without
        // blanks: ".png,.jpg" accepts "A.PNG".
        const QString lower = source.toLower();
        bool matches = false;
        for (const QString& ending : filters.split(QLatin1Char(','))) {
            if (lower.endsWith(ending)) {
                matches = true;
                break;
            }
        }
        // A file left out by the filters is not a failure.
        if (!matches) return true;
    }
    if (!CopyRegularFile(source, target)) return false;
    // Replaces the source's permissions, so the copy of a read-only file can be written by its
    // owner and group.
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                      QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    return true;
}

bool DeleteDirectory(const QString& folder, bool keepRoot)
{
    // Drops a trailing "/" as well, so that "/x/link/" is examined as the link and not as the
    // folder behind it.
    const QString path = QDir::cleanPath(folder);
    // An empty path has to stop here: QDir would take it for the working folder.
    if (path.isEmpty()) return true;

    const QFileInfo root(path);
    // Removing a link to a folder removes the link; what it points to is left alone.
    if (root.isSymLink() && !keepRoot) return QFile::remove(path);
    // A missing folder counts as deleted, and a plain file is left alone. With keepRoot, a link to
    // a folder gets this far and the folder behind it is emptied.
    if (!root.isDir()) return true;

    const QFileInfoList entries = QDir(path).entryInfoList(kEveryEntry, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.filePath();
        if (entry.isDir() && !entry.isSymLink()) {
            // The result is not needed: whatever stays inside makes the rmdir of this folder fail.
            DeleteDirectory(entryPath, false);
            continue;
        }
        // unlink(): a link goes, its target stays.
        if (QFile::remove(entryPath)) continue;
        if (!entry.isSymLink()) {
            // Changing a link's permissions would change its target's.
            QFile::setPermissions(entryPath, QFile::permissions(entryPath) | QFileDevice::WriteOwner |
                                                 QFileDevice::WriteUser);
        }
        QFile::remove(entryPath);
    }

    if (keepRoot) return true;
    // rmdir refuses a folder that still has entries, so this one answer covers all the removals
    // above.
    return QDir().rmdir(path);
}

bool CreatePath(const QString& folder)
{
    // mkpath makes missing parents too. Up to four attempts are made, with pauses of 50, 150 and
    // 300 ms, so a lasting failure costs the caller half a second.
    const auto attempt = [&folder]() { return QDir(folder).exists() || QDir().mkpath(folder); };
    if (attempt()) return true;
    C_TClock::SleepMs(50);
    if (attempt()) return true;
    C_TClock::SleepMs(150);
    if (attempt()) return true;
    C_TClock::SleepMs(300);
    return attempt();
}

bool DirectoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsRealDirectory(const QString& path)
{
    // Unlike DirectoryExists, refuses a link to a folder.
    const QFileInfo info(path);
    return !path.isEmpty() && info.isDir() && !info.isSymLink();
}

bool FileOrFolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

QString ShortPath(const QString& path)
{
    // The path comes back unchanged, trailing "/" included; C_TZip::ZipFolder relies on that when
    // it appends a file name to the result.
    return path;
}

QString LongPath(const QString& path)
{
    const QString shortPath = ShortPath(path);
    return FileOrFolderExists(shortPath) ? shortPath : QString();
}

QString GetFileDirectory(const QString& path)
{
    const QString shortened = DropOneTrailingSeparator(path);
    const int separator = DirectorySeparatorIndex(shortened);
    // The separator is kept, so a name can be appended: "/a/b/c.txt" gives "/a/b/", "/a/b/" gives
    // "/a/", and "c.txt" gives an empty text.
    return separator >= 0 ? shortened.left(separator + 1) : QString();
}

QString GetFileName(const QString& path)
{
    const QString shortened = DropOneTrailingSeparator(path);
    const int separator = DirectorySeparatorIndex(shortened);
    // The counterpart of GetFileDirectory: "/a/b/" gives "b", and the two results joined give the
    // path without its trailing separator.
    return separator >= 0 ? shortened.mid(separator + 1) : shortened;
}

QString GetFileBaseName(const QString& path)
{
    const int separator = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const int start = separator + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // A dot counts only after the last separator: "/a.b/c" gives "c". Only the last ending is
    // dropped, so "x.tar.gz" gives "x.tar".
    if (dot > separator) return path.mid(start, dot - start);
    return path.mid(start);
}

QString GetFileExtension(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QString();
    const QString extension = path.mid(dot);
    // The dot is counted: ".JPEG" has 5 characters and gives ".jpeg", while ".config" has 7 and
    // gives an empty text.
    if (extension.size() >= 7) return QString();
    return extension.toLower();
}

QString SanitizeFileName(const QString& text)
{
    static const QString kForbidden = QStringLiteral("\"\\/|*?><:\n\r\t\b");
    QString result = text;
    for (QChar& c : result)
        if (kForbidden.contains(c)) c = QLatin1Char('_');
    // Cut first and trimmed after, so a blank left at the cut goes too. Line breaks and tabs have
    // become "_" by now and are not trimmed: "a/b\n" gives "a_b_".
    return result.left(256).trimmed();
}

QString GetAppDataLocation()
{
    // Qt builds this folder from the organization and application names, so they must be set
    // before the first call, whose answer is kept.
    return CachedStandardLocation(g_appDataLocation, QStandardPaths::AppLocalDataLocation);
}

QString GetPicturesLocation()
{
    return CachedStandardLocation(g_picturesLocation, QStandardPaths::PicturesLocation);
}

QString GetDocumentsLocation()
{
    return CachedStandardLocation(g_documentsLocation, QStandardPaths::DocumentsLocation);
}

QString GetCommonAppDataFolder()
{
    QString folder = qEnvironmentVariable("QELLAN_COMMON_APPDATA");
    // An unset variable and an empty one both lead to the default.
    if (folder.isEmpty()) folder = QStringLiteral("/var/lib");
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (folder.endsWith(QLatin1Char('/'))) folder.chop(1);
    // Comes without a trailing "/": "/srv/data//" gives "/srv/data", and "/" alone gives an empty
    // text.
    return folder;
}

QString GetCommonDataLocation()
{
    // Held across GetCommonAppDataFolder, which takes no lock itself; QMutex is not recursive, so
    // it must stay that way.
    QMutexLocker lock(&g_locationMutex);
    if (g_commonDataLocation.isEmpty()) {
        const QString folder = GetCommonAppDataFolder();
        // Without the folder, "/" would make the file-system root the machine-wide folder.
        if (!folder.isEmpty()) g_commonDataLocation = folder + QStringLiteral("/");
    }
    // Once filled, later changes of the environment variable have no effect here, though
    // GetCommonAppDataFolder still follows them.
    return g_commonDataLocation;
}
