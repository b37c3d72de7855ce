// ctest: one process per case
// (Init's bundle lines would list the bundles an earlier case installed.)
// The installers of the program entry: a shipped bundle against its installed copy by
// version, the bundle version table, the package, theme and translation folders, the
// common-folder override, and damaged or odd bundles on either side. Registrations are
// process-wide, so every case runs alone; the program folder is a folder of the case.
#include "c_tcontrollertest.h"
#include "c_tfilestoredouble.h"
#include "c_ttempfoldertest.h"
#include "c_ttestanswers.h"
#include "c_ttestclock.h"
#include "tbundlemaker.h"
#include "tfileutils.h"
#include "tsystemutils.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <optional>

#include <sys/stat.h>

namespace {
// The path under which the script library's version file shows up once its bundle is registered.
// The installer reads the version through it, and the cases open it afterwards to see whether any
// such bundle is still registered.
const QString kMainVersion = QStringLiteral(":/Vantrel/Main/version.info");

// The script-library tree with a version file and one more file whose bytes tell copies apart.
QMap<QString, QByteArray> LibraryTree(const QByteArray& version, const QByteArray& extra = "a")
{
    // The keys are relative to the root handed to MakeBundleBytes. With the root "/Vantrel",
    // "Main/version.info" becomes the path in kMainVersion; another root would make the version
    // unreadable to the installer.
    return {{QStringLiteral("Main/version.info"), version}, {QStringLiteral("Main/Main.lua"), "-- " + extra}};
}

// The version file lies at the top of this tree, so the root alone decides its path:
// "/Vantrel/Themes/Default" gives ":/Vantrel/Themes/Default/version.info". Theme and package
// bundles are built from it.
QMap<QString, QByteArray> VersionTree(const QByteArray& version, const QByteArray& extra = "a")
{
    return {{QStringLiteral("version.info"), version}, {QStringLiteral("extra.txt"), extra}};
}

QString TableText(const QString& path)
{
    for (const auto& entry : C_TMain::GetBundleVersions())
        if (entry.first == path) return entry.second;
    return QStringLiteral("<no entry>");
}

// Builds the text the table should hold for a file. The size is read from disk at the moment of
// the call, so call it after the installer has run and pass the installed copy, not the shipped
// one.
QString SizedText(const QString& version, const QString& file)
{
    return QStringLiteral("v %1 (%2 Bytes)").arg(version).arg(QFileInfo(file).size());
}

// A file renamed into place has a new inode; one rewritten in place keeps its own.
quint64 InodeOf(const QString& path)
{
    // A failed stat gives 0, which also differs from a real inode. A check that two inodes differ
    // therefore needs a check of the file's content beside it.
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? quint64(info.st_ino) : 0;
}

// Asks by content whether some registered bundle provides the path, whichever file it came from.
// IsResourceFileRegistered asks about one file only, so the cases use both.
bool Opens(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly);
}
}  // namespace

class C_TMainInstallers : public C_TTempFolderTest
{
protected:
    void SetUp() override
    {
        C_TTempFolderTest::SetUp();
        m_program = P("program/");
        QDir().mkpath(m_program);
        C_TMain::SetProgramFolder(m_program);
        m_user = GetAppDataLocation();
        // Each case starts with nothing installed and without the folder itself. The override case
        // relies on this when it checks at its end that the folder does not exist.
        QDir(m_user).removeRecursively();
    }
    void TearDown() override
    {
        // Both settings are static and would outlive the fixture, so they are reset even after
        // cases that did not touch the user folder.
        C_TPathManager::SetUserFolderOverride(QString());
        C_TMain::SetProgramFolder(QString());
    }

    // Puts bytes at a path, or removes the file for an empty optional.
    static void Place(const QString& path, const std::optional<QByteArray>& bytes)
    {
        // Removing first makes the write create a new file instead of changing one that may still
        // be in use from an earlier step. If there is no file, the remove simply fails and nothing
        // else happens.
        QFile::remove(path);
        if (bytes) TestSupport::WriteFile(path, *bytes);
    }
    QByteArray Library(const QByteArray& version, const QByteArray& extra = "a")
    {
        return TestSupport::MakeBundleBytes(LibraryTree(version, extra), QStringLiteral("/Vantrel"));
    }

