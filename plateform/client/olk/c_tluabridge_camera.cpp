// The camera and coordinate globals: conversions between the renderer widget's pixels and a
// scene, the items under a point, a free place on a scene, a scene's clipping and scrolling
// areas, and the cameras' targets and following. They never move a camera at once: they give
// it a target that its update steps approach. No Lua API call used here raises for bad
// input, so the C++ locals of a body are never skipped by an error.
#include "c_tcamera.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_titemsprite.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "tlog.h"
#include "tscriptglobals.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>

#include <lua.hpp>

#include <cfloat>
#include <climits>
#include <cmath>

namespace CameraGlobals {
// The scene whose camera moves with the first scene's in TMoveCamera.
constexpr int kSecondMovedScene = 2;
// TCameraFollowItem's slowness when the script gives none: almost six times slower than a
// plain move.
constexpr float kFollowSlowness = 5.75f;

C_TRendererDisplay* Display()
{
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    return view ? view->GetDisplay() : nullptr;
}

C_TScene* SceneOfIndex(int index)
{
    C_TRendererDisplay* display = Display();
    return display ? display->GetScene(index) : nullptr;
}

// The scene of an item number 50-65; any other number names none.
C_TScene* SceneOfNumber(qint32 number)
{
    // Scene i is the item 50 + i; the globals name scenes by item number.
    const qint64 index = qint64(number) - qint64(C_TItem::ItemSceneFirst);
    if (index < 0 || index >= C_TRendererView2DM::kSceneCount) return nullptr;
    return SceneOfIndex(int(index));
}

C_TCamera* CameraOfIndex(int index)
{
    C_TScene* scene = SceneOfIndex(index);
    return scene ? scene->GetCamera() : nullptr;
}

// The scene's index in the display, -1 for a scene the display does not hold.
int IndexOfScene(C_TScene* scene)
{
    C_TRendererDisplay* display = Display();
    return display ? int(display->GetScenes().indexOf(scene)) : -1;
}

// A number taken at single precision; values beyond the float range become infinities
// rather than an undefined conversion.
float ReadFloat(lua_State* L, int index)
{
    const double value = lua_tonumberx(L, index, nullptr);
    if (value > double(FLT_MAX)) return HUGE_VALF;
    if (value < -double(FLT_MAX)) return -HUGE_VALF;
    return float(value);
}

void ScriptError(lua_State* L, const char* function, const char* what)
{
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScriptError(QStringLiteral("SYSTEM > ") + QLatin1String(function) + QLatin1String(what) +
                            LuaStackToText(L));
}

// The scene of a scene-number argument, or null after the "scene id invalide" line.
C_TScene* SceneArgument(lua_State* L, int index, const char* function)
{
    C_TScene* scene = SceneOfNumber(LuaGetInt(L, index));
    if (!scene) ScriptError(L, function, " > scene id invalide ");
    return scene;
}

// Sends the camera of the remembered scene back to the remembered position.
void ReturnToRememberedPosition()
{
    const S_TCentring& memory = C_TLUABridge::s_centring;
    if (!memory.m_set) return;
    if (C_TCamera* camera = CameraOfIndex(memory.m_scene)) camera->SetDestPosition(memory.m_x, memory.m_y, 0, 0, 0, 0);
}

// Pushes the numbers of the items found, topmost first; how many it pushed.
int PushItems(lua_State* L, const QList<C_TItem*>& items)
{
    if (items.isEmpty()) return 0;
    if (!lua_checkstack(L, int(items.size()) + 1)) {
        TLOG_ERROR(QStringLiteral("TGetNItemAt() too many items: ") + QString::number(items.size()));
        return 0;
    }
    for (const C_TItem* item : items) lua_pushinteger(L, lua_Integer(item->GetID()));
    return int(items.size());
}
}  // namespace CameraGlobals

// [item] -> [x, y] of its scene object in scene coordinates (none without one)
int C_TLUABridge::TGetGlobalPos(lua_State* L)
{
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetGlobalPos()"));
    const C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    if (!object) return 0;
    QPointF position;
    double angle = 0;
    object->GetGlobalTransform(position, angle);
    lua_pushnumber(L, position.x());
    lua_pushnumber(L, position.y());
    return 2;
}

