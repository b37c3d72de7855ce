// The scene's hit tests and searches: what lies under a point, which object overlaps which,
// where a free place is, the bounds of all objects and the zoom that shows them.
#include "c_olksynchobject.h"
#include "c_olksynchobjecthybrid.h"
#include "c_tcamera.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobject.h"
#include "tguithread.h"

#include <QSet>
#include <QtMath>
#include <cmath>

namespace {
// a is later in draw order than b.
bool IsAbove(const C_TSceneObject* a, const C_TSceneObject* b, bool ignoreSequence = false)
{
    return C_TSceneDrawList::CompareDrawOrder(a->GetSprite(), b->GetSprite(), ignoreSequence) > 0;
}

bool HasFlag(const C_TSceneObject* object, int flagIndex)
{
    if (flagIndex == C_TScene::kNoFlag || flagIndex == -1) return true;
    const C_TItem* item = object->GetItem();
    return item && flagIndex >= 0 && flagIndex < 0xFFFF && item->GetFlag(quint16(flagIndex));
}

bool IsLocalItem(const C_TSceneObject* object)
{
    const C_TItem* item = object->GetItem();
    return item && C_TItem::IsLocalID(item->GetID());
}

// The nearest child of the parent under the point at or below (at or above) the reference,
// draw order taken without the sequence.
C_TSceneObject* FindSibling(const QList<C_TSceneObject*>& objects, int x, int y, C_TSceneObject* reference,
                            C_TSceneObject* parent, int zLimit, bool below)
{
    if (!reference) return nullptr;
    // a lies past b on the reference's side: above b when looking below the reference,
    // below b when looking above it.
    auto past = [below](const C_TSceneObject* a, const C_TSceneObject* b) {
        return below ? IsAbove(a, b, true) : IsAbove(b, a, true);
    };
    C_TSceneObject* result = nullptr;
    for (C_TSceneObject* object : objects) {
        if (!object->IsVisible() || object->GetParentObject() != parent) continue;
        if (result && past(result, object)) continue;
        C_TSceneObject* hit = object->HitTest(x, y, 0);
        if (!hit || hit == reference || hit->GetGlobalZ() > zLimit) continue;
        if (past(hit, reference)) continue;
        result = hit;
    }
    return result;
}

// The object of the type, not pending delete, whose squared distance (single precision) to
// (x, y) the comparison prefers to every earlier one's, starting from the given bound.
C_TSceneObject* FindByDistance(const QList<C_TSceneObject*>& objects, int x, int y, int itemType, float bound,
                               bool (*prefers)(float distance, float best))
{
    C_TSceneObject* result = nullptr;
    float best = bound;
    for (C_TSceneObject* object : objects) {
        if (object->GetItemType() != itemType || object->IsPendingDeletion()) continue;
        const QPointF position = object->GetPos();
        const float dx = float(x) - float(position.x()), dy = float(y) - float(position.y());
        const float distance = dx * dx + dy * dy;
        if (prefers(distance, best)) {
            best = distance;
            result = object;
        }
    }
    return result;
}

C_TItemManager* SearchItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}
}  // namespace

bool C_TScene::IsRelated(const C_TSceneObject* a, const C_TSceneObject* b)
{
    if (!a || !b) return false;
    // Both chains walked with a guard, so a parent cycle from a peer ends.
    QSet<const C_TSceneObject*> chain;
    for (const C_TSceneObject* o = a; o && !chain.contains(o); o = o->GetParentObject()) chain.insert(o);
    QSet<const C_TSceneObject*> walked;
    for (const C_TSceneObject* o = b; o && !walked.contains(o); o = o->GetParentObject()) {
        if (chain.contains(o)) return true;
        walked.insert(o);
    }
    return false;
}

