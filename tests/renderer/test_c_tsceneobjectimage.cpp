// Image objects in the real view: the 3-D iso face turned to the camera, the private face,
// and the full picture that a hidden object gives back and loads again.
#include "c_trendererworld.h"

#include "../items/c_tlocalidentity.h"

#include "c_tcamera.h"
#include "c_titembitmapsprite.h"
#include "c_tproperty.h"
#include "c_tsceneobjectimage.h"
#include "i_tproperty.h"
#include "tpropertyfill.h"
#include "tresourcetestfiles.h"

#include <QTemporaryDir>

#include <cmath>
#include <limits>

namespace {
using TPropertyFill::Floats;
using TPropertyFill::Longs;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class SceneObjectImage : public C_TRendererWorld
{
protected:
    // An image object without item in the test scene, 64 x 64, with its sprite.
    C_TSceneObjectImage* Image(quint32 picture)
    {
        auto* object = new C_TSceneObjectImage(Scene(), nullptr);
        EXPECT_TRUE(object->Init(Texture(picture), Mask(picture), 64, 64));
        return object;
    }
    // A Sprite item over a picture under a parent item, 100 x 100 at (0, 0), with its
    // private picture when given; flags set before it is built.
    C_TItem* SpriteItem(quint32 id, quint32 parent, quint32 picture, quint32 privatePicture = 0, quint16 flag = 0)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeSprite);
        item->SetParentID(parent);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
        Floats(item, I_TProperty::PROPERTY_SIZE_VALUE, {100, 100});
        Longs(item, I_TProperty::PROPERTY_RESSOURCE_VALUE, {qint32(picture)});
        if (privatePicture) Longs(item, I_TProperty::PROPERTY_RESSOURCE_PRIVATE_VALUE, {qint32(privatePicture)});
        if (flag) item->SetFlag(flag, true);
        EXPECT_TRUE(item->CreateSceneObject(false, flag == C_TItem::FLAG_HIDE));
        EXPECT_NE(dynamic_cast<C_TSceneObjectImage*>(item->GetSceneObject()), nullptr);
        return item;
    }
    static C_TSceneObjectImage* ImageOf(C_TItem* item) { return dynamic_cast<C_TSceneObjectImage*>(item->GetSceneObject()); }
    static C_TItemBitmapSprite* SpriteOf(C_TItem* item) { return ImageOf(item)->GetBitmapSprite(); }
    C_TItem* Layer(quint32 id, quint32 parent, quint16 flag)
    {
        C_TItem* item = MakeItem(id, C_TItem::TypeLayer);
        Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
        item->SetParentID(parent);
        item->SetFlag(flag, true);
        EXPECT_TRUE(item->CreateSceneObject(false, false));
        return item;
    }
    static quint32 Scene15() { return C_TItem::ItemSceneFirst + kTestScene; }
};

