/*
 * Draws a line from the sprite of the parent object to that of a target object in the same scene.
 * Init adopts the line's sprite, SetTarget chooses the far end, and each successful Update copies
 * both end shapes and a zoom-corrected width into the sprite. UpdateVisibility shows the line only
 * while it, its target and the ancestors of both are visible, and places it above both ends.
 */
#include "c_tsceneobjectlinkline.h"

#include "c_tcamera.h"
#include "c_titemsprite.h"
#include "c_tscene.h"
#include "tlinegeometry.h"
#include "tlog.h"

#include <QPolygonF>
#include <QRectF>

#include <algorithm>

namespace {
// The camera's zoom of a scene; 1 without camera.
double ZoomOf(const C_TScene* scene)
{
    const C_TCamera* camera = scene ? scene->GetCamera() : nullptr;
    return camera ? camera->GetScale() : 1.0;
}
}  // namespace

C_TSceneObjectLinkLine::C_TSceneObjectLinkLine(C_TScene* scene, C_TItem* item) : C_TSceneObject(scene, item) {}

bool C_TSceneObjectLinkLine::Init()
{
    // Points, order id, the parent's sprite, layer and draw list come with the adoption.
    AdoptSprite(new C_TItemLinkLineSprite());
    // Without a target this does nothing; the first successful Update after SetTarget then fills
    // in the shapes.
    if (m_parent) UpdateEnds();
    return true;
}

void C_TSceneObjectLinkLine::SetTarget(C_TSceneObject* target)
{
    // Only the line's own scene removes the line with its target (a target elsewhere would
    // be left behind as freed memory), and only there are both centres in one frame.
    if (target && (target == this || target->GetScene() != m_scene)) {
        // A line aimed at itself loses its target silently; only a target from another scene is
        // logged. Either way the former target is cleared.
        if (target != this)
            TLOG_WARNING(QStringLiteral("C_TSceneObjectLinkLine::SetTarget() target item ")
                         + QString::number(target->GetItemID()) + QStringLiteral(" is not in the scene of line ")
                         + QString::number(GetItemID()));
        target = nullptr;
    }
    m_target = target;
    C_TItemLinkLineSprite* sprite = GetLinkLineSprite();
    if (!sprite) return;
    if (!m_target) {
        sprite->SetTarget(nullptr);
        // Hidden at once, without waiting for the next UpdateVisibility.
        sprite->SetVisible(false);
    } else if (C_TItemSprite* far = m_target->GetSprite()) {
        sprite->SetTarget(far);
    }
}

void C_TSceneObjectLinkLine::UpdateEnds()
{
    C_TItemLinkLineSprite* sprite = GetLinkLineSprite();
    if (!sprite || !m_parent || !m_target) return;
    const C_TItemSprite* near = m_parent->GetSprite();
    const C_TItemSprite* far = m_target->GetSprite();
    if (!near || !far) return;
    sprite->SetSourceShape(near->GetRect().center(), near->GetPolygon());
    sprite->SetTargetShape(far->GetRect().center(), far->GetPolygon());
    // The line keeps its pixel width at every zoom.
    sprite->SetWidthFactor(1.0 / ZoomOf(m_scene));
}

bool C_TSceneObjectLinkLine::Update(int elapsedMs)
{
    if (!C_TSceneObject::Update(elapsedMs)) return false;
    // Both ends are read anew each time, so the line follows a moved or resized end without being
    // notified.
    UpdateEnds();
    return true;
}

bool C_TSceneObjectLinkLine::IsVisibleUpwards(const C_TSceneObject* object)
{
    // The walk starts with the object itself; a null object counts as visible.
    for (const C_TSceneObject* o = object; o; o = o->GetParentObject())
        if (!o->IsVisible()) return false;
    return true;
}

// The base version is not called, so position, colours, the screen-fixed flag and the layer have
// to be passed to the sprite here.
bool C_TSceneObjectLinkLine::UpdateVisibility()
{
    C_TItemLinkLineSprite* sprite = GetLinkLineSprite();
    if (!sprite) return false;
    // A line without target has nothing to join.
    if (!m_target || !IsVisibleUpwards(this) || !IsVisibleUpwards(m_target)) {
        sprite->SetVisible(false);
        return false;
    }
    sprite->SetVisible(true);
    double angle = m_rotation;
    // Minus the camera's angle cancels its turn, and m_rotation is then ignored; without a camera
    // m_rotation stays in use.
    if (m_noRotateRender)
        if (const C_TCamera* camera = m_scene ? m_scene->GetCamera() : nullptr) angle = -camera->GetAngle();
    sprite->SetPositionAndAngle(m_position.x(), m_position.y(), angle);
    sprite->SetColor(m_tint, false);
    sprite->SetSecondColor(m_secondColor);
    sprite->SetScreenFixed(m_screenFixed);
    if (m_parent) {
        // The higher end decides: ends at 40 and 70 give 70 + kLayerAboveEnds. The sum is made in
        // 64 bits and capped at INT_MAX, because an int could overflow near the top.
        const int layer = int(std::min<qint64>(INT_MAX, qint64(std::max(m_parent->GetGlobalZ(), m_target->GetGlobalZ()))
                                                            + kLayerAboveEnds));
        if (layer != sprite->GetLayer()) sprite->ChangeLayer(layer);
    }
    return true;
}

C_TSceneObject* C_TSceneObjectLinkLine::HitTest(int x, int y, int tolerance)
{
    C_TItemLinkLineSprite* sprite = GetLinkLineSprite();
    if (!sprite || !sprite->IsShown() || !sprite->HitTest(x, y, tolerance)) return nullptr;
    const float zoom = float(ZoomOf(m_scene));
    // The sprite's own hit test has to succeed first; the shape test then decides, with a
    // tolerance worked out from the zoom and the line's width.
    return sprite->HitTestShape(x, y, TLineGeometry::SegmentTolerance(zoom, sprite->GetWidth(), tolerance)) ? this
                                                                                                           : nullptr;
}

// This setter and the arrow setters below reach only an existing sprite, so they take effect only
// after Init.
void C_TSceneObjectLinkLine::SetLineWidth(float width)
{
    if (C_TItemLinkLineSprite* sprite = GetLinkLineSprite()) sprite->SetWidth(width);
}

void C_TSceneObjectLinkLine::SetStartArrow(bool on)
{
    if (C_TItemLinkLineSprite* sprite = GetLinkLineSprite()) sprite->SetStartArrow(on);
}

void C_TSceneObjectLinkLine::SetEndArrow(bool on)
{
    if (C_TItemLinkLineSprite* sprite = GetLinkLineSprite()) sprite->SetEndArrow(on);
}

void C_TSceneObjectLinkLine::SetArrowSize(int size)
{
    if (C_TItemLinkLineSprite* sprite = GetLinkLineSprite()) sprite->SetArrowSize(size);
}
