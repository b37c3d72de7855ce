// Link lines fed by their items between two pictures of the test scene: the clipped line, the
// layer above both ends, the width kept on screen, hiding and overlapping ends, the target
// property, a target in another scene, and peer values.
#include "c_tlinetestworld.h"

#include "c_tcamera.h"
#include "c_titemlinklinesprite.h"
#include "c_tsceneobjectlinkline.h"

#include <QImage>

#include <limits>

namespace {
constexpr quint32 kFrom = 3355443 + 800;  // the local user's block
constexpr quint32 kTo = kFrom + 1;
constexpr quint32 kLine = kFrom + 2;
constexpr quint32 kElsewhere = kFrom + 3;
constexpr quint32 kBackdrop = kFrom + 4;
// Scene 14's item.
constexpr quint32 kOtherSceneItem = C_TItem::ItemSceneFirst + 14;

class LinkLineWorld : public C_TLineTestWorld
{
protected:
    // 100 x 100 pictures at (0, 0), z 100, and (300, 0), z 40, over a grey backdrop that
    // covers the widget; a red line of width 3 from the first to the second.
    void SetUp() override
    {
        C_TLineTestWorld::SetUp();
        if (HasFatalFailure()) return;
        Picture(kBackdrop, 0, 0, -100, 1000, 1000, 40, 40, kSceneItem, QColor(128, 128, 128));
        m_from = Picture(kFrom, 0, 0, 100, 100, 100, 100, 100);
        m_to = Picture(kTo, 300, 0, 40, 100, 100, 100, 100);
        m_item = Owned(kLine, C_TItem::TypeLinkline, 0, 0, 0, kFrom);
        SetFloats(m_item, TPropertyId::PROPERTY_PEN_WIDTH, {3});
        SetLongs(m_item, I_TProperty::PROPERTY_COLOR, {255, 0, 0, 255});
        SetLongs(m_item, TPropertyId::PROPERTY_LINK_TARGET, {qint32(kTo)});
        ASSERT_TRUE(m_item->CreateSceneObject(false, false));
        m_line = dynamic_cast<C_TSceneObjectLinkLine*>(m_item->GetSceneObject());
        ASSERT_NE(m_line, nullptr);
        ASSERT_NE(m_line->GetLinkLineSprite(), nullptr);
        EnsurePackageLoaded();
        Steps(3);
    }
    C_TItemLinkLineSprite* Sprite() const { return m_line->GetLinkLineSprite(); }
    // Red pixels of the widget along the row of the two centres.
    int RedOnTheRow() const
    {
        const QImage image = Grab();
        int red = 0;
        for (int x = 0; x < kWidth; ++x) {
            const QColor c = PixelAt(image, x, kHeight / 2);
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
        }
        return red;
    }

    // Scene 14 shown beside the test scene, so that its frames delete what leaves it.
    C_TItem* ElsewherePicture()
    {
        C_TScene* other = View()->GetScene(kOtherSceneItem - C_TItem::ItemSceneFirst);
        other->SetActive(true);
        other->SetVisible(true);
        return Picture(kElsewhere, 0, 0, 0, 100, 100, 100, 100, kOtherSceneItem);
    }

