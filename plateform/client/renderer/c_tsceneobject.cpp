/*
 * Carries the state that scene objects have in common: place in the object tree, glides, fades,
 * docking, anchoring, zones and the sprite that shows them. Position, rotation and z are held
 * relative to the parent. Update advances fades and glides by the elapsed time, and
 * UpdateVisibility then hands the result to the sprite, which is drawn through the scene's draw
 * list. Setters such as SetPos and SetAngle also write to the item, if there is one and it may be
 * written, while glides change the local state alone. A change of parent converts the coordinates
 * so that the object keeps its place in the scene.
 */
#include "c_tsceneobject.h"

#include "c_tcamera.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemdummysprite.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_tsynchcommonmanager.h"
#include "c_tcalltrace.h"
#include "i_tproperty.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlinegeometry.h"
#include "tlog.h"
#include "tmagnetgrid.h"

#include <QSet>
#include <QTransform>
#include <QVarLengthArray>

#include <cfloat>
#include <climits>
#include <cmath>

namespace {
const QString kSceneObjectCounter = QStringLiteral("C_TSceneObject");

// A double as the single-precision value the item stores, clamped to the float range.
float ClampToFloat(double v)
{
    // A finite value past the float range has no defined conversion, so 1e40 becomes FLT_MAX.
    // Infinities and NaN do convert and pass through the line below unchanged.
    if (std::isfinite(v)) return float(qBound(double(-FLT_MAX), v, double(FLT_MAX)));
    return float(v);
}

QString Number(double v)
{
    return QString::number(v, 'g', 6);
}

// The scene's pieces the objects read, in one place.
C_TCamera* CameraOf(const C_TScene* scene)
{
    return scene ? scene->GetCamera() : nullptr;
}

C_TSceneDrawList* DrawListOf(const C_TScene* scene)
{
    return scene ? scene->GetDrawList() : nullptr;
}

C_TItem* ItemById(const C_TItem* item, quint32 id)
{
    C_TItemManager* manager = item ? item->GetManager() : nullptr;
    return manager ? manager->GetTableItem(id) : nullptr;
}

quint64 LocalUser()
{
    return C_TSynchCommonManager::GetLocalUserID();
}

// Whether a zone owner is this client's user: no owner never is.
bool IsLocalOwner(quint64 owner)
{
    return owner != 0 && owner == LocalUser();
}
}  // namespace

// ---- lifecycle

C_TSceneObject::C_TSceneObject(C_TScene* scene, C_TItem* item) : m_scene(scene), m_item(item)
{
    CountInstanceCreated(kSceneObjectCounter);
    // When a derived kind is being built, its part does not exist yet at this point, so a virtual
    // call on the object from AddObject would reach this class's version.
    if (m_scene) m_scene->AddObject(this);
}

C_TSceneObject::~C_TSceneObject()
{
    // The display's hover, highlight and delete-link pointers must not outlive the object.
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance())
        if (C_TRendererDisplay* display = view->GetDisplay()) display->ForgetObject(this);
    // An object deleted without DeleteChildren (a scene going at once) leaves nothing that
    // points at it: anchors both ways, the tree both ways, the item.
    if (m_anchorTarget) m_anchorTarget->RemoveLinked(this);
    // The anchored objects stay alive and merely lose their target; from then on PassToSprite
    // places them by their own position again.
    for (C_TSceneObject* anchored : qAsConst(m_anchored))
        if (anchored->m_anchorTarget == this) anchored->m_anchorTarget = nullptr;
    m_anchored.clear();
    // The sprite first: its children's sprites are found through the child objects.
    if (m_sprite) RemoveSprite();
    // The parent pointer is cleared before the mark is refreshed, because the mark is worked out
    // from the parent. The children keep their coordinates as numbers here, without the conversion
    // that SetParentObject makes.
    for (C_TSceneObject* child : qAsConst(m_children)) {
        child->m_parent = nullptr;
        child->RefreshPrivateZoneMark();
    }
    m_children.clear();
    if (m_parent) m_parent->m_children.removeAll(this);
    // The item is told only if it still points here; one that already shows another object must
    // keep that link.
    if (m_item && m_item->GetSceneObject() == this) m_item->ClearSceneObject();
    CountInstanceDeleted(kSceneObjectCounter);
}

bool C_TSceneObject::Init()
{
    TASSERT_GUI_THREAD();
    OnInit();
    return true;
}

void C_TSceneObject::OnInit() {}

// ---- the kinds' operations: ignored by the kinds that do not take them

bool C_TSceneObject::Init(const QFont&, const double[2], const QString&)
{
    return false;
}

void C_TSceneObject::SetText(const QString&) {}
void C_TSceneObject::SetTextRange(int, int) {}
void C_TSceneObject::SetFont(const QFont&) {}
void C_TSceneObject::SetAlignment(int) {}
void C_TSceneObject::SetWordWrap(bool) {}
void C_TSceneObject::SetBold(bool) {}
void C_TSceneObject::SetItalic(bool) {}
void C_TSceneObject::SetUnderline(bool) {}

bool C_TSceneObject::Init(C_TTexture*, C_TBitMask*, int, int)
{
    return false;
}

bool C_TSceneObject::InitRect(C_TTexture*, C_TBitMask*, int, int, int, int)
{
    return false;
}

bool C_TSceneObject::InitNineSlice(C_TTexture*, C_TBitMask*, int, int, int, int, int, int, int, int)
{
    return false;
}

void C_TSceneObject::SetTileMode(bool) {}

bool C_TSceneObject::SetImage(C_TTexture*, C_TBitMask*, int, int)
{
    return false;
}

void C_TSceneObject::SetSrcRect(int, int, int, int) {}
void C_TSceneObject::SetHighlightImage(C_TTexture*, C_TBitMask*) {}
void C_TSceneObject::SetHighLightSrcRect(int, int, int, int) {}
void C_TSceneObject::SetPrivateImage(C_TTexture*, C_TBitMask*) {}
void C_TSceneObject::SetPrivateSrcRect(int, int, int, int) {}
void C_TSceneObject::SetIndexedImage(C_TTexture*, C_TBitMask*, double, double, double, double, int) {}
void C_TSceneObject::SetOrigin(int, int) {}
void C_TSceneObject::SetAdjustToBitmap(bool) {}
void C_TSceneObject::SetStreamList(const QList<QRect>&) {}
void C_TSceneObject::SetStartPoint(float, float) {}
void C_TSceneObject::SetEndPoint(float, float) {}
void C_TSceneObject::SetPenWidth(float) {}
void C_TSceneObject::SplinesAdded() {}
void C_TSceneObject::UpdateSpline(int) {}
void C_TSceneObject::SetTarget(C_TSceneObject*) {}
void C_TSceneObject::SetLineWidth(float) {}
void C_TSceneObject::SetStartArrow(bool) {}
void C_TSceneObject::SetEndArrow(bool) {}
void C_TSceneObject::SetArrowSize(int) {}

