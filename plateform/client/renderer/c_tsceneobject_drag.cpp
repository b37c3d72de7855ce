// Drag and drop of scene objects: the grab that lifts an object out of its parent, the
// release that decides where it lands, and the spreading of a hand of cards.
#include "c_tsceneobject.h"

#include "c_tcalltrace.h"
#include "c_tclientsynchitem.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tlogfile.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_tsynchcommonmanager.h"
#include "i_tproperty.h"
#include "tevent.h"
#include "tguithread.h"
#include "tlinegeometry.h"
#include "tlog.h"
#include "tmagnetgrid.h"
#include "tscripteventtypes.h"

#include <QSet>

#include <climits>
#include <cmath>

namespace {
QString DragNumber(double v)
{
    return QString::number(v, 'g', 6);
}

C_TItemManager* DragItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

C_TEventManager* DragEvents()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

int DrawOrder(const C_TSceneObject* a, const C_TSceneObject* b, bool ignoreSequence)
{
    return C_TSceneDrawList::CompareDrawOrder(a->GetSprite(), b->GetSprite(), ignoreSequence);
}

// A scene point as the screen pixel it falls on: single precision, as the item stores it,
// then rounded.
QPoint ScreenPixel(const C_TScene* scene, const QPointF& p)
{
    const QPointF s = scene->GetCombinedTransform().map(QPointF(float(p.x()), float(p.y())));
    return QPoint(TLineGeometry::ClampTrunc(std::round(s.x())), TLineGeometry::ClampTrunc(std::round(s.y())));
}

int WideSum(qint64 a, qint64 b, qint64 c)
{
    return int(qBound<qint64>(INT_MIN, a + b + c, INT_MAX));
}

// An object met during a drop, held by its item's id where it has an item: a script handler
// may delete the item, and its object then counts as none. An object without item cannot be
// reached by scripts and is held as it is.
class C_TDropRef
{
public:
    C_TDropRef() = default;
    explicit C_TDropRef(C_TSceneObject* object) : m_object(object), m_id(object ? object->GetItemID() : 0) {}
    // Looks the object up again after a call that can run script code.
    void Refresh()
    {
        if (!m_object || m_id == 0) return;
        C_TItemManager* items = DragItems();
        C_TItem* item = items ? items->GetTableItem(m_id) : nullptr;
        m_object = item ? item->GetSceneObject() : nullptr;
    }
    C_TSceneObject* Get() const { return m_object; }
    quint32 ItemID() const { return m_object ? m_object->GetItemID() : 0; }

private:
    C_TSceneObject* m_object = nullptr;
    quint32 m_id = 0;
};
}  // namespace

bool C_TSceneObject::Grab(int pointer, int x, int y)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TSceneObject::Grab(%1,%2,%3)").arg(pointer).arg(x).arg(y));
    if ((m_scene && m_scene->IsDragScrolling()) || m_grabbingPointer >= 0 || !m_move) return false;
    m_grabbingPointer = pointer;
    m_dragging = true;
    // To the scene root, through the item when there is one; another user's item stays.
    SetParent(nullptr);

    QPointF offset;
    C_TProperty* origin = m_item ? m_item->FindProperty(I_TProperty::PROPERTY_ORIGIN_POSITION) : nullptr;
    qint32 ox = 0, oy = 0;
    const bool fromOrigin = origin && origin->GetType() == I_TProperty::TLong && origin->GetSize() >= 2 &&
                            origin->GetLong(0, ox) && origin->GetLong(1, oy);
    const QTransform toScene = m_scene ? m_scene->GetInverseTransform() : QTransform();
    if (fromOrigin) {
        // The origin position is a vector in screen pixels.
        offset = toScene.map(QPointF(ox, oy)) - toScene.map(QPointF(0, 0));
    } else {
        QPointF global;
        double angle = 0;
        GetGlobalTransform(global, angle);
        offset = global - toScene.map(QPointF(x, y));
    }
    m_grabOffset = offset;
    TLOG3(QStringLiteral("Draging Anchor (") + DragNumber(offset.x()) + QStringLiteral(", ") + DragNumber(offset.y())
          + QStringLiteral(")"));
    SetZ(DRAG_Z);

    if (m_item && C_TItem::IsGlobalID(m_item->GetID()) && !m_item->CanWrite()) {
        if (C_TClientSynchItem* client = C_TClientSynchItem::GetInstance()) client->AskAcquire(m_item->GetID());
        return true;
    }
    return false;
}