    // Both folder paths end in a slash, so file names are appended to them directly.
    QString m_program;
    QString m_user;
    // Replaces the clock while the fixture lives. The translation case reads from it how often the
    // installer slept.
    C_TScopedTestClock m_clock{1700000000000LL};
};

// ---- one bundle, shipped against installed --------------------------------------------------

TEST_F(C_TMainInstallers, TheHigherVersionIsTheInstalledOneAndTheTableSaysWhich)
{
    struct S_Case
    {
        const char* what;
        // An empty optional on either side means that no file lies there. A row with copied set
        // needs a shipped bundle and a row without it needs an installed one, because the loop
        // dereferences that side for the expected bytes.
        std::optional<QByteArray> shipped;
        std::optional<QByteArray> installed;
        bool copied;
        const char* version;  // the table's triple
    };
    const QByteArray v100 = Library("1.0.0");
    // In the first row a text comparison would put "1.2.10" below "1.2.9" and keep the old copy.
    // "1.3" is filled up to 1.3.0 and beats 1.2.99, but a lone "7" is not read as 7.0.0: it counts
    // as 0.0.0 and loses to 0.0.1. Equal versions keep the installed bytes, which is why that row
    // gives the two bundles different content.
    const S_Case cases[] = {
        {"numbers compare as numbers", Library("1.2.10"), Library("1.2.9"), true, "1.2.10"},
        {"a missing build reads 0", Library("1.3"), Library("1.2.99"), true, "1.3.0"},
        {"one number reads 0.0.0", Library("7"), Library("0.0.1"), false, "0.0.1"},
        {"equal versions, other bytes", v100, Library("1.0.0", "other"), false, "1.0.0"},
        {"a newer installed copy", v100, Library("2.0.0"), false, "2.0.0"},
        {"none installed", v100, std::nullopt, true, "1.0.0"},
        {"not a bundle installed", v100, QByteArray("not a bundle\n").repeated(40), true, "1.0.0"},
    };
    const QString installed = m_user + "nlolk.dat";
    // All rows use the same file name in one process, so each round also shows that the table
    // entry of the round before is replaced and not kept.
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(m_program + "nlolk.dat", c.shipped);
        Place(installed, c.installed);
        C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
        const QByteArray expected = c.copied ? *c.shipped : *c.installed;
        EXPECT_EQ(TestSupport::ReadFile(installed), expected);
        EXPECT_EQ(TableText("nlolk.dat"), SizedText(c.version, installed));
        // The script-library bundle is not kept registered, and no swap file is left.
        EXPECT_FALSE(IsResourceFileRegistered(installed));
        // Catches a registration that the line above cannot see, such as the shipped file in the
        // program folder still being registered after its version was read.
        EXPECT_FALSE(Opens(kMainVersion));
        EXPECT_EQ(QDir(m_user).entryList(QDir::Files), QStringList({"nlolk.dat"}));
    }

    // With no file on either side nothing is created, yet the table still gets an entry for the
    // name, in place of the one left by the last row.
    Place(m_program + "nlolk.dat", std::nullopt);
    Place(installed, std::nullopt);
    C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
    EXPECT_FALSE(QFileInfo::exists(installed));
    EXPECT_EQ(TableText("nlolk.dat"), "v 0.0.0 (0 Bytes)");
}

TEST_F(C_TMainInstallers, AnInstalledCopyThatStaysIsNotWrittenAgain)
{
    TestSupport::WriteFile(m_program + "nlolk.dat", Library("1.0.0"));
    // The same version with other bytes, so the installed copy has to stay. Comparing bytes could
    // not reveal a copy rewritten with its own content, hence the checks on time and inode.
    TestSupport::WriteFile(m_user + "nlolk.dat", Library("1.0.0", "mine"));
    const QString installed = m_user + "nlolk.dat";
    // An hour back, so that any write during the install gives a clearly different time.
    const QDateTime stamp = QDateTime::currentDateTime().addSecs(-3600);
    QFile file(installed);
    // Qt sets file times only on an open file. ReadWrite opens it without truncating, so the
    // bundle's bytes stay as they are.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    file.close();
    const quint64 inode = InodeOf(installed);
    C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
    // The time shows a rewrite in place, the inode a replacement by rename. Together they cover
    // both ways of writing the file again.
    EXPECT_EQ(QFileInfo(installed).lastModified(), stamp);
    EXPECT_EQ(InodeOf(installed), inode);
}

