#pragma once
#include "c_tmutexlocker.h"
#include "i_tpathoptions.h"

#include <QString>
#include <atomic>

// Where the program's files live. Every folder it returns ends with "/". Made and
// initialised by the controller's constructor; lives until the process ends.
class C_TPathManager
{
public:
    Q_DISABLE_COPY(C_TPathManager)
    ~C_TPathManager();

    static C_TPathManager* Create();
    // Null before Create.
    static C_TPathManager* GetInstance();

    // The program entry's machine-wide choice, set before the controller exists: empty,
    // or the folder that replaces the per-user data folder. Taken over by Init.
    static void SetUserFolderOverride(const QString& folder);
    static QString GetUserFolderOverride();
    // The current theme's name, kept up to date by the themes manager.
    static void SetCurrentThemeName(const QString& name);
    static QString GetCurrentThemeName();

    // Creates the user data, log, cache and documents folders and opens the log.
    void Init();
    // The options the developer folders follow; null (the default) turns them all off and
    // stores no open-file path. The caller keeps the object alive.
    void SetOptions(I_TPathOptions* options) { m_options.store(options); }

    QString GetAppFolder() const;
    QString GetUserDataFolder() const;
    QString GetCacheFolder() const;
    QString GetSessionsFolder() const;
    QString GetPermanentsFolder() const;
    QString GetGeneratedFolder() const;
    // Where packages and script libraries are unpacked.
    QString GetELFolder() const;
    QString GetSaveFolder() const;
    QString GetDocumentsFolder() const;
    QString GetMeetingsFolder() const;
    // Today's export folder: D + "Export/" + "yyyy-MM-dd" + "/".
    QString GetExportFolder() const;
    // "" when the machine-wide folder is unavailable.
    QString GetCommonFolder() const;
    QString GetCustomDevPath() const;
    QString GetMainPackageFolder() const;
    QString GetPackageFolder(const QString& name) const;
    QString GetPackageResourcePath(const QString& name) const;
    QString GetLibrariesFolder() const;
    QString GetThemesFolder() const;
    QString GetCurrentThemeFolder() const;
    QString GetOpenFilePath() const;

    // A new unique name in the generated folder (no file is made); any thread.
    QString GetGeneratedFileName(const QString& name);
    // An empty path changes nothing; otherwise stored as "OpenFilePath" and saved.
    void SetOpenFilePath(const QString& path);
    // DEV_MODE and THEME_CUSTOM both on: the libraries and "Main" come from CUSTOM_DEV_PATH.
    bool IsDevCustomMode() const;

private:
    C_TPathManager() = default;

    QString m_appFolder;
    QString m_userFolderOverride;
    mutable C_TMutex m_openFilePathMutex;
    QString m_openFilePath TGUARDED_BY(m_openFilePathMutex);
    std::atomic<quint32> m_generatedCount{0};
    std::atomic<I_TPathOptions*> m_options{nullptr};
};
