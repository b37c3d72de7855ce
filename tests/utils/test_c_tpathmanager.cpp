/*
 * Checks which folders C_TPathManager answers with, mostly by comparing them with paths built from
 * the home and application data locations. The cases share one path manager and one controller in
 * the process, so their order counts: the first needs both to be absent, and the later ones run
 * Init again before they look at anything. The developer choices reach the manager through an
 * options object, normally backed by the controller's configuration and in the last case a fake.
 * Changed overrides, themes and options are set back at the end, since they would carry over into
 * the next case.
 */
#include "c_tcontrollerpathoptions.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_ttestclock.h"
#include "testsupport.h"
#include "tfileutils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

namespace {
C_TPathManager* Paths()
{
    return C_TPathManager::Create();
}

void InitWithOverride(const QString& override)
{
    C_TPathManager::SetUserFolderOverride(override);
    Paths()->Init();
}

bool IsDir(const QString& path)
{
    return QFileInfo(path).isDir();
}

C_TMain* Main()
{
    // The configuration gets a path in the test home while it has none, so that saving it has a
    // file to go to. A path already set is kept.
    C_TMain* main = C_TMain::Create();
    if (main->GetClientConf().GetPath().isEmpty())
        main->GetClientConf().SetPath(TestSupport::HomeDir() + "/nolu.client.conf");
    return main;
}

void SetOption(int n, const QString& value)
{
    Main()->SetConfString(MakeConfKey(n), value, false);
}
}  // namespace

// Runs first, while neither the controller nor Init has run.
TEST(PathManager, BeforeInitAndWithoutController)
{
    // Both singletons must still be absent. A case that ran earlier would have made them, and the
    // answers below would then say nothing about the state before Init.
    ASSERT_EQ(C_TPathManager::GetInstance(), nullptr);
    ASSERT_EQ(C_TMain::Get(), nullptr);
    C_TPathManager* paths = C_TPathManager::Create();
    EXPECT_EQ(C_TPathManager::GetInstance(), paths);
    EXPECT_EQ(C_TPathManager::Create(), paths);

    // Before Init the save folder and the open-file path are empty, while the user data folder
    // already answers with its default.
    EXPECT_EQ(paths->GetSaveFolder(), QString());
    EXPECT_EQ(paths->GetOpenFilePath(), QString());
    EXPECT_EQ(paths->GetUserDataFolder(), GetAppDataLocation());
    // No controller reads as options 0 and no keys.
    EXPECT_EQ(paths->GetCustomDevPath(), QString());
    EXPECT_EQ(paths->GetLibrariesFolder(), paths->GetELFolder() + "TLibraries/");
    EXPECT_EQ(paths->GetPackageFolder("Quiz"), paths->GetELFolder() + "Packages/Quiz/");
    paths->SetOpenFilePath("/pictures/elsewhere/");
    EXPECT_EQ(paths->GetOpenFilePath(), "/pictures/elsewhere/");
}

TEST(PathManager, InitCreatesFoldersAndOpensLog)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    const QString u = GetAppDataLocation();
    ASSERT_EQ(paths->GetUserDataFolder(), u);

    EXPECT_EQ(paths->GetAppFolder(), QCoreApplication::applicationDirPath() + "/");
    for (const QString& folder : {u, u + "Log/", u + "Log/sendlog/", u + "cache/", u + "cache/Sessions/",
                                  u + "cache/Permanents/", u + "cache/Generated/",
                                  GetDocumentsLocation() + "Qellan/"})
        EXPECT_TRUE(IsDir(folder)) << folder.toStdString();

    EXPECT_EQ(paths->GetSaveFolder(), u + "Save/");
    // Init names the save folder but does not create it, unlike the folders in the list above.
    EXPECT_FALSE(QFileInfo::exists(u + "Save"));
    EXPECT_EQ(paths->GetOpenFilePath(), GetPicturesLocation());

    C_TLogFile* log = C_TLogFile::GetInstance();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetLogFolder(), u + "Log/");
    log->LogSignificant("path manager test line", "test#1");
    EXPECT_TRUE(QFileInfo::exists(u + "Log/Log-0.txt"));
}