C_TItem* C_TScene::FindObjectAt(int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit, int tolerance)
{
    TASSERT_GUI_THREAD();
    const int limit = ZLimit(zLimit);
    C_TSceneObject* result = nullptr;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (!object->IsVisible() || !object->GetItem() || !HasFlag(object, flagIndex)) continue;
        if (result && !IsAbove(object, result)) continue;
        C_TSceneObject* hit = object->HitTest(x, y, tolerance);
        if (!hit || IsRelated(hit, excluded) || hit->GetGlobalZ() > limit) continue;
        result = hit;
    }
    return result ? result->GetItem() : nullptr;
}

QList<C_TItem*> C_TScene::FindObjectsAt(int maxCount, int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit,
                                        int tolerance, bool shownOnly)
{
    TASSERT_GUI_THREAD();
    const int limit = ZLimit(zLimit);
    int threshold = -1;
    QList<C_TSceneObject*> found;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (!object->IsVisible() || !object->GetItem() || !HasFlag(object, flagIndex)) continue;
        if (shownOnly && !object->HasShownSprite()) continue;
        if (object->GetGlobalZ() < threshold) continue;
        C_TSceneObject* hit = object->HitTest(x, y, tolerance);
        if (!hit || IsRelated(hit, excluded) || hit->GetGlobalZ() > limit) continue;
        int at = 0;
        while (at < found.size() && !IsAbove(hit, found.at(at))) ++at;
        found.insert(at, hit);
        if (found.size() > maxCount) {
            C_TSceneObject* lowest = found.takeLast();
            threshold = lowest->GetGlobalZ();
        }
    }
    QList<C_TItem*> items;
    for (C_TSceneObject* object : qAsConst(found))
        if (object->GetItem()) items.append(object->GetItem());
    return items;
}

C_TSceneObject* C_TScene::FindSceneObjectAt(int x, int y, bool focusOnly, bool containersOnly, C_TSceneObject* excluded,
                                            int zLimit)
{
    TASSERT_GUI_THREAD();
    const int limit = ZLimit(zLimit);
    C_TSceneObject* result = nullptr;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        C_TItem* item = object->GetItem();
        if (!object->IsVisible() || !item) continue;
        if (focusOnly && !item->GetFlag(C_TItem::FLAG_FOCUS)) continue;
        if (containersOnly && !item->GetFlag(C_TItem::FLAG_CONTAINER)) continue;
        if (result && !IsAbove(object, result)) continue;
        C_TSceneObject* hit = object->HitTest(x, y, 0);
        if (!hit || IsRelated(hit, excluded) || hit->GetGlobalZ() > limit) continue;
        result = hit;
    }
    return result;
}

C_OLKSynchObjectHybrid* C_TScene::FindObject(int x, int y, bool focusOnly, bool containersOnly, C_OLKSynchObjectHybrid* excluded,
                                             int zLimit)
{
    TASSERT_GUI_THREAD();
    C_TSceneObject* skip = nullptr;
    if (excluded)
        if (C_TItem* item = excluded->GetItem()) skip = item->GetSceneObject();
    C_TSceneObject* found = FindSceneObjectAt(x, y, focusOnly, containersOnly, skip, zLimit);
    C_TItem* item = found ? found->GetItem() : nullptr;
    return item ? dynamic_cast<C_OLKSynchObjectHybrid*>(item->GetSynchObject(true)) : nullptr;
}

C_TSceneObject* C_TScene::FindContainerAt(int x, int y, int width, int height, C_TSceneObject* excluded)
{
    TASSERT_GUI_THREAD();
    C_TSceneObject* result = nullptr;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (!object->IsVisible() || !object->IsContainer()) continue;
        if (result && !IsAbove(object, result)) continue;
        C_TSceneObject* hit = object->HitTest(x, y, 0);
        if (!hit || IsRelated(hit, excluded) || hit->GetGlobalZ() > m_hitTestZLimit) continue;
        if (!(hit->GetWidth() > width) || !(hit->GetHeight() > height)) continue;
        result = hit;
    }
    return result;
}

C_TSceneObject* C_TScene::FindSiblingBelow(int x, int y, C_TSceneObject* reference, C_TSceneObject* parent)
{
    TASSERT_GUI_THREAD();
    return FindSibling(m_objects, x, y, reference, parent, m_hitTestZLimit, true);
}

