#include "c_tsceneobject.h"

#include "c_titem.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "tinstancecounters.h"
#include "tmagnetgrid.h"

namespace {
const QString kCounted = QStringLiteral("C_TSceneObject");
}

C_TSceneObject::C_TSceneObject(C_TScene* scene, C_TItem* item) : m_scene(scene), m_item(item)
{
    CountInstanceCreated(kCounted);
    if (m_scene) m_scene->AddObject(this);
}

C_TSceneObject::~C_TSceneObject()
{
    DetachAll();
    delete m_sprite;
    CountInstanceDeleted(kCounted);
}

bool C_TSceneObject::Init()
{
    OnInit();
    return true;
}

void C_TSceneObject::OnInit() {}

void C_TSceneObject::ResetTransform() {}

bool C_TSceneObject::Update(int)
{
    return true;
}

void C_TSceneObject::Invalidate() {}

bool C_TSceneObject::UpdateVisibility()
{
    ++m_visibilityUpdates;
    return m_sprite != nullptr;
}

C_TSceneObject* C_TSceneObject::HitTest(int, int, int)
{
    return nullptr;
}

bool C_TSceneObject::IsFarFrom(int, int, double)
{
    return false;
}

bool C_TSceneObject::Grab(int, int, int)
{
    return false;
}

bool C_TSceneObject::Release(bool releaseItem)
{
    ++m_releaseCount;
    m_lastReleaseDrop = releaseItem;
    return false;
}

void C_TSceneObject::DeleteChildren() {}

void C_TSceneObject::LinkChanged(C_TSceneObject* child, bool, bool finishMoves)
{
    if (child && finishMoves) child->FinishMoves();
}

void C_TSceneObject::GetGlobalTransform(QPointF& position, double& angle) const
{
    position = m_position;
    angle = m_rotation;
}

bool C_TSceneObject::ArrangeInHand()
{
    return false;
}

void C_TSceneObject::SetAnchor(C_TSceneObject* target, double dx, double dy, int side, bool followRotation,
                               bool followVisiblePart)
{
    m_anchorTarget = target;
    m_anchorDx = dx;
    m_anchorDy = dy;
    m_anchorSide = side;
    m_anchorFollowsRotation = followRotation;
    m_anchorFollowsVisiblePart = followVisiblePart;
}

void C_TSceneObject::AddLinked(C_TSceneObject* object)
{
    if (object && !m_anchored.contains(object)) m_anchored.append(object);
}

void C_TSceneObject::RemoveLinked(C_TSceneObject* object)
{
    m_anchored.removeAll(object);
}

bool C_TSceneObject::FitsInsideScreen(int) const
{
    return false;
}

void C_TSceneObject::SetVisible(bool visible)
{
    m_visibleFlag = m_visible = visible;
}

bool C_TSceneObject::IsVisible() const
{
    return m_visibleFlag && m_tint.alpha() != 0;
}

void C_TSceneObject::SetParentObject(C_TSceneObject* parent, bool finishMoves)
{
    m_finishMoves = finishMoves;
    if (m_parent) m_parent->m_children.removeAll(this);
    m_parent = parent;
    if (m_parent) m_parent->m_children.append(this);
}

void C_TSceneObject::SetHidingZone(quint64 owner)
{
    m_hidingOwner = owner;
}

void C_TSceneObject::SetZone(bool privateFace)
{
    m_privateFace = m_zone = privateFace;
}

void C_TSceneObject::SetPos(double x, double y)
{
    m_position = QPointF(x, y);
    m_x = float(x);
    m_y = float(y);
    ++m_setPosCount;
}

void C_TSceneObject::MoveTo(double x, double y)
{
    QPointF p(x, y);
    if (IsMagnetOn()) p = SnapToMagnetGrid(p, m_magnetStepX, m_magnetStepY);
    m_position = p;
    m_x = float(p.x());
    m_y = float(p.y());
}

void C_TSceneObject::SetZ(int z)
{
    m_zOrder = m_z = z;
}

void C_TSceneObject::SetAngle(double angle)
{
    SetAngleValue(angle);
}

void C_TSceneObject::SetSize(double w, double h)
{
    m_w = w;
    m_h = h;
    m_width = float(w);
    m_height = float(h);
    ++m_sizeCount;
}

void C_TSceneObject::SetDock(int code)
{
    m_dockCode = m_dock = code;
    ++m_dockCount;
}

void C_TSceneObject::SetDockCode(int code, int, int)
{
    SetDock(code);
}

