// The customisation build's bundle maker: the resource list it writes, the version it raises,
// and bundles Qt's resource system reads back, packed by the real compiler.
#include "c_trccmaker.h"
#include "c_ttempfoldertest.h"
#include "tloglevellines.h"
#include "tsystemutils.h"

#include <QFile>
#include <QResource>

namespace {
QByteArray ResourceBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList ListLines(const QString& list)
{
    return QString::fromUtf8(TestSupport::ReadFile(list)).split(QLatin1Char('\n'));
}

QStringList Lines(const QStringList& lines, const QString& level)
{
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(level + QLatin1Char(' '))) out << line.mid(level.size() + 1);
    return out;
}
}  // namespace

class C_TRccMakerTest : public C_TTempFolderTest
{
protected:
    QString R() const { return m_root + "/R/"; }
    // A bundle registered for one scope: its resources read through ":/".
    struct S_Registered
    {
        explicit S_Registered(const QString& path) : m_path(path), m_ok(RegisterResourceFile(path)) {}
        ~S_Registered()
        {
            if (m_ok) UnregisterResourceFile(m_path);
        }
        QString m_path;
        bool m_ok;
    };
};

// A package becomes one "/QRCPackage" block; the list is the exact text rcc reads, the
// version is raised with no line end, and the bundle holds both files, the version raw.
TEST_F(C_TRccMakerTest, PacksAPackageUnderQrcPackageWithItsVersionRaised)
{
    TestSupport::WriteFile(R() + "p/version.info", "1.4.9\n");
    TestSupport::WriteFile(R() + "p/img/a.png", QByteArray(3000, 'p'));
    TestSupport::WriteFile(R() + "other/left.txt", "not packed");
    TestSupport::WriteFile(R() + "p.dat", "an earlier build");

    C_TRccMaker maker(R());
    EXPECT_EQ(maker.GetVersion(), "0.0.0");
    ASSERT_TRUE(maker.CreateRccPackage("p", R() + "p.dat"));
    EXPECT_EQ(maker.GetVersion(), "1.4.10");
    EXPECT_EQ(TestSupport::ReadFile(R() + "p/version.info"), "1.4.10");

    QStringList lines = ListLines(R() + "tmp.qrc");
    ASSERT_EQ(lines.size(), 7) << lines.join('|').toStdString();
    EXPECT_EQ(lines.takeLast(), "") << "every line ends in LF";
    const QStringList files = QStringList{lines[2], lines[3]};
    EXPECT_TRUE(files == (QStringList{"    <file>p/img/a.png</file>", "    <file>p/version.info</file>"}) ||
                files == (QStringList{"    <file>p/version.info</file>", "    <file>p/img/a.png</file>"}))
        << files.join('|').toStdString();
    lines.removeAt(3);
    lines.removeAt(2);
    EXPECT_EQ(lines, (QStringList{"<RCC>", "  <qresource prefix = \"/QRCPackage\">", "  </qresource>", "</RCC>"}));

    const QStringList log = TestLogLines::TakeLevelAndText();
    EXPECT_EQ(Lines(log, "LOG1"), QStringList{"C_TRccMaker::makeRcc() rcc -binary \"" + R() + "tmp.qrc\" -o \"" + R() +
                                              "p.dat\" > return 0"});
    EXPECT_TRUE(Lines(log, "ERROR").isEmpty());

    S_Registered bundle(R() + "p.dat");
    ASSERT_TRUE(bundle.m_ok);
    EXPECT_EQ(ResourceBytes(":/QRCPackage/p/img/a.png"), QByteArray(3000, 'p'));
    EXPECT_EQ(ResourceBytes(":/QRCPackage/p/version.info"), "1.4.10");
    EXPECT_EQ(QResource(":/QRCPackage/p/version.info").compressionAlgorithm(), QResource::NoCompression);
    EXPECT_FALSE(QFile::exists(":/QRCPackage/other/left.txt"));
}

