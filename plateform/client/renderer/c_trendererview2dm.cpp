#include "c_trendererview2dm.h"

#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_trenderer2dqtsoft.h"
#include "c_tcalltrace.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "tlog.h"

void C_TRendererView2DM::Create()
{
    C_TSingleton<C_TRendererView2DM>::Create();
}

C_TRendererView2DM* C_TRendererView2DM::GetInstance()
{
    return C_TSingleton<C_TRendererView2DM>::Get();
}

void C_TRendererView2DM::Delete()
{
    C_TSingleton<C_TRendererView2DM>::Destroy();
}

C_TRendererView2DM::C_TRendererView2DM()
{
    for (int i = 0; i < kSceneCount; ++i) m_scenes[i] = new C_TScene(i);
}

// Recorded before the display's own destruction.
C_TRendererView2DM::~C_TRendererView2DM()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::~C_TRendererView2DM"));
    for (C_TScene* scene : m_scenes) delete scene;
}

C_TScene* C_TRendererView2DM::GetScene(int index) const
{
    return index >= 0 && index < kSceneCount ? m_scenes[index] : nullptr;
}

namespace {
// A copy's items live on a save worker's thread; the view is the GUI thread's.
bool RendererViewLeavesAlone(C_TItem* item)
{
    C_TItemManager* manager = item ? item->GetManager() : nullptr;
    return !item || (manager && manager->IsCopy());
}
}  // namespace

void C_TRendererView2DM::RemoveSceneObject(C_TItem* item)
{
    if (RendererViewLeavesAlone(item)) return;
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return;
    ++m_removedSceneObjects;
    if (C_TScene* scene = object->GetScene()) {
        scene->RemoveChildren(object);
        scene->RemoveObject(object);
    }
}

void C_TRendererView2DM::ForgetSceneObject(C_TItem* item)
{
    if (RendererViewLeavesAlone(item)) return;
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return;
    ++m_forgottenSceneObjects;
    object->SetParentObject(nullptr, false);
    // Nothing live may draw for an item that has gone.
    if (C_TScene* scene = object->GetScene()) scene->RemoveObject(object);
    item->ClearSceneObject();
}

QSize C_TRendererView2DM::GetSize() const
{
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) return QSize(0, 0);
    return widget->isVisible() ? widget->size() : widget->window()->size();
}

void C_TRendererView2DM::Init()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::Init"));
}

void C_TRendererView2DM::Update(int stepMs)
{
    ++m_updateCount;
    m_lastStepMs = stepMs;
}

void C_TRendererView2DM::OnTableStarted()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::OnTableStarted"));
}

void C_TRendererView2DM::OnHomeShown()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::OnHomeShown"));
}

void C_TRendererView2DM::Reset()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::Reset"));
}

// View file.

bool C_TRendererView2DM::LoadView(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::LoadView(%1)").arg(folder));
    return false;
}

void C_TRendererView2DM::SetCameraSynch(C_TItem* item)
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::SetCameraSynch(%1)").arg(item ? item->GetID() : 0));
    if (!item) TLOG1(QStringLiteral("C_TRendererView2DM::SetCameraSynch() No Table Camera"));
    m_cameraSynch = item != nullptr;
}

bool C_TRendererView2DM::IsCameraSynch() const
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::IsCameraSynch"));
    return m_cameraSynch;
}
