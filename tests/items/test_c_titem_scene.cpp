// The table item's scene object: which items get one and in which scene, its position and
// resource, the properties applied when it is built, hidden items and parents, parent
// cycles, and the reload of its image.
#include "c_titemworld.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titemdummysprite.h"
#include "c_titemsprite.h"
#include "c_titemtextsprite.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tresourcefont.h"
#include "c_tresourceimage.h"
#include "c_tbitmask.h"
#include "c_ttexture.h"
#include "tinstancecounters.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjecttext.h"
#include "c_tsmallstack.h"
#include "titemrecordsamples.h"
#include "tpropertyids.h"

#include <functional>
#include <limits>

using namespace TItemRecordSamples;

namespace {
// The tests take their item ids from this base by adding small offsets, and the expected log lines
// spell out the sums: base + 4 appears as 3355447. Changing the base means changing those strings
// too.
constexpr quint32 kSceneCard = 3355443;
}  // namespace

// The fixture adds scenes and one shared picture to the item world. A test makes items with
// Placed, changes flags or properties, calls CreateSceneObject and then reads the object, its
// scene and the log. The first argument of CreateSceneObject asks for missing parents to be built
// as well, the second forces an object for hidden items.
class ItemScene : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        MakeScenes();
        m_image = LocalPicture(QStringLiteral("scene_image"), 8, 4);
        // Reading the log also empties it, so a test that compares the whole log does not see the
        // lines from the setup. The bare Log() calls in the tests serve the same purpose.
        Log();
    }
    // Gives an item what a build needs: a parent, a position and, for sprites, a picture. The
    // parent decides the scene: children of 50 land in Scene(0) and those of 53 in Scene(3). Other
    // types must get their own content, such as text and font, from the test.
    C_TItem* Placed(quint32 id, quint8 type, quint32 parent = 50, const QString& className = QString())
    {
        C_TItem* item = Make(id, type, 0, className);
        item->SetParentID(parent);
        // Property 1 holds x, y, z and angle in this order, so an item placed here stands at (1,
        // 2) with z 3 and angle 4. With fewer than four values the build fails.
        Floats(item, 1, {1, 2, 3, 4});
        // Properties store signed longs while resource ids are unsigned, hence the cast here and
        // wherever a test sets property 5 to a picture.
        if (type == C_TItem::TypeSprite) Longs(item, 5, {qint32(m_image)});
        return item;
    }
    quint32 m_image = 0;  // the 8 x 4 picture the sprites show
};

TEST_F(ItemScene, WhichItemsGetAnObject)
{
    // Type 6 has no scene object at all, so the build reports false even though the item has a
    // parent and a position.
    C_TItem* file = Placed(kSceneCard, 6);
    EXPECT_FALSE(file->CreateSceneObject(false, false));
    EXPECT_EQ(file->GetSceneObject(), nullptr);
    EXPECT_FALSE(Make(kSceneCard + 1)->CreateSceneObject(false, false)) << "type not set";

    C_TItem* hidden = Placed(kSceneCard + 2, 1);
    hidden->SetFlag(C_TItem::FLAG_HIDE, true);
    // True does not promise an object: for a hidden item the unforced build succeeds by building
    // nothing. Callers have to test GetSceneObject() before they use it.
    EXPECT_TRUE(hidden->CreateSceneObject(false, false));
    EXPECT_EQ(hidden->GetSceneObject(), nullptr);
    // Forcing builds the hidden item's object after all, but the object starts invisible because
    // the flag still holds.
    EXPECT_TRUE(hidden->CreateSceneObject(false, true));
    ASSERT_NE(hidden->GetSceneObject(), nullptr);
    EXPECT_FALSE(hidden->GetSceneObject()->IsVisible());

    C_TItem* layer = Placed(kSceneCard + 3, 10);
    ASSERT_TRUE(layer->CreateSceneObject(false, false));
    // A layer draws nothing itself, so its object carries a placeholder sprite of size 0 x 0 that
    // exists only to have something in the sprite's place.
    auto* dummy = dynamic_cast<C_TItemDummySprite*>(layer->GetSceneObject()->GetSprite());
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->GetWidth(), 0);
    EXPECT_EQ(dummy->GetHeight(), 0);
    EXPECT_EQ(layer->GetSceneObject()->GetScene(), Scene(0));
    EXPECT_EQ(layer->GetSceneObject()->GetItemType(), 10);

    // This item is made without Placed because it must have no parent. The class name given here
    // turns up in the warning, in front of the id.
    C_TItem* orphan = Make(kSceneCard + 4, 1, 0, "Card");
    Log();
    EXPECT_FALSE(orphan->CreateSceneObject(false, false));
    EXPECT_EQ(Log(), QStringList{"WARNING C_TItem::NewSceneObject()  >  item Card ID = 3355447 has no parent"});
}

TEST_F(ItemScene, HiddenParentAndParentsFirst)
{
    // An item under 99 goes to Scene(2) and is invisible there, although its own hide flag is not
    // set.
    C_TItem* hidden = Placed(kSceneCard, 1, 99);
    // The card is entered by hand as a child of item 52, which is not its parent. The build has to
    // take the stale entry out again, as the last check of this block shows.
    m_manager->GetTableItem(52)->AddChild(kSceneCard);
    ASSERT_TRUE(hidden->CreateSceneObject(false, false));
    EXPECT_EQ(hidden->GetSceneObject()->GetScene(), Scene(2));
    EXPECT_FALSE(hidden->GetSceneObject()->IsVisible());
    EXPECT_FALSE(m_manager->GetTableItem(52)->GetChildren().contains(kSceneCard));

    // Under a layer without an object: built parent first, in the layer's scene.
    C_TItem* layer = Placed(kSceneCard + 1, 10, 53);
    C_TItem* card = Placed(kSceneCard + 2, 1, kSceneCard + 1);
    // Asking for parents matters here: the layer has no object yet, and the card's object needs it
    // to hang from.
    ASSERT_TRUE(card->CreateSceneObject(true, false));
    ASSERT_NE(layer->GetSceneObject(), nullptr);
    EXPECT_EQ(card->GetSceneObject()->GetScene(), Scene(3));
    EXPECT_EQ(card->GetSceneObject()->GetParentObject(), layer->GetSceneObject());

    // Leaving the hidden parent shows the object again, unless it is hidden itself.
    ASSERT_TRUE(hidden->SetParentID(kSceneCard + 1));
    EXPECT_TRUE(hidden->GetSceneObject()->IsVisible());
    EXPECT_EQ(hidden->GetSceneObject()->GetParentObject(), layer->GetSceneObject());
}