bool C_TSceneObject::StartScriptStroke(bool, int)
{
    return false;
}

bool C_TSceneObject::EndScriptStroke(int, bool&)
{
    return false;
}

// Resets plain fields only: the item is not written, the sprite is not told, and parent, children
// and anchors stay. The private zone flag is cleared before the mark is refreshed, so an object
// below a private zone still inherits the mark from its parent.
void C_TSceneObject::ResetTransform()
{
    TASSERT_GUI_THREAD();
    m_itemType = 0;
    m_w = m_h = 0;
    m_sizeChanged = false;
    m_dockCode = DK_None;
    m_marginRect = QRectF();
    m_position = QPointF();
    m_rotation = 0;
    m_fadeLevel = 1;
    m_fadeSpeed = 0;
    m_fadePingPong = false;
    m_fadeStopAtZero = false;
    m_tint = QColor(255, 255, 255, 255);
    m_secondColor = QColor();
    m_baseAlpha = 255;
    m_zOrder = 0;
    m_visibleFlag = true;
    m_focus = m_container = m_linkable = m_move = false;
    m_dragging = m_pendingDeletion = m_releaseOnTop = false;
    m_screenFixed = false;
    m_noRotateRender = m_keepOwnership = false;
    m_privateZoneFlag = false;
    RefreshPrivateZoneMark();
    m_hidingZoneFlag = false;
    m_privateFace = false;
    m_isHandLayout = false;
    m_scalesChildren = true;
    m_grabbingPointer = -1;
    m_hidingOwner = 0;
    m_magnetStepX = m_magnetStepY = 0;
    m_moveStart = m_moveTarget = QPointF();
    m_moveElapsed = m_moveDuration = 0;
    // With both durations at 0, GlideStep returns before it reads a start or a target, so the
    // rotation's old start and target can stay as they are.
    m_rotationElapsed = m_rotationDuration = 0;
}

// ---- per frame

bool C_TSceneObject::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    // This comes before the test for hidden objects, so an object that is hidden still follows its
    // parent's size and the layout.
    if (m_dockCode != DK_None && ((m_parent && m_parent->m_sizeChanged) || (m_scene && m_scene->IsLayoutChanged())))
        Redock();
    // Hidden by itself, not by its fade: a faded-out object must go on fading, or a
    // ping-pong fade or a move waiting for the level to rise again would stop for good.
    if (!m_visibleFlag || m_baseAlpha == 0) return true;
    if (!UpdateFade(elapsedMs)) return false;
    // At level 0 the glides pause: their elapsed time does not grow, and they go on from the same
    // point once the level rises.
    if (m_fadeLevel == 0) return true;
    UpdateMoves(elapsedMs);
    return true;
}

bool C_TSceneObject::UpdateFade(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    if (m_fadeSpeed != 0 && elapsedMs > 0) {
        // The speed is in levels per second: at -0.5, a frame of 40 ms lowers the level by 0.02.
        m_fadeLevel += elapsedMs * m_fadeSpeed / 1000;
        if (m_fadeLevel <= 0) {
            m_fadeLevel = 0;
            // The flag allows a single turn. A fade from 1 down to 0 reverses here and clears it,
            // and the way back up then ends with speed 0. It is tested before m_fadeStopAtZero, so
            // a fade that turns does not return false at this point.
            if (m_fadePingPong) {
                m_fadeSpeed = -m_fadeSpeed;
                m_fadePingPong = false;
            } else if (m_fadeStopAtZero) {
                return false;
            } else {
                m_fadeSpeed = 0;
            }
        }
        // The test is strict, so a rising fade that lands on exactly 1 ends in the next frame,
        // when it goes past.
        if (m_fadeLevel > 1) {
            m_fadeLevel = 1;
            if (m_fadePingPong) {
                m_fadeSpeed = -m_fadeSpeed;
                m_fadePingPong = false;
            } else {
                m_fadeSpeed = 0;
            }
        }
        // A level that is not a number (a peer's fade) ends the fade where it is.
        if (std::isnan(m_fadeLevel)) {
            // NaN fails both range tests above and would otherwise stay in the level through every
            // later addition. The object ends at its full base alpha.
            m_fadeLevel = 1;
            m_fadeSpeed = 0;
        }
    }
    // The alpha is worked out anew from m_baseAlpha, so rounding does not pile up from frame to
    // frame: base 200 at level 0.5 gives 100. IsVisible reads this alpha, which is how a level of
    // 0 hides the object and, through IsShownInScene, its descendants.
    m_tint.setAlpha(TLineGeometry::ClampTrunc(m_baseAlpha * m_fadeLevel) & 0xFF);
    return true;
}

namespace {
// One frame of a running glide (a move or a rotation): the value goes from start to target
// over the duration, and the duration drops to 0 once the target is reached.
template <typename T>
void GlideStep(T& value, const T& start, const T& target, qint64& elapsed, qint64& duration, int elapsedMs)
{
    // A duration of 0 means that no glide is running, and the value is left alone.
    if (duration <= 0) return;
    // The clamp makes a long frame end on the target instead of beyond it, and keeps a negative
    // step from going back before the start.
    elapsed = qBound<qint64>(0, elapsed + elapsedMs, duration);
    if (elapsed == duration) {
        value = target;
        duration = 0;
    } else {
        // From 10 to 30 over 200 ms, 50 ms in, the value is 10 + 20 * 0.25 = 15. Each step is
        // taken from the start, not from the last value, so errors do not add up.
        value = start + (target - start) * (double(elapsed) / double(duration));
    }
}
}  // namespace

void C_TSceneObject::UpdateMoves(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    // The position is changed directly, without SetPos, so the frames of a glide are not written
    // to the item.
    GlideStep(m_position, m_moveStart, m_moveTarget, m_moveElapsed, m_moveDuration, elapsedMs);
    // Angles glide as plain numbers and not by the shorter way round: from 350 to 10, the halfway
    // value is 180.
    GlideStep(m_rotation, m_rotationStart, m_rotationTarget, m_rotationElapsed, m_rotationDuration, elapsedMs);
}

void C_TSceneObject::Invalidate()
{
    TASSERT_GUI_THREAD();
    if (m_sprite) m_sprite->MarkMoved();
}

