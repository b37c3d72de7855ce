#include "c_tscenedrawlist.h"

#include "c_titemsprite.h"

C_TSceneDrawList::C_TSceneDrawList() : m_clip(0, 0, 0, 0) {}

C_TSceneDrawList::~C_TSceneDrawList() = default;

int C_TSceneDrawList::CompareDrawOrder(const C_TItemSprite* a, const C_TItemSprite* b, bool ignoreSequence)
{
    if (!a) return -2;
    if (!b) return 2;
    if (ignoreSequence || a == b) return 0;
    return a < b ? -1 : 1;
}

void C_TSceneDrawList::AddSprite(C_TItemSprite* sprite)
{
    if (sprite) Insert(sprite);
}

void C_TSceneDrawList::RemoveSprite(C_TItemSprite* sprite)
{
    m_sprites.removeAll(sprite);
    delete sprite;
}

void C_TSceneDrawList::DeleteAllSprites()
{
    qDeleteAll(m_sprites);
    m_sprites.clear();
}

void C_TSceneDrawList::AddVacatedRect(const QRect& rect)
{
    m_vacated.append(rect);
}

void C_TSceneDrawList::SetTransform(const QTransform& transform, double zoom)
{
    m_transformChanged = true;
    m_transform = transform;
    m_zoom = zoom == 0 ? 1.0 : zoom;
}

void C_TSceneDrawList::ReplaceTransform(const QTransform& transform)
{
    SetTransform(transform, 1.0);
}

void C_TSceneDrawList::MarkAllDirty() {}
void C_TSceneDrawList::Resort() {}
void C_TSceneDrawList::Update() {}
void C_TSceneDrawList::Draw() {}
void C_TSceneDrawList::DrawTo(C_TExportPainter*) {}

void C_TSceneDrawList::SetScreenCentre(int x, int y)
{
    m_centreX = x;
    m_centreY = y;
}

void C_TSceneDrawList::Insert(C_TItemSprite* sprite)
{
    m_sprites.append(sprite);
}
