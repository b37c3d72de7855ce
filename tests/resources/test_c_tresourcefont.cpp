// The font kind: a family, a point size and a weight, made into one QFont on first use.
#include "c_tresourcefont.h"
#include "c_tsynchresource.h"

#include <QFont>
#include <gtest/gtest.h>

#include <memory>

// Drives C_TResourceFont through its setters and checks the QFont it hands out, then the form that
// carries its family to another object. GetFont() gives null until a family is set; the first call
// after that builds the font, and later calls return the same pointer. Size and family must
// therefore be set before that first call, while the bold flag still reaches a font already built.
TEST(ResourceFontObject, PixelSizeFromPoints)
{
    // Pixels are points × 4 / 3 with the fraction dropped, not rounded: 11 points give 14.67 and
    // so 14, 128 give 170.67 and so 170.
    const std::pair<int, int> sizes[] = {{6, 8}, {9, 12}, {10, 13}, {11, 14}, {12, 16}, {14, 18}, {128, 170}};
    for (auto [points, pixels] : sizes) {
        C_TResourceFont font(nullptr);
        font.SetFamily("Arial");
        font.SetPointSize(points);
        const QFont* made = font.GetFont();
        ASSERT_NE(made, nullptr) << points;
        EXPECT_EQ(made->pixelSize(), pixels) << points;
        EXPECT_EQ(made->family(), QString("Arial"));
        EXPECT_FALSE(made->italic());
        EXPECT_FALSE(made->bold());
        EXPECT_EQ(made->styleStrategy(), QFont::StyleStrategy(QFont::PreferAntialias | QFont::PreferQuality));
        // Made once: the same object, later changes do not reach it.
        font.SetPointSize(points + 10);
        font.SetFamily("Liberation Mono");
        EXPECT_EQ(font.GetFont(), made);
        EXPECT_EQ(made->pixelSize(), pixels);
    }
}

TEST(ResourceFontObject, EmptyFamilyAndBold)
{
    C_TResourceFont font(nullptr);
    EXPECT_EQ(font.GetType(), 9);
    EXPECT_FALSE(font.IsFile());
    EXPECT_EQ(font.GetFont(), nullptr);
    font.SetBold(true);
    // A weight alone builds nothing; the family decides whether there is a font.
    EXPECT_EQ(font.GetFont(), nullptr);

    font.SetFamily("Arial");
    font.SetPointSize(14);
    font.SetBold(true);
    ASSERT_NE(font.GetFont(), nullptr);
    EXPECT_TRUE(font.GetFont()->bold());
    EXPECT_EQ(font.GetFont()->pixelSize(), 18);
    font.SetBold(false);
    EXPECT_FALSE(font.GetFont()->bold());
}

TEST(ResourceFontObject, FormCarriesTheFamily)
{
    C_TResourceFont font(nullptr);
    font.SetID(412340754);
    font.SetFamily("Liberation Mono");
    font.SetName("font_a");
    std::unique_ptr<C_TSynchResource> form(font.ToSynchItem(3));
    ASSERT_NE(form, nullptr);
    // Entry 0 is the type, 9, as two bytes with the low one first.
    EXPECT_EQ(form->GetData(0), QByteArray::fromHex("0900"));
    // Entry 1 is a two-byte length, low byte first, then the characters: 0x0f is 15, the length of
    // "Liberation Mono".
    EXPECT_EQ(form->GetData(1), QByteArray::fromHex("0f00") + QByteArray("Liberation Mono"));
    QString dump;
    font.Dump(dump);
    EXPECT_EQ(dump, " type=TText location=UNKNOW name=Liberation Mono");

    C_TResourceFont back(nullptr);
    EXPECT_TRUE(back.FromSynchItem(form.get()));
    EXPECT_EQ(back.GetFamily(), QString("Liberation Mono"));

    // No entry 1: an empty family, and no font.
    C_TSynchResource bare(9, 0);
    C_TResourceFont empty(nullptr);
    EXPECT_TRUE(empty.FromSynchItem(&bare));
    EXPECT_EQ(empty.GetFamily(), QString());
    EXPECT_EQ(empty.GetFont(), nullptr);
}