bool C_TSceneObject::UpdateVisibility()
{
    TASSERT_GUI_THREAD();
    if (!m_sprite) return false;
    // A hidden object's sprite is switched off and given no new values; PassToSprite catches up
    // with all of them when the object is shown again.
    if (!IsShownInScene()) {
        m_sprite->SetVisible(false);
        return false;
    }
    m_sprite->SetVisible(true);
    PassToSprite();
    return true;
}

bool C_TSceneObject::IsShownInScene() const
{
    if (!IsVisible() || !m_scene || !m_scene->GetVisible()) return false;
    // An ancestor that has faded to alpha 0 hides the whole subtree just as one that is switched
    // off, since IsVisible covers both.
    for (const C_TSceneObject* a = m_parent; a; a = a->m_parent)
        if (!a->IsVisible()) return false;
    return true;
}

void C_TSceneObject::PassToSprite()
{
    // An anchored object does not take its place straight from m_position. PlaceOnAnchor works it
    // out, and in this path only while the target's sprite has dirty geometry; otherwise the
    // sprite stays where it was last put.
    if (m_anchorTarget) {
        if (m_anchorTarget->m_sprite && m_anchorTarget->m_sprite->IsGeometryDirty()) PlaceOnAnchor();
    } else {
        m_sprite->SetPositionAndAngle(m_position.x(), m_position.y(), SpriteAngle());
    }
    m_sprite->SetColor(m_tint, false);
    m_sprite->SetSecondColor(m_secondColor);
    m_sprite->SetScreenFixed(m_screenFixed);
    m_sprite->ChangeLayer(GetGlobalZ());
}

double C_TSceneObject::SpriteAngle() const
{
    // Turning the sprite against the camera keeps it upright on the screen: with the camera at 30
    // the sprite gets -30, and the object's own rotation is not used. Without a camera the own
    // rotation applies.
    if (m_noRotateRender)
        if (C_TCamera* camera = CameraOf(m_scene)) return -camera->GetAngle();
    return m_rotation;
}

C_TSceneObject* C_TSceneObject::HitTest(int x, int y, int tolerance)
{
    TASSERT_GUI_THREAD();
    return m_sprite && m_sprite->IsShown() && m_sprite->HitTest(x, y, tolerance) ? this : nullptr;
}

bool C_TSceneObject::IsFarFrom(int, int, double)
{
    TASSERT_GUI_THREAD();
    return false;
}

// Grab, Release and ArrangeInHand: c_tsceneobject_drag.cpp.

// ---- tear-down

void C_TSceneObject::DeleteChildren()
{
    // Despite the name, no child is deleted. The object is cut loose from the objects anchored to
    // it, its own anchor target, its item and its parent, and loses its sprite; the child objects
    // stay linked to it.
    TASSERT_GUI_THREAD();
    while (!m_anchored.isEmpty()) m_anchored.takeFirst()->SetAnchor(nullptr, 0, 0, DK_Center, false, false);
    // Its own anchor too: a target deleted later must not reach this object.
    if (m_anchorTarget) SetAnchor(nullptr, 0, 0, DK_Center, false, false);
    if (m_item && m_item->GetSceneObject() == this) m_item->ClearSceneObject();
    // The item is let go before the parent. SetParentObject converts the position and resets the
    // zones, and with the item still attached those changes would be written to it and spread to
    // its children.
    m_item = nullptr;
    SetParentObject(nullptr, false);
    if (m_sprite) RemoveSprite();
}

void C_TSceneObject::MarkForDeletion()
{
    TASSERT_GUI_THREAD();
    // With a scene, the removal is the scene's business, and nothing of this object is touched
    // after the call. Without one, the object is marked and cut loose here, but not deleted.
    if (m_scene) {
        m_scene->RemoveObject(this);
        return;
    }
    m_pendingDeletion = true;
    DeleteChildren();
}

void C_TSceneObject::RemoveSprite()
{
    TASSERT_GUI_THREAD();
    C_TItemSprite* sprite = m_sprite;
    if (!sprite) return;
    // The member is cleared first, so nothing that runs during the removal can reach the dying
    // sprite through this object.
    m_sprite = nullptr;
    // Child sprites must not keep a parent that goes.
    for (C_TSceneObject* child : qAsConst(m_children))
        if (child->m_sprite && child->m_sprite->GetParentSprite() == sprite) child->m_sprite->SetParentSprite(nullptr);
    sprite->SetParentSprite(nullptr);
    if (C_TSceneDrawList* list = sprite->GetDrawList())
        list->RemoveSprite(sprite);  // vacates its rectangles and deletes it
    else
        delete sprite;
}

void C_TSceneObject::SetSprite(C_TItemSprite* sprite)
{
    // This test is needed for more than speed: RemoveSprite deletes the current sprite, so setting
    // the same one again would store a dangling pointer. The object owns whatever sprite it is
    // given.
    if (sprite == m_sprite) return;
    RemoveSprite();
    m_sprite = sprite;
}

// ---- transform chain

void C_TSceneObject::GetGlobalTransform(QPointF& position, double& angle) const
{
    // From the root down, by a loop: a peer's chain of items may be of any length.
    QVarLengthArray<const C_TSceneObject*, 32> chain;
    for (const C_TSceneObject* o = this; o; o = o->m_parent) chain.append(o);
    QPointF p = chain.last()->m_position;
    double a = chain.last()->m_rotation;
    for (int i = chain.size() - 2; i >= 0; --i) {
        const C_TSceneObject* o = chain.at(i);
        // The local point is turned by the parent's angle and then shifted by the parent's
        // position. With a parent at (100, 0) turned by 90, a child at (10, 0) comes out at (100,
        // 10). The angles simply add up and are not brought back into 0 to 360.
        p = QTransform().translate(p.x(), p.y()).rotate(a).map(o->m_position);
        a += o->m_rotation;
    }
    position = p;
    angle = a;
}

int C_TSceneObject::GetGlobalZ() const
{
    // Summed wide: peers' z values may add up past the int range.
    qint64 z = 0;
    for (const C_TSceneObject* o = this; o; o = o->m_parent) z += o->m_zOrder;
    return int(qBound<qint64>(INT_MIN, z, INT_MAX));
}

bool C_TSceneObject::IsInPrivateZone() const
{
    return m_inPrivateZone;
}

void C_TSceneObject::RefreshPrivateZoneMark()
{
    // Down the tree by a loop; a subtree whose mark does not change is consistent already.
    QList<C_TSceneObject*> pending{this};
    while (!pending.isEmpty()) {
        C_TSceneObject* o = pending.takeLast();
        // A parent is taken from the list before its children are added, so its mark is settled by
        // the time theirs are worked out from it.
        const bool mark = o->m_privateZoneFlag || (o->m_parent && o->m_parent->m_inPrivateZone);
        if (mark == o->m_inPrivateZone && o != this) continue;
        o->m_inPrivateZone = mark;
        pending += o->m_children;
    }
}

