#pragma once
#include "i_trenderer.h"
#include "i_trendererview.h"

#include <QSize>
#include <QString>
#include <QtGlobal>

class C_TItem;
class C_TScene;
class C_TRendererDisplay;

// The one 2-D renderer view: the way in to the scene for the controller, the items, the
// saving code and the scripts. It owns the display, which owns the 16 scenes; the view keeps
// a pointer to each (scene i shows item 50 + i). GUI thread only.
class C_TRendererView2DM : public I_TRenderer, public I_TRendererView
{
public:
    Q_DISABLE_COPY(C_TRendererView2DM)
    static void Create();
    static C_TRendererView2DM* GetInstance();
    static void Delete();

    static constexpr int kSceneCount = 16;
    // The table scene: its camera is the one camera synchronisation moves.
    static constexpr int kTableScene = 2;
    // Both sides of a scene's world (the scene's own default is 65535).
    static constexpr int kWorldExtent = 65000;
    static constexpr int kPreviewSize = 300;

    // I_TRenderer
    // Makes the display, the 16 scenes and their cameras; only scene 15 is active and visible.
    bool Init() override;
    bool Update(int elapsedMs) override;
    bool Draw() override;
    // Deletes the display and with it every scene; the pointers become null.
    bool Shutdown() override;
    bool AddSceneObject(C_TItem* item) override;
    // Detaches the item's object and fades it out over 200 ms; its scene deletes it then.
    bool RemoveSceneObject(C_TItem* item) override;

    // I_TRendererView
    bool SetSize(int& width, int& height) override;
    // The widget's size, or the main window's while the widget is hidden.
    void GetSize(int& width, int& height) override;
    void SetFullScreen() override {}
    bool IsFullScreen() override { return m_fullScreen; }
    void SetScale(float scale) override { m_scale = scale; }
    float GetScale() override { return m_scale; }
    void ShowCursor() override {}
    bool IsCursorShown() override { return m_cursorShown; }
    void SetCameraSynch(C_TItem* item) override;
    bool IsCameraSynch() override;
    // Writes "view.nolu" and "preview.jpg" into the folder, each replaced whole or not at all.
    void SaveView(const QString& folder) override;
    // Applies the camera records of the folder's "view.nolu"; records for a missing scene,
    // with an index of 16 or more, or holding a value that is not finite, are skipped.
    void LoadView(const QString& folder) override;

    // Scene 0 to 15; null for any other index and outside Init-Shutdown.
    C_TScene* GetScene(int index) const;
    // Null outside Init-Shutdown.
    C_TRendererDisplay* GetDisplay() const { return m_display; }

private:
    template <typename T>
    friend class C_TSingleton;

    C_TRendererView2DM();
    ~C_TRendererView2DM() override;

    C_TRendererDisplay* m_display = nullptr;  // owned
    C_TScene* m_scenes[kSceneCount] = {};     // owned by the display's scene list
    bool m_fullScreen = false;
    float m_scale = 1.0f;
    bool m_cursorShown = true;
};
