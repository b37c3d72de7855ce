#include "c_trendererdisplay.h"

#include "c_tarmedanswers.h"
#include "c_tcalltrace.h"
#include "c_titem.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"

#include <QColor>

C_TRendererDisplay::C_TRendererDisplay() = default;

C_TRendererDisplay::~C_TRendererDisplay()
{
    TTRACE(QStringLiteral("C_TRendererDisplay::~C_TRendererDisplay"));
}

void C_TRendererDisplay::ReceiveMessage(S_TMessage*) {}

void C_TRendererDisplay::Init() {}

void C_TRendererDisplay::Invalidate()
{
    TSTANDIN(QStringLiteral("C_TRendererDisplay::Invalidate"));
    InvalidateScenes();
}

void C_TRendererDisplay::OnScenesCreated() {}

void C_TRendererDisplay::InvalidateScenes() {}

void C_TRendererDisplay::ClearScenes() {}

void C_TRendererDisplay::Update(int) {}

void C_TRendererDisplay::Draw() {}

void C_TRendererDisplay::InvalidateSprites() {}

void C_TRendererDisplay::AddScene(C_TScene* scene)
{
    if (scene) m_scenes.append(scene);
}

C_TScene* C_TRendererDisplay::GetScene(int index) const
{
    return index >= 0 && index < m_scenes.size() ? m_scenes.at(index) : nullptr;
}

void C_TRendererDisplay::RemoveScene(C_TScene* scene)
{
    if (scene && !m_scenesToRemove.contains(scene)) m_scenesToRemove.append(scene);
}

C_TItem* C_TRendererDisplay::FindObjectAt(int, int, int, C_TSceneObject*, int, int)
{
    return nullptr;
}

QList<C_TItem*> C_TRendererDisplay::FindNObjectsAt(int, int, int, int, C_TSceneObject*, int, int)
{
    return {};
}

void C_TRendererDisplay::SetDeleteLinkMode(bool on)
{
    m_deleteLinkMode = on;
}

void C_TRendererDisplay::SetDeleteOnClick(bool on)
{
    m_deleteOnClick = on;
    m_clickTool = m_deleteOnClick || m_acquireOnClick;
}

void C_TRendererDisplay::SetAcquireOnClick(bool on)
{
    m_acquireOnClick = on;
    m_clickTool = m_deleteOnClick || m_acquireOnClick;
}

void C_TRendererDisplay::ForgetObject(C_TSceneObject* object)
{
    if (!object) return;
    if (m_hoverObject == object) m_hoverObject = nullptr;
    if (m_highlightedObject == object) m_highlightedObject = nullptr;
    for (int i = m_deleteLinkObjects.size() - 1; i >= 0; --i) {
        if (m_deleteLinkObjects.at(i) != object) continue;
        m_deleteLinkObjects.removeAt(i);
        m_deleteLinkColors.removeAt(i);
    }
}

QPixmap C_TRendererDisplay::RenderSceneToPixmap(int, int, int, bool)
{
    return QPixmap();
}

QPixmap C_TRendererDisplay::RenderZoneToPixmap(float, float, float, float)
{
    return QPixmap();
}

QPixmap C_TRendererDisplay::RenderObjectToPixmap(C_TSceneObject*)
{
    return QPixmap();
}

void C_TRendererDisplay::UpdatePointerTools() {}

C_TSceneObject* C_TRendererDisplay::FindHoverObject(int, int)
{
    return nullptr;
}

void C_TRendererDisplay::LimitExportSize(int& width, int& height)
{
    if (width > 32768 || height > 32768) {
        width /= 3;
        height /= 3;
    }
    if (width > 16384 || height > 16384) {
        width /= 2;
        height /= 2;
    }
}

void C_TRendererDisplay::RestoreDeleteLinkColor(C_TSceneObject*, const QColor&) {}

void C_TRendererDisplay::RunDeleteLinkTool(int, int) {}

void C_TRendererDisplay::RunClickTool(int, int, bool) {}

bool C_TRendererDisplay::IsDirty() const
{
    return C_TArmedAnswers::Answer<bool>("C_TRendererDisplay::IsDirty", false);
}

QImage C_TRendererDisplay::RenderSceneObject(const C_TSceneObject* object)
{
    const C_TItem* item = object ? object->GetItem() : nullptr;
    const quint32 id = item ? item->GetID() : 0;
    TSTANDIN(QStringLiteral("C_TRendererDisplay::RenderSceneObject(%1)").arg(id));
    if (!object) return QImage();
    QImage picture(qMax(1, qRound(object->m_width)), qMax(1, qRound(object->m_height)), QImage::Format_RGB32);
    // Knuth's multiplicative hash spreads neighbouring ids over the colours.
    const quint32 mixed = id * 2654435761u;
    picture.fill(QColor(int(mixed >> 24), int((mixed >> 16) & 0xff), int((mixed >> 8) & 0xff)));
    return picture;
}