TEST_F(ItemScene, PositionIsNeeded)
{
    // The count is taken before the failing build, so that an object left behind in the scene
    // would show up as one too many.
    const int objects = Scene(0)->GetObjects().size();
    // Set up by hand, because Placed would give the item the position that has to be missing here.
    C_TItem* none = Make(kSceneCard, 1);
    none->SetParentID(50);
    Longs(none, 5, {qint32(m_image)});
    Log();  // the manager's first try as the item came in
    // The position is applied only after the object was made, so this failure has to undo a build
    // already under way: the item keeps no pointer, and the object is left for the scene to
    // delete.
    EXPECT_FALSE(none->CreateSceneObject(false, false));
    EXPECT_EQ(Log(), (QStringList{"ERROR C_TItem::GetPosAngle() > property PROPERTY_POSITION_VALUE missing for itemID=3355443",
                                  "ERROR C_TItem::CreateSceneObject() > no position for item ID=3355443"}));
    EXPECT_EQ(none->GetSceneObject(), nullptr);
    // Objects leave a scene only when its pending deletions are carried out. Without this call the
    // count below could still include the discarded object.
    Scene(0)->DeletePendingObjects();  // the end of the frame
    EXPECT_EQ(Scene(0)->GetObjects().size(), objects) << "the half-built object left the scene";

    C_TItem* three = Make(kSceneCard + 1, 1);
    three->SetParentID(50);
    Longs(three, 5, {qint32(m_image)});
    // The property exists but lacks its fourth value, the angle. That is found at a later step
    // than a missing property and has its own message.
    Floats(three, 1, {1, 2, 3});
    EXPECT_FALSE(three->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains(
        "ERROR C_TItem::PosSceneObject() > property PROPERTY_POSITION_VALUE missing a value for itemID=3355444"));
    EXPECT_EQ(three->GetSceneObject(), nullptr);

    // Placed where property 1 says, snapped by the object when the room's magnet is on.
    m_main->GetRoom()->SetMagnet(true);
    C_TItem* snapped = Placed(kSceneCard + 2, 1);
    // The two steps are for x and y. With a step of 10 the x of 1 lands on 5, and a step of 0
    // leaves the y of 2 where it is.
    Longs(snapped, TPropertyId::PROPERTY_MAGNET_STEPS, {10, 0});
    ASSERT_TRUE(snapped->CreateSceneObject(false, false));
    EXPECT_EQ(snapped->GetSceneObject()->GetPos(), QPointF(5, 2));
    EXPECT_EQ(snapped->GetSceneObject()->GetZ(), 3);
    EXPECT_EQ(snapped->GetSceneObject()->GetAngle(), 4);
    m_main->GetRoom()->SetMagnet(false);
}

