// Scene objects in the real view: placed, anchored, drawn and fed bad item values.
#include "c_trendererworld.h"

#include "../items/c_tlocalidentity.h"

#include "c_tbitmask.h"
#include "c_tcalltracerecorder.h"
#include "i_tproperty.h"
#include "c_titembitmapsprite.h"
#include "c_titembitmapsprite9.h"
#include "c_titembitmapstreamsprite.h"
#include "c_titemtextsprite.h"
#include "c_troom.h"
#include "c_tsynchcommonmanager.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectimage.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjectstabiline.h"
#include "c_tsceneobjectstreamimage.h"
#include "c_tsceneobjecttext.h"
#include "tloglevellines.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {
using Object = C_TSceneObject;

class SceneObjectWorld : public C_TRendererWorld
{
protected:
    // A plain object with a dummy sprite of its size, shown in the test scene.
    Object* Box(double w, double h, double x, double y, C_TItem* item = nullptr)
    {
        Object* o = new Object(Scene(), item);
        o->CreateDummySprite(int(w), int(h));
        o->SetSize(w, h);
        o->MoveTo(x, y);
        o->UpdateVisibility();
        return o;
    }
};

// The sprite goes to the anchor point on the target's side, and stays on screen.
TEST_F(SceneObjectWorld, AnchoredObjectsFollowTheirTargetOnScreen)
{
    Object* target = Box(100, 100, 0, 0);
    C_TItem* item = MakeItem(C_TItem::ItemUserDefined + 10);
    Object* anchored = Box(20, 20, 0, 0, item);
    Step();
    anchored->SetAnchor(target, 0, 0, Object::DK_Top, false, false);
    EXPECT_EQ(anchored->GetSprite()->GetX(), 0);
    EXPECT_EQ(anchored->GetSprite()->GetY(), -50);
    EXPECT_EQ(anchored->GetPos(), QPointF(0, 0)) << "the object stays; its sprite moves";

    // Near the top the sprite keeps one and a half heights below the edge.
    target->MoveTo(0, -290);
    target->UpdateVisibility();
    Step();
    anchored->SetAnchor(target, 0, 0, Object::DK_Top, false, false);
    EXPECT_EQ(anchored->GetSprite()->GetY(), -270);

    // Off screen, the item is hidden instead.
    target->MoveTo(0, 2000);
    target->UpdateVisibility();
    Step();
    ASSERT_TRUE(target->GetSprite()->IsOffScreen(4));
    anchored->SetAnchor(target, 0, 0, Object::DK_Top, false, false);
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_HIDE));
}

TEST_F(SceneObjectWorld, AnchorSidesAndOffsets)
{
    const struct
    {
        int side;
        QPointF at;
    } cases[] = {
        {Object::DK_Bottom, QPointF(5, 57)},       {Object::DK_Left, QPointF(-45, 7)},
        {Object::DK_Right, QPointF(55, 7)},        {Object::DK_TopLeft, QPointF(-45, -43)},
        {Object::DK_BottomRight, QPointF(55, 57)}, {Object::DK_Center, QPointF(5, 7)},
        {0, QPointF(5, 7)},
    };
    Object* target = Box(100, 100, 0, 0);
    Object* anchored = Box(10, 10, 0, 0);
    Step();
    for (const auto& c : cases) {
        anchored->SetAnchor(target, 5, 7, c.side, false, false);
        EXPECT_EQ(QPointF(anchored->GetSprite()->GetX(), anchored->GetSprite()->GetY()), c.at) << c.side;
    }
}

