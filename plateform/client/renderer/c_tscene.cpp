/*
 * Holds one scene's objects, camera and draw list and turns them into frames. Update settles the
 * screen size and layout first, then the camera and the transforms, then drag scrolling and the
 * objects, and at the end the draw list and the queued deletions; Draw paints the result. Two
 * matrices carry the coordinates: m_combined leads from scene units to pixels and m_inverse leads
 * back, so both have to be rebuilt whenever the camera or the layout changes. Objects removed
 * during a frame are first marked and queued, which keeps the object list steady while it is being
 * walked.
 */
#include "c_tscene.h"

#include "c_olksynchobject.h"
#include "c_olksynchobjecthybrid.h"
#include "c_tcamera.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobject.h"
#include "c_tsceneobjectlinkline.h"
#include "i_tadmingui.h"
#include "tguithread.h"

#include <QHash>
#include <QPainter>
#include <QSet>
#include <QSize>
#include <QWidget>
#include <QtMath>
#include <cmath>

namespace {
constexpr float kScenePi = 3.14159265358979f;

// Sums of ints, exact in a double.
int SceneClampedInt(qint64 v)
{
    return C_TItemSprite::ClampToInt(double(v));
}

// QPointF::toPoint's rounding, clamped to the int range; NaN gives 0.
int SceneRounded(double v)
{
    // Halves go up: 2.5 gives 3 and -2.5 gives -2.
    return C_TItemSprite::ClampToInt(std::floor(v + 0.5));
}
}  // namespace

C_TScene::C_TScene(C_TRendererDisplay* display) : m_display(display) {}

C_TScene::~C_TScene()
{
    delete m_camera;
    // Code that runs while the objects are being deleted then finds no camera instead of a freed
    // one.
    m_camera = nullptr;
    DeleteAllObjects();
    // Takes the sprites still listed after the objects have gone; the list itself goes last.
    if (m_drawList) m_drawList->DeleteAllSprites();
    delete m_drawList;
}

bool C_TScene::Init()
{
    TASSERT_GUI_THREAD();
    m_hitTestZLimit = kHitTestZLimit;
    // A new list starts empty and does not pick up the sprites of objects already in the scene, so
    // Init belongs before the first AddObject.
    delete m_drawList;
    m_drawList = new C_TSceneDrawList;
    return true;
}

// ---- objects

void C_TScene::AddObject(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    if (!object) return;
    // Duplicates are not tested for here; C_TRendererView2DM::AddSceneObject does that before it
    // calls.
    m_objects.append(object);
    object->SetScene(this);
    if (C_TItemSprite* sprite = object->GetSprite())
        if (m_drawList) m_drawList->AddSprite(sprite);
}

void C_TScene::QueueRemoval(C_TSceneObject* object)
{
    if (!object || object->IsPendingDeletion()) return;
    m_pending.append(object);
    // Set before DeleteChildren, so that a call coming back for the same object ends at the first
    // test and the object is queued once.
    object->SetPendingDeletion(true);
    object->DeleteChildren();
}

void C_TScene::RemoveObject(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    if (!object) return;
    RemoveChildren(object);
    QueueRemoval(object);
}

void C_TScene::RemoveChildren(C_TSceneObject* parent)
{
    TASSERT_GUI_THREAD();
    if (!parent) return;
    // Who hangs from whom, built once: the children of each object and the link lines that
    // aim at it. A walk with its own stack, each object once, so a long or looping chain
    // from a peer neither overflows the stack nor runs forever.
    QHash<const C_TSceneObject*, QList<C_TSceneObject*>> below;
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (object->IsPendingDeletion()) continue;
        // An object can be listed twice, for instance a link line whose parent is also its target;
        // the seen set below drops the second entry.
        if (C_TSceneObject* up = object->GetParentObject()) below[up].append(object);
        if (object->GetItemType() == C_TItem::TypeLinkline)
            if (auto* link = dynamic_cast<C_TSceneObjectLinkLine*>(object))
                if (C_TSceneObject* target = link->GetTarget()) below[target].append(object);
    }
    // Pre-order with the parent first, reversed: every object comes after what hangs from it.
    QList<C_TSceneObject*> order;
    // The parent counts as seen from the start, so a loop leading back to it ends there and it is
    // not queued here. RemoveObject queues it afterwards.
    QSet<const C_TSceneObject*> seen{parent};
    QList<C_TSceneObject*> stack = below.value(parent);
    while (!stack.isEmpty()) {
        C_TSceneObject* object = stack.takeLast();
        if (seen.contains(object)) continue;
        seen.insert(object);
        order.append(object);
        stack += below.value(object);
    }
    // Example: P has the children A and B, and A has the child C. The stack yields B, A, C, so the
    // queue receives C, A, B.
    for (int i = order.size() - 1; i >= 0; --i) QueueRemoval(order.at(i));
}

