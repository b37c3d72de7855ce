#include "c_tscene.h"

#include "c_tcamera.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobject.h"

#include <QSet>
#include <QSize>

C_TScene::C_TScene(C_TRendererDisplay* display) : m_display(display) {}

C_TScene::C_TScene(int index) : m_display(nullptr)
{
    Init();
    m_id = 50 + index;
    m_active = true;
    m_visible = true;
    m_camera = new C_TCamera(this);
}

C_TScene::~C_TScene()
{
    // Parents first would touch freed children: detach everything, then free.
    for (C_TSceneObject* o : qAsConst(m_objects)) o->DetachAll();
    for (C_TSceneObject* o : qAsConst(m_pending)) o->DetachAll();
    qDeleteAll(m_objects);
    qDeleteAll(m_pending);
    delete m_camera;
    delete m_drawList;
}

bool C_TScene::Init()
{
    m_hitTestZLimit = kHitTestZLimit;
    delete m_drawList;
    m_drawList = new C_TSceneDrawList;
    return true;
}

bool C_TScene::Update(int elapsedMs)
{
    ++m_updates;
    m_lastUpdateStep = elapsedMs;
    return true;
}

void C_TScene::Draw() {}
void C_TScene::UpdateTransform() {}
void C_TScene::RefreshLayout() {}

void C_TScene::AddObject(C_TSceneObject* object)
{
    m_objects.append(object);
}

void C_TScene::RemoveChildren(C_TSceneObject* object)
{
    if (!object) return;
    // Breadth first, each object once, so a damaged tree cannot loop.
    QList<C_TSceneObject*> below = object->GetChildObjects();
    QSet<C_TSceneObject*> seen{object};
    for (int i = 0; i < below.size(); ++i) {
        C_TSceneObject* child = below.at(i);
        if (seen.contains(child)) continue;
        seen.insert(child);
        below += child->GetChildObjects();
    }
    for (C_TSceneObject* child : qAsConst(below)) {
        child->SetParentObject(nullptr, false);
        RemoveObject(child);
    }
}

void C_TScene::RemoveObject(C_TSceneObject* object)
{
    if (!object || !m_objects.removeOne(object)) return;
    object->MarkRemoved();
    m_pending.append(object);
}

void C_TScene::QueueRemoval(C_TSceneObject* object)
{
    RemoveObject(object);
}

void C_TScene::DeletePendingObjects() {}
void C_TScene::DeleteAllObjects() {}
void C_TScene::ClearSizeChangedFlags() {}

void C_TScene::ApplyLayout(int width, int height, double angle, int scaleMode, int originMode)
{
    Q_UNUSED(angle);
    m_logicalWidth = width;
    m_logicalHeight = height;
    m_scaleMode = scaleMode;
    m_originMode = originMode;
}

void C_TScene::UpdateScrollArea() {}

void C_TScene::SetDockedArea(int dock, int width, int height)
{
    m_dock = dock;
    m_clipping.setWidth(width);
    m_clipping.setHeight(height);
}

bool C_TScene::IsViewOutside()
{
    return false;
}

void C_TScene::UpdateTextObjects()
{
    ++m_textUpdates;
}

void C_TScene::DrawTo(C_TExportPainter* painter)
{
    Q_UNUSED(painter);
}

void C_TScene::FitConstraintArea(bool animate)
{
    Q_UNUSED(animate);
}

bool C_TScene::IsScrolling() const
{
    return m_dragScrolling;
}

void C_TScene::SetCamera(C_TCamera* camera)
{
    if (!camera || camera == m_camera || camera->GetScene() != this) return;
    delete m_camera;
    m_camera = camera;
    m_camera->MarkTransformDirty();
}

QPointF C_TScene::ScreenToScene(int x, int y) const
{
    return m_inverse.map(QPointF(x, y));
}

QPoint C_TScene::SceneToScreen(float x, float y) const
{
    return m_combined.map(QPointF(x, y)).toPoint();
}

void C_TScene::AutoZoomAllObjects() {}

C_OLKSynchObjectHybrid* C_TScene::FindObject(int x, int y, bool focusOnly, bool containersOnly, C_OLKSynchObjectHybrid* excluded,
                                             int zLimit)
{
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(focusOnly);
    Q_UNUSED(containersOnly);
    Q_UNUSED(excluded);
    Q_UNUSED(zLimit);
    return nullptr;
}

C_TSceneObject* C_TScene::FindClosestObject(int, int, int)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindFurthestObject(int, int, int)
{
    return nullptr;
}

void C_TScene::SetVisible(bool on)
{
    m_visible = on;
}

void C_TScene::SetContraintAreaRect(int x, int y, int width, int height)
{
    m_constraint = QRect(x, y, width, height);
}

void C_TScene::SetContraintAreaActivatedFlag(bool on)
{
    m_constraintOn = on;
}

C_TItem* C_TScene::FindObjectAt(int, int, int, C_TSceneObject*, int, int)
{
    return nullptr;
}

QList<C_TItem*> C_TScene::FindObjectsAt(int, int, int, int, C_TSceneObject*, int, int, bool)
{
    return {};
}

C_TSceneObject* C_TScene::FindSceneObjectAt(int, int, bool, bool, C_TSceneObject*, int)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindContainerAt(int, int, int, int, C_TSceneObject*)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindSiblingBelow(int, int, C_TSceneObject*, C_TSceneObject*)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindSiblingAbove(int, int, C_TSceneObject*, C_TSceneObject*)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindOverlappingObject(C_TSceneObject*, int, C_TSceneObject*, int)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindDropTarget(C_TSceneObject*, int, C_TSceneObject*)
{
    return nullptr;
}

C_TSceneObject* C_TScene::FindBlockingObject(C_TSceneObject*)
{
    return nullptr;
}

QPointF C_TScene::FindNotOverlappingArea(float x, float y, double, double)
{
    return QPointF(x, y);
}

void C_TScene::ComputeObjectsBounds(int, int margin, int& x1, int& x2, int& y1, int& y2)
{
    x1 -= margin;
    y1 -= margin;
    x2 += margin;
    y2 += margin;
}

bool C_TScene::IsRelated(const C_TSceneObject* a, const C_TSceneObject* b)
{
    return a && b && a == b;
}

void C_TScene::SetWorldSize(int width, int height)
{
    m_worldWidth = width;
    m_worldHeight = height;
}

void C_TScene::SetMargins(int left, int top, int right, int bottom)
{
    m_marginLeft = left;
    m_marginTop = top;
    m_marginRight = right;
    m_marginBottom = bottom;
}

QSize C_TScene::CurrentScreenSize() const
{
    return QSize(m_screenWidth, m_screenHeight);
}

void C_TScene::RecomputeTransforms() {}
void C_TScene::DragScroll(int) {}

bool C_TScene::IsAllowed(double, double) const
{
    return true;
}