TEST_F(ItemScene, SpriteImagesAndViews)
{
    C_TItem* sprite = Placed(kSceneCard, 1);
    // Property 19 is the colour as red, green, blue and alpha, so these four values must come back
    // as QColor(10, 20, 30, 40).
    Longs(sprite, 19, {10, 20, 30, 40});
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    auto* image = dynamic_cast<C_TSceneObjectImage*>(sprite->GetSceneObject());
    ASSERT_NE(image, nullptr);
    // The whole picture: a plain bitmap sprite showing all of it.
    C_TItemBitmapSprite* bitmap = image->GetBitmapSprite();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(dynamic_cast<C_TItemBitmapSprite9*>(bitmap), nullptr);
    EXPECT_EQ(bitmap->GetSource(), QRectF(0, 0, 8, 4));
    EXPECT_EQ(image->GetWidth(), 8);
    EXPECT_EQ(image->GetHeight(), 4);
    EXPECT_EQ(image->GetColor(), QColor(10, 20, 30, 40));
    ASSERT_NE(Picture(m_image), nullptr);
    EXPECT_TRUE(Picture(m_image)->IsSeen());
    // The sprite holds the picture's texture: the picture's reference and its own.
    ASSERT_NE(bitmap->GetImage(), nullptr);
    EXPECT_EQ(bitmap->GetImage(), Picture(m_image)->GetPixmap());
    EXPECT_EQ(bitmap->GetImage()->GetRefCount(), 2);

    // A bare item on the stack is enough here, since the alpha is read from the property without
    // any object. With only three values the alpha falls back to 255, which is opaque.
    C_TItem plain(m_manager, kSceneCard + 9);
    Longs(&plain, 19, {10, 20, 30});
    EXPECT_EQ(plain.GetColorAlpha(), 255);
    EXPECT_EQ(sprite->GetColorAlpha(), 40);

    // 3-D iso: the first nine ids become the views; a 0 among them fails.
    QList<qint32> ids;
    // Picture i is i + 1 pixels wide, so the width found in a slot tells which id ended up there:
    // slot 4 must show a width of 5.
    for (int i = 0; i < 12; ++i) {
        ids << qint32(LocalPicture(QStringLiteral("view_%1").arg(i), i + 1, 1));
    }
    C_TItem* iso = Placed(kSceneCard + 1, 1);
    // Twelve ids are more than the views can take. The surplus must be ignored and must not spill
    // into the slot kept for the private image.
    iso->FindProperty(5)->Resize(12);
    for (int i = 0; i < 12; ++i) iso->FindProperty(5)->SetLong(i, ids[i], true);
    iso->SetFlag(C_TItem::FLAG_3D_ISO, true);
    ASSERT_TRUE(iso->CreateSceneObject(false, false));
    auto* views = dynamic_cast<C_TItemBitmapSprite*>(iso->GetSceneObject()->GetSprite());
    ASSERT_NE(views, nullptr);
    // The loop stops one short of the slot count because the last slot is not a view. It is
    // checked on its own below the loop.
    for (int i = 0; i < C_TItemBitmapSprite::kSlotCount - 1; ++i) {
        ASSERT_NE(views->GetSlotImage(i), nullptr) << i;
        EXPECT_EQ(views->GetSlotImage(i)->width(), i + 1) << i;
        // The resource's reference and the view's; the first is the sprite's picture too.
        EXPECT_EQ(views->GetSlotImage(i)->GetRefCount(), i == 0 ? 3 : 2) << i;
    }
    EXPECT_EQ(views->GetSlotImage(C_TItemBitmapSprite::kPrivateSlot), nullptr) << "no tenth view";

    C_TItem* broken = Placed(kSceneCard + 2, 1);
    broken->FindProperty(5)->Resize(12);
    // The 0 sits at index 4, within the nine ids that are used. One bad view fails the whole
    // build, and the log names its index and the item, 3355443 + 2.
    for (int i = 0; i < 12; ++i) broken->FindProperty(5)->SetLong(i, i == 4 ? 0 : ids[i], true);
    broken->SetFlag(C_TItem::FLAG_3D_ISO, true);
    Log();
    EXPECT_FALSE(broken->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::GetResource()  > invalid resource (ID = 0) at index 4 for item ID = 3355445"));
}

// The objects and sprites hold one reference to each picture they keep, take it once for
// the same picture handed again, and give it back when it is replaced or they go; what the
// pictures still hold survives the flush.
TEST_F(ItemScene, SceneObjectsHoldOneReferenceToTheirPictures)
{
    C_TTexture* texture = Picture(m_image)->GetPixmap();
    C_TBitMask* mask = Picture(m_image)->GetBitMask();
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(mask, nullptr);
    // The resource holds references of its own, so the checks below compare against these starting
    // counts and not against fixed numbers.
    const int textures = texture->GetRefCount();
    const int masks = mask->GetRefCount();
    const quint32 otherId = LocalPicture(QStringLiteral("other_picture"), 3, 3);
    C_TTexture* other = Picture(otherId)->GetPixmap();
    ASSERT_NE(other, nullptr);
    const int others = other->GetRefCount();
    // The counter of deleted textures is compared after the flush, to show that giving references
    // back did not destroy a texture its resource still uses.
    const int freed = GetInstanceDeletedCount(QStringLiteral("C_TTexture"));
    {
        // The object lives in its own block so that its destructor runs before the counts are
        // compared with the starting values.
        C_TSceneObjectImage object(nullptr, nullptr);
        EXPECT_TRUE(object.Init(texture, mask, 8, 4));
        // A refused Init must not take references either. After this call and the SetImage with
        // the same picture, the counts are still only one above the start.
        EXPECT_FALSE(object.Init(texture, mask, 8, 4)) << "a second sprite";
        EXPECT_TRUE(object.SetImage(texture, mask, 8, 4));
        EXPECT_EQ(texture->GetRefCount(), textures + 1);
        EXPECT_EQ(mask->GetRefCount(), masks + 1);
        // The highlight and the shown image each hold a reference of their own, even to the same
        // texture. Together with the next line this puts the other picture two above its start.
        object.SetHighlightImage(other, nullptr);
        EXPECT_TRUE(object.SetImage(other, nullptr, 3, 3));
        EXPECT_EQ(texture->GetRefCount(), textures) << "replaced: given back";
        EXPECT_EQ(mask->GetRefCount(), masks);
        EXPECT_EQ(other->GetRefCount(), others + 2);
        // The texture was back at its starting count. The indexed slot takes one reference and the
        // private image another, which makes the two expected below.
        object.GetBitmapSprite()->SetIndexedImage(texture, mask, 0, 0, 8, 4, 0);
        object.SetPrivateImage(texture, nullptr);
        EXPECT_EQ(texture->GetRefCount(), textures + 2);
    }
    EXPECT_EQ(texture->GetRefCount(), textures);
    EXPECT_EQ(mask->GetRefCount(), masks);
    EXPECT_EQ(other->GetRefCount(), others);
    // Runs the resource manager's pending work now, so that a texture wrongly left without
    // references would be gone before the next checks.
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(GetInstanceDeletedCount(QStringLiteral("C_TTexture")), freed);
    EXPECT_EQ(Picture(m_image)->GetPixmap(), texture);

    // An item shown with another picture gives the first one back.
    C_TItem* sprite = Placed(kSceneCard, 1);
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    auto* image = dynamic_cast<C_TSceneObjectImage*>(sprite->GetSceneObject());
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->GetBitmapSprite(), nullptr);
    ASSERT_EQ(image->GetBitmapSprite()->GetImage(), texture);
    // Changing the property alone does not reach the object; UpdateSceneObject passes the new
    // picture on. The object is kept and only its image replaced, which is why the pointer taken
    // before the change can still be used.
    sprite->FindProperty(5)->SetLong(0, qint32(otherId), true);
    ASSERT_TRUE(sprite->UpdateSceneObject());
    EXPECT_EQ(image->GetBitmapSprite()->GetImage(), other);
    EXPECT_EQ(texture->GetRefCount(), textures);
    EXPECT_EQ(other->GetRefCount(), others + 1);
}

