// The customisation build's bundle maker: the resource list it writes, the build number it
// raises, and bundles Qt's resource system reads back, packed by the real compiler.
#include "c_tcalltracerecorder.h"
#include "c_trccmaker.h"
#include "c_ttempfoldertest.h"
#include "tsystemutils.h"

#include <QFile>
#include <QResource>

namespace {
QByteArray ResourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList ErrorLines()
{
    QStringList errors;
    for (const QString& line : TestSupport::TakeLogLines()) {
        const int at = line.indexOf(QLatin1String(" <ERROR> "));
        if (at >= 0) errors << line.mid(at + 9).trimmed();
    }
    return errors;
}
}  // namespace

class C_TRccMakerTest : public C_TTempFolderTest
{
protected:
    QString W() const { return m_root + "/W/"; }
};

// A package tree becomes a bundle under ":/QRCPackage/<name>/" with its build number one
// higher, other lines of the version file and awkward file names kept.
TEST_F(C_TRccMakerTest, PacksAPackageTreeWithItsBuildNumberRaised)
{
    TestSupport::WriteFile(W() + "Pk1/version.info", "1.0.9\nnotes\n");
    TestSupport::WriteFile(W() + "Pk1/main.lua", "print('x')\n");
    TestSupport::WriteFile(W() + "Pk1/pics/a&b <c>.png", QByteArray(3000, 'p'));
    TestSupport::WriteFile(W() + "Other/left.txt", "not packed");
    // An earlier build's file is replaced, not written into.
    TestSupport::WriteFile(W() + "Pk1.dat", "stale bytes");

    TestSupport::TraceClear();
    C_TRccMaker maker(W(), "0.0.0");
    ASSERT_TRUE(maker.IsOpen());
    EXPECT_EQ(maker.GetVersion(), "0.0.0");
    ASSERT_TRUE(maker.CreateRccPackage("Pk1", W() + "Pk1.dat"));
    EXPECT_EQ(maker.GetVersion(), "1.0.10");
    EXPECT_EQ(TestSupport::ReadFile(W() + "Pk1/version.info"), "1.0.10\nnotes\n");
    EXPECT_TRUE(TestSupport::ReadFile(W() + "tmp.qrc").startsWith("<!DOCTYPE RCC><RCC version=\"1.0\">\n"));
    EXPECT_EQ(TestSupport::Trace(), (QStringList{"C_TRccMaker::C_TRccMaker(" + W() + ",0.0.0)",
                                                 "C_TRccMaker::CreateRccPackage(Pk1," + W() + "Pk1.dat)"}));
    EXPECT_TRUE(ErrorLines().isEmpty());

    ASSERT_TRUE(RegisterResourceFile(W() + "Pk1.dat"));
    QString version;
    EXPECT_TRUE(ReadResourceVersion(W() + "Pk1.dat", ":/QRCPackage/Pk1/version.info", version));
    EXPECT_EQ(version, "1.0.10\nnotes");
    EXPECT_EQ(QResource(":/QRCPackage/Pk1/version.info").compressionAlgorithm(), QResource::NoCompression);
    EXPECT_EQ(ResourceBytes(":/QRCPackage/Pk1/main.lua"), "print('x')\n");
    EXPECT_EQ(ResourceBytes(":/QRCPackage/Pk1/pics/a&b <c>.png"), QByteArray(3000, 'p'));
    EXPECT_FALSE(QFile::exists(":/QRCPackage/Other/left.txt"));
    EXPECT_TRUE(UnregisterResourceFile(W() + "Pk1.dat"));
}

// "Main" packs the folders "Main/" and "TLibraries/" under ":/Vantrel/" and raises the
// build of "Main/version.info"; a version without a build reads as build 0.
TEST_F(C_TRccMakerTest, PacksTheInterfaceFromMainAndTheLibraries)
{
    TestSupport::WriteFile(W() + "Main/version.info", "2.3");
    TestSupport::WriteFile(W() + "Main/scripts/main.lua", "main");
    TestSupport::WriteFile(W() + "TLibraries/lib.lua", "lib");
    TestSupport::WriteFile(W() + "Themes/Default/version.info", "9.9.9");

    C_TRccMaker maker(W(), "0.0.0");
    ASSERT_TRUE(maker.CreateRccPackage("Main", W() + "nlolk.dat"));
    EXPECT_EQ(maker.GetVersion(), "2.3.1");
    EXPECT_EQ(TestSupport::ReadFile(W() + "Main/version.info"), "2.3.1");

    ASSERT_TRUE(RegisterResourceFile(W() + "nlolk.dat"));
    EXPECT_EQ(ResourceBytes(":/Vantrel/Main/version.info"), "2.3.1");
    EXPECT_EQ(ResourceBytes(":/Vantrel/Main/scripts/main.lua"), "main");
    EXPECT_EQ(ResourceBytes(":/Vantrel/TLibraries/lib.lua"), "lib");
    EXPECT_FALSE(QFile::exists(":/Vantrel/Themes/Default/version.info"));
    EXPECT_TRUE(UnregisterResourceFile(W() + "nlolk.dat"));

    // A second build from the same list raises again and lists the tree once more.
    ASSERT_TRUE(maker.CreateRccPackage("Main", W() + "nlolk.dat"));
    EXPECT_EQ(maker.GetVersion(), "2.3.2");
    const QByteArray list = TestSupport::ReadFile(W() + "tmp.qrc");
    EXPECT_EQ(list.count("<RCC"), 1);
    EXPECT_EQ(list.count("Main/scripts/main.lua"), 1);
    maker.Close();
    EXPECT_FALSE(maker.IsOpen());
}

// A missing build folder is made for the list.
TEST_F(C_TRccMakerTest, CreatesAMissingFolderForTheList)
{
    const QString folder = m_root + "/new/deeper/";
    C_TRccMaker maker(folder, "0.0.0");
    EXPECT_TRUE(maker.IsOpen());
    EXPECT_TRUE(QFile::exists(folder + "tmp.qrc"));
}

// Each failure answers false with its ERROR line and leaves no bundle behind.
TEST_F(C_TRccMakerTest, FailuresAnswerFalseWithTheirErrorLine)
{
    TestSupport::WriteFile(m_root + "/plain-file", "x");
    struct S_Case
    {
        const char* what;
        QString folder;
        QString name;
        QString output;
        QString error;
        QString versionAfter;  // the version file is raised before the compiler runs
    };
    const QString w = W();
    TestSupport::WriteFile(w + "Pk2/version.info", "1.0.0");
    const QList<S_Case> cases = {
        {"list cannot be opened", m_root + "/plain-file/W/", "Pk2", m_root + "/out1.dat",
         "C_TRccMaker::CreateRccPackage() cannot open " + m_root + "/plain-file/W/tmp.qrc", "0.0.0"},
        {"no version file", w, "Missing", w + "Missing.dat",
         "C_TRccMaker::CreateRccPackage() cannot read " + w + "Missing/version.info", "0.0.0"},
        {"compiler cannot write its output", w, "Pk2", w + "no/such/folder/Pk2.dat",
         "C_TRccMaker::CreateRccPackage() rcc failed (1) for " + w + "no/such/folder/Pk2.dat", "1.0.1"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TakeLogLines();
        C_TRccMaker maker(c.folder, "0.0.0");
        EXPECT_FALSE(maker.CreateRccPackage(c.name, c.output));
        EXPECT_EQ(ErrorLines(), QStringList{c.error});
        EXPECT_FALSE(QFile::exists(c.output));
        EXPECT_EQ(maker.GetVersion(), c.versionAfter);
    }
}