// Docked to the screen: the scene's screen-to-scene transform gives the edges.
TEST_F(SceneObjectWorld, DockedToTheScreenEdges)
{
    const struct
    {
        int code;
        QPointF at;
    } cases[] = {
        {Object::DK_TopLeft, QPointF(-400 + 25.5 + 4, -300 + 10.5 + 2)},
        {Object::DK_BottomRight, QPointF(400 - 25.5 + 10, 300 - 10.5 + 6)},
        {Object::DK_Center, QPointF(-25.5, -10.5)},
    };
    for (const auto& c : cases) {
        Object* o = Box(50, 20, 0, 0);
        o->SetMarginRect(4, 10, 2, 6);
        o->SetDock(c.code);
        EXPECT_EQ(o->GetPos(), c.at) << c.code;
    }
}

TEST_F(SceneObjectWorld, ImageObjectsMakeTheirSpriteOnce)
{
    const quint32 red = Picture(Solid(40, 20, QColor(255, 0, 0)));
    C_TTexture* texture = Texture(red);
    C_TBitMask* mask = Mask(red);
    ASSERT_NE(texture, nullptr);
    const int uses = texture->GetRefCount();

    TestLogLines::TakeLevelAndText();
    auto* plain = new C_TSceneObjectImage(Scene(), nullptr);
    EXPECT_FALSE(plain->SetImage(texture, mask, 40, 20));
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        QStringLiteral("ERROR C_TSceneObjectImage::SetImage() no sprite define, unkown format")));
    EXPECT_FALSE(plain->Init(nullptr, nullptr, 40, 20)) << "no texture";
    EXPECT_EQ(plain->GetSprite(), nullptr);
    plain->MoveTo(30, 40);
    ASSERT_TRUE(plain->Init(texture, mask, 40, 20));
    EXPECT_FALSE(plain->Init(texture, mask, 40, 20)) << "a second sprite";
    C_TItemBitmapSprite* sprite = plain->GetBitmapSprite();
    EXPECT_EQ(sprite->GetImage(), texture);
    EXPECT_EQ(texture->GetRefCount(), uses + 1);
    EXPECT_EQ(sprite->GetSource(), QRectF(0, 0, 40, 20));
    EXPECT_EQ(QPointF(sprite->GetX(), sprite->GetY()), QPointF(30, 40));
    EXPECT_EQ(sprite->GetWidth(), 40);
    EXPECT_EQ(plain->GetSourceWidth(), 40);
    EXPECT_TRUE(Scene()->GetDrawList()->GetSprites().contains(sprite));
    plain->SetOrigin(3, 4);
    EXPECT_EQ(QPointF(sprite->GetAnchorX(), sprite->GetAnchorY()), QPointF(3, 4));
    plain->SetTileMode(true);
    EXPECT_TRUE(sprite->IsTileMode());

    // A new picture: the size stays unless the object adjusts to its bitmap.
    const quint32 blue = Picture(Solid(80, 60, QColor(0, 0, 255)));
    plain->SetImage(Texture(blue), Mask(blue), 80, 60);
    EXPECT_EQ(sprite->GetImage(), Texture(blue));
    EXPECT_EQ(texture->GetRefCount(), uses) << "the old picture's use given back";
    EXPECT_EQ(plain->GetWidth(), 40);
    EXPECT_TRUE(plain->IsSizeChanged());
    plain->SetAdjustToBitmap(true);
    plain->SetImage(texture, mask, 40, 20);
    plain->SetImage(Texture(blue), Mask(blue), 80, 60);
    EXPECT_EQ(plain->GetWidth(), 80);

    // Highlight and private pictures take the whole texture as their source.
    plain->SetHighlightImage(texture, mask);
    EXPECT_EQ(sprite->GetHighlightImage(), texture);
    EXPECT_EQ(sprite->GetSlotSource(C_TItemBitmapSprite::kHighlightSlot), QRectF(0, 0, 40, 20));
    plain->SetHighlighted(true);
    EXPECT_TRUE(sprite->IsHighlightShown());
    plain->SetPrivateImage(texture, mask);
    plain->SetPrivateSrcRect(1, 2, 3, 4);
    EXPECT_EQ(sprite->GetSlotSource(C_TItemBitmapSprite::kPrivateSlot), QRectF(1, 2, 3, 4));
    plain->SetZone(true);
    EXPECT_TRUE(sprite->IsPrivateShown()) << "the private face switches the sprite";

    // A rectangle of a picture, and a nine-slice.
    auto* part = new C_TSceneObjectImage(Scene(), nullptr);
    ASSERT_TRUE(part->InitRect(texture, mask, 10, 5, 20, 10));
    EXPECT_EQ(part->GetBitmapSprite()->GetSource(), QRectF(10, 5, 20, 10));
    EXPECT_EQ(part->GetWidth(), 20);
    auto* nine = new C_TSceneObjectImage(Scene(), nullptr);
    ASSERT_TRUE(nine->InitNineSlice(texture, mask, 0, 0, 40, 20, 5, 4, 6, 3));
    auto* sprite9 = dynamic_cast<C_TItemBitmapSprite9*>(nine->GetSprite());
    ASSERT_NE(sprite9, nullptr);
    EXPECT_EQ(sprite9->GetCenterRect(), QRectF(5, 4, 29, 13));
    Steps(2);
}

