/*
 * Holds the scenes in one list, updates and paints them each frame, answers hit tests, runs the
 * pointer tools and renders exports to pixmaps. Update handles a new screen size, then the pointer
 * tools, then the scenes, and last the queued removals; Draw paints the same list inside one
 * widget frame. List order carries meaning: scenes are painted from first to last and hit tested
 * from last to first, and the index identifies the table scene. The tools recolour objects and
 * hold raw pointers to them beside their former colours, so an object deleted on its own must
 * first go through ForgetObject.
 */
#include "c_trendererdisplay.h"

#include "c_tcalltrace.h"
#include "c_tclientsynchitem.h"
#include "c_tcustoresmgr.h"
#include "c_texportpainter.h"
#include "c_tinput.h"
#include "c_titem.h"
#include "c_titembitmapsprite.h"
#include "c_titemmanager.h"
#include "c_titemsprite.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tscenedrawlist.h"
#include "c_tsceneobject.h"
#include "c_ttexture.h"
#include "i_tadmingui.h"
#include "i_tmessageemitter.h"
#include "i_tproperty.h"
#include "s_tsessionconnect.h"
#include "tguithread.h"
#include "tlog.h"

#include <QFileInfo>
#include <QPainter>
#include <QSet>

#include <cmath>

namespace {

constexpr int kDisplayTableScene = C_TRendererView2DM::kTableScene;
// The limit counts items of all types found under the pointer: RunDeleteLinkTool picks out the
// links only after the hit test.
constexpr int kDeleteLinkCount = 5;
constexpr int kDeleteLinkTolerance = 18;
constexpr int kExportMargin = 5;
const QColor kDeleteLinkColor(255, 96, 0, 255);
const QColor kClickToolColor(255, 0, 0, 255);

// Null while there is no main object, so callers test the result before use.
C_TItemManager* DisplayItemManager()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// An invalid saved colour stands for opaque white.
QColor Restorable(const QColor& color)
{
    return color.isValid() ? color : QColor(Qt::white);
}

// Colours the object and its sprite together, so that restoring a link through this same function
// undoes both.
void PaintObject(C_TSceneObject* object, const QColor& color)
{
    object->SetColor(color);
    if (C_TItemSprite* sprite = object->GetSprite()) sprite->SetColor(color, false);
}

// The background of a scene export: the script's tile when its file exists, else the
// theme's table or home tile.
QString BackgroundTilePath(const QString& themeTile)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return QString();
    const QString scripted = main->GetBackgroundTile();
    if (!scripted.isEmpty() && QFileInfo::exists(scripted)) return scripted;
    C_TCustoResMgr* custom = main->GetCustoManager();
    return custom ? custom->GetPath(themeTile) : QString();
}

// Leaves the pixmap without a tile when no path is found or the picture doesn't load; the export
// goes on.
void DrawBackground(C_TExportPainter& painter, const QString& themeTile, int width, int height)
{
    const QString path = BackgroundTilePath(themeTile);
    if (path.isEmpty()) return;
    QPixmap tile;
    if (!tile.load(path)) return;
    QPainter* target = painter.GetPainter();
    if (!target) return;
    // The rectangle below is in pixmap pixels, so a transform still set on the painter would shift
    // and scale it.
    target->resetTransform();
    // The one picture is stretched over the whole export, not repeated.
    target->drawPixmap(QRectF(0, 0, width, height), tile, QRectF(tile.rect()));
}

// The table scene through the export transform, its background tile first.
QPixmap RenderTable(C_TScene* table, const QTransform& transform, int width, int height, const QString& themeTile)
{
    C_TExportPainter painter;
    painter.Setup(transform, width, height);
    painter.Begin(true);
    DrawBackground(painter, themeTile, width, height);
    table->DrawTo(&painter);
    painter.EndPainter();
    // The returned QPixmap shares its data by reference count, so it outlives the local painter.
    return painter.GetPixmap() ? *painter.GetPixmap() : QPixmap();
}

