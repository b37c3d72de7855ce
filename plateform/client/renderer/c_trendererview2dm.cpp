/*
 * Ties the one 2-D view together: it builds the display, the scenes and their cameras, forwards
 * each Update and Draw to the display, and moves camera state between the scenes and a folder on
 * disk. Init has to run before a scene can be reached, and Shutdown empties the scene pointers
 * once the display has deleted the scenes behind them. Saving writes one fixed-size record per
 * camera and then a picture of the scene; loading walks the same records and hands each one to the
 * camera and to the scene's item. Objects are attached and detached here for their items, while
 * their deletion is left to the scene.
 */
#include "c_trendererview2dm.h"

#include "c_tfilestore.h"
#include "c_tcalltrace.h"
#include "c_tcamera.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererdisplay.h"
#include "c_troom.h"
#include "c_tsavemanager.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsingleton.h"
#include "i_tadmingui.h"
#include "i_tproperty.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tlog.h"
#include "tpropertyids.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QBuffer>
#include <QFile>
#include <QPixmap>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const QString kViewFile = QStringLiteral("view.nolu");
const QString kPreviewFile = QStringLiteral("preview.jpg");
// The newline ends the text part: readLine in LoadView stops right behind it, where the binary
// records begin.
const QByteArray kViewVersion = QByteArray(TVersion::kProtocol) + '\n';
// One index byte and four floats of 4 bytes: 1 + 4 * 4 = 17. The third record therefore starts 34
// bytes after the version line.
constexpr int kRecordSize = 17;
// The scene objects of every zone go into the preview.
constexpr int kAllZones = 255;

// The fade of a removed object: from opaque to nothing in 200 ms, then deleted.
constexpr double kRemoveFadeLevel = 1.0;
constexpr double kRemoveFadeSpeed = -5.0;

// Narrows to single precision and appends the bit pattern in little-endian order, so the file
// reads the same on every machine. 1.0 has the bits 0x3F800000 and is stored as 00 00 80 3F.
void AppendFloat(QByteArray& bytes, double value)
{
    const float single = float(value);
    quint32 bits = 0;
    std::memcpy(&bits, &single, sizeof bits);
    const quint32 little = qToLittleEndian(bits);
    bytes.append(reinterpret_cast<const char*>(&little), sizeof little);
}

// The floats of a record start at offsets 1, 5, 9 and 13, so they are not aligned and have to be
// copied out rather than read through a float pointer. The caller guarantees four readable bytes.
float ReadFloat(const char* at)
{
    quint32 little = 0;
    std::memcpy(&little, at, sizeof little);
    const quint32 bits = qFromLittleEndian(little);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Null while there is no C_TMain, so the result has to be tested before use.
C_TItemManager* ViewItemManager()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// A copy's items live on a save worker's thread; the view is the GUI thread's.
bool RendererViewLeavesAlone(C_TItem* item)
{
    // An item without a manager does not count as a copy's and is handled as usual.
    C_TItemManager* manager = item ? item->GetManager() : nullptr;
    return !item || (manager && manager->IsCopy());
}

// Writes the whole file or leaves the old one.
bool WriteWhole(const QString& folder, const QString& name, const QByteArray& bytes)
{
    TASSERT_GUI_THREAD();
    // Folder and name are joined without a separator, so the folder has to end with one.
    QSaveFile file(folder + name);
    if (!file.open(QIODevice::WriteOnly)) {
        TLOG_WARNING(QStringLiteral("C_TRendererView2DM::SaveView() cannot write ") + folder + name);
        return false;
    }
    const bool written = C_TFileStore::Get()->Write(file, bytes);
    // A cancelled write makes the commit fail and drops the temporary file.
    if (!written) file.cancelWriting();
    // The bytes went to a temporary file; commit moves it over the old one, which stays in place
    // until that succeeds.
    if (!file.commit()) {
        TLOG_WARNING(QStringLiteral("C_TRendererView2DM::SaveView() write failed, kept the old ") + folder + name);
        return false;
    }
    return true;
}

}  // namespace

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

C_TRendererView2DM::C_TRendererView2DM() = default;

// Traced before the display and its scenes go, for the shutdown order.
C_TRendererView2DM::~C_TRendererView2DM()
{
    TTRACE(QStringLiteral("C_TRendererView2DM::~C_TRendererView2DM"));
    Shutdown();
}

C_TScene* C_TRendererView2DM::GetScene(int index) const
{
    // The unsigned comparison rejects negative indexes too: -1 becomes 4294967295, which is above
    // 15.
    return unsigned(index) <= unsigned(kSceneCount - 1) ? m_scenes[index] : nullptr;
}

