/*
 * Draws freehand or straight strokes over a parent object, erases items under the pointer, and
 * replays strokes that arrive through the item's properties. Local input runs from SetPointerDown
 * or Update through FeedPointer, which erases, ends the stroke, or passes a point to NewPoint;
 * that writes both the item's properties and the sprite. For another user's strokes the way is
 * reversed: SplinesAdded and UpdateSpline read the properties and fill the sprite. Both ways share
 * m_strokeIndex, which is -1 before the first stroke, and m_pointCount. Init must come before
 * drawing, since it makes the sprite, and points are taken only while there is a parent.
 */
#include "c_tsceneobjectannotation.h"

#include "c_tcalltrace.h"
#include "c_tcamera.h"
#include "c_tclientsynchitem.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_titemmanager.h"
#include "c_tproperty.h"
#include "c_tscene.h"
#include "c_tsynchcommonmanager.h"
#include "i_tproperty.h"
#include "tguithread.h"
#include "tlinegeometry.h"
#include "tlog.h"
#include "tpropertyids.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace {
constexpr quint16 kSplineProperty = I_TProperty::PROPERTY_SPLINE;

// The base property holds the number of strokes and the k-th property after it holds stroke k.
// Strokes therefore count from 1: k = 0 would name the count itself.
quint16 StrokeProperty(int k)
{
    return quint16(kSplineProperty + k);
}

// A parent's scale on one axis, size over source size; 1 while the source size is unknown
// (0, or the -1 of an object made from no picture) or the quotient is not a finite number.
double ParentFactor(double size, double source)
{
    if (!(source > 0)) return 1;
    const double f = size / source;
    return std::isfinite(f) ? f : 1;
}

// a / b where both make a finite quotient, else 1.
double Ratio(double a, double b)
{
    if (b == 0) return 1;
    const double r = a / b;
    return std::isfinite(r) ? r : 1;
}

const QString kTooMuchSpline =
    QStringLiteral("C_TSceneObjectAnnotation::NewPoint() Too much spline, no more property available!");
}  // namespace

// The annotation sprite comes later, in Init, which is why the other methods test for a missing
// one.
C_TSceneObjectAnnotation::C_TSceneObjectAnnotation(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item) {}

bool C_TSceneObjectAnnotation::CheckSlot(int pointer, const char* operation)
{
    // The slot indexes an array after a cast to size_t, where a negative number would become a
    // huge index. Callers must return when this gives false.
    if (pointer >= 0 && pointer < kPointerSlots) return true;
    TLOG_WARNING(QStringLiteral("C_TSceneObjectAnnotation::%1() pointer slot out of range: %2")
                     .arg(QLatin1String(operation))
                     .arg(pointer));
    return false;
}

// ---- set-up and scale

bool C_TSceneObjectAnnotation::Init(float originScaleX, float originScaleY, bool straight, bool eraser)
{
    TASSERT_GUI_THREAD();
    m_leftParent = false;
    m_newStrokePending = false;
    // 0 stands for "not set yet": SetParentObject then takes the scale from the parent. A value
    // that is not finite is treated the same way.
    m_originScaleX = std::isfinite(originScaleX) ? originScaleX : 0;
    m_originScaleY = std::isfinite(originScaleY) ? originScaleY : 0;
    m_straightMode = straight;
    m_eraserMode = eraser;
    auto* sprite = new C_TItemAnnotationSprite();
    sprite->SetPenWidth(m_penWidth);
    // The sprite has to be in place before the two steps below, as both FreezeStrokes and
    // UpdateScale reach it through GetAnnotationSprite.
    AdoptSprite(sprite);
    // Another user's strokes are final from the start.
    if (m_item && m_item->GetOwner() != C_TSynchCommonManager::GetLocalUserID()) FreezeStrokes();
    if (m_parent) UpdateScale();
    return true;
}