bool C_TSceneObject::IsAncestorOf(const C_TSceneObject* object) const
{
    // The walk starts at the object itself, so an object counts as its own ancestor.
    for (const C_TSceneObject* o = object; o; o = o->m_parent)
        if (o == this) return true;
    return false;
}

// ---- placing

bool C_TSceneObject::CanWriteItem() const
{
    return !m_item || m_item->CanWrite();
}

// Index 0 is x, 1 is y, 2 is z and 3 is the angle, as the callers below use them. An item without
// the position property is passed over silently.
void C_TSceneObject::WritePosition(int index, double value)
{
    if (m_item && m_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE))
        m_item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, index, ClampToFloat(value), true);
}

bool C_TSceneObject::IsMagnetOn()
{
    C_TMain* main = C_TMain::Get();
    return main && main->GetRoom() && main->GetRoom()->GetMagnet();
}

void C_TSceneObject::StorePosition(const QPointF& p)
{
    m_position = p;
}

void C_TSceneObject::SetPos(double x, double y)
{
    TASSERT_GUI_THREAD();
    // A refusal leaves the local position as it was too, so it does not drift away from an item
    // that may not be written. Once the position is stored, the item is written only if the object
    // has a sprite.
    if (!CanWriteItem()) return;
    StorePosition(QPointF(x, y));
    if (m_item && m_sprite) {
        WritePosition(0, x);
        WritePosition(1, y);
    }
}

void C_TSceneObject::MoveTo(double x, double y)
{
    TASSERT_GUI_THREAD();
    // Unlike SetPos, this neither asks whether the item may be written nor writes to it, and it
    // snaps to the magnet grid when the room's magnet is on.
    QPointF p(x, y);
    if (IsMagnetOn()) p = SnapToMagnetGrid(p, m_magnetStepX, m_magnetStepY);
    StorePosition(p);
}

void C_TSceneObject::SetZ(int z)
{
    TASSERT_GUI_THREAD();
    // A private zone keeps its fixed z whatever is asked for. The replacement comes before the
    // comparison, so a zone that is already there writes nothing.
    if (m_privateZoneFlag) z = PRIVATE_ZONE_Z;
    if (z == m_zOrder) return;
    if (!CanWriteItem()) return;
    m_zOrder = z;
    WritePosition(2, z);
}

void C_TSceneObject::SetAngle(double angle)
{
    TASSERT_GUI_THREAD();
    if (!CanWriteItem()) return;
    SetAngleValue(angle);
    WritePosition(3, angle);
}

void C_TSceneObject::SetSize(double w, double h)
{
    TASSERT_GUI_THREAD();
    if (w == m_w && h == m_h) return;
    m_w = w;
    m_h = h;
    // The sprite marks its geometry and appearance dirty when its size changes.
    if (m_sprite) m_sprite->SetSize(w, h);
    Redock();
    // Docked children look at this flag in their own Update and dock themselves again.
    m_sizeChanged = true;
}

void C_TSceneObject::SetSourceSize(double w, double h)
{
    TASSERT_GUI_THREAD();
    m_sourceW = w;
    m_sourceH = h;
}

void C_TSceneObject::SetMarginRect(int left, int right, int top, int bottom)
{
    TASSERT_GUI_THREAD();
    // The sides come in the order left, right, top, bottom and are kept as offsets. For (5, -5, 3,
    // -3) the rectangle has x 5 and width -10, and docking gets the right offset back as 5 - 10 =
    // -5. Widening to double before the subtraction avoids integer overflow.
    m_marginRect = QRectF(left, top, double(right) - left, double(bottom) - top);
    Redock();
}

void C_TSceneObject::SetColor(const QColor& colour)
{
    TASSERT_GUI_THREAD();
    m_tint = colour.isValid() ? colour : QColor(255, 255, 255, 255);
    // UpdateFade scales this stored alpha, so a colour set during a fade is dimmed again by the
    // current level in the next frame that runs the fade.
    m_baseAlpha = m_tint.alpha();
    if (m_sprite) m_sprite->SetColor(m_tint, false);
}

void C_TSceneObject::SetColorRGBA(int r, int g, int b, int a)
{
    TASSERT_GUI_THREAD();
    // Each channel keeps its low eight bits, so 256 becomes 0 and not 255.
    SetColor(QColor::fromRgba(qRgba(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF)));
}

void C_TSceneObject::SetSecondColor(const QColor& colour)
{
    TASSERT_GUI_THREAD();
    m_secondColor = colour;
}

void C_TSceneObject::StartMoveTo(double x, double y, int durationMs)
{
    TASSERT_GUI_THREAD();
    // A docked object gets its place from the dock and therefore takes no glide.
    if (m_dockCode != DK_None || QPointF(x, y) == m_position) return;
    m_moveStart = m_position;
    m_moveTarget = QPointF(x, y);
    m_moveElapsed = 0;
    // A duration of 0 or less starts nothing, because GlideStep takes it as no glide; the object
    // then stays where it is.
    m_moveDuration = durationMs;
}

void C_TSceneObject::StartRotateTo(double angle)
{
    TASSERT_GUI_THREAD();
    if (angle == m_rotation) return;
    m_rotationStart = m_rotation;
    m_rotationTarget = angle;
    m_rotationElapsed = 0;
    m_rotationDuration = kRemoteMoveMs;
}

void C_TSceneObject::FinishMoves()
{
    TASSERT_GUI_THREAD();
    // Running glides jump to their targets, again without writing to the item.
    if (m_moveDuration > 0) {
        StorePosition(m_moveTarget);
        m_moveDuration = 0;
    }
    if (m_rotationDuration > 0) {
        SetAngleValue(m_rotationTarget);
        m_rotationDuration = 0;
    }
}

void C_TSceneObject::SetFading(double level, double speedPerSecond, bool stopAtZero)
{
    TASSERT_GUI_THREAD();
    m_fadeLevel = level;
    m_fadeSpeed = speedPerSecond;
    m_fadeStopAtZero = stopAtZero;
    m_fadePingPong = false;
}

void C_TSceneObject::SetMagnetSteps(int x, int y)
{
    TASSERT_GUI_THREAD();
    m_magnetStepX = x;
    m_magnetStepY = y;
}

// ---- docking

