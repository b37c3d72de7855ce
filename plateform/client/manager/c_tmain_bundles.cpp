// The resource bundles at start and on disk: the installs of the shipped bundles into the user
// data folder, the version table they fill, and the release, deletion and clearing of the
// installed package files.
#include "c_tmain.h"
#include "tconfoptions.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tpathmanager.h"
#include "i_tadmingui.h"
#include "tbundleutils.h"
#include "tfileutils.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

namespace {
// Set by SetProgramFolder; the GUI thread's.
QString g_programFolder;

// Relative path -> "v M.m.b (<size> Bytes)". Written by the installers, which run before the
// controller exists, and only read afterwards; GUI thread only.
QMap<QString, QString>& BundleVersionTable()
{
    // Built on the first call, so the table does not depend on the order in which global objects
    // are constructed. Every caller gets a reference to the same map.
    static QMap<QString, QString> table;
    return table;
}

// A default-constructed value is 0.0.0, which no other version is below. Failed reads return it,
// so an unreadable file never counts as newer than anything.
struct S_TBundleVersion
{
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;

    // Compares numerically, field by field, and a later field counts only when the earlier ones
    // are equal. So 1.10.0 is greater than 1.9.5, because 10 > 9 settles it before build is looked
    // at. Equal versions give false.
    bool operator>(const S_TBundleVersion& other) const
    {
        if (major != other.major) return major > other.major;
        if (minor != other.minor) return minor > other.minor;
        return build > other.build;
    }
    QString Text() const { return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(build); }
};

// The first line of the bundle's version resource, read in that bundle alone, as a triple;
// 0.0.0 for a missing, refused or unreadable bundle.
S_TBundleVersion ReadBundleVersion(const QString& bundleFile, const QString& versionResource)
{
    S_TBundleVersion version;
    if (!QFileInfo(bundleFile).isFile()) return version;
    QByteArray bytes;
    if (!ReadBundleResourceAlone(bundleFile, versionResource, bytes)) {
        TLOG_WARNING(QStringLiteral("C_TMain::InstallResourceFile() > no readable version in ") + bundleFile);
        return version;
    }
    // Without a line break the whole resource is parsed. With one, the text is cut just after it:
    // for "1.4.2\nabc" the break is at index 5, and the first 6 bytes go to the parser.
    const int end = bytes.indexOf('\n');
    ParseVersion(QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end + 1)), version.major, version.minor,
                 version.build);
    return version;
}

// Gives "0" for a missing file, so the version table always has a number to show.
QString InstalledSizeText(const QString& file)
{
    const QFileInfo info(file);
    return QString::number(info.isFile() ? info.size() : 0);
}

// File names (files only) of a folder, in directory order.
QStringList ListBundleFolder(const QString& folder)
{
    // Hidden and system files are listed too, which a plain file filter would leave out. The names
    // are collected before the caller starts its loop, so callers can delete or replace files in
    // the folder while walking the list. A missing folder gives an empty list.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
}

// Tells package bundles from their descriptions: "abc.dat" passes and "abc_DESC.dat" does not. The
// release and deletion loops rely on this to leave descriptions in place. The match is
// case-sensitive.
bool IsPackageBundleFileName(const QString& name)
{
    return name.endsWith(QLatin1String(".dat")) && !name.endsWith(QLatin1String("_DESC.dat"));
}

}  // namespace

// Callers append relative paths directly to the result, so an override without a closing slash
// gets one: "/data/x" becomes "/data/x/". The default location is passed on as it is.
QString C_TMain::InstallTargetFolder()
{
    const QString common = C_TPathManager::GetUserFolderOverride();
    if (common.isEmpty()) return GetAppDataLocation();
    return common.endsWith(QLatin1Char('/')) ? common : common + QLatin1Char('/');
}

void C_TMain::SetProgramFolder(const QString& folder)
{
    g_programFolder = folder;
}

// The fallback adds the closing slash, but a folder that was set is returned unchanged. It must
// therefore end in a slash itself, since the installers append names such as "Packages/" straight
// to it.
QString C_TMain::ProgramFolder()
{
    return g_programFolder.isEmpty() ? QCoreApplication::applicationDirPath() + QLatin1Char('/') : g_programFolder;
}

// Returns a copy of the table in key order, because QMap iterates sorted: entries under
// "Packages/" come before those under "Themes/".
QList<QPair<QString, QString>> C_TMain::GetBundleVersions()
{
    QList<QPair<QString, QString>> out;
    const QMap<QString, QString>& table = BundleVersionTable();
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) out << qMakePair(it.key(), it.value());
    return out;
}

