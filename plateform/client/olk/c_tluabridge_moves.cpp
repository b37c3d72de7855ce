// The lock, move and draw globals: taking hold of items, moving them with a pointer,
// anchoring, fading, drawing strokes and opening a calendar page. Table arguments are read
// raw (lua_rawlen, lua_rawgeti), so no metamethod of a script's table runs inside a global.
// No Lua API call used here raises for bad input; the C++ locals of a body are so never
// skipped by an error.
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_titemmanager.h"
#include "c_tlogfile.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tsceneobject.h"
#include "c_titemsprite.h"
#include "c_tsynchcommonmanager.h"
#include "i_tproperty.h"
#include "tlog.h"
#include "tpropertyids.h"
#include "tscriptglobals.h"
#include "tsystemutils.h"

#include <QColor>
#include <QDateTime>
#include <QList>

#include <lua.hpp>

#include <climits>

namespace MovesGlobals {
// Item flag of every stroke item TStartDraw makes (no script constant names it): the
// eraser finds the strokes by it.
constexpr quint16 kStrokeFlag = 13;
// TBeginMove on a table: each further item lies this much right of and below the first.
constexpr double kGroupSpread = 0.333;
// The z order of a new stroke's scene object.
constexpr int kStrokeZ = 1;
// The resource types that make a stroke item an annotation or a stabiline.
constexpr qint32 kResourceTypePath = 9;
constexpr qint32 kResourceTypeStabiline = 10;
// TCreateAgenda's start argument, and what goes before the location.
const char kAgendaDateFormat[] = "yyyy.MM.dd hh:mm";
const char kAgendaLocationPrefix[] = "Qellan - ";

C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

// The item of that number without a log line, for a second look after a call that may
// have run script code.
C_TItem* ItemAgain(quint32 id)
{
    C_TItemManager* items = Items();
    return items ? dynamic_cast<C_TItem*>(items->GetItem(id)) : nullptr;
}

// The item manager's lookup, with its warning for a missing number.
C_TItem* ItemOfTable(quint32 id)
{
    C_TItemManager* items = Items();
    return items ? items->GetItem(qint32(id)) : nullptr;
}

// Element i of the table at the stack index, read as an item number.
quint32 RawElement(lua_State* L, int table, int i)
{
    lua_rawgeti(L, table, i);
    const quint32 id = LuaGetItemNumber(L, -1);
    lua_pop(L, 1);
    return id;
}

int RawLength(lua_State* L, int table)
{
    const size_t length = lua_rawlen(L, table);
    return length > size_t(INT_MAX) ? INT_MAX : int(length);
}

// A script's pointer number (1-9) as the scene objects' slot (0-8); far values stay far.
int PointerSlot(qint32 pointer)
{
    return pointer == INT_MIN ? INT_MIN : pointer - 1;
}

// The numbers of TAcquire, TLock and TUnlock, unresolved: the raw elements of a table
// argument 1 (further arguments ignored), else every argument.
QList<quint32> ItemList(lua_State* L)
{
    QList<quint32> ids;
    if (lua_type(L, 1) == LUA_TTABLE) {
        const int n = RawLength(L, 1);
        ids.reserve(n);
        for (int i = 1; i <= n; ++i) ids << RawElement(L, 1, i);
        return ids;
    }
    const int count = lua_gettop(L);
    ids.reserve(count);
    for (int i = 1; i <= count; ++i) ids << LuaGetItemNumber(L, i);
    return ids;
}

// Whether the local user keeps the item inside its own private zone.
bool IsKeptInOwnPrivateZone(const C_TItem* item)
{
    const C_TSceneObject* object = item->GetSceneObject();
    const C_TSceneObject* parent = object ? object->GetParentObject() : nullptr;
    if (!parent) return false;
    if (!object->IsPrivateZone() && !parent->IsInPrivateZone()) return false;
    const C_TItem* parentItem = parent->GetItem();
    const quint64 parentOwner = parentItem ? parentItem->GetOwner() : 0;
    return parentOwner == C_TSynchCommonManager::GetLocalUserID();
}

// One number of TRelease.
void ReleaseOne(lua_State* L, quint32 id, bool recursive)
{
    if (id == kScriptNoItem) return;
    C_TItem* item = LuaGetItem(L, QStringLiteral("TRelease()"), id);
    if (!item || item->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP) || IsKeptInOwnPrivateZone(item)) return;
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    if (!synch) return;
    if (recursive)
        synch->AskRelease(item);
    else
        synch->Release(item);
}