TEST(PathManager, FolderTable)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    const QString u = GetAppDataLocation();
    const QString d = TestSupport::HomeDir() + "/Documents/Qellan/";

    EXPECT_EQ(paths->GetCacheFolder(), u + "cache/");
    EXPECT_EQ(paths->GetSessionsFolder(), u + "cache/Sessions/");
    EXPECT_EQ(paths->GetPermanentsFolder(), u + "cache/Permanents/");
    EXPECT_EQ(paths->GetGeneratedFolder(), u + "cache/Generated/");
    EXPECT_EQ(paths->GetELFolder(), u + "cache/ELFolder/");
    EXPECT_EQ(paths->GetDocumentsFolder(), d);
    EXPECT_EQ(paths->GetMeetingsFolder(), d + "Meetings/");
    EXPECT_EQ(paths->GetCommonFolder(), TestSupport::CommonAppDataDir() + "/Qellan/");
}

TEST(PathManager, UserFolderOverride)
{
    const QString machine = TestSupport::CommonAppDataDir() + "/Qellan/";
    // An empty override gives the application data folder, an absolute path is used as it stands,
    // and a bare name becomes a folder below the application data: Shared gives that path plus
    // Shared/. The row with Shared has to stay last, because the check after the loop expects the
    // folder of the last Init.
    const struct {
        QString override;
        QString expected;
    } rows[] = {
        {QString(), GetAppDataLocation()},
        {machine, machine},
        {"Shared", GetAppDataLocation() + "Shared/"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.override.toStdString());
        InitWithOverride(row.override);
        EXPECT_EQ(Paths()->GetUserDataFolder(), row.expected);
        EXPECT_EQ(Paths()->GetCacheFolder(), row.expected + "cache/");
        EXPECT_EQ(Paths()->GetSaveFolder(), row.expected + "Save/");
        EXPECT_TRUE(IsDir(row.expected + "Log/sendlog"));
        EXPECT_EQ(C_TLogFile::GetInstance()->GetLogFolder(), row.expected + "Log/");
    }
    // The choice is taken over by Init only.
    C_TPathManager::SetUserFolderOverride(machine);
    EXPECT_EQ(Paths()->GetUserDataFolder(), GetAppDataLocation() + "Shared/");
    InitWithOverride(QString());
}

TEST(PathManager, PackageFolders)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    // Both developer options are off here, otherwise the folders could come from the developer
    // path instead of ELFolder.
    SetOption(18, "0");
    SetOption(20, "0");
    const QString el = paths->GetELFolder();

    EXPECT_EQ(paths->GetMainPackageFolder(), el + "Main/");
    EXPECT_EQ(paths->GetPackageFolder("Main"), paths->GetMainPackageFolder());
    EXPECT_EQ(paths->GetPackageFolder(""), paths->GetMainPackageFolder());
    EXPECT_EQ(paths->GetPackageFolder("Quiz"), el + "Packages/Quiz/");
    EXPECT_EQ(paths->GetPackageResourcePath("Main"), paths->GetMainPackageFolder());
    EXPECT_EQ(paths->GetPackageResourcePath(""), paths->GetMainPackageFolder());
    // The main package has its resources on disk in this state; those of Quiz come from the Qt
    // resource system, hence the :/ prefix.
    EXPECT_EQ(paths->GetPackageResourcePath("Quiz"), ":/QRCPackage/Quiz/");
}

