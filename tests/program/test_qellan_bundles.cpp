// The client program and its shipped bundles: "nlolk.dat" and the Default theme beside the
// program are installed into the user data folder at start, an installed copy at the same or
// a later version is kept, and "Main" starts from the installed copy. Each case has a HOME of
// its own.
#include "c_tprogramruntest.h"
#include "tbundlemaker.h"
#include "tconffiles.h"

#include <QDateTime>
#include <QDirIterator>
#include <QRegularExpression>
#include <QResource>
#include <QSet>

#include <QFile>
#include <QFileInfo>

#include <csignal>

namespace {
QString ShippedBundle()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/nlolk.dat");
}

QString ShippedTheme()
{
    return qEnvironmentVariable("QELLAN_BINARY_DIR") + QStringLiteral("/Themes/Default_THEME.dat");
}

// The file names of the shipped Default theme, read under a map root of this test alone.
QSet<QString> ShippedThemeFileNames()
{
    QSet<QString> names;
    const QString root = QStringLiteral("/shipped-theme");
    if (!QResource::registerResource(ShippedTheme(), root)) return names;
    QDirIterator files(QStringLiteral(":") + root + QStringLiteral("/Vantrel/Themes/Default"), QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        files.next();
        names << files.fileName();
    }
    QResource::unregisterResource(ShippedTheme(), root);
    return names;
}

// Init's line for one entry of the bundle version table.
QString PkgLine(const char* path, const char* version, const QString& file)
{
    return QStringLiteral("C_TMain::Init() > PKG %1 v %2 (%3 Bytes)")
        .arg(QString::fromLatin1(path), QString::fromLatin1(version))
        .arg(QFileInfo(file).size());
}

class QellanBundles : public C_TProgramRunTest
{
protected:
    void SetUp() override
    {
        C_TProgramRunTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(ShippedBundle())) << "the build packs nlolk.dat beside the program";
        ASSERT_TRUE(QFileInfo::exists(ShippedTheme())) << "the build packs the Default theme beside the program";
    }
};
}  // namespace

TEST_F(QellanBundles, TheShippedBundleIsInstalledAtStart)
{
    ASSERT_FALSE(QFileInfo::exists(Installed()));
    const int a = StartRunning();
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);
    // Installed once, kept for the next start.
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
}

TEST_F(QellanBundles, AnInstalledJunkCopyIsReplacedAndTheProgramGoesOn)
{
    const QByteArray junk = QByteArray("not a resource bundle\n").repeated(64);
    TestSupport::WriteFile(Installed(), junk);
    const int a = StartRunning();
    EXPECT_TRUE(m_runner->IsRunning(a));
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
}

TEST_F(QellanBundles, AnEmptyHomeGetsTheShippedBundlesAndTheNextStartKeepsThem)
{
    const QString user = m_runner->UserDataFolder();
    const QString theme = user + "Themes/Default_THEME.dat";
    TestSupport::WriteFile(user + "Languages/old.qm", "left by an older version");

    const int a = StartRunning();
    const QString log = m_runner->ReadLog();
    const QString nlolkLine = PkgLine("nlolk.dat", "1.0.0", ShippedBundle());
    const QString themeLine = PkgLine("Themes/Default_THEME.dat", "1.0.0", ShippedTheme());
    const int nlolkAt = log.indexOf(nlolkLine);
    const int themeAt = log.indexOf(themeLine);
    EXPECT_GE(nlolkAt, 0) << log.toStdString();
    EXPECT_GE(themeAt, 0) << log.toStdString();
    // Then the device settings, in this order.
    int at = qMax(nlolkAt, themeAt);
    for (const char* text : {"C_TMain::InitAdmin()", "C_TMain::InitBox()", "C_TMain::InitBox() > end"}) {
        const int next = log.indexOf(QString::fromLatin1(text), at + 1);
        EXPECT_GT(next, at) << text;
        at = qMax(at, next);
    }
    // Every picture, font and style sheet the program asks for is found: in the shipped theme
    // or among the program's own resources.
    const QSet<QString> themeFiles = ShippedThemeFileNames();
    ASSERT_TRUE(themeFiles.contains(QStringLiteral("splash.png")));
    for (const QString& line : log.split(QStringLiteral("\r\n")))
        EXPECT_FALSE(line.endsWith(QStringLiteral(" does not exist."))) << line.toStdString();
    EXPECT_EQ(TestSupport::ReadFile(Installed()), TestSupport::ReadFile(ShippedBundle()));
    EXPECT_EQ(TestSupport::ReadFile(theme), TestSupport::ReadFile(ShippedTheme()));
    EXPECT_FALSE(QFileInfo::exists(user + "Languages/old.qm"));
    // The theme the start settled on is stored for the next start.
    EXPECT_EQ(TestSupport::StoredValue(user + "nolu.client.conf", "CurrentTheme"), "Default");
    ASSERT_EQ(m_runner->Signal(a, SIGTERM), 0);

    const QDateTime nlolkTime = QFileInfo(Installed()).lastModified();
    const QDateTime themeTime = QFileInfo(theme).lastModified();
    const int b = m_runner->Start();
    ASSERT_TRUE(m_runner->WaitForLaunchLine(2, kStartEnd)) << m_runner->ReadLog().toStdString();
    EXPECT_EQ(QFileInfo(Installed()).lastModified(), nlolkTime);
    EXPECT_EQ(QFileInfo(theme).lastModified(), themeTime);
    EXPECT_TRUE(m_runner->ReadLog().contains(QStringLiteral("C_TMain::InitConf() User is admin")));
    EXPECT_EQ(m_runner->Signal(b, SIGTERM), 0);
}

TEST_F(QellanBundles, ANewerInstalledLibraryBundleIsKept)
{
    // The shipped script libraries again, as a later version.
    QMap<QString, QByteArray> tree;
    const QString sources = qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/scripts/nlolk/");
    QDirIterator files(sources, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        tree.insert(path.mid(sources.size()), TestSupport::ReadFile(path));
    }
    ASSERT_TRUE(tree.contains(QStringLiteral("Main/version.info")));
    tree.insert(QStringLiteral("Main/version.info"), "9.0.0");
    const QByteArray newer = TestSupport::MakeBundleBytes(tree, QStringLiteral("/Vantrel"));
    ASSERT_FALSE(newer.isEmpty());
    TestSupport::WriteFile(Installed(), newer);

    const int a = StartRunning();
    EXPECT_EQ(TestSupport::ReadFile(Installed()), newer);
    EXPECT_TRUE(m_runner->ReadLog().contains(PkgLine("nlolk.dat", "9.0.0", Installed())));
    EXPECT_EQ(m_runner->Signal(a, SIGTERM), 0);
}
