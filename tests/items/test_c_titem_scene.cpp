// ctest: one process per case
// The table item's scene object: which items get one and in which scene, its position and
// resource, the properties applied when it is built, hidden items and parents, parent
// cycles, and the reload of its image.
#include "c_titemworld.h"
#include "c_titembitmapsprite.h"
#include "c_titemsprite.h"
#include "c_troom.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjecttext.h"
#include "titemrecordsamples.h"

using namespace TItemRecordSamples;

namespace {
constexpr quint32 kCard = 3355443;
constexpr quint32 kImage = kCard + 500;
}  // namespace

class ItemScene : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        MakeScenes();
        m_resources->AddResource(new C_TResourceImage(kImage, QPixmap(8, 4)));
        Log();
    }
    C_TItem* Placed(quint32 id, quint8 type, quint32 parent = 50, const QString& className = QString())
    {
        C_TItem* item = Make(id, type, 0, className);
        item->SetParentID(parent);
        Floats(item, 1, {1, 2, 3, 4});
        if (type == C_TItem::TypeSprite) Longs(item, 5, {qint32(kImage)});
        return item;
    }
};

TEST_F(ItemScene, WhichItemsGetAnObject)
{
    C_TItem* file = Placed(kCard, 6);
    EXPECT_FALSE(file->CreateSceneObject(false, false));
    EXPECT_EQ(file->GetSceneObject(), nullptr);
    EXPECT_FALSE(Make(kCard + 1)->CreateSceneObject(false, false)) << "type not set";

    C_TItem* hidden = Placed(kCard + 2, 1);
    hidden->SetFlag(C_TItem::FLAG_HIDE, true);
    EXPECT_TRUE(hidden->CreateSceneObject(false, false));
    EXPECT_EQ(hidden->GetSceneObject(), nullptr);
    EXPECT_TRUE(hidden->CreateSceneObject(false, true));
    ASSERT_NE(hidden->GetSceneObject(), nullptr);
    EXPECT_FALSE(hidden->GetSceneObject()->IsVisible());

    C_TItem* layer = Placed(kCard + 3, 10);
    ASSERT_TRUE(layer->CreateSceneObject(false, false));
    C_TItemSprite* dummy = layer->GetSceneObject()->GetSprite();
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->m_dummy);
    EXPECT_EQ(dummy->m_dummyWidth, 0);
    EXPECT_EQ(dummy->m_dummyHeight, 0);
    EXPECT_EQ(layer->GetSceneObject()->GetScene(), Scene(0));
    EXPECT_EQ(layer->GetSceneObject()->GetKind(), 10);

    C_TItem* orphan = Make(kCard + 4, 1, 0, "Card");
    Log();
    EXPECT_FALSE(orphan->CreateSceneObject(false, false));
    EXPECT_EQ(Log(), QStringList{"WARNING C_TItem::NewSceneObject()  >  item Card ID = 3355447 has no parent"});
}

TEST_F(ItemScene, HiddenParentAndParentsFirst)
{
    C_TItem* hidden = Placed(kCard, 1, 99);
    m_manager->GetTableItem(52)->AddChild(kCard);
    ASSERT_TRUE(hidden->CreateSceneObject(false, false));
    EXPECT_EQ(hidden->GetSceneObject()->GetScene(), Scene(2));
    EXPECT_FALSE(hidden->GetSceneObject()->IsVisible());
    EXPECT_FALSE(m_manager->GetTableItem(52)->GetChildren().contains(kCard));

    // Under a layer without an object: built parent first, in the layer's scene.
    C_TItem* layer = Placed(kCard + 1, 10, 53);
    C_TItem* card = Placed(kCard + 2, 1, kCard + 1);
    ASSERT_TRUE(card->CreateSceneObject(true, false));
    ASSERT_NE(layer->GetSceneObject(), nullptr);
    EXPECT_EQ(card->GetSceneObject()->GetScene(), Scene(3));
    EXPECT_EQ(card->GetSceneObject()->GetParentObject(), layer->GetSceneObject());

    // Leaving the hidden parent shows the object again, unless it is hidden itself.
    ASSERT_TRUE(hidden->SetParentID(kCard + 1));
    EXPECT_TRUE(hidden->GetSceneObject()->IsVisible());
    EXPECT_EQ(hidden->GetSceneObject()->GetParentObject(), layer->GetSceneObject());
}

