/*
 * Stands between a script and one item of the item table: the constructor finds or creates the
 * item, and the methods then work on its properties, flags, owner and members. A named value takes
 * two properties, a list that holds the names of its kind and a value property whose id is a fixed
 * base plus the name's index in that list. Acquiring a global item only sends a request, while a
 * local one is settled at once. An object can exist without an item, which is why m_item is tested
 * before use.
 */
#include "c_olksynchobject.h"

#include "c_olksynchobjecthybrid.h"
#include "c_olkuser.h"
#include "c_tclientsynchitem.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tproperty.h"
#include "c_troom.h"
#include "c_tsceneobject.h"
#include "c_tsynchcommonmanager.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "slb.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tluacallstack.h"
#include "tluanames.h"
#include "tscripteventtypes.h"

#include <QSet>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

namespace {
// The instance counters' name of every script object.
QString CounterName()
{
    return QStringLiteral("C_OLKSynchObject");
}

C_TItemManager* Items()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

C_TEventManager* Events()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetEventManager() : nullptr;
}

lua_State* RunningScriptState()
{
    // Only the package that is current at this moment supplies a state. Any link of the chain may
    // be missing, and CreateSynchObject then gives up without a log line.
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    C_TLUABridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge ? bridge->GetLuaState() : nullptr;
}

void PostItemEvent(int type, quint32 itemId, quint64 userId)
{
    // The event carries ids and no pointers, so it can outlive the item. The user is the owner for
    // an acquire and 0 for a creation.
    TEvent event(type);
    event.m_itemId = itemId;
    event.m_userId = userId;
    if (C_TEventManager* events = Events()) events->PostEvent(event);
}

// The local user as the room holds it in the local slot; 0 without one.
quint64 LocalSlotUser()
{
    I_TServersManager* servers = I_TServersManager::Get();
    C_TMain* main = C_TMain::Get();
    C_TRoom* room = main ? main->GetRoom() : nullptr;
    if (!servers || !room) return 0;
    const int slot = servers->GetUserSlot();
    // Only slots from 0 to kMaxClient - 1 are looked up in the room; anything else means there is
    // no local user.
    if (slot < 0 || slot >= int(C_TSynchCommonManager::kMaxClient)) return 0;
    C_OLKUser* user = room->GetUserBySlot(slot);
    return user ? user->GetID() : 0;
}
}  // namespace

bool HybridHasMethod(OLK::HybridBase* hybrid, QString name)
{
    if (!hybrid) return false;
    const QByteArray bytes = name.toUtf8();
    // Only a successful lookup leaves a value on the Lua stack, so this early return must not pop.
    if (!hybrid->getMethod(bytes.constData())) return false;
    // getMethod pushed on the state the object is attached to: pop there.
    if (lua_State* L = hybrid->getLuaState()) lua_pop(L, 1);
    return true;
}

// ---- creation