// Brings one installed file up to the shipped version and records what is on disk afterwards. The
// file argument is relative to both folders and is also the key in the version table. With
// keepRegistered false, the file is unregistered after an update attempt or a successful first
// copy.
void C_TMain::InstallResourceFile(const QString& file, const QString& versionResource, bool keepRegistered)
{
    TTRACE(QStringLiteral("C_TMain::InstallResourceFile(%1,%2,%3)").arg(file, versionResource, C_TCallTrace::Bool(keepRegistered)));
    const QString target = InstallTargetFolder();
    const QString shipped = ProgramFolder() + file;
    const QString installed = target + file;

    const S_TBundleVersion shippedVersion = ReadBundleVersion(shipped, versionResource);

    if (!CreatePath(target)) TLOG_ERROR(QStringLiteral("C_TMain::InstallResourceFile() > cannot create ") + target);

    // Holds the version the table will show. It follows the installed file once one exists, and
    // returns to the shipped version only when the update copy succeeds.
    S_TBundleVersion reported = shippedVersion;
    if (QFileInfo::exists(installed)) {
        const S_TBundleVersion installedVersion = ReadBundleVersion(installed, versionResource);
        if (keepRegistered) RegisterResourceFile(installed);
        reported = installedVersion;
        // Strictly newer only: an equal or older shipped file leaves the installed one alone, and
        // so does a missing one, which reads as 0.0.0. An installed file that cannot be read also
        // counts as 0.0.0, so any shipped version above that replaces it.
        if (shippedVersion > installedVersion) {
            // A new file renamed over the installed one: a copy that is mapped is never
            // rewritten in place, and a failed copy leaves it as it was.
            if (CopyBundleFile(shipped, installed, versionResource)) {
                reported = shippedVersion;
                TLOG1(QStringLiteral("C_TMain::InstallResourceFile() > ") + file + QStringLiteral(" updated to ") +
                      shippedVersion.Text());
            } else {
                TLOG_ERROR(QStringLiteral("C_TMain::InstallResourceFile() > cannot copy ") + shipped +
                           QStringLiteral(" to ") + installed);
            }
            if (!keepRegistered) UnregisterResourceFile(installed);
        }
    } else if (!QFileInfo(shipped).isFile()) {
        TLOG_ERROR(QStringLiteral("C_TMain::InstallResourceFile() > cannot copy ") + shipped + QStringLiteral(" to ") +
                   installed + QStringLiteral(": no such file"));
    } else if (CopyBundleFile(shipped, installed, versionResource)) {
        if (!keepRegistered) UnregisterResourceFile(installed);
    } else {
        // A shipped file without a readable version is refused: it counts as absent.
        TLOG_ERROR(QStringLiteral("C_TMain::InstallResourceFile() > cannot copy ") + shipped + QStringLiteral(" to ") +
                   installed);
        reported = S_TBundleVersion();
    }

    // The size is read after the copy, so it describes the file now on disk, for example "v 1.4.2
    // (4096 Bytes)". When nothing could be installed the entry is "v 0.0.0 (0 Bytes)". A repeated
    // install overwrites the entry for the same file.
    BundleVersionTable().insert(file, QStringLiteral("v ") + reported.Text() + QStringLiteral(" (") +
                                          InstalledSizeText(installed) + QStringLiteral(" Bytes)"));
}

void C_TMain::InstallPackages()
{
    TTRACE(QStringLiteral("C_TMain::InstallPackages"));
    const QString target = InstallTargetFolder() + QStringLiteral("Packages/");
    CreatePath(target);
    const QStringList shipped = ListBundleFolder(ProgramFolder() + QStringLiteral("Packages/"));
    QStringList installedOnly = ListBundleFolder(target);
    // What remains are the files in the user's folder that have no shipped counterpart. Shipped
    // names are dropped because the loop below handles them through InstallResourceFile.
    for (const QString& name : shipped) installedOnly.removeAll(name);

    for (const QString& name : shipped) {
        if (!name.endsWith(QLatin1String(".dat"))) continue;
        // Cuts ".dat", so "abc_DESC.dat" looks for its version under
        // ":/QRCPackage/abc_DESC/version.info". Each bundle carries its own name in its resource
        // path, so a renamed file would no longer find its version.
        const QString baseName = name.chopped(4);
        InstallResourceFile(QStringLiteral("Packages/") + name,
                            QStringLiteral(":/QRCPackage/") + baseName + QStringLiteral("/version.info"),
                            name.endsWith(QLatin1String("_DESC.dat")));
    }
    // Descriptions fetched earlier from the back end are there from the start.
    for (const QString& name : installedOnly) {
        // Other leftover files, package bundles included, stay on disk unregistered.
        if (!name.endsWith(QLatin1String("_DESC.dat"))) continue;
        if (!RegisterResourceFile(target + name))
            TLOG_WARNING(QStringLiteral("C_TMain::InstallPackages() > cannot register ") + target + name);
    }
}

void C_TMain::InstallThemes()
{
    TTRACE(QStringLiteral("C_TMain::InstallThemes"));
    CreatePath(InstallTargetFolder() + QStringLiteral("Themes/"));
    for (const QString& name : ListBundleFolder(ProgramFolder() + QStringLiteral("Themes/"))) {
        if (!name.endsWith(QLatin1String("_THEME.dat"))) continue;
        // sizeof counts the terminating zero, hence the minus one: 11 - 1 = 10 characters are cut,
        // and "Default_THEME.dat" gives "Default".
        const QString theme = name.chopped(int(sizeof("_THEME.dat")) - 1);
        // The splash and the window's forms read the Default theme's pictures right away.
        InstallResourceFile(QStringLiteral("Themes/") + name,
                            QStringLiteral(":/Vantrel/Themes/") + theme + QStringLiteral("/version.info"),
                            theme == QLatin1String("Default"));
    }
}