void C_TScene::DeletePendingObjects()
{
    TASSERT_GUI_THREAD();
    if (m_pending.isEmpty()) return;
    QSet<C_TSceneObject*> pending(m_pending.cbegin(), m_pending.cend());
    // Emptied before anything is deleted, so whatever a destructor queues waits for the next call
    // instead of being lost.
    m_pending.clear();
    QList<C_TSceneObject*> kept;
    QList<C_TSceneObject*> gone;
    kept.reserve(m_objects.size());
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        // Only the first occurrence goes: taken out of the set, a second one is kept.
        if (pending.remove(object))
            gone.append(object);
        else
            kept.append(object);
    }
    // The list is replaced before the deletion, so a destructor that looks into the scene no
    // longer finds the objects that are going. They are deleted in the order of m_objects, not in
    // the order they were queued.
    m_objects = kept;
    qDeleteAll(gone);
}

void C_TScene::DeleteAllObjects()
{
    TASSERT_GUI_THREAD();
    // Works on a copy for the same reason: the members are already empty when the destructors run.
    const QList<C_TSceneObject*> objects = m_objects;
    m_objects.clear();
    m_pending.clear();
    qDeleteAll(objects);
}

void C_TScene::ClearSizeChangedFlags()
{
    TASSERT_GUI_THREAD();
    for (C_TSceneObject* object : qAsConst(m_objects)) object->ClearSizeChanged();
    // Update calls this after all objects have run, so a flag set by RefreshLayout at the start of
    // a frame can be seen by each of them and is gone in the next.
    m_layoutChanged = false;
}

// ---- layout

QSize C_TScene::CurrentScreenSize() const
{
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (widget && widget->isVisible()) return widget->size();
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    // One pixel less on each axis than the parent widget: 1024 x 768 gives 1023 x 767.
    if (QWidget* view = gui ? gui->GetParentWidget() : nullptr) return view->size() - QSize(1, 1);
    return widget ? widget->size() : QSize(0, 0);
}

void C_TScene::RecomputeTransforms()
{
    // Qt applies the left factor first: a point goes through the camera and then through the
    // screen transform. The caller has made sure that there is a camera.
    m_combined = m_camera->GetTransform() * m_screenTransform;
    // For a matrix that cannot be inverted Qt returns the identity, so mapping back still works
    // but no longer matches m_combined.
    m_inverse = m_combined.inverted();
    if (m_drawList) m_drawList->SetTransform(m_combined, m_camera->GetScale());
}

// width and height are the logical size; the real one is asked for anew on each call. Their ratio
// gives the scale, and the origin mode decides which point of the screen scene position (0, 0)
// starts from.
void C_TScene::ApplyLayout(int width, int height, double angle, int scaleMode, int originMode)
{
    TASSERT_GUI_THREAD();
    const QSize screen = CurrentScreenSize();
    m_screenWidth = screen.width();
    m_screenHeight = screen.height();
    m_portrait = m_screenHeight >= m_screenWidth;
    m_logicalWidth = width;
    m_logicalHeight = height;
    m_scaleMode = scaleMode;
    m_originMode = originMode;

    // An axis without logical size scales by 1: a zero scale could not be inverted.
    const float sx = width > 0 ? float(m_screenWidth) / float(width) : 1.0f;
    const float sy = height > 0 ? float(m_screenHeight) / float(height) : 1.0f;
    float fx = 1, fy = 1;
    // Example: a screen of 1920 x 1080 and a logical size of 800 x 600 give sx = 2.4 and sy = 1.8.
    // Fit takes 1.8 for both axes, so everything stays on the screen; stretch keeps both values
    // and distorts. An unknown mode scales by 1.
    switch (scaleMode) {
    case kScaleByWidth: fx = fy = sx; break;
    case kScaleByHeight: fx = fy = sy; break;
    case kScaleStretch: fx = sx; fy = sy; break;
    case kScaleFit: fx = fy = qMin(sx, sy); break;
    default: break;
    }
    // Written as a negated comparison so that NaN is caught as well as zero and negative values.
    if (!(fx > 0) || !std::isfinite(fx)) fx = 1;
    if (!(fy > 0) || !std::isfinite(fy)) fy = 1;
    // QTransform puts each further step in front of the earlier ones: a point is translated first,
    // then scaled, then rotated. At scale 1 and angle 0 the centred origin of a 1920 x 1080 screen
    // is pixel (960, 540).
    m_screenTransform = QTransform();
    if (std::isfinite(angle)) m_screenTransform.rotate(angle);
    m_screenTransform.scale(fx, fy);
    switch (originMode) {
    case kOriginCentre: m_screenTransform.translate(m_screenWidth / 2, m_screenHeight / 2); break;
    case kOriginTopCentre: m_screenTransform.translate(m_screenWidth / 2, 0); break;
    case kOriginLeftCentre: m_screenTransform.translate(0, m_screenHeight / 2); break;
    default: break;
    }

    if (m_camera) {
        m_camera->MarkTransformDirty();
        // RecomputeTransforms reads the camera's transform, so the camera has its turn first; a
        // step of 0 ms lets no time pass for it.
        m_camera->Update(0);
        RecomputeTransforms();
    } else {
        m_combined = m_screenTransform;
        m_inverse = m_combined.inverted();
        if (m_drawList) m_drawList->SetTransform(m_combined, 1.0);
    }
    if (m_drawList) m_drawList->SetScreenCentre(m_screenWidth / 2, m_screenHeight / 2);
}