C_TSceneObject* C_TScene::FindSiblingAbove(int x, int y, C_TSceneObject* reference, C_TSceneObject* parent)
{
    TASSERT_GUI_THREAD();
    return FindSibling(m_objects, x, y, reference, parent, m_hitTestZLimit, false);
}

C_TSceneObject* C_TScene::FindClosestObject(int x, int y, int itemType)
{
    TASSERT_GUI_THREAD();
    return FindByDistance(m_objects, x, y, itemType, 100000000.0f, [](float d, float best) { return d < best; });
}

C_TSceneObject* C_TScene::FindFurthestObject(int x, int y, int itemType)
{
    TASSERT_GUI_THREAD();
    return FindByDistance(m_objects, x, y, itemType, -100000000.0f, [](float d, float best) { return d > best; });
}

C_TSceneObject* C_TScene::FindOverlappingObject(C_TSceneObject* object, int itemType, C_TSceneObject* excluded, int zLimit)
{
    TASSERT_GUI_THREAD();
    if (!object || !object->HasShownSprite() || IsLocalItem(object)) return nullptr;
    const int limit = ZLimit(zLimit);
    C_TSceneObject* result = nullptr;
    for (C_TSceneObject* candidate : qAsConst(m_objects)) {
        if (!candidate->HasShownSprite()) continue;
        if (itemType != 0 && candidate->GetItemType() != itemType) continue;
        if (result && !IsAbove(candidate, result)) continue;
        if (!candidate->GetSprite()->Overlaps(object->GetSprite())) continue;
        if (IsRelated(candidate, excluded) || candidate->GetGlobalZ() > limit) continue;
        result = candidate;
    }
    return result;
}

C_TSceneObject* C_TScene::FindDropTarget(C_TSceneObject* object, int itemType, C_TSceneObject* excluded)
{
    TASSERT_GUI_THREAD();
    if (!object || !object->HasShownSprite()) return nullptr;
    C_TSceneObject* result = FindOverlappingObject(object, itemType, excluded, m_hitTestZLimit);
    C_TItem* item = object->GetItem();
    C_TItemManager* items = SearchItems();
    if (!item || !items) return result;
    for (quint32 id : item->GetChildren()) {
        C_TItem* child = dynamic_cast<C_TItem*>(items->GetItem(id));
        C_TSceneObject* c = child ? child->GetSceneObject() : nullptr;
        if (!c) continue;
        C_TSceneObject* e = excluded ? excluded : c;
        C_TSceneObject* d = FindOverlappingObject(c, itemType, e, m_hitTestZLimit);
        if (d && !IsRelated(d, e) && d->GetGlobalZ() <= m_hitTestZLimit && (!result || IsAbove(d, result))) result = d;
    }
    return result;
}

C_TSceneObject* C_TScene::FindBlockingObject(C_TSceneObject* probe)
{
    TASSERT_GUI_THREAD();
    if (!probe || !probe->GetSprite()) return nullptr;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (IsLocalItem(object)) continue;
        if (object->GetItem() && object->GetItem()->GetClass() == QLatin1String("Table")) continue;
        if (!object->GetSprite() || !object->IsVisible()) continue;
        if (!object->GetSprite()->Overlaps(probe->GetSprite())) continue;
        if (IsRelated(object, probe) || object->GetGlobalZ() > m_hitTestZLimit) continue;
        return object;
    }
    return nullptr;
}

