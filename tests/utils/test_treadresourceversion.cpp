// ctest: one process per case
// Reading a bundle's version resource: the bundles the build packs, bundles that are broken or
// lack the resource, and a bundle file replaced while it is registered. Each case runs in a
// process of its own: registrations are process-wide.
#include "c_ttempfoldertest.h"
#include "tbundlemaker.h"
#include "tbundleutils.h"
#include "tscriptbundles.h"
#include "tsystemutils.h"

#include <QProcess>
#include <QResource>
#include <QStandardPaths>

namespace {
constexpr char kUnchanged[] = "<unchanged>";
const QString kLibrariesVersion = QStringLiteral(":/Vantrel/Main/version.info");
const QString kFixtureVersion = QStringLiteral(":/QRCPackage/Fixture/version.info");
const QString kDescVersion = QStringLiteral(":/QRCPackage/Fixture_DESC/version.info");

QString Rcc()
{
    const QString rcc = QStringLiteral("/usr/lib/qt5/bin/rcc");
    return QFile::exists(rcc) ? rcc : QStandardPaths::findExecutable(QStringLiteral("rcc"));
}
}  // namespace

class ReadResourceVersionTest : public C_TTempFolderTest
{
protected:
    // A copy of a built test bundle under a name of this case.
    QString Copy(const QString& bundle, const QString& as)
    {
        const QString path = P(as);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(TestSupport::TestBundleDir() + bundle, path)) << bundle.toStdString();
        return path;
    }
    static QByteArray Bytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(ReadResourceVersionTest, TheBuiltBundlesCarryTheirVersions)
{
    struct S_Case
    {
        const char* bundle;
        QString resource;
        const char* version;
    };
    const S_Case cases[] = {
        {"nlolk.dat", kLibrariesVersion, "1.0.3"},
        {"Fixture.dat", kFixtureVersion, "2.4.7"},
        {"Fixture_DESC.dat", kDescVersion, "1.0.0"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.bundle);
        const QString path = Copy(QString::fromLatin1(c.bundle), QString::fromLatin1(c.bundle));
        QString version = kUnchanged;
        EXPECT_TRUE(ReadResourceVersion(path, c.resource, version));
        EXPECT_EQ(version, QString::fromLatin1(c.version));
        // Stored uncompressed: the raw bytes are the file's.
        EXPECT_EQ(QResource(c.resource).compressionAlgorithm(), QResource::NoCompression);
        EXPECT_TRUE(UnregisterResourceFile(path));
    }
    // The shipped bundle beside the program, as the build packs it.
    QString shipped = kUnchanged;
    EXPECT_TRUE(ReadResourceVersion(qEnvironmentVariable("QELLAN_BINARY_DIR") + "/nlolk.dat", kLibrariesVersion, shipped));
    EXPECT_EQ(shipped, "1.0.0");
}

TEST_F(ReadResourceVersionTest, WhatCannotBeReadLeavesTheTextAsItWas)
{
    const QByteArray whole = Bytes(TestSupport::TestBundleDir() + "nlolk.dat");
    ASSERT_GT(whole.size(), 100);
    TestSupport::WriteFile(P("half/nlolk.dat"), whole.left(whole.size() / 2));
    TestSupport::WriteFile(P("junk/nlolk.dat"), QByteArray("this is not a resource bundle\n").repeated(40));
    TestSupport::WriteFile(P("empty/nlolk.dat"), QByteArray());
    TestSupport::WriteFile(P("header/nlolk.dat"), whole.left(12));

    struct S_Case
    {
        const char* what;
        QString file;
        QString resource;
    };
    const S_Case cases[] = {
        {"missing file", P("missing/nlolk.dat"), kLibrariesVersion},
        {"junk file", P("junk/nlolk.dat"), kLibrariesVersion},
        {"empty file", P("empty/nlolk.dat"), kLibrariesVersion},
        {"cut inside the header", P("header/nlolk.dat"), kLibrariesVersion},
        {"cut to half its size", P("half/nlolk.dat"), kLibrariesVersion},
        {"without the folder", Copy("Fixture_DESC.dat", "nofolder/Fixture_DESC.dat"), kLibrariesVersion},
        {"without version.info", Copy("NoVersion.dat", "noversion/NoVersion.dat"),
         QStringLiteral(":/QRCPackage/NoVersion/version.info")},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString version = kUnchanged;
        EXPECT_FALSE(ReadResourceVersion(c.file, c.resource, version));
        EXPECT_EQ(version, kUnchanged);
        EXPECT_FALSE(QFile::exists(c.resource));
    }
    // The bundle without a version file is a bundle all the same: its scripts are there.
    EXPECT_TRUE(QFile::exists(":/QRCPackage/NoVersion/NoVersion.lua"));
}