// The ancestor item to take for acquire on click: the topmost one with a shared id, or the
// item itself. Scene items (50 to 65) are never taken: they hold every item of their scene.
C_TItem* TopmostUserAncestor(C_TItem* item, C_TItemManager* items)
{
    C_TItem* top = item;
    // Ends the walk if parents form a loop: for A under B under A, B is taken, then A is already
    // in the set and B is returned.
    QSet<quint32> seen{item->GetID()};
    for (quint32 parentId = item->GetParentID(); parentId >= C_TItem::ItemUserDefined && !seen.contains(parentId);) {
        C_TItem* parent = items->GetTableItem(parentId);
        if (!parent) break;
        seen.insert(parentId);
        top = parent;
        parentId = parent->GetParentID();
    }
    return top;
}

// After the limits a side may still be far too large (a script's or a peer's size): such an
// export is refused rather than allocated.
bool UsableExportSize(int width, int height)
{
    constexpr int kLargestSide = 16384;
    // Both ends count: a side of 1 or 16384 passes, 0 or 16385 doesn't.
    return width >= 1 && height >= 1 && width <= kLargestSide && height <= kLargestSide;
}

}  // namespace

C_TRendererDisplay::C_TRendererDisplay() = default;

// Unsubscribes only if ClearScenes hasn't done so since Init; the emitter may already be gone.
C_TRendererDisplay::~C_TRendererDisplay()
{
    TTRACE(QStringLiteral("C_TRendererDisplay::~C_TRendererDisplay"));
    if (m_subscribed)
        if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
}

void C_TRendererDisplay::ReceiveMessage(S_TMessage*) {}

void C_TRendererDisplay::Init()
{
    TASSERT_GUI_THREAD();
    m_hoverObject = nullptr;
    m_highlightedObject = nullptr;
    m_deleteLinkObjects.clear();
    m_deleteLinkColors.clear();
    m_savedColor = QColor(Qt::white);
    m_dragScroll = true;
    // Holds until the first Update, which clears the flag and sets it again only if the size
    // differs from the last one known.
    m_screenSizeChanged = true;
    if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) {
        emitter->Subscribe(this, S_TSessionConnect::kType);
        m_subscribed = true;
    }
    m_deleteOnClick = false;
    m_acquireOnClick = false;
    m_deleteLinkMode = false;
}

void C_TRendererDisplay::Invalidate()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRendererDisplay::Invalidate"));
    InvalidateScenes();
}

void C_TRendererDisplay::OnScenesCreated() {}

// Only marks each scene's layout as changed; no layout is computed here.
void C_TRendererDisplay::InvalidateScenes()
{
    TASSERT_GUI_THREAD();
    for (C_TScene* scene : m_scenes) scene->SetLayoutChanged();
}

void C_TRendererDisplay::ClearScenes()
{
    TASSERT_GUI_THREAD();
    if (m_subscribed) {
        if (I_TMessageEmitter* emitter = I_TMessageEmitter::Get()) emitter->Unsubscribe(this);
        m_subscribed = false;
    }
    // The member lists are emptied before the first delete, so code reached from a scene's
    // destructor finds no scenes here instead of a list with dead pointers.
    const QList<C_TScene*> scenes = m_scenes;
    m_scenes.clear();
    m_scenesToRemove.clear();
    for (C_TScene* scene : scenes) delete scene;
    // The scenes' objects have gone with them.
    m_hoverObject = nullptr;
    m_highlightedObject = nullptr;
    m_deleteLinkObjects.clear();
    m_deleteLinkColors.clear();
}