C_TSceneObject* C_TSceneObject::FindReleaseCandidate(const QPoint& q, bool container) const
{
    C_TSceneObject* candidate = nullptr;
    const int limit = m_scene->GetHitTestZLimit();
    for (C_TSceneObject* object : m_scene->GetObjects()) {
        if (!object->IsVisible() || !(container ? object->IsContainer() : object->IsDropTarget())) continue;
        if (candidate && DrawOrder(candidate, object, false) >= 0) continue;
        C_TSceneObject* hit = object->HitTest(q.x(), q.y(), 0);
        if (!hit || C_TScene::IsRelated(hit, this) || hit->GetGlobalZ() > limit) continue;
        // A container must be strictly larger than what it takes.
        if (container && (!(hit->m_w > m_w) || !(hit->m_h > m_h))) continue;
        candidate = hit;
    }
    return candidate;
}

bool C_TSceneObject::Release(bool releaseItem)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TSceneObject::Release(%1)").arg(C_TCallTrace::Bool(releaseItem)));
    m_dragging = false;
    m_grabbingPointer = -1;
    Update(0);
    UpdateVisibility();
    if (m_sprite) m_sprite->Update();
    // Without a scene there are no bounds, no container and nothing below.
    if (!m_scene) return UpdateVisibility();

    QPointF p;
    double angle = 0;
    GetGlobalTransform(p, angle);
    if (IsMagnetOn()) p = SnapToMagnetGrid(p, m_magnetStepX, m_magnetStepY);

    const int w = m_scene->GetScreenWidth(), h = m_scene->GetScreenHeight();
    double left = -(w / 2), top = -(h / 2);
    double right = double(w) - 1 - w / 2, bottom = double(h) - 1 - h / 2;
    if (m_scene->GetContraintAreaActivatedFlag()) {
        const QRect area = m_scene->GetContraintAreaRect();
        left = area.left();
        top = area.top();
        right = area.right();
        bottom = area.bottom();
    }
    const QPointF clamped(qBound(left, p.x(), qMax(left, right)), qBound(top, p.y(), qMax(top, bottom)));
    const bool outside = !(clamped == p);
    p = clamped;
    if (outside) SetParent(nullptr);
    if (C_TSceneObject* parent = m_parent) {
        // Still under a parent (another user's item, or a drop without a grab): the global
        // point in the parent's frame, as the position is stored.
        QPointF origin;
        double parentAngle = 0;
        parent->GetGlobalTransform(origin, parentAngle);
        const QPointF local = QTransform().rotate(-parentAngle).translate(-origin.x(), -origin.y()).map(p);
        SetPos(local.x(), local.y());
    } else {
        SetPos(p.x(), p.y());
    }
    const QPoint q = ScreenPixel(m_scene, p);
    SetVisible(true);
    if (m_sprite) m_sprite->SetVisible(true);

    // The zone the item takes: the local user's, or in the common zone that of a layer below.
    quint8 zone = C_TRoom::GetCurrentZone();
    if (zone == C_TItem::zoneDefault) {
        C_TSceneObject* layer = m_scene->FindDropTarget(this, C_TItem::TypeLayer, this);
        zone = layer && layer->m_item ? layer->m_item->GetZone() : C_TItem::zoneDefault;
    }

    C_TDropRef container(m_linkable ? FindReleaseCandidate(q, true) : nullptr);
    C_TDropRef below(m_releaseOnTop ? m_scene->FindDropTarget(this, 0, this) : nullptr);
    C_TSceneObject* target = container.Get() ? container.Get() : below.Get();
    if (!target) target = FindReleaseCandidate(q, false);

    const quint32 id = GetItemID();
    if (id != 0 && target && target->m_item) {
        TEvent drop(TScriptEvent::OnDrop);
        drop.m_value = qint32(id);
        drop.m_itemId = target->m_item->GetID();
        if (C_TEventManager* events = DragEvents()) events->PostEvent(drop);
    }
    if (id != 0) {
        TEvent attach(TScriptEvent::OnAttach);
        attach.m_x = q.x();
        attach.m_y = q.y();
        attach.m_value = qint32(container.ItemID());
        attach.m_itemId = id;
        if (C_TEventManager* events = DragEvents()) events->DispatchEvent(attach);
        // The handler may have deleted the item, the container or the object below.
        container.Refresh();
        below.Refresh();
    }
    C_TSceneObject* c = container.Get();
    C_TSceneObject* b = below.Get();

    qint64 zC = 0, zB = 0;
    // An object whose item a handler deleted is on its way out: it is left where it is.
    if (id == 0 || m_item) {
        SetParent(c);
        if (m_item) m_item->SetZone(zone);
        int z = m_is3DIso ? k3DIsoZ : kReleaseZ;
        if (b && b != c) {
            zB = b->GetGlobalZ();
            zC = c ? c->GetGlobalZ() : 0;
            z = WideSum(zB, -zC, kReleaseZ);
        }
        SetZ(z);
        if (c && c->IsPrivateZone() && m_isHandLayout) {
            SetZ(1);
            ArrangeInHand();
        }
        if (releaseItem && !m_keepOwnership && m_item) {
            const bool kept = IsInPrivateZone() && m_parent && m_parent->m_item &&
                              m_parent->m_item->GetOwner() == C_TSynchCommonManager::GetLocalUserID();
            if (!kept)
                if (C_TClientSynchItem* client = C_TClientSynchItem::GetInstance()) {
                    client->Release(m_item);
                    // BeforeRelease ran: the same may have happened again.
                    below.Refresh();
                }
        }
    }

    if (I_TLog* log = C_TLogFile::GetInstance()) {
        const C_TSceneObject* parent = m_parent;
        const QString parentText = parent && parent->m_item
                                       ? QString::number(parent->m_item->GetID()) + QStringLiteral(" z=") + DragNumber(double(zC))
                                       : QStringLiteral("null");
        const QString belowText = below.Get() && below.Get()->m_item
                                      ? QString::number(below.ItemID()) + QStringLiteral(" z=") + DragNumber(double(zB))
                                      : QStringLiteral("null");
        log->LogScript(QStringLiteral("Object ID : ") + QString::number(GetItemID()) + QStringLiteral(" release on ")
                       + DragNumber(m_position.x()) + QStringLiteral(", ") + DragNumber(m_position.y())
                       + QStringLiteral(" z : ") + DragNumber(m_zOrder) + QStringLiteral(" r : ") + DragNumber(m_rotation)
                       + QStringLiteral(" parent ") + parentText + QStringLiteral(" on top of ") + belowText);
    }
    return UpdateVisibility();
}