TEST_F(SceneObjectWorld, StreamObjectsHaveTheirSpriteFromTheStart)
{
    auto* stream = new C_TSceneObjectStreamImage(Scene(), nullptr);
    C_TItemBitmapStreamSprite* sprite = stream->GetStreamSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTypeCode(), C_TItemSprite::kTypeBitmapStream);
    EXPECT_TRUE(Scene()->GetDrawList()->GetSprites().contains(sprite));
    const quint32 picture = Picture(Solid(64, 36, QColor(0, 255, 0)));
    EXPECT_FALSE(stream->Init(Texture(picture), nullptr, 64, 36));
    EXPECT_TRUE(stream->SetImage(Texture(picture), nullptr, 64, 36));
    stream->SetStreamList({QRect(0, 0, 8, 8), QRect(8, 8, 8, 8)});
    EXPECT_EQ(sprite->GetChangedAreas().size(), 2);
    EXPECT_TRUE(sprite->IsAppearanceDirty());
}

TEST_F(SceneObjectWorld, TextObjectsMakeTheirSpriteInInit)
{
    auto* text = new C_TSceneObjectText(Scene(), nullptr);
    EXPECT_EQ(text->GetTextSprite(), nullptr);
    text->SetBold(true);  // nothing without sprite
    const QFont font = Font(QStringLiteral("Liberation Sans"), 12);
    const double unset[2] = {0, 0};
    ASSERT_TRUE(text->Init(font, unset, QStringLiteral("a\ab\a")));
    C_TItemTextSprite* sprite = text->GetTextSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(QSizeF(sprite->GetWidth(), sprite->GetHeight()), QSizeF(256, 25));
    EXPECT_EQ(sprite->GetText(), QStringLiteral("ab"));
    EXPECT_TRUE(sprite->HasFont());
    EXPECT_TRUE(sprite->GetKeepSmoothFont()) << "scene 65 keeps its smooth font";
    EXPECT_FALSE(text->IsDropTarget());
    EXPECT_TRUE(Scene()->GetDrawList()->GetSprites().contains(sprite));

    // A paint clears the sprite's dirty flags, painting or not.
    sprite->Draw();
    ASSERT_FALSE(sprite->IsAppearanceDirty());
    text->SetText(QStringLiteral("\aa\ab"));
    EXPECT_FALSE(sprite->IsAppearanceDirty()) << "the same text without its BELs";
    text->SetText(QStringLiteral("abc"));
    EXPECT_EQ(sprite->GetText(), QStringLiteral("abc"));
    text->SetAlignment(0x21);
    EXPECT_EQ(sprite->GetAlignmentFlags(), 0x21);
    text->SetWordWrap(true);
    EXPECT_EQ(sprite->GetTextFlags(), C_TItemTextSprite::kWordWrap);
    text->SetWordWrap(false);
    EXPECT_EQ(sprite->GetTextFlags(), 0);
    sprite->Draw();
    ASSERT_FALSE(sprite->IsAppearanceDirty());
    text->SetBold(true);
    text->SetItalic(true);
    text->SetUnderline(true);
    EXPECT_TRUE(sprite->IsBold() && sprite->IsItalic() && sprite->IsUnderline());
    EXPECT_FALSE(sprite->IsAppearanceDirty()) << "styles show at the next repaint";

    // In a scene up to id 53 the text paints fast while it changes.
    auto* low = new C_TSceneObjectText(Scene(3), nullptr);
    const double box[2] = {100, 20};
    low->Init(font, box, QStringLiteral("x"));
    EXPECT_FALSE(low->GetTextSprite()->GetKeepSmoothFont());
}