TEST_F(C_TMainInstallers, ANewerShippedBundleReplacesAMappedCopyByANewFile)
{
    // The installed copy is registered (mapped) while the newer one comes: it must be
    // renamed over, never truncated, so the mapping still reads the old bytes.
    TestSupport::WriteFile(m_program + "Themes/Default_THEME.dat",
                           TestSupport::MakeBundleBytes(VersionTree("1.1.0", "new"), "/Vantrel/Themes/Default"));
    const QString installed = m_user + "Themes/Default_THEME.dat";
    // Both bundles use the same root, so they provide the same resource paths and only the version
    // and the extra file tell them apart.
    TestSupport::WriteFile(installed,
                           TestSupport::MakeBundleBytes(VersionTree("1.0.0", "old"), "/Vantrel/Themes/Default"));
    const quint64 inode = InodeOf(installed);
    C_TMain::InstallThemes();
    // A file renamed over the old one is created while the old one still exists, so it cannot have
    // been given the same inode number.
    EXPECT_NE(InodeOf(installed), inode);
    EXPECT_EQ(TestSupport::ReadFile(installed), TestSupport::ReadFile(m_program + "Themes/Default_THEME.dat"));
    EXPECT_TRUE(IsResourceFileRegistered(installed));
    QString version;
    // Shows that the version now readable is that of the new file, not one still served from the
    // old registration.
    EXPECT_TRUE(ReadResourceVersion(installed, QStringLiteral(":/Vantrel/Themes/Default/version.info"), version));
    EXPECT_EQ(version, "1.1.0");
    EXPECT_EQ(QDir(m_user + "Themes").entryList(QDir::Files), QStringList({"Default_THEME.dat"}));
}

TEST_F(C_TMainInstallers, AFailedCopyLeavesTheInstalledBundleAsItWas)
{
    const QString installed = m_user + "Themes/Default_THEME.dat";
    const QByteArray old = TestSupport::MakeBundleBytes(VersionTree("1.0.0", "old"), "/Vantrel/Themes/Default");
    TestSupport::WriteFile(m_program + "Themes/Default_THEME.dat",
                           TestSupport::MakeBundleBytes(VersionTree("1.1.0", "new"), "/Vantrel/Themes/Default"));
    TestSupport::WriteFile(installed, old);
    // Armed after both bundles are on disk, so the failure hits the installer's copy and not the
    // setup.
    TestSupport::FileStore().FailWrites(QStringLiteral("Default_THEME.dat"), 0);
    // Drops the lines logged so far, so the message searched for below must come from
    // InstallThemes.
    TestSupport::TakeLogLines();

    C_TMain::InstallThemes();

    EXPECT_EQ(TestSupport::ReadFile(installed), old);
    EXPECT_EQ(QDir(m_user + "Themes").entryList(QDir::Files), QStringList({"Default_THEME.dat"}));
    // The shipped 1.1.0 won the comparison, but the table has to report what is really on disk
    // after the failed copy: 1.0.0 with the size of the old file.
    EXPECT_EQ(TableText("Themes/Default_THEME.dat"), SizedText("1.0.0", installed));
    // The old copy is still the registered one.
    QString version;
    EXPECT_TRUE(ReadResourceVersion(installed, QStringLiteral(":/Vantrel/Themes/Default/version.info"), version));
    EXPECT_EQ(version, "1.0.0");
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             "C_TMain::InstallResourceFile() > cannot copy " + m_program +
                                                 "Themes/Default_THEME.dat to " + installed));
}