// The stroke scale is the parent's present factor over the factor kept as origin. With an origin
// of 2, a parent 300 wide from a source of 100 has factor 3, so strokes are drawn at 1.5 times
// their stored size.
void C_TSceneObjectAnnotation::UpdateScale()
{
    TASSERT_GUI_THREAD();
    if (!m_parent) return;
    // An origin of 0 would divide by zero below, so it counts as 1 from here on.
    if (m_originScaleX == 0) m_originScaleX = 1;
    if (m_originScaleY == 0) m_originScaleY = 1;
    const double oldX = m_scaleX;
    const double oldY = m_scaleY;
    m_scaleX = ParentFactor(m_parent->GetWidth(), m_parent->GetSourceWidth()) / m_originScaleX;
    m_scaleY = ParentFactor(m_parent->GetHeight(), m_parent->GetSourceHeight()) / m_originScaleY;
    C_TItemAnnotationSprite* sprite = GetAnnotationSprite();
    if (sprite) sprite->ClearPolylines();
    // A parent that scales its children passes the scale on to the sprite. Under any other parent
    // only a shrink on at least one axis is acted on; growth changes just the stored scale.
    if (m_parent->IsScalingChildren()) {
        if (sprite) sprite->SetScale(m_scaleX, m_scaleY);
    } else if (m_scaleX < oldX || m_scaleY < oldY) {
        OnScaleDown();
    }
}

void C_TSceneObjectAnnotation::SetParentObject(C_TSceneObject* parent, bool finishMoves)
{
    TASSERT_GUI_THREAD();
    C_TSceneObject* old = m_parent;
    // The old parent's sizes are read before the base class changes the parent. After that call
    // the old pointer is only tested for null, never followed.
    const double w0 = old ? old->GetWidth() : 0;
    const double h0 = old ? old->GetHeight() : 0;
    const double sw0 = old ? old->GetSourceWidth() : 0;
    const double sh0 = old ? old->GetSourceHeight() : 0;
    C_TSceneObject::SetParentObject(parent, finishMoves);
    // The base class may leave the object under a different parent than the one asked for; the
    // scales are then left alone.
    if (!m_parent || m_parent != parent) return;
    const double w = parent->GetWidth();
    const double h = parent->GetHeight();
    const double sw = parent->GetSourceWidth();
    const double sh = parent->GetSourceHeight();
    // An unset origin takes the new parent's own factor, so UpdateScale starts at 1: a parent of
    // 200 from a source of 100 gives origin 2 and scale 2 / 2.
    if (m_originScaleX == 0) m_originScaleX = ParentFactor(w, sw);
    if (m_originScaleY == 0) m_originScaleY = ParentFactor(h, sh);
    if (old) {
        // The strokes keep their look on the new parent.
        double kx = 1, ky = 1;
        if (!(qFuzzyCompare(sw0, sw) && qFuzzyCompare(sh0, sh))) {
            kx = Ratio(sw0, sw);
            ky = Ratio(sh0, sh);
        }
        if (!(qFuzzyCompare(w, w0) && qFuzzyCompare(h, h0))) {
            kx = Ratio(kx, Ratio(w, w0));
            ky = Ratio(ky, Ratio(h, h0));
        }
        m_originScaleX *= kx;
        m_originScaleY *= ky;
    }
    // Elements 0 and 1 are the x and y origin scales. They are written back only to an item that
    // already has the property; it is not created here.
    if (m_item && m_item->FindProperty(TPropertyId::PROPERTY_ORIGIN_SIZE)) {
        m_item->SetPropertyValue(TPropertyId::PROPERTY_ORIGIN_SIZE, 0, TLineGeometry::ToFloat(m_originScaleX), true);
        m_item->SetPropertyValue(TPropertyId::PROPERTY_ORIGIN_SIZE, 1, TLineGeometry::ToFloat(m_originScaleY), true);
    }
    // The object is made before it has a parent: the first one gives it its scale.
    if (!old) UpdateScale();
}

