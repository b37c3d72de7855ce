// The placement of script objects: position, size, dock and margins in their properties, the
// stubs, parent and scene, drags through the event manager's slots, the drop and the cameras.
#include "c_tsynchobjectworld.h"

#include "c_olksynchobjecthybrid.h"
#include "c_tcalltracerecorder.h"
#include "c_tcamera.h"
#include "c_trecordingadmingui.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "s_taskacquire.h"
#include "s_tretacquire.h"

namespace SceneObjectTest {
// The scripts and the expected log texts spell these two ids out as digits, so a change here has
// to be made there too.
constexpr quint32 kShared = 3355443;
constexpr quint32 kLocal = 406008603;
// Scenes are items themselves, numbered from ItemSceneFirst. An object whose parent id is this one
// lies directly in scene 3.
constexpr quint32 kScene3 = C_TItem::ItemSceneFirst + 3;

// Adds a window of known size to the object world, and a helper that makes items with a scene
// object. The tests look at the result through properties, parent ids and cameras.
class SynchObjectPlacement : public C_TSynchObjectWorld
{
protected:
    void SetUp() override
    {
        C_TSynchObjectWorld::SetUp();
        if (HasFatalFailure()) return;
        // Set before the window is attached, so the controller meets it at 800 by 600. The camera
        // test depends on that width.
        m_gui.m_windowSize = QSize(800, 600);
        m_main->AttachGUI(&m_gui, nullptr, false);
    }
    // A layer item under the parent with its scene object, at (x, y), of that size.
    C_TItem* Placed(quint32 id, quint32 parent, float x = 0, float y = 0, float w = 10, float h = 10, quint64 owner = 0)
    {
        C_TItem* item = Make(id, C_TItem::TypeLayer, 0);
        EXPECT_TRUE(item->SetParentID(parent));
        // The property holds four doubles, of which x and y are the first two; the others stay as
        // created.
        C_TProperty* position = item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        if (position) {
            position->SetDouble(0, x);
            position->SetDouble(1, y);
        }
        // Parent and position are in place before the scene object is made; its size is set on the
        // object afterwards.
        EXPECT_TRUE(item->CreateSceneObject(false, true)) << id;
        if (C_TSceneObject* object = item->GetSceneObject()) object->SetSize(w, h);
        // Owner 0 leaves the item unowned.
        if (owner) item->TryAcquire(owner);
        return item;
    }
    // Gives -1 when the property does not exist, so a check that expects 0 cannot pass just
    // because nothing was stored.
    static float Element(C_TItem* item, quint16 id, int index)
    {
        const C_TProperty* property = item->FindProperty(id);
        float value = -1;
        if (property) property->GetDouble(index, value);
        return value;
    }
    static C_TCamera* Camera(int scene) { return Scene(scene)->GetCamera(); }

    C_TRecordingAdminGUI m_gui;
};

// The setters write to the item's properties, and the getters read them back. No scene object
// exists here, which decides the answers for the box and the screen fit at the end.
TEST_F(SynchObjectPlacement, PositionSizeDockAndMarginsLiveInTheirProperties)
{
    C_TItem* item = Make(kLocal, 0);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    ASSERT_NE(o, nullptr);
    // A single coordinate does not create the position property: without one the 5 is dropped and
    // GetX gives 0. SetPos below does create it.
    o->SetX(5);
    EXPECT_EQ(item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE), nullptr);
    EXPECT_EQ(o->GetX(), 0);
    o->SetPos(1, 2, 3);
    // The first three elements are 1, 2 and 3 as given, and the fourth stays 0.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Element(item, I_TProperty::PROPERTY_POSITION_VALUE, i), float(i == 3 ? 0 : i + 1));
    o->SetAngle(45);
    EXPECT_EQ(o->GetAngle(), 45);