TEST(PathManager, DeveloperCustomMode)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    const QString dev = TestSupport::HomeDir() + "/dev/";
    const QString el = paths->GetELFolder();
    Main()->SetConfString("CUSTOM_DEV_PATH", dev, false);
    C_TPathManager::SetCurrentThemeName("Dark");

    // Custom mode needs both options to be non-zero: 1 with 0 stays off, 7 with 2 is on, and empty
    // texts count as off.
    const struct {
        const char* option18;
        const char* option20;
        bool custom;
    } rows[] = {{"1", "1", true}, {"1", "0", false}, {"0", "1", false}, {"7", "2", true}, {"", "", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.option18) + "/" + row.option20);
        SetOption(18, row.option18);
        SetOption(20, row.option20);
        if (row.custom) {
            EXPECT_EQ(paths->GetLibrariesFolder(), dev + "TLibraries/");
            EXPECT_EQ(paths->GetThemesFolder(), dev + "Themes/");
            EXPECT_EQ(paths->GetCurrentThemeFolder(), dev + "Themes/Dark/");
            EXPECT_EQ(paths->GetMainPackageFolder(), dev + "Main/");
            EXPECT_EQ(paths->GetPackageFolder(""), dev + "Main/");
        } else {
            EXPECT_EQ(paths->GetLibrariesFolder(), el + "TLibraries/");
            EXPECT_EQ(paths->GetThemesFolder(), ":/Vantrel/Themes/");
            EXPECT_EQ(paths->GetCurrentThemeFolder(), ":/Vantrel/Themes/Dark/");
            EXPECT_EQ(paths->GetMainPackageFolder(), el + "Main/");
        }
        EXPECT_EQ(paths->GetCustomDevPath(), dev);
    }

    // A missing key is an empty prefix.
    Main()->GetClientConf().Remove("CUSTOM_DEV_PATH");
    SetOption(18, "1");
    SetOption(20, "1");
    EXPECT_EQ(paths->GetCustomDevPath(), QString());
    // Asking for the missing key must not add it to the configuration.
    EXPECT_FALSE(Main()->GetClientConf().Contains("CUSTOM_DEV_PATH"));
    EXPECT_EQ(paths->GetLibrariesFolder(), "TLibraries/");
    // The options and the theme belong to the process, not to the case, and would move the folders
    // of later cases.
    SetOption(18, "0");
    SetOption(20, "0");
    C_TPathManager::SetCurrentThemeName(QString());
}

TEST(PathManager, GeneratedFileNamesStayUniqueWithinOneMillisecond)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    // The clock stands still, so the millisecond part of the name stays 18e0f1a2b3c and only the
    // counter at the end tells two names for the same text apart.
    C_TScopedTestClock clock(0x18e0f1a2b3cLL);
    // SHA-1 of "abc".
    const QString prefix = paths->GetGeneratedFolder() + "18e0f1a2b3c" + "a9993e364706816aba3e25717850c26c9cd0d89d";

    EXPECT_EQ(paths->GetGeneratedFileName("abc"), prefix + "0");
    EXPECT_EQ(paths->GetGeneratedFileName("abc"), prefix + "1");
    EXPECT_FALSE(QFileInfo::exists(prefix + "0"));

    const int kThreads = 4;
    const int kEach = 2000;
    // One list per thread, made before the threads start and never resized, so each thread appends
    // to its own element without a lock.
    std::vector<QStringList> names(kThreads);
    std::vector<QThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(QThread::create([&names, paths, t]() {
            for (int i = 0; i < kEach; ++i) names[t] << paths->GetGeneratedFileName("abc");
        }));
        threads.back()->start();
    }
    QSet<QString> unique;
    for (int t = 0; t < kThreads; ++t) {
        threads[t]->wait();
        delete threads[t];
        for (const QString& name : names[t]) unique.insert(name);
    }
    // A name given twice would make the set smaller than 4 * 2000 = 8000.
    EXPECT_EQ(unique.size(), kThreads * kEach);

    // Init starts the counter again.
    paths->Init();
    // The clock has not moved, so this is the very name given first: names are unique between two
    // Inits, not across one in the same millisecond.
    EXPECT_EQ(paths->GetGeneratedFileName("abc"), prefix + "0");
}

TEST(PathManager, SetOpenFilePathStoresAndSaves)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    C_TMain* main = Main();
    const QString confPath = main->GetClientConf().GetPath();
    // The file is removed so that its presence after the call proves the save, and again below so
    // that its absence proves that an empty path saves nothing.
    QFile::remove(confPath);

    paths->SetOpenFilePath(TestSupport::HomeDir() + "/Pictures/trip/");
    EXPECT_EQ(paths->GetOpenFilePath(), TestSupport::HomeDir() + "/Pictures/trip/");
    EXPECT_EQ(main->GetConfString("OpenFilePath"), TestSupport::HomeDir() + "/Pictures/trip/");
    EXPECT_TRUE(QFileInfo::exists(confPath));

    QFile::remove(confPath);
    paths->SetOpenFilePath(QString());
    EXPECT_EQ(paths->GetOpenFilePath(), TestSupport::HomeDir() + "/Pictures/trip/");
    EXPECT_EQ(main->GetConfString("OpenFilePath"), TestSupport::HomeDir() + "/Pictures/trip/");
    EXPECT_FALSE(QFileInfo::exists(confPath));
}

