// The stand-ins of the line and annotation scene objects: they make their sprites and
// forward what the item gives them.
#include "c_tsceneobjectannotation.h"
#include "c_tsceneobjectlinkline.h"
#include "c_tsceneobjectstabiline.h"

#include "c_tcalltrace.h"

// The sprite is adopted during construction, so the setters can forward to it without a separate
// initialisation. The two reference sizes are accepted but have no effect.
C_TSceneObjectStabiline::C_TSceneObjectStabiline(C_TScene* scene, C_TItem* item, float /*refWidth*/, float /*refHeight*/)
    : C_TSceneObject(scene, item)
{
    AdoptSprite(new C_TItemStabilineSprite());
}

void C_TSceneObjectStabiline::SetStartPoint(float x, float y)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetStartPoint(x, y);
}

void C_TSceneObjectStabiline::SetEndPoint(float x, float y)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetEndPoint(x, y);
}

void C_TSceneObjectStabiline::SetPenWidth(float width)
{
    if (C_TItemStabilineSprite* sprite = GetStabilineSprite()) sprite->SetWidth(width);
}

// A slot outside the range reads as not pressed. The range is tested before the conversion to
// size_t, which would turn -1 into a huge index.
bool C_TSceneObjectStabiline::IsPointerPressed(int slot) const
{
    return slot >= 0 && slot < kPointerSlots && m_pointerPressed[size_t(slot)];
}

void C_TSceneObjectStabiline::SetEndDrawing(bool on, int slot)
{
    TSTANDIN(QStringLiteral("C_TSceneObjectStabiline::SetEndDrawing(%1,%2)").arg(C_TCallTrace::Bool(on)).arg(slot));
    // The order of the tests matters: the array is read only once the slot is known to be in
    // range. A repeated value changes nothing.
    if (slot < 0 || slot >= kPointerSlots || m_pointerPressed[size_t(slot)] == on) return;
    m_pointerPressed[size_t(slot)] = on;
}

C_TSceneObjectLinkLine::C_TSceneObjectLinkLine(C_TScene* scene, C_TItem* item, float /*refWidth*/, float /*refHeight*/)
    : C_TSceneObject(scene, item)
{
    AdoptSprite(new C_TItemLinkLineSprite());
}

void C_TSceneObjectLinkLine::SetTarget(C_TSceneObject* target)
{
    // A line cannot be its own target; asking for that clears the target, just as null does.
    m_target = target == this ? nullptr : target;
    C_TItemLinkLineSprite* sprite = GetLinkLineSprite();
    if (!sprite) return;
    if (!m_target)
        sprite->SetTarget(nullptr);
    else if (m_target->GetSprite())
        sprite->SetTarget(m_target->GetSprite());
}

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