    // A negative length is stored as 0 while the other one is kept: -10 and 20 give 0 and 20.
    // SetWidth alone does the same, checked below in the property itself.
    o->SetSize(-10, 20);
    EXPECT_EQ(o->GetWidth(), 0);
    EXPECT_EQ(o->GetHeight(), 20);
    o->SetWidth(-1);
    EXPECT_EQ(Element(item, I_TProperty::PROPERTY_SIZE_VALUE, 0), 0);
    EXPECT_EQ(o->GetDock(), 0);
    o->SetDock(4);
    EXPECT_EQ(o->GetDock(), 4);
    // The order is left, right, top, bottom, which the four different numbers make visible.
    o->SetMargin(1, 2, 3, 4);
    EXPECT_EQ(o->GetMarginLeft(), 1);
    EXPECT_EQ(o->GetMarginRight(), 2);
    EXPECT_EQ(o->GetMarginTop(), 3);
    EXPECT_EQ(o->GetMarginBottom(), 4);
    o->SetMarginTop(9);
    EXPECT_EQ(o->GetMarginTop(), 9);
    o->SetOrigin(7, 8);
    qint32 origin = 0;
    // The origin is kept as whole numbers, and index 1 is its second one, the 8.
    ASSERT_TRUE(item->FindProperty(I_TProperty::PROPERTY_ORIGIN_POSITION)->GetLong(1, origin));
    EXPECT_EQ(origin, 8);

    // One of the stubs: the 2 goes in without an error and 0 still comes out.
    o->SetScaleX(2);
    EXPECT_EQ(o->GetScaleX(), 0);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false)"), QString());
    // Read twice, because the second answer must be the same box as the first.
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(Eval("(function(r) return r:GetLeft() .. ' ' .. r:GetTop() .. ' ' .. r:GetRight() .. ' ' .. r:GetBottom() end)"
                       "(o:GetBBox())"),
                  "0 0 -1 -1");
    // Taking the log empties it, so the comparison below sees the one line of the next call.
    Log();
    ASSERT_EQ(Run("o:SetBBox(OLK.Rect())"), QString());
    EXPECT_EQ(Log(), QStringList{"ERROR Call  C_OLKSynchObject::SetBbox  "});
    EXPECT_FALSE(o->FitInsideScreen(0)) << "no scene object";
}

// Objects hang below other objects or directly below a scene. GetParent tells of objects only,
// while GetScene climbs to the scene at the top.
TEST_F(SynchObjectPlacement, ParentAndScene)
{
    C_TItem* top = Placed(kLocal, kScene3);
    C_TItem* inner = Placed(kLocal + 1, kLocal);
    ASSERT_EQ(Run("top = OLK.SynchObject(406008603, false) inner = OLK.SynchObject(406008604, false)"), QString());
    Log();
    // Making an object its own parent is refused with a logged error, and the old parent stays.
    ASSERT_EQ(Run("top:SetParent(top)"), QString());
    EXPECT_EQ(Log(), QStringList{"ERROR C_OLKSynchObject::SetParent 406008603 recursive parent"});
    EXPECT_EQ(top->GetParentID(), kScene3);
    // The parent id is set, but it belongs to a scene, so the script gets nil here and finds the
    // scene through GetScene.
    EXPECT_EQ(Eval("top:GetParent()"), "nil");
    EXPECT_EQ(Eval("top:GetScene():GetID()"), QString::number(kScene3));
    EXPECT_EQ(Eval("inner:GetParent():GetID()"), QString::number(kLocal));
    EXPECT_EQ(Eval("inner:GetScene():GetID()"), QString::number(kScene3));
    EXPECT_EQ(Eval("top:HasChildren()"), "true");
    ASSERT_EQ(Run("kids = top:GetChildren()"), QString());
    EXPECT_EQ(Eval("kids:size()"), "1");
    // Without a parent the object is not left loose: it moves up to the scene it was in.
    ASSERT_EQ(Run("inner:SetParent(nil)"), QString());
    EXPECT_EQ(inner->GetParentID(), kScene3);
    EXPECT_EQ(Eval("kids:size()"), "1") << "a copy";
    EXPECT_EQ(Eval("top:HasChildren()"), "false");
    // The expression comes to nil, so this calls SetScene with nil and checks that it does not
    // raise.
    ASSERT_EQ(Run("inner:SetScene(OLK.Scene and nil)"), QString());
    C_OLKSynchObject* object = inner->GetSynchObject(false);
    object->SetScene(Scene(5));
    EXPECT_EQ(inner->GetParentID(), C_TItem::ItemSceneFirst + 5u);

    // Parent changes of this one item are now logged. The value is static, so it is set back to 0
    // right after the call; otherwise later tests would log as well.
    C_TLUABridge::s_debugItemId = kLocal + 1;
    Log();
    ASSERT_EQ(Run("inner:SetParent(top)"), QString());
    C_TLUABridge::s_debugItemId = 0;
    const QStringList log = Log().filter("Debug object");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR Debug object set parent to 406008603 ")) << log.first().toStdString();
    // The debug line only reports: the move itself still takes place.
    EXPECT_EQ(inner->GetParentID(), kLocal);
}