    C_TItem* m_from = nullptr;
    C_TItem* m_to = nullptr;
    C_TItem* m_item = nullptr;
    C_TSceneObjectLinkLine* m_line = nullptr;
};

TEST_F(LinkLineWorld, TheLineJoinsTheOutlinesAboveBothEndsAndKeepsItsWidthOnScreen)
{
    EXPECT_EQ(m_line->GetTarget(), m_to->GetSceneObject());
    EXPECT_EQ(m_line->GetParentObject(), m_from->GetSceneObject());
    ASSERT_TRUE(Sprite()->IsValid());
    EXPECT_EQ(Sprite()->GetStart(), QPointF(50, 0));
    EXPECT_EQ(Sprite()->GetEnd(), QPointF(250, 0));
    EXPECT_EQ(Sprite()->GetLayer(), 125);
    EXPECT_EQ(Sprite()->GetWidth(), 3);
    EXPECT_EQ(Sprite()->GetWidthFactor(), 1.0);
    FullStep();
    EXPECT_GT(RedOnTheRow(), 150) << "painted from widget x 450 to 650";
    EXPECT_EQ(m_line->HitTest(550, 300, 0), m_line);
    EXPECT_EQ(m_line->HitTest(550, 302, 0), m_line);
    EXPECT_EQ(m_line->HitTest(550, 303, 0), nullptr);
    EXPECT_EQ(m_line->HitTest(430, 300, 0), nullptr) << "inside the near picture, before the line";

    // Under zoom 2 the pen keeps its pixels.
    Scene()->GetCamera()->SetZoomRange(0.1, 4);
    ASSERT_TRUE(Scene()->GetCamera()->SetScale(2));
    Steps(2);
    EXPECT_EQ(Sprite()->GetWidthFactor(), 0.5);
    EXPECT_EQ(Sprite()->GetPenWidth(), 1);

    // The layer follows the higher end.
    ASSERT_TRUE(m_to->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 2, 300.0f));
    Steps(2);
    EXPECT_EQ(Sprite()->GetLayer(), 325);
}

TEST_F(LinkLineWorld, AHiddenTargetHidesTheLineAndOverlappingEndsLeaveNoLine)
{
    ASSERT_TRUE(m_to->SetFlag(C_TItem::FLAG_HIDE, true));
    FullStep();
    EXPECT_FALSE(Sprite()->IsShown());
    EXPECT_EQ(m_line->HitTest(550, 300, 0), nullptr);
    EXPECT_EQ(RedOnTheRow(), 0);
    ASSERT_TRUE(m_to->SetFlag(C_TItem::FLAG_HIDE, false));
    Steps(2);
    FullStep();
    EXPECT_TRUE(Sprite()->IsShown());
    EXPECT_GT(RedOnTheRow(), 150);

    // A hidden near end hides it too.
    ASSERT_TRUE(m_from->SetFlag(C_TItem::FLAG_HIDE, true));
    Step();
    EXPECT_FALSE(Sprite()->IsShown());
    ASSERT_TRUE(m_from->SetFlag(C_TItem::FLAG_HIDE, false));
    Steps(2);

    // The target moved onto the near end: the outlines overlap.
    ASSERT_TRUE(m_to->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 0, 60.0f));
    Steps(3);
    FullStep();
    EXPECT_FALSE(Sprite()->IsValid());
    EXPECT_EQ(RedOnTheRow(), 0);
    for (const QPoint& p : {QPoint(400, 300), QPoint(455, 300), QPoint(430, 300), QPoint(550, 300)})
        EXPECT_EQ(m_line->HitTest(p.x(), p.y(), 5), nullptr) << p.x();
}

// Property 91: an item that is not there clears the target and hides the line; so does an
// item of another scene, which the scene could not remove the line with.
TEST_F(LinkLineWorld, TheTargetIsAnObjectOfTheLinesSceneOrNone)
{
    ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_TARGET, 0, qint32(424242)));
    EXPECT_EQ(m_line->GetTarget(), nullptr);
    EXPECT_EQ(Sprite()->GetTarget(), nullptr);
    FullFrame();
    EXPECT_FALSE(Sprite()->IsShown());
    EXPECT_EQ(RedOnTheRow(), 0);

    ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_TARGET, 0, qint32(kTo)));
    EXPECT_EQ(m_line->GetTarget(), m_to->GetSceneObject());
    Steps(2);
    EXPECT_TRUE(Sprite()->IsShown());

    // A picture of scene 14, then deleted with its object: the line never held it.
    C_TItem* elsewhere = ElsewherePicture();
    ASSERT_NE(elsewhere->GetSceneObject(), nullptr);
    ASSERT_NE(elsewhere->GetSceneObject()->GetScene(), m_line->GetScene());
    Log();
    ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_TARGET, 0, qint32(kElsewhere)));
    EXPECT_EQ(m_line->GetTarget(), nullptr);
    EXPECT_EQ(Sprite()->GetTarget(), nullptr);
    EXPECT_EQ(Log().count(QStringLiteral("WARNING C_TSceneObjectLinkLine::SetTarget() target item %1 is not in the scene "
                                         "of line %2")
                              .arg(kElsewhere)
                              .arg(kLine)),
              1);
    const C_TSceneObject* gone = elsewhere->GetSceneObject();
    ASSERT_TRUE(m_manager->DeleteItem(kElsewhere));
    // As the package's step does: the removed item's object fades out of scene 14 and goes.
    m_manager->ProcessPendingItems();
    for (int i = 0; i < 10; ++i) FullFrame();
    EXPECT_FALSE(View()->GetScene(14)->GetObjects().contains(const_cast<C_TSceneObject*>(gone))) << "deleted";
    EXPECT_FALSE(Sprite()->IsShown());
    EXPECT_EQ(m_line->GetTarget(), nullptr);
}

