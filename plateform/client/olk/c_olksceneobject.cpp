// The placement of a script object's item in the scene: parent, children and scene,
// position, size, dock and margins, the drag, the drop and the cameras.
#include "c_olksynchobject.h"

#include "c_olksynchobjecthybrid.h"
#include "c_olksynchobjecthybridlist.h"
#include "c_tcamera.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "i_tpackagemanager.h"
#include "tlog.h"
#include "tluacallstack.h"

#include <QPointF>

#include <cmath>
#include <limits>

namespace {
// Passes on null when there is no controller, so every caller tests the result before it looks an
// item up.
C_TItemManager* PlacedItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// Walks from the package manager to the current package, its script bridge and the Lua state, and
// gives null as soon as one link is missing. SetParent needs it only for its debug trace, so a
// null state costs no more than the call stack in the log.
lua_State* ScriptState()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}

// Both ends of the range count as scene ids. GetScene makes this test before it subtracts
// ItemSceneFirst, because the difference is a scene index only for ids inside the range.
bool IsSceneItemID(quint32 id)
{
    return id >= C_TItem::ItemSceneFirst && id <= C_TItem::ItemSceneLast;
}

// The shift of step 4 of CenterCamera along one axis, in double precision: a negative room
// gives none, and the excess is held in 32 bits before it is truncated.
double CameraShift(double zoom, double extent, double screen, double marginA, double marginB)
{
    // Worked example: a screen of 1000 with margins 100 and 100 leaves a room of 800. An extent of
    // 600 at zoom 2 covers 1200, so the excess is 400 and the shift 200; at zoom 1 the excess is
    // -200 and the shift 0.
    const double room = std::trunc(screen - marginA - marginB);
    // The negated comparison also catches a NaN room; the test on held below does the same when
    // zoom or extent is NaN.
    if (!(room >= 0)) return 0;
    const double excess = zoom * extent - room;
    constexpr double kMax = double(std::numeric_limits<qint32>::max());
    const double held = excess > kMax ? kMax : std::trunc(excess);
    if (!(held > 0)) return 0;
    // Truncated a second time, so the shift is a whole number: an excess of 5.9 is held as 5, and
    // its half, 2.5, becomes 2.
    return std::trunc(held / 2);
}
}  // namespace

// ---- tree and scene

C_OLKSynchObject* C_OLKSynchObject::GetParent() const
{
    if (!m_item) return nullptr;
    const quint32 parent = m_item->GetParentID();
    // Scenes, the root and the other system items are never reported as a parent.
    if (parent <= C_TSynchCommonManager::kItemReferencer) return nullptr;
    // The id is resolved to an item and the item to its script object; null means that either step
    // found nothing, not only that the item is at the top.
    C_TItemManager* items = PlacedItems();
    return ObjectOf(items ? items->GetTableItem(parent) : nullptr);
}

// Null puts the item back directly under its scene. An object that has lost its item is treated
// the same way, since only the parent's item counts here.
void C_OLKSynchObject::SetParent(C_OLKSynchObject* object)
{
    if (!m_item) return;
    const quint32 id = m_item->GetID();
    C_TItem* parent = object ? object->GetItem() : nullptr;
    // A non-zero s_debugItemId traces the parent changes of that one item. The trace comes before
    // the checks below, so a refused change is logged too; 0 in the text stands for no parent
    // item.
    if (C_TLUABridge::s_debugItemId != 0 && id == C_TLUABridge::s_debugItemId) {
        lua_State* L = ScriptState();
        TLOG_ERROR(QStringLiteral("Debug object set parent to ") + QString::number(parent ? parent->GetID() : 0) +
                   QLatin1Char(' ') + (L ? LuaStackToText(L) : QString()));
    }
    if (parent) {
        // An item that is its own parent would make a walk up the tree endless, so the call is
        // logged and the old parent stays.
        if (parent->GetID() == id) {
            TLOG_ERROR(QStringLiteral("C_OLKSynchObject::SetParent ") + QString::number(id) + QStringLiteral(" recursive parent"));
            return;
        }
        m_item->SetParentID(parent->GetID());
        return;
    }
    // The scene comes from the item's scene object, and its id serves as the parent id. Without a
    // scene object or a scene the old parent is kept.
    C_TSceneObject* sceneObject = m_item->GetSceneObject();
    if (sceneObject && sceneObject->GetScene()) m_item->SetParentID(quint32(sceneObject->GetScene()->GetID()));
}