void C_TSceneObject::SetDock(int code)
{
    TASSERT_GUI_THREAD();
    // Docking needs the sprite's size. Without a sprite the code is just remembered for a later
    // docking.
    if (!m_sprite) {
        m_dockCode = code;
        return;
    }
    if (!m_scene) return;
    SetDockCode(code, TLineGeometry::ClampTrunc(m_sprite->GetWidth()), TLineGeometry::ClampTrunc(m_sprite->GetHeight()));
}

void C_TSceneObject::SetDockCode(int code, int w, int h)
{
    TASSERT_GUI_THREAD();
    if (!m_scene) return;
    // The range test relies on the dock codes from DK_Top to DK_Center being consecutive. A code
    // outside it, such as DK_None, is stored but does not move the object.
    if (code >= DK_Top && code <= DK_Center) {
        if (m_parent)
            DockInParent(code, w, h);
        else
            DockInScreen(code, w, h);
    }
    m_dockCode = code;
    UpdateVisibility();
}

void C_TSceneObject::DockInParent(int code, int w, int h)
{
    double c = 1;
    // A child of fixed screen size in a parent that scales with the camera covers fewer scene
    // units as the camera zooms in. At scale 2, c is 0.5 and a child 100 wide takes up 50 units of
    // the parent.
    if (m_screenFixed && !m_parent->m_screenFixed)
        if (C_TCamera* camera = CameraOf(m_scene)) c = 1 / camera->GetScale();
    const double hw = (w * c + 1) / 2;
    const double hh = (h * c + 1) / 2;
    const double pw = m_parent->m_w / 2;
    const double ph = m_parent->m_h / 2;
    const double left = m_marginRect.x() * c;
    const double top = m_marginRect.y() * c;
    const double right = (m_marginRect.x() + m_marginRect.width()) * c;
    const double bottom = (m_marginRect.y() + m_marginRect.height()) * c;
    // Positions count from the parent's centre. With a parent 200 wide, a child 49 wide, a left
    // margin of 5 and c at 1, hw is 25 and leftX is -100 + 25 + 5 = -70. Dividing by c brings the
    // result back to the child's own units.
    const double leftX = (-pw + hw + left) / c;
    const double rightX = (pw - hw + right) / c;
    const double topY = (-ph + hh + top) / c;
    const double bottomY = (ph - hh + bottom) / c;
    QPointF p = m_position;
    // An edge sets one coordinate and leaves the other alone, a corner sets both, and the centre
    // ignores the margins.
    switch (code) {
    case DK_Top: p.setY(topY); break;
    case DK_Bottom: p.setY(bottomY); break;
    case DK_Left: p.setX(leftX); break;
    case DK_Right: p.setX(rightX); break;
    case DK_TopLeft: p = QPointF(leftX, topY); break;
    case DK_TopRight: p = QPointF(rightX, topY); break;
    case DK_BottomLeft: p = QPointF(leftX, bottomY); break;
    case DK_BottomRight: p = QPointF(rightX, bottomY); break;
    case DK_Center: p = QPointF(0, 0); break;
    default: return;
    }
    PlaceDocked(p);
}

void C_TSceneObject::DockInScreen(int code, int w, int h)
{
    const int sw = m_scene->GetScreenWidth();
    const int sh = m_scene->GetScreenHeight();
    const QTransform& s = m_scene->GetInverseTransform();
    const double hw = (w + 1.0) / 2;
    const double hh = (h + 1.0) / 2;
    const double left = m_marginRect.x();
    const double top = m_marginRect.y();
    const double right = m_marginRect.x() + m_marginRect.width();
    const double bottom = m_marginRect.y() + m_marginRect.height();
    // The screen corners are taken into scene units first. If the scene's origin lies in the
    // middle of an 800 by 600 screen at scale 1, the top left corner is (-400, -300), and an
    // object of 99 by 49 without margins docks there at (-350, -275).
    const QPointF tl = s.map(QPointF(0, 0));
    const QPointF tr = s.map(QPointF(sw, 0));
    const QPointF bl = s.map(QPointF(0, sh));
    const QPointF br = s.map(QPointF(sw, sh));
    QPointF p = m_position;
    switch (code) {
    case DK_Top: p.setY(tl.y() + hh + top); break;
    case DK_Bottom: p.setY(bl.y() - hh + bottom); break;
    case DK_Left: p.setX(tl.x() + hw + left); break;
    case DK_Right: p.setX(tr.x() - hw + right); break;
    case DK_TopLeft: p = QPointF(tl.x() + hw + left, tl.y() + hh + top); break;
    case DK_TopRight: p = QPointF(tr.x() - hw + right, tr.y() + hh + top); break;
    case DK_BottomLeft: p = QPointF(bl.x() + hw + left, bl.y() - hh + bottom); break;
    case DK_BottomRight: p = QPointF(br.x() - hw + right, br.y() - hh + bottom); break;
    case DK_Center: p = s.map(QPointF(sw / 2, sh / 2)) - QPointF(hw, hh); break;
    default: return;
    }
    m_sprite->MarkMoved();
    PlaceDocked(p);
}

void C_TSceneObject::PlaceDocked(const QPointF& p)
{
    // SetPos writes the unsnapped point to the item. The line after it then sets the local
    // position, snapped if the magnet is on, and does so even when SetPos refused because the item
    // may not be written.
    SetPos(p.x(), p.y());
    StorePosition(IsMagnetOn() ? SnapToMagnetGrid(p, m_magnetStepX, m_magnetStepY) : p);
}

bool C_TSceneObject::FitsInsideScreen(int margin) const
{
    if (!m_scene) return false;
    double z = 1;
    if (C_TCamera* camera = CameraOf(m_scene)) z = camera->GetScale();
    // The margin counts on both sides, and an exact fit is not enough: at scale 2, a width of 300
    // with margin 10 needs a screen wider than 620.
    return m_scene->GetScreenWidth() > z * m_w + 2.0 * margin && m_scene->GetScreenHeight() > 2.0 * margin + z * m_h;
}

// ---- visibility and look

void C_TSceneObject::SetVisible(bool visible)
{
    TASSERT_GUI_THREAD();
    // The comparison has to come before m_visibleFlag changes, since IsVisible reads it. Hiding
    // reaches the sprite at once; showing is left to UpdateVisibility, which also looks at the
    // ancestors and the scene.
    if (m_sprite && visible != IsVisible()) {
        if (!visible) m_sprite->SetVisible(false);
        m_sprite->MarkMoved();
    }
    m_visibleFlag = visible;
}

bool C_TSceneObject::IsVisible() const
{
    return m_visibleFlag && m_tint.alpha() != 0;
}