// One element of TBeginMove's table; false when the item is missing or has no scene
// object, else the scene object's Grab answer.
bool GrabElement(int i, int n, quint32 id, qint32 pointer, qint32& x, qint32& y, float& x1, float& y1)
{
    C_TItem* item = ItemOfTable(id);
    if (!item) {
        TLOG_ERROR(QStringLiteral("TBeginMove() Table item ") + QString::number(i) + QStringLiteral(" is null"));
        return false;
    }
    if (i == 1) {
        item->GetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 0, x1);
        item->GetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 1, y1);
    } else {
        const double spread = double(i - 1) * kGroupSpread;
        item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 0, float(double(x1) + spread), true);
        item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 1, float(double(y1) + spread), true);
    }
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return false;
    if (n == 2 || n == 3) {
        // The running point moves further up and to the left for each item.
        x = qint32(qint64(x) - 8 * qint64(i));
        y = qint32(qint64(y) - 2 * qint64(i));
    } else if (n >= 4) {
        item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 3, 0.0f, true);
    }
    return object->Grab(pointer, x, y);
}

// Ends the drag of the item's scene object, when it has one; the item stays owned.
void DropSceneObject(C_TItem* item)
{
    if (C_TSceneObject* object = item ? item->GetSceneObject() : nullptr) object->Release(false);
}

// The annotation's part of TStartDraw: straight mode off, the eraser flag, and the slot
// pressed with its first point fed (forced, unless erasing). The object refuses a slot
// outside 0-8.
}  // namespace MovesGlobals

// The helpers are named with their namespace: the file is compiled in a batch with others.

// [items...] -> []
int C_TLUABridge::TAcquire(lua_State* L)
{
    const QList<quint32> ids = MovesGlobals::ItemList(L);
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAcquireList(ids);
    return 0;
}

// [items...] -> []
int C_TLUABridge::TLock(lua_State* L)
{
    const QList<quint32> ids = MovesGlobals::ItemList(L);
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance())
        for (quint32 id : ids) synch->AskLock(id);
    return 0;
}

// [items...] -> []
int C_TLUABridge::TUnlock(lua_State* L)
{
    const QList<quint32> ids = MovesGlobals::ItemList(L);
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance())
        for (quint32 id : ids) synch->AskUnlock(id);
    return 0;
}

// [item or table, recursive?] -> []
int C_TLUABridge::TRelease(lua_State* L)
{
    const bool recursive = lua_gettop(L) >= 2 && lua_toboolean(L, 2);
    if (lua_type(L, 1) != LUA_TTABLE) {
        MovesGlobals::ReleaseOne(L, LuaGetItemNumber(L, 1), recursive);
        return 0;
    }
    // Each element is looked up when its turn comes: a BeforeRelease handler may have
    // deleted the next one.
    const int n = MovesGlobals::RawLength(L, 1);
    for (int i = 1; i <= n; ++i) MovesGlobals::ReleaseOne(L, MovesGlobals::RawElement(L, 1, i), recursive);
    return 0;
}

// [item] -> [locker as hex text ...]
int C_TLUABridge::TGetLockers(lua_State* L)
{
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetLockers()"));
    if (!item) return 0;
    const QList<quint64> lockers = item->GetLockers();
    // The list comes from the room server: more lockers than the stack can take are refused
    // rather than overflowing it.
    if (lockers.size() > 0 && !lua_checkstack(L, lockers.size())) {
        TLOG_ERROR(QStringLiteral("TGetLockers() too many lockers: ") + QString::number(lockers.size()));
        return 0;
    }
    for (quint64 user : lockers) {
        const QByteArray text = QByteArray::number(user, 16);
        lua_pushlstring(L, text.constData(), size_t(text.size()));
    }
    return lockers.size();
}