void C_TScene::RefreshLayout()
{
    TASSERT_GUI_THREAD();
    // Passes the screen size as the logical size, so both scales become 1 and the angle 0,
    // whatever an earlier ApplyLayout was given. m_screenWidth and m_screenHeight must therefore
    // hold the new size already.
    ApplyLayout(m_screenWidth, m_screenHeight, 0, m_scaleMode, m_originMode);
    m_layoutChanged = true;
}

void C_TScene::UpdateTransform()
{
    TASSERT_GUI_THREAD();
    if (!m_camera || !m_camera->IsTransformDirty()) return;
    RecomputeTransforms();
    // Cleared only after the matrices have been rebuilt; until then the flag is the one sign that
    // they are out of date.
    m_camera->ClearTransformDirty();
}

void C_TScene::UpdateScrollArea()
{
    TASSERT_GUI_THREAD();
    // Calculated in 64 bits, so that large sizes and margins cannot overflow before the result is
    // clamped to int.
    const qint64 w = m_clipping.width(), h = m_clipping.height();
    // Both axes start out centred; a dock value replaces only the axes it names, so DK_Left keeps
    // the vertical centring.
    qint64 x1 = m_screenWidth / 2 - w / 2;
    qint64 y1 = m_screenHeight / 2 - h / 2;
    switch (m_dock) {
    case DK_Left:
    case DK_TopLeft:
    case DK_BottomLeft: x1 = m_marginLeft; break;
    case DK_Right:
    case DK_TopRight:
    // Example: a screen 1000 wide, a right margin of 10 and an area 200 wide give x1 = 790, and
    // the last column is 989.
    case DK_BottomRight: x1 = qint64(m_screenWidth) - m_marginRight - w; break;
    default: break;
    }
    switch (m_dock) {
    case DK_Top:
    case DK_TopLeft:
    case DK_TopRight: y1 = m_marginTop; break;
    case DK_Bottom:
    case DK_BottomLeft:
    case DK_BottomRight: y1 = qint64(m_screenHeight) - m_marginBottom - h; break;
    default: break;
    }
    m_clipping = QRect(QPoint(SceneClampedInt(x1), SceneClampedInt(y1)),
                       QPoint(SceneClampedInt(x1 + w - 1), SceneClampedInt(y1 + h - 1)));
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    // Width 0 means that the scene has no docked area: it is then clipped to the whole widget and
    // its camera stays where it is. A docked scene has its camera put back to the origin each
    // time.
    if (w != 0) {
        if (m_drawList) m_drawList->SetClipRect(m_clipping);
        if (m_camera) m_camera->SetPosition(0, 0);
        if (widget) {
            widget->RequestFullRender();
            widget->ResetPartialRenderCount();
        }
    } else if (m_drawList) {
        m_drawList->SetClipRect(widget ? widget->rect() : QRect(0, 0, m_screenWidth, m_screenHeight));
    }
}