C_OLKSynchObject* C_OLKSynchObject::CreateSynchObject(C_TItem* item)
{
    // The object is made by way of Lua: a short text calls the class's constructor with the item's
    // id, that constructor attaches the new object to the item, and the end of this method fetches
    // it from there. The result is null when any step fails.
    if (!item) {
        TLOG_ERROR(QStringLiteral("C_OLKSynchObject::CreateSynchObject(I_TItem*) Item is NULL"));
        return nullptr;
    }
    const QString native = item->GetTypeName();
    QString scriptClass = item->GetClass();
    // An item without a script class of its own is built as its plain type.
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
    // run as code on every client that meets the item.
    for (const QString& name : {native, scriptClass}) {
        // Both names are pasted into the chunk below, so both have to pass the test.
        if (IsPlainLuaName(name)) continue;
        if (I_TLog* log = C_TLogFile::GetInstance())
            log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + name + QStringLiteral(" > invalid script class name"));
        return nullptr;
    }
    const QString id = QString::number(item->GetID());
    // For item 12 of type Text with class Note the chunk is T_Item_12 = OLK.Text.Note(12,true);
    // without a class it is T_Item_12 = OLK.Text(12,true). The assignment makes a Lua global,
    // which also keeps the object reachable for the collector.
    QString text = QStringLiteral("T_Item_") + id + QStringLiteral(" = OLK.") + native;
    if (scriptClass != native) text += QLatin1Char('.') + scriptClass;
    text += QLatin1Char('(') + id + QStringLiteral(",true)\n");
    if (native == QLatin1String("Sprite")) {
        // A sprite that has a picture gets a second global: resource 7 on item 12 adds
        // T_Item_12Res = Bitmap(7). A property of another type, an empty one or an id of 0 adds
        // nothing.
        const C_TProperty* resource = item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
        qint32 resourceId = 0;
        if (resource && resource->GetType() == I_TProperty::TLong && resource->GetSize() > 0 && resource->GetLong(0, resourceId) &&
            resourceId != 0)
            text += QStringLiteral("T_Item_") + id + QStringLiteral("Res = Bitmap(") + QString::number(resourceId) +
                    QStringLiteral(")\n");
    }
    const QByteArray chunk = text.toUtf8();
    const int top = lua_gettop(L);
    // Mode "t" accepts source text only, no precompiled chunk. The text doubles as the chunk name,
    // so Lua's error messages quote it.
    int status = luaL_loadbufferx(L, chunk.constData(), size_t(chunk.size()), chunk.constData(), "t");
    // The protected call turns an error in the class's constructor into a status. The message then
    // lies on the stack and must be read before lua_settop clears it.
    if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
    if (status != LUA_OK) {
        if (I_TLog* log = C_TLogFile::GetInstance())
            log->LogScriptError(QStringLiteral("SYSTEM > OLKSys.New > ") + text + QStringLiteral(" > ") + LuaStackToText(L));
        lua_settop(L, top);
        return nullptr;
    }
    lua_settop(L, top);
    // The chunk ran script code: the item may have gone.
    const quint32 itemId = item->GetID();
    PostItemEvent(TScriptEvent::OnCreate, itemId, 0);
    C_TItem* still = items->ItemExists(itemId) ? items->GetTableItem(itemId) : nullptr;
    // The false asks only for the object the chunk attached; ObjectOf passes true to have a
    // missing one made.
    return still ? still->GetSynchObject(false) : nullptr;
}

int C_OLKSynchObject::GetAcquireTag(C_OLKSynchObject* object)
{
    // The nearest tag up the chain of containers wins: an object with tag 0 inside a container
    // with tag 5 answers 5. The set of visited objects ends the walk if the memberships form a
    // circle, and 0 means no tag was found.
    QSet<const C_OLKSynchObject*> met;
    for (C_OLKSynchObject* o = object; o && !met.contains(o); o = o->GetMemberOf()) {
        if (o->m_acquireTag != 0) return o->m_acquireTag;
        met.insert(o);
    }
    return 0;
}

void* C_OLKSynchObject::operator new(std::size_t size) noexcept
{
    // Memory comes from the binding library's allocator and must go back through the matching
    // operator delete. As the operator is noexcept, a null result makes the new expression yield
    // null without running a constructor.
    return OLK::Malloc(size);
}

void C_OLKSynchObject::operator delete(void* block) noexcept
{
    OLK::Free(block);
}

C_OLKSynchObject::C_OLKSynchObject()
{
    // The constructor with an id delegates here, so an object made through it is still counted
    // once, to match the one count in the destructor.
    CountInstanceCreated(CounterName());
}

C_OLKSynchObject::C_OLKSynchObject(quint32 id, bool global) : C_OLKSynchObject()
{
    C_TItemManager* items = Items();
    if (id != 0) {
        C_TItem* item = items ? items->GetTableItem(id) : nullptr;
        // An unknown id does not make a new item: the object stays without one and GetID answers
        // 0.
        if (!item) return;
        m_item = item;
        // The item keeps every object bound to it and deletes them all; this one is its
        // attached object from now on.
        item->SetSynchObject(this);
        return;
    }
    // A failed creation is tried again up to kCreateAttempts times. Without an item manager the
    // loop does not run at all, and the error line below covers that case too.
    for (int attempt = 0; items && attempt < kCreateAttempts; ++attempt) {
        C_TItem* item = items->CreateItem(C_TItem::ItemRootID, !global, 0);
        if (!item) continue;
        m_item = item;
        // Object and item have to know each other before OnCreate is posted, so that a handler
        // which looks the item up finds this object attached.
        item->SetSynchObject(this);
        PostItemEvent(TScriptEvent::OnCreate, item->GetID(), 0);
        item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
        return;
    }
    TLOG_ERROR(QStringLiteral("C_OLKSynchObject::C_OLKSynchObject() FATAL ERROR, item is NULL"));
}

