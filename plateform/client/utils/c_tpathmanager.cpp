/*
 * Builds the program's folder paths by joining fixed names to a few base locations, and creates
 * the main ones at start. Init comes first: it takes over the user folder override, from which the
 * cache, sessions, generated and unpacked package folders all derive, then makes the folders and
 * opens the log. The developer options, when set, redirect packages, libraries and themes at each
 * call. The override, theme name and save folder are process-wide texts behind one mutex, while
 * the open-file path has its own.
 */
#include "c_tpathmanager.h"

#include "c_tclock.h"
#include "c_tlogfile.h"
#include "tfileutils.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QMutexLocker>

namespace {
std::atomic<C_TPathManager*> g_pathManager{nullptr};

QMutex g_processTextMutex;  // guards the three texts below
QString g_userFolderOverride;
QString g_currentThemeName;
QString g_saveFolder;       // empty until Init
}  // namespace

C_TPathManager::~C_TPathManager() = default;

C_TPathManager* C_TPathManager::Create()
{
    // A repeated call returns the object the first one made.
    if (!g_pathManager.load()) g_pathManager.store(new C_TPathManager());
    return g_pathManager.load();
}

C_TPathManager* C_TPathManager::GetInstance()
{
    return g_pathManager.load();
}

void C_TPathManager::SetUserFolderOverride(const QString& folder)
{
    // A QString read while another thread assigns it is a data race, so the setters and getters of
    // these texts take the same mutex and the getters return a copy.
    QMutexLocker lock(&g_processTextMutex);
    g_userFolderOverride = folder;
}

QString C_TPathManager::GetUserFolderOverride()
{
    QMutexLocker lock(&g_processTextMutex);
    return g_userFolderOverride;
}

void C_TPathManager::SetCurrentThemeName(const QString& name)
{
    QMutexLocker lock(&g_processTextMutex);
    g_currentThemeName = name;
}

QString C_TPathManager::GetCurrentThemeName()
{
    QMutexLocker lock(&g_processTextMutex);
    return g_currentThemeName;
}

void C_TPathManager::Init()
{
    // The override is copied here, so a later SetUserFolderOverride changes no path until Init
    // runs again. This member and the application folder are read without a lock, so Init must
    // finish before other threads ask for paths.
    m_userFolderOverride = GetUserFolderOverride();
    m_appFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    const QString userFolder = GetUserDataFolder();
    // The whole path must exist first, because mkdir below adds one level at a time; for the same
    // reason "Log" is made before "Log/sendlog".
    CreatePath(userFolder);
    // Single-level creations; a failure shows later where a file is written.
    QDir().mkdir(userFolder + QStringLiteral("Log"));
    QDir().mkdir(userFolder + QStringLiteral("cache"));
    QDir().mkdir(userFolder + QStringLiteral("Log/sendlog"));

    // Opened only after its folder has been made. The log is null once it has been shut down, and
    // the paths are then set up without it.
    if (C_TLogFile* log = C_TLogFile::GetInstance()) log->Open(userFolder + QStringLiteral("Log/"));

    {
        QMutexLocker lock(&g_processTextMutex);
        // Only the path is recorded; Init does not create this folder.
        g_saveFolder = userFolder + QStringLiteral("Save/");
    }

    QDir().mkpath(GetDocumentsLocation() + QStringLiteral("Qellan"));
    {
        C_TMutexLocker lock(&m_openFilePathMutex);
        // A starting value for this run, set directly so that it is not passed to the options as a
        // user's choice would be.
        m_openFilePath = GetPicturesLocation();
    }

    CreatePath(GetCacheFolder());
    CreatePath(GetSessionsFolder());
    CreatePath(GetPermanentsFolder());
    CreatePath(GetGeneratedFolder());

    m_generatedCount.store(0);
}

QString C_TPathManager::GetAppFolder() const
{
    return m_appFolder;
}

// The override has two forms. One ending in "/" is taken as the complete folder, so "D:/data/" is
// returned unchanged; any other is a name below the application data location, so "test" gives
// that location plus "test/".
QString C_TPathManager::GetUserDataFolder() const
{
    if (m_userFolderOverride.isEmpty()) return GetAppDataLocation();
    if (m_userFolderOverride.endsWith(QLatin1Char('/'))) return m_userFolderOverride;
    return GetAppDataLocation() + m_userFolderOverride + QLatin1Char('/');
}

QString C_TPathManager::GetCacheFolder() const
{
    return GetUserDataFolder() + QStringLiteral("cache/");
}

QString C_TPathManager::GetSessionsFolder() const
{
    return GetCacheFolder() + QStringLiteral("Sessions/");
}

QString C_TPathManager::GetPermanentsFolder() const
{
    return GetCacheFolder() + QStringLiteral("Permanents/");
}

QString C_TPathManager::GetGeneratedFolder() const
{
    return GetCacheFolder() + QStringLiteral("Generated/");
}

QString C_TPathManager::GetELFolder() const
{
    return GetCacheFolder() + QStringLiteral("ELFolder/");
}

QString C_TPathManager::GetSaveFolder() const
{
    QMutexLocker lock(&g_processTextMutex);
    return g_saveFolder;
}

