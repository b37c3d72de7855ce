#pragma once
#include <QColor>
#include <QList>
#include <QRect>

class C_TItem;
class C_TItemSprite;
class C_TScene;

// An object drawn in a scene for one item. The body is a stand-in until the scene engine is
// built: it stores what the item hands it and draws nothing. Built into its scene (which
// owns it); owns its sprite.
class C_TSceneObject
{
public:
    C_TSceneObject(C_TScene* scene, C_TItem* item);
    virtual ~C_TSceneObject();
    C_TSceneObject(const C_TSceneObject&) = delete;
    C_TSceneObject& operator=(const C_TSceneObject&) = delete;

    C_TScene* GetScene() const { return m_scene; }
    C_TItem* GetItem() const { return m_item; }
    C_TItemSprite* GetSprite() const { return m_sprite; }
    void SetKind(int kind) { m_kind = kind; }
    int GetKind() const { return m_kind; }

    // Moves the object under another (none: top level); finishMoves ends running moves.
    void SetParentObject(C_TSceneObject* parent, bool finishMoves);
    C_TSceneObject* GetParentObject() const { return m_parent; }
    QList<C_TSceneObject*> GetChildObjects() const { return m_children; }
    // Used by the scene before it frees its objects.
    void DetachAll();

    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    void UpdateVisibility() { ++m_visibilityUpdates; }
    // The drop of a held object.
    void Release(bool drop);
    void SetHidingZone(bool on) { m_hidingZone = on; }
    bool IsHidingZone() const { return m_hidingZone; }
    void SetZone(bool on) { m_zone = on; }

    // Writes the position at once.
    void SetPos(float x, float y);
    // Places without writing back, snapped to the magnet grid when the room's magnet is on.
    void MoveTo(float x, float y);
    void SetZ(int z) { m_z = z; }
    void SetAngle(float angle) { m_angle = angle; }
    float GetAngle() const { return m_angle; }
    void StartMoveTo(float x, float y, int ms);
    void StartRotateTo(float angle);
    void SetDock(int code)
    {
        m_dock = code;
        ++m_dockCount;
    }
    void SetMarginRect(int left, int right, int top, int bottom)
    {
        m_margins = QRect(left, top, right, bottom);
        m_hasMargins = true;
    }
    void SetSize(float width, float height);
    void SetColorRGBA(int r, int g, int b, int a) { m_color = QColor(r, g, b, a); }
    void SetHighlightColor(const QColor& color) { m_highlightColor = color; }
    void SetMagnetSteps(int x, int y)
    {
        m_magnetX = x;
        m_magnetY = y;
    }
    void SetPrivateZone(bool on) { m_privateZone = on; }
    void CreateDummySprite(int width, int height);
    void MarkRemoved() { m_removed = true; }
    bool IsRemoved() const { return m_removed; }
    void DropChildren();

    // ---- what the item handed over
    int m_kind = 0;
    bool m_visible = true;
    int m_visibilityUpdates = 0;
    int m_releaseCount = 0;
    bool m_lastReleaseDrop = false;
    bool m_hidingZone = false;
    bool m_zone = false;
    float m_x = 0;
    float m_y = 0;
    int m_setPosCount = 0;
    int m_z = 0;
    float m_angle = 0;
    // The last animated move: target and milliseconds; the last animated turn.
    float m_moveX = 0;
    float m_moveY = 0;
    int m_moveMs = 0;
    int m_moveCount = 0;
    float m_rotateTo = 0;
    int m_rotateCount = 0;
    int m_dock = 0;
    int m_dockCount = 0;
    QRect m_margins;  // left, top, right, bottom as x, y, width, height
    bool m_hasMargins = false;
    float m_width = 0;
    float m_height = 0;
    int m_sizeCount = 0;
    QColor m_color;
    QColor m_highlightColor;
    int m_magnetX = 0;
    int m_magnetY = 0;
    bool m_privateZone = false;
    // Switches taken from the item's flags.
    bool m_focus = false;
    bool m_move = false;
    bool m_container = false;
    bool m_linkable = false;
    bool m_noScaleRender = false;
    bool m_noRotateRender = false;
    bool m_releaseOnTop = false;
    bool m_keepOwnership = false;
    bool m_adjustToBitmap = false;
    bool m_handLayout = false;
    bool m_3DIso = false;
    bool m_scalesChildren = true;
    bool m_finishMoves = false;  // the flag of the last SetParentObject

protected:
    void SetSprite(C_TItemSprite* sprite);

private:
    C_TScene* m_scene;
    C_TItem* m_item;
    C_TItemSprite* m_sprite = nullptr;  // owned
    C_TSceneObject* m_parent = nullptr;
    QList<C_TSceneObject*> m_children;
    bool m_removed = false;
};