// "Main" is two "/Vantrel" blocks, "Main/" then "TLibraries/", with "Main/version.info"
// raised; nothing else of the root is packed.
TEST_F(C_TRccMakerTest, PacksMainAsTwoVantrelBlocks)
{
    TestSupport::WriteFile(R() + "Main/version.info", "2.3.4");
    TestSupport::WriteFile(R() + "Main/scripts/main.lua", "main");
    TestSupport::WriteFile(R() + "TLibraries/lib.lua", "lib");
    TestSupport::WriteFile(R() + "Themes/Default/version.info", "9.9.9");

    C_TRccMaker maker(R());
    ASSERT_TRUE(maker.CreateRccPackage("Main", R() + "nlolk.dat"));
    EXPECT_EQ(maker.GetVersion(), "2.3.5");

    const QStringList lines = ListLines(R() + "tmp.qrc");
    EXPECT_EQ(lines.count("  <qresource prefix = \"/Vantrel\">"), 2);
    EXPECT_EQ(lines.count("  </qresource>"), 2);
    const int second = lines.lastIndexOf("  <qresource prefix = \"/Vantrel\">");
    EXPECT_LT(lines.indexOf("    <file>Main/scripts/main.lua</file>"), second);
    EXPECT_LT(lines.indexOf("    <file>Main/version.info</file>"), second);
    EXPECT_GT(lines.indexOf("    <file>TLibraries/lib.lua</file>"), second);

    S_Registered bundle(R() + "nlolk.dat");
    ASSERT_TRUE(bundle.m_ok);
    EXPECT_EQ(ResourceBytes(":/Vantrel/Main/version.info"), "2.3.5");
    EXPECT_EQ(ResourceBytes(":/Vantrel/Main/scripts/main.lua"), "main");
    EXPECT_EQ(ResourceBytes(":/Vantrel/TLibraries/lib.lua"), "lib");
    EXPECT_FALSE(QFile::exists(":/Vantrel/Themes/Default/version.info"));
}

