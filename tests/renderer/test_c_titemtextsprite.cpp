/*
 * Checks the state a text sprite keeps without any widget or draw list: its defaults, its
 * rectangles, its dirty marks and its two fonts. Setters store values, Update() turns size and
 * position into the outline and screen rectangle, and Draw() clears the appearance mark even
 * though nothing can be painted. The tests rely on that to get a settled sprite before they watch
 * what a setter marks.
 */
#include "c_titemtextsprite.h"

#include <gtest/gtest.h>

#include <QFont>

#include <functional>
#include <limits>
#include <vector>

// The text sprite's state without widget: what marks it dirty, its rectangles and its fonts.
TEST(C_TItemTextSpriteState, Defaults)
{
    C_TItemTextSprite sprite;
    EXPECT_EQ(sprite.GetTypeCode(), C_TItemSprite::kTypeText);
    EXPECT_EQ(sprite.GetWidth(), 256);
    EXPECT_EQ(sprite.GetHeight(), 30);
    EXPECT_EQ(sprite.GetAlignmentFlags(), 0x84);
    EXPECT_EQ(sprite.GetTextFlags(), 0);
    EXPECT_FALSE(sprite.HasFont());
    EXPECT_EQ(sprite.GetFastFont(), nullptr);
    EXPECT_TRUE(sprite.IsShown());
    EXPECT_EQ(sprite.GetColor(), QColor(255, 255, 255, 255));
}

TEST(C_TItemTextSpriteState, TextRectangleIsWholePixels)
{
    C_TItemTextSprite sprite;
    // Fractions are cut off, not rounded: 100.7 becomes 100. A negative or NaN size gives 0, so
    // the rectangle is empty but still well defined.
    sprite.SetSize(100.7, 20.2);
    EXPECT_EQ(sprite.TextRect(), QRectF(0, 0, 100, 20));
    sprite.SetSize(-5, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(sprite.TextRect(), QRectF(0, 0, 0, 0));
}

// The origin is the top-left corner of the rectangle, placed so that the rectangle's centre
// sits on the position: the outline is the one of a centred sprite.
TEST(C_TItemTextSpriteState, OutlineStartsAtTheTopLeftCorner)
{
    C_TItemTextSprite sprite;
    sprite.SetSize(200, 40);
    sprite.SetPosition(10, 20);
    sprite.Update();
    // Points 0 and 2 are opposite corners. With half sizes 100 and 20 around (10, 20), they are
    // (10 - 100, 20 - 20) = (-90, 0) and (110, 40); the screen rectangle adds one pixel on each
    // side.
    const QPointF* p = sprite.GetPoints();
    EXPECT_EQ(p[0], QPointF(-90, 0));
    EXPECT_EQ(p[2], QPointF(110, 40));
    EXPECT_EQ(sprite.MapFromLocal(0, 0), QPointF(-90, 0));
    EXPECT_EQ(sprite.GetScreenRect(), QRect(QPoint(-91, -1), QPoint(111, 41)));
    EXPECT_TRUE(sprite.HitTestShape(10, 20, 0));
}

TEST(C_TItemTextSpriteState, WhatMarksTheAppearanceDirty)
{
    C_TItemTextSprite sprite;
    sprite.SetText(QStringLiteral("Hello"));
    sprite.Draw();
    ASSERT_FALSE(sprite.IsAppearanceDirty());

    struct Row
    {
        const char* what;
        std::function<void(C_TItemTextSprite&)> change;
        bool marks;
    };
    // All rows act on one sprite in turn, so order matters: "same text" must run while the text is
    // still "Hello", and the "same" rows for alignment and switch while the defaults 0x84 and
    // false still hold.
    const std::vector<Row> rows = {
        {"same text", [](C_TItemTextSprite& s) { s.SetText(QStringLiteral("Hello")); }, false},
        {"bold", [](C_TItemTextSprite& s) { s.SetBold(true); }, false},
        {"italic", [](C_TItemTextSprite& s) { s.SetItalic(true); }, false},
        {"underline", [](C_TItemTextSprite& s) { s.SetUnderline(true); }, false},
        {"same alignment", [](C_TItemTextSprite& s) { s.SetAlignmentFlags(0x84); }, false},
        {"same second-colour switch", [](C_TItemTextSprite& s) { s.SetSecondColorSwitch(false); }, false},
        {"other text", [](C_TItemTextSprite& s) { s.SetText(QStringLiteral("World")); }, true},
        {"alignment", [](C_TItemTextSprite& s) { s.SetAlignmentFlags(0x21); }, true},
        {"word wrap", [](C_TItemTextSprite& s) { s.SetTextFlags(C_TItemTextSprite::kWordWrap); }, true},
        {"second-colour switch", [](C_TItemTextSprite& s) { s.SetSecondColorSwitch(true); }, true},
        {"font", [](C_TItemTextSprite& s) { s.SetFont(QFont(QStringLiteral("Liberation Sans"), 12)); }, true},
    };
    for (const Row& row : rows) {
        // Clears the mark of the row before; otherwise every row after the first marking one would
        // read as dirty.
        sprite.Draw();
        row.change(sprite);
        EXPECT_EQ(sprite.IsAppearanceDirty(), row.marks) << row.what;
        // The rectangle comes from the size and position, so no text, font or style change touches
        // the geometry.
        EXPECT_FALSE(sprite.IsGeometryDirty()) << row.what;
    }
    // The styles were stored even though they marked nothing.
    EXPECT_TRUE(sprite.IsBold());
    EXPECT_TRUE(sprite.IsItalic());
    EXPECT_TRUE(sprite.IsUnderline());
}

TEST(C_TItemTextSpriteState, SecondColourOnlyWhenValid)
{
    C_TItemTextSprite sprite;
    sprite.SetSecondColorSwitch(true);
    EXPECT_FALSE(sprite.IsSecondColorInUse()) << "an invalid second colour leaves the tint";
    sprite.SetSecondColor(QColor(0, 0, 255));
    EXPECT_TRUE(sprite.IsSecondColorInUse());
    // The switch decides too: the colour is still valid here, yet no longer in use.
    sprite.SetSecondColorSwitch(false);
    EXPECT_FALSE(sprite.IsSecondColorInUse());
}

// One fast copy of the current font, without antialiasing of any kind, replaced by each
// SetFont.
TEST(C_TItemTextSpriteState, FastFontFollowsEachFont)
{
    // One sprite takes all three fonts, so a fast copy left over from the previous font would fail
    // the family and size checks.
    C_TItemTextSprite sprite;
    for (const auto& [family, points] : std::vector<std::pair<QString, int>>{
             {QStringLiteral("Liberation Sans"), 12}, {QStringLiteral("Liberation Serif"), 30},
             {QStringLiteral("Liberation Mono"), 8}}) {
        QFont font(family, points);
        sprite.SetFont(font);
        ASSERT_NE(sprite.GetFastFont(), nullptr);
        EXPECT_EQ(sprite.GetFastFont()->family(), font.family());
        EXPECT_EQ(sprite.GetFastFont()->pointSize(), points);
        // 0x900 is QFont::NoAntialias (0x100) together with QFont::NoSubpixelAntialias (0x800).
        EXPECT_EQ(int(sprite.GetFastFont()->styleStrategy()), 0x900);
        EXPECT_EQ(sprite.GetFont(), font) << "the font itself is kept as given";
    }
}