QString C_TPathManager::GetDocumentsFolder() const
{
    return GetDocumentsLocation() + QStringLiteral("Qellan") + QLatin1Char('/');
}

QString C_TPathManager::GetMeetingsFolder() const
{
    return GetDocumentsFolder() + QCoreApplication::translate("NoluCore", "Meetings") + QLatin1Char('/');
}

QString C_TPathManager::GetExportFolder() const
{
    // The date is the local one, so the folder changes at local midnight, and a caller that needs
    // one folder for a longer job should keep the result.
    const QDate today = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toLocalTime().date();
    return GetDocumentsFolder() + QStringLiteral("Export/") + today.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/');
}

QString C_TPathManager::GetCommonFolder() const
{
    const QString common = GetCommonDataLocation();
    // Joining to an empty location would give a relative path, which would resolve against the
    // working directory.
    if (common.isEmpty()) return QString();
    return common + QStringLiteral("Qellan") + QLatin1Char('/');
}

QString C_TPathManager::GetCustomDevPath() const
{
    // The pointer is loaded once, so the null test and the call use the same object even if
    // SetOptions runs in between.
    const I_TPathOptions* options = m_options.load();
    return options ? options->GetCustomDevPath() : QString();
}

bool C_TPathManager::IsDevCustomMode() const
{
    const I_TPathOptions* options = m_options.load();
    return options && options->IsDevCustomMode();
}

QString C_TPathManager::GetMainPackageFolder() const
{
    // The developer path is joined without a separator here and in the methods below, so the
    // options must supply it with a trailing "/".
    if (IsDevCustomMode()) return GetCustomDevPath() + QStringLiteral("Main") + QLatin1Char('/');
    return GetELFolder() + QStringLiteral("Main") + QLatin1Char('/');
}

QString C_TPathManager::GetPackageFolder(const QString& name) const
{
    // An empty name means the main package, which follows the global developer mode. Other
    // packages are redirected one by one through IsInPackageDev, so one can come from the
    // developer path while the rest stay in the unpacked folder.
    if (name.isEmpty() || name == QLatin1String("Main")) return GetMainPackageFolder();
    const I_TPathOptions* options = m_options.load();
    if (options && options->IsInPackageDev(name)) return GetCustomDevPath() + QStringLiteral("Packages/") + name + QLatin1Char('/');
    return GetELFolder() + QStringLiteral("Packages/") + name + QLatin1Char('/');
}

QString C_TPathManager::GetPackageResourcePath(const QString& name) const
{
    if (name.isEmpty() || name == QLatin1String("Main")) return GetMainPackageFolder();
    const I_TPathOptions* options = m_options.load();
    if (options && options->IsInPackageDev(name)) return GetCustomDevPath() + QStringLiteral("Packages/") + name + QLatin1Char('/');
    // Unlike GetPackageFolder, the fallback is a Qt resource path inside the program, which can be
    // read but not written. The main package is still taken from disk.
    return QStringLiteral(":/QRCPackage/") + name + QLatin1Char('/');
}

QString C_TPathManager::GetLibrariesFolder() const
{
    if (IsDevCustomMode()) return GetCustomDevPath() + QStringLiteral("TLibraries") + QLatin1Char('/');
    return GetELFolder() + QStringLiteral("TLibraries") + QLatin1Char('/');
}

QString C_TPathManager::GetThemesFolder() const
{
    if (IsDevCustomMode()) return GetCustomDevPath() + QStringLiteral("Themes") + QLatin1Char('/');
    // Outside developer mode the themes are Qt resources, so nothing can be written below this
    // path.
    return QStringLiteral(":/Vantrel/") + QStringLiteral("Themes") + QLatin1Char('/');
}

QString C_TPathManager::GetCurrentThemeFolder() const
{
    return GetThemesFolder() + GetCurrentThemeName() + QLatin1Char('/');
}

QString C_TPathManager::GetOpenFilePath() const
{
    C_TMutexLocker lock(&m_openFilePathMutex);
    return m_openFilePath;
}

// The name is the time in hexadecimal, the 40 hash digits and a decimal count: 1700000000000 ms
// gives "18bcfe56800" in front. Hashing keeps characters that a file name cannot hold out of the
// result.
QString C_TPathManager::GetGeneratedFileName(const QString& name)
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
    const QString time = QString::number(static_cast<qulonglong>(C_TClock::WallMs()), 16);
    // fetch_add gives concurrent callers different numbers, so the same name asked for twice
    // within one millisecond still yields two file names.
    const quint32 count = m_generatedCount.fetch_add(1);
    return GetGeneratedFolder() + time + hash + QString::number(count);
}

void C_TPathManager::SetOpenFilePath(const QString& path)
{
    if (path.isEmpty()) return;
    {
        C_TMutexLocker lock(&m_openFilePathMutex);
        m_openFilePath = path;
    }
    // Called after the lock is released, so the options object may read the path back without a
    // deadlock. Without options the new path lasts only for this run.
    if (I_TPathOptions* options = m_options.load()) options->StoreOpenFilePath(path);
}