// Damaged and odd bundles on either side: each is registered or refused, never crashes, and a
// refused or unreadable one counts as 0.0.0.
TEST_F(C_TMainInstallers, DamagedOrOddBundlesCountAsTheirReadableVersionOrAsNone)
{
    const QByteArray good = Library("1.0.0");
    // The lowest version above 0.0.0. It beats every bundle whose version cannot be read and loses
    // to every readable row below, so one comparison tells the two groups apart.
    const QByteArray tiny = Library("0.0.1");
    struct S_Bad
    {
        const char* what;
        QByteArray bytes;
        // "0.0.0" also marks the row as unreadable, and the loop derives all its expectations from
        // that.
        const char* reads;  // the triple the installer reads from it
    };
    // Undamaged, this bundle would read 1.0.5 and win against both tiny and good. A cut piece that
    // was still taken for 1.0.5 would therefore fail the checks.
    const QByteArray whole = Library("1.0.5", QByteArray(3000, 'z'));
    // A part that is no number counts as 0 and the others keep their value, so "1.x.3" reads
    // 1.0.3. A fourth part is dropped, and a line end does not spoil the number before it. A first
    // part too large for 32 bits becomes 0, which leaves 0.0.0. The other package's bundle is
    // intact and holds 3.0.0, but not at the path in kMainVersion, so it counts as having no
    // version.
    const S_Bad bad[] = {
        {"not a bundle", QByteArray("\x00\x01junk", 6).repeated(200), "0.0.0"},
        {"cut at a quarter", whole.left(whole.size() / 4), "0.0.0"},
        {"cut at half", whole.left(whole.size() / 2), "0.0.0"},
        {"cut at three quarters", whole.left(whole.size() * 3 / 4), "0.0.0"},
        {"the header alone", whole.left(20), "0.0.0"},
        {"no version file", TestSupport::MakeBundleBytes({{"Main/Main.lua", "x"}}, "/Vantrel"), "0.0.0"},
        {"another package's tree", TestSupport::MakeBundleBytes(VersionTree("3.0.0"), "/QRCPackage/P2"), "0.0.0"},
        {"an empty version", Library(""), "0.0.0"},
        {"one number", Library("7"), "0.0.0"},
        {"a part that is no number", Library("1.x.3"), "1.0.3"},
        {"four parts", Library("1.2.3.4"), "1.2.3"},
        {"a line end", Library("1.2\r\n"), "1.2.0"},
        {"a 4 kB line", Library(QByteArray(4096, '5')), "0.0.0"},
        {"a number past 32 bits", Library("99999999999.0.0"), "0.0.0"},
    };
    const QString installed = m_user + "nlolk.dat";
    for (const S_Bad& b : bad) {
        SCOPED_TRACE(b.what);
        // One side is wrapped in a QByteArray so that the texts are compared; two plain char
        // pointers would compare addresses.
        const bool readable = QByteArray(b.reads) != "0.0.0";
        // Shipped: copied over a 0.0.1 copy only when it reads above it.
        Place(m_program + "nlolk.dat", b.bytes);
        Place(installed, tiny);
        C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
        // For example, "1.x.3" reads 1.0.3, beats 0.0.1 and is copied with its bytes unchanged,
        // while a bundle cut at half reads 0.0.0 and leaves tiny in place.
        EXPECT_EQ(TestSupport::ReadFile(installed), readable ? b.bytes : tiny);
        EXPECT_EQ(TableText("nlolk.dat"), SizedText(readable ? b.reads : "0.0.1", installed));
        // Shipped with nothing installed: a bundle without a readable version is not installed.
        Place(installed, std::nullopt);
        C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
        // The shipped file is still there from the step before. Reading 0.0.0 is no better than
        // having nothing installed, so such a bundle is not copied even into an empty place.
        EXPECT_EQ(QFileInfo::exists(installed), readable);
        EXPECT_EQ(TableText("nlolk.dat"), readable ? SizedText(b.reads, installed) : QString("v 0.0.0 (0 Bytes)"));
        // Installed: replaced by a good 1.0.0 unless it reads 1.0.0 or above.
        Place(m_program + "nlolk.dat", good);
        Place(installed, b.bytes);
        C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
        // Every readable row reads 1.0.0 or above.
        EXPECT_EQ(TestSupport::ReadFile(installed), readable ? b.bytes : good);
        EXPECT_FALSE(IsResourceFileRegistered(installed));
        EXPECT_EQ(QDir(m_user).entryList(QDir::Files), QStringList({"nlolk.dat"}));
    }
}