// [n, x, y, flag, excluded, depth, scene | hit?] -> [item numbers, topmost first] (n = 0: [0])
int C_TLUABridge::TGetNItemAt(lua_State* L)
{
    using namespace CameraGlobals;
    const int count = lua_gettop(L);
    // Taken unsigned: a negative count asks for every item under the point.
    const quint32 wanted = LuaGetItemNumber(L, 1);
    if (wanted == 0) {
        ScriptError(L, "TGetNItemAt()", " > ask for 0 item");
        lua_pushinteger(L, 0);
        return 1;
    }
    const qint32 x = LuaGetInt(L, 2);
    const qint32 y = LuaGetInt(L, 3);
    // 0xFFFF (a script's -1) lets every item through.
    const int flag = int(quint16(LuaGetItemNumber(L, 4)));
    C_TSceneObject* excluded = nullptr;
    if (const quint32 excludedId = LuaGetItemNumber(L, 5)) {
        C_TMain* main = C_TMain::Get();
        C_TItemManager* items = main ? main->GetItemManager() : nullptr;
        C_TItem* item = items ? items->GetItem(qint32(excludedId)) : nullptr;
        excluded = item ? item->GetSceneObject() : nullptr;
    }
    const qint32 depth = LuaGetInt(L, 6);
    // Seven arguments name one scene; eight give a hit-test value and search every scene.
    const bool oneScene = count == 7;
    const qint32 hit = count == 8 ? LuaGetInt(L, 8) : 0;
    C_TScene* scene = oneScene ? SceneOfNumber(LuaGetInt(L, 7)) : nullptr;
    C_TRendererDisplay* display = Display();

    if (wanted == 1) {
        C_TItem* found = nullptr;
        if (oneScene)
            found = scene ? scene->FindObjectAt(x, y, flag, excluded, depth, hit) : nullptr;
        else if (display)
            found = display->FindObjectAt(x, y, flag, excluded, depth, hit);
        if (!found) return 0;
        lua_pushinteger(L, lua_Integer(found->GetID()));
        return 1;
    }
    const int most = wanted > quint32(INT_MAX) ? INT_MAX : int(wanted);
    QList<C_TItem*> found;
    if (oneScene) {
        if (scene) found = scene->FindObjectsAt(most, x, y, flag, excluded, depth, hit, false);
    } else if (display) {
        found = display->FindNObjectsAt(most, x, y, flag, excluded, depth, hit);
    }
    return PushItems(L, found);
}

// [scene, screen x, screen y] -> [scene x, scene y]
int C_TLUABridge::TScreenToScene(lua_State* L)
{
    using namespace CameraGlobals;
    const C_TScene* scene = SceneArgument(L, 1, "TScreenToScene()");
    if (!scene) return 0;
    const QPointF point = scene->ScreenToScene(LuaGetInt(L, 2), LuaGetInt(L, 3));
    lua_pushnumber(L, point.x());
    lua_pushnumber(L, point.y());
    return 2;
}

// [scene, scene x, scene y] -> [screen x, screen y] (rounded)
int C_TLUABridge::TSceneToScreen(lua_State* L)
{
    using namespace CameraGlobals;
    const C_TScene* scene = SceneArgument(L, 1, "TSceneToScreen()");
    if (!scene) return 0;
    const QPoint point = scene->SceneToScreen(ReadFloat(L, 2), ReadFloat(L, 3));
    lua_pushinteger(L, point.x());
    lua_pushinteger(L, point.y());
    return 2;
}

// [scene, x, y, width, height] -> [x, y] of a free centre point
int C_TLUABridge::TFindNotOverllapingArea(lua_State* L)
{
    using namespace CameraGlobals;
    C_TScene* scene = SceneArgument(L, 1, "TFindNotOverllapingArea()");
    if (!scene) return 0;
    const QPointF point = scene->FindNotOverlappingArea(ReadFloat(L, 2), ReadFloat(L, 3), LuaGetInt(L, 4), LuaGetInt(L, 5));
    lua_pushnumber(L, point.x());
    lua_pushnumber(L, point.y());
    return 2;
}

// [scene, clip width, clip height, dock, top, bottom, left, right, scroll x, scroll y,
//  scroll width, scroll height] -> []
int C_TLUABridge::TSetScrollArea(lua_State* L)
{
    using namespace CameraGlobals;
    C_TScene* scene = SceneArgument(L, 1, "TSetScrollArea()");
    if (!scene) return 0;
    // The dock code and the size place the area now; the margins are stored after that, so
    // they take effect at the scene's next recomputation (a change of the view's size).
    scene->SetDockedArea(LuaGetInt(L, 4), LuaGetInt(L, 2), LuaGetInt(L, 3));
    scene->SetMargins(LuaGetInt(L, 7), LuaGetInt(L, 5), LuaGetInt(L, 8), LuaGetInt(L, 6));
    // From (0, 0) to (width - 1, height - 1); a width of INT_MIN keeps its end at INT_MIN.
    const int right = int(qMax<qint64>(qint64(LuaGetInt(L, 11)) - 1, INT_MIN));
    const int bottom = int(qMax<qint64>(qint64(LuaGetInt(L, 12)) - 1, INT_MIN));
    scene->SetScrollingArea(QRect(QPoint(0, 0), QPoint(right, bottom)));
    if (C_TCamera* camera = scene->GetCamera()) camera->SetScrollAllowed(lua_toboolean(L, 9), lua_toboolean(L, 10));
    return 0;
}