// The version's first line read as major.minor[.build]; anything shorter or not numbers
// counts as 0.0.0.
TEST_F(C_TRccMakerTest, RaisesTheBuildNumberOfAnyVersionText)
{
    const QList<QPair<QByteArray, QString>> cases = {
        {"1.4.9", "1.4.10"}, {"2.1", "2.1.1"},   {"7", "0.0.1"},           {"", "0.0.1"},
        {"junk", "0.0.1"},   {"a.b.c", "0.0.1"}, {"3.0.1\r\nnotes\n", "3.0.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        TestSupport::WriteFile(R() + "v/version.info", c.first);
        C_TRccMaker maker(R());
        EXPECT_TRUE(maker.IncVersion("v/version.info"));
        EXPECT_EQ(maker.GetVersion(), c.second);
        EXPECT_EQ(TestSupport::ReadFile(R() + "v/version.info"), c.second.toUtf8());
    }
}

// Names that XML or a command line would read otherwise reach the bundle unchanged; a link
// to a folder is one file line that rcc expands; an empty folder is a block without files.
TEST_F(C_TRccMakerTest, AwkwardNamesLinksAndEmptyFolders)
{
    TestSupport::WriteFile(R() + "p/version.info", "1.0.0");
    TestSupport::WriteFile(R() + "p/R&D.png", "rd");
    TestSupport::WriteFile(R() + "p/<a> \"b\" $(c);.txt", "odd");
    TestSupport::WriteFile(R() + "p/-o.txt", "dash");
    TestSupport::WriteFile(R() + "shared/b.txt", "linked");
    ASSERT_TRUE(QFile::link(R() + "shared", R() + "p/link"));

    C_TRccMaker maker(R());
    ASSERT_TRUE(maker.CreateRccPackage("p", R() + "p.dat"));
    const QStringList lines = ListLines(R() + "tmp.qrc");
    EXPECT_TRUE(lines.contains("    <file>p/R&amp;D.png</file>"));
    EXPECT_TRUE(lines.contains("    <file>p/link</file>"));
    EXPECT_FALSE(lines.contains("    <file>p/link/b.txt</file>"));
    {
        S_Registered bundle(R() + "p.dat");
        ASSERT_TRUE(bundle.m_ok);
        EXPECT_EQ(ResourceBytes(":/QRCPackage/p/R&D.png"), "rd");
        EXPECT_EQ(ResourceBytes(":/QRCPackage/p/<a> \"b\" $(c);.txt"), "odd");
        EXPECT_EQ(ResourceBytes(":/QRCPackage/p/-o.txt"), "dash");
        EXPECT_EQ(ResourceBytes(":/QRCPackage/p/link/b.txt"), "linked");
    }

    ASSERT_TRUE(QDir().mkpath(R() + "e/empty"));
    C_TRccMaker blocks(R());
    EXPECT_TRUE(blocks.AddResourceBlock("e/"));
    EXPECT_TRUE(blocks.makeRcc(R() + "e.dat"));
    EXPECT_EQ(ListLines(R() + "tmp.qrc"), (QStringList{"<RCC>", "  <qresource prefix = \"\">", "  </qresource>", "</RCC>", ""}));
}

// Each failure answers false with its line: a second build on one maker, a missing version
// file (the old bundle already gone), and rcc's own error exit with its code.
TEST_F(C_TRccMakerTest, FailuresAnswerFalseWithTheirLines)
{
    TestSupport::WriteFile(R() + "p/version.info", "1.0.0");
    {
        C_TRccMaker maker(R());
        ASSERT_TRUE(maker.CreateRccPackage("p", R() + "p.dat"));
        TestLogLines::TakeLevelAndText();
        EXPECT_FALSE(maker.CreateRccPackage("p", R() + "p2.dat"));
        EXPECT_EQ(Lines(TestLogLines::TakeLevelAndText(), "ERROR"),
                  QStringList{"C_TRccMaker::CreateRccPackage() cannot open " + R() + "tmp.qrc"});
        EXPECT_FALSE(QFile::exists(R() + "p2.dat"));
        EXPECT_EQ(maker.GetVersion(), "1.0.1");
    }
    {
        TestSupport::WriteFile(R() + "q/main.lua", "x");
        TestSupport::WriteFile(R() + "q.dat", "an earlier build");
        C_TRccMaker maker(R());
        EXPECT_FALSE(maker.CreateRccPackage("q", R() + "q.dat"));
        EXPECT_EQ(Lines(TestLogLines::TakeLevelAndText(), "ERROR"), QStringList{"C_TRccMaker::IncVersion() q/version.info KO."});
        EXPECT_FALSE(QFile::exists(R() + "q.dat"));
        EXPECT_EQ(maker.GetVersion(), "0.0.0");
    }
    {
        C_TRccMaker maker(R());
        EXPECT_FALSE(maker.CreateRccPackage("p", R() + "no/such/folder/p.dat"));
        const QStringList log = TestLogLines::TakeLevelAndText();
        ASSERT_EQ(Lines(log, "LOG1").size(), 1);
        EXPECT_TRUE(Lines(log, "LOG1")[0].endsWith("/no/such/folder/p.dat\" > return 1")) << Lines(log, "LOG1")[0].toStdString();
        EXPECT_FALSE(QFile::exists(R() + "no/such/folder/p.dat"));
        EXPECT_EQ(TestSupport::ReadFile(R() + "p/version.info"), "1.0.2") << "raised before rcc runs";
    }
}

// The list's folder is made when missing; a root that cannot be a folder leaves the maker
// closed, and the build only logs.
TEST_F(C_TRccMakerTest, TheListFolderIsMadeOrTheBuildRefused)
{
    const QString deeper = m_root + "/new/deeper/";
    { C_TRccMaker maker(deeper); }
    EXPECT_EQ(TestSupport::ReadFile(deeper + "tmp.qrc"), "<RCC>\n");
    TestSupport::WriteFile(m_root + "/plain-file", "x");
    C_TRccMaker maker(m_root + "/plain-file/");
    TestLogLines::TakeLevelAndText();
    EXPECT_FALSE(maker.CreateRccPackage("p", m_root + "/out.dat"));
    EXPECT_EQ(Lines(TestLogLines::TakeLevelAndText(), "ERROR"),
              QStringList{"C_TRccMaker::CreateRccPackage() cannot open " + m_root + "/plain-file/tmp.qrc"});
    EXPECT_FALSE(QFile::exists(m_root + "/out.dat"));
}
