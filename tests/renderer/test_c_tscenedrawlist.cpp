// The draw list of a scene: the draw order of its sprites, ordered insertion and re-sorting,
// the rectangles that removed sprites vacate, and the transform it hands to them.
#include "c_titemdummysprite.h"
#include "c_tscenedrawlist.h"
#include "tinstancecounters.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {
// Checks how a draw list orders sprites, when it sorts them again and what it keeps for the next
// draw. The fields here are filled by position, as in {layer, orderId, byScreenY, byX, x, y}, so
// reordering them changes the meaning of each row below. Make turns such a set into a sprite that
// the fixture owns, and CompareDrawOrder or a list then works on the bare pointer. A list local to
// a test dies before the fixture's sprites, so tests that add such sprites reset their list
// pointer at the end.
struct S_TSpriteKeys
{
    int layer = 0;
    int orderId = 0;
    bool byScreenY = false;
    bool byX = false;
    double x = 0;
    double y = 0;
};

class SceneDrawList : public ::testing::Test
{
protected:
    C_TItemSprite* Make(const S_TSpriteKeys& keys)
    {
        // Growth of the vector moves the unique_ptrs but not the sprites, so pointers returned
        // earlier stay valid.
        m_sprites.push_back(std::make_unique<C_TItemDummySprite>());
        C_TItemSprite* sprite = m_sprites.back().get();
        sprite->SetSize(10, 10);
        sprite->ChangeLayer(keys.layer);
        sprite->SetOrderId(keys.orderId);
        sprite->SetOrderByScreenY(keys.byScreenY);
        sprite->SetOrderByPosition(keys.byX);
        sprite->SetPosition(keys.x, keys.y);
        // Comes after all keys are set, so whatever the update derives rests on their final
        // values.
        sprite->Update();
        return sprite;
    }
    // Compares neighbours and wants a strictly negative result; a 0 would count as unsorted. Lists
    // with no or one sprite pass.
    static bool Sorted(const QList<C_TItemSprite*>& sprites)
    {
        for (int i = 1; i < sprites.size(); ++i)
            if (C_TSceneDrawList::CompareDrawOrder(sprites.at(i - 1), sprites.at(i), false) >= 0) return false;
        return true;
    }
    // Sprites the list does not own.
    std::vector<std::unique_ptr<C_TItemSprite>> m_sprites;
};
}  // namespace

TEST_F(SceneDrawList, DrawOrderComparesLayerParentSwitchesThenSequence)
{
    // Several rows give the sequence the opposite advantage to show what outranks it: {2, 0}
    // against {1, 9} yields 1 because layer 2 beats layer 1 before 0 and 9 are looked at.
    const struct
    {
        const char* what;
        S_TSpriteKeys a, b;
        bool ignoreSequence;
        int expected;
    } rows[] = {
        {"lower layer first", {1}, {2}, false, -1},
        {"higher layer after", {2, 0}, {1, 9}, false, 1},
        {"order by screen y after one without", {0, 0, true}, {0, 5}, false, 1},
        {"order by x after one without", {0, 9, false, false}, {0, 0, false, true}, false, -1},
        {"both by screen y: higher on screen first", {0, 9, true, false, 0, -5}, {0, 0, true, false, 0, 5}, false, -1},
        {"both by x: smaller x first", {0, 0, false, true, 30}, {0, 9, false, true, 20}, false, 1},
        {"smaller sequence first", {0, 1}, {0, 2}, false, -1},
        {"sequence ignored", {0, 1}, {0, 2}, true, 0},
        {"same keys, sequence ignored", {3, 7}, {3, 7}, true, 0},
    };
    for (const auto& row : rows) {
        C_TItemSprite* a = Make(row.a);
        C_TItemSprite* b = Make(row.b);
        EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(a, b, row.ignoreSequence), row.expected) << row.what;
        // The swapped call must give the opposite sign, or a sort could depend on which sprite it
        // passes first.
        EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(b, a, row.ignoreSequence), -row.expected) << row.what << ", swapped";
    }
    // Ties go by address, so two different sprites never compare equal.
    C_TItemSprite* a = Make({3, 7});
    C_TItemSprite* b = Make({3, 7});
    const int ab = C_TSceneDrawList::CompareDrawOrder(a, b, false);
    EXPECT_NE(ab, 0);
    EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(b, a, false), -ab);
    EXPECT_EQ(ab, a < b ? -1 : 1);
    // A null sprite gives -2 or 2, apart from the -1 and 1 of a real comparison, and sorts first.
    EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(nullptr, a, false), -2);
    EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(a, nullptr, false), 2);
}

