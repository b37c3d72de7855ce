/*
 * Lets a pointer drag out a segment over a parent object and stores the result in the item.
 * SetEndDrawing(true) places the start and sets the slot's flag; Update then moves the end through
 * FollowPointer and UpdateEndFromPointer; SetEndDrawing(false) takes a last reading, writes both
 * ends into the item and releases it. Pointer positions go from screen to scene to the object's
 * own frame in PointerToLocal. The two ends live in the sprite alone, so Init, which makes it, has
 * to come before any drawing.
 */
#include "c_tsceneobjectstabiline.h"

#include "c_tcalltrace.h"
#include "c_tcamera.h"
#include "c_tclientsynchitem.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_tscene.h"
#include "i_tproperty.h"
#include "tlinegeometry.h"
#include "tlog.h"
#include "tpropertyids.h"

#include <QTransform>

#include <cmath>

namespace {
// An origin scale as stored: a value that is not a number is not known either.
double KnownOrZero(double v)
{
    // Zero stands for "not known yet", and NaN would slip past the later == 0 tests into the
    // divisions of UpdateScale.
    return std::isfinite(v) ? v : 0.0;
}
}  // namespace

C_TSceneObjectStabiline::C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item) {}

bool C_TSceneObjectStabiline::Init(float originScaleX, float originScaleY)
{
    m_originScaleX = KnownOrZero(originScaleX);
    m_originScaleY = KnownOrZero(originScaleY);
    // Points, order id, the parent's sprite, layer and draw list come with the adoption.
    AdoptSprite(new C_TItemStabilineSprite());
    // With no parent yet, an unknown origin stays 0 and SetParentObject can still take it from the
    // parent.
    if (m_parent) UpdateScale();
    return true;
}

// ---- scale

void C_TSceneObjectStabiline::UpdateScale()
{
    if (!m_parent) return;
    // An origin still unknown here becomes 1 for good: a later SetParentObject no longer finds 0
    // and leaves it alone.
    if (m_originScaleX == 0) m_originScaleX = 1;
    if (m_originScaleY == 0) m_originScaleY = 1;
    // A parent 300 wide with a source 100 wide has scale 3; with an origin scale of 1.5 the line
    // gets 2. Both members are refreshed even when the parent does not scale its children; only
    // the sprite is then left alone.
    m_scaleX = TLineGeometry::ParentScale(m_parent->GetWidth(), m_parent->GetSourceWidth()) / m_originScaleX;
    m_scaleY = TLineGeometry::ParentScale(m_parent->GetHeight(), m_parent->GetSourceHeight()) / m_originScaleY;
    C_TItemStabilineSprite* sprite = GetStabilineSprite();
    if (sprite && m_parent->IsScalingChildren()) sprite->SetScale(m_scaleX, m_scaleY);
}

void C_TSceneObjectStabiline::SetParentObject(C_TSceneObject* parent, bool finishMoves)
{
    C_TSceneObject::SetParentObject(parent, finishMoves);
    // The base refuses a parent that would close a cycle.
    if (!parent || m_parent != parent) return;
    // Each axis is filled in only while unknown, so moving a line to another parent keeps the
    // origin it already has.
    if (m_originScaleX == 0) m_originScaleX = TLineGeometry::ParentScale(parent->GetWidth(), parent->GetSourceWidth());
    if (m_originScaleY == 0) m_originScaleY = TLineGeometry::ParentScale(parent->GetHeight(), parent->GetSourceHeight());
    // Recorded with the item's changes, without a change request of its own; an item that
    // carries no origin size is left as it is.
    if (m_item && m_item->FindProperty(TPropertyId::PROPERTY_ORIGIN_SIZE)) {
        m_item->SetPropertyValue(TPropertyId::PROPERTY_ORIGIN_SIZE, 0, TLineGeometry::ToFloat(m_originScaleX), true);
        m_item->SetPropertyValue(TPropertyId::PROPERTY_ORIGIN_SIZE, 1, TLineGeometry::ToFloat(m_originScaleY), true);
    }
}

// ---- per frame

bool C_TSceneObjectStabiline::Update(int elapsedMs)
{
    if (!C_TSceneObject::Update(elapsedMs)) return false;
    if (m_parent && m_parent->IsSizeChanged()) UpdateScale();
    for (int i = 0; i < kPointerSlots; ++i) FollowPointer(elapsedMs, i);
    return true;
}

void C_TSceneObjectStabiline::FollowPointer(int /*elapsedMs*/, int pointer)
{
    // The flag says that this line follows the slot; whether the pointer is really down and over
    // the parent is checked again in PointerToLocal.
    if (IsPointerPressed(pointer) && m_parent) UpdateEndFromPointer(pointer);
}

bool C_TSceneObjectStabiline::PointerToLocal(int slot, QPointF& local) const
{
    C_TInput* input = C_TInput::GetInstance();
    const S_TPointerSlot* pointer = input ? input->GetPointer(slot) : nullptr;
    if (!pointer || !pointer->m_pressed || !m_parent || !m_scene) return false;
    // Off the parent there is no local point, so the end rests at its last place until the pointer
    // comes back.
    if (!m_parent->HitTest(pointer->m_x, pointer->m_y, 0)) return false;
    const QPointF p = m_scene->ScreenToScene(pointer->m_x, pointer->m_y);
    QPointF origin;
    double angle = 0;
    GetGlobalTransform(origin, angle);
    // QTransform applies the operation added last first: the point is moved by the origin, then
    // turned back. With origin (100, 50) and angle 90, the scene point (100, 60) becomes (0, 10)
    // and then (10, 0).
    local = QTransform().rotate(-angle).translate(-origin.x(), -origin.y()).map(p);
    return true;
}