bool C_TSceneObjectAnnotation::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    if (!C_TSceneObject::Update(elapsedMs)) return false;
    // The scale is brought up to date before the pointers are fed, because new points are divided
    // by it when they are stored.
    if (m_parent && m_parent->IsSizeChanged()) UpdateScale();
    for (int i = 0; i < kPointerSlots; ++i) FeedPointer(elapsedMs, false, i);
    return true;
}

// ---- modes and slots

void C_TSceneObjectAnnotation::SetPenWidth(float width)
{
    TASSERT_GUI_THREAD();
    m_penWidth = width;
    if (C_TItemAnnotationSprite* sprite = GetAnnotationSprite()) sprite->SetPenWidth(width);
}

void C_TSceneObjectAnnotation::SetStraightMode(bool on)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetStraightMode(%1)").arg(C_TCallTrace::Bool(on)));
    m_straightMode = on;
}

void C_TSceneObjectAnnotation::SetEraserMode(bool on)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetEraserMode(%1)").arg(C_TCallTrace::Bool(on)));
    m_eraserMode = on;
}

bool C_TSceneObjectAnnotation::IsPointerPressed(int pointer) const
{
    return pointer >= 0 && pointer < kPointerSlots && m_pointerPressed[size_t(pointer)];
}

// Sets the flag only. Unlike SetPointerDown it takes no point and does not release the item.
void C_TSceneObjectAnnotation::SetPointerPressed(int pointer, bool pressed)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetPointerPressed(%1,%2)").arg(pointer).arg(C_TCallTrace::Bool(pressed)));
    if (!CheckSlot(pointer, "SetPointerPressed")) return;
    m_pointerPressed[size_t(pointer)] = pressed;
}

void C_TSceneObjectAnnotation::FreezeStrokes()
{
    TASSERT_GUI_THREAD();
    if (C_TItemAnnotationSprite* sprite = GetAnnotationSprite()) {
        sprite->SetLive(false);
        sprite->SetChanging(true);
    }
}

// ---- drawing

double C_TSceneObjectAnnotation::Zoom() const
{
    const C_TCamera* camera = m_scene ? m_scene->GetCamera() : nullptr;
    return camera ? camera->GetZoom() : 1.0;
}

QPointF C_TSceneObjectAnnotation::ToLocal(int x, int y) const
{
    const QPointF scene = m_scene ? m_scene->ScreenToScene(x, y) : QPointF(x, y);
    QPointF origin;
    double angle = 0;
    GetGlobalTransform(origin, angle);
    // Qt applies the operation added last first, so the origin is subtracted and then the rotation
    // undone. With origin (10, 0) and angle 90, the scene point (10, 5) becomes (0, 5) and then
    // (5, 0). The result still contains the stroke scale, which NewPoint divides out.
    const QPointF local = QTransform().rotate(-angle).translate(-origin.x(), -origin.y()).map(scene);
    return QPointF(TLineGeometry::ToFloat(local.x()), TLineGeometry::ToFloat(local.y()));
}