void C_TSceneObject::SetNoScaleRender(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_screenFixed) return;
    m_screenFixed = on;
    // DockInParent scales sizes and margins by this flag, so a docked place has to be worked out
    // again.
    Redock();
}

void C_TSceneObject::SetShadow(bool on)
{
    TASSERT_GUI_THREAD();
    if (m_privateZoneFlag || !m_sprite) return;
    m_sprite->SetShadow(on);
}

void C_TSceneObject::Set3DIso(bool on)
{
    TASSERT_GUI_THREAD();
    m_is3DIso = on;
    if (m_sprite && m_sprite->IsOrderByScreenY() != on) m_sprite->SetOrderByScreenY(on);
}

void C_TSceneObject::SetHandLayout(bool on)
{
    TASSERT_GUI_THREAD();
    m_isHandLayout = on;
    // Ordering by x applies only while the object has a hiding owner. Without one the flag is just
    // kept, and SetHidingZone uses it when an owner is set.
    if (m_sprite && m_hidingOwner != 0 && m_sprite->IsOrderByPosition() != on) m_sprite->SetOrderByPosition(on);
}

// ---- tree, scene, sprite

void C_TSceneObject::CreateDummySprite(int w, int h)
{
    TASSERT_GUI_THREAD();
    C_TItemDummySprite* sprite = new C_TItemDummySprite();
    AdoptSprite(sprite);
    // This size goes to the sprite alone; m_w and m_h keep their values.
    sprite->SetSize(w, h);
}

void C_TSceneObject::AdoptSprite(C_TItemSprite* sprite)
{
    SetSprite(sprite);
    if (!sprite) return;
    // Some sprites make their points themselves and then set sizes of their own.
    if (sprite->GetPointCount() == 0) sprite->InitPoints(4);
    // The item id serves as the sequence in the draw order, so sprites that are otherwise equal
    // are drawn in the order of their ids.
    sprite->SetOrderId(int(GetItemID()));
    if (m_parent && m_parent->m_sprite) sprite->SetParentSprite(m_parent->m_sprite);
    sprite->ChangeLayer(GetGlobalZ());
    // The list sorts the sprite in by layer, parent sprite and order id, so all three have to be
    // set before it is added.
    if (C_TSceneDrawList* list = DrawListOf(m_scene)) list->AddSprite(sprite);
}

void C_TSceneObject::SetScene(C_TScene* scene)
{
    TASSERT_GUI_THREAD();
    m_scene = scene;
    C_TSceneDrawList* list = DrawListOf(m_scene);
    if (m_sprite && list && m_sprite->GetDrawList() != list) list->AddSprite(m_sprite);
}

void C_TSceneObject::SetParent(C_TSceneObject* parent)
{
    TASSERT_GUI_THREAD();
    if (!m_item) {
        SetParentObject(parent, false);
        return;
    }
    // With an item, the change goes through the item's parent id and the objects are not linked
    // here. A null parent, or one without an item, stands for the scene, whose id is used then; an
    // id of 0 changes nothing.
    if (!m_item->CanWrite()) return;
    quint32 id = 0;
    if (parent && parent->m_item)
        id = parent->m_item->GetID();
    else if (m_scene)
        id = quint32(m_scene->GetID());
    if (id != 0) m_item->SetParentID(id);
}

bool C_TSceneObject::IsOutsideView() const
{
    return m_sprite && m_sprite->IsOffScreen(m_sprite->GetPointCount());
}

void C_TSceneObject::ClearSpriteItemId()
{
    TASSERT_GUI_THREAD();
    if (m_sprite) m_sprite->SetOrderId(0);
}

quint32 C_TSceneObject::GetItemID() const
{
    return m_item ? m_item->GetID() : 0;
}

quint64 C_TSceneObject::GetItemOwner() const
{
    return m_item ? m_item->GetOwner() : 0;
}

bool C_TSceneObject::HasShownSprite() const
{
    return m_sprite && m_sprite->IsShown();
}

// ---- parents and zones

void C_TSceneObject::LinkChanged(C_TSceneObject* child, bool removed, bool finishMoves)
{
    TASSERT_GUI_THREAD();
    if (!child) return;
    // Here the child's coordinates are taken as they stand: running glides end at their targets
    // and nothing is converted between the two parents.
    if (finishMoves) {
        child->FinishMoves();
        return;
    }
    const QPointF before = child->m_position;
    QPointF p;
    double a = 0;
    if (removed) {
        // This walks up the child's parent chain, so the child must still be linked to its old
        // parent; SetParentObject clears the link only after this call.
        child->GetGlobalTransform(p, a);
        if (IsMagnetOn()) p = SnapToMagnetGrid(p, child->m_magnetStepX, child->m_magnetStepY);
        child->SetPos(p.x(), p.y());
        // Within 5 degrees of a right angle, the angle becomes that right angle.
        const int d = TLineGeometry::ClampTrunc(a + 360) % 360;
        const int e = (d + 5) % 90;
        // For an angle of 93, d is 93 and e is 98 % 90 = 8, which gives 93 - 8 + 5 = 90. For 87, e
        // is 2 and the result is 90 as well. For 100, e is 15 and the angle stays.
        child->SetAngle(e <= 10 ? d - e + 5 : a);
    } else {
        QPointF origin;
        GetGlobalTransform(origin, a);
        // This undoes the parent's transform: the point is shifted first and turned back second.
        // With the parent at (100, 0) turned by 90, a child at (100, 10) in the scene becomes (10,
        // 0).
        p = QTransform().rotate(-a).translate(-origin.x(), -origin.y()).map(child->m_position);
        if (IsMagnetOn()) p = SnapToMagnetGrid(p, child->m_magnetStepX, child->m_magnetStepY);
        child->SetPos(p.x(), p.y());
        child->SetAngle(child->m_rotation - a);
    }
    TLOG3(QStringLiteral("LinkChanged old pos =(") + Number(before.x()) + QStringLiteral(",") + Number(before.y())
          + QStringLiteral(") - new pos = (") + Number(child->m_position.x()) + QStringLiteral(",")
          + Number(child->m_position.y()) + QStringLiteral(")"));
}

