#pragma once
#include <QImage>
#include <QtGlobal>

class C_TSceneObject;

// The renderer view's display. The body is a stand-in until the scene engine is built: in
// the program it is never dirty, and an object renders as a plain picture.
class C_TRendererDisplay
{
public:
    Q_DISABLE_COPY(C_TRendererDisplay)
    C_TRendererDisplay() = default;
    ~C_TRendererDisplay();

    // Not traced: the update step asks it.
    bool IsDirty() const;
    void Invalidate();
    // A picture of the object and its children rendered alone. The stand-in's picture has
    // the object's size (at least 1 x 1) and one colour made from its item's id, so that the
    // pictures of two items differ. Records "C_TRendererDisplay::RenderSceneObject(<item id>)";
    // a null picture for no object.
    QImage RenderSceneObject(const C_TSceneObject* object);
};
