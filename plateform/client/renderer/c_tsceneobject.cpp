#include "c_tsceneobject.h"

#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "tmagnetgrid.h"

C_TSceneObject::C_TSceneObject(C_TScene* scene, C_TItem* item) : m_scene(scene), m_item(item)
{
    if (m_scene) m_scene->AddObject(this);
}

C_TSceneObject::~C_TSceneObject()
{
    DetachAll();
    delete m_sprite;
}

void C_TSceneObject::SetSprite(C_TItemSprite* sprite)
{
    delete m_sprite;
    m_sprite = sprite;
}

void C_TSceneObject::SetParentObject(C_TSceneObject* parent, bool finishMoves)
{
    m_finishMoves = finishMoves;
    if (m_parent) m_parent->m_children.removeAll(this);
    m_parent = parent;
    if (m_parent) m_parent->m_children.append(this);
}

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

void C_TSceneObject::Release(bool drop)
{
    ++m_releaseCount;
    m_lastReleaseDrop = drop;
}

void C_TSceneObject::SetPos(float x, float y)
{
    m_x = x;
    m_y = y;
    ++m_setPosCount;
}

void C_TSceneObject::MoveTo(float x, float y)
{
    QPointF p(x, y);
    C_TMain* main = C_TMain::Get();
    if (main && main->GetRoom() && main->GetRoom()->GetMagnet()) p = SnapToMagnetGrid(p, m_magnetX, m_magnetY);
    m_x = float(p.x());
    m_y = float(p.y());
}

void C_TSceneObject::StartMoveTo(float x, float y, int ms)
{
    m_moveX = x;
    m_moveY = y;
    m_moveMs = ms;
    ++m_moveCount;
}

void C_TSceneObject::StartRotateTo(float angle)
{
    m_rotateTo = angle;
    ++m_rotateCount;
}

void C_TSceneObject::SetSize(float width, float height)
{
    m_width = width;
    m_height = height;
    ++m_sizeCount;
}

void C_TSceneObject::CreateDummySprite(int width, int height)
{
    C_TItemSprite* sprite = new C_TItemSprite();
    sprite->m_dummy = true;
    sprite->m_dummyWidth = width;
    sprite->m_dummyHeight = height;
    SetSprite(sprite);
}