// Under the camera's angle and its parent's, a 3-D iso image stays upright on screen and
// shows the direction image of the angle it makes with the camera: e = (d - angle + 22.5)
// mod 360 with d = -(camera angle) - (parent angle), index i while 45 i <= e < 45 (i + 1).
TEST_F(SceneObjectImage, ThreeDIsoObjectsTurnTheirFaceToTheCamera)
{
    C_TSceneObjectImage* image = Image(Picture(Solid(64, 64, Qt::white)));
    C_TItemBitmapSprite* sprite = image->GetBitmapSprite();
    QList<C_TTexture*> faces;
    for (int i = 0; i < C_TItemBitmapSprite::kIndexedSlots; ++i) {
        faces << Texture(Picture(Solid(8, 8, QColor(i * 30, 0, 0))));
        sprite->SetIndexedImage(faces.last(), nullptr, 0, 0, 8, 8, i);
    }
    image->Set3DIso(true);
    C_TCamera* camera = Scene()->GetCamera();
    ASSERT_NE(camera, nullptr);
    auto* parent = new C_TSceneObject(Scene(), nullptr);
    parent->CreateDummySprite(10, 10);

    const struct
    {
        double camera;
        double angle;
        bool underParent;  // the parent turned by 30
        double spriteAngle;
        int index;
    } cases[] = {
        {-90, 0, false, 90, 2},     // e = 112.5
        {0, 0, false, 0, 0},        // 22.5
        {0, 22, false, 0, 0},       // 0.5
        {0, 23, false, 0, 7},       // -0.5 + 360
        {0, 45, false, 0, 7},       // 337.5
        {90, 0, false, -90, 6},     // 292.5
        {-90, -720, false, 90, 2},  // 832.5 mod 360
        {0, 0, true, -30, 7},       // 352.5
        {-90, 0, true, 60, 1},      // 82.5
        {-90, kNaN, false, 90, 1},  // not a number: the index stays
        {0, 1e30, false, 0, -1},    // a peer's huge angle: some index, and no trap
    };
    int last = sprite->GetImageIndex();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "camera " << c.camera << ", angle " << c.angle << (c.underParent ? ", parent" : ""));
        ASSERT_TRUE(camera->SetAngle(c.camera) || camera->GetAngle() == c.camera);
        ASSERT_EQ(camera->GetAngle(), c.camera);
        image->SetParentObject(c.underParent ? parent : nullptr, true);
        parent->SetAngleValue(30);
        image->SetAngleValue(c.angle);
        EXPECT_TRUE(image->UpdateVisibility());
        EXPECT_DOUBLE_EQ(sprite->GetAngle(), c.spriteAngle);
        if (c.index >= 0) {
            EXPECT_EQ(sprite->GetImageIndex(), c.index);
        }
        EXPECT_GE(sprite->GetImageIndex(), 0);
        EXPECT_LT(sprite->GetImageIndex(), C_TItemBitmapSprite::kIndexedSlots);
        EXPECT_EQ(sprite->GetDisplayedPixmap(), faces.at(sprite->GetImageIndex()));
        if (std::isnan(c.angle)) {
            EXPECT_EQ(sprite->GetImageIndex(), last);
        }
        last = sprite->GetImageIndex();
        FullStep();
    }

    // A direction without its image keeps the one shown; a plain image is not turned.
    C_TSceneObjectImage* two = Image(Picture(Solid(64, 64, Qt::white)));
    two->GetBitmapSprite()->SetIndexedImage(faces.at(0), nullptr, 0, 0, 8, 8, 0);
    two->GetBitmapSprite()->SetIndexedImage(faces.at(1), nullptr, 0, 0, 8, 8, 1);
    two->Set3DIso(true);
    camera->SetAngle(0);
    two->UpdateVisibility();
    ASSERT_EQ(two->GetBitmapSprite()->GetImageIndex(), 0);
    camera->SetAngle(-90);
    two->UpdateVisibility();
    EXPECT_EQ(two->GetBitmapSprite()->GetImageIndex(), 0);
    C_TSceneObjectImage* flat = Image(Picture(Solid(64, 64, Qt::white)));
    flat->SetAngleValue(10);
    flat->UpdateVisibility();
    EXPECT_EQ(flat->GetBitmapSprite()->GetAngle(), 10);
}

// Turned to the camera once, a resting 3-D iso object settles like any other: its frames
// leave nothing to repaint.
TEST_F(SceneObjectImage, AThreeDIsoObjectAtRestLeavesNothingToRepaint)
{
    C_TSceneObjectImage* image = Image(Picture(Solid(64, 64, Qt::white)));
    C_TItemBitmapSprite* sprite = image->GetBitmapSprite();
    sprite->SetIndexedImage(Texture(Picture(Solid(8, 8, Qt::red))), nullptr, 0, 0, 8, 8, 2);
    image->Set3DIso(true);
    image->SetAngleValue(10);
    ASSERT_TRUE(Scene()->GetCamera()->SetAngle(-90) || Scene()->GetCamera()->GetAngle() == -90);
    Steps(3);
    ASSERT_EQ(sprite->GetAngle(), 90);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Step();
        EXPECT_TRUE(Widget()->GetDirtyRegion().isEmpty());
        EXPECT_TRUE(image->UpdateVisibility());
        EXPECT_FALSE(sprite->IsGeometryDirty());
    }
    // Its parent turning turns it back upright.
    auto* parent = new C_TSceneObject(Scene(), nullptr);
    parent->CreateDummySprite(10, 10);
    image->SetParentObject(parent, true);
    parent->SetAngleValue(30);
    image->SetAngleValue(10);
    Step();
    EXPECT_EQ(sprite->GetAngle(), 60);
}