C_OLKSynchObject::~C_OLKSynchObject()
{
    CountInstanceDeleted(CounterName());
}

bool C_OLKSynchObject::PushAs(lua_State* L, C_OLKSynchObject* object, OLK::ClassInfo* presented)
{
    // A null object is a valid answer for a script: it becomes nil and counts as a success, so the
    // caller still has one value on the stack.
    if (!object) {
        lua_pushnil(L);
        return true;
    }
    OLK::HybridBase* hybrid = object->GetHybridBase();
    OLK::ClassInfo* own = hybrid ? hybrid->getClassInfo() : nullptr;
    if (!presented || !own || !own->getInstanceFactory()) {
        OLK::Private::Raise(L, "Can not push a ptr of class %s", presented ? presented->getName().c_str() : "");
        return false;
    }
    // The record is of the object's own class: conversions start from what it really is.
    return presented->pushInstance(L, own->getInstanceFactory()->pointer(own->getManager(), object->GetOwnPointer()));
}

// ---- identity

quint32 C_OLKSynchObject::GetID() const
{
    return m_item ? m_item->GetID() : 0;
}

void C_OLKSynchObject::SetID(quint32)
{
    // The id belongs to the item and is fixed by the constructor, so the argument is ignored.
    // SetCppClass likewise leaves the type name alone.
    TASSERT_GUI_THREAD();
}

void C_OLKSynchObject::SetClass(const QString& name) const
{
    if (m_item) m_item->SetClass(name);
}

QString C_OLKSynchObject::GetClass() const
{
    return m_item ? m_item->GetClass() : QString();
}

QString C_OLKSynchObject::GetCppClass() const
{
    return m_item ? m_item->GetTypeName() : QString();
}

void C_OLKSynchObject::SetCppClass(const QString&)
{
    TASSERT_GUI_THREAD();
}

QString C_OLKSynchObject::GetOwner() const
{
    // The owner is given as text in base 16: user 255 reads "ff". No owner and no item both read
    // "0".
    return QString::number(m_item ? m_item->GetOwner() : 0, 16);
}

bool C_OLKSynchObject::IsGlobal() const
{
    // The answer rests on the id alone, which is what Acquire relies on to choose between a
    // request and a direct change.
    return C_TSynchCommonManager::IsUserDefinedID(GetID());
}

bool C_OLKSynchObject::IsCurrentUserOwner()
{
    TASSERT_GUI_THREAD();
    // The question can change the state. An owned item with no release under way answers true; if
    // a release has started, it is carried through here and the answer is false, so a script does
    // not go on writing to an item it is about to lose.
    if (!m_item || m_item->GetOwner() != C_TSynchCommonManager::GetLocalUserID()) return false;
    if (!m_item->IsReleaseStarted()) return true;
    TLOG_WARNING(QStringLiteral("IsCurrentUserOwner() - owned but object releasing !"));
    // The release runs the script's BeforeRelease: nothing of this object is read after it.
    Release();
    return false;
}

quint8 C_OLKSynchObject::GetZone() const
{
    return m_item ? m_item->GetZone() : 0;
}

void C_OLKSynchObject::SetZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    if (m_item) m_item->SetZone(zone);
}

bool C_OLKSynchObject::SetMemberOf(C_OLKSynchObject* container)
{
    TASSERT_GUI_THREAD();
    if (!m_item) return false;
    // A container without item is no container: it must not end the membership.
    if (container && !container->GetItem()) return false;
    // Passing null is the regular way to leave a container, so it goes through to the item.
    return m_item->SetMemberOf(container ? container->GetItem() : nullptr);
}

