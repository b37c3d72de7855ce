// Chains of scene objects that peers' records can make through the item layer: a parent chain
// deeper than a recursion could follow on a small stack, and two items put under each other.
// Every walk up or down them ends, through a whole frame: update, paint, hit test, overlap and
// export.
#include "c_trendererworld.h"
#include "c_tsmallstack.h"

#include "c_texportpainter.h"
#include "c_titemsprite.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "i_tproperty.h"

#include <QPixmap>

namespace {
constexpr quint32 kFirstItem = 3355443;
constexpr quint32 kTestSceneItem = C_TItem::ItemSceneFirst + 15;
}  // namespace

class DeepChains : public C_TRendererWorld
{
protected:
    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        if (HasFatalFailure()) return;
        EnsurePackageLoaded();
    }
    // A sprite item showing the picture at (x, y) of its parent, not yet built.
    C_TItem* Sprite(quint32 id, quint32 parent, quint32 picture, float x = 0, float y = 0)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeSprite);
        item->SetParentID(parent);
        C_TProperty* position = item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        EXPECT_NE(position, nullptr);
        if (position) {
            position->SetDouble(0, x, true);
            position->SetDouble(1, y, true);
            position->SetDouble(2, 1, true);
        }
        C_TProperty* size = item->CreateProperty(I_TProperty::PROPERTY_SIZE_VALUE, I_TProperty::TDouble, 2, false);
        EXPECT_NE(size, nullptr);
        if (size) {
            size->SetDouble(0, 8, true);
            size->SetDouble(1, 8, true);
        }
        C_TProperty* resource = item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
        EXPECT_NE(resource, nullptr);
        if (resource) resource->SetLong(0, qint32(picture), true);
        return item;
    }
    // The sprite's tree drawn on an export painter of 300 x 300.
    static bool Exported(C_TSceneObject* object)
    {
        C_TItemSprite* sprite = object ? object->GetSprite() : nullptr;
        if (!sprite) return false;
        C_TExportPainter painter;
        if (!painter.Setup(QTransform(), 300, 300)) return false;
        painter.Begin(true);
        sprite->DrawForExport(painter);
        const bool painted = painter.GetPixmap() && !painter.GetPixmap()->isNull();
        painter.EndPainter();
        return painted;
    }
    // The chain built, zoned, stepped, painted, hit, exported and removed.
    void WholeFrames(const QList<C_TItem*>& chain, int objectsBefore);
    // The walks up the parent chain from the object, and the hit tests at a widget pixel.
    void WalkUpAndHit(C_TSceneObject* object, const QPoint& pixel)
    {
        QPointF position;
        double angle = 0;
        object->GetGlobalTransform(position, angle);
        EXPECT_TRUE(std::isfinite(position.x()) && std::isfinite(position.y()) && std::isfinite(angle));
        object->GetGlobalZ();
        EXPECT_FALSE(object->IsInPrivateZone());
        Scene()->FindObjectAt(pixel.x(), pixel.y(), C_TScene::kNoFlag, nullptr, C_TScene::kHitTestZLimit, 0);
        Scene()->FindSceneObjectAt(pixel.x(), pixel.y(), false, false, nullptr, C_TScene::kHitTestZLimit);
    }
};

// Nested sprites, each under the one before, on a small stack: built from the deepest, laid
// over each other at the scene's centre, updated and painted (the first frames lay the scene
// out), hit, exported and removed in one go.
TEST_F(DeepChains, NestedItemsPastASmallStackLiveThroughWholeFrames)
{
    constexpr int kDepth = C_TSmallStack::kDeepChain;
    const quint32 red = Picture(Solid(8, 8, QColor(255, 0, 0)));
    const int objectsBefore = Scene()->GetObjects().size();
    QList<C_TItem*> chain;
    for (int i = 0; i < kDepth; ++i)
        chain.append(Sprite(kFirstItem + quint32(i), i == 0 ? kTestSceneItem : kFirstItem + quint32(i) - 1, red));

    ASSERT_TRUE(C_TSmallStack::Run([&] { WholeFrames(chain, objectsBefore); }));
}