TEST_F(ItemScene, TextsNeedAFont)
{
    LocalPicture(QStringLiteral("Pic"), 2, 2);
    Font(QStringLiteral("Sans"), QStringLiteral("Liberation Sans"));
    C_TItem* text = Placed(kSceneCard, 9);
    Texts(text, 5, {"hi"});
    // Property 15 names the font. A picture does exist under this name, so the lookup finds a
    // resource and the build fails on its type, not on its absence.
    Texts(text, 15, {"Pic"});
    EXPECT_FALSE(text->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ResSceneObject() > invalid resource type (!font) for item ID = 3355443"));
    EXPECT_EQ(text->GetSceneObject(), nullptr);

    // No font name is set at all here, which gives a different warning from the one for a resource
    // of the wrong type.
    C_TItem* missing = Placed(kSceneCard + 1, 9);
    Texts(missing, 5, {"hi"});
    EXPECT_FALSE(missing->CreateSceneObject(false, false));
    EXPECT_TRUE(Log().contains("WARNING C_TItem::ResSceneObject() > invalid resource font for item ID = 3355444"));

    C_TItem* good = Placed(kSceneCard + 2, 9);
    Texts(good, 5, {"hi"});
    Texts(good, 15, {"Sans"});
    // Property 8 is the size of the text box. The sprite takes whole numbers, so 120.6 becomes a
    // width of 120 and is not rounded up to 121.
    Floats(good, 8, {120.6f, 30});
    ASSERT_TRUE(good->CreateSceneObject(false, false));
    auto* object = dynamic_cast<C_TSceneObjectText*>(good->GetSceneObject());
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->GetTextSprite(), nullptr) << "set up with its font";
    EXPECT_EQ(object->GetTextSprite()->GetWidth(), 120);
    EXPECT_EQ(object->GetTextSprite()->GetText(), "hi");
    EXPECT_EQ(object->GetText(), "hi");
}

TEST_F(ItemScene, TextSizesBecomeIntegersWithoutUndefinedCasts)
{
    Font(QStringLiteral("Sans"), QStringLiteral("Liberation Sans"));
    // Casting NaN or a float outside the range of int is undefined in C++, so such sizes have to
    // be caught before the cast. Values too large or too small stop at these two limits.
    constexpr int kMax = std::numeric_limits<qint32>::max();
    constexpr int kMin = std::numeric_limits<qint32>::min();
    // A size of 0 gives the text's default box of 256 by 25.
    const struct
    {
        const char* what;
        float value;
        int width;
        int height;
    } rows[] = {
        {"NaN", std::numeric_limits<float>::quiet_NaN(), 256, 25},
        {"1e20", 1e20f, kMax, kMax},
        {"-1e20", -1e20f, kMin, kMin},
        {"infinity", std::numeric_limits<float>::infinity(), kMax, kMax},
        {"a decimal", 120.6f, 120, 120},
        {"a negative decimal", -7.9f, -7, -7},
    };
    quint32 id = kSceneCard;
    for (const auto& row : rows) {
        C_TItem* text = Placed(id++, 9);
        Texts(text, 5, {"hi"});
        Texts(text, 15, {"Sans"});
        // Width and height get the same value. NaN counts as 0 and so ends in the default box,
        // while -7.9 becomes -7: decimals are cut towards zero, not rounded down to -8.
        Floats(text, 8, {row.value, row.value});
        ASSERT_TRUE(text->CreateSceneObject(false, false)) << row.what;
        auto* object = dynamic_cast<C_TSceneObjectText*>(text->GetSceneObject());
        ASSERT_NE(object, nullptr) << row.what;
        ASSERT_NE(object->GetTextSprite(), nullptr) << row.what;
        EXPECT_EQ(object->GetTextSprite()->GetWidth(), row.width) << row.what;
        EXPECT_EQ(object->GetTextSprite()->GetHeight(), row.height) << row.what;
    }
}

TEST_F(ItemScene, ReadinessFollowsTheResource)
{
    // A picture loaded from its file does not change by itself: the item does not refresh it.
    const QString path = m_files.filePath(QStringLiteral("still.png"));
    QImage file(4, 4, QImage::Format_ARGB32);
    file.fill(Qt::green);
    ASSERT_TRUE(file.save(path));
    const quint32 fromFile =
        m_resources->CreateResource(C_TResource::TBitmap, C_TResource::TLocal, path, QStringLiteral("still"), true, false, 1, 0);
    ASSERT_NE(fromFile, 0u);
    C_TItem* still = Placed(kSceneCard, 1);
    // Takes the place of the fixture's picture, which Placed has already put at index 0.
    still->FindProperty(5)->SetLong(0, qint32(fromFile), true);
    ASSERT_TRUE(still->CreateSceneObject(false, false));
    EXPECT_FALSE(Picture(fromFile)->IsLive());
    // Being ready is not the same as having an object: the object exists, but a picture that is
    // not live gives the item nothing to refresh.
    EXPECT_FALSE(still->IsSceneObjectReady());

    // A picture given in memory is live.
    const quint32 live = LocalPicture(QStringLiteral("live"), 4, 4);
    C_TItem* sprite = Placed(kSceneCard + 1, 1);
    sprite->FindProperty(5)->SetLong(0, qint32(live), true);
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    EXPECT_TRUE(Picture(live)->IsLive());
    EXPECT_TRUE(sprite->IsSceneObjectReady());
    EXPECT_TRUE(sprite->UpdateSceneObject()) << "new content goes to the object";

    // In use while the picture is handed to the other users; the end is taken by the item.
    Picture(live)->SetInUse(true);
    sprite->RefreshResourceState();
    EXPECT_EQ(sprite->GetResourceState(), 1);
    Picture(live)->SetInUse(false);
    EXPECT_TRUE(Picture(live)->IsInUse()) << "until the item takes the release";
    sprite->RefreshResourceState();
    EXPECT_EQ(sprite->GetResourceState(), 0);
}

TEST_F(ItemScene, LinkTargetIsBuiltFirst)
{
    C_TItem* target = Placed(kSceneCard, 1);
    C_TItem* link = Placed(kSceneCard + 1, 13);
    // The link needs its target's object to draw to. The test does not build the target itself, so
    // the object found afterwards comes from the link's build, even though no parents were asked
    // for.
    Longs(link, TPropertyId::PROPERTY_LINK_TARGET, {qint32(kSceneCard)});
    ASSERT_TRUE(link->CreateSceneObject(false, false));
    ASSERT_NE(target->GetSceneObject(), nullptr);
    auto* line = dynamic_cast<C_TSceneObjectLinkLine*>(link->GetSceneObject());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetTarget(), target->GetSceneObject());
}

