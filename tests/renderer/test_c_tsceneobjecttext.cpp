// Text objects in the real view: the window of lines, the BEL rule, the box and font switch
// of Init, the size test of the visibility, and the text properties through the item.
#include "c_trendererworld.h"

#include "c_tcamera.h"
#include "c_titemtextsprite.h"
#include "c_tproperty.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobjecttext.h"
#include "i_tproperty.h"
#include "tpropertyfill.h"
#include "tpropertyids.h"

#include <climits>

namespace {
using TPropertyFill::Longs;
using TPropertyFill::Texts;
const QString kFourLines = QStringLiteral("a\nb\nc\nd");

class SceneObjectText : public C_TRendererWorld
{
protected:
    // A text object of the test scene made by Init with a w by h box.
    C_TSceneObjectText* Text(const QString& text, double w = 0, double h = 0, int scene = kTestScene)
    {
        auto* object = new C_TSceneObjectText(Scene(scene), nullptr);
        const double box[2] = {w, h};
        EXPECT_TRUE(object->Init(Font(QStringLiteral("Liberation Sans"), 9), box, text));
        return object;
    }
    static QString Shown(const C_TSceneObjectText* object) { return object->GetTextSprite()->GetText(); }

    // ---- a Text item built by the item layer
    // A Text item under scene 15 with the four lines, a named font and property 42 when
    // given; its object.
    C_TSceneObjectText* TextItem(quint32 id, const QList<qint32>& range)
    {
        const quint32 font = m_resources->CreateResource(C_TResource::TText, C_TResource::TLocal,
                                                         QStringLiteral("Liberation Sans"),
                                                         QStringLiteral("text_font_%1").arg(id), false, false, 9, 0);
        EXPECT_NE(font, 0u);
        C_TItem* item = MakeItem(id, C_TItem::TypeText);
        item->SetParentID(C_TItem::ItemSceneFirst + kTestScene);
        C_TProperty* position = item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        EXPECT_NE(position, nullptr);
        Texts(item, I_TProperty::PROPERTY_RESSOURCE_VALUE, {kFourLines});
        Texts(item, I_TProperty::PROPERTY_TEXT_FONT_NAME, {QStringLiteral("text_font_%1").arg(id)});
        if (!range.isEmpty()) Longs(item, TPropertyId::PROPERTY_TEXT_RANGE, range);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        auto* object = dynamic_cast<C_TSceneObjectText*>(item->GetSceneObject());
        EXPECT_NE(object, nullptr);
        return object;
    }
};

// The window of lines, as (line count, first line): a window past either end is moved
// inside the text, and no count or a count of at least every line shows the whole text.
TEST_F(SceneObjectText, TheLineWindowShowsTheLinesItAsksFor)
{
    const struct
    {
        int count;
        int first;
        const char* shown;
    } cases[] = {
        {2, 1, "b\nc"},
        {1, 2, "c"},
        {2, 3, "c\nd"},
        {2, -1, "a\nb"},
        {0, 1, "a\nb\nc\nd"},
        {4, 0, "a\nb\nc\nd"},
        {5, 2, "a\nb\nc\nd"},
        {-3, 2, "a\nb\nc\nd"},
        {3, INT_MAX, "b\nc\nd"},
        {1, INT_MIN, "a"},
        {INT_MIN, INT_MAX, "a\nb\nc\nd"},
        {INT_MAX, INT_MIN, "a\nb\nc\nd"},
    };
    C_TSceneObjectText* text = Text(kFourLines);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << ", " << c.first);
        text->SetTextRange(c.count, c.first);
        EXPECT_EQ(text->GetLineCount(), c.count);
        EXPECT_EQ(text->GetFirstLine(), c.first);
        EXPECT_EQ(Shown(text), QString::fromUtf8(c.shown));
        EXPECT_EQ(text->GetText(), kFourLines) << "the object keeps the whole text";
    }

    // Empty lines count as lines.
    text->SetText(QStringLiteral("a\n\n\nb"));
    text->SetTextRange(2, 1);
    EXPECT_EQ(Shown(text), QStringLiteral("\n"));
}

// Init shows the whole text whatever range was stored; the next SetText applies it.
TEST_F(SceneObjectText, InitShowsTheWholeTextUntilTheNextChange)
{
    auto* text = new C_TSceneObjectText(Scene(), nullptr);
    text->SetTextRange(2, 1);
    text->SetText(QStringLiteral("x"));  // nothing to show yet: no sprite
    EXPECT_EQ(text->GetTextSprite(), nullptr);
    const double box[2] = {0, 0};
    ASSERT_TRUE(text->Init(Font(QStringLiteral("Liberation Sans"), 9), box, kFourLines));
    EXPECT_EQ(Shown(text), kFourLines);
    text->SetText(QStringLiteral("a\nb\nc\nd\ne"));
    EXPECT_EQ(Shown(text), QStringLiteral("b\nc"));
}