// Rebuilds the language folder from the installed nlolk.dat, which must already be in the target
// folder. If that bundle cannot be registered, the function returns after the old folder was
// cleared, leaving no language files copied.
void C_TMain::InstallLanguages()
{
    TTRACE(QStringLiteral("C_TMain::InstallLanguages"));
    const QString target = InstallTargetFolder();
    const QString lang = target + QStringLiteral("Languages/");
    // Clearing comes first because QFile::copy does not overwrite: a file left from an earlier
    // start would make its copy fail and keep the old text.
    DeleteDirectory(lang, true);
    C_TClock::SleepMs(100);
    if (!CreatePath(lang)) CreatePath(lang);

    const QString bundle = target + QStringLiteral("nlolk.dat");
    // Remembered so that the end of the function undoes only its own registration. A bundle that
    // was in use before the call stays registered.
    const bool wasRegistered = IsResourceFileRegistered(bundle);
    if (!RegisterResourceFile(bundle)) {
        TLOG_WARNING(QStringLiteral("C_TMain::InstallLanguages() > cannot register ") + bundle);
        return;
    }
    // Walks the top level of ":/lang/" only, without subfolders. One failed copy is logged and the
    // rest still go ahead.
    QDirIterator entries(QStringLiteral(":/lang/"), QDir::Files);
    while (entries.hasNext()) {
        const QString source = entries.next();
        const QString copy = lang + entries.fileName();
        if (!QFile::copy(source, copy)) {
            TLOG_ERROR(QStringLiteral("C_TMain::InstallLanguages() > cannot copy ") + source + QStringLiteral(" to ") + copy);
            continue;
        }
        // A resource reads as read-only, and the copy takes its permissions.
        QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
                                        QFile::ReadGroup | QFile::ReadOther);
    }
    if (!wasRegistered) UnregisterResourceFile(bundle);
}

// Both options must be non-zero. While this holds, UnloadPackageFiles releases bundles but keeps
// their files, and DeletePackageFiles does nothing.
bool C_TMain::IsEditingPackage()
{
    return GetConfOption(TConfOption::DEV_MODE) != 0 && GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0;
}

void C_TMain::UnloadPackageFiles()
{
    TTRACE(QStringLiteral("C_TMain::UnloadPackageFiles"));
    const QString folder = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Packages/");
    const bool keep = IsEditingPackage();
    for (const QString& name : ListBundleFolder(folder)) {
        if (!IsPackageBundleFileName(name)) continue;
        const QString path = folder + name;
        // Released before it is deleted, so the resource system no longer holds the file when it
        // is removed. A failed release is only logged, and the deletion is still tried.
        if (!UnregisterResourceFile(path))
            TLOG_WARNING(QStringLiteral("C_TMain::UnloadPackageFiles() > cannot release ") + path);
        if (!keep && !QFile::remove(path))
            TLOG_WARNING(QStringLiteral("C_TMain::UnloadPackageFiles() > cannot delete ") + path);
    }
}

// Unlike UnloadPackageFiles, this never releases a bundle: it removes only the package files that
// are not registered at the moment.
void C_TMain::DeletePackageFiles()
{
    TTRACE(QStringLiteral("C_TMain::DeletePackageFiles"));
    if (IsEditingPackage()) return;
    const QString folder = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Packages/");
    for (const QString& name : ListBundleFolder(folder)) {
        if (!IsPackageBundleFileName(name)) continue;
        const QString path = folder + name;
        // The running table's bundle stays while it is registered.
        if (IsResourceFileRegistered(path)) continue;
        if (!QFile::remove(path)) TLOG_WARNING(QStringLiteral("C_TMain::DeletePackageFiles() > cannot delete ") + path);
    }
}

// Removes the installed bundles and the cache folder first and restarts last, since the running
// program does not reinstall them here. Without a GUI object there is no restart, and the files
// stay absent until the program is next started.
void C_TMain::ClearCache()
{
    TTRACE(QStringLiteral("C_TMain::ClearCache"));
    const QString folder = C_TPathManager::GetInstance()->GetUserDataFolder();
    DeleteDirectory(folder + QStringLiteral("Packages/"), false);
    DeleteDirectory(folder + QStringLiteral("Themes/"), false);
    QFile::remove(folder + QStringLiteral("nlolk.dat"));
    DeleteDirectory(folder + QStringLiteral("cache/"), false);
    TLOG1(QStringLiteral("C_TMain::ClearCache() > restarting"));
    // The installers copy the shipped bundles again at the next start.
    if (m_gui) m_gui->RestartApp();
}
