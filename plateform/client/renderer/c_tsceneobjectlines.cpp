// The stand-in of the annotation scene object: it makes its sprite and forwards what the
// item gives it.
#include "c_tsceneobjectannotation.h"

#include "c_tcalltrace.h"

C_TSceneObjectAnnotation::C_TSceneObjectAnnotation(C_TScene* scene, C_TItem* item, float /*refWidth*/, float /*refHeight*/)
    : C_TSceneObject(scene, item)
{
    AdoptSprite(new C_TItemAnnotationSprite());
}

void C_TSceneObjectAnnotation::SetPenWidth(float width)
{
    if (C_TItemAnnotationSprite* sprite = GetAnnotationSprite()) sprite->SetPenWidth(width);
}

void C_TSceneObjectAnnotation::SetStraightMode(bool on)
{
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetStraightMode(%1)").arg(C_TCallTrace::Bool(on)));
    m_straightMode = on;
}

void C_TSceneObjectAnnotation::SetEraserMode(bool on)
{
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetEraserMode(%1)").arg(C_TCallTrace::Bool(on)));
    m_eraserMode = on;
}

bool C_TSceneObjectAnnotation::IsPointerPressed(int slot) const
{
    return IsSlot(slot) && m_pointerPressed[size_t(slot)];
}

void C_TSceneObjectAnnotation::SetPointerPressed(int slot, bool pressed)
{
    TTRACE(QStringLiteral("C_TSceneObjectAnnotation::SetPointerPressed(%1,%2)").arg(slot).arg(C_TCallTrace::Bool(pressed)));
    if (IsSlot(slot)) m_pointerPressed[size_t(slot)] = pressed;
}

void C_TSceneObjectAnnotation::FeedPointer(int elapsedMs, bool force, int slot)
{
    TSTANDIN(QStringLiteral("C_TSceneObjectAnnotation::FeedPointer(%1,%2,%3)")
                 .arg(elapsedMs)
                 .arg(C_TCallTrace::Bool(force))
                 .arg(slot));
}

void C_TSceneObjectAnnotation::SetPointerDown(bool down, int slot)
{
    TSTANDIN(QStringLiteral("C_TSceneObjectAnnotation::SetPointerDown(%1,%2)").arg(C_TCallTrace::Bool(down)).arg(slot));
    if (!IsSlot(slot) || m_pointerPressed[size_t(slot)] == down) return;
    m_pointerPressed[size_t(slot)] = down;
    FeedPointer(0, !m_eraserMode, slot);
}