void C_TSceneObject::ArrangeInHand()
{
    TASSERT_GUI_THREAD();
    // Hand cards all lie at z 1, so two of them can compare equal and each be the card above
    // the other: the cards arranged in this arrangement are not arranged again.
    QSet<const C_TSceneObject*> arranged;
    ArrangeInHandOnce(arranged);
}

C_TSceneObject* C_TSceneObject::FindHandNeighbour(const QPoint& q, bool above) const
{
    C_TSceneObject* candidate = nullptr;
    const int limit = m_scene->GetHitTestZLimit();
    for (C_TSceneObject* object : m_scene->GetObjects()) {
        if (!object->IsVisible() || object->m_parent != m_parent) continue;
        if (candidate) {
            const int order = DrawOrder(candidate, object, true);
            // Below: nothing under the candidate; above: nothing over it.
            if (above ? order < 0 : order > 0) continue;
        }
        C_TSceneObject* hit = object->HitTest(q.x(), q.y(), 0);
        if (!hit || hit == this || hit->GetGlobalZ() > limit) continue;
        const int order = DrawOrder(hit, this, true);
        if (above ? order < 0 : order > 0) continue;
        candidate = hit;
    }
    return candidate;
}

void C_TSceneObject::ArrangeInHandOnce(QSet<const C_TSceneObject*>& arranged)
{
    arranged.insert(this);
    UpdateVisibility();
    if (m_sprite) m_sprite->Update();
    if (!m_scene) return;
    QPointF global;
    double angle = 0;
    GetGlobalTransform(global, angle);
    const QPoint q = ScreenPixel(m_scene, global);

    C_TSceneObject* down = FindHandNeighbour(q, false);
    if (down && down->m_isHandLayout && down->m_position.x() + kHandSpacing > m_position.x()) {
        SetPos(down->m_position.x() + kHandSpacing, m_position.y());
        UpdateVisibility();
    }
    const C_TSceneObject* previous = nullptr;
    for (;;) {
        C_TSceneObject* up = FindHandNeighbour(q, true);
        if (!up || !up->m_isHandLayout || !(m_position.x() + kHandSpacing > up->m_position.x())) return;
        if (up == previous || arranged.contains(up)) return;
        up->ArrangeInHandOnce(arranged);
        previous = up;
    }
}