void C_TRendererDisplay::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    m_screenSizeChanged = false;
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    QSize size;
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    // A visible widget gives the size; while it is hidden the GUI window does, one pixel more each
    // way, and the hidden widget's own size is the last resort.
    if (widget && widget->isVisible())
        size = widget->size();
    else if (gui)
        size = gui->GetWindowSize() + QSize(1, 1);
    else if (widget)
        size = widget->size();
    // With neither widget nor GUI the size stays a default QSize, which is invalid, so the last
    // known size is kept.
    if (size.isValid() && size != m_screenSize) {
        m_screenSize = size;
        if (C_TItemManager* items = DisplayItemManager()) {
            const quint16 property = I_TProperty::PROPERTY_RENDERERVIEW_SIZE;
            // One property carries both sides: index 0 is the width, index 1 the height.
            items->SetItemPropertyValue(C_TItemManager::kRendererViewItem, property, 0, quint32(size.width()), false);
            items->SetItemPropertyValue(C_TItemManager::kRendererViewItem, property, 1, quint32(size.height()), false);
        }
        TLOG1(QStringLiteral("Screen size ") + QString::number(size.width()) + QLatin1Char(' ') +
              QString::number(size.height()));
        InvalidateScenes();
        m_screenSizeChanged = true;
    }

    // Runs before the scenes update, so the colours and highlights the tools change are already in
    // place for this frame's update.
    UpdatePointerTools();
    // Must come before the loop: whatever the scenes add to the dirty region while updating has to
    // last until the paint.
    if (widget) widget->ClearDirtyRegion();
    for (C_TScene* scene : m_scenes) scene->Update(elapsedMs);

    // Removal waits until the loop above is over, so a scene may ask for its own removal from its
    // Update. The queue is copied and emptied first, so a request made during a delete waits for
    // the next Update.
    const QList<C_TScene*> removed = m_scenesToRemove;
    m_scenesToRemove.clear();
    for (C_TScene* scene : removed) {
        // A queued pointer that isn't in the display's list is never deleted here.
        if (!m_scenes.removeOne(scene)) continue;
        delete scene;
    }
}

// Must be reached from the widget's paintEvent, the only place where BeginFrame may begin the
// painter. Later scenes cover earlier ones.
void C_TRendererDisplay::Draw()
{
    TASSERT_GUI_THREAD();
    C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    if (!widget) return;
    widget->BeginFrame();
    for (C_TScene* scene : m_scenes) scene->Draw();
    widget->EndFrame();
}

// Unlike InvalidateScenes, this leaves the layout alone and only marks the draw lists; a scene
// without one is skipped.
void C_TRendererDisplay::InvalidateSprites()
{
    TASSERT_GUI_THREAD();
    for (C_TScene* scene : m_scenes)
        if (C_TSceneDrawList* list = scene->GetDrawList()) list->MarkAllDirty();
}

// The display owns the scene from here on and deletes it in ClearScenes, or in Update after
// RemoveScene. Its place in the list is its index for GetScene, so scenes must be added in an
// order that puts the table at kDisplayTableScene.
void C_TRendererDisplay::AddScene(C_TScene* scene)
{
    TASSERT_GUI_THREAD();
    if (!scene) return;
    m_scenes.append(scene);
    scene->SetDisplay(this);
}

// Null for an index out of range, which the tools and exports rely on when there is no table
// scene.
C_TScene* C_TRendererDisplay::GetScene(int index) const
{
    return index >= 0 && index < m_scenes.size() ? m_scenes.at(index) : nullptr;
}

// Only queues the scene: it stays in the list, and is still updated, until the end of the next
// Update. A repeated request is ignored.
void C_TRendererDisplay::RemoveScene(C_TScene* scene)
{
    TASSERT_GUI_THREAD();
    if (scene && !m_scenesToRemove.contains(scene)) m_scenesToRemove.append(scene);
}

// ---- hit tests -----------------------------------------------------------------------------