TEST_F(ItemScene, ALongChainOfLinksIsBuiltAndLinkedWhole)
{
    // Each link line targets the next one, and the last closes the loop on the first; records
    // can make such a chain as long as they like, past what builds nested in their targets'
    // could hold on a small stack. A second chain ends on a card.
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed loop" : "ends on a card");
        constexpr int kLinks = C_TSmallStack::kDeepChain;
        // Items of the first round still exist in the second. The first chain uses kLinks ids from
        // the base, so starting 2 * kLinks higher keeps the two rounds apart.
        const quint32 base = closed ? kSceneCard : kSceneCard + 2 * kLinks;
        C_TItem* card = closed ? nullptr : Placed(base + kLinks, 1);
        QList<C_TItem*> links;
        for (int i = 0; i < kLinks; ++i) {
            C_TItem* link = Placed(base + quint32(i), 13);
            // Link i points at the next id, which is not made yet when this is set. The last link
            // points back at the first id in the closed round and at the card, base + kLinks, in
            // the other.
            Longs(link, TPropertyId::PROPERTY_LINK_TARGET,
                  {qint32(i + 1 < kLinks ? base + quint32(i) + 1 : closed ? base : base + kLinks)});
            links.append(link);
        }
        Log();

        // A build nests the builds of the targets up to 64 deep before it defers the rest: 170 KiB
        // under the sanitizers, so this stack is four times the others, and still holds no
        // recursion that follows the whole chain.
        bool built = false;
        // Run reports that the call was carried out on the small stack, not what it returned. The
        // result of the build comes back through the captured variable and is asserted separately.
        ASSERT_TRUE(C_TSmallStack::Run([&] { built = links.first()->CreateSceneObject(false, false); },
                                       4 * C_TSmallStack::kStackBytes));
        ASSERT_TRUE(built);
        // The mismatches are counted, so a broken chain gives one failure with a number and not a
        // message for every link.
        int wrong = 0;
        for (int i = 0; i < kLinks; ++i) {
            auto* line = dynamic_cast<C_TSceneObjectLinkLine*>(links[i]->GetSceneObject());
            C_TItem* target = i + 1 < kLinks ? links[i + 1] : closed ? links[0] : card;
            // A link whose target had not been built in time would be left without a target or
            // with a wrong one. The check therefore covers the whole chain, including the builds
            // that were put off.
            if (!line || !target->GetSceneObject() || line->GetTarget() != target->GetSceneObject()) ++wrong;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_TRUE(Log().isEmpty());
    }
}

TEST_F(ItemScene, ParentCyclesBuildNothingAndAttachNothingUnderItself)
{
    // Two records putting two layers under each other.
    C_TItem* a = Placed(kSceneCard, 10, kSceneCard + 1);
    C_TItem* b = Placed(kSceneCard + 1, 10, kSceneCard);
    Log();
    // With parents asked for, the build walks from a to b and back to a. It has to notice the
    // circle and stop, leaving both layers without an object.
    EXPECT_FALSE(a->CreateSceneObject(true, false));
    EXPECT_TRUE(TestSupport::AnyLineContains(Log(), "has no scene"));
    EXPECT_EQ(a->GetSceneObject(), nullptr);
    EXPECT_EQ(b->GetSceneObject(), nullptr);

    // A parent object below the item's own: the record's parent stays, nothing is attached.
    C_TItem* top = Placed(kSceneCard + 2, 10);
    C_TItem* below = Placed(kSceneCard + 3, 10, kSceneCard + 2);
    ASSERT_TRUE(top->CreateSceneObject(false, false));
    ASSERT_TRUE(below->CreateSceneObject(false, false));
    ASSERT_EQ(below->GetSceneObject()->GetParentObject(), top->GetSceneObject());
    Log();
    QByteArray record = top->SerializeFullRecord();
    // Bytes 23 to 26 of a full record hold the parent id, lowest byte first. For 3355446, which is
    // 0x333336, they become 36 33 33 00 in hex.
    for (int i = 0; i < 4; ++i) record[23 + i] = char(((kSceneCard + 3) >> (8 * i)) & 0xFF);
    // The record is accepted and the item keeps the parent id it brings, but the objects are not
    // linked: the top object would otherwise hang from its own child. Since the ids now form a
    // circle, the item counts as out of scene.
    ASSERT_TRUE(top->Deserialize(record));
    EXPECT_EQ(top->GetParentID(), kSceneCard + 3);
    EXPECT_TRUE(Log().contains("WARNING C_TItem::OnParentChanged() > item 3355445 not attached under item 3355446: "
                               "its scene object is the item's own or below it"));
    EXPECT_EQ(top->GetSceneObject()->GetParentObject(), nullptr);
    EXPECT_TRUE(top->IsOutOfScene());

    // And onto itself.
    record = below->SerializeFullRecord();
    // The same id as above, but written into the record of the item that owns it, so the item
    // becomes its own parent.
    for (int i = 0; i < 4; ++i) record[23 + i] = char(((kSceneCard + 3) >> (8 * i)) & 0xFF);
    ASSERT_TRUE(below->Deserialize(record));
    EXPECT_NE(below->GetSceneObject()->GetParentObject(), below->GetSceneObject());
}