void C_TScene::SetDockedArea(int dock, int width, int height)
{
    TASSERT_GUI_THREAD();
    m_dock = dock;
    // Left and top are kept for now and UpdateScrollArea moves the area into place. A width of 0
    // puts the right edge one below the left, which QRect reports as width 0, the sign for no
    // docked area.
    m_clipping.setRight(SceneClampedInt(qint64(m_clipping.left()) + width - 1));
    m_clipping.setBottom(SceneClampedInt(qint64(m_clipping.top()) + height - 1));
    UpdateScrollArea();
}

// Only stored: the margins take effect at the next UpdateScrollArea, so they should be set before
// SetDockedArea.
void C_TScene::SetMargins(int left, int top, int right, int bottom)
{
    TASSERT_GUI_THREAD();
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

void C_TScene::SetWorldSize(int width, int height)
{
    TASSERT_GUI_THREAD();
    m_worldWidth = width;
    m_worldHeight = height;
}

bool C_TScene::IsAllowed(double x, double y) const
{
    // QRect's right and bottom are the last column and row, hence the + 1: an area from 0 with
    // width 100 has right = 99 and allows x from 0 up to and including 100.
    if (m_constraintOn)
        return m_constraint.left() <= x && x <= double(m_constraint.right()) + 1 && m_constraint.top() <= y &&
               y <= double(m_constraint.bottom()) + 1;
    // Here the limits themselves are excluded: a world of 65000 allows values between -32500 and
    // 32500. NaN fails every comparison and is not allowed.
    const int hw = m_worldWidth / 2, hh = m_worldHeight / 2;
    return -hw < x && x < hw && -hh < y && y < hh;
}

bool C_TScene::IsViewOutside()
{
    TASSERT_GUI_THREAD();
    if (!m_camera) return false;
    const int l = C_TItemSprite::ClampToInt(m_camera->GetLeftMargin());
    const int t = C_TItemSprite::ClampToInt(m_camera->GetTopMargin());
    const int r = C_TItemSprite::ClampToInt(m_camera->GetRightMargin());
    const int b = C_TItemSprite::ClampToInt(m_camera->GetBottomMargin());
    const double right = double(m_screenWidth) - r, bottom = double(m_screenHeight) - b;
    // The corners of the view inside the camera's margins. They are mapped back with m_inverse, so
    // the answer describes the last rebuilt transform, not a camera change made since. One corner
    // outside is enough.
    const QPointF corners[4] = {QPointF(l, t), QPointF(right, t), QPointF(l, bottom), QPointF(right, bottom)};
    for (const QPointF& corner : corners) {
        const QPointF p = m_inverse.map(corner);
        if (!IsAllowed(p.x(), p.y())) return true;
    }
    return false;
}

void C_TScene::FitConstraintArea(bool animate)
{
    TASSERT_GUI_THREAD();
    if (!m_camera || m_camera->IsFollowing()) return;
    const qint64 cw = qint64(m_constraint.right()) - m_constraint.left() + 1;
    const qint64 ch = qint64(m_constraint.bottom()) - m_constraint.top() + 1;
    // An empty or inverted area has no zoom that fills the view.
    if (cw <= 0 || ch <= 0) return;
    const double cx = double(m_constraint.left() + cw / 2), cy = double(m_constraint.top() + ch / 2);
    const double L = m_camera->GetLeftMargin(), T = m_camera->GetTopMargin();
    const double R = m_camera->GetRightMargin(), B = m_camera->GetBottomMargin();
    const double a = m_camera->GetAngle() * double(kScenePi) / 180.0;
    const double availableW = m_camera->GetUsableWidth(), availableH = m_camera->GetUsableHeight();
    // Half the difference between opposite margins, turned by the camera's angle, moves the centre
    // of the area into the middle of the usable part. At angle 0 with a left margin of 100 and no
    // right one ox is -50; at zoom 2 the camera then goes 25 units left of cx.
    const double ox = ((R - L) * std::cos(a) + (B - T) * std::sin(a)) / 2;
    const double oy = ((B - T) * std::cos(a) + (L - R) * std::sin(a)) / 2;
    // The larger ratio is the smallest zoom at which the area fills the view on both axes. A
    // usable size of 800 x 600 and an area of 400 x 200 give the ratios 2 and 3, so z = 3.001. The
    // small extra keeps the corners just inside the limits, so rounding does not put them outside
    // again.
    const float z = qMax(float(availableW) / float(cw), float(availableH) / float(ch)) + 0.001f;
    if (!(z > 0) || !std::isfinite(z)) return;
    const float x = float(ox / z + cx), y = float(oy / z + cy);
    if (animate) {
        m_camera->SetDestScale(z);
        // The margins are passed as left, right, top, bottom here.
        m_camera->SetDestPosition(x, y, L, R, T, B);
    } else {
        m_camera->SetPositionAndScale(x, y, z);
    }
}

// ---- the frame

void C_TScene::DragScroll(int elapsedMs)
{
    if (!m_display || !m_display->IsDragScrollOn()) return;
    // Only a docked scene scrolls by dragging. The camera is used without a test, since Update
    // calls this only when there is one.
    if (m_clipping.width() <= 0 || !(m_camera->IsScrollXAllowed() || m_camera->IsScrollYAllowed())) return;
    C_TInput* input = C_TInput::GetInstance();
    if (!input) return;
    const S_TPointerSlot* slot = input->GetPointer(0);
    if (!slot) return;
    const S_TPointerSlot& pointer = *slot;
    const int px = pointer.m_x, py = pointer.m_y;
    // A drag starts only when the button changes to pressed inside the area; a pointer pressed
    // elsewhere and moved in does not start one. Once started, it goes on outside the area until
    // the release.
    if (!m_dragScrolling && pointer.m_transitions != 0 && pointer.m_pressed && m_clipping.left() < px &&
        qint64(px) < qint64(m_clipping.right()) + 1 && m_clipping.top() < py && qint64(py) < qint64(m_clipping.bottom()) + 1)
        m_dragScrolling = true;
    if (m_dragScrolling) {
        const QPointF position = m_camera->GetPosition();
        const QPointF velocity = m_camera->GetVelocity();
        double nx = position.x(), ny = position.y(), vx = velocity.x(), vy = velocity.y();
        bool applied = false;
        // A step of 0 ms still gives a finite fling.
        const float elapsed = float(qMax(elapsedMs, 1));
        // While pressed, the camera moves against the pointer: 12 pixels to the right take it 12
        // to the left. On release the last movement becomes a speed per millisecond instead: 24
        // pixels in a 16 ms step give -1.5.
        if (pointer.m_dx != 0 && m_camera->IsScrollXAllowed()) {
            if (pointer.m_pressed)
                nx = position.x() - pointer.m_dx;
            else
                vx = -float(pointer.m_dx) / elapsed;
            applied = true;
        }
        if (pointer.m_dy != 0 && m_camera->IsScrollYAllowed()) {
            if (pointer.m_pressed)
                ny = position.y() - pointer.m_dy;
            else
                vy = -float(pointer.m_dy) / elapsed;
            applied = true;
        }
        // Without movement on an allowed axis the camera is left untouched, so its present
        // velocity is not overwritten.
        if (applied) {
            m_camera->SetPosition(nx, ny);
            m_camera->SetVelocity(vx, vy);
            m_camera->SetDragScrolled(true);
        }
    }
    // Comes last, so the frame of the release still passes through the block above and can set the
    // velocity.
    if (!pointer.m_pressed) m_dragScrolling = false;
}

bool C_TScene::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    if (!(m_active && m_visible)) {
        m_dragScrolling = false;
        if (m_camera) m_camera->SetDragScrolled(false);
        // Hiding a scene grants it one more full update, so that objects and draw list can react
        // to the change; after that it is skipped.
        if (!m_redrawAfterHide) return true;
        m_redrawAfterHide = false;
    }
    const QSize screen = CurrentScreenSize();
    if (screen != QSize(m_screenWidth, m_screenHeight)) {
        // Stored before RefreshLayout, which passes these members on as the logical size.
        m_screenWidth = screen.width();
        m_screenHeight = screen.height();
        RefreshLayout();
        UpdateScrollArea();
    }
    if (const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) {
        // Tested apart from the screen size, which comes from the parent widget while this one is
        // hidden; the clip of a scene without docked area is the widget's rectangle.
        if (widget->rect() != m_widgetRect) {
            m_widgetRect = widget->rect();
            UpdateScrollArea();
        }
    }
    if (m_camera) {
        m_camera->Update(elapsedMs);
        UpdateTransform();
        // Reset before DragScroll, which sets it again when it moves the camera, so the flag
        // speaks of this frame only. The position set there is not yet in the transforms when the
        // objects begin to update.
        m_camera->SetDragScrolled(false);
        DragScroll(elapsedMs);
    }
    // By index: an update may add objects (they run from the next frame).
    const int count = m_objects.size();
    // The second test covers an update that shortens the list, for example through
    // DeleteAllObjects.
    for (int i = 0; i < count && i < m_objects.size(); ++i) {
        C_TSceneObject* object = m_objects.at(i);
        if (object->IsPendingDeletion()) continue;
        // False means that the object is finished. RemoveObject only queues it and what hangs from
        // it, so the index stays right for the rest of the loop.
        if (object->Update(elapsedMs))
            object->UpdateVisibility();
        else
            RemoveObject(object);
    }
    ClearSizeChangedFlags();
    if (m_drawList) m_drawList->Update();
    // Deletes last, when neither the loop nor the draw list's update is still at work.
    DeletePendingObjects();
    return true;
}

