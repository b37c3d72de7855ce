#include "c_tscene.h"

#include "c_tsceneobject.h"

#include <QSet>

C_TScene::~C_TScene()
{
    // Parents first would touch freed children: detach everything, then free.
    for (C_TSceneObject* o : qAsConst(m_objects)) o->DetachAll();
    for (C_TSceneObject* o : qAsConst(m_removed)) o->DetachAll();
    qDeleteAll(m_objects);
    qDeleteAll(m_removed);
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
    m_removed.append(object);
}