bool C_TRendererView2DM::Init()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRendererView2DM::Init"));
    // A second Init without Shutdown would leak the first scenes.
    if (m_display) Shutdown();
    m_display = new C_TRendererDisplay();
    m_display->Init();

    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    const int width = widget ? widget->width() : 0;
    const int height = widget ? widget->height() : 0;
    for (int i = 0; i < kSceneCount; ++i) {
        C_TScene* scene = new C_TScene(m_display);
        m_scenes[i] = scene;
        // Init makes the scene's draw list, so it has to come before ApplyLayout, which passes the
        // transform and the screen centre to that list.
        scene->Init();
        scene->SetID(int(C_TItem::ItemSceneFirst) + i);
        scene->SetWorldSize(kWorldExtent, kWorldExtent);
        C_TCamera* camera = new C_TCamera(scene);
        // SetCamera refuses a camera that was made for another scene, which is why the camera is
        // built with this very scene.
        scene->SetCamera(camera);
        camera->MarkTransformDirty();
        // Follows SetCamera because the layout combines the camera's transform with the screen's.
        // Without a widget both sizes are 0 and the scale becomes 1.
        scene->ApplyLayout(width, height, 0.0, C_TScene::kScaleFit, C_TScene::kOriginCentre);
        m_display->AddScene(scene);
        if (i == kSceneCount - 1) {
            scene->SetActive(true);
            scene->SetVisible(true);
        }
    }
    m_display->OnScenesCreated();
    return true;
}

bool C_TRendererView2DM::Update(int elapsedMs)
{
    TASSERT_GUI_THREAD();
    if (m_display) m_display->Update(elapsedMs);
    return true;
}

bool C_TRendererView2DM::Draw()
{
    TASSERT_GUI_THREAD();
    if (m_display) m_display->Draw();
    return true;
}

bool C_TRendererView2DM::Shutdown()
{
    TASSERT_GUI_THREAD();
    if (m_display) {
        // The display's destructor leaves the scenes alone, so they have to be deleted through
        // ClearScenes while the display still exists.
        m_display->ClearScenes();
        delete m_display;
        m_display = nullptr;
    }
    // The scenes are gone by now; with null pointers GetScene answers null and a later SaveView
    // finds no cameras.
    for (C_TScene*& scene : m_scenes) scene = nullptr;
    return true;
}

// False only when there is no item or the item has no object. An object that has no scene yet is
// left as it is and still gives true.
bool C_TRendererView2DM::AddSceneObject(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    if (!object) return false;
    C_TScene* scene = object->GetScene();
    // The object's constructor already listed it in its scene: twice would update and delete
    // it twice.
    if (scene && !scene->GetObjects().contains(object)) scene->AddObject(object);
    return true;
}

bool C_TRendererView2DM::RemoveSceneObject(C_TItem* item)
{
    if (RendererViewLeavesAlone(item)) return true;
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return true;
    // An object that is not visible never runs its fade (its Update stops first), so it
    // would stay until the view resets: it goes at the end of this frame instead.
    const bool fades = object->IsVisible();
    // The object outlives this call by its fade, so the link is cut in both directions: the object
    // must not reach an item that may be gone by then, and the item must not keep an object that
    // its scene will delete.
    object->SetItem(nullptr);
    object->ClearSpriteItemId();
    object->SetFading(kRemoveFadeLevel, kRemoveFadeSpeed, true);
    item->ClearSceneObject();
    if (!fades && object->GetScene()) object->MarkForDeletion();
    return true;
}

bool C_TRendererView2DM::SetSize(int& width, int& height)
{
    TASSERT_GUI_THREAD();
    if (m_fullScreen) return true;
    if (C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance()) widget->setGeometry(0, 0, width, height);
    return true;
}

void C_TRendererView2DM::GetSize(int& width, int& height)
{
    TASSERT_GUI_THREAD();
    const C_TRenderer2DQtSoft* widget = C_TRenderer2DQtSoft::GetInstance();
    C_TMain* main = C_TMain::Get();
    I_TAdminGUI* gui = main ? main->GetGUI() : nullptr;
    // Remains 0 x 0 when there is neither a widget nor a GUI.
    QSize size(0, 0);
    if (widget && widget->isVisible())
        size = widget->size();
    else if (gui)
        size = gui->GetWindowSize();
    else if (widget)
        size = widget->size();
    width = size.width();
    height = size.height();
}

void C_TRendererView2DM::SetCameraSynch(C_TItem* item)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRendererView2DM::SetCameraSynch(%1)").arg(item ? item->GetID() : 0));
    C_TScene* table = GetScene(kTableScene);
    C_TCamera* camera = table ? table->GetCamera() : nullptr;
    if (!camera) {
        TLOG_ERROR(QStringLiteral("C_TRendererView2DM::SetCameraSynch() No Table Camera"));
        return;
    }
    camera->SetSynchItem(item);
}

bool C_TRendererView2DM::IsCameraSynch()
{
    TASSERT_GUI_THREAD();
    C_TScene* table = GetScene(kTableScene);
    C_TCamera* camera = table ? table->GetCamera() : nullptr;
    return camera && camera->IsFollowing();
}