C_OLKSynchObject* C_OLKSynchObject::GetMemberOf()
{
    TASSERT_GUI_THREAD();
    // The container may have no script object yet, in which case ObjectOf has it made; a plain
    // read can therefore create an object.
    return m_item ? ObjectOf(m_item->GetContainer()) : nullptr;
}

C_OLKSynchObject* C_OLKSynchObject::ObjectOf(C_TItem* item)
{
    // The item makes its object when it has none, and answers the one attached then.
    return item ? item->GetSynchObject(true) : nullptr;
}

C_OLKSynchObject* C_OLKSynchObject::AsClass(const char* cppClass)
{
    // Either the object's native class or the item's type name may match. The same pointer comes
    // back without a conversion, and null tells the script that the object is of another class.
    const QLatin1String name(cppClass);
    return GetNativeClass() == name || GetCppClass() == name ? this : nullptr;
}

void C_OLKSynchObject::WriteFlag(quint16 flag, bool on)
{
    if (m_item) m_item->SetFlag(flag, on);
}

bool C_OLKSynchObject::ReadFlag(quint16 flag) const
{
    return m_item && m_item->GetFlag(flag);
}

// ---- events and ownership

void C_OLKSynchObject::RegisterEvent(int type)
{
    TASSERT_GUI_THREAD();
    C_TEventManager* events = Events();
    // The registration goes by item id, not by this object, so it is tied to the item whichever
    // object is bound to it.
    if (m_item && events) events->RegisterItemEvent(type, m_item->GetID());
}

void C_OLKSynchObject::UnregisterEvent(int type)
{
    TASSERT_GUI_THREAD();
    C_TEventManager* events = Events();
    if (m_item && events) events->UnregisterItemEvent(type, m_item->GetID());
}

void C_OLKSynchObject::Acquire(int tag)
{
    TASSERT_GUI_THREAD();
    // The tag is stored before the request leaves and even without an item, so that GetAcquireTag
    // can find it when the outcome is handled.
    m_acquireTag = tag;
    if (!m_item) return;
    const quint32 id = m_item->GetID();
    if (IsGlobal()) {
        TLOG1(QStringLiteral("Ask Acquire ") + QString::number(tag) + QStringLiteral(" on item ") + QString::number(id));
        // Only a request goes out for a global item: neither its owner nor the OnAcquire event is
        // touched here, so a script must not count on owning it when this call returns.
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAcquire(id);
        return;
    }
    C_TItem* item = m_item;
    item->Acquire(LocalSlotUser());
    // The owner is read back after the call, so the event names whoever holds the item now, which
    // need not be the user who asked.
    PostItemEvent(TScriptEvent::OnAcquire, id, item->GetOwner());
}

void C_OLKSynchObject::Release()
{
    TASSERT_GUI_THREAD();
    if (!m_item) return;
    // An item whose scene object lies in a private zone is not released, and the script gets no
    // sign of it. ReleaseAll keeps the same rule.
    if (C_TSceneObject* object = m_item->GetSceneObject())
        if (object->IsInPrivateZone()) return;
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->Release(m_item);
}

void C_OLKSynchObject::ReleaseAll()
{
    TASSERT_GUI_THREAD();
    if (!m_item) return;
    if (C_TSceneObject* object = m_item->GetSceneObject())
        if (object->IsInPrivateZone()) return;
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskRelease(m_item);
}

void C_OLKSynchObject::Lock()
{
    TASSERT_GUI_THREAD();
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    // The lock is asked for by id and nothing is returned, so the call itself does not tell a
    // script whether it was granted.
    if (m_item && synch) synch->AskLock(m_item->GetID());
}

void C_OLKSynchObject::Unlock()
{
    TASSERT_GUI_THREAD();
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    if (m_item && synch) synch->AskUnlock(m_item->GetID());
}

// ---- named values