TEST_F(ItemScene, ALongParentChainIsBuiltFromTheTop)
{
    // Records can chain layers to any length, each under the one before; long enough to
    // exhaust a small stack under a recursive build.
    constexpr int kLength = C_TSmallStack::kDeepChain;
    QList<C_TItem*> chain;
    // The first layer hangs from 50, which gives the scene, and the others from the id just before
    // their own. The last one therefore has the whole chain above it.
    for (int i = 0; i < kLength; ++i) chain.append(Placed(kSceneCard + quint32(i), 10, i == 0 ? 50 : kSceneCard + quint32(i) - 1));
    Log();

    bool built = false;
    // Starting from the last layer makes the build find its way up to the first. One nested call
    // for each parent would run out of this stack.
    ASSERT_TRUE(C_TSmallStack::Run([&] { built = chain.last()->CreateSceneObject(true, false); }));
    ASSERT_TRUE(built);
    EXPECT_TRUE(Log().isEmpty());
    ASSERT_NE(chain.first()->GetSceneObject(), nullptr);
    // The top of the chain hangs directly in the scene, so its object has no parent object; the
    // loop below starts at 1 for that reason.
    EXPECT_EQ(chain.first()->GetSceneObject()->GetParentObject(), nullptr);
    int wrong = 0;
    for (int i = 1; i < kLength; ++i) {
        C_TSceneObject* object = chain[i]->GetSceneObject();
        if (!object || object->GetScene() != Scene(0) || object->GetParentObject() != chain[i - 1]->GetSceneObject()) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(ItemScene, AParentLeftUnbuiltLeavesTheChildToTheSceneAbove)
{
    // A child under a parent under a grandparent in scene 3, all layers, built parents first.
    struct Row
    {
        const char* what;
        // Changes the middle item after the three are placed and before the child is built, so the
        // build meets the parent in that state.
        std::function<void(C_TItem* parent)> prepare;
        bool force;
        bool childBuilt;
        bool parentBuilt;
        bool grandBuilt;
        // The exact number of lines the build may log. The rows with 0 make sure that skipping or
        // forcing hidden items causes no warnings.
        int logLines;
    };
    const Row rows[] = {
        // the two errors of the parent, then the child's move to the grandparent
        {"parent without position", [](C_TItem* p) { p->DeleteProperty(1); }, false, true, false, true, 3},
        {"hidden parent", [](C_TItem* p) { p->SetFlag(C_TItem::FLAG_HIDE, true); }, false, false, false, false, 0},
        {"hidden parent, forced", [](C_TItem* p) { p->SetFlag(C_TItem::FLAG_HIDE, true); }, true, true, true, true, 0},
    };
    quint32 id = kSceneCard;
    for (const Row& row : rows) {
        C_TItem* grand = Placed(id, 10, 53);
        C_TItem* parent = Placed(id + 1, 10, id);
        C_TItem* child = Placed(id + 2, 10, id + 1);
        id += 3;
        row.prepare(parent);
        Log();
        // The return value is true in every row, including the one where a hidden parent keeps the
        // child and even the grandparent from being built.
        EXPECT_TRUE(child->CreateSceneObject(true, row.force)) << row.what;
        EXPECT_EQ(Log().size(), row.logLines) << row.what;
        EXPECT_EQ(grand->GetSceneObject() != nullptr, row.grandBuilt) << row.what;
        EXPECT_EQ(parent->GetSceneObject() != nullptr, row.parentBuilt) << row.what;
        ASSERT_EQ(child->GetSceneObject() != nullptr, row.childBuilt) << row.what;
        // Without an object there is nothing more to compare, and the checks below would read
        // through a null pointer.
        if (!row.childBuilt) continue;
        EXPECT_EQ(child->GetSceneObject()->GetScene(), Scene(3)) << row.what;
        // If the parent was left unbuilt, both sides are null: the child stands in scene 3 without
        // a parent object, although the grandparent has one.
        EXPECT_EQ(child->GetSceneObject()->GetParentObject(), parent->GetSceneObject()) << row.what;
        if (row.parentBuilt) {
            EXPECT_EQ(parent->GetSceneObject()->GetParentObject(), grand->GetSceneObject()) << row.what;
        }
    }
}

TEST_F(ItemScene, ASelfParentedItemHasNoScene)
{
    // Only a record can give an item its own id as parent.
    for (bool createParents : {true, false}) {
        const quint32 id = createParents ? kSceneCard : kSceneCard + 1;
        C_TItem* self = Placed(id, 10);
        ASSERT_TRUE(self->Deserialize(WithParent(self->SerializeFullRecord(), id)));
        ASSERT_EQ(self->GetParentID(), id);
        EXPECT_TRUE(self->IsOutOfScene());
        const int objects = Scene(0)->GetObjects().size();
        Log();
        EXPECT_FALSE(self->CreateSceneObject(createParents, false));
        EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TItem::NewSceneObject()  >  item  ID = ")
                                     + QString::number(id) + QStringLiteral(" has no scene")})
            << "createParents " << createParents;
        EXPECT_EQ(self->GetSceneObject(), nullptr);
        // Compared without carrying out pending deletions first, so not even a discarded object
        // may have entered the scene.
        EXPECT_EQ(Scene(0)->GetObjects().size(), objects);
    }
}

namespace {
// The scene object's switches that follow one flag each, read as "the flag is set".
struct FlagSwitch
{
    const char* what;
    quint16 bit;
    // Written so that true means the flag is set. The object's visibility and its scaling of
    // children work the other way round, so those two entries are negated; that lets the tests
    // treat all rows alike.
    std::function<bool(C_TSceneObject*)> on;
};
QList<FlagSwitch> FlagSwitches()
{
    return {
        {"focus", C_TItem::FLAG_FOCUS, [](C_TSceneObject* o) { return o->m_focus; }},
        {"move", C_TItem::FLAG_MOVE, [](C_TSceneObject* o) { return o->m_move; }},
        {"container", C_TItem::FLAG_CONTAINER, [](C_TSceneObject* o) { return o->m_container; }},
        {"hide", C_TItem::FLAG_HIDE, [](C_TSceneObject* o) { return !o->IsVisible(); }},
        {"release on top", C_TItem::FLAG_RELEASE_ON_TOP, [](C_TSceneObject* o) { return o->m_releaseOnTop; }},
        {"linkable", C_TItem::FLAG_LINKABLE, [](C_TSceneObject* o) { return o->m_linkable; }},
        {"no scale render", C_TItem::FLAG_NO_SCALE_RENDER, [](C_TSceneObject* o) { return o->IsScreenFixed(); }},
        {"private zone", C_TItem::FLAG_PRIVATE_ZONE, [](C_TSceneObject* o) { return o->IsPrivateZone(); }},
        {"keep ownership", C_TItem::FLAG_KEEP_OWNERSHIP, [](C_TSceneObject* o) { return o->m_keepOwnership; }},
        {"shadow", C_TItem::FLAG_SHADOW, [](C_TSceneObject* o) { return o->GetSprite()->GetShadow(); }},
        {"no rotate render", C_TItem::FLAG_NO_ROTATE_RENDER, [](C_TSceneObject* o) { return o->m_noRotateRender; }},
        {"hiding zone", C_TItem::FLAG_HIDING_ZONE, [](C_TSceneObject* o) { return o->IsHidingZone(); }},
        {"no scale children", C_TItem::FLAG_NO_SCALE_CHILDREN, [](C_TSceneObject* o) { return !o->m_scalesChildren; }},
    };
}
}  // namespace

