// ctest: one process per case
// (The cache clearing case needs the Default theme the support main installed, which an earlier case deletes.)
// The installed package files between tables: their release and deletion when a table's
// session starts and when "Main" comes back, package development keeping them, and the
// cache clearing that removes every installed bundle before a restart.
#include "c_tcontrollertest.h"
#include "c_ttempfoldertest.h"
#include "tbundlemaker.h"
#include "tsystemutils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QByteArray PackageBundle(const QString& key)
{
    return TestSupport::MakeBundleBytes({{QStringLiteral("version.info"), "1.0.0"}, {QStringLiteral("s.lua"), key.toUtf8()}},
                                        QStringLiteral("/QRCPackage/") + key);
}
}  // namespace

class C_TMainPackageFiles : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        m_packages = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Packages/");
        for (const char* key : {"A", "B", "A_DESC"})
            TestSupport::WriteFile(m_packages + key + ".dat", PackageBundle(QString::fromLatin1(key)));
        // Not package bundles: left alone whatever happens.
        TestSupport::WriteFile(m_packages + "notes.txt", "n");
        TestSupport::WriteFile(m_packages + "C.DAT", PackageBundle(QStringLiteral("C")));
        ASSERT_TRUE(RegisterResourceFile(m_packages + "A.dat"));
        ASSERT_TRUE(RegisterResourceFile(m_packages + "A_DESC.dat"));
    }
    void SetEditing(bool on)
    {
        m_main->SetConfOption(18, on ? 1 : 0);
        m_main->SetConfOption(34, on ? 1 : 0);
    }
    QStringList Files() const { return QDir(m_packages).entryList(QDir::Files, QDir::Name); }

    QString m_packages;
};

TEST_F(C_TMainPackageFiles, DeleteRemovesThePackagesThatAreNotRegistered)
{
    m_main->DeletePackageFiles();
    EXPECT_EQ(Files(), QStringList({"A.dat", "A_DESC.dat", "C.DAT", "notes.txt"}));
    // Deleting does not release: the running table's bundle still answers.
    EXPECT_TRUE(IsResourceFileRegistered(m_packages + "A.dat"));
    EXPECT_TRUE(QFile::exists(":/QRCPackage/A/version.info"));
}

TEST_F(C_TMainPackageFiles, UnloadReleasesAndRemovesEveryPackageButTheDescriptions)
{
    m_main->UnloadPackageFiles();
    EXPECT_EQ(Files(), QStringList({"A_DESC.dat", "C.DAT", "notes.txt"}));
    EXPECT_FALSE(IsResourceFileRegistered(m_packages + "A.dat"));
    EXPECT_FALSE(QFile::exists(":/QRCPackage/A/version.info"));
    EXPECT_TRUE(IsResourceFileRegistered(m_packages + "A_DESC.dat"));
    EXPECT_TRUE(QFile::exists(":/QRCPackage/A_DESC/version.info"));
}

TEST_F(C_TMainPackageFiles, PackageDevelopmentKeepsEveryFile)
{
    const QStringList before = Files();
    SetEditing(true);
    m_main->DeletePackageFiles();
    EXPECT_EQ(Files(), before);
    m_main->UnloadPackageFiles();
    EXPECT_EQ(Files(), before);
    // Released all the same: the developer's folder is what runs.
    EXPECT_FALSE(IsResourceFileRegistered(m_packages + "A.dat"));

    // Either option alone is no package development.
    m_main->SetConfOption(18, 0);
    m_main->UnloadPackageFiles();
    EXPECT_EQ(Files(), QStringList({"A_DESC.dat", "C.DAT", "notes.txt"}));
}

TEST_F(C_TMainPackageFiles, NoPackageFolderIsNoFault)
{
    ASSERT_TRUE(UnregisterResourceFile(m_packages + "A.dat"));
    ASSERT_TRUE(UnregisterResourceFile(m_packages + "A_DESC.dat"));
    ASSERT_TRUE(QDir(m_packages).removeRecursively());
    m_main->DeletePackageFiles();
    m_main->UnloadPackageFiles();
    EXPECT_FALSE(QFileInfo::exists(m_packages));
}

TEST_F(C_TMainPackageFiles, ReturningToMainRemovesTheTablesPackage)
{
    // The call site: "Main" loaded again releases and removes the table's bundle.
    m_main->LoadMainPackage();
    EXPECT_FALSE(QFileInfo::exists(m_packages + "A.dat"));
    EXPECT_FALSE(QFileInfo::exists(m_packages + "B.dat"));
    EXPECT_TRUE(QFileInfo::exists(m_packages + "A_DESC.dat"));
}

class C_TMainClearCache : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        Attach();
        m_user = C_TPathManager::GetInstance()->GetUserDataFolder();
    }
    QString m_user;
};

TEST_F(C_TMainClearCache, TheInstalledBundlesAndTheCacheGoThenTheProgramRestartsOnce)
{
    TestSupport::WriteFile(m_user + "Packages/A.dat", PackageBundle(QStringLiteral("A")));
    TestSupport::WriteFile(m_user + "Packages/A_DESC.dat", PackageBundle(QStringLiteral("A_DESC")));
    // The Default theme every test HOME has, registered by Init: rewriting a mapped file in
    // place would kill the process, so it is only checked to be there.
    ASSERT_TRUE(QFileInfo::exists(m_user + "Themes/Default_THEME.dat"));
    TestSupport::WriteFile(m_user + "cache/Sessions/s1/item.nolu", "i");
    TestSupport::WriteFile(m_user + "cache/tmpdesc.dat", "d");
    TestSupport::WriteFile(m_user + "Languages/x.qm", "x");
    // Registered bundles go too: removing a mapped file is harmless here.
    ASSERT_TRUE(RegisterResourceFile(m_user + "Packages/A_DESC.dat"));
    ASSERT_TRUE(QFileInfo::exists(m_user + "nlolk.dat"));
    const int restarts = Calls(QStringLiteral("RestartApp"));

    m_main->ClearCache();

    for (const char* gone : {"Packages", "Themes", "nlolk.dat", "cache"})
        EXPECT_FALSE(QFileInfo::exists(m_user + gone)) << gone;
    // What the installers do not make again stays.
    EXPECT_EQ(TestSupport::ReadFile(m_user + "Languages/x.qm"), "x");
    EXPECT_TRUE(QFileInfo(m_user + "Log").isDir());
    EXPECT_EQ(Calls(QStringLiteral("RestartApp")), restarts + 1);
    EXPECT_TRUE(QFile::exists(":/QRCPackage/A_DESC/version.info"));
}

TEST(C_TMainClearCacheAlone, WithoutAWindowTheFilesStillGo)
{
    C_TScopedTestClock clock(1700000000000LL);
    TestSupport::InstallTestScriptBundle();
    C_TMain* main = C_TMain::Create();
    main->Init();
    const QString user = C_TPathManager::GetInstance()->GetUserDataFolder();
    main->ClearCache();
    EXPECT_FALSE(QFileInfo::exists(user + "nlolk.dat"));
    EXPECT_FALSE(QFileInfo::exists(user + "cache"));
}
