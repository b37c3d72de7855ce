#pragma once
#include "c_tcamera.h"

#include <QList>

class C_TSceneObject;

// One scene of the renderer view. The body is a stand-in until the scene engine is built:
// it keeps its objects and draws nothing. It owns every object built in it, removed ones
// included (the renderer frees removed objects).
class C_TScene
{
public:
    explicit C_TScene(int index) : m_index(index) {}
    ~C_TScene();
    C_TScene(const C_TScene&) = delete;
    C_TScene& operator=(const C_TScene&) = delete;

    int GetIndex() const { return m_index; }
    C_TCamera* GetCamera() { return &m_camera; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void SetInteractive(bool on) { m_interactive = on; }
    bool IsInteractive() const { return m_interactive; }
    void SetSize(int width, int height)
    {
        m_width = width;
        m_height = height;
    }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Called by the scene object's constructor.
    void AddObject(C_TSceneObject* object) { m_objects.append(object); }
    // Live objects, in creation order.
    const QList<C_TSceneObject*>& GetObjects() const { return m_objects; }
    // Detaches and marks removed every object below the given one.
    void RemoveChildren(C_TSceneObject* object);
    // Takes the object out of the live list and marks it removed; it is freed with the scene.
    void RemoveObject(C_TSceneObject* object);
    // Every text object passes its state to its sprite, which lays its text out again
    // (counted).
    void UpdateTextObjects() { ++m_textUpdates; }
    int GetTextUpdateCount() const { return m_textUpdates; }
    // Brings the scene's size and layout up to date with the render widget; the export calls
    // it with 0 (counted).
    void Update(int stepMs)
    {
        ++m_updates;
        m_lastUpdateStep = stepMs;
    }
    int GetUpdateCount() const { return m_updates; }
    int GetLastUpdateStep() const { return m_lastUpdateStep; }

private:
    int m_index;
    C_TCamera m_camera;
    QList<C_TSceneObject*> m_objects;  // owned
    QList<C_TSceneObject*> m_removed;  // owned
    bool m_visible = true;
    bool m_interactive = true;
    int m_width = 0;
    int m_height = 0;
    int m_textUpdates = 0;
    int m_updates = 0;
    int m_lastUpdateStep = -1;
};