void C_TSceneObjectAnnotation::FeedPointer(int /*elapsedMs*/, bool force, int pointer)
{
    TASSERT_GUI_THREAD();
    if (!CheckSlot(pointer, "FeedPointer")) return;
    // A forced call skips the pressed tests here and below as well as the distance test, so the
    // last point is still taken after the flag has been cleared.
    if ((!m_pointerPressed[size_t(pointer)] && !force) || !m_parent) return;
    C_TInput* input = C_TInput::GetInstance();
    const S_TPointerSlot* slot = input ? input->GetPointer(pointer) : nullptr;
    if (!slot || (!slot->m_pressed && !force)) return;
    const int x = slot->m_x;
    const int y = slot->m_y;
    // Erasing comes before the hit test on the parent, so it also works where the pointer is
    // outside the parent.
    if (m_eraserMode) {
        EraseAt(x, y);
        return;
    }
    if (!m_parent->HitTest(x, y, 0)) {
        EndStrokeOutside();
        return;
    }
    m_leftParent = false;
    C_TItemAnnotationSprite* sprite = GetAnnotationSprite();
    if (!sprite) return;
    const QPointF local = ToLocal(x, y);
    const float lx = float(local.x());
    const float ly = float(local.y());
    // The sprite keeps its end point without scale, so it is multiplied back to compare it with
    // the local position.
    const float dx = lx - TLineGeometry::ToFloat(double(sprite->GetEndPointX()) * m_scaleX);
    const float dy = ly - TLineGeometry::ToFloat(double(sprite->GetEndPointY()) * m_scaleY);
    // Points closer than half the pen width are not taken.
    const double threshold = std::max(0.5, double(m_penWidth) * 0.5);
    // The distance is the sum of both axes, not the straight line, and the limit is at least 0.5.
    // With a pen width of 6 the limit is 3: a move of (2, 1) is dropped, one of (2, 2) is taken.
    if (!(double(std::fabs(dx)) + double(std::fabs(dy)) > threshold) && !force) return;
    if (!m_straightMode) {
        NewPoint(lx, ly);
        return;
    }
    if (!force) {
        // The segment follows the pointer locally; only its ends are stored.
        if (m_pointCount != 1) return;
        // The sprite has only the stored start at first, so the first move adds a second point and
        // later moves shift that one. Neither the item nor m_pointCount changes, which keeps the
        // test for 1 true until the pointer is released.
        const SplineData* stroke = sprite->GetCurrentStroke();
        const float px = TLineGeometry::ToFloat(double(lx) / m_scaleX);
        const float py = TLineGeometry::ToFloat(double(ly) / m_scaleY);
        if (!stroke || stroke->m_points.size() <= 1)
            sprite->AddPoint(px, py);
        else
            sprite->MoveLastPoint(px, py);
        return;
    }
    const SplineData* stroke = sprite->GetCurrentStroke();
    // The preview point goes first, because NewPoint adds the final end to the sprite itself;
    // otherwise the segment would have both.
    if (stroke && stroke->m_points.size() >= 2) sprite->RemoveLastPoint();
    NewPoint(lx, ly);
}

void C_TSceneObjectAnnotation::EndStrokeOutside()
{
    // Nothing to end before the first point, in straight mode, or once already ended; stroke
    // 199 has no successor property.
    if (m_straightMode || m_leftParent || m_strokeIndex == -1 || m_strokeIndex >= kMaxStrokes) return;
    if (C_TItemAnnotationSprite* sprite = GetAnnotationSprite()) sprite->NewStroke();
    // The next stroke is opened at once, empty, so that no line joins the exit to the point of
    // re-entry. Leaving during stroke 3 writes a count of 4 and a property for stroke 4 with 0
    // points; the next point inside becomes its first.
    ++m_strokeIndex;
    m_pointCount = 0;
    WriteStrokeCount();
    if (m_item)
        if (C_TProperty* stroke = m_item->CreateProperty(StrokeProperty(m_strokeIndex), I_TProperty::TDouble, kStrokeElements, false))
            stroke->SetDouble(0, 0, true);
    // Stops further ticks outside the parent from opening more empty strokes. FeedPointer clears
    // it when the pointer is back inside.
    m_leftParent = true;
}

void C_TSceneObjectAnnotation::WriteStrokeCount()
{
    if (m_item && m_item->FindProperty(kSplineProperty)) m_item->SetPropertyValue(kSplineProperty, 0, qint32(m_strokeIndex), true);
}