TEST_F(C_TMainInstallers, DamagedThemesAndDescriptionsAreRefusedAndTheGoodCopyIsRegistered)
{
    const QByteArray goodTheme = TestSupport::MakeBundleBytes(VersionTree("1.0.0"), "/Vantrel/Themes/Default");
    const QByteArray goodDesc = TestSupport::MakeBundleBytes(VersionTree("1.0.0"), "/QRCPackage/A_DESC");
    // Cut from the good theme, so the junk begins like a real bundle and breaks off halfway.
    const QByteArray junk = goodTheme.left(goodTheme.size() / 2);
    const QString theme = m_user + "Themes/Default_THEME.dat";
    const QString desc = m_user + "Packages/A_DESC.dat";
    const QString themeVersion = QStringLiteral(":/Vantrel/Themes/Default/version.info");
    const QString descVersion = QStringLiteral(":/QRCPackage/A_DESC/version.info");

    // A damaged installed copy gives way to the shipped one, which stays registered.
    Place(m_program + "Themes/Default_THEME.dat", goodTheme);
    Place(m_program + "Packages/A_DESC.dat", goodDesc);
    Place(theme, junk);
    Place(desc, goodDesc.left(goodDesc.size() * 3 / 4));
    C_TMain::InstallThemes();
    C_TMain::InstallPackages();
    EXPECT_EQ(TestSupport::ReadFile(theme), goodTheme);
    EXPECT_EQ(TestSupport::ReadFile(desc), goodDesc);
    EXPECT_TRUE(Opens(themeVersion));
    EXPECT_TRUE(Opens(descVersion));
    // The first round left both files registered. Without this the checks after the second round
    // would pass on the old registration, even if the installers registered nothing.
    ASSERT_TRUE(UnregisterResourceFile(theme));
    ASSERT_TRUE(UnregisterResourceFile(desc));

    // A damaged shipped file leaves the installed copy, still registered.
    Place(m_program + "Themes/Default_THEME.dat", junk);
    // Just the four bytes that open a Qt binary resource, with nothing behind them.
    Place(m_program + "Packages/A_DESC.dat", QByteArray("qres"));
    C_TMain::InstallThemes();
    C_TMain::InstallPackages();
    EXPECT_EQ(TestSupport::ReadFile(theme), goodTheme);
    EXPECT_EQ(TestSupport::ReadFile(desc), goodDesc);
    EXPECT_TRUE(Opens(themeVersion));
    EXPECT_TRUE(Opens(descVersion));
    // The damaged shipped files leave no trace in the table: it names the version and size of the
    // installed copies.
    EXPECT_EQ(TableText("Themes/Default_THEME.dat"), SizedText("1.0.0", theme));
    EXPECT_EQ(TableText("Packages/A_DESC.dat"), SizedText("1.0.0", desc));
}

// ---- the folders ----------------------------------------------------------------------------

TEST_F(C_TMainInstallers, PackagesAreCopiedAndOnlyTheDescriptionsStayRegistered)
{
    // Every package gets a root of its own, so opening its version file tells whether exactly that
    // package is registered.
    const auto bundle = [](const char* name, const char* version) {
        return TestSupport::MakeBundleBytes(VersionTree(version), QStringLiteral("/QRCPackage/") + name);
    };
    TestSupport::WriteFile(m_program + "Packages/A.dat", bundle("A", "1.0.0"));
    TestSupport::WriteFile(m_program + "Packages/A_DESC.dat", bundle("A_DESC", "1.0.0"));
    // Differs from the others by the upper-case ending. Such a file is not taken as a package: it
    // is neither copied nor entered in the table.
    TestSupport::WriteFile(m_program + "Packages/b.DAT", bundle("b", "1.0.0"));
    // These two lie only in the user folder, as if installed earlier. The description has to be
    // registered although nothing shipped matches it; the plain package must not be.
    TestSupport::WriteFile(m_user + "Packages/Q_DESC.dat", bundle("Q_DESC", "1.0.0"));
    TestSupport::WriteFile(m_user + "Packages/R.dat", bundle("R", "1.0.0"));

    C_TMain::InstallPackages();

    EXPECT_TRUE(Opens(":/QRCPackage/A_DESC/version.info"));
    EXPECT_TRUE(Opens(":/QRCPackage/Q_DESC/version.info"));
    EXPECT_FALSE(Opens(":/QRCPackage/A/version.info"));
    EXPECT_FALSE(Opens(":/QRCPackage/R/version.info"));
    EXPECT_EQ(TestSupport::ReadFile(m_user + "Packages/A.dat"), TestSupport::ReadFile(m_program + "Packages/A.dat"));
    EXPECT_FALSE(QFileInfo::exists(m_user + "Packages/b.DAT"));
    // A package left by an earlier download is left alone.
    EXPECT_TRUE(QFileInfo::exists(m_user + "Packages/R.dat"));
    EXPECT_EQ(TableText("Packages/A.dat"), SizedText("1.0.0", m_user + "Packages/A.dat"));
    EXPECT_EQ(TableText("Packages/A_DESC.dat"), SizedText("1.0.0", m_user + "Packages/A_DESC.dat"));
    EXPECT_EQ(TableText("Packages/b.DAT"), "<no entry>");
    // Being registered does not put a bundle in the table. Q_DESC has no shipped counterpart, so
    // it gets no entry even though its version file opens.
    EXPECT_EQ(TableText("Packages/Q_DESC.dat"), "<no entry>");
}