// [] -> [whether a scene is scrolled by the pointer or a camera moves]
int C_TLUABridge::TScrollInProgress(lua_State* L)
{
    bool scrolling = false;
    if (C_TRendererDisplay* display = CameraGlobals::Display())
        for (const C_TScene* scene : display->GetScenes())
            if (scene && scene->IsScrolling()) {
                scrolling = true;
                break;
            }
    lua_pushboolean(L, scrolling);
    return 1;
}

// [x, y, zoom] -> []: the cameras of scenes 0 and 2 head for (x, y)
int C_TLUABridge::TMoveCamera(lua_State* L)
{
    using namespace CameraGlobals;
    const float x = ReadFloat(L, 1);
    const float y = ReadFloat(L, 2);
    const float zoom = ReadFloat(L, 3);
    C_TCamera* first = CameraOfIndex(0);
    C_TCamera* second = CameraOfIndex(kSecondMovedScene);
    // The zooms first: the destination is computed at the target zoom.
    if (first) first->SetDestScale(zoom);
    if (second) second->SetDestScale(zoom);
    if (first) first->SetDestPosition(x, y, 0, 0, 0, 0);
    if (second) second->SetDestPosition(x, y, 0, 0, 0, 0);
    return 0;
}

// [item, dy, zoom?, fit?] -> []
int C_TLUABridge::TCenterOnItem(lua_State* L)
{
    using namespace CameraGlobals;
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TCenterOnItem()"));
    if (!item) return 0;
    const int count = lua_gettop(L);
    const float dy = ReadFloat(L, 2);
    const float zoom = count >= 3 ? ReadFloat(L, 3) : 0.0f;
    const bool fit = count == 4 ? bool(lua_toboolean(L, 4)) : true;
    const C_TSceneObject* object = item->GetSceneObject();
    C_TScene* scene = object ? object->GetScene() : nullptr;
    C_TCamera* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera) return 0;
    C_TCamera* first = CameraOfIndex(0);

    // Kept by index, not by pointer: the scene may be gone when the memory is next read.
    const int index = IndexOfScene(scene);
    S_TCentring& memory = s_centring;
    if (!memory.m_set || memory.m_scene != index) {
        ReturnToRememberedPosition();
        const QPointF before = camera->GetPosition();
        memory.m_set = true;
        memory.m_scene = index;
        memory.m_x = before.x();
        memory.m_y = before.y();
    }

    QPointF position;
    double angle = 0;
    object->GetGlobalTransform(position, angle);
    double px = position.x(), py = position.y();
    if (fit) {
        // A zoomed object larger than the view is shown from its left or top edge.
        int vw = 0, vh = 0;
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->GetSize(vw, vh);
        const int ew = C_TItemSprite::ClampToInt(double(zoom) * object->GetWidth() - vw);
        const int eh = C_TItemSprite::ClampToInt(double(zoom) * object->GetHeight() - vh);
        if (ew > 0) px -= ew / 2;
        if (eh > 0) py -= eh / 2;
    }
    if (zoom != 0) {
        camera->SetDestScale(zoom);
        if (first) first->SetDestScale(zoom);
    }
    camera->SetDestPosition(px, py + dy, 0, 0, 0, 0);
    if (first) first->SetDestPosition(px, py + dy, 0, 0, 0, 0);
    return 0;
}

// [item, mode, on, slowness?] -> []
int C_TLUABridge::TCameraFollowItem(lua_State* L)
{
    using namespace CameraGlobals;
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TCameraFollowItem()"));
    if (!item) return 0;
    const qint32 mode = LuaGetInt(L, 2);
    const bool on = lua_toboolean(L, 3);
    const float slowness = lua_gettop(L) >= 4 ? ReadFloat(L, 4) : kFollowSlowness;
    const C_TSceneObject* object = item->GetSceneObject();
    C_TScene* scene = object ? object->GetScene() : nullptr;
    C_TCamera* camera = scene ? scene->GetCamera() : nullptr;
    if (!camera) return 0;
    const int id = int(item->GetID());
    camera->FollowItem(id, mode, on, slowness);
    if (C_TCamera* first = CameraOfIndex(0)) first->FollowItem(id, mode, on, slowness);
    return 0;
}

// [] -> []: the remembered scene's camera back to where it was before the centring
int C_TLUABridge::TUncenterFromItem(lua_State*)
{
    CameraGlobals::ReturnToRememberedPosition();
    return 0;
}