TEST(PathManager, ExportFolderIsTodaysDate)
{
    InitWithOverride(QString());
    // Noon local time, as the folder follows the local date; month and day take two digits, so 5
    // March gives 03-05.
    const qint64 fifthOfMarch = QDateTime(QDate(2024, 3, 5), QTime(12, 0)).toMSecsSinceEpoch();
    C_TScopedTestClock clock(fifthOfMarch);
    EXPECT_EQ(Paths()->GetExportFolder(), Paths()->GetDocumentsFolder() + "Export/2024-03-05/");
    // The last second of the day still belongs to 31 December; a date taken in UTC would already
    // be the next one in time zones behind UTC.
    clock->SetWallMs(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch());
    EXPECT_EQ(Paths()->GetExportFolder(), Paths()->GetDocumentsFolder() + "Export/2024-12-31/");
}

// The developer folders follow whatever options are installed, read at each call; without
// options every developer choice is off and an open-file path is kept but not stored.
TEST(PathManager, DeveloperFoldersFollowTheInstalledOptionsLive)
{
    InitWithOverride(QString());
    C_TPathManager* paths = Paths();
    const QString el = paths->GetELFolder();
    const QString dev = TestSupport::HomeDir() + "/options-dev/";

    // Answers from plain fields that the case changes while the object is installed, and records
    // each path it is given to store. A package is in development when its name equals
    // m_devPackage, which starts empty.
    struct C_TFakeOptions final : I_TPathOptions
    {
        QString GetCustomDevPath() const override { return m_dev; }
        bool IsDevCustomMode() const override { return m_custom; }
        bool IsInPackageDev(const QString& name) const override { return name == m_devPackage; }
        void StoreOpenFilePath(const QString& path) override { m_stored << path; }
        QString m_dev;
        bool m_custom = false;
        QString m_devPackage;
        QStringList m_stored;
    } options;
    options.m_dev = dev;
    // The manager keeps this pointer and asks the object at each call, so the local object must be
    // taken out before the case ends.
    paths->SetOptions(&options);

    // A developer path alone moves no folder; custom mode or a package in development has to ask
    // for it.
    EXPECT_EQ(paths->GetCustomDevPath(), dev);
    EXPECT_FALSE(paths->IsDevCustomMode());
    EXPECT_EQ(paths->GetLibrariesFolder(), el + "TLibraries/");
    EXPECT_EQ(paths->GetPackageFolder("Quiz"), el + "Packages/Quiz/");
    EXPECT_EQ(paths->GetPackageResourcePath("Quiz"), ":/QRCPackage/Quiz/");

    // A package in development comes from the developer folder, the others do not.
    options.m_devPackage = "Quiz";
    EXPECT_EQ(paths->GetPackageFolder("Quiz"), dev + "Packages/Quiz/");
    EXPECT_EQ(paths->GetPackageResourcePath("Quiz"), dev + "Packages/Quiz/");
    EXPECT_EQ(paths->GetPackageFolder("Chess"), el + "Packages/Chess/");
    EXPECT_EQ(paths->GetMainPackageFolder(), el + "Main/");

    options.m_custom = true;
    EXPECT_TRUE(paths->IsDevCustomMode());
    EXPECT_EQ(paths->GetLibrariesFolder(), dev + "TLibraries/");
    EXPECT_EQ(paths->GetMainPackageFolder(), dev + "Main/");
    EXPECT_EQ(paths->GetPackageFolder("Main"), dev + "Main/");

    paths->SetOpenFilePath("/pictures/one/");
    paths->SetOpenFilePath(QString());
    // The empty path is not passed on, so just the first one was stored.
    EXPECT_EQ(options.m_stored, QStringList{"/pictures/one/"});

    paths->SetOptions(nullptr);
    EXPECT_EQ(paths->GetCustomDevPath(), QString());
    EXPECT_FALSE(paths->IsDevCustomMode());
    EXPECT_EQ(paths->GetPackageFolder("Quiz"), el + "Packages/Quiz/");
    EXPECT_EQ(paths->GetMainPackageFolder(), el + "Main/");
    paths->SetOpenFilePath("/pictures/two/");
    EXPECT_EQ(paths->GetOpenFilePath(), "/pictures/two/");
    EXPECT_EQ(options.m_stored, QStringList{"/pictures/one/"});

    // The controller's own options again, for whatever runs after.
    C_TControllerPathOptions::Install();
}
