#pragma once
#include "c_trendererdisplay.h"
#include "c_tsingleton.h"

#include <QSize>

class C_TItem;
class C_TScene;

// The process-wide 2-D renderer view. The body is a stand-in until the scene engine is
// built: it owns one display and records its calls in the call trace.
class C_TRendererView2DM
{
public:
    Q_DISABLE_COPY(C_TRendererView2DM)
    static void Create();
    static C_TRendererView2DM* GetInstance();
    static void Delete();

    void Init();
    // Counted, not traced: it runs in every step while a package runs.
    void Update(int stepMs);
    int GetUpdateCount() const { return m_updateCount; }
    int GetLastStepMs() const { return m_lastStepMs; }
    C_TRendererDisplay* GetDisplay() { return &m_display; }
    void OnTableStarted();
    void OnHomeShown();
    // Resets and clears the view after a table.
    void Reset();

    static constexpr int kSceneCount = 16;
    // Scene i shows item 50 + i; null outside 0 to 15. Owned by the view.
    C_TScene* GetScene(int index) const;
    // The item is being destroyed: its scene object leaves its scene (counted). Items of a
    // copy made for a save worker have none and are left alone.
    void RemoveSceneObject(C_TItem* item);
    int GetRemovedSceneObjectCount() const { return m_removedSceneObjects; }
    // The item leaves the item manager: its scene object loses the link to its parent's,
    // leaves the live objects of its scene (freed with the scene), and the item forgets it
    // (counted). Items of a copy are left alone.
    void ForgetSceneObject(C_TItem* item);
    int GetForgottenSceneObjectCount() const { return m_forgottenSceneObjects; }
    // The size of the render widget, or of its window while the widget is hidden; 0 x 0
    // without a widget.
    QSize GetSize() const;

    // Makes the view follow an item's camera; null stops following. Recorded
    // "C_TRendererView2DM::SetCameraSynch(<item id or 0>)"; the stand-in keeps only the switch.
    void SetCameraSynch(C_TItem* item);
    bool IsCameraSynch() const;

    // View file.
    // Reads the view file "view.nolu" of a save folder (ending with a separator). The stand-in
    // reads nothing: it records "C_TRendererView2DM::LoadView(<folder>)" and answers false.
    bool LoadView(const QString& folder);

private:
    friend class C_TSingleton<C_TRendererView2DM>;

    C_TRendererView2DM();
    ~C_TRendererView2DM();

    C_TRendererDisplay m_display;
    int m_updateCount = 0;
    int m_lastStepMs = 0;
    bool m_cameraSynch = false;
    C_TScene* m_scenes[kSceneCount] = {};
    int m_removedSceneObjects = 0;
    int m_forgottenSceneObjects = 0;
};