C_TItem* C_TRendererDisplay::FindObjectAt(int x, int y, int flagIndex, C_TSceneObject* excluded, int zLimit,
                                          int tolerance)
{
    TASSERT_GUI_THREAD();
    // From the last scene, painted on top, down to the first; the first hit hides anything in the
    // scenes below.
    for (int i = m_scenes.size() - 1; i >= 0; --i) {
        C_TScene* scene = m_scenes.at(i);
        if (!scene->GetActive()) continue;
        if (C_TItem* item = scene->FindObjectAt(x, y, flagIndex, excluded, zLimit, tolerance)) return item;
    }
    return nullptr;
}

QList<C_TItem*> C_TRendererDisplay::FindNObjectsAt(int maxCount, int x, int y, int flagIndex,
                                                   C_TSceneObject* excluded, int zLimit, int tolerance)
{
    TASSERT_GUI_THREAD();
    QList<C_TItem*> found;
    for (int i = m_scenes.size() - 1; i >= 0 && found.size() < maxCount; --i) {
        C_TScene* scene = m_scenes.at(i);
        if (!scene->GetActive()) continue;
        // Each scene is asked only for what is still wanted: with a maxCount of 5 and 2 found in
        // the top scene, the next is asked for 3.
        found += scene->FindObjectsAt(maxCount - int(found.size()), x, y, flagIndex, excluded, zLimit, tolerance, false);
    }
    return found;
}

// ---- pointer tools -------------------------------------------------------------------------

void C_TRendererDisplay::SetDeleteLinkMode(bool on)
{
    TASSERT_GUI_THREAD();
    // Turning the mode on changes no colour yet; the next UpdatePointerTools does. Turning it off
    // restores every link still listed.
    m_deleteLinkMode = on;
    if (on) return;
    for (int i = 0; i < m_deleteLinkObjects.size(); ++i)
        RestoreDeleteLinkColor(m_deleteLinkObjects.at(i), m_deleteLinkColors.at(i));
    m_deleteLinkObjects.clear();
    m_deleteLinkColors.clear();
}

void C_TRendererDisplay::SetDeleteOnClick(bool on)
{
    TASSERT_GUI_THREAD();
    m_deleteOnClick = on;
    EndClickToolIfOff();
}

void C_TRendererDisplay::SetAcquireOnClick(bool on)
{
    TASSERT_GUI_THREAD();
    m_acquireOnClick = on;
    EndClickToolIfOff();
}

// Gives the highlighted object its colour back once no click tool is on. While IsClickToolOn
// holds, the highlight stays for the tool that remains.
void C_TRendererDisplay::EndClickToolIfOff()
{
    if (IsClickToolOn() || !m_highlightedObject) return;
    m_highlightedObject->SetColor(m_savedColor);
    m_highlightedObject = nullptr;
}

// Drops the pointers without touching the object's colour. It has to be called before the object
// is deleted, since the next UpdatePointerTools calls methods through them.
void C_TRendererDisplay::ForgetObject(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    if (!object) return;
    if (m_hoverObject == object) m_hoverObject = nullptr;
    if (m_highlightedObject == object) m_highlightedObject = nullptr;
    // Goes backwards so that a removal doesn't shift entries still to be checked. Both lists lose
    // the same index, as each colour belongs to the object at its own position.
    for (qsizetype i = m_deleteLinkObjects.size() - 1; i >= 0; --i) {
        if (m_deleteLinkObjects.at(i) != object) continue;
        m_deleteLinkObjects.removeAt(i);
        m_deleteLinkColors.removeAt(i);
    }
}

void C_TRendererDisplay::RestoreDeleteLinkColor(C_TSceneObject* object, const QColor& color)
{
    PaintObject(object, Restorable(color));
}

