#pragma once
#include <QList>
#include <QRect>
#include <QTransform>

class C_TExportPainter;
class C_TItemSprite;

// The sprites of one scene in draw order (the first is drawn first), the scene's combined
// transform that the sprites read when they compute their screen geometry, and the screen
// rectangles that sprites left or no longer cover. One per scene, made by the scene's Init
// and deleted with it; the sprites belong to their scene objects.
class C_TSceneDrawList
{
public:
    // -1: a is drawn before b; 1: after; 0: same place (only with ignoreSequence). A null a
    // gives -2, a null b 2.
    using T_OrderComparison = int (*)(const C_TItemSprite* a, const C_TItemSprite* b, bool ignoreSequence);

    C_TSceneDrawList();
    ~C_TSceneDrawList();
    C_TSceneDrawList(const C_TSceneDrawList&) = delete;
    C_TSceneDrawList& operator=(const C_TSceneDrawList&) = delete;

    // Layer, then parent before child, then the order switches (screen y, then x), then the
    // sequence (the sprite's order id) and, on a tie, the address: a total order unless the
    // sequence is ignored.
    static int CompareDrawOrder(const C_TItemSprite* a, const C_TItemSprite* b, bool ignoreSequence);

    // Ordered insertion; the sprite's list becomes this one and its geometry is marked dirty.
    void AddSprite(C_TItemSprite* sprite);
    // Vacates the sprite's current and previous screen rectangles, takes every occurrence
    // out of the list and deletes the sprite.
    void RemoveSprite(C_TItemSprite* sprite);
    void DeleteAllSprites();
    void AddVacatedRect(const QRect& rect);
    // Restores the draw-order comparison.
    void SetOrderComparison() { m_compare = &CompareDrawOrder; }
    // Copies the transform, stores the zoom (0 is stored as 1) and marks every sprite's
    // geometry dirty and changing.
    void SetTransform(const QTransform& transform, double zoom);
    void MarkAllDirty();
    void Resort();
    void Update();
    // Draws every sprite in list order on the renderer widget, then empties the vacated
    // rectangles.
    void Draw();
    void DrawTo(C_TExportPainter* painter);

    const QTransform& GetTransform() const { return m_transform; }
    const QList<C_TItemSprite*>& GetSprites() const { return m_sprites; }
    T_OrderComparison GetOrderComparison() const { return m_compare; }
    double GetScreenCentreX() const { return m_centreX; }
    double GetScreenCentreY() const { return m_centreY; }
    void SetScreenCentre(int x, int y);
    const QRect& GetClipRect() const { return m_clip; }
    void SetClipRect(const QRect& rect) { m_clip = rect; }
    bool IsTransformChanged() const { return m_transformChanged; }
    const QList<QRect>& GetVacatedRects() const { return m_vacated; }
    void ClearVacatedRects() { m_vacated.clear(); }
    bool IsResortNeeded() const { return m_resortNeeded; }
    void SetResortNeeded() { m_resortNeeded = true; }
    // The camera's effective zoom; 1.0 without camera.
    double GetZoom() const { return m_zoom; }

private:
    void Insert(C_TItemSprite* sprite);

    QTransform m_transform;
    QList<C_TItemSprite*> m_sprites;  // not owned
    T_OrderComparison m_compare = &CompareDrawOrder;
    double m_centreX = 0;
    double m_centreY = 0;
    QRect m_clip;  // null (0, 0, -1, -1) at start
    bool m_transformChanged = false;
    QList<QRect> m_vacated;
    bool m_resortNeeded = false;
    double m_zoom = 1.0;
};
