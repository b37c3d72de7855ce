#include "c_olksynchobject.h"

#include "c_tclientsynchitem.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tsynchcommonmanager.h"
#include "i_tpackagemanager.h"
#include "slb_hybridbase.h"
#include "slb_memory.h"
#include "tlog.h"
#include "tluacallstack.h"
#include "tscripteventtypes.h"

#include <QSet>

#include <atomic>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {
std::atomic<int> g_live{0};
std::atomic<int> g_created{0};
C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
}

C_TEventManager* Events()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

lua_State* RunningScriptState()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}

// Letters, digits and underscores, not starting with a digit, with single dots between such
// names: the only class names that may be pasted into the constructor's text.
bool IsPlainLuaName(const QString& name)
{
    if (name.isEmpty()) return false;
    for (const QString& part : name.split(QLatin1Char('.'))) {
        if (part.isEmpty() || part.at(0).isDigit()) return false;
        for (const QChar c : part) {
            const ushort u = c.unicode();
            const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
            if (!ok) return false;
        }
    }
    return true;
}

void PostItemEvent(int type, quint32 itemId, quint64 userId)
{
    TEvent event(type);
    event.m_itemId = itemId;
    event.m_userId = userId;
    if (C_TEventManager* events = Events()) events->PostEvent(event);
}
}  // namespace

bool HybridHasMethod(OLK::HybridBase* hybrid, QString name)
{
    if (!hybrid) return false;
    const QByteArray bytes = name.toUtf8();
    if (!hybrid->getMethod(bytes.constData())) return false;
    // getMethod pushed on the state the object is attached to: pop there.
    if (lua_State* L = hybrid->getLuaState()) lua_pop(L, 1);
    return true;
}

C_OLKSynchObject* C_OLKSynchObject::CreateSynchObject(C_TItem* item)
{
    if (!item) {
        TLOG_ERROR(QStringLiteral("C_OLKSynchObject::CreateSynchObject(I_TItem*) Item is NULL"));
        return nullptr;
    }
    const QString native = item->GetTypeName();
    QString scriptClass = item->GetClass();
    if (scriptClass.isEmpty()) scriptClass = native;
    lua_State* L = RunningScriptState();
    if (!L) return nullptr;
    // The scripts' constructor binds the table's item of that id: for an item the table does
    // not hold under it, the object would replace another item's or belong to nobody.
    C_TItemManager* items = Items();
    if (!items || !items->ItemExists(item->GetID()) || items->GetTableItem(item->GetID()) != item) {
        TLOG_ERROR(QStringLiteral("C_OLKSynchObject::CreateSynchObject() item ") + QString::number(item->GetID()) +
                   QStringLiteral(" is not the table's"));
        return nullptr;
    }
    // The class name comes from a peer's item or a saved table: text that is not a name would
    // run as code here.
    if (!IsPlainLuaName(scriptClass)) {
        TLOG_ERROR(QStringLiteral("C_OLKSynchObject::CreateSynchObject() invalid class name ") + scriptClass +
                   QStringLiteral(" for item ") + QString::number(item->GetID()));
        return nullptr;
    }
    const QString id = QString::number(item->GetID());
    QString text = QStringLiteral("T_Item_") + id + QStringLiteral(" = OLK.") + native;
    if (scriptClass != native) text += QLatin1Char('.') + scriptClass;
    text += QLatin1Char('(') + id + QStringLiteral(",true)\n");
    const QByteArray chunk = text.toUtf8();
    const int top = lua_gettop(L);
    int status = luaL_loadbufferx(L, chunk.constData(), size_t(chunk.size()), chunk.constData(), "t");
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
    if (status != LUA_OK) {
        if (I_TLog* log = C_TLogFile::GetInstance())
            log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + text + QStringLiteral(" > ") + LuaStackToText(L));
        lua_settop(L, top);
        return nullptr;
    }
    lua_settop(L, top);
    PostItemEvent(TScriptEvent::OnCreate, item->GetID(), 0);
    return item->GetSynchObject(false);
}

int C_OLKSynchObject::GetAcquireTag(C_OLKSynchObject* object)
{
    QSet<const C_OLKSynchObject*> met;
    for (C_OLKSynchObject* o = object; o && !met.contains(o); o = o->GetMemberOf()) {
        if (o->m_acquireTag != 0) return o->m_acquireTag;
        met.insert(o);
    }
    return 0;
}

void* C_OLKSynchObject::operator new(std::size_t size) noexcept
{
    return OLK::Malloc(size);
}

void C_OLKSynchObject::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

C_OLKSynchObject::C_OLKSynchObject()
{
    ++g_live;
    ++g_created;
}

C_OLKSynchObject::C_OLKSynchObject(quint32 id, bool) : C_OLKSynchObject()
{
    C_TItemManager* items = Items();
    C_TItem* item = items && id != 0 ? items->GetTableItem(id) : nullptr;
    if (!item) return;
    m_item = item;
    // The item deletes the object it held before.
    if (item->GetSynchObject(false) != this) {
        item->DeleteSynchObject();
        item->SetSynchObject(this);
    }
}

C_OLKSynchObject::~C_OLKSynchObject()
{
    --g_live;
}

int C_OLKSynchObject::GetLiveCount()
{
    return g_live;
}

int C_OLKSynchObject::GetCreatedCount()
{
    return g_created;
}

quint32 C_OLKSynchObject::GetID() const
{
    return m_item ? m_item->GetID() : 0;
}

QString C_OLKSynchObject::GetCppClass() const
{
    return m_item ? m_item->GetTypeName() : QString();
}

bool C_OLKSynchObject::IsGlobal() const
{
    const quint32 id = GetID();
    return C_TSynchCommonManager::IsUserDefinedID(id);
}

void C_OLKSynchObject::Acquire(int tag)
{
    m_acquireTag = tag;
    if (!m_item) return;
    const quint32 id = m_item->GetID();
    if (IsGlobal()) {
        TLOG1(QStringLiteral("Ask Acquire ") + QString::number(tag) + QStringLiteral(" on item ") + QString::number(id));
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAcquire(id);
        return;
    }
    C_TItem* item = m_item;
    item->Acquire(C_TSynchCommonManager::GetLocalUserID());
    PostItemEvent(TScriptEvent::OnAcquire, id, item->GetOwner());
}

void C_OLKSynchObject::RegisterEvent(int type)
{
    C_TEventManager* events = Events();
    if (m_item && events) events->RegisterItemEvent(type, m_item->GetID());
}

void C_OLKSynchObject::UnregisterEvent(int type)
{
    C_TEventManager* events = Events();
    if (m_item && events) events->UnregisterItemEvent(type, m_item->GetID());
}

void C_OLKSynchObject::StartDrag(float x, float y, int pointer)
{
    C_TEventManager* events = Events();
    if (!m_item || !events || pointer < 1 || pointer > C_TEventManager::kDragContainerCount) return;
    events->StartDrag(m_item->GetID(), QPointF(x, y), pointer - 1);
}

C_OLKSynchObject* C_OLKSynchObject::GetMemberOf() const
{
    C_TItem* container = m_item ? m_item->GetContainer() : nullptr;
    return container ? container->GetSynchObject(true) : nullptr;
}