void C_TSceneObject::SetParentObject(C_TSceneObject* parent, bool finishMoves)
{
    TASSERT_GUI_THREAD();
    // A parent inside this object's own subtree would close a cycle that every walk up the
    // chain would follow for ever.
    if (parent && !m_children.isEmpty() && IsAncestorOf(parent)) {
        TLOG_WARNING(QStringLiteral("C_TSceneObject::SetParentObject() parent cycle refused for item ")
                     + QString::number(GetItemID()));
        return;
    }
    if (parent == this) return;
    bool wasInZone = m_hidingZoneFlag;
    // Leaving puts the object into scene coordinates, and joining below turns those into the new
    // parent's. Apart from snapping, the object thus stays in place when it goes from one parent
    // to another. Whether it came from a zone is noted before the old link is gone.
    if (C_TSceneObject* old = m_parent) {
        if (m_sprite) m_sprite->SetParentSprite(nullptr);
        old->LinkChanged(this, true, finishMoves);
        if (old->m_hidingZoneFlag || old->IsInPrivateZone()) wasInZone = true;
        old->m_children.removeAll(this);
    }
    m_parent = parent;
    // The mark depends on m_parent, so it is refreshed after the new parent is set and before the
    // zone rules run.
    RefreshPrivateZoneMark();
    if (!parent) {
        // An object that goes to the top level loses its hiding owner and private face, unless it
        // is a zone itself.
        if (!m_privateZoneFlag && !m_hidingZoneFlag) {
            SetHidingZone(quint64(0));
            SetZone(false);
        }
        return;
    }
    parent->m_children.append(this);
    parent->LinkChanged(this, false, finishMoves);
    Redock();
    if (!m_privateZoneFlag) ApplyZoneRules(parent, wasInZone);
    if (m_sprite && parent->m_sprite) m_sprite->SetParentSprite(parent->m_sprite);
}

void C_TSceneObject::ApplyZoneRules(C_TSceneObject* parent, bool wasInZone)
{
    const quint64 parentOwner = parent->GetItemOwner();
    // The first rule that fits decides: a hiding zone as parent, then a parent in a private zone,
    // then a parent that carries a hiding owner, and last the plain parents.
    if (parent->m_hidingZoneFlag) {
        SetHidingZone(quint64(0));
        SetZone(true);
    } else if (parent->IsInPrivateZone()) {
        SetHidingZone(parentOwner);
        const bool local = IsLocalOwner(parentOwner);
        // If user 7 owns the parent, user 7's client passes false here and asks to acquire the
        // item, while other clients pass true. With no owner, every client passes true.
        SetZone(!local);
        if (local) AskAcquireWithChildren();
    } else if (parent->m_hidingOwner != 0) {
        SetHidingZone(parentOwner);
        const bool local = IsLocalOwner(parent->m_hidingOwner);
        SetZone(!local);
        if (local) AskAcquireWithChildren();
    } else if (m_hidingOwner != 0) {
        // An object that comes straight from a zone keeps its hiding owner and face under a plain
        // parent. Otherwise both are cleared, unless the new parent belongs to that same owner.
        if (parentOwner != m_hidingOwner && !wasInZone) {
            SetHidingZone(quint64(0));
            SetZone(false);
        }
    } else if (!wasInZone) {
        SetHidingZone(quint64(0));
        SetZone(false);
    }
}

void C_TSceneObject::AskAcquireWithChildren()
{
    if (!m_item || !C_TItem::IsGlobalID(m_item->GetID()) || m_item->GetTypeName() == QLatin1String("Layer")) return;
    C_TClientSynchItem* client = C_TClientSynchItem::GetInstance();
    if (!client) return;
    client->AskAcquire(m_item->GetID());
    // Only the direct children are asked for, not those further down.
    const QList<quint32> children = m_item->GetChildren();
    if (!children.isEmpty()) client->AskAcquireList(children);
}

// The two propagations go down the item tree by a loop, each item once: peers' trees may be
// of any depth, and their child lists may even meet again.
void C_TSceneObject::SetHidingZone(quint64 owner)
{
    TASSERT_GUI_THREAD();
    // The walk follows the items' child lists and not m_children, so an object without an item
    // sets nothing but itself.
    QList<C_TSceneObject*> pending{this};
    QSet<const C_TSceneObject*> seen;
    while (!pending.isEmpty()) {
        C_TSceneObject* o = pending.takeLast();
        if (seen.contains(o)) continue;
        seen.insert(o);
        o->m_hidingOwner = owner;
        if (o->m_sprite) {
            const bool byX = owner != 0 && o->m_isHandLayout;
            if (o->m_sprite->IsOrderByPosition() != byX) o->m_sprite->SetOrderByPosition(byX);
        }
        // Children from the last to the first: pushed first to last, taken from the end.
        if (o->m_item)
            for (quint32 id : o->m_item->GetChildren())
                if (C_TItem* child = ItemById(o->m_item, id))
                    if (C_TSceneObject* object = child->GetSceneObject()) pending.append(object);
    }
}

void C_TSceneObject::SetZone(bool privateFace)
{
    TASSERT_GUI_THREAD();
    QList<C_TSceneObject*> pending{this};
    QSet<const C_TSceneObject*> seen;
    while (!pending.isEmpty()) {
        C_TSceneObject* o = pending.takeLast();
        if (seen.contains(o)) continue;
        seen.insert(o);
        o->StoreZone(privateFace);
        // A private zone found below is left out together with all that hangs under it, so it
        // keeps its own face. SetHidingZone has no such exception. The object the call starts on
        // is set in any case.
        if (o->m_item)
            for (quint32 id : o->m_item->GetChildren())
                if (C_TItem* child = ItemById(o->m_item, id))
                    if (C_TSceneObject* object = child->GetSceneObject())
                        if (!child->GetFlag(C_TItem::FLAG_PRIVATE_ZONE)) pending.append(object);
    }
}

void C_TSceneObject::StoreZone(bool privateFace)
{
    m_privateFace = privateFace;
}

void C_TSceneObject::SetPrivateZone(bool on)
{
    TASSERT_GUI_THREAD();
    // The flag is set first because both the mark and SetZ read it. Switching the zone off ends
    // after the mark and leaves z as it is.
    m_privateZoneFlag = on;
    RefreshPrivateZoneMark();
    if (!on || !m_item) return;
    SetZ(PRIVATE_ZONE_Z);
    const bool ownedHere = IsLocalOwner(m_item->GetOwner());
    C_TClientSynchItem* client = C_TClientSynchItem::GetInstance();
    for (quint32 id : m_item->GetChildren()) {
        C_TItem* child = ItemById(m_item, id);
        // Only children with a global id and no owner are claimed, and only by the client whose
        // user owns the zone, so the clients do not compete for them.
        if (!child || !C_TItem::IsGlobalID(id) || child->GetOwner() != 0) continue;
        if (ownedHere && client) client->AskAcquire(id);
    }
}

// ---- anchors

