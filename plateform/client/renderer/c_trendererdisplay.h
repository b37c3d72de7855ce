#pragma once
#include "i_tmessagereceiver.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QtGlobal>

class C_TItem;
class C_TScene;
class C_TSceneObject;

// The sixteen scenes in drawing order and the one place where a frame is driven: the view
// calls Update in every core step and Draw from the widget's paint. Keeps the screen size
// (published into item 10), answers pointer hit tests across the scenes, runs the three
// pointer tools (hover highlight, delete-link highlight, click tool) and renders scenes,
// zones and single objects into pixmaps. GUI thread only.
class C_TRendererDisplay : public I_TMessageReceiver
{
public:
    Q_DISABLE_COPY(C_TRendererDisplay)
    C_TRendererDisplay();
    // Releases the lists without deleting scenes (ClearScenes deletes them).
    ~C_TRendererDisplay() override;

    // SESSION_CONNECT is subscribed to and ignored.
    void ReceiveMessage(S_TMessage* message) override;
    virtual void Init();
    virtual void Invalidate();
    // Called once by the view after it made the scenes; nothing to do.
    virtual void OnScenesCreated();
    // Every scene's layout-changed flag.
    virtual void InvalidateScenes();
    // Unsubscribes, deletes every scene and empties both lists.
    virtual void ClearScenes();
    virtual void Update(int elapsedMs);
    virtual void Draw();
    // Every scene's draw list marks all its sprites dirty.
    virtual void InvalidateSprites();

    // Appends the scene and makes this display the scene's display.
    void AddScene(C_TScene* scene);
    // Null when the index is out of range.
    C_TScene* GetScene(int index) const;
    const QList<C_TScene*>& GetScenes() const { return m_scenes; }
    // The scene is deleted and leaves the list at the end of the next Update.
    void RemoveScene(C_TScene* scene);

    // Hit tests in widget pixels, from the last scene to the first, active scenes only.
    C_TItem* FindObjectAt(int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit, int tolerance);
    QList<C_TItem*> FindNObjectsAt(int maxCount, int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit,
                                   int tolerance);

    void SetDeleteLinkMode(bool on);
    void SetDeleteOnClick(bool on);
    void SetAcquireOnClick(bool on);
    bool IsDeleteLinkMode() const { return m_deleteLinkMode; }
    bool IsDeleteOnClick() const { return m_deleteOnClick; }
    bool IsAcquireOnClick() const { return m_acquireOnClick; }
    // The scenes drag-scroll only while it is on.
    bool IsDragScrollOn() const { return m_dragScroll; }
    bool IsScreenSizeChanged() const { return m_screenSizeChanged; }
    QSize GetScreenSize() const { return m_screenSize; }

    C_TSceneObject* GetHoverObject() const { return m_hoverObject; }
    C_TSceneObject* GetHighlightedObject() const { return m_highlightedObject; }
    const QList<C_TSceneObject*>& GetDeleteLinkObjects() const { return m_deleteLinkObjects; }
    const QList<QColor>& GetDeleteLinkColors() const { return m_deleteLinkColors; }
    // The object is going: no pointer of the display may keep it.
    void ForgetObject(C_TSceneObject* object);

    // Always the table scene (index 2). width or height 0: the objects' bounds in units.
    QPixmap RenderSceneToPixmap(int width, int height, int zone, bool tableTile);
    // The rectangle of scene units centred on (x, y), on the table scene.
    QPixmap RenderZoneToPixmap(float x, float y, float width, float height);

    // Hover, delete-link and click tools, at the first pointer's position.
    void UpdatePointerTools();
    // The focusable object under (x, y), or null.
    C_TSceneObject* FindHoverObject(int x, int y);

    // The object and its children alone, turned by its global angle; 0 x 0 without sprite.
    QPixmap RenderSceneObject(C_TSceneObject* object);

    // Export sizes above 32768 are divided by 3, then above 16384 by 2.
    static void LimitExportSize(int& width, int& height);

private:
    // An invalid saved colour gives opaque white.
    void RestoreDeleteLinkColor(C_TSceneObject* object, const QColor& color);
    void RunDeleteLinkTool(int x, int y);
    void RunClickTool(int x, int y, bool pressedNow);
    bool IsClickToolOn() const { return m_deleteOnClick || m_acquireOnClick; }
    // The highlighted object gets its colour back once neither click tool is on.
    void EndClickToolIfOff();

    QSize m_screenSize{-1, -1};
    QList<C_TScene*> m_scenes;          // owned
    QList<C_TScene*> m_scenesToRemove;  // in m_scenes
    C_TSceneObject* m_hoverObject = nullptr;
    C_TSceneObject* m_highlightedObject = nullptr;
    QColor m_savedColor = Qt::white;
    bool m_dragScroll = true;
    bool m_deleteOnClick = false;
    bool m_acquireOnClick = false;
    bool m_deleteLinkMode = false;
    bool m_screenSizeChanged = false;
    QList<C_TSceneObject*> m_deleteLinkObjects;
    QList<QColor> m_deleteLinkColors;  // parallel to m_deleteLinkObjects
    bool m_subscribed = false;
};