int C_OLKSynchObject::FindNamed(const QString& name, quint16 list) const
{
    // Searches from the front, so the first of two equal names wins. With the names "speed" and
    // "life" in the list, "life" gives 1 and an unknown name gives -1.
    const C_TProperty* names = m_item ? m_item->FindProperty(list) : nullptr;
    if (!names || names->GetType() != I_TProperty::TString) return -1;
    // Names past the last index of the kind's value range are no names: their ids would fall
    // in another kind's range.
    const int count = qMin(int(names->GetSize()), kMaxNamed);
    for (int i = 0; i < count; ++i) {
        QString text;
        if (names->GetString(i, text) && text == name) return i;
    }
    return -1;
}

// Finds the index of a name or appends the name. A third name gets index 2 and the list grows from
// two entries to three. Entries must not be moved or removed, because the ids of the value
// properties are computed from these indexes.
int C_OLKSynchObject::GetSynchPropertyIdx(const QString& name, quint16 list)
{
    TASSERT_GUI_THREAD();
    if (!m_item) return -1;
    C_TProperty* names = m_item->FindProperty(list);
    if (!names) {
        // The first name of a kind creates the list with a single entry, so its index is 0.
        names = m_item->CreateProperty(list, I_TProperty::TString, 1, false);
        if (!names) return -1;
        names->SetString(0, name);
        return 0;
    }
    if (names->GetType() != I_TProperty::TString) return -1;
    // The search comes before the limit test, so names already present still work when the list is
    // full.
    const int found = FindNamed(name, list);
    if (found >= 0) return found;
    const int count = names->GetSize();
    if (count >= kMaxNamed) {
        TLOG_ERROR(QStringLiteral("OLK >  C_OLKSynchObject::GetSynchPropertyIdx(") + name + QStringLiteral(") to much synch object"));
        return -1;
    }
    // The right to write is checked before the list grows; otherwise a refused write could leave
    // an empty entry at its end.
    if (!m_item->CanWrite()) return -1;
    if (!names->Resize(quint16(count + 1))) return -1;
    // The resize itself marks nothing, and an empty name writes no change.
    m_item->MarkPropertyChanged(list);
    names->SetString(count, name);
    return count;
}

C_TProperty* C_OLKSynchObject::ValueProperty(quint16 id, qint32 type)
{
    // There is no test of m_item here: callers arrive with an index from GetSynchPropertyIdx,
    // which is negative without an item. A property that exists is returned as it is, whatever its
    // type.
    C_TProperty* property = m_item->FindProperty(id);
    return property ? property : m_item->CreateProperty(id, type, 1, false);
}

C_TProperty* C_OLKSynchObject::NamedValue(const QString& name, quint16 list, quint16 base, const char* getter) const
{
    // A valid index also proves that m_item is set, which the lookup below depends on.
    const int index = FindNamed(name, list);
    if (index < 0) return nullptr;
    // The name at index 2 has its value in property base + 2. An unknown name gives null silently,
    // while a listed name without a value is logged; in both cases the getter returns its default.
    C_TProperty* value = m_item->FindProperty(quint16(base + index));
    if (!value)
        TLOG_ERROR(QStringLiteral("OLK >  C_OLKSynchObject::") + QLatin1String(getter) + QStringLiteral("() property name ") +
                   name + QStringLiteral(" exists but not the value"));
    return value;
}

QStringList C_OLKSynchObject::Names(quint16 list) const
{
    QStringList names;
    const C_TProperty* property = m_item ? m_item->FindProperty(list) : nullptr;
    if (!property || property->GetType() != I_TProperty::TString) return names;
    // Only the names that can be read back by name are listed.
    const int count = qMin(int(property->GetSize()), kMaxNamed);
    for (int i = 0; i < count; ++i) {
        QString text;
        // An entry that cannot be read is still added, as an empty text, so that a place in the
        // result equals the index in the list.
        property->GetString(i, text);
        names << text;
    }
    return names;
}

bool C_OLKSynchObject::MemberLongExists(const QString& name)
{
    TASSERT_GUI_THREAD();
    // Only the list of names is consulted. The answer can be true for a name whose value property
    // is missing, the case NamedValue logs.
    return FindNamed(name, kNamedLongs) >= 0;
}

