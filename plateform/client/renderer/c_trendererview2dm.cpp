#include "c_trendererview2dm.h"

#include "c_tcalltrace.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsingleton.h"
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
    m_display = new C_TRendererDisplay();
    for (int i = 0; i < kSceneCount; ++i) m_scenes[i] = new C_TScene(i);
}

C_TRendererView2DM::~C_TRendererView2DM()
{
    TTRACE(QStringLiteral("C_TRendererView2DM::~C_TRendererView2DM"));
    for (C_TScene*& scene : m_scenes) {
        delete scene;
        scene = nullptr;
    }
    delete m_display;
    m_display = nullptr;
}

C_TScene* C_TRendererView2DM::GetScene(int index) const
{
    return unsigned(index) <= unsigned(kSceneCount - 1) ? m_scenes[index] : nullptr;
}

bool C_TRendererView2DM::Init()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::Init"));
    return true;
}

bool C_TRendererView2DM::Update(int elapsedMs)
{
    ++m_updateCount;
    m_lastStepMs = elapsedMs;
    return true;
}

bool C_TRendererView2DM::Draw()
{
    return true;
}

bool C_TRendererView2DM::Shutdown()
{
    return true;
}

bool C_TRendererView2DM::AddSceneObject(C_TItem* item)
{
    return item && item->GetSceneObject();
}

namespace {
// A copy's items live on a save worker's thread; the view is the GUI thread's.
bool RendererViewLeavesAlone(C_TItem* item)
{
    C_TItemManager* manager = item ? item->GetManager() : nullptr;
    return !item || (manager && manager->IsCopy());
}
}  // namespace

bool C_TRendererView2DM::RemoveSceneObject(C_TItem* item)
{
    if (RendererViewLeavesAlone(item)) return true;
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return true;
    ++m_removedSceneObjects;
    if (C_TScene* scene = object->GetScene()) {
        scene->RemoveChildren(object);
        scene->RemoveObject(object);
    }
    return true;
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

bool C_TRendererView2DM::SetSize(int& width, int& height)
{
    if (m_fullScreen) return true;
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) widget->setGeometry(0, 0, width, height);
    return true;
}

void C_TRendererView2DM::GetSize(int& width, int& height)
{
    const QSize size = GetSize();
    width = size.width();
    height = size.height();
}

QSize C_TRendererView2DM::GetSize()
{
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) return QSize(0, 0);
    return widget->isVisible() ? widget->size() : widget->window()->size();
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

void C_TRendererView2DM::SetCameraSynch(C_TItem* item)
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::SetCameraSynch(%1)").arg(item ? item->GetID() : 0));
    if (!item) TLOG1(QStringLiteral("C_TRendererView2DM::SetCameraSynch() No Table Camera"));
    m_cameraSynch = item != nullptr;
}

bool C_TRendererView2DM::IsCameraSynch()
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::IsCameraSynch"));
    return m_cameraSynch;
}

void C_TRendererView2DM::SaveView(const QString& folder)
{
    TSTANDIN(QStringLiteral("C_TRendererView2DM::SaveView(%1)").arg(folder));
}

void C_TRendererView2DM::LoadView(const QString& folder)
{
    TTRACE(QStringLiteral("C_TRendererView2DM::LoadView(%1)").arg(folder));
}