void C_TRendererDisplay::UpdatePointerTools()
{
    TASSERT_GUI_THREAD();
    C_TInput* input = C_TInput::GetInstance();
    const S_TPointerSlot* pointer = input ? input->GetPointer(0) : nullptr;
    // Without a pointer the tools do nothing, and present highlights stay as they are.
    if (!pointer) return;
    const int x = pointer->m_x;
    const int y = pointer->m_y;

    C_TSceneObject* hover = FindHoverObject(x, y);
    // Highlights change only when the hovered object does: the old one is switched off before the
    // new one is switched on, and sprites that aren't bitmaps are passed over.
    if (hover != m_hoverObject) {
        if (m_hoverObject && m_hoverObject->GetItemType() == C_TItem::TypeSprite)
            if (auto* bitmap = dynamic_cast<C_TItemBitmapSprite*>(m_hoverObject->GetSprite())) bitmap->ShowHighlight(false);
        if (hover && hover->GetItemType() == C_TItem::TypeSprite)
            if (auto* bitmap = dynamic_cast<C_TItemBitmapSprite*>(hover->GetSprite())) bitmap->ShowHighlight(true);
        m_hoverObject = hover;
    }
    if (m_deleteLinkMode) RunDeleteLinkTool(x, y);
    // Being pressed isn't enough: without the transitions test, a button held down would delete or
    // acquire again at each Update.
    if (IsClickToolOn()) RunClickTool(x, y, pointer->m_transitions != 0 && pointer->m_pressed);
}

// Finds the topmost visible drop target under the pointer. A scene being drag-scrolled is left
// out, so nothing in it lights up as it moves past.
C_TSceneObject* C_TRendererDisplay::FindHoverObject(int x, int y)
{
    TASSERT_GUI_THREAD();
    for (int i = m_scenes.size() - 1; i >= 0; --i) {
        C_TScene* scene = m_scenes.at(i);
        if (!scene->GetActive() || scene->IsDragScrolling()) continue;
        C_TSceneObject* result = nullptr;
        for (C_TSceneObject* object : scene->GetObjects()) {
            if (!object->IsVisible() || !object->IsDropTarget()) continue;
            // The draw order is compared before the hit test, so an object that isn't above the
            // present result costs no hit test; on a tie the earlier one stays.
            if (result &&
                C_TSceneDrawList::CompareDrawOrder(object->GetSprite(), result->GetSprite(), false) <= 0)
                continue;
            C_TSceneObject* hit = object->HitTest(x, y, 0);
            // The z limit is checked on the object HitTest hands back, which is also the one kept.
            if (hit && hit->GetGlobalZ() <= scene->GetHitTestZLimit()) result = hit;
        }
        if (result) return result;
    }
    return nullptr;
}

// Builds fresh lists of the links under the pointer, then compares them with the old ones. If A
// and B were listed and B and C are found now, B keeps its saved colour, C's is read, A is
// restored, and B and C become the new lists.
void C_TRendererDisplay::RunDeleteLinkTool(int x, int y)
{
    C_TScene* table = GetScene(kDisplayTableScene);
    QList<C_TSceneObject*> objects;
    QList<QColor> colors;
    if (table) {
        // The pointer tools' hit tests also find what the hand holds.
        const QList<C_TItem*> items = table->FindObjectsAt(kDeleteLinkCount, x, y, C_TScene::kNoFlag, nullptr,
                                                           C_TScene::kTopZForHand, kDeleteLinkTolerance, true);
        for (C_TItem* item : items) {
            C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
            if (!object || item->GetType() != C_TItem::TypeLinkline || objects.contains(object)) continue;
            const qsizetype listed = m_deleteLinkObjects.indexOf(object);
            // A link already listed wears the tool's colour, so GetColor would save that as the
            // original; its saved colour is carried over instead.
            const QColor before = listed >= 0 ? m_deleteLinkColors.at(listed) : object->GetColor();
            PaintObject(object, kDeleteLinkColor);
            objects.append(object);
            colors.append(before);
        }
    }
    // With no table scene the new list is empty, so all the old links are restored here.
    for (int i = 0; i < m_deleteLinkObjects.size(); ++i)
        if (!objects.contains(m_deleteLinkObjects.at(i)))
            RestoreDeleteLinkColor(m_deleteLinkObjects.at(i), m_deleteLinkColors.at(i));
    m_deleteLinkObjects = objects;
    m_deleteLinkColors = colors;
}