bool C_OLKSynchObject::MemberBoolExists(const QString& name)
{
    TASSERT_GUI_THREAD();
    return FindNamed(name, kNamedBools) >= 0;
}

bool C_OLKSynchObject::MemberStringExists(const QString& name)
{
    TASSERT_GUI_THREAD();
    return FindNamed(name, kNamedStrings) >= 0;
}

bool C_OLKSynchObject::MemberFloatExists(const QString& name)
{
    TASSERT_GUI_THREAD();
    return FindNamed(name, kNamedFloats) >= 0;
}

QStringList C_OLKSynchObject::GetMemberLongsName()
{
    TASSERT_GUI_THREAD();
    return Names(kNamedLongs);
}

QStringList C_OLKSynchObject::GetMemberFloatsName()
{
    TASSERT_GUI_THREAD();
    return Names(kNamedFloats);
}

QStringList C_OLKSynchObject::GetMemberBoolsName()
{
    TASSERT_GUI_THREAD();
    return Names(kNamedBools);
}

QStringList C_OLKSynchObject::GetMemberStringsName()
{
    TASSERT_GUI_THREAD();
    return Names(kNamedStrings);
}

QStringList C_OLKSynchObject::GetRefObjectsName()
{
    TASSERT_GUI_THREAD();
    return Names(kNamedObjects);
}

void C_OLKSynchObject::SetSynchLong(const QString& name, int value)
{
    TASSERT_GUI_THREAD();
    // Each kind has its own list of names, so "speed" may exist as a long and as a string at once.
    // As the first long it gets index 0 and its value lies in property kLongValues.
    const int index = GetSynchPropertyIdx(name, kNamedLongs);
    if (index < 0) return;
    // If the value property cannot be created, the name added above stays in the list without a
    // value.
    if (C_TProperty* property = ValueProperty(quint16(kLongValues + index), I_TProperty::TLong)) property->SetLong(0, value);
}

int C_OLKSynchObject::GetSynchLong(const QString& name)
{
    TASSERT_GUI_THREAD();
    // This 0 is what a script gets for an unknown name or a value that cannot be read. The other
    // getters of named values start from 0, false or the empty text in the same way.
    qint32 value = 0;
    if (const C_TProperty* property = NamedValue(name, kNamedLongs, kLongValues, "GetSynchLong")) property->GetLong(0, value);
    return value;
}

void C_OLKSynchObject::SetSynchFloat(const QString& name, float value)
{
    TASSERT_GUI_THREAD();
    const int index = GetSynchPropertyIdx(name, kNamedFloats);
    if (index < 0) return;
    if (C_TProperty* property = ValueProperty(quint16(kFloatValues + index), I_TProperty::TDouble))
        property->SetDouble(0, value);
}

float C_OLKSynchObject::GetSynchFloat(const QString& name)
{
    TASSERT_GUI_THREAD();
    float value = 0;
    if (const C_TProperty* property = NamedValue(name, kNamedFloats, kFloatValues, "GetSynchFloat"))
        property->GetDouble(0, value);
    return value;
}

void C_OLKSynchObject::SetSynchBool(const QString& name, bool value)
{
    TASSERT_GUI_THREAD();
    const int index = GetSynchPropertyIdx(name, kNamedBools);
    if (index < 0) return;
    if (C_TProperty* property = ValueProperty(quint16(kBoolValues + index), I_TProperty::TBool)) property->SetBool(0, value);
}

bool C_OLKSynchObject::GetSynchBool(const QString& name)
{
    TASSERT_GUI_THREAD();
    bool value = false;
    if (const C_TProperty* property = NamedValue(name, kNamedBools, kBoolValues, "GetSynchBool")) property->GetBool(0, value);
    return value;
}

void C_OLKSynchObject::SetSynchString(const QString& name, const QString& value)
{
    TASSERT_GUI_THREAD();
    const int index = GetSynchPropertyIdx(name, kNamedStrings);
    if (index < 0) return;
    if (C_TProperty* property = ValueProperty(quint16(kStringValues + index), I_TProperty::TString))
        property->SetString(0, value);
}