// A change that is only BEL characters touches nothing; a text of BEL characters alone is
// the empty text.
TEST_F(SceneObjectText, BelCharactersAreNoText)
{
    C_TSceneObjectText* text = Text(kFourLines);
    text->SetTextRange(2, 1);
    C_TItemTextSprite* sprite = text->GetTextSprite();
    sprite->Draw();
    ASSERT_FALSE(sprite->IsAppearanceDirty());
    text->SetText(QStringLiteral("\aa\nb\a\nc\nd\a"));
    EXPECT_FALSE(sprite->IsAppearanceDirty());
    EXPECT_EQ(Shown(text), QStringLiteral("b\nc"));

    text->SetText(QStringLiteral("\a\a\a"));
    EXPECT_EQ(text->GetText(), QString());
    EXPECT_EQ(Shown(text), QString());
    EXPECT_TRUE(Text(QStringLiteral("\a\a"))->GetTextSprite()->GetText().isEmpty());
    FullStep();
}

// A long text: 60000 characters on 20000 lines, its window near the end and past it.
TEST_F(SceneObjectText, ALongTextShowsItsWindow)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i) lines << (i == 0 ? QStringLiteral("xyz") : QStringLiteral("xy"));
    const QString whole = lines.join(QLatin1Char('\n'));
    ASSERT_EQ(whole.size(), 60000);
    lines[19997] = QStringLiteral("p");
    lines[19998] = QStringLiteral("q");
    lines[19999] = QStringLiteral("r");
    C_TSceneObjectText* text = Text(lines.join(QLatin1Char('\n')));
    text->SetTextRange(3, 19998);
    EXPECT_EQ(Shown(text), QStringLiteral("p\nq\nr"));
    text->SetTextRange(2, INT_MAX);
    EXPECT_EQ(Shown(text), QStringLiteral("q\nr"));
    text->SetTextRange(19995, 7);
    EXPECT_EQ(Shown(text), QStringList(lines.mid(5)).join(QLatin1Char('\n')));
    text->SetTextRange(20000, 5);
    EXPECT_EQ(Shown(text), text->GetText());
    FullStep();
}

// The box of Init, 0 meaning the default, and the scenes whose texts keep their smooth font.
TEST_F(SceneObjectText, InitMakesTheBoxAndChoosesTheFontSwitchByScene)
{
    const struct
    {
        double w, h;
        QSizeF box;
    } boxes[] = {{0, 0, QSizeF(256, 25)}, {100, 0, QSizeF(100, 25)}, {0, 40, QSizeF(256, 40)}, {90, 12, QSizeF(90, 12)}};
    for (const auto& c : boxes) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        C_TSceneObjectText* text = Text(QStringLiteral("x"), c.w, c.h);
        C_TItemTextSprite* sprite = text->GetTextSprite();
        EXPECT_EQ(QSizeF(sprite->GetWidth(), sprite->GetHeight()), c.box);
        EXPECT_EQ(QSizeF(text->GetSourceWidth(), text->GetSourceHeight()), c.box);
        EXPECT_TRUE(Scene()->GetDrawList()->GetSprites().contains(sprite));
    }
    // Scene i is item 50 + i: above 53 the switch is set.
    const struct
    {
        int scene;
        bool keep;
    } scenes[] = {{2, false}, {3, false}, {4, true}, {15, true}};
    for (const auto& c : scenes) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(Text(QStringLiteral("x"), 0, 0, c.scene)->GetTextSprite()->GetKeepSmoothFont(), c.keep);
    }
}