// Takes local coordinates with the stroke scale in them and stores them without it. A stroke
// property holds the number of points in element 0, then point j's x in element 2j + 1 and its y
// in 2j + 2.
void C_TSceneObjectAnnotation::NewPoint(float x, float y)
{
    TASSERT_GUI_THREAD();
    if (!m_item) {
        TLOG_ERROR(QStringLiteral("C_TSceneObjectAnnotation::NewPoint() No item !"));
        return;
    }
    if (m_strokeIndex > kMaxStrokes) {
        TLOG_ERROR(kTooMuchSpline);
        return;
    }
    C_TItemAnnotationSprite* sprite = GetAnnotationSprite();
    const float px = TLineGeometry::ToFloat(double(x) / m_scaleX);
    const float py = TLineGeometry::ToFloat(double(y) / m_scaleY);
    // The first point joins the stroke numbering the item already has; an item without a count
    // gets one that starts at 1.
    if (m_strokeIndex == -1) {
        if (C_TProperty* count = m_item->FindProperty(kSplineProperty)) {
            qint32 stored = 1;
            count->GetLong(0, stored);
            // A count from the item names a stroke property of 101 to 299.
            m_strokeIndex = qBound(1, stored, kMaxStrokes);
        } else {
            m_strokeIndex = 1;
            if (C_TProperty* created = m_item->CreateProperty(kSplineProperty, I_TProperty::TLong, 1, false))
                created->SetLong(0, 1, true);
        }
    }
    // The 26th point does not fit: stroke 1 holds points 0 to 24, so stroke 2 opens with a copy of
    // point 24 and takes the new point as its second. The inner NewPoint call goes no deeper,
    // because m_pointCount is 0 by then.
    if (m_pointCount > kPointsPerStroke - 1) {
        if (m_strokeIndex >= kMaxStrokes) {
            TLOG_ERROR(kTooMuchSpline);
            return;
        }
        // The new stroke continues from the old one's end.
        const float ex = sprite ? sprite->GetEndPointX() : 0;
        const float ey = sprite ? sprite->GetEndPointY() : 0;
        if (sprite) sprite->NewStroke();
        ++m_strokeIndex;
        m_pointCount = 0;
        // The property of the new stroke does not exist yet; the lookup further down creates it.
        WriteStrokeCount();
        if (!m_eraserMode)
            NewPoint(TLineGeometry::ToFloat(double(ex) * m_scaleX), TLineGeometry::ToFloat(double(ey) * m_scaleY));
    }
    const quint16 id = StrokeProperty(m_strokeIndex);
    C_TProperty* stroke = m_item->FindProperty(id);
    if (!stroke) {
        m_pointCount = 0;
        stroke = m_item->CreateProperty(id, I_TProperty::TDouble, kStrokeElements, false);
        if (!stroke) return;
    }
    // Writes the stroke's point list only where it has room.
    if (2 * m_pointCount + 2 < stroke->GetSize()) {
        stroke->SetDouble(2 * m_pointCount + 1, px, true);
        stroke->SetDouble(2 * m_pointCount + 2, py, true);
    }
    ++m_pointCount;
    // The number of points is written after the coordinates, so a reader that goes by element 0
    // finds the point already there.
    stroke->SetDouble(0, float(m_pointCount), true);
    if (sprite) sprite->AddPoint(px, py);
}

void C_TSceneObjectAnnotation::EraseAt(int x, int y)
{
    TASSERT_GUI_THREAD();
    if (!m_scene) return;
    const double zoom = Zoom();
    // The pen width is divided by the zoom, so a width of 10 at zoom 2 reaches 5. A zoom of 0
    // counts as 1.
    const int tolerance = TLineGeometry::ClampTrunc(double(m_penWidth) / (zoom != 0 ? zoom : 1.0));
    const QList<C_TItem*> found = m_scene->FindObjectsAt(kErasedPerTick, x, y, kDrawnFlag, nullptr, -1, tolerance, true);
    const quint32 own = GetItemID();
    // A deletion can end an older history entry for good, which deletes that item and its
    // children: the ids are kept, and each is looked up again before it goes.
    QList<quint32> ids;
    C_TItemManager* manager = nullptr;
    for (C_TItem* item : found) {
        // The eraser is an item in the scene too and must not delete itself in the middle of the
        // stroke.
        if (!item || item->GetID() == own) continue;
        ids.append(item->GetID());
        if (!manager) manager = item->GetManager();
    }
    C_TItemHistory* history = manager ? manager->GetHistory() : nullptr;
    // Erasing goes only through the history; where there is none, nothing is deleted.
    if (!history) return;
    for (quint32 id : qAsConst(ids))
        if (C_TItem* item = dynamic_cast<C_TItem*>(manager->GetItem(id))) history->DeleteItem(item);
}