// Children of every script class are listed, each a "SynchObject" value that stays what it
// is: the layer and the sprite below a plain object answer as themselves.
TEST_F(SynchObjectPlacement, ChildrenOfEveryScriptClassAreListed)
{
    C_TItem* top = Placed(kLocal, kScene3);
    C_TItem* plain = Make(kLocal + 1, C_TItem::TypeNone, 0);
    Placed(kLocal + 2, kLocal);
    C_TItem* sprite = Make(kLocal + 3, C_TItem::TypeSprite, 0);
    // These two get their parent after the layer did, so the child list is 605, 604, 606 by its
    // last digits: the order of joining, not of the ids.
    for (C_TItem* child : {plain, sprite}) ASSERT_TRUE(child->SetParentID(kLocal));
    ASSERT_EQ(Run("top = OLK.SynchObject(406008603, false) kids = top:GetChildren()"), QString());
    EXPECT_EQ(Eval("kids:size()"), "3");
    QStringList order;
    for (quint32 id : top->GetChildren()) order << QString::number(id);
    ASSERT_EQ(order, (QStringList{"406008605", "406008604", "406008606"}));
    QStringList ids;
    QStringList classes;
    for (int i = 1; i <= 3; ++i) {
        // Brackets count from 1 here, while "at" below counts from 0, so at(2) is the third child,
        // the sprite.
        ids << Eval(QByteArray("kids[") + QByteArray::number(i) + "]:GetID()");
        classes << Eval(QByteArray("kids[") + QByteArray::number(i) + "]:GetCppClass()");
    }
    EXPECT_EQ(ids, order) << "in the child list's order";
    EXPECT_EQ(classes, (QStringList{"Layer", "SynchObject", "Sprite"}));
    // The sprite's value converts as the sprite it is.
    EXPECT_EQ(Eval("kids:at(2):ToSprite():GetID()"), "406008606");
    // Takes the sprite off the end, so two children are left for the next steps.
    EXPECT_EQ(Eval("kids:takelast():GetX()"), "0");
    // A value of any script class goes in, and comes out as itself.
    ASSERT_EQ(Run("kids:append(T_Item_406008606) back = kids:takelast()"), QString());
    // Compares the underlying pointers: the list hands back the same object and not a copy of it.
    EXPECT_EQ(Eval("OLK.rawptr(back) == OLK.rawptr(T_Item_406008606)"), "true");
    // Past the end this list gives nil, where a room list gives an empty entry.
    EXPECT_EQ(Eval("kids:at(5)"), "nil");
}

// A drag moves the object into the container of the pointer that drags it. An item that can be
// written moves at once, another user's item only after the server's grant.
TEST_F(SynchObjectPlacement, DragsGoThroughThePointerSlots)
{
    C_TItem* container = Placed(kLocal, kScene3, 0, 0, 500, 500);
    C_TItem* mine = Placed(kLocal + 1, kScene3, 30, 40);
    Events()->SetDragContainer(0, kLocal);
    C_OLKSynchObject* o = mine->GetSynchObject(true);
    ASSERT_NE(o, nullptr);
    // The 5 serves as a marker: a drag that starts sets z to 0, so 5 means that none did.
    o->SetZ(5);
    o->StartDrag(1, 2, 0);
    o->StartDrag(1, 2, 10);
    EXPECT_EQ(Element(mine, I_TProperty::PROPERTY_POSITION_VALUE, 2), 5);
    // Pointers count from 1: this one uses the container stored under 0. The numbers 0 and 10
    // tried above match no slot.
    o->StartDrag(1, 2, 1);
    EXPECT_EQ(Element(mine, I_TProperty::PROPERTY_POSITION_VALUE, 2), 0);
    EXPECT_EQ(mine->GetSceneObject()->GetParentObject(), container->GetSceneObject());

    // Another user's shared item waits for the grant with the drag's tag.
    C_TItem* theirs = Placed(kShared, kScene3, 0, 0, 10, 10, kOther);
    Make(kShared + 1, 0, 0, QStringLiteral("Counter"));
    Started(true);
    // Makes sure the other user really holds the item; otherwise the drag would start without a
    // request.
    ASSERT_FALSE(theirs->CanWrite());
    ASSERT_EQ(Run("function OLK.SynchObject.Counter:OnAcquire(tag, owner) note('OnAcquire', self:GetID(), tag, owner) end"),
              QString());
    C_OLKSynchObject* t = theirs->GetSynchObject(true);
    TakeSent();
    Log();
    t->StartDrag(3, 4, 1);
    // Pointer 1 asks with the tag 101, and the acquire request is the one message that goes out.
    EXPECT_EQ(Log().filter("Ask Acquire"), QStringList{"LOG1 Ask Acquire 101 on item 3355443"});
    EXPECT_EQ(TakeSent(), QList<quint16>{S_TAskAcquire::kType});
    // Plays the server's part by hand: the other owner lets go, then a reply naming this user and
    // this item is delivered.
    theirs->Release();
    S_TRetAcquire granted;
    granted.m_OK = true;
    granted.m_itemsID = {kShared};
    granted.m_senderId = kMe;
    C_TClientSynchItem::GetInstance()->ReceiveMessage(&granted);
    EXPECT_EQ(theirs->GetSceneObject()->GetParentObject(), container->GetSceneObject()) << "the drag starts with the grant";
}

