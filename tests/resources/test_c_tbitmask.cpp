// The hit-test mask: one bit per 2 × 2 pixels, sampled from the top-left pixel of each cell.
#include "c_tbitmask.h"
#include "tinstancecounters.h"
#include "tloglevellines.h"
#include "tresourcetestfiles.h"

#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <memory>

namespace {
std::unique_ptr<C_TBitMask> MaskOfPicture(const QImage& image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    return std::unique_ptr<C_TBitMask>(C_TBitMask::FromAlphaMask(&pixmap));
}
}  // namespace

TEST(BitMaskShape, CellsWordsAndBounds)
{
    std::unique_ptr<C_TBitMask> mask = MaskOfPicture(ResourceTestFiles::Filled(100, 60, Qt::black));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->GetWidth(), 100);
    EXPECT_EQ(mask->GetHeight(), 60);
    // 50 × 30 cells are 1500 bits.
    EXPECT_EQ(mask->GetWordCount(), 47);
    EXPECT_EQ(mask->GetRefCount(), 1);
    EXPECT_TRUE(mask->Test(0, 0));
    EXPECT_TRUE(mask->Test(99, 59));
    EXPECT_FALSE(mask->Test(100, 5));
    EXPECT_FALSE(mask->Test(5, 60));
    EXPECT_FALSE(mask->Test(-1, 5));
    EXPECT_FALSE(mask->Test(5, -1));

    // Odd sizes round the cells up; a 1 × 1 picture still has a word.
    for (auto [w, h, words] : {std::tuple{1, 1, 1}, {3, 3, 1}, {64, 2, 2}, {63, 1, 2}, {2, 126, 2}}) {
        C_TBitMask plain(w, h);
        EXPECT_EQ(plain.GetWordCount(), words) << w << "x" << h;
        EXPECT_EQ(plain.GetRefCount(), 0);
        EXPECT_FALSE(plain.Test(0, 0));
    }
    EXPECT_EQ(C_TBitMask::FromAlphaMask(nullptr), nullptr);
}

// Only the cell's top-left pixel decides, by alpha above 20, or by not being magenta in a
// picture without alpha.
TEST(BitMaskShape, SampledPixelDecides)
{
    struct S_Case
    {
        QImage::Format format;
        QColor colour;
        bool hit;
    };
    const S_Case cases[] = {
        {QImage::Format_ARGB32, QColor(0, 0, 0, 20), false},
        {QImage::Format_ARGB32, QColor(0, 0, 0, 21), true},
        {QImage::Format_ARGB32, QColor(255, 0, 255, 255), true},
        {QImage::Format_ARGB32_Premultiplied, QColor(10, 10, 10, 21), true},
        {QImage::Format_ARGB32_Premultiplied, QColor(0, 0, 0, 0), false},
        {QImage::Format_RGB32, QColor(255, 0, 255), false},
        {QImage::Format_RGB32, QColor(254, 0, 255), true},
        {QImage::Format_RGB32, QColor(0, 0, 0), true},
        {QImage::Format_RGB888, QColor(255, 0, 255), false},
        {QImage::Format_RGB888, QColor(255, 255, 255), true},
    };
    for (const S_Case& c : cases) {
        // A 6 × 4 picture of the background colour, with the tested colour at (2, 2) only.
        QImage image(6, 4, c.format);
        image.fill(c.format == QImage::Format_RGB32 || c.format == QImage::Format_RGB888 ? QColor(255, 0, 255)
                                                                                           : QColor(0, 0, 0, 0));
        image.setPixelColor(2, 2, c.colour);
        // A neighbour in the same cell never counts.
        image.setPixelColor(3, 3, c.format == QImage::Format_RGB32 || c.format == QImage::Format_RGB888
                                      ? QColor(0, 0, 0)
                                      : QColor(0, 0, 0, 255));
        std::unique_ptr<C_TBitMask> mask = MaskOfPicture(image);
        ASSERT_NE(mask, nullptr);
        const QString what = QString::number(int(c.format)) + " " + c.colour.name(QColor::HexArgb);
        EXPECT_EQ(mask->Test(2, 2), c.hit) << what.toStdString();
        EXPECT_EQ(mask->Test(3, 3), c.hit) << what.toStdString();
        EXPECT_FALSE(mask->Test(0, 0)) << what.toStdString();
        EXPECT_FALSE(mask->Test(4, 2)) << what.toStdString();
    }
}

// The region form adds the opaque cells of a rectangle and never clears a bit; a rectangle
// past the picture stops at its edge with the ERROR line.
TEST(BitMaskShape, RegionOnlySetsBits)
{
    QImage image = ResourceTestFiles::Filled(8, 8, QColor(0, 0, 0, 0));
    const QPixmap clear = QPixmap::fromImage(image);
    std::unique_ptr<C_TBitMask> mask(C_TBitMask::FromAlphaMask(&clear));
    ASSERT_NE(mask, nullptr);
    image.fill(Qt::black);
    const QPixmap opaque = QPixmap::fromImage(image);
    TestLogLines::TakeLevelAndText();
    mask->FromAlphaMask(opaque, 2, 2, 3, 3);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().isEmpty());
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
            EXPECT_EQ(mask->Test(x, y), inside) << x << "," << y;
        }
    // Clear pixels over set bits leave them set.
    mask->FromAlphaMask(clear, 0, 0, 8, 8);
    EXPECT_TRUE(mask->Test(2, 2));

    mask->FromAlphaMask(opaque, 6, 6, 10, 10);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains("ERROR C_TBitMask::FromAlphaMask() out of bound")) << lines.join("\n").toStdString();
    EXPECT_TRUE(mask->Test(7, 7));
    // A picture smaller than the mask reads only its own bytes.
    C_TBitMask wide(40, 40);
    const QPixmap small = QPixmap::fromImage(ResourceTestFiles::Filled(4, 4, Qt::black));
    wide.FromAlphaMask(small, 0, 0, 40, 40);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains("ERROR C_TBitMask::FromAlphaMask() out of bound"));
    EXPECT_TRUE(wide.Test(0, 0));
    EXPECT_FALSE(wide.Test(10, 10));
}

TEST(BitMaskShape, CountedUnderItsName)
{
    const int created = GetInstanceCreatedCount("C_TBitMask");
    const int deleted = GetInstanceDeletedCount("C_TBitMask");
    {
        C_TBitMask a(4, 4);
        std::unique_ptr<C_TBitMask> b = MaskOfPicture(ResourceTestFiles::Filled(4, 4, Qt::black));
    }
    EXPECT_EQ(GetInstanceCreatedCount("C_TBitMask") - created, 2);
    EXPECT_EQ(GetInstanceDeletedCount("C_TBitMask") - deleted, 2);
}