QPointF C_TScene::FindNotOverlappingArea(float x, float y, double width, double height)
{
    TASSERT_GUI_THREAD();
    float x0 = x, y0 = y;
    if (m_constraintOn) {
        x0 = float(m_constraint.left() + (qint64(m_constraint.right()) - m_constraint.left() + 1) / 2);
        y0 = float(m_constraint.top() + (qint64(m_constraint.bottom()) - m_constraint.top() + 1) / 2);
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(width) || !std::isfinite(height) || !m_drawList)
        return QPointF(x0, y0);

    // A probe outside the scene's lists whose sprite reads this scene's transform.
    C_TSceneObject* probe = new C_TSceneObject(nullptr, nullptr);
    double probeW = width + 120, probeH = height + 120;
    probe->CreateDummySprite(C_TItemSprite::ClampToInt(probeW), C_TItemSprite::ClampToInt(probeH));
    C_TItemSprite* sprite = probe->GetSprite();
    if (sprite) sprite->SetDrawList(m_drawList);

    const double halfWorldW = m_worldWidth / 2, halfWorldH = m_worldHeight / 2;
    auto outOfBounds = [&](double px, double py) {
        const double hw = probeW / 2, hh = probeH / 2;
        if (m_constraintOn)
            return px - hw < m_constraint.left() || px + hw > double(m_constraint.right()) + 1 || py - hh < m_constraint.top() ||
                   py + hh > double(m_constraint.bottom()) + 1;
        return px - hw < -halfWorldW || px + hw > halfWorldW || py - hh < -halfWorldH || py + hh > halfWorldH;
    };
    auto isFree = [&](float px, float py) {
        probe->MoveTo(px, py);
        probe->UpdateVisibility();
        // A probe has no scene, so its visibility update hides it, and a hidden sprite
        // overlaps nothing: every place would look free. It is placed and shown directly.
        if (sprite) {
            sprite->SetVisible(true);
            sprite->SetPositionAndAngle(px, py, 0);
            sprite->Update();
        }
        return !FindBlockingObject(probe);
    };
    auto spiral = [&](double step, double radiusFactor, double maxRadius, QPointF& place) {
        float px = x0, py = y0;
        bool outside = false;
        for (double a = 0;;) {
            if (!outside && isFree(px, py)) {
                place = QPointF(px, py);
                return true;
            }
            a += step;
            const double r = radiusFactor * a;
            if (!(r < maxRadius)) return false;
            px = float(x0 + r * std::cos(a));
            py = float(y0 + r * std::sin(a));
            outside = outOfBounds(px, py);
        }
    };

    QPointF place(x0, y0);
    bool found = spiral(0.25, 12, 16000, place);
    if (!found) {
        probeW /= 2;
        probeH /= 2;
        probe->SetSize(probeW, probeH);
        found = spiral(0.2, 8, 12000, place);
    }
    // The probe was never listed: its sprite leaves no vacated rectangle behind.
    if (sprite) sprite->SetDrawList(nullptr);
    delete probe;  // with its sprite
    return found ? place : QPointF(x0, y0);
}

void C_TScene::ComputeObjectsBounds(int zone, int margin, int& x1, int& x2, int& y1, int& y2)
{
    TASSERT_GUI_THREAD();
    bool first = true;
    qint64 bx1 = x1, bx2 = x2, by1 = y1, by2 = y2;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        C_TItem* item = object->GetItem();
        if (!item || (zone != 255 && item->GetZone() != zone)) continue;
        const int type = object->GetItemType();
        const bool taken = type == C_TItem::TypeSpriteStream2 ||
                           (type == C_TItem::TypeSprite && object->IsVisible() && object->HasShownSprite() &&
                            !item->GetFlag(C_TItem::FLAG_NOT_SAVEABLE));
        if (!taken) continue;
        QPointF position;
        double angle = 0;
        object->GetGlobalTransform(position, angle);
        const double w = object->GetWidth(), h = object->GetHeight();
        const double c = std::fabs(std::cos(angle * M_PI / 180)), s = std::fabs(std::sin(angle * M_PI / 180));
        const double ex = w / 2 * c + h / 2 * s, ey = w / 2 * s + h / 2 * c;
        const double px = position.x(), py = position.y();
        // A peer's non-finite geometry widens nothing.
        if (!std::isfinite(px - ex) || !std::isfinite(px + ex) || !std::isfinite(py - ey) || !std::isfinite(py + ey)) continue;
        const qint64 ox1 = C_TItemSprite::ClampToInt(px - ex), ox2 = C_TItemSprite::ClampToInt(px + ex);
        const qint64 oy1 = C_TItemSprite::ClampToInt(py - ey), oy2 = C_TItemSprite::ClampToInt(py + ey);
        if (first) {
            bx1 = ox1;
            bx2 = ox2;
            by1 = oy1;
            by2 = oy2;
            first = false;
        } else {
            bx1 = qMin(bx1, ox1);
            bx2 = qMax(bx2, ox2);
            by1 = qMin(by1, oy1);
            by2 = qMax(by2, oy2);
        }
    }
    const qint64 m = margin, hw = m_worldWidth / 2, hh = m_worldHeight / 2, sw = m_screenWidth, sh = m_screenHeight;
    bx1 -= m;
    by1 -= m;
    bx2 += m;
    by2 += m;
    bx1 = qMax(bx1, m - hw);
    bx2 = qMin(bx2, hw - m);
    by1 = qMax(by1, m - hh);
    by2 = qMin(by2, hh - m);
    bx1 = qMin(bx1, hw - sw - m);
    bx2 = qMax(bx2, sw + m - hw);
    by1 = qMin(by1, hh - sh - m);
    by2 = qMax(by2, sh + m - hh);
    x1 = C_TItemSprite::ClampToInt(double(bx1));
    x2 = C_TItemSprite::ClampToInt(double(bx2));
    y1 = C_TItemSprite::ClampToInt(double(by1));
    y2 = C_TItemSprite::ClampToInt(double(by2));
}

