// ctest: one process per case
// Checking and replacing resource bundles: what is refused before it is registered or put in
// place, and that a refused replacement leaves the installed bundle as it was. Registrations
// are process-wide, so each case runs alone.
#include "c_tfilestoredouble.h"
#include "c_ttempfoldertest.h"
#include "c_ttestanswers.h"
#include "tbundlemaker.h"
#include "tbundleutils.h"
#include "tloglevellines.h"
#include "tsystemutils.h"

#include <QDir>
#include <QResource>
#include <QtEndian>

namespace {
const QString kP1Version = QStringLiteral(":/QRCPackage/P1/version.info");

// Builds a bundle whose version file and script both carry the given version, so bundles of two
// versions differ in their bytes as well as in what they report.
QByteArray P1Bundle(const QByteArray& version)
{
    return TestSupport::MakeBundleBytes({{"version.info", version}, {"P1.lua", "-- P1 " + version + "\n"}},
                                        "/QRCPackage/P1");
}

// A file that can't be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReadP1()
{
    QFile file(kP1Version);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QStringLiteral("<none>");
}

// Looks for a line of level ERROR that also contains the name; a warning with the same name
// doesn't count.
bool AnyErrorNames(const QStringList& lines, const QString& name)
{
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("ERROR ")) && line.contains(name)) return true;
    return false;
}
}  // namespace

class BundleUtilsTest : public C_TTempFolderTest
{
protected:
    // Packages/P1.dat at version 2.0.0, registered as a read of its version leaves it.
    QString InstallP1()
    {
        const QString installed = P("Packages/P1.dat");
        TestSupport::WriteFile(installed, P1Bundle("2.0.0"));
        QString version;
        // Reading the version also registers the file and leaves it registered, which is the state
        // the replacement cases start from.
        EXPECT_TRUE(ReadResourceVersion(installed, kP1Version, version));
        EXPECT_EQ(version, "2.0.0");
        m_installedBytes = FileBytes(installed);
        // Drops the log lines of the installation, so a case finds only those of its own calls.
        TestLogLines::TakeLevelAndText();
        return installed;
    }
    // Checks the bytes on disk, the registration and the version that answers. The folder listing
    // also shows that no temporary or candidate file was left beside the bundle.
    void ExpectP1Untouched(const QString& installed)
    {
        EXPECT_EQ(FileBytes(installed), m_installedBytes);
        EXPECT_TRUE(IsResourceFileRegistered(installed));
        EXPECT_EQ(ReadP1(), "2.0.0");
        EXPECT_EQ(QDir(P("Packages")).entryList(QDir::Files), QStringList{"P1.dat"});
    }
    QByteArray m_installedBytes;
};