void C_TSceneObject::SetMarginRect(int left, int right, int top, int bottom)
{
    m_marginRect = QRectF(left, top, double(right) - left, double(bottom) - top);
    m_margins = QRect(left, top, right, bottom);
    m_hasMargins = true;
}

void C_TSceneObject::SetColor(const QColor& colour)
{
    m_tint = m_color = colour.isValid() ? colour : QColor(255, 255, 255, 255);
    m_baseAlpha = m_tint.alpha();
}

void C_TSceneObject::SetColorRGBA(int r, int g, int b, int a)
{
    SetColor(QColor(r & 0xFF, g & 0xFF, b & 0xFF, a & 0xFF));
}

void C_TSceneObject::StartMoveTo(double x, double y, int durationMs)
{
    m_moveX = float(x);
    m_moveY = float(y);
    m_moveMs = durationMs;
    ++m_moveCount;
}

void C_TSceneObject::StartRotateTo(double angle)
{
    m_rotateTo = float(angle);
    ++m_rotateCount;
}

void C_TSceneObject::FinishMoves() {}

void C_TSceneObject::SetFading(double level, double speedPerSecond, bool stopAtZero)
{
    m_fadeLevel = level;
    m_fadeSpeed = speedPerSecond;
    m_fadeStopAtZero = stopAtZero;
    m_fadePingPong = false;
}

void C_TSceneObject::SetMagnetSteps(int x, int y)
{
    m_magnetStepX = m_magnetX = x;
    m_magnetStepY = m_magnetY = y;
}

bool C_TSceneObject::UpdateFade(int)
{
    return true;
}

void C_TSceneObject::UpdateMoves(int) {}

void C_TSceneObject::SetPrivateZone(bool on)
{
    m_privateZoneFlag = m_privateZone = on;
}

bool C_TSceneObject::IsInPrivateZone() const
{
    return m_privateZoneFlag;
}

void C_TSceneObject::SetNoScaleRender(bool on)
{
    m_screenFixed = m_noScaleRender = on;
}

void C_TSceneObject::SetShadow(bool) {}

void C_TSceneObject::Set3DIso(bool on)
{
    m_is3DIso = m_3DIso = on;
}

void C_TSceneObject::SetHandLayout(bool on)
{
    m_isHandLayout = m_handLayout = on;
}

void C_TSceneObject::PlaceOnAnchor() {}

int C_TSceneObject::GetGlobalZ() const
{
    return m_zOrder;
}

void C_TSceneObject::CreateDummySprite(int width, int height)
{
    C_TItemSprite* sprite = new C_TItemSprite();
    sprite->m_dummy = true;
    sprite->m_dummyWidth = width;
    sprite->m_dummyHeight = height;
    SetSprite(sprite);
}

void C_TSceneObject::SetScene(C_TScene* scene)
{
    m_scene = scene;
}

void C_TSceneObject::SetParent(C_TSceneObject* parent)
{
    SetParentObject(parent, false);
}

bool C_TSceneObject::IsOutsideView() const
{
    return false;
}

void C_TSceneObject::MarkForDeletion()
{
    m_pendingDeletion = true;
}

void C_TSceneObject::RemoveSprite()
{
    SetSprite(nullptr);
}

void C_TSceneObject::ClearSpriteItemId() {}

void C_TSceneObject::SetSourceSize(double w, double h)
{
    m_sourceW = w;
    m_sourceH = h;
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
    return m_sprite != nullptr;
}

void C_TSceneObject::SetSprite(C_TItemSprite* sprite)
{
    delete m_sprite;
    m_sprite = sprite;
}

bool C_TSceneObject::CanWriteItem() const
{
    return !m_item || m_item->CanWrite();
}

void C_TSceneObject::WritePosition(int, double) {}

bool C_TSceneObject::IsMagnetOn()
{
    C_TMain* main = C_TMain::Get();
    return main && main->GetRoom() && main->GetRoom()->GetMagnet();
}

void C_TSceneObject::DockInParent(int, int) {}

void C_TSceneObject::DockInScreen(int, int) {}

void C_TSceneObject::PlaceDocked(const QPointF& p)
{
    m_position = p;
}

void C_TSceneObject::ApplyZoneRules(C_TSceneObject*, bool) {}

void C_TSceneObject::AskAcquireWithChildren() {}

void C_TSceneObject::DetachAll()
{
    for (C_TSceneObject* child : qAsConst(m_children)) child->m_parent = nullptr;
    m_children.clear();
    if (m_parent) m_parent->m_children.removeAll(this);
    m_parent = nullptr;
}

void C_TSceneObject::DropChildren()
{
    for (C_TSceneObject* child : qAsConst(m_children)) child->m_parent = nullptr;
    m_children.clear();
}