TEST_F(ItemScene, PositionIsNeeded)
{
    const int objects = Scene(0)->GetObjects().size();
    C_TItem* none = Make(kCard, 1);
    none->SetParentID(50);
    Longs(none, 5, {qint32(kImage)});
    EXPECT_FALSE(none->CreateSceneObject(false, false));
    EXPECT_EQ(Log(), (QStringList{"ERROR C_TItem::GetPosAngle() > property PROPERTY_POSITION_VALUE missing for itemID=3355443",
                                  "ERROR C_TItem::CreateSceneObject() > no position for item ID=3355443"}));
    EXPECT_EQ(none->GetSceneObject(), nullptr);
    EXPECT_EQ(Scene(0)->GetObjects().size(), objects) << "the half-built object left the scene";

    C_TItem* three = Make(kCard + 1, 1);
    three->SetParentID(50);
    Longs(three, 5, {qint32(kImage)});
    Floats(three, 1, {1, 2, 3});
    EXPECT_FALSE(three->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains(
        "ERROR C_TItem::PosSceneObject() > property PROPERTY_POSITION_VALUE missing a value for itemID=3355444"));
    EXPECT_EQ(three->GetSceneObject(), nullptr);

    // Placed where property 1 says, snapped by the object when the room's magnet is on.
    m_main->GetRoom()->SetMagnet(true);
    C_TItem* snapped = Placed(kCard + 2, 1);
    Longs(snapped, 46, {10, 0});
    ASSERT_TRUE(snapped->CreateSceneObject(false, false));
    EXPECT_EQ(snapped->GetSceneObject()->m_x, 5);
    EXPECT_EQ(snapped->GetSceneObject()->m_y, 2);
    EXPECT_EQ(snapped->GetSceneObject()->m_z, 3);
    EXPECT_EQ(snapped->GetSceneObject()->m_angle, 4);
    m_main->GetRoom()->SetMagnet(false);
}

TEST_F(ItemScene, SpriteImagesAndViews)
{
    C_TItem* sprite = Placed(kCard, 1);
    Longs(sprite, 19, {10, 20, 30, 40});
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    auto* image = dynamic_cast<C_TSceneObjectImage*>(sprite->GetSceneObject());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_imageForm, C_TSceneObjectImage::WholeImage);
    EXPECT_EQ(image->m_width, 8);
    EXPECT_EQ(image->m_height, 4);
    EXPECT_EQ(image->m_color, QColor(10, 20, 30, 40));
    EXPECT_TRUE(m_resources->GetResource(kImage)->m_seen);

    C_TItem plain(m_manager, kCard + 9);
    Longs(&plain, 19, {10, 20, 30});
    EXPECT_EQ(plain.GetColorAlpha(), 255);
    EXPECT_EQ(sprite->GetColorAlpha(), 40);

    // 3-D iso: the first nine ids become the views; a 0 among them fails.
    QList<qint32> ids;
    for (int i = 0; i < 12; ++i) {
        m_resources->AddResource(new C_TResourceImage(kImage + 1 + i, QPixmap(i + 1, 1)));
        ids << qint32(kImage + 1 + i);
    }
    C_TItem* iso = Placed(kCard + 1, 1);
    iso->FindProperty(5)->Resize(12);
    for (int i = 0; i < 12; ++i) iso->FindProperty(5)->SetLong(i, ids[i], true);
    iso->SetFlag(C_TItem::FLAG_3D_ISO, true);
    ASSERT_TRUE(iso->CreateSceneObject(false, false));
    auto* views = dynamic_cast<C_TItemBitmapSprite*>(iso->GetSceneObject()->GetSprite());
    ASSERT_NE(views, nullptr);
    EXPECT_EQ(views->m_viewCount, 9);
    EXPECT_EQ(views->m_views[8].pixmap.width(), 9);

    C_TItem* broken = Placed(kCard + 2, 1);
    broken->FindProperty(5)->Resize(12);
    for (int i = 0; i < 12; ++i) broken->FindProperty(5)->SetLong(i, i == 4 ? 0 : ids[i], true);
    broken->SetFlag(C_TItem::FLAG_3D_ISO, true);
    Log();
    EXPECT_FALSE(broken->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::GetResource()  > invalid resource (ID = 0) at index 4 for item ID = 3355445"));
}