TEST_F(ItemScene, EachFlagDrivesItsOwnSwitch)
{
    const QList<FlagSwitch> switches = FlagSwitches();
    quint32 id = kSceneCard;
    for (const FlagSwitch& row : switches) {
        C_TItem* sprite = Placed(id++, 1);
        ASSERT_TRUE(sprite->CreateSceneObject(false, false)) << row.what;
        C_TSceneObject* o = sprite->GetSceneObject();
        // The shadow switch is read from the sprite, so the predicates must not run on an object
        // without one.
        ASSERT_NE(o->GetSprite(), nullptr);
        for (const FlagSwitch& other : switches) EXPECT_FALSE(other.on(o)) << other.what << " before any flag";
        // Set after the build, then cleared: only its own switch follows.
        ASSERT_TRUE(sprite->SetFlag(row.bit, true)) << row.what;
        // Reads the whole table after a single flag, so a flag that also moved another switch
        // would be caught, not just one that failed to move its own.
        for (const FlagSwitch& other : switches)
            EXPECT_EQ(other.on(o), other.bit == row.bit) << "flag " << row.what << ", switch " << other.what;
        ASSERT_TRUE(sprite->SetFlag(row.bit, false)) << row.what;
        for (const FlagSwitch& other : switches)
            EXPECT_FALSE(other.on(o)) << "flag " << row.what << " cleared, switch " << other.what;
    }

    // Set before the build; and brought by a record.
    C_TItem* flagged = Placed(id++, 1);
    C_TItem* remote = Placed(id++, 1);
    ASSERT_TRUE(remote->CreateSceneObject(false, false));
    // Not hidden, so that it is built; no private zone, which would keep its shadow off.
    auto setBefore = [](quint16 bit) { return bit != C_TItem::FLAG_HIDE && bit != C_TItem::FLAG_PRIVATE_ZONE; };
    for (const FlagSwitch& row : switches)
        if (setBefore(row.bit)) flagged->SetFlag(row.bit, true);
    ASSERT_TRUE(flagged->CreateSceneObject(false, false));
    QByteArray record = flagged->SerializeFullRecord();
    // Bytes 1 to 4 hold the item's own id, lowest byte first. Writing the other id there turns the
    // flagged item's record into one for the remote item.
    for (int i = 0; i < 4; ++i) record[1 + i] = char((remote->GetID() >> (8 * i)) & 0xFF);
    ASSERT_TRUE(remote->Deserialize(record));
    // One item had its flags before the build, the other gets them through a record when its
    // object already exists. Both must end with the same switches, and the two flags left out must
    // read as not set.
    for (C_TItem* item : {flagged, remote})
        for (const FlagSwitch& row : switches)
            EXPECT_EQ(row.on(item->GetSceneObject()), setBefore(row.bit))
                << "item " << item->GetID() << ", switch " << row.what;
}

TEST_F(ItemScene, PrivateZonesCastNoShadow)
{
    C_TItem* sprite = Placed(kSceneCard, 1);
    ASSERT_TRUE(sprite->CreateSceneObject(false, false));
    C_TItemSprite* drawn = sprite->GetSceneObject()->GetSprite();
    // The order of the flags matters. A shadow asked for while the item is a private zone is held
    // back, and leaving the zone applies it. Becoming a private zone later does not take away a
    // shadow that is already on.
    ASSERT_TRUE(sprite->SetFlag(C_TItem::FLAG_PRIVATE_ZONE, true));
    ASSERT_TRUE(sprite->SetFlag(C_TItem::FLAG_SHADOW, true));
    EXPECT_FALSE(drawn->GetShadow());
    ASSERT_TRUE(sprite->SetFlag(C_TItem::FLAG_PRIVATE_ZONE, false));
    EXPECT_TRUE(drawn->GetShadow()) << "no longer a private zone";
    ASSERT_TRUE(sprite->SetFlag(C_TItem::FLAG_PRIVATE_ZONE, true));
    EXPECT_TRUE(drawn->GetShadow()) << "a private zone leaves the switch as it was";
}

