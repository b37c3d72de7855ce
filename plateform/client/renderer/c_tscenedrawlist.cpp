/*
 * Keeps the sprites in draw order and takes each frame from geometry to paint. Sprites enter
 * through a binary search that relies on the list being sorted already, so a changed sort key
 * needs a Resort, which SetResortNeeded puts off to the end of Update. Screen rectangles given up
 * by sprites collect in m_vacated, reach the renderer widget in Update and are emptied in Draw, so
 * Update has to run before Draw for them to be repainted.
 */
#include "c_tscenedrawlist.h"

#include "c_texportpainter.h"
#include "c_titemsprite.h"
#include "c_trenderer2dqtsoft.h"

#include <functional>

C_TSceneDrawList::C_TSceneDrawList() = default;

C_TSceneDrawList::~C_TSceneDrawList() = default;

int C_TSceneDrawList::CompareDrawOrder(const C_TItemSprite* a, const C_TItemSprite* b, bool ignoreSequence)
{
    if (!a) return -2;
    if (!b) return 2;
    if (a->GetLayer() != b->GetLayer()) return a->GetLayer() < b->GetLayer() ? -1 : 1;
    if (a->GetParentSprite() == b) return 1;
    if (b->GetParentSprite() == a) return -1;
    const bool aByY = a->IsOrderByScreenY(), bByY = b->IsOrderByScreenY();
    // Where just one of the two follows a switch, that one comes after the other; the coordinates
    // are compared further down when both follow it.
    if (aByY != bByY) return aByY ? 1 : -1;
    const bool aByX = a->IsOrderByPosition(), bByX = b->IsOrderByPosition();
    if (aByX != bByX) return aByX ? 1 : -1;
    if (aByY) {
        const double ay = a->GetGlobalTransform().dy(), by = b->GetGlobalTransform().dy();
        if (ay != by) return ay < by ? -1 : 1;
    }
    if (aByX) {
        const double ax = a->GetX(), bx = b->GetX();
        if (ax != bx) return ax < bx ? -1 : 1;
    }
    if (ignoreSequence) return 0;
    if (a->GetOrderId() != b->GetOrderId()) return a->GetOrderId() < b->GetOrderId() ? -1 : 1;
    if (a == b) return 0;
    // std::less gives a consistent order even for pointers to unrelated objects, which a plain <
    // does not promise.
    return std::less<const C_TItemSprite*>()(a, b) ? -1 : 1;
}

void C_TSceneDrawList::Insert(C_TItemSprite* sprite)
{
    // Binary search over the whole list: the first place whose sprite does not come before
    // the new one.
    int low = 0, high = m_sprites.size();
    // With layers 1, 3 and 5 in the list and a new sprite of layer 4, middle 1 moves low to 2,
    // then middle 2 moves high to 2, and the sprite goes in at index 2.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_compare(sprite, m_sprites.at(middle), false) > 0)
            low = middle + 1;
        else
            high = middle;
    }
    m_sprites.insert(low, sprite);
}

void C_TSceneDrawList::AddSprite(C_TItemSprite* sprite)
{
    if (!sprite) return;
    // The object's SetScene may have handed it over already.
    if (sprite->GetDrawList() != this || !m_sprites.contains(sprite)) Insert(sprite);
    sprite->SetDrawList(this);
    sprite->SetGeometryDirty();
}

void C_TSceneDrawList::RemoveSprite(C_TItemSprite* sprite)
{
    if (!sprite) return;
    AddVacatedRect(sprite->GetScreenRect());
    AddVacatedRect(sprite->GetPreviousScreenRect());
    m_sprites.removeAll(sprite);
    delete sprite;
}

void C_TSceneDrawList::DeleteAllSprites()
{
    const QList<C_TItemSprite*> sprites = m_sprites;
    // The member is emptied before the sprites are deleted, so it never holds dangling pointers.
    m_sprites.clear();
    qDeleteAll(sprites);
}

void C_TSceneDrawList::AddVacatedRect(const QRect& rect)
{
    if (rect.isEmpty()) return;
    m_vacated.append(rect);
}

void C_TSceneDrawList::SetTransform(const QTransform& transform, double zoom)
{
    m_transformChanged = true;
    m_transform = transform;
    m_zoom = zoom == 0 ? 1.0 : zoom;
    MarkAllDirty();
}

void C_TSceneDrawList::MarkAllDirty()
{
    for (C_TItemSprite* sprite : qAsConst(m_sprites)) sprite->MarkMoved();
}

void C_TSceneDrawList::Resort()
{
    // Insert needs a sorted list at every step, so the sprites go one by one from a copy into the
    // emptied member.
    const QList<C_TItemSprite*> sprites = m_sprites;
    m_sprites.clear();
    m_sprites.reserve(sprites.size());
    for (C_TItemSprite* sprite : sprites) Insert(sprite);
    m_resortNeeded = false;
}

void C_TSceneDrawList::Update()
{
    m_transformChanged = false;
    // A sprite updates its children itself.
    for (C_TItemSprite* sprite : qAsConst(m_sprites))
        if (!sprite->GetParentSprite()) sprite->Update();
    for (C_TItemSprite* sprite : qAsConst(m_sprites)) sprite->InvalidateRect();
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (widget && !widget->IsWholeAreaRepaint()) {
        const QRect area = widget->rect();
        for (const QRect& rect : qAsConst(m_vacated))
            if (rect.intersects(area)) widget->AddDirtyRect(rect & area);
    }
    // Resorting waits until here because it rebuilds the list that the loops above walk through.
    if (m_resortNeeded) Resort();
}

void C_TSceneDrawList::Draw()
{
    for (C_TItemSprite* sprite : qAsConst(m_sprites)) sprite->Draw();
    m_vacated.clear();
}

void C_TSceneDrawList::DrawTo(C_TExportPainter* painter)
{
    if (!painter) return;
    for (C_TItemSprite* sprite : qAsConst(m_sprites)) sprite->DrawTo(*painter);
}

void C_TSceneDrawList::SetScreenCentre(int x, int y)
{
    m_centreX = x;
    m_centreY = y;
}