// [item or table, pointer, x, y] -> [asked?] (none for a single missing item)
int C_TLUABridge::TBeginMove(lua_State* L)
{
    const qint32 pointer = LuaGetInt(L, 2);
    qint32 x = LuaGetInt(L, 3);
    qint32 y = LuaGetInt(L, 4);
    if (lua_type(L, 1) == LUA_TTABLE) {
        const int n = MovesGlobals::RawLength(L, 1);
        if (n == 2 || n == 3) {
            x = qint32(qint64(x) + 4 * qint64(n));
            y = qint32(qint64(y) + n);
        }
        bool all = true;
        float x1 = 0, y1 = 0;
        for (int i = 1; i <= n; ++i) {
            // Every element begins its drag, whatever the ones before answered.
            const bool grabbed = MovesGlobals::GrabElement(i, n, MovesGlobals::RawElement(L, 1, i), pointer, x, y, x1, y1);
            all = all && grabbed;
        }
        lua_pushboolean(L, all);
        return 1;
    }
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TBeginMove()"));
    if (!item) return 0;
    C_TSceneObject* object = item->GetSceneObject();
    lua_pushboolean(L, object && object->Grab(pointer, x, y));
    return 1;
}

// [item, target, dx, dy, code, rotate, centre] -> []
int C_TLUABridge::TFollow(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TFollow()"));
    C_TItem* target = LuaGetItemArgument(L, 2, QStringLiteral("TFollow()"));
    if (!item || !target) return 0;
    const float dx = float(lua_tonumberx(L, 3, nullptr));
    const float dy = float(lua_tonumberx(L, 4, nullptr));
    const qint32 code = LuaGetInt(L, 5);
    const bool rotate = lua_toboolean(L, 6);
    const bool centre = lua_toboolean(L, 7);
    const quint32 itemId = item->GetID();
    const quint32 targetId = target->GetID();
    if (!item->GetSceneObject()) {
        item->CreateSceneObject(false, false);
        item = MovesGlobals::ItemAgain(itemId);
        target = MovesGlobals::ItemAgain(targetId);
        if (!item || !target) return 0;
    }
    C_TSceneObject* object = item->GetSceneObject();
    C_TSceneObject* anchor = target->GetSceneObject();
    if (object && anchor) object->SetAnchor(anchor, dx, dy, code, rotate, centre);
    return 0;
}

// [item or table] -> []
int C_TLUABridge::TEndMove(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE) {
        MovesGlobals::DropSceneObject(LuaGetItemArgument(L, 1, QStringLiteral("TEndMove()")));
        return 0;
    }
    // Last element first; each is looked up when its turn comes, as a drop runs the
    // scripts' OnAttach.
    for (int i = MovesGlobals::RawLength(L, 1); i >= 1; --i) {
        const quint32 id = MovesGlobals::RawElement(L, 1, i);
        C_TItem* item = MovesGlobals::ItemOfTable(id);
        if (!item) {
            TLOG_ERROR(QStringLiteral("TEndMove() Table index ") + QString::number(i) + QStringLiteral(" itemID ") +
                       QString::number(id) + QStringLiteral(" is null"));
            continue;
        }
        MovesGlobals::DropSceneObject(item);
    }
    return 0;
}

// [item] -> [x, y, width, height] (none without item, scene object or sprite)
int C_TLUABridge::TGetSceneBBox(lua_State* L)
{
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TGetSceneBBox()"));
    const C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    const C_TItemSprite* sprite = object ? object->GetSprite() : nullptr;
    if (!sprite) return 0;
    const QRectF box = sprite->GetRect();
    lua_pushnumber(L, box.x());
    lua_pushnumber(L, box.y());
    lua_pushnumber(L, box.width());
    lua_pushnumber(L, box.height());
    return 4;
}

// [item, level, speed] -> []
int C_TLUABridge::TSetFading(lua_State* L)
{
    const C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TSetFading()"));
    if (!item) return 0;
    const double level = lua_tonumberx(L, 2, nullptr);
    const double speed = lua_tonumberx(L, 3, nullptr);
    // Neither end reverses nor removes the object.
    if (C_TSceneObject* object = item->GetSceneObject()) object->SetFading(level, speed, false);
    return 0;
}