// Looks at the child ids alone, so it can answer true while GetChildren, which also needs a script
// object for each id, gives an empty list.
bool C_OLKSynchObject::HasChildren()
{
    return m_item && !m_item->GetChildren().isEmpty();
}

// Keeps the order of the item's child ids and skips an id for which ObjectOf gives no object, so
// the list holds no null entries but may be shorter than the id list.
C_OLKSynchObjectHybridList C_OLKSynchObject::GetChildren()
{
    C_OLKSynchObjectHybridList list;
    C_TItemManager* items = PlacedItems();
    if (!m_item || !items) return list;
    for (quint32 id : m_item->GetChildren()) {
        if (C_OLKSynchObject* object = ObjectOf(items->GetTableItem(id))) list.append(object);
    }
    return list;
}

C_TScene* C_OLKSynchObject::GetScene() const
{
    if (!m_item) return nullptr;
    const quint32 parent = m_item->GetParentID();
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    // A parent id in the scene range names the scene itself: ItemSceneFirst + 2 asks the view for
    // scene 2.
    if (IsSceneItemID(parent)) return view ? view->GetScene(int(parent - C_TItem::ItemSceneFirst)) : nullptr;
    // Any other parent is an item, and its scene object knows the scene. The item's own scene
    // object is not asked, so the answer follows the parent id even before the item has one.
    C_TItemManager* items = PlacedItems();
    C_TItem* parentItem = items ? items->GetTableItem(parent) : nullptr;
    C_TSceneObject* object = parentItem ? parentItem->GetSceneObject() : nullptr;
    return object ? object->GetScene() : nullptr;
}

// A scene is entered by making its id the parent id, so this also takes the item away from a
// parent item. A null scene changes nothing.
void C_OLKSynchObject::SetScene(C_TScene* scene)
{
    if (m_item && scene) m_item->SetParentID(quint32(scene->GetID()));
}

// ---- drag

void C_OLKSynchObject::StartDrag(float x, float y, int pointer)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    // Pointers count from 1 here and slots from 0 in the event manager: pointer 1 becomes slot 0,
    // and kPointerSlotCount is the last value accepted. Others are ignored without a log.
    if (!m_item || !events || pointer < 1 || pointer > C_TEventManager::kPointerSlotCount) return;
    // The slot logic lives in the event manager: it may release the slot's item, take this one
    // at once or wait for its acquisition with the drag's tag.
    events->StartDrag(m_item->GetID(), QPointF(x, y), pointer - 1);
}

// ---- position

void C_OLKSynchObject::SetOrigin(int x, int y)
{
    // The origin is a pair of whole numbers in a property of its own, made on first use; SetPos
    // and the element setters do not touch it.
    if (!m_item) return;
    C_TProperty* origin = m_item->FindProperty(I_TProperty::PROPERTY_ORIGIN_POSITION);
    if (!origin) origin = m_item->CreateProperty(I_TProperty::PROPERTY_ORIGIN_POSITION, I_TProperty::TLong, 2, false);
    if (!origin) return;
    origin->SetLong(0, x);
    origin->SetLong(1, y);
}

void C_OLKSynchObject::SetPos(float x, float y, float z)
{
    if (!m_item) return;
    C_TProperty* position = m_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE);
    // Four elements although three are written here: the last one is the angle, which SetAngle
    // writes, so a later SetPos moves the object without turning it.
    if (!position) position = m_item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
    if (!position) return;
    position->SetDouble(0, x);
    position->SetDouble(1, y);
    position->SetDouble(2, z);
}

// Elements 0 to 3 are x, y, z and angle. An absent position reads as 0, which callers cannot tell
// from a stored 0.
float C_OLKSynchObject::PositionElement(int index) const
{
    const C_TProperty* position = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE) : nullptr;
    float value = 0;
    if (position) position->GetDouble(index, value);
    return value;
}