void C_TSceneObject::SetAnchor(C_TSceneObject* target, double dx, double dy, int side, bool followRotation,
                               bool followVisiblePart)
{
    TASSERT_GUI_THREAD();
    // A new target replaces the old one in the lists too, so that no list keeps this object.
    if (m_anchorTarget && m_anchorTarget != target) m_anchorTarget->RemoveLinked(this);
    m_anchorFollowsRotation = followRotation;
    m_anchorSide = side;
    m_anchorFollowsVisiblePart = followVisiblePart;
    m_anchorDx = dx;
    m_anchorDy = dy;
    // An object given itself as target counts as not anchored, as it could not be placed relative
    // to its own place.
    m_anchorTarget = target == this ? nullptr : target;
    if (m_anchorTarget) {
        m_anchorTarget->AddLinked(this);
        // The object is placed at once, since PassToSprite would wait until the target's sprite
        // has dirty geometry.
        PlaceOnAnchor();
    }
}

void C_TSceneObject::AddLinked(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    // Anchoring again to the same target with other settings must not enter the object twice.
    if (object && !m_anchored.contains(object)) m_anchored.append(object);
}

void C_TSceneObject::RemoveLinked(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    m_anchored.removeAll(object);
}

void C_TSceneObject::PlaceOnAnchor()
{
    TASSERT_GUI_THREAD();
    C_TSceneObject* target = m_anchorTarget;
    if (!target || !m_sprite) return;
    C_TScene* targetScene = target->m_scene;
    // A target that is off screen ends the placing here: the item is flagged as hidden, and the
    // sprite keeps its last place.
    if (target->m_sprite && target->m_sprite->IsOffScreen(target->m_sprite->GetPointCount())) {
        if (m_item) m_item->SetFlag(C_TItem::FLAG_HIDE, true);
        return;
    }
    if (!targetScene || !m_scene) return;
    QPointF g;
    double a = 0;
    target->GetGlobalTransform(g, a);
    const double tw = target->m_w;
    const double th = target->m_h;
    // The target may belong to another scene with a camera of its own, so the anchor point goes
    // from the target's scene to the screen and from there into this object's scene.
    const QTransform& toScreen = targetScene->GetCombinedTransform();
    const QTransform& fromScreen = targetScene->GetInverseTransform();
    const int w = m_scene->GetScreenWidth();
    float h = 0;
    // h shifts the anchor to the middle of the part of the target that is on screen. Take a screen
    // 800 wide with scene x 0 at pixel 400, and a target at x 300 with width 400. It spans 100 to
    // 500 and is cut off at 400, so h is (100 + 400) / 2 - 300 = -50. The top, bottom and centre
    // sides use it.
    if (m_anchorFollowsVisiblePart) {
        const float leftEdge = ClampToFloat(g.x() - tw / 2);
        const float rightEdge = ClampToFloat(g.x() + tw / 2);
        const int l = TLineGeometry::ClampTrunc(std::round(toScreen.map(QPointF(leftEdge, 0)).x()));
        const int r = TLineGeometry::ClampTrunc(std::round(toScreen.map(QPointF(rightEdge, 0)).x()));
        auto sceneX = [&](double v) { return fromScreen.map(QPointF(v, 0)).x(); };
        if (l < 0 && r > w)
            h = ClampToFloat(sceneX(w / 2) - g.x());
        else if (l >= 0 && r > w)
            h = ClampToFloat((leftEdge + sceneX(w)) / 2 - g.x());
        else if (l < 0)
            h = ClampToFloat((sceneX(0) + rightEdge) / 2 - g.x());
    }
    QPointF offset;
    switch (m_anchorSide) {
    case DK_Top: offset = QPointF(h, -th / 2); break;
    case DK_Bottom: offset = QPointF(h, th / 2); break;
    case DK_Left: offset = QPointF(-tw / 2, 0); break;
    case DK_Right: offset = QPointF(tw / 2, 0); break;
    case DK_TopLeft: offset = QPointF(-tw / 2, -th / 2); break;
    case DK_TopRight: offset = QPointF(tw / 2, -th / 2); break;
    case DK_BottomLeft: offset = QPointF(-tw / 2, th / 2); break;
    case DK_BottomRight: offset = QPointF(tw / 2, th / 2); break;
    case DK_Center: offset = QPointF(h, 0); break;
    default: break;
    }
    QTransform side;
    side.translate(g.x(), g.y());
    // Without this turn the offset runs along the scene's axes, even if the target is rotated.
    if (m_anchorFollowsRotation) side.rotate(a);
    QPointF q = side.map(offset);
    q = QPointF(ClampToFloat(q.x()), ClampToFloat(q.y()));
    q = toScreen.map(q);
    // On the screen the anchor point is rounded to a whole pixel, so 120.4 becomes 120, before it
    // goes back into scene units.
    q = QPointF(TLineGeometry::ClampTrunc(std::round(q.x())), TLineGeometry::ClampTrunc(std::round(q.y())));
    q = m_scene->GetInverseTransform().map(q) + QPointF(m_anchorDx, m_anchorDy);
    // While anchored, m_position acts as an offset from the anchor point, turned by the target's
    // angle. It is only read here, so the same offset holds for each new placing.
    QPointF s = QTransform().translate(q.x(), q.y()).rotate(a).map(m_position);
    const double angle = m_anchorFollowsRotation ? m_rotation + a : m_rotation;
    // On screen, inside the target camera's margins (the top keeps one more height of room).
    const int halfW = w / 2;
    const int halfH = m_scene->GetScreenHeight() / 2;
    QRectF margins;
    if (C_TCamera* camera = CameraOf(targetScene)) margins = camera->GetMargin();
    const double ml = margins.x(), mt = margins.y();
    const double mr = margins.x() + margins.width(), mb = margins.y() + margins.height();
    double x = s.x(), y = s.y();
    // The limits take the origin as the middle of the screen. On a screen 800 wide without
    // margins, an object 100 wide at x 380 would reach 430 and is put at 350. The left and top
    // limits come after their opposites, so they win when the object does not fit.
    if (x + m_w / 2 > halfW - mr) x = halfW - m_w / 2 - mr;
    if (-halfW + ml > x - m_w / 2) x = -halfW + m_w / 2 + ml;
    if (y + m_h / 2 > halfH - mb) y = halfH - m_h / 2 - mb;
    // With half the screen at 300, a height of 40 and no margin, the highest y is -300 + 20 + 40 =
    // -240, which leaves 40 free above the object.
    if (-halfH + mt > y - m_h / 2 - m_h) y = -halfH + m_h / 2 + m_h + mt;
    // The result goes to the sprite alone; neither m_position nor the item is changed.
    m_sprite->SetPositionAndAngle(x, y, angle);
}