// A line built in scene 15 from a record that already names scene 14's picture.
TEST_F(LinkLineWorld, ALineBuiltTowardsAnotherScenesItemStaysHiddenWhenThatItemGoes)
{
    const C_TSceneObject* gone = ElsewherePicture()->GetSceneObject();
    C_TItem* item = Owned(kLine + 10, C_TItem::TypeLinkline, 0, 0, 0, kFrom);
    SetFloats(item, TPropertyId::PROPERTY_PEN_WIDTH, {3});
    SetLongs(item, TPropertyId::PROPERTY_LINK_TARGET, {qint32(kElsewhere)});
    ASSERT_TRUE(item->CreateSceneObject(false, false));
    auto* line = dynamic_cast<C_TSceneObjectLinkLine*>(item->GetSceneObject());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetTarget(), nullptr);
    FullFrame();
    ASSERT_TRUE(m_manager->DeleteItem(kElsewhere));
    // As the package's step does: the removed item's object fades out of scene 14 and goes.
    m_manager->ProcessPendingItems();
    for (int i = 0; i < 10; ++i) FullFrame();
    EXPECT_FALSE(View()->GetScene(14)->GetObjects().contains(const_cast<C_TSceneObject*>(gone))) << "deleted";
    EXPECT_FALSE(line->GetLinkLineSprite()->IsShown());
}

// Values other users write, through the item's change path, each followed by a full frame.
TEST_F(LinkLineWorld, PeerValuesGoThroughAWholeFrame)
{
    ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_PEN_WIDTH, 0, 3.0f));
    SetLongs(m_item, TPropertyId::PROPERTY_LINK_ARROW_SIZE, {30});
    m_line->SetStartArrow(true);
    m_line->SetEndArrow(true);
    ElsewherePicture();
    const struct
    {
        const char* name;
        qint32 id;
        bool kept;
    } targets[] = {
        {"its own item", qint32(kLine), false}, {"its parent", qint32(kFrom), true},
        {"0", 0, false},                        {"an unknown id", 424242, false},
        {"another scene's item", qint32(kElsewhere), false},
    };
    for (const auto& t : targets) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_TARGET, 0, t.id));
        EXPECT_EQ(m_line->GetTarget() != nullptr, t.kept);
        FullFrame();
        SetLongs(m_item, TPropertyId::PROPERTY_LINK_TARGET, {t.id});
        m_item->OnPropertyChanged(TPropertyId::PROPERTY_LINK_TARGET);
        EXPECT_EQ(m_line->GetTarget() != nullptr, t.kept);
        FullFrame();
        EXPECT_FALSE(Sprite()->IsValid() && Sprite()->IsShown()) << "no line to draw";
        ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_TARGET, 0, qint32(kTo)));
        FullFrame();
    }
    for (const qint32 size : {-30, 0, 1000000000, std::numeric_limits<qint32>::min()}) {
        SCOPED_TRACE(testing::Message() << "arrow size " << size);
        ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_LINK_ARROW_SIZE, 0, size));
        EXPECT_EQ(Sprite()->GetArrowSize(), float(size));
        FullFrame();
    }
    for (const float width : {std::numeric_limits<float>::quiet_NaN(), -1.0f, 1e30f,
                              std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        ASSERT_TRUE(m_item->SetPropertyValue(TPropertyId::PROPERTY_PEN_WIDTH, 0, width));
        FullFrame();
    }
}
}  // namespace