// A 9-point font is 12 pixels: under zoom 0.4 it is 4.8 on screen and hidden, under 0.5
// shown. A screen-fixed text, and a font sized in points, are never hidden for their size.
TEST_F(SceneObjectText, TextsTooSmallToReadAreHidden)
{
    C_TSceneObjectText* text = Text(QStringLiteral("small"));
    C_TSceneObjectText* fixed = Text(QStringLiteral("fixed"));
    fixed->SetNoScaleRender(true);
    auto* points = new C_TSceneObjectText(Scene(), nullptr);
    const double box[2] = {0, 0};
    ASSERT_TRUE(points->Init(QFont(QStringLiteral("Liberation Sans"), 9), box, QStringLiteral("points")));
    ASSERT_EQ(points->GetTextSprite()->GetFont().pixelSize(), -1);
    ASSERT_EQ(text->GetTextSprite()->GetFont().pixelSize(), 12);

    C_TCamera* camera = Scene()->GetCamera();
    ASSERT_NE(camera, nullptr);
    const struct
    {
        double zoom;
        bool textShown;
    } cases[] = {{1.0, true}, {0.4, false}, {0.5, true}, {0.41, false}, {1.0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        camera->SetScale(c.zoom);
        ASSERT_DOUBLE_EQ(camera->GetScale(), c.zoom);
        EXPECT_TRUE(text->UpdateVisibility()) << "hidden for its size, the object still counts as shown";
        EXPECT_EQ(text->HasShownSprite(), c.textShown);
        EXPECT_TRUE(fixed->UpdateVisibility());
        EXPECT_TRUE(fixed->HasShownSprite());
        EXPECT_TRUE(points->UpdateVisibility());
        EXPECT_TRUE(points->HasShownSprite());
        // The scene's own pass decides the same.
        FullStep();
        EXPECT_EQ(text->HasShownSprite(), c.textShown);
        EXPECT_TRUE(fixed->HasShownSprite());
    }

    // Hidden objects are hidden as the base hides them, with a false result.
    camera->SetScale(1.0);
    text->SetVisible(false);
    EXPECT_FALSE(text->UpdateVisibility());
    EXPECT_FALSE(text->HasShownSprite());
    text->SetVisible(true);
    text->SetColorRGBA(255, 255, 255, 0);
    EXPECT_FALSE(text->UpdateVisibility());
    EXPECT_FALSE(text->HasShownSprite());
}

// Through the item: property 42 is (line count, first line) at creation, in a local change
// and in another user's replacement, peers' extremes included; property 18 as the item maps
// it.
TEST_F(SceneObjectText, TheItemPassesItsRangeAndAlignment)
{
    C_TSceneObjectText* text = TextItem(C_TItem::ItemUserDefined + 7, {2, 1});
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Shown(text), QStringLiteral("b\nc"));
    C_TItem* item = text->GetItem();
    C_TProperty* range = item->FindProperty(TPropertyId::PROPERTY_TEXT_RANGE);
    ASSERT_NE(range, nullptr);

    const struct
    {
        qint32 count;
        qint32 first;
        const char* shown;
    } locals[] = {{2, 3, "c\nd"}, {1, 2, "c"}, {INT_MIN, INT_MAX, "a\nb\nc\nd"}, {INT_MAX, INT_MIN, "a\nb\nc\nd"},
                  {2, -1, "a\nb"}};
    for (const auto& c : locals) {
        SCOPED_TRACE(testing::Message() << "local " << c.count << ", " << c.first);
        range->SetLong(0, c.count);
        range->SetLong(1, c.first);
        EXPECT_EQ(Shown(text), QString::fromUtf8(c.shown));
        FullStep();
    }

    // Another user's values replace the property at once.
    C_TItem remote(m_manager, C_TItem::ItemUserDefined + 8);
    C_TProperty* theirs = Longs(&remote, TPropertyId::PROPERTY_TEXT_RANGE, {0, 0});
    const struct
    {
        qint32 count;
        qint32 first;
        const char* shown;
    } remotes[] = {{2, 1, "b\nc"}, {INT_MIN, INT_MAX, "a\nb\nc\nd"}, {3, INT_MAX, "b\nc\nd"}, {INT_MAX, INT_MIN, "a\nb\nc\nd"}};
    for (const auto& c : remotes) {
        SCOPED_TRACE(testing::Message() << "remote " << c.count << ", " << c.first);
        theirs->SetLong(0, c.count, true);
        theirs->SetLong(1, c.first, true);
        item->SetData(TPropertyId::PROPERTY_TEXT_RANGE, remote.GetData(TPropertyId::PROPERTY_TEXT_RANGE));
        EXPECT_EQ(text->GetLineCount(), c.count);
        EXPECT_EQ(text->GetFirstLine(), c.first);
        EXPECT_EQ(Shown(text), QString::fromUtf8(c.shown));
        FullStep();
    }

    // A text change that is only BEL characters leaves the window's text alone.
    theirs->SetLong(0, 2, true);
    theirs->SetLong(1, 1, true);
    item->SetData(TPropertyId::PROPERTY_TEXT_RANGE, remote.GetData(TPropertyId::PROPERTY_TEXT_RANGE));
    C_TItemTextSprite* sprite = text->GetTextSprite();
    sprite->Draw();
    item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE)->SetString(0, QStringLiteral("a\nb\a\nc\nd"));
    EXPECT_FALSE(sprite->IsAppearanceDirty());
    EXPECT_EQ(Shown(text), QStringLiteral("b\nc"));

    // Alignment: (horizontal, vertical) to the sprite's flags.
    const struct
    {
        qint32 h, v;
        int flags;
    } aligns[] = {{2, 0, 0x22}, {7, -1, 0}, {0, 2, 0x41}, {3, 1, 0x88}, {1, 1, 0x84}, {INT_MIN, INT_MAX, 0}};
    C_TProperty* align = Longs(item, I_TProperty::PROPERTY_TEXT_ALIGN, {1, 1});
    for (const auto& c : aligns) {
        SCOPED_TRACE(testing::Message() << "align " << c.h << ", " << c.v);
        align->SetLong(0, c.h);
        align->SetLong(1, c.v);
        EXPECT_EQ(sprite->GetAlignmentFlags(), c.flags);
    }
}

// A Text item without property 42, or with one element only, shows the whole text.
TEST_F(SceneObjectText, AnItemWithoutAWholeRangeShowsEverything)
{
    EXPECT_EQ(Shown(TextItem(C_TItem::ItemUserDefined + 9, {})), kFourLines);
    C_TSceneObjectText* partial = TextItem(C_TItem::ItemUserDefined + 10, {2});
    EXPECT_EQ(Shown(partial), kFourLines);
    EXPECT_EQ(partial->GetLineCount(), -1);
    FullStep();
}
}  // namespace