void C_TSceneObjectStabiline::UpdateEndFromPointer(int slot)
{
    C_TItemStabilineSprite* sprite = GetStabilineSprite();
    QPointF p;
    if (!sprite || !PointerToLocal(slot, p)) return;
    const float x = TLineGeometry::ToFloat(p.x());
    const float y = TLineGeometry::ToFloat(p.y());
    const float sx = sprite->GetStartX();
    const float sy = sprite->GetStartY();
    // Straightening moves the start and leaves the end under the pointer. Start (100, 100) with
    // the pointer at (180, 110) gives dx -80 and dy -10, so the start becomes (100, 110) and the
    // line is level. The next frame compares with that moved start, so a slow drift carries the
    // whole line along. When both distances are under the limit the segment is too short to have a
    // direction and stays as drawn.
    const int dx = TLineGeometry::ClampTrunc(double(sx) - double(x));
    const int dy = TLineGeometry::ClampTrunc(double(sy) - double(y));
    // Distances far past the int range saturate, and |INT_MIN| is taken wide.
    const bool levelX = std::abs(qint64(dx)) < kStraightenLimit;
    const bool levelY = std::abs(qint64(dy)) < kStraightenLimit;
    if (levelX && !levelY)
        sprite->SetStartPoint(x, sy);
    else if (!levelX && levelY)
        sprite->SetStartPoint(sx, y);
    sprite->SetEndPoint(x, y);
}

// ---- drawing with a pointer

bool C_TSceneObjectStabiline::IsPointerPressed(int slot) const
{
    return slot >= 0 && slot < kPointerSlots && m_pointerPressed[size_t(slot)];
}

void C_TSceneObjectStabiline::SetEndDrawing(bool on, int slot)
{
    TTRACE(QStringLiteral("C_TSceneObjectStabiline::SetEndDrawing(%1,%2)").arg(C_TCallTrace::Bool(on)).arg(slot));
    // Scripts pass their pointer number less one, unchecked.
    if (slot < 0 || slot >= kPointerSlots) {
        TLOG_WARNING(QStringLiteral("C_TSceneObjectStabiline::SetEndDrawing() pointer slot ") + QString::number(slot)
                     + QStringLiteral(" out of range"));
        return;
    }
    // Also keeps a repeated "off" from storing the points and releasing the item a second time.
    if (m_pointerPressed[size_t(slot)] == on) return;
    m_pointerPressed[size_t(slot)] = on;
    C_TItemStabilineSprite* sprite = GetStabilineSprite();
    if (on) {
        if (!sprite) return;
        QPointF p;
        // Without a usable pointer position the stroke still begins, from the local origin.
        if (PointerToLocal(slot, p))
            sprite->SetStartPoint(TLineGeometry::ToFloat(p.x()), TLineGeometry::ToFloat(p.y()));
        else
            sprite->SetStartPoint(0, 0);
        sprite->SetGeometryDirty();
        return;
    }
    // Counts only if the pointer still reads as pressed over the parent; otherwise the end set by
    // the last frame is what gets stored.
    UpdateEndFromPointer(slot);
    if (!m_item) return;
    StorePoints();
    // Last: the release runs the item's BeforeRelease, which may delete the item and this
    // object with it.
    if (C_TClientSynchItem* client = C_TClientSynchItem::GetInstance()) client->Release(m_item);
}

// The values are stored as start x, start y, end x, end y, zeros without a sprite. The caller has
// already checked m_item; if the property can't be created nothing is written.
void C_TSceneObjectStabiline::StorePoints()
{
    C_TItemStabilineSprite* sprite = GetStabilineSprite();
    const quint16 id = TPropertyId::PROPERTY_STABILINE_ENDS;
    if (!m_item->FindProperty(id) && !m_item->CreateProperty(id, I_TProperty::TDouble, 4, false)) return;
    const float values[4] = {sprite ? sprite->GetStartX() : 0.0f, sprite ? sprite->GetStartY() : 0.0f,
                             sprite ? sprite->GetEndX() : 0.0f, sprite ? sprite->GetEndY() : 0.0f};
    for (int i = 0; i < 4; ++i) m_item->SetPropertyValue(id, i, values[i], true);
}

// ---- points and pen

void C_TSceneObjectStabiline::SetStartPoint(float x, float y)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetStartPoint(x, y);
}

void C_TSceneObjectStabiline::SetEndPoint(float x, float y)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetEndPoint(x, y);
}

void C_TSceneObjectStabiline::SetPenWidth(float width)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetWidth(width);
}

// ---- hit test

C_TSceneObject* C_TSceneObjectStabiline::HitTest(int x, int y, int tolerance)
{
    C_TItemStabilineSprite* sprite = GetStabilineSprite();
    if (!sprite || !sprite->IsShown() || !sprite->HitTest(x, y, tolerance)) return nullptr;
    const float zoom = m_scene && m_scene->GetCamera() ? float(m_scene->GetCamera()->GetScale()) : 1.0f;
    // Both tests must pass: the sprite's own gets the bare tolerance, the shape test one widened
    // by the pen's width at the camera's zoom, or at zoom 1 without a camera.
    return sprite->HitTestShape(x, y, TLineGeometry::SegmentTolerance(zoom, sprite->GetWidth(), tolerance)) ? this
                                                                                                           : nullptr;
}

bool C_TSceneObjectStabiline::StartScriptStroke(bool, int slot)
{
    SetEndDrawing(true, slot);
    return true;
}

bool C_TSceneObjectStabiline::EndScriptStroke(int slot, bool& undoable)
{
    // The release in here may delete this object, so nothing after it may touch a member.
    SetEndDrawing(false, slot);
    undoable = true;
    return true;
}