TEST_F(ReadResourceVersionTest, AFileReplacedWhileRegisteredIsReadAfresh)
{
    const QString path = Copy("Fixture_DESC.dat", "Packages/Fixture.dat");
    QString version = kUnchanged;
    ASSERT_TRUE(ReadResourceVersion(path, kDescVersion, version));
    EXPECT_EQ(version, "1.0.0");

    // A download puts another bundle in its place; the registration still names the old one.
    Copy("Fixture.dat", "Packages/Fixture.dat");
    EXPECT_TRUE(ReadResourceVersion(path, kFixtureVersion, version));
    EXPECT_EQ(version, "2.4.7");
    // Released and registered again: the old contents are gone.
    EXPECT_FALSE(QFile::exists(kDescVersion));
    EXPECT_TRUE(QFile::exists(":/QRCPackage/Fixture/sub/mod.lua"));

    // A newer copy of the same package, written over the file in place: its version, not the
    // one the old registration still maps.
    const QString rcc = Rcc();
    ASSERT_FALSE(rcc.isEmpty()) << "rcc (qtbase5-dev-tools) is needed";
    TestSupport::WriteFile(P("newer/version.info"), "2.5.0\n");
    TestSupport::WriteFile(P("newer/bundle.qrc"),
                           "<RCC><qresource prefix=\"/QRCPackage/Fixture\"><file>version.info</file></qresource></RCC>\n");
    QProcess process;
    process.setWorkingDirectory(P("newer"));
    process.start(rcc, {"-binary", "bundle.qrc", "-o", P("newer/Fixture.dat")});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    TestSupport::WriteFile(path, TestSupport::ReadFile(P("newer/Fixture.dat")));
    EXPECT_TRUE(ReadResourceVersion(path, kFixtureVersion, version));
    EXPECT_EQ(version, "2.5.0");
    EXPECT_FALSE(QFile::exists(":/QRCPackage/Fixture/sub/mod.lua"));
    // Unchanged since: read from the registration as it is.
    EXPECT_TRUE(ReadResourceVersion(path, kFixtureVersion, version));
    EXPECT_EQ(version, "2.5.0");

    // Replaced by junk: the old registration goes, nothing new is read.
    TestSupport::WriteFile(P("junk.bin"), QByteArray(4096, 'j'));
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(P("junk.bin"), path));
    version = kUnchanged;
    EXPECT_FALSE(ReadResourceVersion(path, kFixtureVersion, version));
    EXPECT_EQ(version, kUnchanged);
    EXPECT_FALSE(QFile::exists(kFixtureVersion));
}

TEST_F(ReadResourceVersionTest, ACompressedVersionFileStillReads)
{
    const QString rcc = Rcc();
    ASSERT_FALSE(rcc.isEmpty()) << "rcc (qtbase5-dev-tools) is needed";
    // Long enough to be worth compressing; the trimmed bytes are the version.
    TestSupport::WriteFile(P("src/version.info"), "3.1.4" + QByteArray(400, ' ') + "\r\n");
    TestSupport::WriteFile(P("src/bundle.qrc"),
                           "<RCC><qresource prefix=\"/QRCPackage/Packed\"><file>version.info</file></qresource></RCC>\n");
    for (const char* algorithm : {"zlib", "zstd"}) {
        SCOPED_TRACE(algorithm);
        const QString out = P(QStringLiteral("Packed-%1.dat").arg(QLatin1String(algorithm)));
        QProcess process;
        process.setWorkingDirectory(P("src"));
        process.start(rcc, {"-binary", "--compress-algo", QLatin1String(algorithm), "-threshold", "0", "bundle.qrc",
                            "-o", out});
        ASSERT_TRUE(process.waitForFinished(30000));
        if (process.exitCode() != 0) {
            // This Qt may not pack zstd; zlib it always packs.
            EXPECT_STRNE(algorithm, "zlib") << process.readAllStandardError().toStdString();
            continue;
        }
        QString version = kUnchanged;
        EXPECT_TRUE(ReadResourceVersion(out, ":/QRCPackage/Packed/version.info", version));
        EXPECT_NE(QResource(":/QRCPackage/Packed/version.info").compressionAlgorithm(), QResource::NoCompression);
        EXPECT_EQ(version, "3.1.4");
        EXPECT_TRUE(UnregisterResourceFile(out));
    }
}

// ---- the version as numbers -----------------------------------------------------------------

class ReadResourceVersionNumbersTest : public C_TTempFolderTest
{
};

TEST_F(ReadResourceVersionNumbersTest, TheTextIsParsedIntoATriple)
{
    struct S_Case
    {
        const char* what;
        QByteArray text;
        quint32 major, minor, build;
    };
    const S_Case cases[] = {
        {"two parts", "2.4", 2, 4, 0},
        {"three parts", "1.2.10", 1, 2, 10},
        {"four parts", "1.2.3.4", 1, 2, 3},
        {"a line end", "3.1\r\n", 3, 1, 0},
        {"one number", "7", 0, 0, 0},
        {"a part that is no number", "1.x.3", 1, 0, 3},
    };
    int n = 0;
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A file and a tree of its own per case: nothing answers for another case's bundle.
        const QString key = QStringLiteral("V%1").arg(n++);
        const QString bundle = TestSupport::MakeBundle({{QStringLiteral("version.info"), c.text}},
                                                       QStringLiteral("/QRCPackage/") + key, P(key + ".dat"));
        ASSERT_FALSE(bundle.isEmpty());
        quint32 major = 99, minor = 99, build = 99;
        EXPECT_TRUE(ReadResourceVersionNumbers(bundle, QStringLiteral(":/QRCPackage/") + key + "/version.info", major,
                                               minor, build));
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        EXPECT_EQ(build, c.build);
    }
}

TEST_F(ReadResourceVersionNumbersTest, WhatCannotBeReadIsFalse)
{
    quint32 major = 0, minor = 0, build = 0;
    EXPECT_FALSE(ReadResourceVersionNumbers(P("missing.dat"), QStringLiteral(":/QRCPackage/M/version.info"), major,
                                            minor, build));
    TestSupport::WriteFile(P("junk.dat"), QByteArray("junk").repeated(64));
    EXPECT_FALSE(ReadResourceVersionNumbers(P("junk.dat"), QStringLiteral(":/QRCPackage/J/version.info"), major, minor,
                                            build));
    const QString other = TestSupport::MakeBundle({{QStringLiteral("version.info"), "1.0.0"}},
                                                  QStringLiteral("/QRCPackage/Other"), P("K.dat"));
    EXPECT_FALSE(ReadResourceVersionNumbers(other, QStringLiteral(":/QRCPackage/K/version.info"), major, minor, build));
}