// Built by the item: the direction images are the pictures of property 5; another user's
// angle that is not a number leaves the shown direction as it was, frame after frame.
TEST_F(SceneObjectImage, AnItemsDirectionImagesSurviveAPeersBadAngle)
{
    QList<qint32> pictures;
    for (int i = 0; i < C_TItemBitmapSprite::kIndexedSlots; ++i) pictures << qint32(Picture(Solid(8, 8, QColor(0, i * 30, 0))));
    C_TItem* item = MakeItem(C_TItem::ItemUserDefined + 10, C_TItem::TypeSprite);
    item->SetParentID(Scene15());
    Floats(item, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
    Longs(item, I_TProperty::PROPERTY_RESSOURCE_VALUE, pictures);
    item->SetFlag(C_TItem::FLAG_3D_ISO, true);
    ASSERT_TRUE(Scene()->GetCamera()->SetAngle(-90) || Scene()->GetCamera()->GetAngle() == -90);
    ASSERT_TRUE(item->CreateSceneObject(false, false));
    C_TItemBitmapSprite* sprite = SpriteOf(item);
    ASSERT_NE(sprite, nullptr);
    FullStep();
    ASSERT_EQ(sprite->GetImageIndex(), 2);
    EXPECT_EQ(sprite->GetDisplayedPixmap(), Texture(quint32(pictures.at(2))));

    const float kBad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f};
    C_TItem remote(m_manager, C_TItem::ItemUserDefined + 11);
    C_TProperty* theirs = Floats(&remote, I_TProperty::PROPERTY_POSITION_VALUE, {0, 0, 0, 0});
    for (float angle : kBad) {
        SCOPED_TRACE(angle);
        theirs->SetDouble(3, angle, true);
        item->SetData(I_TProperty::PROPERTY_POSITION_VALUE, remote.GetData(I_TProperty::PROPERTY_POSITION_VALUE));
        for (int i = 0; i < 4; ++i) FullStep();
        if (std::isnan(angle) || std::isinf(angle)) {
            EXPECT_EQ(sprite->GetImageIndex(), 2);
            EXPECT_FALSE(std::isfinite(ImageOf(item)->GetAngle())) << "the object took the peer's angle";
        }
        EXPECT_GE(sprite->GetImageIndex(), 0);
        EXPECT_LT(sprite->GetImageIndex(), C_TItemBitmapSprite::kIndexedSlots);
        EXPECT_DOUBLE_EQ(sprite->GetAngle(), 90);
    }
}

// An image under another user's private zone shows its private picture here; in the zone of
// this client's own user the main picture stays.
TEST_F(SceneObjectImage, OtherUsersSeeThePrivateFace)
{
    const quint32 face = Picture(Solid(32, 32, Qt::red));
    const quint32 back = Picture(Solid(32, 32, Qt::blue));
    constexpr quint64 kMe = 500;
    constexpr quint64 kOther = 77;
    C_TLocalIdentity me(kMe, 3);
    C_TItem* theirs = Layer(C_TItem::ItemUserDefined + 20, Scene15(), C_TItem::FLAG_PRIVATE_ZONE);
    theirs->TryAcquire(kOther);
    C_TItem* mine = Layer(C_TItem::ItemUserDefined + 21, Scene15(), C_TItem::FLAG_PRIVATE_ZONE);
    mine->TryAcquire(kMe);
    C_TItem* card = SpriteItem(C_TItem::ItemUserDefined + 22, Scene15(), face, back);
    C_TItemBitmapSprite* sprite = SpriteOf(card);
    Step();
    ASSERT_EQ(sprite->GetDisplayedPixmap(), Texture(face));

    ASSERT_TRUE(card->SetParentID(theirs->GetID()));
    Steps(2);
    EXPECT_TRUE(ImageOf(card)->GetZone());
    EXPECT_TRUE(sprite->IsPrivateShown());
    EXPECT_EQ(sprite->GetDisplayedPixmap(), Texture(back));

    // The owner's client: the same card in its own user's zone.
    C_TItem* own = SpriteItem(C_TItem::ItemUserDefined + 23, Scene15(), face, back);
    ASSERT_TRUE(own->SetParentID(mine->GetID()));
    Steps(2);
    EXPECT_FALSE(ImageOf(own)->GetZone());
    EXPECT_FALSE(SpriteOf(own)->IsPrivateShown());
    EXPECT_EQ(SpriteOf(own)->GetDisplayedPixmap(), Texture(face));

    // The face follows the zone at once too.
    ImageOf(own)->SetZone(true);
    EXPECT_EQ(SpriteOf(own)->GetDisplayedPixmap(), Texture(back));
    ImageOf(own)->SetZone(false);
    EXPECT_EQ(SpriteOf(own)->GetDisplayedPixmap(), Texture(face));
}