TEST_F(ItemScene, TextsNeedAFont)
{
    m_resources->AddResource(new C_TResourceImage(kImage + 1, QPixmap(2, 2), "Pic"));
    m_resources->AddResource(new C_TResourceFont(kImage + 2, "Sans"));
    C_TItem* text = Placed(kCard, 9);
    Texts(text, 5, {"hi"});
    Texts(text, 15, {"Pic"});
    EXPECT_FALSE(text->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ResSceneObject() > invalid resource type (!font) for item ID = 3355443"));
    EXPECT_EQ(text->GetSceneObject(), nullptr);

    C_TItem* missing = Placed(kCard + 1, 9);
    Texts(missing, 5, {"hi"});
    EXPECT_FALSE(missing->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ResSceneObject() > invalid resource font for item ID = 3355444"));

    C_TItem* good = Placed(kCard + 2, 9);
    Texts(good, 5, {"hi"});
    Texts(good, 15, {"Sans"});
    Floats(good, 8, {120.6f, 30});
    ASSERT_TRUE(good->CreateSceneObject(false, false));
    auto* object = dynamic_cast<C_TSceneObjectText*>(good->GetSceneObject());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->m_isSetup);
    EXPECT_EQ(object->m_setupWidth, 120);
    EXPECT_EQ(object->m_text, "hi");
}

TEST_F(ItemScene, ReadinessFollowsTheResource)
{
    auto* loading = new C_TResourceImage(kImage + 1, QPixmap(4, 4));
    loading->m_ready = false;
    m_resources->AddResource(loading);
    C_TItem* sprite = Placed(kCard, 1);
    sprite->FindProperty(5)->SetLong(0, qint32(kImage + 1), true);
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    EXPECT_FALSE(sprite->IsSceneObjectReady());
    EXPECT_FALSE(sprite->UpdateSceneObject());
    loading->m_ready = true;
    loading->m_loaded = 1;
    EXPECT_TRUE(sprite->UpdateSceneObject());
    EXPECT_TRUE(sprite->IsSceneObjectReady());
    loading->m_inUse = 3;
    sprite->RefreshResourceState();
    EXPECT_EQ(sprite->GetResourceState(), 3);
}

TEST_F(ItemScene, LinkTargetIsBuiltFirst)
{
    C_TItem* target = Placed(kCard, 1);
    C_TItem* link = Placed(kCard + 1, 13);
    Longs(link, 91, {qint32(kCard)});
    ASSERT_TRUE(link->CreateSceneObject(false, false));
    ASSERT_NE(target->GetSceneObject(), nullptr);
    auto* line = dynamic_cast<C_TSceneObjectLinkLine*>(link->GetSceneObject());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->m_target, target->GetSceneObject());
}

TEST_F(ItemScene, ParentCyclesBuildNothingAndAttachNothingUnderItself)
{
    // Two records putting two layers under each other.
    C_TItem* a = Placed(kCard, 10, kCard + 1);
    C_TItem* b = Placed(kCard + 1, 10, kCard);
    Log();
    EXPECT_FALSE(a->CreateSceneObject(true, false));
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), "has no scene"));
    EXPECT_EQ(a->GetSceneObject(), nullptr);
    EXPECT_EQ(b->GetSceneObject(), nullptr);

    // A parent object below the item's own: the record's parent stays, nothing is attached.
    C_TItem* top = Placed(kCard + 2, 10);
    C_TItem* below = Placed(kCard + 3, 10, kCard + 2);
    ASSERT_TRUE(top->CreateSceneObject(false, false));
    ASSERT_TRUE(below->CreateSceneObject(false, false));
    ASSERT_EQ(below->GetSceneObject()->GetParentObject(), top->GetSceneObject());
    Log();
    QByteArray record = top->SerializeFullRecord();
    for (int i = 0; i < 4; ++i) record[23 + i] = char(((kCard + 3) >> (8 * i)) & 0xFF);
    ASSERT_TRUE(top->Deserialize(record));
    EXPECT_EQ(top->GetParentID(), kCard + 3);
    EXPECT_TRUE(Log().contains("WARNING C_TItem::OnParentChanged() > item 3355445 not attached under item 3355446: "
                               "its scene object is the item's own or below it"));
    EXPECT_EQ(top->GetSceneObject()->GetParentObject(), nullptr);
    EXPECT_TRUE(top->IsOutOfScene());

    // And onto itself.
    record = below->SerializeFullRecord();
    for (int i = 0; i < 4; ++i) record[23 + i] = char(((kCard + 3) >> (8 * i)) & 0xFF);
    ASSERT_TRUE(below->Deserialize(record));
    EXPECT_NE(below->GetSceneObject()->GetParentObject(), below->GetSceneObject());
}

TEST_F(ItemScene, DeletionAndDestructionLeaveTheScene)
{
    C_TItem* layer = Placed(kCard, 10);
    C_TItem* card = Placed(kCard + 1, 1, kCard);
    ASSERT_TRUE(card->CreateSceneObject(true, false));
    C_TSceneObject* cardObject = card->GetSceneObject();
    layer->DeleteSceneObject();
    EXPECT_EQ(layer->GetSceneObject(), nullptr);
    EXPECT_TRUE(cardObject->IsRemoved());
    EXPECT_FALSE(Scene(0)->GetObjects().contains(cardObject));

    C_TItem* other = Placed(kCard + 2, 10);
    ASSERT_TRUE(other->CreateSceneObject(false, false));
    const int removed = C_TRendererView2DM::GetInstance()->GetRemovedSceneObjectCount();
    m_manager->RemoveItem(kCard + 2);
    m_manager->DeletePendingItems();
    EXPECT_EQ(C_TRendererView2DM::GetInstance()->GetRemovedSceneObjectCount(), removed + 1);
}