// Item values from peers, through the setters, then a whole frame: nothing undefined, and
// geometry that is not a number covers no pixels.
TEST_F(SceneObjectWorld, BadItemValuesGoThroughAWholeFrame)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const quint32 picture = Picture(Solid(20, 20, QColor(255, 255, 255)));
    m_main->GetRoom()->SetMagnet(true);
    const struct
    {
        const char* name;
        void (*apply)(Object*, double, double);
    } setters[] = {
        {"position", [](Object* o, double a, double b) { o->MoveTo(a, b); }},
        {"written position", [](Object* o, double a, double b) { o->SetPos(a, b); }},
        {"move", [](Object* o, double a, double b) { o->StartMoveTo(a, b, 60); }},
        {"size", [](Object* o, double a, double b) { o->SetSize(a, b); }},
        {"angle", [](Object* o, double a, double) { o->SetAngle(a); }},
        {"turn", [](Object* o, double a, double) { o->StartRotateTo(a); }},
        {"fade", [](Object* o, double a, double b) { o->SetFading(a, b, true); }},
    };
    const double values[] = {nan, inf, -inf, 1e30, -1e30, -5};
    QList<Object*> objects;
    for (const auto& setter : setters) {
        for (double v : values) {
            auto* o = new C_TSceneObjectImage(Scene(), nullptr);
            ASSERT_TRUE(o->Init(Texture(picture), Mask(picture), 20, 20));
            o->SetMagnetSteps(v < 0 ? -1 : 0, INT_MIN);
            setter.apply(o, v, v);
            objects << o;
        }
    }
    const int docks[] = {-1, 10, 255, INT_MIN, INT_MAX};
    for (int dock : docks) {
        Object* o = Box(30, 30, 5, 5);
        o->SetMarginRect(INT_MIN, INT_MAX, INT_MAX, INT_MIN);
        o->SetDock(dock);
        EXPECT_EQ(o->GetPos(), QPointF(5, 5)) << "dock " << dock << " moves nothing";
        objects << o;
    }
    Object* margins = Box(30, 30, 0, 0);
    margins->SetMarginRect(INT_MIN, INT_MAX, INT_MIN, INT_MAX);
    margins->SetDock(Object::DK_BottomRight);
    EXPECT_TRUE(std::isfinite(margins->GetPos().x()) && std::isfinite(margins->GetPos().y()));
    // Lines: points, pen widths and arrow sizes.
    Object* near = Box(40, 40, -100, 0);
    Object* far = Box(40, 40, 100, 0);
    for (double v : {nan, -1.0, 1e30, inf}) {
        auto* line = new C_TSceneObjectStabiline(Scene(), nullptr);
        line->Init(0, 0);
        line->SetParentObject(near, true);
        line->SetStartPoint(float(v), 0);
        line->SetEndPoint(10, float(v));
        line->SetPenWidth(float(v));
        auto* link = new C_TSceneObjectLinkLine(Scene(), nullptr);
        link->Init();
        link->SetParentObject(near, true);
        link->SetTarget(far);
        link->SetLineWidth(float(v));
        link->SetStartArrow(true);
        link->SetEndArrow(true);
        link->SetArrowSize(v == -1.0 ? -1 : INT_MAX);
        link->SetTarget(link);  // never its own target
        EXPECT_EQ(link->GetTarget(), nullptr);
    }
    Object* colour = Box(30, 30, 0, 0);
    colour->SetColorRGBA(INT_MIN, INT_MAX, 256, -1);
    EXPECT_EQ(colour->GetColor(), QColor(0, 255, 0, 255));

    const int held = Scene()->GetObjects().size();
    for (int i = 0; i < 3; ++i) FullStep();
    Step();
    // The three fades that reach zero (from -inf, -1e30 and -5) asked to go; the others stay.
    EXPECT_EQ(Scene()->GetObjects().size(), held - 3);
    for (Object* o : Scene()->GetObjects()) {
        o->HitTest(400, 300, 0);
        o->HitTest(400, 300, 5);
        if (o->GetSprite()) o->GetSprite()->Overlaps(margins->GetSprite());
        const QPointF p = o->GetPos();
        if (o->GetSprite() && (!std::isfinite(p.x()) || !std::isfinite(p.y()))) {
            EXPECT_TRUE(C_TItemSprite::IsEmptyRect(o->GetSprite()->GetScreenRect()));
        }
    }
    const QPixmap exported = Display()->RenderSceneToPixmap(300, 300, 255, true);
    EXPECT_FALSE(exported.isNull());
    m_main->GetRoom()->SetMagnet(false);
}