void C_TSceneObjectAnnotation::SetPointerDown(bool down, int pointer)
{
    TASSERT_GUI_THREAD();
    if (!CheckSlot(pointer, "SetPointerDown")) return;
    // A repeated state is ignored, so one release of the pointer releases the item once.
    if (m_pointerPressed[size_t(pointer)] == down) return;
    m_pointerPressed[size_t(pointer)] = down;
    // The id, the manager and the mode are copied before the feed, since the item may be gone
    // afterwards and the code below must not depend on members.
    const quint32 id = GetItemID();
    C_TItemManager* manager = m_item ? m_item->GetManager() : nullptr;
    const bool eraser = m_eraserMode;
    // A pen is forced: the press stores the first point and the release the last, whatever the
    // distance. An eraser is not, so its release feeds nothing, the flag being already cleared.
    FeedPointer(0, !eraser, pointer);
    if (down || !manager) return;
    // Erasing and releasing can run script code that deletes the item: it is looked up again
    // after each, and a missing one is none.
    C_TItem* item = dynamic_cast<C_TItem*>(manager->GetItem(id));
    if (!item) return;
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->Release(item);
    // An eraser leaves no item behind.
    if (eraser && dynamic_cast<C_TItem*>(manager->GetItem(id))) manager->DeleteItem(id);
}

// ---- another user's strokes

int C_TSceneObjectAnnotation::PointCountOf(const C_TProperty* stroke)
{
    // The stored count comes from the item and is limited by both the stroke length and the room
    // in the property. A property of 9 elements has room for (9 - 1) / 2 = 4 points, so a count of
    // 20 gives 4.
    float n = 0;
    if (!stroke || stroke->GetSize() < 1 || stroke->GetType() != I_TProperty::TDouble || !stroke->GetDouble(0, n)) return 0;
    // NaN compares false: 0.
    if (!(n > 0)) return 0;
    const int room = (stroke->GetSize() - 1) / 2;
    return int(std::min({double(n), double(kPointsPerStroke), double(room)}));
}

void C_TSceneObjectAnnotation::SplinesAdded()
{
    TASSERT_GUI_THREAD();
    if (!m_item) {
        TLOG_ERROR(QStringLiteral("C_TSceneObjectAnnotation::SplinesAdded() No Item !"));
        return;
    }
    const C_TProperty* count = m_item->FindProperty(kSplineProperty);
    if (!count) {
        TLOG_ERROR(QStringLiteral("C_TSceneObjectAnnotation::SplinesAdded() No property PROPERTY_SPLINE !"));
        return;
    }
    // A count that is missing or of the wrong type stays -1, becomes 0 below and adds nothing.
    qint32 b = -1;
    if (count->GetSize() < 1 || count->GetType() != I_TProperty::TLong || !count->GetLong(0, b)) b = -1;
    // Another user's count: no more strokes than there are properties for.
    b = qBound(0, b, kMaxStrokes);
    // Only a count beyond the current stroke is handled here. With stroke 2 current and a count of
    // 4, stroke 2 first gets its remaining points, then 3 and 4 are added, each becoming the
    // current one in turn.
    if (!(m_strokeIndex < b && b > 0)) return;
    for (int k = 1; k <= b; ++k) {
        if (k == m_strokeIndex)
            UpdateSpline(k);
        else if (k > m_strokeIndex)
            AddSpline(k);
    }
}