// Serves SetX, SetY, SetZ and SetAngle, which therefore need an existing position: SetAngle(90) is
// dropped on an item without one, and kept in element 3 once SetPos has run.
void C_OLKSynchObject::SetPositionElement(int index, float value)
{
    // Never created here: only SetPos makes the position.
    C_TProperty* position = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE) : nullptr;
    if (position) position->SetDouble(index, value);
}

void C_OLKSynchObject::SetX(float v)
{
    SetPositionElement(0, v);
}

void C_OLKSynchObject::SetY(float v)
{
    SetPositionElement(1, v);
}

void C_OLKSynchObject::SetZ(float v)
{
    SetPositionElement(2, v);
}

float C_OLKSynchObject::GetX()
{
    return PositionElement(0);
}

float C_OLKSynchObject::GetY()
{
    return PositionElement(1);
}

float C_OLKSynchObject::GetZ()
{
    return PositionElement(2);
}

void C_OLKSynchObject::SetAngle(float a)
{
    SetPositionElement(3, a);
}

float C_OLKSynchObject::GetAngle()
{
    return PositionElement(3);
}

void C_OLKSynchObject::SetScaleX(float)
{
}

float C_OLKSynchObject::GetScaleX()
{
    return 0;
}

void C_OLKSynchObject::SetScaleY(float)
{
}

float C_OLKSynchObject::GetScaleY()
{
    return 0;
}

// ---- size

void C_OLKSynchObject::SetSizeElement(int index, float value)
{
    if (!m_item) return;
    C_TProperty* size = m_item->FindProperty(I_TProperty::PROPERTY_SIZE_VALUE);
    // Width and height share one property, created by whichever is set first, so both elements
    // must be allocated even when only one is written.
    if (!size) size = m_item->CreateProperty(I_TProperty::PROPERTY_SIZE_VALUE, I_TProperty::TDouble, 2, false);
    // The comparison is false for negative values and for NaN, so both are stored as 0: a width of
    // -5 becomes 0.
    if (size) size->SetDouble(index, value > 0 ? value : 0.0f);
}

void C_OLKSynchObject::SetSize(float width, float height)
{
    SetSizeElement(0, width);
    SetSizeElement(1, height);
}

void C_OLKSynchObject::SetWidth(float v)
{
    SetSizeElement(0, v);
}

void C_OLKSynchObject::SetHeight(float v)
{
    SetSizeElement(1, v);
}

float C_OLKSynchObject::GetWidth()
{
    const C_TProperty* size = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_SIZE_VALUE) : nullptr;
    float value = 0;
    if (size) size->GetDouble(0, value);
    return value;
}

float C_OLKSynchObject::GetHeight()
{
    const C_TProperty* size = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_SIZE_VALUE) : nullptr;
    float value = 0;
    if (size) size->GetDouble(1, value);
    return value;
}

// ---- dock and margins

void C_OLKSynchObject::SetDock(int code)
{
    if (!m_item) return;
    C_TProperty* dock = m_item->FindProperty(I_TProperty::PROPERTY_POSITION_DOCK);
    if (!dock) dock = m_item->CreateProperty(I_TProperty::PROPERTY_POSITION_DOCK, I_TProperty::TLong, 1, false);
    if (dock) dock->SetLong(0, code);
}

int C_OLKSynchObject::GetDock()
{
    const C_TProperty* dock = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_POSITION_DOCK) : nullptr;
    // 0 is also the answer for an item without a dock property.
    qint32 value = 0;
    if (dock) dock->GetLong(0, value);
    return value;
}

// The element order is left, right, top, bottom; the getters, the setters and SetMargin all rely
// on it.
int C_OLKSynchObject::MarginElement(int index) const
{
    const C_TProperty* margin = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_POSITION_MARGIN) : nullptr;
    qint32 value = 0;
    if (margin) margin->GetLong(index, value);
    return value;
}

// Unlike a position element, a margin creates its property when it is absent, so a single margin
// can be set first.
void C_OLKSynchObject::SetMarginElement(int index, int value)
{
    if (!m_item) return;
    C_TProperty* margin = m_item->FindProperty(I_TProperty::PROPERTY_POSITION_MARGIN);
    if (!margin) margin = m_item->CreateProperty(I_TProperty::PROPERTY_POSITION_MARGIN, I_TProperty::TLong, 4, false);
    if (margin) margin->SetLong(index, value);
}