void DeepChains::WholeFrames(const QList<C_TItem*>& chain, int objectsBefore)
{
    const int kDepth = chain.size();
    ASSERT_TRUE(chain.last()->CreateSceneObject(true, false));
    C_TSceneObject* top = chain.first()->GetSceneObject();
    C_TSceneObject* deepest = chain.last()->GetSceneObject();
    ASSERT_NE(top, nullptr);
    ASSERT_NE(deepest, nullptr);
    ASSERT_EQ(Scene()->GetObjects().size(), objectsBefore + kDepth);
    EXPECT_EQ(deepest->GetScene(), Scene());
    EXPECT_TRUE(C_TScene::IsRelated(deepest, top));

    // Down the tree: the zones reach every level.
    top->SetZone(true);
    EXPECT_TRUE(deepest->GetZone());
    top->SetZone(false);
    EXPECT_FALSE(deepest->GetZone());
    top->SetHidingZone(quint64(0x55));
    EXPECT_EQ(deepest->GetHidingZone(), 0x55u);
    top->SetHidingZone(quint64(0));
    EXPECT_EQ(deepest->GetHidingZone(), 0u);

    Steps(3);
    EXPECT_TRUE(IsRgb(Grab(), ScenePixel(0, 0).x(), ScenePixel(0, 0).y(), QColor(255, 0, 0)));
    WalkUpAndHit(deepest, ScenePixel(0, 0));
    EXPECT_TRUE(deepest->GetSprite()->Overlaps(top->GetSprite()));
    EXPECT_TRUE(Exported(top));

    // The top's removal takes the whole chain, deepest first, at the end of the frame.
    chain.first()->DeleteSceneObject();
    EXPECT_TRUE(deepest->IsPendingDeletion());
    const QList<C_TSceneObject*>& pending = Scene()->GetPendingObjects();
    ASSERT_EQ(pending.size(), kDepth);
    EXPECT_EQ(pending.first(), deepest);
    EXPECT_EQ(pending.last(), top);
    Step();
    EXPECT_EQ(Scene()->GetObjects().size(), objectsBefore);
}

// Two records put two sprites under each other: the item layer leaves the second link
// unmade, and every walk of the frame ends.
TEST_F(DeepChains, ATwoItemParentCycleFromRecordsStaysFinite)
{
    const quint32 green = Picture(Solid(10, 10, QColor(0, 255, 0)));
    C_TItem* a = Sprite(kFirstItem, kTestSceneItem, green, -20, 0);
    C_TItem* b = Sprite(kFirstItem + 1, kFirstItem, green, 40, 0);
    ASSERT_TRUE(b->CreateSceneObject(true, false));
    C_TSceneObject* objectA = a->GetSceneObject();
    C_TSceneObject* objectB = b->GetSceneObject();
    ASSERT_NE(objectA, nullptr);
    ASSERT_EQ(objectB->GetParentObject(), objectA);

    // The peer's record of a names b as a's parent (the parent id sits at bytes 23 to 26).
    QByteArray record = a->SerializeFullRecord();
    for (int i = 0; i < 4; ++i) record[23 + i] = char(((kFirstItem + 1) >> (8 * i)) & 0xFF);
    ASSERT_TRUE(a->Deserialize(record));
    ASSERT_EQ(a->GetParentID(), kFirstItem + 1);
    ASSERT_EQ(b->GetParentID(), kFirstItem);
    EXPECT_NE(objectA->GetParentObject(), objectB) << "no cycle among the objects";
    EXPECT_EQ(objectB->GetParentObject(), objectA);

    objectA->SetZone(true);
    EXPECT_TRUE(objectB->GetZone());
    objectA->SetHidingZone(quint64(0x66));
    EXPECT_EQ(objectB->GetHidingZone(), 0x66u);
    objectA->SetHidingZone(quint64(0));
    objectA->SetZone(false);

    for (int frame = 0; frame < 3; ++frame) FullStep();
    for (C_TSceneObject* object : {objectA, objectB}) {
        QPointF position;
        double angle = 0;
        object->GetGlobalTransform(position, angle);
        WalkUpAndHit(object, ScenePixel(position.x(), position.y()));
        EXPECT_TRUE(Exported(object));
    }
    EXPECT_TRUE(C_TScene::IsRelated(objectA, objectB));
    objectA->GetSprite()->Overlaps(objectB->GetSprite());

    a->DeleteSceneObject();
    EXPECT_TRUE(objectA->IsPendingDeletion());
    EXPECT_TRUE(objectB->IsPendingDeletion()) << "it hangs from a";
    Step();
}