void C_TScene::AutoZoomAllObjects()
{
    TASSERT_GUI_THREAD();
    if (!m_camera) return;
    if (m_constraintOn) {
        FitConstraintArea(true);
        return;
    }
    int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    ComputeObjectsBounds(255, 10, x1, x2, y1, y2);
    if (x1 >= x2 || y1 >= y2) return;
    const QPointF saved = m_camera->GetPosition();
    const double savedZoom = m_camera->GetScale();
    const double L = m_camera->GetLeftMargin(), T = m_camera->GetTopMargin();
    const double R = m_camera->GetRightMargin(), B = m_camera->GetBottomMargin();
    double z = qMin(m_camera->GetMaxZoom(), qMin((m_screenWidth - L - R) / (double(x2) - x1), (m_screenHeight - T - B) / (double(y2) - y1)));
    auto stepFor = [](double zoom) { return zoom > 0.99 ? 1.01 : zoom > 0.85 ? 1.02 : 1.03; };
    double k = stepFor(z);
    double cx = double((qint64(x1) + x2) / 2), cy = double((qint64(y1) + y2) / 2);
    if (!m_camera->SetPositionAndScale(cx, cy, z)) {
        bool placed = false;
        for (int attempt = 0; attempt < 16 && !placed; ++attempt) {
            if (m_camera->SetPositionAndScale(0, 0, z)) {
                // The origin fits: the centre comes toward it until it fits too.
                for (int i = 0; i < 100000 && !m_camera->SetPositionAndScale(cx, cy, z); ++i) {
                    cx /= k;
                    cy /= k;
                }
                placed = true;
                break;
            }
            z = qMin(m_camera->GetMaxZoom(), z + 0.002);
            k = stepFor(z);
            cx /= k;
            cy /= k;
            placed = m_camera->SetPositionAndScale(cx, cy, z);
        }
        if (!placed) {
            z = m_camera->GetMinZoom() + 0.001;
            cx = cy = 0;
            m_camera->SetPositionAndScale(0, 0, z);
        }
    }
    m_camera->SetPositionAndScale(saved.x(), saved.y(), savedZoom);
    m_camera->SetDestScale(z);
    m_camera->SetDestPosition(cx, cy, 0, 0, 0, 0);
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TScene* first = view ? view->GetScene(0) : nullptr;
    if (C_TCamera* camera = first ? first->GetCamera() : nullptr) {
        camera->SetDestScale(z);
        camera->SetDestPosition(cx, cy, 0, 0, 0, 0);
    }
    Update(1);
}