int C_OLKSynchObject::GetMarginLeft()
{
    return MarginElement(0);
}

int C_OLKSynchObject::GetMarginRight()
{
    return MarginElement(1);
}

int C_OLKSynchObject::GetMarginTop()
{
    return MarginElement(2);
}

int C_OLKSynchObject::GetMarginBottom()
{
    return MarginElement(3);
}

void C_OLKSynchObject::SetMarginLeft(int v)
{
    SetMarginElement(0, v);
}

void C_OLKSynchObject::SetMarginRight(int v)
{
    SetMarginElement(1, v);
}

void C_OLKSynchObject::SetMarginTop(int v)
{
    SetMarginElement(2, v);
}

void C_OLKSynchObject::SetMarginBottom(int v)
{
    SetMarginElement(3, v);
}

void C_OLKSynchObject::SetMargin(int left, int right, int top, int bottom)
{
    SetMarginElement(0, left);
    SetMarginElement(1, right);
    SetMarginElement(2, top);
    SetMarginElement(3, bottom);
}

// ---- bounding box and screen

void C_OLKSynchObject::SetBBox(QRect*)
{
    TLOG_ERROR(QStringLiteral("Call  C_OLKSynchObject::SetBbox  "));
}

QRect C_OLKSynchObject::GetBBox()
{
    return QRect();
}

bool C_OLKSynchObject::FitInsideScreen(int margin)
{
    // Does not create a scene object, unlike DropIt and CenterCamera; an item that has none
    // answers false.
    C_TSceneObject* object = m_item ? m_item->GetSceneObject() : nullptr;
    return object && object->FitsInsideScreen(margin);
}

// ---- drop and cameras

C_TSceneObject* C_OLKSynchObject::MadeSceneObject()
{
    // The view is required before a scene object is made. Creation may still leave none, so
    // callers test the result.
    if (!m_item || !C_TRendererView2DM::GetInstance()) return nullptr;
    if (!m_item->GetSceneObject()) m_item->CreateSceneObject(true, false);
    return m_item->GetSceneObject();
}

void C_OLKSynchObject::DropIt()
{
    C_TSceneObject* object = MadeSceneObject();
    if (!object) return;
    C_TItem* item = object->GetItem();
    // Detached before the release, and only when this participant may write the item; a scene
    // object without an item is detached too.
    if (!item || item->CanWrite()) object->SetParent(nullptr);
    // The drop runs the scripts' OnAttach and releases the item: nothing is read afterwards.
    object->Release(true);
}

void C_OLKSynchObject::CenterCamera(float zoom, bool fit)
{
    C_TSceneObject* object = MadeSceneObject();
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TScene* scene = object ? object->GetScene() : nullptr;
    C_TScene* first = view ? view->GetScene(0) : nullptr;
    C_TCamera* a = scene ? scene->GetCamera() : nullptr;
    C_TCamera* b = first ? first->GetCamera() : nullptr;
    // The camera of the object's scene and that of scene 0 move together to one target; if either
    // is missing, neither moves.
    if (!a || !b) return;
    QPointF position;
    double angle = 0;
    object->GetGlobalTransform(position, angle);
    double x = position.x();
    double y = position.y();
    if (fit) {
        int width = 0;
        int height = 0;
        view->GetSize(width, height);
        // The margins of the object's own scene camera decide the shift for both cameras. With
        // zoom 0 the scaled extent is 0, so there is no shift even when fit is set.
        x -= CameraShift(zoom, object->GetWidth(), width, a->GetLeftMargin(), a->GetRightMargin());
        y -= CameraShift(zoom, object->GetHeight(), height, a->GetTopMargin(), a->GetBottomMargin());
    }
    // Zoom 0 means keep the current scale and change only the position.
    if (zoom != 0) {
        a->SetDestScale(zoom);
        b->SetDestScale(zoom);
    }
    a->SetDestPosition(x, y, 0, 0, 0, 0);
    b->SetDestPosition(x, y, 0, 0, 0, 0);
}