// A key must be a single path component. Both kinds of slash are refused, and so are "." and ".."
// as whole names, while dots inside a name, as in "..x", are fine. The empty key counts as plain.
TEST_F(BundleUtilsTest, KeysThatLeaveTheirFolderAreRefused)
{
    const struct
    {
        const char* key;
        bool plain;
    } rows[] = {{"P1", true},   {"Blue_THEME", true}, {"a.b", true},  {"..x", true},  {"", true},
                {".", false},   {"..", false},        {"a/b", false}, {"a\\b", false}, {"../x_THEME", false},
                {"/abs", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(IsPlainBundleKey(QString::fromLatin1(row.key)), row.plain);
    }
}

TEST_F(BundleUtilsTest, CutAndForeignFilesAreNoBundles)
{
    const QByteArray whole = P1Bundle("1.0.0");
    // Above 100 bytes even the quarter cut is longer than the 24 bytes of the header, so the cuts
    // test different things. The text row begins with "qres", which shows that matching first
    // letters aren't enough.
    ASSERT_GT(whole.size(), 100);
    TestSupport::WriteFile(P("whole.dat"), whole);
    EXPECT_TRUE(IsWellFormedBundle(P("whole.dat")));
    const struct
    {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"a quarter", whole.left(whole.size() / 4)},
        {"half", whole.left(whole.size() / 2)},
        {"three quarters", whole.left(whole.size() * 3 / 4)},
        {"the header alone", whole.left(24)},
        {"nothing", QByteArray()},
        {"text", QByteArray("qres is how this line starts, and nothing more\n").repeated(10)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::WriteFile(P("cut.dat"), row.bytes);
        EXPECT_FALSE(IsWellFormedBundle(P("cut.dat")));
        EXPECT_FALSE(RegisterResourceFile(P("cut.dat")));
        EXPECT_FALSE(IsResourceFileRegistered(P("cut.dat")));
    }
    EXPECT_FALSE(IsWellFormedBundle(P("missing.dat")));
}

TEST_F(BundleUtilsTest, AnyDamagedByteOfTheTreeIsRefusedOrReadSafely)
{
    // Every byte after the data, where the names and the tree are, set to 0xFF in turn: the
    // file is refused or registers and reads without leaving it.
    const QByteArray whole = P1Bundle("1.0.0");
    // The header stores this offset at byte 12 in big-endian order. The loop starts there, so the
    // header stays whole and only what it points to is damaged.
    const int data = int(qFromBigEndian<quint32>(whole.constData() + 12));
    for (int at = data; at < whole.size(); ++at) {
        QByteArray damaged = whole;
        damaged[at] = char(0xFF);
        // Each damaged copy gets a path of its own, so no round rewrites a file that an earlier
        // round registered.
        const QString path = P(QStringLiteral("damaged%1.dat").arg(at));
        TestSupport::WriteFile(path, damaged);
        if (RegisterResourceFile(path)) {
            // The results of both reads are ignored on purpose: damage may change what is found,
            // and the case only asks that the lookup and the data access end normally.
            QFile(kP1Version).open(QIODevice::ReadOnly);
            QResource(kP1Version).data();
            EXPECT_TRUE(UnregisterResourceFile(path));
        }
    }
    // The header's three offsets past the end.
    for (int field = 8; field <= 16; field += 4) {
        QByteArray damaged = whole;
        // Size plus one lies beyond the end for any bundle. Each round starts from a whole copy,
        // so just one of the offsets at 8, 12 and 16 is wrong at a time.
        qToBigEndian<quint32>(quint32(whole.size() + 1), damaged.data() + field);
        TestSupport::WriteFile(P("offset.dat"), damaged);
        EXPECT_FALSE(IsWellFormedBundle(P("offset.dat"))) << field;
    }
}

// A well-formed bundle isn't enough: it must hold a version at the expected path, and that version
// must be above zero. A part that is no number reads as 0, so "1.x.3" passes as 1.0.3, while a
// lone "7" is refused.
TEST_F(BundleUtilsTest, ACheckedBundleMustHoldAVersionAboveZero)
{
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool good;
    } rows[] = {
        {"2.0.1", P1Bundle("2.0.1"), true},
        {"1.x.3 reads 1.0.3", P1Bundle("1.x.3"), true},
        {"x", P1Bundle("x"), false},
        {"7", P1Bundle("7"), false},
        {"0.0.0", P1Bundle("0.0.0"), false},
        {"empty", P1Bundle(""), false},
        {"another package's tree", TestSupport::MakeBundleBytes({{"version.info", "3.0.0"}}, "/QRCPackage/P2"), false},
        {"no version file", TestSupport::MakeBundleBytes({{"P1.lua", "--"}}, "/QRCPackage/P1"), false},
        {"not a bundle", QByteArray(4096, 'z'), false},
    };
    // The installed bundle holds the same resource path as the candidates, so a check that read
    // through the plain path would get 2.0.0 and accept the bad rows.
    const QString installed = InstallP1();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TestSupport::WriteFile(P("candidate.dat"), row.bytes);
        EXPECT_EQ(CheckBundleFile(P("candidate.dat"), kP1Version), row.good);
        // The check sees the candidate alone; the installed copy still answers the plain path.
        EXPECT_EQ(ReadP1(), "2.0.0");
    }
    EXPECT_TRUE(IsResourceFileRegistered(installed));
}