TEST_F(ItemScene, NoScaleRenderDocksADockedObjectAgain)
{
    C_TItem* docked = Placed(kSceneCard, 1);
    // Property 2 is the docking place. A docked object gets its position from there and not from
    // property 1, so the test reads where it stands after the build.
    Longs(docked, 2, {C_TSceneObject::DK_TopLeft});
    C_TItem* free = Placed(kSceneCard + 1, 1);
    ASSERT_TRUE(docked->CreateSceneObject(false, false));
    ASSERT_TRUE(free->CreateSceneObject(false, false));
    C_TSceneObject* o = docked->GetSceneObject();
    ASSERT_EQ(o->GetDock(), int(C_TSceneObject::DK_TopLeft));
    const QPointF dockedAt = o->GetPos();
    const QPointF away = dockedAt + QPointF(300, 200);
    // Each step starts away from the docked place; a re-dock brings the object back.
    const struct
    {
        quint16 bit;
        bool on;
        bool redocks;
    } steps[] = {
        {C_TItem::FLAG_NO_SCALE_RENDER, true, true},
        {C_TItem::FLAG_MOVE, true, false},  // another flag: no-scale-render unchanged
        {C_TItem::FLAG_NO_SCALE_RENDER, true, false},  // already set
        {C_TItem::FLAG_NO_SCALE_RENDER, false, true},
    };
    for (const auto& step : steps) {
        // Moving the object by hand leaves its dock setting alone. It is therefore away from its
        // place but still docked, and only a new docking brings it back.
        o->MoveTo(away.x(), away.y());
        ASSERT_TRUE(docked->SetFlag(step.bit, step.on));
        // Docking again depends on a change of the flag, in either direction. Setting it a second
        // time succeeds as a call but leaves the object where it was moved.
        EXPECT_EQ(o->GetPos(), step.redocks ? dockedAt : away) << "bit " << step.bit << " " << step.on;
        EXPECT_EQ(o->GetDock(), int(C_TSceneObject::DK_TopLeft));
    }
    C_TSceneObject* other = free->GetSceneObject();
    const QPointF freeAt = other->GetPos();
    ASSERT_TRUE(free->SetFlag(C_TItem::FLAG_NO_SCALE_RENDER, true));
    EXPECT_TRUE(other->IsScreenFixed());
    EXPECT_EQ(other->GetPos(), freeAt) << "not docked";
}

TEST_F(ItemScene, HandLayoutAndIsoFromTheFlagsWhenBuilt)
{
    const struct
    {
        bool hand;
        // The four rows cover each combination, to show that the two flags do not influence each
        // other. They are set before the build because the object takes them over while it is
        // made.
        bool iso;
    } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    quint32 id = kSceneCard;
    for (const auto& row : rows) {
        C_TItem* sprite = Placed(id++, 1);
        if (row.hand) sprite->SetFlag(C_TItem::FLAG_HAND_LAYOUT, true);
        if (row.iso) sprite->SetFlag(C_TItem::FLAG_3D_ISO, true);
        ASSERT_TRUE(sprite->CreateSceneObject(false, false));
        C_TSceneObject* o = sprite->GetSceneObject();
        EXPECT_EQ(o->IsHandLayout(), row.hand) << row.hand << row.iso;
        EXPECT_EQ(o->Is3DIso(), row.iso) << row.hand << row.iso;
        ASSERT_NE(o->GetSprite(), nullptr);
        // The iso flag also reaches the sprite, which is then ordered by its y on the screen. Hand
        // layout alone must not switch this on.
        EXPECT_EQ(o->GetSprite()->IsOrderByScreenY(), row.iso) << row.hand << row.iso;
    }
}

TEST_F(ItemScene, DeletionAndDestructionLeaveTheScene)
{
    C_TItem* layer = Placed(kSceneCard, 10);
    C_TItem* card = Placed(kSceneCard + 1, 1, kSceneCard);
    ASSERT_TRUE(card->CreateSceneObject(true, false));
    C_TSceneObject* layerObject = layer->GetSceneObject();
    C_TSceneObject* cardObject = card->GetSceneObject();
    ASSERT_NE(layerObject, nullptr);
    ASSERT_EQ(cardObject->GetParentObject(), layerObject);
    // Taken now, because after the deletion the layer item no longer has an object to ask for its
    // scene.
    C_TScene* scene = layerObject->GetScene();
    // The item lets go of its object at once, but the object itself is only marked. Both objects
    // can still be read until the scene carries out its pending deletions.
    layer->DeleteSceneObject();
    EXPECT_EQ(layer->GetSceneObject(), nullptr);
    // What hangs from the object goes with it, before it.
    EXPECT_TRUE(cardObject->IsPendingDeletion());
    EXPECT_TRUE(layerObject->IsPendingDeletion());
    const QList<C_TSceneObject*>& pending = scene->GetPendingObjects();
    ASSERT_TRUE(pending.contains(cardObject));
    ASSERT_TRUE(pending.contains(layerObject));
    EXPECT_LT(pending.indexOf(cardObject), pending.indexOf(layerObject));
    // From here on the object pointers are dangling. The check below only compares the address
    // with those in the list and does not read the object.
    scene->DeletePendingObjects();
    EXPECT_FALSE(scene->GetObjects().contains(layerObject));
    EXPECT_TRUE(scene->GetPendingObjects().isEmpty());

    // Leaving the manager: the object fades out on its own, no longer tied to the item.
    C_TItem* other = Placed(kSceneCard + 2, 1);
    ASSERT_TRUE(other->CreateSceneObject(false, false));
    C_TSceneObject* otherObject = other->GetSceneObject();
    // The removed item can still be read afterwards, since it is only destroyed by
    // DeletePendingItems further down.
    m_manager->RemoveItem(kSceneCard + 2);
    EXPECT_EQ(other->GetSceneObject(), nullptr);
    EXPECT_EQ(otherObject->GetItem(), nullptr);
    // A negative fade speed means fading out. Until that is done the object belongs to the scene
    // alone and must manage without its item.
    EXPECT_LT(otherObject->GetFadeSpeed(), 0);
    EXPECT_TRUE(otherObject->GetScene()->GetObjects().contains(otherObject)) << "it stays while it fades";
    m_manager->DeletePendingItems();

    // Destroyed while still in the manager: the object no longer points at it.
    C_TItem* last = Placed(kSceneCard + 3, 1);
    ASSERT_TRUE(last->CreateSceneObject(false, false));
    C_TSceneObject* lastObject = last->GetSceneObject();
    // Clearing destroys the item, so the item pointer must not be used after this line. The object
    // outlives it in the scene, and a pointer back to the item would be left dangling.
    m_manager->Clear();
    EXPECT_EQ(lastObject->GetItem(), nullptr);
}