TEST_F(C_TMainInstallers, OnlyTheDefaultThemeStaysRegisteredCopiedOrNot)
{
    const auto theme = [](const char* name) {
        return TestSupport::MakeBundleBytes(VersionTree("1.0.0"), QStringLiteral("/Vantrel/Themes/") + name);
    };
    TestSupport::WriteFile(m_program + "Themes/Default_THEME.dat", theme("Default"));
    TestSupport::WriteFile(m_program + "Themes/Blue_THEME.dat", theme("Blue"));
    // Lacks the _THEME ending, so it must not be installed even though its content is a proper
    // theme bundle.
    TestSupport::WriteFile(m_program + "Themes/Green.dat", theme("Green"));

    C_TMain::InstallThemes();
    EXPECT_TRUE(Opens(":/Vantrel/Themes/Default/version.info"));
    EXPECT_FALSE(Opens(":/Vantrel/Themes/Blue/version.info"));
    const QStringList installed = QDir(m_user + "Themes").entryList(QDir::Files);
    EXPECT_EQ(QSet<QString>(installed.begin(), installed.end()), QSet<QString>({"Default_THEME.dat", "Blue_THEME.dat"}));

    // The next start copies nothing and registers the installed Default again.
    ASSERT_TRUE(UnregisterResourceFile(m_user + "Themes/Default_THEME.dat"));
    EXPECT_FALSE(Opens(":/Vantrel/Themes/Default/version.info"));
    C_TMain::InstallThemes();
    // Shipped and installed versions are now equal and nothing is copied, so this registration
    // cannot be a side effect of a copy.
    EXPECT_TRUE(Opens(":/Vantrel/Themes/Default/version.info"));
    EXPECT_FALSE(Opens(":/Vantrel/Themes/Blue/version.info"));
}

TEST_F(C_TMainInstallers, TheTranslationsAreThoseOfTheInstalledLibraries)
{
    const QByteArray x = QByteArray("x translation ").repeated(50);
    const QByteArray y = QByteArray("y translation ").repeated(70);
    // Rooted at "/" because the bundle has to hold two top-level trees, the version file under
    // Vantrel and the translations under lang.
    TestSupport::WriteFile(m_user + "nlolk.dat",
                           TestSupport::MakeBundleBytes({{"Vantrel/Main/version.info", "1.0.0"},
                                                         {"lang/x.qm", x},
                                                         {"lang/y.qm", y}},
                                                        "/"));
    // Leftovers at two depths: a file in the folder and one in a subfolder. Both have to go, or
    // translations of an earlier library would stay beside the new ones.
    TestSupport::WriteFile(m_user + "Languages/old.qm", "old");
    TestSupport::WriteFile(m_user + "Languages/sub/older.qm", "older");

    C_TMain::InstallLanguages();

    // Lists folders and hidden entries too, so a subfolder or a hidden leftover would also fail
    // the comparison.
    EXPECT_EQ(QDir(m_user + "Languages").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
              QStringList({"x.qm", "y.qm"}));
    EXPECT_EQ(TestSupport::ReadFile(m_user + "Languages/x.qm"), x);
    EXPECT_EQ(TestSupport::ReadFile(m_user + "Languages/y.qm"), y);
    // Written files the next start can remove, and the bundle released again.
    EXPECT_TRUE(QFileInfo(m_user + "Languages/x.qm").isWritable());
    EXPECT_FALSE(IsResourceFileRegistered(m_user + "nlolk.dat"));
    EXPECT_FALSE(Opens(":/lang/x.qm"));
    EXPECT_GE(m_clock->SleepCount(), 1);

    // Without an installed bundle the folder is left empty.
    QFile::remove(m_user + "nlolk.dat");
    // The second run has no bundle to read from but still clears x.qm and y.qm, which the first
    // run wrote.
    C_TMain::InstallLanguages();
    EXPECT_TRUE(QDir(m_user + "Languages").isEmpty());
}