void C_TRendererDisplay::RunClickTool(int x, int y, bool pressedNow)
{
    C_TScene* table = GetScene(kDisplayTableScene);
    C_TSceneObject* found = table ? table->FindSceneObjectAt(x, y, false, false, nullptr, C_TScene::kTopZForHand) : nullptr;
    if (found != m_highlightedObject) {
        // The old object is restored before the new one's colour is read, because a single saved
        // colour serves whichever object is highlighted.
        if (m_highlightedObject) m_highlightedObject->SetColor(m_savedColor);
        if (found) {
            m_savedColor = found->GetColor();
            found->SetColorRGBA(kClickToolColor.red(), kClickToolColor.green(), kClickToolColor.blue(),
                                kClickToolColor.alpha());
        }
        m_highlightedObject = found;
    }
    // The highlight was brought up to date just above, so a click acts on what is under the
    // pointer now, even if it was reached in this same Update.
    C_TItem* item = m_highlightedObject ? m_highlightedObject->GetItem() : nullptr;
    if (!item || !pressedNow) return;
    C_TItemManager* items = DisplayItemManager();
    if (!items) return;
    // Deleting wins when both click tools are on.
    if (m_deleteOnClick) {
        // A top-level item's parent is its scene item, whose deletion would take every item
        // of the scene with it for every user: only a shared parent goes too.
        const quint32 itemId = item->GetID();
        // Both ids are read before the first delete, after which the item may no longer be used.
        const quint32 parentId = item->GetParentID();
        items->DeleteItem(itemId);
        if (parentId >= C_TItem::ItemUserDefined) items->DeleteItem(parentId);
    } else if (m_acquireOnClick) {
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance())
            synch->ForceAcquire(TopmostUserAncestor(item, items)->GetID());
    }
}

// ---- exports -------------------------------------------------------------------------------

void C_TRendererDisplay::LimitExportSize(int& width, int& height)
{
    // Both sides are divided by the same number to keep the shape: 40000 by 3000 becomes 13333 by
    // 1000, and 60000 by 3000 becomes 20000 by 1000, then 10000 by 500. This isn't a firm cap:
    // 120000 ends at 20000, which UsableExportSize then refuses.
    if (width > 32768 || height > 32768) {
        width /= 3;
        height /= 3;
    }
    if (width > 16384 || height > 16384) {
        width /= 2;
        height /= 2;
    }
}

QPixmap C_TRendererDisplay::RenderSceneToPixmap(int width, int height, int zone, bool tableTile)
{
    TASSERT_GUI_THREAD();
    C_TScene* table = GetScene(kDisplayTableScene);
    if (!table) return QPixmap();
    int x1 = 0;
    int x2 = 0;
    int y1 = 0;
    int y2 = 0;
    table->ComputeObjectsBounds(zone, kExportMargin, x1, x2, y1, y2);
    const float bw = float(x2 - x1);
    const float bh = float(y2 - y1);
    // A side given as 0 takes the full extent of the bounds, margin included, each side on its
    // own.
    if (width == 0) width = int(bw);
    if (height == 0) height = int(bh);
    LimitExportSize(width, height);
    if (!UsableExportSize(width, height)) return QPixmap();

    // Scene units per pixel; the larger ratio makes the whole bounds fit. Bounds of 2000 by 1000
    // in 500 by 500 pixels give 4 and 2, so 4 is used and the height fills only 250 pixels.
    const float scale = qMax(bh / float(height), bw / float(width));
    QTransform transform = table->GetDrawList() ? table->GetDrawList()->GetTransform() : table->GetCombinedTransform();
    // The move to the centre of the bounds must precede the scaling, since QTransform would
    // otherwise multiply the offset by the scale.
    transform.translate(x1 + bw / 2.0f, y1 + bh / 2.0f);
    transform.scale(scale, scale);
    return RenderTable(table, transform, width, height,
                       tableTile ? QStringLiteral("tile.jpg") : QStringLiteral("hometile.jpg"));
}