QString C_OLKSynchObject::GetSynchString(const QString& name)
{
    TASSERT_GUI_THREAD();
    QString value;
    if (const C_TProperty* property = NamedValue(name, kNamedStrings, kStringValues, "GetSynchString"))
        property->GetString(0, value);
    return value;
}

// ---- references

void C_OLKSynchObject::SetSynchObject(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    // The name is added even without an object.
    const int index = GetSynchPropertyIdx(name, kNamedObjects);
    if (index < 0) return;
    // A reference is stored as the target's item id in a signed 32-bit number, and the getter
    // casts it back: id 4000000000 is kept as -294967296 and read as 4000000000 again.
    const quint16 id = quint16(kObjectValues + index);
    if (object) {
        if (C_TProperty* property = ValueProperty(id, I_TProperty::TLong)) property->SetLong(0, qint32(object->GetID()));
    } else if (C_TProperty* property = m_item->FindProperty(id)) {
        // Clearing writes 0 into an existing property and does not create one just for that. An
        // object without an item has id 0 and so clears the reference through the branch above.
        property->SetLong(0, 0);
    }
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchObject(const QString& name)
{
    TASSERT_GUI_THREAD();
    const C_TProperty* property = m_item ? NamedValue(name, kNamedObjects, kObjectValues, "GetSynchObject") : nullptr;
    qint32 id = 0;
    if (!property || !property->GetLong(0, id) || id == 0) return nullptr;
    C_TItemManager* items = Items();
    // A reference does not follow its item's removal: the item manager's warning, and none.
    return ObjectOf(items ? items->GetTableItem(quint32(id)) : nullptr);
}

C_OLKSynchObject* C_OLKSynchObject::OfClass(C_OLKSynchObject* object, const char* cppClass, const char* getter,
                                             const QString& name, const char* noun)
{
    // Null passes through without a log line, since an absent object is not one of the wrong
    // class. The item's type name is compared, not its script class: a Text with class Note still
    // counts as "Text".
    if (!object || object->GetCppClass() == QLatin1String(cppClass)) return object;
    TLOG_ERROR(QStringLiteral("OLK > ") + QLatin1String(getter) + QStringLiteral("() object ") + name +
               QStringLiteral(" is not a ") + QLatin1String(noun) + QLatin1Char('.'));
    return nullptr;
}

void C_OLKSynchObject::SetReferenceSprite(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    // The class is not checked on writing; GetReferenceSprite checks it on reading. The pairs for
    // sprite streams, splines and texts share this rule, so one name reaches the same reference
    // through any of the setters.
    SetSynchObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetReferenceSprite(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchObject(name), "Sprite", "GetReferenceSprite", name, "sprite");
}

void C_OLKSynchObject::SetReferenceSpriteStream(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetReferenceSpriteStream(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchObject(name), "SpriteStream", "GetReferenceSpriteStream", name, "sprite stream");
}

void C_OLKSynchObject::SetReferenceSpline(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetReferenceSpline(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchObject(name), "Spline", "GetReferenceSpline", name, "Spline");
}

void C_OLKSynchObject::SetReferenceText(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetReferenceText(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchObject(name), "Text", "GetReferenceText", name, "Text");
}

// ---- members

void C_OLKSynchObject::SetSynchMemberObject(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    if (!m_item) return;
    if (!object) {
        // Only the membership ends: the member item stays.
        if (C_TItem* member = m_item->GetMemberByName(name)) m_item->RemoveMember(member);
        return;
    }
    C_TItem* member = object->GetItem();
    // The membership comes first: when it is refused, the member keeps its old name and is not
    // added. SetMemberOf also answers false for an object without an item.
    if (!object->SetMemberOf(this) || !member) {
        TLOG_ERROR(QStringLiteral("OLK >  C_OLKSynchObject::SetSynchMemberObject(") + name +
                   QStringLiteral(") Cannot add a member not owned"));
        return;
    }
    // The name is set before AddMember, so the container takes the member in under the name
    // GetMemberByName is later asked for.
    member->SetName(name);
    m_item->AddMember(member);
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchMemberObject(const QString& name)
{
    TASSERT_GUI_THREAD();
    return m_item ? ObjectOf(m_item->GetMemberByName(name)) : nullptr;
}

void C_OLKSynchObject::SetSynchMemberSprite(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    // As with the references, any object is accepted here and the class test waits until
    // GetSynchMemberSprite reads it.
    SetSynchMemberObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchMemberSprite(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchMemberObject(name), "Sprite", "GetSynchMemberSprite", name, "sprite");
}

void C_OLKSynchObject::SetSynchMemberSpriteStream(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchMemberObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchMemberSpriteStream(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchMemberObject(name), "SpriteStream", "GetSynchMemberSpriteStream", name, "sprite stream");
}

void C_OLKSynchObject::SetSynchMemberSpline(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchMemberObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchMemberSpline(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchMemberObject(name), "Spline", "GetSynchMemberSpline", name, "Spline");
}

void C_OLKSynchObject::SetSynchMemberText(const QString& name, C_OLKSynchObject* object)
{
    TASSERT_GUI_THREAD();
    SetSynchMemberObject(name, object);
}

C_OLKSynchObject* C_OLKSynchObject::GetSynchMemberText(const QString& name)
{
    TASSERT_GUI_THREAD();
    return OfClass(GetSynchMemberObject(name), "Text", "GetSynchMemberText", name, "Text");
}

C_OLKStringList C_OLKSynchObject::GetMemberObjectsName()
{
    TASSERT_GUI_THREAD();
    // These names come from the member items themselves and not from a list property, unlike the
    // names of references.
    C_OLKStringList names;
    if (!m_item) return names;
    // In ascending order of the member ids.
    for (I_TItem* member : m_item->GetMembers()) names << member->GetName();
    return names;
}

// ---- id list

void C_OLKSynchObject::SetULong32List(C_OLKULong32List list)
{
    TASSERT_GUI_THREAD();
    // The whole call is refused where the values would be: the length must not change alone.
    if (!m_item || !m_item->CanWrite()) return;
    // The length of a property is a 16-bit number, so 65535 entries are the most it can hold.
    // Without this test a list of 65536 would be cast to a length of 0.
    if (list.size() > 0xffff) {
        TLOG_ERROR(QStringLiteral("OLK >  C_OLKSynchObject::SetULong32List() item ") + QString::number(m_item->GetID()) +
                   QStringLiteral(" list of ") + QString::number(list.size()) + QStringLiteral(" numbers is too long"));
        return;
    }
    const quint16 count = quint16(list.size());
    C_TProperty* property = m_item->FindProperty(kIdList);
    if (property) {
        // A property of another type is left untouched rather than converted, and GetULong32List
        // reads such a one as an empty list.
        if (property->GetType() != I_TProperty::TLong) return;
        // With an equal length only the values are written, so the item is not marked here for a
        // mere resize.
        if (property->GetSize() != count) {
            if (!property->Resize(count)) return;
            // A shorter list whose remaining values are unchanged is a change too.
            m_item->MarkPropertyChanged(kIdList);
        }
    } else {
        property = m_item->CreateProperty(kIdList, I_TProperty::TLong, count, false);
        if (!property) return;
    }
    // Values go in as signed numbers with the same 32 bits: 4294967295 is stored as -1, and the
    // cast in GetULong32List turns it back. An empty list writes nothing here and leaves a
    // property of length 0.
    for (int k = 0; k < list.size(); ++k) property->SetLong(k, qint32(list.at(k)));
}

C_OLKULong32List C_OLKSynchObject::GetULong32List()
{
    TASSERT_GUI_THREAD();
    C_OLKULong32List list;
    const C_TProperty* property = m_item ? m_item->FindProperty(kIdList) : nullptr;
    if (!property || property->GetType() != I_TProperty::TLong) return list;
    for (int k = 0; k < property->GetSize(); ++k) {
        // The value is reset for each entry, so one that cannot be read does not repeat its
        // neighbour, and the result keeps the property's length.
        qint32 value = 0;
        property->GetLong(k, value);
        list.append(quint32(value));
    }
    return list;
}