TEST_F(SceneDrawList, AChildComesAfterItsParentWhateverItsSequence)
{
    // Both are on layer 1, so by sequence alone the child with 2 would precede its parent with 50.
    C_TItemSprite* parent = Make({1, 50});
    C_TItemSprite* child = Make({1, 2});
    child->SetParentSprite(parent);
    EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(child, parent, false), 1);
    EXPECT_EQ(C_TSceneDrawList::CompareDrawOrder(parent, child, false), -1);
}

TEST_F(SceneDrawList, InsertionKeepsTheOrderAndAChangedKeyIsResortedAtTheUpdate)
{
    C_TSceneDrawList list;
    // A fixed seed repeats the same keys in every run. Five layers times twenty order ids make 100
    // pairs, so 200 sprites must contain ties.
    QRandomGenerator random(20261217);
    for (int i = 0; i < 200; ++i) {
        C_TItemSprite* sprite = Make({int(random.bounded(5)), int(random.bounded(20))});
        list.AddSprite(sprite);
        EXPECT_EQ(sprite->GetDrawList(), &list);
    }
    ASSERT_EQ(list.GetSprites().size(), 200);
    EXPECT_TRUE(Sorted(list.GetSprites()));

    C_TItemSprite* first = list.GetSprites().first();
    // The random layers end at 4, so layer 10 belongs at the very end. The change just marks the
    // list; the sprite moves in Update().
    first->ChangeLayer(10);
    EXPECT_TRUE(list.IsResortNeeded());
    list.Update();
    EXPECT_FALSE(list.IsResortNeeded());
    EXPECT_EQ(list.GetSprites().last(), first);
    EXPECT_TRUE(Sorted(list.GetSprites()));
    for (C_TItemSprite* sprite : list.GetSprites()) sprite->SetDrawList(nullptr);
}

TEST_F(SceneDrawList, ARemovedSpriteVacatesItsRectanglesAndIsDeleted)
{
    C_TSceneDrawList list;
    const int alive = GetInstanceCreatedCount(QStringLiteral("C_TItemSprite")) - GetInstanceDeletedCount(QStringLiteral("C_TItemSprite"));
    // Allocated bare because RemoveSprite deletes it; a smart pointer here would delete it a
    // second time.
    auto* sprite = new C_TItemDummySprite();
    sprite->SetSize(20, 20);
    list.AddSprite(sprite);
    list.SetTransform(QTransform::fromTranslate(400, 300), 1);
    list.Update();
    // Kept as a copy, since the sprite no longer exists when the vacated rectangles are compared.
    const QRect now = sprite->GetScreenRect();
    ASSERT_FALSE(now.isEmpty());
    list.Draw();
    list.RemoveSprite(sprite);
    EXPECT_TRUE(list.GetSprites().isEmpty());
    ASSERT_FALSE(list.GetVacatedRects().isEmpty());
    for (const QRect& rect : list.GetVacatedRects()) EXPECT_EQ(rect, now);
    EXPECT_EQ(GetInstanceCreatedCount(QStringLiteral("C_TItemSprite")) - GetInstanceDeletedCount(QStringLiteral("C_TItemSprite")), alive);
    list.Draw();
    EXPECT_TRUE(list.GetVacatedRects().isEmpty()) << "emptied after a draw";
}

TEST_F(SceneDrawList, ANewTransformMarksEverySpriteAndAZeroZoomIsOne)
{
    C_TSceneDrawList list;
    C_TItemSprite* sprite = Make({});
    list.AddSprite(sprite);
    list.Update();
    // Clears the mark beforehand, so IsChanging() below can be true only through SetTransform.
    sprite->SetChanging(false);
    list.SetTransform(QTransform::fromScale(2, 2), 0);
    EXPECT_TRUE(list.IsTransformChanged());
    EXPECT_DOUBLE_EQ(list.GetZoom(), 1.0);
    EXPECT_TRUE(sprite->IsGeometryDirty());
    EXPECT_TRUE(sprite->IsChanging());
    list.SetTransform(QTransform(), 0.5);
    EXPECT_DOUBLE_EQ(list.GetZoom(), 0.5);
    list.Update();
    EXPECT_FALSE(list.IsTransformChanged());
    sprite->SetDrawList(nullptr);
}