void C_TScene::Draw()
{
    TASSERT_GUI_THREAD();
    // Only visibility counts here: a scene that is visible but not active is still painted, as its
    // last update left it.
    if (!m_visible || !m_drawList) return;
    const QRect clip = m_drawList->GetClipRect();
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (widget) {
        // Back to the repaint region first: a scene drawn before this one may have clipped
        // the painter to its own area.
        widget->ResetClip();
        if (clip.width() > 0) widget->ClipToRect(clip);
    }
    m_drawList->Draw();
}

// Brings the text sprites in line with their objects at once, since an export through DrawTo does
// not wait for the next Update.
void C_TScene::UpdateTextObjects()
{
    TASSERT_GUI_THREAD();
    for (C_TSceneObject* object : qAsConst(m_objects)) {
        if (object->GetItemType() != C_TItem::TypeText) continue;
        C_TItemSprite* sprite = object->GetSprite();
        if (!sprite) continue;
        sprite->SetVisible(object->IsVisible());
        sprite->UpdateGeometry();
    }
}

void C_TScene::DrawTo(C_TExportPainter* painter)
{
    TASSERT_GUI_THREAD();
    UpdateTextObjects();
    if (m_drawList) m_drawList->DrawTo(painter);
}

bool C_TScene::IsScrolling() const
{
    // m_dragScrolling also covers a pointer held still, for which the camera's own flag is reset
    // each frame.
    return m_dragScrolling || (m_camera && (m_camera->IsSmoothMoving() || m_camera->IsDragScrolled()));
}