// [parent, colour, width, pointer, stabiline?] -> [new item number, 0 when none was made]
// (none when the parent is missing)
int C_TLUABridge::TStartDraw(lua_State* L)
{
    const C_TItem* parent = LuaGetItemArgument(L, 1, QStringLiteral("TStartDraw()"));
    if (!parent) return 0;
    // An unreadable colour is invalid, and its alpha is not 0: it draws.
    const QColor colour(LuaGetString(L, 2));
    const bool eraser = colour.alpha() == 0;
    const float width = float(lua_tonumberx(L, 3, nullptr));
    const int slot = MovesGlobals::PointerSlot(LuaGetInt(L, 4));
    const bool stabiline = lua_toboolean(L, 5);

    C_TItemManager* items = MovesGlobals::Items();
    C_TItem* item = items ? items->CreateItem(parent->GetID(), eraser, 0) : nullptr;
    if (!item) {
        lua_pushinteger(L, 0);
        return 1;
    }
    const quint32 id = item->GetID();
    const qint32 kind = stabiline ? MovesGlobals::kResourceTypeStabiline : MovesGlobals::kResourceTypePath;
    items->AddItemProperty(id, I_TProperty::PROPERTY_RESSOURCE_TYPE, QList<qint32>{kind}, false, true);
    items->AddItemProperty(id, I_TProperty::PROPERTY_COLOR,
                           QList<qint32>{colour.red(), colour.green(), colour.blue(), colour.alpha()}, false, true);
    items->AddItemProperty(id, TPropertyId::PROPERTY_PEN_WIDTH, QList<float>{width}, false, true);
    items->AddItemProperty(id, I_TProperty::PROPERTY_POSITION_VALUE, QList<float>{0, 0, 1, 0}, false, true);
    items->AddItemProperty(id, TPropertyId::PROPERTY_ORIGIN_SIZE, QList<float>{0, 0}, false, true);
    // The property changes are announced to the scripts, which may have deleted the item.
    item = MovesGlobals::ItemAgain(id);
    if (item) item->SetFlag(MovesGlobals::kStrokeFlag, true);

    lua_pushinteger(L, lua_Integer(id));
    if (I_TLog* log = C_TLogFile::GetInstance())
        log->LogScript(QStringLiteral("TStartDraw() create anotation ") + QString::number(id));
    if (!item || !item->CreateSceneObject(false, false)) return 1;
    item = MovesGlobals::ItemAgain(id);
    C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    if (!object) return 1;
    object->SetZ(MovesGlobals::kStrokeZ);
    object->StartScriptStroke(eraser, slot);
    return 1;
}

// [item, pointer] -> []
int C_TLUABridge::TEndDraw(lua_State* L)
{
    C_TItem* item = LuaGetItemArgument(L, 1, QStringLiteral("TEndDraw()"));
    if (!item) return 0;
    const int slot = MovesGlobals::PointerSlot(LuaGetInt(L, 2));
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return 0;
    const quint32 id = item->GetID();
    // Only the stroke items draw a stroke; an eraser's leaves nothing to undo.
    if (item->GetType() != C_TItem::TypeSpline && item->GetType() != C_TItem::TypeStabiline) return 0;
    bool undoable = false;
    if (!object->EndScriptStroke(slot, undoable) || !undoable) return 0;
    // Ending the stroke releases the item, which may run script code: look it up again.
    item = MovesGlobals::ItemAgain(id);
    C_TItemManager* items = MovesGlobals::Items();
    C_TItemHistory* history = items ? items->GetHistory() : nullptr;
    if (item && history) history->NewItem(item);
    return 0;
}

// [service, title, location, description, start, duration in seconds] -> []
int C_TLUABridge::TCreateAgenda(lua_State* L)
{
    const QString service = LuaGetString(L, 1);
    const QString title = LuaGetString(L, 2);
    const QString location = QLatin1String(MovesGlobals::kAgendaLocationPrefix) + LuaGetString(L, 3);
    const QString description = LuaGetString(L, 4);
    // Local time; an unreadable text gives an invalid date, and so invalid times.
    const QDateTime start = QDateTime::fromString(LuaGetString(L, 5), QLatin1String(MovesGlobals::kAgendaDateFormat));
    const QDateTime end = start.addSecs(LuaGetInt(L, 6));
    CreateAgenda(service, title, location, description, start, end);
    return 0;
}