TEST_F(SceneObjectWorld, AnObjectWithoutItemDocksAndDrawsBesideTheOthers)
{
    Object* parent = Box(200, 100, 0, 0);
    Object* child = Box(50, 50, 0, 0);
    child->SetParentObject(parent, true);
    child->SetMarginRect(0, 10, 0, 0);
    child->SetDock(Object::DK_Right);
    EXPECT_EQ(child->GetPos(), QPointF(84.5, 0));
    // The parent grows: the child docks again in the next frame.
    parent->SetSize(300, 100);
    Step();
    EXPECT_EQ(child->GetPos(), QPointF(134.5, 0));
    // Globally, the child's sprite hangs from the parent's.
    EXPECT_EQ(child->GetSprite()->GetParentSprite(), parent->GetSprite());
    EXPECT_TRUE(child->FitsInsideScreen(10));
    EXPECT_FALSE(parent->FitsInsideScreen(300));
    EXPECT_FALSE(child->IsOutsideView());
}
}  // namespace

namespace {
class SceneObjectZones : public C_TRendererWorld
{
protected:
    // A Layer item under a parent, with its scene object built by the item layer.
    C_TItem* Layer(quint32 offset, quint32 parent, quint16 flag = 0)
    {
        C_TItem* item = MakeItem(C_TItem::ItemUserDefined + offset, C_TItem::TypeLayer);
        item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        item->SetParentID(parent);
        if (flag) item->SetFlag(flag, true);
        EXPECT_TRUE(item->CreateSceneObject(false, false)) << offset;
        EXPECT_NE(item->GetSceneObject(), nullptr) << offset;
        return item;
    }
    static quint32 Scene15() { return C_TItem::ItemSceneFirst + 15; }
    static QStringList Acquisitions()
    {
        return TestSupport::Trace().filter(QStringLiteral("C_TClientSynchItem::AskAcquire"));
    }
};

// The faces an object shows as it moves between zones. The zones here belong to another
// user (this client is offline: its user id 0 owns no zone), so nothing is asked of the
// server.
TEST_F(SceneObjectZones, ZonesDecideWhichFaceAnObjectShows)
{
    constexpr quint64 kOther = 77;
    C_TItem* hand = Layer(20, Scene15(), C_TItem::FLAG_PRIVATE_ZONE);
    hand->TryAcquire(kOther);
    C_TItem* hiding = Layer(21, Scene15(), C_TItem::FLAG_HIDING_ZONE);
    C_TItem* plain = Layer(22, Scene15());
    C_TItem* other = Layer(23, Scene15());
    C_TItem* card = Layer(24, plain->GetID());
    C_TItem* mark = Layer(25, card->GetID());
    C_TSceneObject* cardObject = card->GetSceneObject();
    C_TSceneObject* markObject = mark->GetSceneObject();
    ASSERT_TRUE(hand->GetSceneObject()->IsPrivateZone());
    ASSERT_TRUE(hiding->GetSceneObject()->IsHidingZone());
    ASSERT_EQ(markObject->GetParentObject(), cardObject);
    EXPECT_FALSE(cardObject->GetZone());
    TestSupport::TraceRecorder().Clear();

    // Into another user's hand: the private face, the hand's owner, for the child too.
    ASSERT_TRUE(card->SetParentID(hand->GetID()));
    EXPECT_TRUE(cardObject->IsInPrivateZone());
    EXPECT_TRUE(cardObject->GetZone());
    EXPECT_EQ(cardObject->GetHidingZone(), kOther);
    EXPECT_TRUE(markObject->GetZone());
    EXPECT_EQ(markObject->GetHidingZone(), kOther);
    EXPECT_TRUE(Acquisitions().isEmpty()) << Acquisitions().join(QLatin1Char(' ')).toStdString();

    // Straight to a plain parent: still hidden until the next move.
    ASSERT_TRUE(card->SetParentID(plain->GetID()));
    EXPECT_FALSE(cardObject->IsInPrivateZone());
    EXPECT_TRUE(cardObject->GetZone());
    EXPECT_EQ(cardObject->GetHidingZone(), kOther);
    ASSERT_TRUE(card->SetParentID(other->GetID()));
    EXPECT_FALSE(cardObject->GetZone());
    EXPECT_EQ(cardObject->GetHidingZone(), 0u);
    EXPECT_FALSE(markObject->GetZone());

    // Under a hiding zone: the private face for every user, and no hiding owner.
    ASSERT_TRUE(card->SetParentID(hiding->GetID()));
    EXPECT_TRUE(cardObject->GetZone());
    EXPECT_EQ(cardObject->GetHidingZone(), 0u);
    EXPECT_TRUE(markObject->GetZone());

    // To the scene's top (as a grab does), the hidden state ends at once.
    cardObject->SetParentObject(nullptr, false);
    EXPECT_FALSE(cardObject->GetZone());
    EXPECT_FALSE(markObject->GetZone());
    EXPECT_TRUE(Acquisitions().isEmpty());
}

// The private face is not passed to a child that is a private zone itself; the owner is.
TEST_F(SceneObjectZones, APrivateZoneChildKeepsItsOwnFace)
{
    C_TItem* holder = Layer(30, Scene15());
    C_TItem* inner = Layer(31, holder->GetID(), C_TItem::FLAG_PRIVATE_ZONE);
    holder->GetSceneObject()->SetZone(true);
    holder->GetSceneObject()->SetHidingZone(quint64(5));
    EXPECT_TRUE(holder->GetSceneObject()->GetZone());
    EXPECT_FALSE(inner->GetSceneObject()->GetZone());
    EXPECT_EQ(inner->GetSceneObject()->GetHidingZone(), 5u);
}

// Peer data may list children that meet again: every walk down ends.
TEST_F(SceneObjectZones, ChildListsThatMeetAgainAreWalkedOnce)
{
    C_TItem* a = Layer(40, Scene15());
    C_TItem* b = Layer(41, a->GetID());
    b->AddChild(a->GetID());
    a->GetSceneObject()->SetZone(true);
    a->GetSceneObject()->SetHidingZone(quint64(9));
    EXPECT_TRUE(b->GetSceneObject()->GetZone());
    EXPECT_EQ(b->GetSceneObject()->GetHidingZone(), 9u);
}

// In the local user's own hand the object shows its public face, and its item and then its
// children are asked for (a Layer never is).
TEST_F(SceneObjectZones, TheLocalUsersZoneAsksForWhatEntersIt)
{
    constexpr quint64 kMe = 500;
    C_TLocalIdentity me(kMe, 3);
    ASSERT_EQ(C_TSynchCommonManager::GetLocalUserID(), kMe);
    C_TItem* hand = Layer(50, Scene15(), C_TItem::FLAG_PRIVATE_ZONE);
    hand->TryAcquire(kMe);
    C_TItem* plain = Layer(51, Scene15());
    // A line (type name "Stabiline") with a child; a Layer beside it.
    C_TItem* line = MakeItem(C_TItem::ItemUserDefined + 52, C_TItem::TypeStabiline);
    line->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
    line->SetParentID(plain->GetID());
    ASSERT_TRUE(line->CreateSceneObject(false, false));
    C_TItem* child = Layer(53, line->GetID());
    C_TItem* layer = Layer(54, plain->GetID());
    TestSupport::TraceRecorder().Clear();

    ASSERT_TRUE(line->SetParentID(hand->GetID()));
    EXPECT_FALSE(line->GetSceneObject()->GetZone());
    EXPECT_EQ(line->GetSceneObject()->GetHidingZone(), kMe);
    const QStringList asked = Acquisitions();
    const QString lineAsk = QStringLiteral("C_TClientSynchItem::AskAcquire(%1)").arg(line->GetID());
    const QString childAsk = QStringLiteral("C_TClientSynchItem::AskAcquireList(%1)").arg(child->GetID());
    ASSERT_TRUE(asked.contains(lineAsk)) << asked.join(QLatin1Char(' ')).toStdString();
    ASSERT_TRUE(asked.contains(childAsk)) << asked.join(QLatin1Char(' ')).toStdString();
    EXPECT_LT(asked.indexOf(lineAsk), asked.indexOf(childAsk));

    TestSupport::TraceRecorder().Clear();
    ASSERT_TRUE(layer->SetParentID(hand->GetID()));
    EXPECT_TRUE(Acquisitions().filter(QString::number(layer->GetID())).isEmpty());
    EXPECT_FALSE(layer->GetSceneObject()->GetZone());
}

// An object marked for deletion leaves at once with what hangs from it, and is deleted at the
// end of the frame; an item-level reparent goes through the item.
TEST_F(SceneObjectZones, MarkedObjectsGoAtTheEndOfTheFrame)
{
    C_TItem* table = Layer(60, Scene15());
    C_TItem* card = Layer(61, table->GetID());
    C_TItem* chip = Layer(62, card->GetID());
    C_TSceneObject* cardObject = card->GetSceneObject();
    C_TSceneObject* chipObject = chip->GetSceneObject();

    // The item-level reparent: to another object's item, then to the scene's item.
    C_TItem* other = Layer(63, Scene15());
    cardObject->SetParent(other->GetSceneObject());
    EXPECT_EQ(card->GetParentID(), other->GetID());
    EXPECT_EQ(cardObject->GetParentObject(), other->GetSceneObject());
    cardObject->SetParent(nullptr);
    EXPECT_EQ(card->GetParentID(), Scene15());
    EXPECT_EQ(cardObject->GetParentObject(), nullptr);

    const int alive = Alive(QStringLiteral("C_TSceneObject"));
    cardObject->MarkForDeletion();
    EXPECT_TRUE(cardObject->IsPendingDeletion());
    EXPECT_TRUE(chipObject->IsPendingDeletion());
    EXPECT_EQ(card->GetSceneObject(), nullptr) << "the item forgets its object";
    EXPECT_EQ(chip->GetSceneObject(), nullptr);
    EXPECT_EQ(cardObject->GetSprite(), nullptr);
    Step();
    EXPECT_FALSE(Scene()->GetObjects().contains(cardObject));
    EXPECT_FALSE(Scene()->GetObjects().contains(chipObject));
    EXPECT_EQ(Alive(QStringLiteral("C_TSceneObject")), alive - 2);
}
}  // namespace