QPixmap C_TRendererDisplay::RenderZoneToPixmap(float x, float y, float width, float height)
{
    TASSERT_GUI_THREAD();
    C_TScene* table = GetScene(kDisplayTableScene);
    // Written as a negated comparison so that NaN, which is not greater than 0, is refused too.
    if (!table || !(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return QPixmap();
    // Bounded before the conversion: a zone from a script may be of any size.
    int pixelWidth = int(qMin(width, 1.0e9f));
    int pixelHeight = int(qMin(height, 1.0e9f));
    LimitExportSize(pixelWidth, pixelHeight);
    if (!UsableExportSize(pixelWidth, pixelHeight)) return QPixmap();

    const float scale = qMax(height / float(pixelHeight), width / float(pixelWidth));
    QTransform transform = table->GetDrawList() ? table->GetDrawList()->GetTransform() : table->GetCombinedTransform();
    // x and y stand where RenderSceneToPixmap puts the centre of its bounds, so they are the
    // middle of the zone, not its corner.
    transform.translate(x, y);
    transform.scale(scale, scale);
    return RenderTable(table, transform, pixelWidth, pixelHeight, QStringLiteral("tile.jpg"));
}

QPixmap C_TRendererDisplay::RenderSceneObject(C_TSceneObject* object)
{
    TASSERT_GUI_THREAD();
    // Traced for the item exports' tests.
    TTRACE(QStringLiteral("C_TRendererDisplay::RenderSceneObject(%1)").arg(object ? object->GetItemID() : 0));
    if (!object) return QPixmap(0, 0);
    // Texts are brought up to date before the sprite's size is read and the sprite is drawn.
    if (C_TScene* scene = object->GetScene()) scene->UpdateTextObjects();
    C_TItemSprite* sprite = object->GetSprite();
    if (!sprite) return QPixmap(0, 0);
    // Stays false for sprites that aren't bitmaps and for those with no displayed texture.
    bool withAlpha = false;
    if (auto* bitmap = dynamic_cast<C_TItemBitmapSprite*>(sprite))
        if (const C_TTexture* texture = bitmap->GetDisplayedPixmap()) withAlpha = texture->hasAlphaChannel();
    QPointF position;
    double angle = 0;
    // Only the angle is used, for the final rotation.
    object->GetGlobalTransform(position, angle);

    const double w = sprite->GetWidth();
    const double h = sprite->GetHeight();
    // A size that isn't finite becomes 0, which is refused below. The bound comes before the cast
    // because converting a double too large for an int is undefined.
    int pixelWidth = std::isfinite(w) ? int(qBound(0.0, w, 1.0e9)) : 0;
    int pixelHeight = std::isfinite(h) ? int(qBound(0.0, h, 1.0e9)) : 0;
    LimitExportSize(pixelWidth, pixelHeight);
    if (!UsableExportSize(pixelWidth, pixelHeight)) return QPixmap(0, 0);

    // Neither divisor can be 0 here, as sides below 1 were refused. Whole-pixel rounding can make
    // the ratios differ slightly, and the larger one keeps the whole sprite in.
    const double scale = qMax(h / pixelHeight, w / pixelWidth);
    QTransform transform = sprite->GetGlobalTransform();
    transform.scale(scale, scale);
    C_TExportPainter painter;
    painter.Setup(transform, pixelWidth, pixelHeight);
    painter.Begin(withAlpha);
    sprite->DrawForExport(painter);
    painter.EndPainter();
    if (!painter.GetPixmap()) return QPixmap(0, 0);
    // The picture is turned only once it is drawn, and the result grows to hold its corners: 100
    // by 50 pixels at 90 degrees comes back as 50 by 100.
    return painter.GetPixmap()->transformed(QTransform().rotate(angle), Qt::SmoothTransformation);
}