TEST_F(C_TMainInstallers, TheCommonFolderOverrideWithoutAFinalSlashHoldsEverything)
{
    TestSupport::WriteFile(m_program + "nlolk.dat",
                           TestSupport::MakeBundleBytes({{"Vantrel/Main/version.info", "1.0.0"}, {"lang/x.qm", "x"}},
                                                        "/"));
    TestSupport::WriteFile(m_program + "Packages/A.dat",
                           TestSupport::MakeBundleBytes(VersionTree("1.0.0"), "/QRCPackage/A"));
    TestSupport::WriteFile(m_program + "Themes/Default_THEME.dat",
                           TestSupport::MakeBundleBytes(VersionTree("1.0.0"), "/Vantrel/Themes/Default"));
    // Without the final slash, plain joining would give "commonnlolk.dat" beside the folder
    // instead of a file inside it.
    const QString common = P("common");
    // Set after SetUp took m_user, so m_user still names the default folder and can be checked at
    // the end.
    C_TPathManager::SetUserFolderOverride(common);

    // The library has to be installed before InstallLanguages runs, because the translations are
    // taken from the installed nlolk.dat.
    C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
    C_TMain::InstallPackages();
    C_TMain::InstallThemes();
    C_TMain::InstallLanguages();

    for (const char* file : {"nlolk.dat", "Packages/A.dat", "Themes/Default_THEME.dat"})
        EXPECT_EQ(TestSupport::ReadFile(common + "/" + file), TestSupport::ReadFile(m_program + file)) << file;
    EXPECT_EQ(TestSupport::ReadFile(common + "/Languages/x.qm"), "x");
    // No installer fell back to the default folder, which SetUp had removed.
    EXPECT_FALSE(QFileInfo::exists(m_user));
}

// ---- the table at start ---------------------------------------------------------------------

class C_TMainInstallersInit : public C_TControllerTest
{
};

TEST_F(C_TMainInstallersInit, InitLogsOneLinePerInstalledBundle)
{
    const QString program = TestSupport::HomeDir() + "/program/";
    // This fixture does not derive from C_TMainInstallers, so the case sets the program folder
    // itself.
    C_TMain::SetProgramFolder(program);
    TestSupport::WriteFile(program + "nlolk.dat",
                           TestSupport::MakeBundleBytes(LibraryTree("1.0.9"), QStringLiteral("/Vantrel")));
    TestSupport::WriteFile(program + "Themes/Default_THEME.dat",
                           TestSupport::MakeBundleBytes(VersionTree("1.0.0"), "/Vantrel/Themes/Default"));
    // The installers fill the table that Init logs, so they have to run before CreateAndInit.
    C_TMain::InstallResourceFile(QStringLiteral("nlolk.dat"), kMainVersion, false);
    C_TMain::InstallThemes();
    // Takes away what the installers logged, so the lines filtered below come from the start
    // itself.
    TestSupport::TakeLogLines();

    CreateAndInit();
    QStringList pkg = TakeLog().filter(QStringLiteral("C_TMain::Init() > PKG "));
    // Sorting leaves the order of the log lines out of the comparison. Upper case sorts before
    // lower case, so the expected list starts with the theme.
    pkg.sort();
    const QString user = GetAppDataLocation();
    // The table is a map by path: "Themes/…" sorts before "nlolk.dat".
    EXPECT_EQ(pkg.join('\n').toStdString(), QStringList({"LOG1 C_TMain::Init() > PKG Themes/Default_THEME.dat " +
                                                     SizedText("1.0.0", user + "Themes/Default_THEME.dat"),
                                                 "LOG1 C_TMain::Init() > PKG nlolk.dat " +
                                                     SizedText("1.0.9", user + "nlolk.dat")})
                                                 .join('\n')
                                                 .toStdString());
}