// DropIt takes the object out of its parent and puts it into the scene, then runs the scene
// object's release once.
TEST_F(SynchObjectPlacement, DropItMovesToTheSceneAndRunsTheDrop)
{
    Placed(kLocal, kScene3, 0, 0, 500, 500);
    C_TItem* inner = Placed(kLocal + 1, kLocal);
    TestSupport::TraceClear();
    inner->GetSynchObject(true)->DropIt();
    EXPECT_EQ(inner->GetParentID(), kScene3);
    EXPECT_EQ(TestSupport::TraceCount("C_TSceneObject::Release(true)"), 1);
}

// The call aims the cameras of scene 3 and scene 0 alike. Margins are cleared first, because they
// shift the aim.
TEST_F(SynchObjectPlacement, CenterCameraAimsBothCamerasAtTheObject)
{
    C_TItem* item = Placed(kLocal, kScene3, 100, 50, 10, 10);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    for (int scene : {3, 0}) Camera(scene)->SetMargin(0, 0, 0, 0);
    const double zoom3 = Camera(3)->GetDestScale();
    // A zoom of 0 keeps the present scale, while 100 below is cut down to the camera's largest
    // zoom.
    o->CenterCamera(0, false);
    for (int scene : {3, 0}) EXPECT_EQ(Camera(scene)->GetDestination(), QPointF(100, 50)) << scene;
    EXPECT_EQ(Camera(3)->GetDestScale(), zoom3);
    o->CenterCamera(100, false);
    for (int scene : {3, 0}) EXPECT_EQ(Camera(scene)->GetDestScale(), Camera(scene)->GetMaxZoom()) << scene;

    item->GetSceneObject()->SetSize(1000, 100);
    o->CenterCamera(1, true);
    // At zoom 1 the object is 1000 wide in a window of 800. Its left edge is at 100 - 500 = -400,
    // so the aim moves from 100 to 0 to bring that edge to the window's. The height of 100 fits,
    // so y stays 50.
    EXPECT_EQ(Camera(3)->GetDestination(), QPointF(0, 50));
    // No room left between the margins: no shift, and nothing out of range.
    Camera(3)->SetMargin(500, 500, 0, 0);
    o->CenterCamera(1, true);
    EXPECT_EQ(Camera(3)->GetDestination(), QPointF(100, 50));
    Camera(3)->SetMargin(0, 0, 0, 0);
    o->CenterCamera(1e30f, true);
    EXPECT_EQ(Camera(3)->GetDestScale(), Camera(3)->GetMaxZoom());
}

// An object below a private zone stays with its owner: both release calls send nothing and leave
// the owner as it is.
TEST_F(SynchObjectPlacement, NothingInAPrivateZoneIsReleased)
{
    C_TItem* zone = Placed(kShared, kScene3, 0, 0, 500, 500, kMe);
    C_TItem* inside = Placed(kShared + 1, kShared, 0, 0, 10, 10, kMe);
    zone->GetSceneObject()->SetPrivateZone(true);
    // The flag was set on the parent after the inner object was placed, so this checks that it is
    // found through the parent.
    ASSERT_TRUE(inside->GetSceneObject()->IsInPrivateZone());
    C_OLKSynchObject* o = inside->GetSynchObject(true);
    // Drops what placing and acquiring sent, so that the empty list below speaks for the two
    // release calls.
    TakeSent();
    o->Release();
    o->ReleaseAll();
    EXPECT_EQ(TakeSent(), QList<quint16>());
    EXPECT_EQ(inside->GetOwner(), kMe);
}
}  // namespace SceneObjectTest