void C_TSceneObjectAnnotation::AddSpline(int k)
{
    TASSERT_GUI_THREAD();
    const C_TProperty* stroke = m_item && k >= 1 && k <= kMaxStrokes ? m_item->FindProperty(StrokeProperty(k)) : nullptr;
    if (!stroke) {
        TLOG_ERROR(QStringLiteral("C_TSceneObjectAnnotation::AddSpline() No property for spline ") + QString::number(k));
        return;
    }
    m_strokeIndex = k;
    const int n = PointCountOf(stroke);
    auto* spline = new SplineData();
    for (int j = 0; j < n; ++j) {
        float x = 0, y = 0;
        stroke->GetDouble(2 * j + 1, x);
        stroke->GetDouble(2 * j + 2, y);
        spline->AppendRawPoint(x, y);
    }
    // For strokes read from the item, m_pointCount is the index of the last point shown, not a
    // number of points as in NewPoint. An empty stroke gives -1, so UpdateSpline goes on from
    // point 0.
    m_pointCount = n - 1;
    // The sprite takes the new stroke; without a sprite it is deleted here, so it does not leak.
    if (C_TItemAnnotationSprite* sprite = GetAnnotationSprite())
        sprite->AddStroke(spline);
    else
        delete spline;
}

void C_TSceneObjectAnnotation::UpdateSpline(int k)
{
    TASSERT_GUI_THREAD();
    if (m_strokeIndex == -1 && k == 1) m_strokeIndex = 1;
    if (k == m_strokeIndex) {
        const C_TProperty* stroke = m_item && k >= 1 && k <= kMaxStrokes ? m_item->FindProperty(StrokeProperty(k)) : nullptr;
        if (!stroke) {
            TLOG_ERROR(QStringLiteral("C_TSceneObjectAnnotation::UpdateSpline() No property for spline ")
                       + QString::number(m_strokeIndex));
            return;
        }
        const int n = PointCountOf(stroke);
        C_TItemAnnotationSprite* sprite = GetAnnotationSprite();
        // Only points not yet shown are added: with index 4 shown last and 8 points stored, these
        // are 5, 6 and 7.
        for (int j = m_pointCount + 1; j < n; ++j) {
            float x = 0, y = 0;
            stroke->GetDouble(2 * j + 1, x);
            stroke->GetDouble(2 * j + 2, y);
            if (sprite) sprite->AddPoint(x, y);
        }
        // A count that went down shows nothing again: a stroke never takes more than its
        // 25 points.
        m_pointCount = std::max(m_pointCount, n - 1);
        return;
    }
    // A later stroke is added at once only if the current one is full. Otherwise the first call
    // just sets the flag and the next one adds the stroke. Calls for earlier strokes do nothing.
    if (k > m_strokeIndex) {
        // The current stroke is full when its last shown point is the 25th.
        if (m_newStrokePending || m_pointCount == kPointsPerStroke - 1) {
            AddSpline(k);
            m_newStrokePending = false;
        } else {
            m_newStrokePending = true;
        }
    }
}

// ---- hit test

C_TSceneObject* C_TSceneObjectAnnotation::HitTest(int x, int y, int tolerance)
{
    TASSERT_GUI_THREAD();
    C_TItemAnnotationSprite* sprite = GetAnnotationSprite();
    // The sprite's own test comes first and must succeed before the strokes are measured.
    if (!sprite || !sprite->HitTest(x, y, tolerance)) return nullptr;
    const QPointF local = ToLocal(x, y);
    // The reach grows with the zoom: a pen width of 3 at zoom 2 with a tolerance of 4 reaches 10.
    const float reach = float(Zoom()) * m_penWidth + float(tolerance);
    return sprite->HitStrokes(x, y, tolerance, float(local.x()), float(local.y()), reach) ? this : nullptr;
}

// Script strokes are always freehand. The modes are set before the feed, which chooses between
// drawing and erasing by them. The result is true even for a slot out of range, which is only
// logged.
bool C_TSceneObjectAnnotation::StartScriptStroke(bool eraser, int slot)
{
    SetStraightMode(false);
    SetEraserMode(eraser);
    SetPointerPressed(slot, true);
    FeedPointer(0, !eraser, slot);
    return true;
}

bool C_TSceneObjectAnnotation::EndScriptStroke(int slot, bool& undoable)
{
    // The mode is read before the pointer goes up, because the release can delete the item.
    // SetPointerDown acts only if the slot is still marked as pressed, as StartScriptStroke leaves
    // it.
    undoable = !IsEraserMode();
    SetPointerDown(false, slot);
    return true;
}
