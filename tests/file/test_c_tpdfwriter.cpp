// The PDF of pictures and the watermark drawn over a picture.
#include "c_tcalltracerecorder.h"
#include "c_tpdfwriter.h"
#include "c_ttempfoldertest.h"
#include "tpdfinfo.h"
#include "twatermark.h"

#include <QColor>
#include <QFileInfo>
#include <QImage>

namespace {
// Checks a writer that turns pictures into PDF pages and a function that draws a text over a copy
// of a picture. Plain one-colour pictures from a single helper feed both halves, so expected sizes
// and pixels are known in advance. The page tests let the writer go out of scope before they look
// at the disk, because the file gets its final name only then.
QImage Filled(int width, int height, const QColor& color)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}
}  // namespace

class PdfWriter : public C_TTempFolderTest
{
};

// Each page takes its picture's size at 200 dots per inch: 400 x 200 pixels are 144 x 72
// points.
TEST_F(PdfWriter, OnePagePerPictureSizedToIt)
{
    const QString folder = P("made/on/demand/");
    {
        C_TPDFWriter writer(folder, nullptr);
        ASSERT_TRUE(writer.Open(QStringLiteral("Snapshot .pdf")));
        EXPECT_TRUE(writer.AddImagePage(Filled(400, 200, Qt::red)));
        EXPECT_TRUE(writer.AddImagePage(Filled(200, 600, Qt::blue)));
        EXPECT_EQ(writer.GetPageCount(), 2);
        EXPECT_FALSE(QFileInfo::exists(folder + "Snapshot .pdf")) << "the file takes its name when complete";
    }
    const TPdfInfo info = TPdfInfo::Read(folder + "Snapshot .pdf");
    ASSERT_EQ(info.pages, 2) << info.error.toStdString();
    EXPECT_EQ(info.creator, QStringLiteral("Qellan"));
    ASSERT_EQ(info.pageSizes.size(), 2);
    EXPECT_NEAR(info.pageSizes[0].width(), 144, 0.5);
    EXPECT_NEAR(info.pageSizes[0].height(), 72, 0.5);
    // The second picture shows that each page has its own size: 200 / 200 * 72 = 72 points wide
    // and 600 / 200 * 72 = 216 high.
    EXPECT_NEAR(info.pageSizes[1].width(), 72, 0.5);
    EXPECT_NEAR(info.pageSizes[1].height(), 216, 0.5);
}

// A writer that got no page writes nothing and leaves an older file of that name whole.
TEST_F(PdfWriter, NoPageNoFile)
{
    TestSupport::WriteFile(P("old.pdf"), "older bytes");
    {
        C_TPDFWriter writer(m_root, nullptr);
        ASSERT_TRUE(writer.Open(QStringLiteral("old.pdf")));
        EXPECT_FALSE(writer.AddImagePage(QImage())) << "an empty picture adds no page";
    }
    EXPECT_EQ(TestSupport::ReadFile(P("old.pdf")), QByteArray("older bytes"));
    {
        // Destroying a writer that was never opened must leave no file behind either.
        C_TPDFWriter unopened(m_root, nullptr);
    }
    // Listing the folder also catches a leftover under another name, which reading old.pdf alone
    // would miss.
    EXPECT_EQ(QDir(m_root).entryList(QDir::Files), QStringList{"old.pdf"});
}

TEST_F(PdfWriter, RefusedUses)
{
    C_TPDFWriter unopened(m_root, nullptr);
    EXPECT_FALSE(unopened.AddImagePage(Filled(10, 10, Qt::red))) << "before Open";

    // A file where the folder should be: nothing can be opened below it.
    TestSupport::WriteFile(P("blocked"), "a file");
    C_TPDFWriter blocked(P("blocked/"), nullptr);
    EXPECT_FALSE(blocked.Open(QStringLiteral("x.pdf")));
    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(), "C_TPDFWriter::Open() > cannot open "));
    // A failed Open leaves the writer closed, so it refuses pages just as one never opened does.
    EXPECT_FALSE(blocked.AddImagePage(Filled(10, 10, Qt::red)));

    C_TPDFWriter twice(m_root, nullptr);
    ASSERT_TRUE(twice.Open(QStringLiteral("a.pdf")));
    // The refused second Open must not disturb the first: the page added next is still accepted.
    EXPECT_FALSE(twice.Open(QStringLiteral("b.pdf")));
    EXPECT_TRUE(twice.AddImagePage(Filled(10, 10, Qt::red)));
}

class Watermark : public ::testing::Test
{
};

// The text crosses the picture's centre; the corners and the original stay as they were.
TEST_F(Watermark, DrawsTheTextOverACopy)
{
    const QImage picture = Filled(400, 300, Qt::white);
    // Earlier calls are dropped from the trace so that exactly one entry is expected below.
    TestSupport::TraceClear();
    const QImage marked = DrawWatermark(QStringLiteral("REUNION CONFIDENTIELLE"), picture);
    EXPECT_EQ(TestSupport::Trace().filter("DrawWatermark"), QStringList{"DrawWatermark(REUNION CONFIDENTIELLE)"});
    ASSERT_EQ(marked.size(), picture.size());
    EXPECT_NE(marked, picture);
    // QImage copies share pixels until one is written, so the comparison uses a freshly built
    // picture.
    EXPECT_EQ(picture, Filled(400, 300, Qt::white)) << "the original is untouched";
    int changedNearCentre = 0;
    // A square of 100 x 100 pixels around the centre (200, 150); one changed pixel is enough,
    // whatever the font.
    for (int x = 150; x < 250; ++x)
        for (int y = 100; y < 200; ++y)
            if (marked.pixelColor(x, y) != QColor(Qt::white)) ++changedNearCentre;
    EXPECT_GT(changedNearCentre, 0);
    EXPECT_EQ(marked.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(marked.pixelColor(399, 299), QColor(Qt::white));
}

TEST_F(Watermark, NothingToDrawGivesACopy)
{
    const QImage picture = Filled(40, 30, Qt::green);
    EXPECT_EQ(DrawWatermark(QString(), picture), picture);
    EXPECT_TRUE(DrawWatermark(QStringLiteral("X"), QImage()).isNull());
    // QPainter cannot paint on an indexed image, so this input needs a conversion before the text
    // is drawn.
    QImage indexed = picture.convertToFormat(QImage::Format_Indexed8);
    const QImage marked = DrawWatermark(QStringLiteral("SECRET"), indexed);
    EXPECT_EQ(marked.size(), picture.size());
    // Images of different formats compare unequal, so both sides are brought to RGB32 and only
    // drawn pixels can make the difference.
    EXPECT_NE(marked.convertToFormat(QImage::Format_RGB32), indexed.convertToFormat(QImage::Format_RGB32));
}