// ---- script methods

void C_TScene::SetCamera(C_TCamera* camera)
{
    TASSERT_GUI_THREAD();
    // A camera belongs to the scene it was made for: taking another scene's would leave two
    // owners, and nothing stands in for no camera.
    if (!camera || camera == m_camera || camera->GetScene() != this) return;
    // The scene owns its camera: the old one is deleted here, so no pointer to it may be kept
    // across this call.
    delete m_camera;
    m_camera = camera;
    m_camera->MarkTransformDirty();
}

QPointF C_TScene::ScreenToScene(int x, int y) const
{
    return m_inverse.map(QPointF(x, y));
}

// Rounds to whole pixels, so sending the result back through ScreenToScene can miss the starting
// point by up to half a pixel per axis.
QPoint C_TScene::SceneToScreen(float x, float y) const
{
    const QPointF p = m_combined.map(QPointF(x, y));
    return QPoint(SceneRounded(p.x()), SceneRounded(p.y()));
}

void C_TScene::SetVisible(bool on)
{
    TASSERT_GUI_THREAD();
    if (on == m_visible) return;
    m_visible = on;
    // Lets Update run once more for the hidden scene; showing a scene needs no such flag.
    if (!on) m_redrawAfterHide = true;
    if (C_TMain* main = C_TMain::Get()) main->ForceNewRender();
}

void C_TScene::SetContraintAreaRect(int x, int y, int width, int height)
{
    TASSERT_GUI_THREAD();
    // QRect takes the last column and row: x = 10 and width = 100 give right = 109. The camera is
    // not moved; the area is checked when the flag is switched on.
    m_constraint = QRect(QPoint(x, y), QPoint(SceneClampedInt(qint64(x) + width - 1), SceneClampedInt(qint64(y) + height - 1)));
}

void C_TScene::SetContraintAreaActivatedFlag(bool on)
{
    TASSERT_GUI_THREAD();
    m_constraintOn = on;
    // A view already inside the area keeps its position and zoom. Otherwise the camera jumps
    // without animation, unless it is following an item, in which case FitConstraintArea does
    // nothing.
    if (on && IsViewOutside()) FitConstraintArea(false);
}