TEST_F(BundleUtilsTest, AGoodBundleReplacesTheRegisteredOne)
{
    const QString installed = InstallP1();
    const QByteArray fresh = P1Bundle("2.0.1");
    // Starts as true, so the false expected below must have been written by the call.
    bool releaseFailed = true;
    ASSERT_TRUE(ReplaceBundleFile(installed, fresh, kP1Version, &releaseFailed));
    EXPECT_FALSE(releaseFailed);
    EXPECT_EQ(FileBytes(installed), fresh);
    EXPECT_TRUE(IsResourceFileRegistered(installed));
    EXPECT_EQ(ReadP1(), "2.0.1");
    EXPECT_EQ(QDir(P("Packages")).entryList(QDir::Files), QStringList{"P1.dat"});

    // Where nothing was installed, the new file is put there and registered.
    ASSERT_TRUE(ReplaceBundleFile(P("Packages/Q.dat"), TestSupport::MakeBundleBytes({{"version.info", "1.0.0"}}, "/QRCPackage/Q"),
                                  QStringLiteral(":/QRCPackage/Q/version.info")));
    EXPECT_TRUE(IsResourceFileRegistered(P("Packages/Q.dat")));
    EXPECT_TRUE(QFile::exists(":/QRCPackage/Q/version.info"));
}

// Each row must fail for its own reason, log an error naming the installed path and change
// nothing. All rows share one installation, so each starts from what the one before left.
TEST_F(BundleUtilsTest, ARefusedReplacementLeavesTheInstalledBundleAsItWas)
{
    const QByteArray good = P1Bundle("2.0.1");
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool writeFails;
    } rows[] = {
        {"cut at half", good.left(good.size() / 2), false},
        {"not a bundle", QByteArray("<html>maintenance</html>\n"), false},
        {"another package", TestSupport::MakeBundleBytes({{"version.info", "2.0.1"}}, "/QRCPackage/P2"), false},
        {"version x", P1Bundle("x"), false},
        {"empty", QByteArray(), false},
        {"the write fails", good, true},
    };
    const QString installed = InstallP1();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // This row's bytes are those of a good bundle, so only the failing write can cause the
        // refusal.
        if (row.writeFails) TestSupport::FileStore().FailWrites(QStringLiteral("P1.dat"), 0, 1);
        EXPECT_FALSE(ReplaceBundleFile(installed, row.bytes, kP1Version));
        EXPECT_TRUE(AnyErrorNames(TestLogLines::TakeLevelAndText(), installed));
        ExpectP1Untouched(installed);
    }
    // Copying from a source that doesn't exist follows the same rule: an error is logged and the
    // installed bundle stays.
    EXPECT_FALSE(CopyBundleFile(P("missing.dat"), installed, kP1Version));
    EXPECT_TRUE(AnyErrorNames(TestLogLines::TakeLevelAndText(), installed));
    ExpectP1Untouched(installed);
}

TEST_F(BundleUtilsTest, AReleaseThatFailsIsReportedAndTheFileStillReplaced)
{
    const QString installed = InstallP1();
    TestSupport::FileStore().FailReleases(1);
    bool releaseFailed = false;
    // A failed release doesn't stop the replacement: the call returns true, and the flag alone
    // tells the caller about it.
    EXPECT_TRUE(CopyBundleFile(TestSupport::MakeBundle({{"version.info", "2.0.1"}}, "/QRCPackage/P1", P("new/P1.dat")),
                               installed, kP1Version, &releaseFailed));
    EXPECT_TRUE(releaseFailed);
    EXPECT_EQ(FileBytes(installed), FileBytes(P("new/P1.dat")));
}

TEST_F(BundleUtilsTest, VersionNumbersOfABundle)
{
    // "2.4" with a line ending reads as 2, 4 and 0: the line ending is ignored and the absent
    // third number becomes 0.
    const QString bundle = TestSupport::MakeBundle({{"version.info", "2.4\r\n"}}, "/QRCPackage/V", P("V.dat"));
    // None of the expected numbers is 9, so a value the call didn't write would show.
    quint32 major = 9, minor = 9, build = 9;
    EXPECT_TRUE(ReadResourceVersionNumbers(bundle, ":/QRCPackage/V/version.info", major, minor, build));
    EXPECT_EQ(major, 2u);
    EXPECT_EQ(minor, 4u);
    EXPECT_EQ(build, 0u);
    // Released, its paths resolve nowhere: a missing file reads nothing.
    ASSERT_TRUE(UnregisterResourceFile(bundle));
    major = minor = build = 9;
    EXPECT_FALSE(ReadResourceVersionNumbers(P("none.dat"), ":/QRCPackage/V/version.info", major, minor, build));
    // Three times 9 is 27: a failed read leaves the caller's numbers as they were.
    EXPECT_EQ(major + minor + build, 27u);
}