// A full picture of this user's that becomes hidden leaves the sprite, and under memory
// pressure the resource too; shown again, the item loads it back. Showing marks it seen, and
// the textures balance once the table is reset.
TEST_F(SceneObjectImage, HiddenFullPicturesGiveTheirTextureBack)
{
    C_TLocalIdentity me(5, 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString png = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(ResourceTestFiles::Save(ResourceTestFiles::Filled(32, 32, Qt::red), png, "PNG"));
    const quint32 id = m_resources->CreateResource(C_TResource::TBitmap, C_TResource::TLocal, png, QString(), true, false, 1, 0);
    ASSERT_TRUE(m_resources->IsLocalImage(id));
    auto* picture = dynamic_cast<C_TResourceImage*>(m_resources->GetResource(id));
    ASSERT_NE(picture, nullptr);
    ASSERT_FALSE(picture->IsPreview());
    ASSERT_FALSE(picture->IsSeen());
    // Nobody else asks for it, so the memory check may free it.
    picture->SetInUse(false);
    picture->TakeRelease();

    // Built hidden: nothing is seen yet.
    C_TItem* item = SpriteItem(C_TItem::ItemUserDefined + 30, Scene15(), id, 0, C_TItem::FLAG_HIDE);
    C_TSceneObjectImage* image = ImageOf(item);
    C_TItemBitmapSprite* sprite = image->GetBitmapSprite();
    EXPECT_FALSE(image->IsVisible());
    EXPECT_FALSE(picture->IsSeen());
    Step();
    EXPECT_FALSE(sprite->IsShown());

    image->SetVisible(true);
    EXPECT_TRUE(picture->IsSeen());
    Step();
    ASSERT_TRUE(sprite->IsShown());
    ASSERT_NE(picture->GetTexture(), nullptr);
    EXPECT_EQ(sprite->GetImage(), picture->GetTexture());

    // Hiding waits for the next visibility pass.
    image->SetVisible(false);
    EXPECT_TRUE(sprite->IsShown());
    EXPECT_TRUE(sprite->IsChanging());
    Step();
    EXPECT_FALSE(sprite->IsShown());
    EXPECT_EQ(sprite->GetImage(), nullptr);
    EXPECT_NE(picture->GetTexture(), nullptr) << "without memory pressure the resource keeps it";
    EXPECT_EQ(picture->GetTexture()->GetRefCount(), 1);

    image->SetVisible(true);
    Step();
    EXPECT_NE(sprite->GetImage(), nullptr);
    EXPECT_EQ(sprite->GetImage(), picture->GetTexture());

    m_main->SetHighMemoryMode(true);
    ASSERT_TRUE(m_main->IsHighMemoryMode());
    image->SetVisible(false);
    Step();
    EXPECT_EQ(sprite->GetImage(), nullptr);
    EXPECT_EQ(picture->GetTexture(), nullptr) << "freed by UnloadTexture";
    m_resources->ProcessPendingItems(true);

    image->SetVisible(true);
    FullStep();
    ASSERT_NE(sprite->GetImage(), nullptr) << "loaded again from its file";
    EXPECT_EQ(sprite->GetImage(), picture->GetTexture());
    EXPECT_TRUE(IsRgb(Grab(), kWidth / 2, kHeight / 2, Qt::red));

    m_main->Reset();
    m_resources->ProcessPendingItems(true);
    EXPECT_EQ(Alive(QStringLiteral("C_TTexture")), 0);
    EXPECT_EQ(Alive(QStringLiteral("C_TBitMask")), 0);
    EXPECT_EQ(Alive(QStringLiteral("C_TItemSprite")), 0);
}

// Pictures that are not this user's shared files keep their texture while hidden: a named
// local picture, and a stream.
TEST_F(SceneObjectImage, OtherPicturesKeepTheirTextureWhileHidden)
{
    m_main->SetHighMemoryMode(true);
    const quint32 named = Picture(Solid(16, 16, Qt::green));
    ASSERT_FALSE(m_resources->IsLocalImage(named));
    C_TItem* item = SpriteItem(C_TItem::ItemUserDefined + 40, Scene15(), named);
    C_TItemBitmapSprite* sprite = SpriteOf(item);
    Step();
    ASSERT_TRUE(sprite->IsShown());
    ImageOf(item)->SetVisible(false);
    Step();
    EXPECT_FALSE(sprite->IsShown());
    EXPECT_EQ(sprite->GetImage(), Texture(named));
    EXPECT_NE(ImageResource(named)->GetTexture(), nullptr);

    // Without an item nothing is looked up.
    C_TSceneObjectImage* loose = Image(named);
    Step();
    loose->SetVisible(false);
    Step();
    EXPECT_EQ(loose->GetBitmapSprite()->GetImage(), Texture(named));
}
}  // namespace