// ---- view file -----------------------------------------------------------------------------

void C_TRendererView2DM::SaveView(const QString& folder)
{
    TASSERT_GUI_THREAD();
    CreatePath(folder);
    QByteArray bytes = kViewVersion;
    for (int i = 0; i < kSceneCount; ++i) {
        C_TCamera* camera = m_scenes[i] ? m_scenes[i]->GetCamera() : nullptr;
        // A scene without a camera leaves no record, so a record's place in the file says nothing;
        // the index byte in front does. With all 16 cameras the records take 16 * 17 = 272 bytes.
        if (!camera) continue;
        bytes.append(char(quint8(i)));
        const QPointF position = camera->GetPosition();
        AppendFloat(bytes, position.x());
        AppendFloat(bytes, position.y());
        AppendFloat(bytes, camera->GetAngle());
        AppendFloat(bytes, camera->GetScale());
    }
    const bool viewWritten = WriteWhole(folder, kViewFile, bytes);
    // The hash entry describes the committed file, never a half-written one.
    if (viewWritten) {
        C_TMain* main = C_TMain::Get();
        if (C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr) saves->UpdateHashFile(folder + kViewFile);
    }

    // The preview does not depend on the view file: it is also attempted when writing the records
    // failed.
    if (!m_display) return;
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    // The tile is asked for only when the room has at least two zone names.
    const bool tableTile = room && room->GetZoneNames().size() > 1;
    const QPixmap preview = m_display->RenderSceneToPixmap(kPreviewSize, kPreviewSize, kAllZones, tableTile);
    if (preview.isNull()) return;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    // The picture is encoded in memory first, so a failing encoder never touches the preview
    // already in the folder.
    if (!buffer.open(QIODevice::WriteOnly) || !preview.save(&buffer, "JPG")) {
        TLOG_WARNING(QStringLiteral("C_TRendererView2DM::SaveView() write failed, kept the old ") + folder + kPreviewFile);
        return;
    }
    WriteWhole(folder, kPreviewFile, jpeg);
}

void C_TRendererView2DM::LoadView(const QString& folder)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TRendererView2DM::LoadView(%1)").arg(folder));
    QFile file(folder + kViewFile);
    // Without the file the cameras stay as they are.
    if (!file.open(QIODevice::ReadOnly)) return;
    // Any first line is accepted: the version is read and not used.
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;
    ParseVersion(QString::fromLatin1(file.readLine()), major, minor, build);
    const QByteArray records = file.readAll();
    C_TItemManager* items = ViewItemManager();
    // A cut-off last record is ignored: with 40 bytes the loop reads at 0 and 17 and stops at 34,
    // since 34 + 17 is more than 40.
    for (qsizetype at = 0; at + kRecordSize <= records.size(); at += kRecordSize) {
        const char* record = records.constData() + at;
        // Read as unsigned, so a byte of 200 stays 200 instead of turning into -56; GetScene then
        // gives null and the record is skipped.
        const int index = quint8(record[0]);
        C_TScene* scene = GetScene(index);
        C_TCamera* camera = scene ? scene->GetCamera() : nullptr;
        if (!camera) continue;
        const float x = ReadFloat(record + 1);
        const float y = ReadFloat(record + 5);
        const float angle = ReadFloat(record + 9);
        const float scale = ReadFloat(record + 13);
        // A saved table may come from anywhere: a NaN angle has no view test and would break
        // the camera for good, and every value reaches the scene item.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(angle) || !std::isfinite(scale)) {
            TLOG_WARNING(QStringLiteral("C_TRendererView2DM::LoadView() skipped a camera record that is not a number, scene ") +
                         QString::number(index));
            continue;
        }
        // Comes before the new position, so that a movement still under way cannot carry the
        // camera off it.
        camera->StopMotion();
        camera->SetPositionAndScale(x, y, scale);
        // The angle is set, and the transform marked dirty, only when it really differs from the
        // current one.
        if (double(angle) != camera->GetAngle()) {
            camera->SetAngle(angle);
            camera->MarkTransformDirty();
        }
        // The cameras are restored even without an item manager; only the copy in the item's
        // properties is left out.
        if (!items) continue;
        // The same sum as the scene's ID in Init, so the values land in the item this scene shows.
        const quint32 sceneItem = C_TItem::ItemSceneFirst + quint32(index);
        const quint16 position = I_TProperty::PROPERTY_POSITION_VALUE;
        items->SetItemPropertyValue(sceneItem, position, TSceneViewElement::kX, x, false);
        items->SetItemPropertyValue(sceneItem, position, TSceneViewElement::kY, y, false);
        items->SetItemPropertyValue(sceneItem, position, TSceneViewElement::kZoom, scale, false);
        items->SetItemPropertyValue(sceneItem, position, TSceneViewElement::kAngle, angle, false);
    }
}
