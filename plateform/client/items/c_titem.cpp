/*
 * Keeps the ownership, locks, identity, flags, zone and relations of one table item and carries
 * their changes on to scene objects, script events and the manager. Two relations run side by
 * side: members are owned pointers keyed by id, while children are bare ids that are looked up
 * through the manager at each use. The setters for zone, parent and flags ask CanWrite and mark
 * the item modified when something changes. A new parent goes through OnParentChanged, which
 * updates the child lists and posts events before it moves the scene object. The state has no
 * lock, so the GUI thread must make the calls.
 */
#include "c_titem.h"

#include "c_olksynchobject.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_tsynchitem.h"
#include "i_tpackagemanager.h"
#include "tevent.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QSet>

namespace {
const QString kItemCounterName = QStringLiteral("C_TItem");

// Without a package manager or a current package the answer is false, which makes CanWrite more
// permissive during start-up.
bool IsPackageStarted()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package && package->IsStarted();
}
}  // namespace

C_TItem::C_TItem(C_TItemManager* manager, quint32 id) : m_id(id), m_manager(manager)
{
    CountInstanceCreated(kItemCounterName);
}

// The order matters: the resource is found through the item's properties, so it must be dealt with
// before they are deleted, and the members go last. The scene object is not deleted here; the view
// is only told to remove what belongs to this item.
C_TItem::~C_TItem()
{
    DeleteSynchObject();
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->RemoveSceneObject(this);
    // A discarded item leaves its resource alone. Otherwise a sprite takes its resource with it
    // when that is a local image or an image stream.
    if ((m_type == TypeSprite || m_type == TypeSpriteStream2) && !m_discarded) {
        C_TResourceManager* resources = Resources();
        C_TResource* resource = ResolveResource();
        if (resources && resource
            && (resources->IsLocalImage(resource->GetID()) || resource->GetType() == C_TResource::TImageStream))
            resources->DeleteResource(resource->GetID());
    }
    if (m_manager && m_manager->GetDropfile()) m_manager->GetDropfile()->CancelConversion(m_id);
    CountInstanceDeleted(kItemCounterName);
    qDeleteAll(m_globalProperties);
    qDeleteAll(m_localProperties);
    for (C_TItem* member : qAsConst(m_members)) {
        // The manager must drop its entry before the member is deleted, or it would keep a pointer
        // to freed memory.
        if (m_manager) m_manager->RemoveDetachedItem(member->GetID());
        delete member;
    }
}

// The upper bound is exclusive: 406008602 is global, while 406008603 is the first local id. Ids
// below 3355443 other than 1024 are neither global nor local.
bool C_TItem::IsGlobalID(quint32 id)
{
    return id == ItemReferencer || (id >= ItemUserDefined && id < ItemFirstLocal);
}

QString C_TItem::GetDescription() const
{
    return QStringLiteral("Item ") + m_name + QStringLiteral(" ID ") + QString::number(m_id) + QStringLiteral(" type ")
           + QString::number(m_type) + QStringLiteral(" class ") + m_className;
}

// Both stream types share one name, and a type without a case of its own, 0 included, gives
// "SynchObject", so the name cannot be turned back into the number.
QString C_TItem::GetTypeName() const
{
    switch (m_type) {
    case TypeSprite: return QStringLiteral("Sprite");
    case TypeAudio: return QStringLiteral("Audio");
    case TypeVideo: return QStringLiteral("Video");
    case TypeSpriteStream:
    case TypeSpriteStream2: return QStringLiteral("SpriteStream");
    case TypeFile: return QStringLiteral("File");
    case TypeText: return QStringLiteral("Text");
    case TypeLayer: return QStringLiteral("Layer");
    case TypeSpline: return QStringLiteral("Spline");
    case TypeStabiline: return QStringLiteral("Stabiline");
    case TypeLinkline: return QStringLiteral("Linkline");
    default: return QStringLiteral("SynchObject");
    }
}

// ---- neighbours

C_TItem* C_TItem::FetchItem(quint32 id) const
{
    return m_manager ? m_manager->GetTableItem(id) : nullptr;
}

// Asks about the id only. An id can be known while FetchItem gives null, and IsOutOfScene treats
// the two cases differently.
bool C_TItem::KnowsItem(quint32 id) const
{
    return m_manager && m_manager->ItemExists(id);
}

C_TResourceManager* C_TItem::Resources() const
{
    return m_manager ? m_manager->GetResourceManager() : nullptr;
}

// The event is dropped silently when the main object or its event manager does not exist, so
// callers need no check during start-up or shutdown.
void C_TItem::PostEvent(TEvent& event) const
{
    C_TMain* main = C_TMain::Get();
    if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->PostEvent(event);
}

void C_TItem::ReattachChildren()
{
    if (!m_sceneObject) return;
    for (quint32 childId : qAsConst(m_children)) {
        C_TItem* child = FetchItem(childId);
        // A child whose object is this item's object or lies above it is skipped, because
        // attaching it would close a loop of parents.
        if (child && child != this && child->GetSceneObject() && !child->IsOwnSceneDescendant(m_sceneObject))
            child->GetSceneObject()->SetParentObject(m_sceneObject, true);
    }
}

// True when the given object is this item's own or lies below it. Callers ask this before they
// attach this item's object under the given one.
bool C_TItem::IsOwnSceneDescendant(C_TSceneObject* object) const
{
    // An object without children is above no other, so a fresh one needs no walk up a
    // long parent chain.
    if (m_sceneObject && object != m_sceneObject && m_sceneObject->GetChildObjects().isEmpty()) return false;
    // Walks up from the object; a damaged chain is walked once.
    QSet<const C_TSceneObject*> seen;
    for (const C_TSceneObject* o = object; o && !seen.contains(o); o = o->GetParentObject()) {
        if (o == m_sceneObject) return true;
        seen.insert(o);
    }
    return false;
}

// ---- ownership and locks

bool C_TItem::CanTake(quint64, quint8) const
{
    return true;
}

// Makes the user the owner of the item and its members. The normal way posts OnAcquire if a script
// object exists or can be made; an item marked by MarkPendingAcquire takes the short way below.
bool C_TItem::Acquire(quint64 user)
{
    if (m_pendingAcquire) {
        // The mark is used up by this call. The members get the owner through TryAcquire and so
        // post no events, and the result is false although m_owner now holds the user.
        m_owner = user;
        m_pendingAcquire = false;
        for (C_TItem* member : qAsConst(m_members)) member->TryAcquire(user);
        if (m_sceneObject) m_sceneObject->Release(true);
        return false;
    }
    m_owner = user;
    for (C_TItem* member : qAsConst(m_members)) member->Acquire(user);
    if (!GetSynchObject(true)) return true;
    TEvent event(TScriptEvent::OnAcquire);
    event.m_itemId = m_id;
    event.m_userId = m_owner;
    PostEvent(event);
    if (m_sceneObject && GetFlag(FLAG_PRIVATE_ZONE)) ReattachChildren();
    return true;
}

// Sets the owner through all levels of members without events or scene changes, and without asking
// who owned them before.
bool C_TItem::TryAcquire(quint64 user)
{
    m_owner = user;
    for (C_TItem* member : qAsConst(m_members)) member->TryAcquire(user);
    return true;
}

void C_TItem::Release()
{
    // Owner 0 means nobody. The members are released before the early return, so they lose their
    // owner even when this item has no scene object.
    m_owner = 0;
    m_releaseStarted = false;
    for (C_TItem* member : qAsConst(m_members)) member->Release();
    if (!m_sceneObject) return;
    // Only an object without a parent that is not itself a hiding zone has its zone settings
    // reset.
    if (!m_sceneObject->GetParentObject() && !m_sceneObject->IsHidingZone()) {
        m_sceneObject->SetHidingZone(quint64(0));
        m_sceneObject->SetZone(false);
    }
    if (GetFlag(FLAG_PRIVATE_ZONE)) ReattachChildren();
}

bool C_TItem::CanLock(quint64) const
{
    return true;
}

bool C_TItem::Lock(quint64 user)
{
    // A user is listed once however often he locks, so a single Unlock undoes several Lock calls.
    // The event is still posted for each Lock.
    if (!m_lockers.contains(user)) m_lockers.append(user);
    if (GetSynchObject(true)) {
        TEvent event(TScriptEvent::OnLock);
        event.m_itemId = m_id;
        event.m_userId = user;
        PostEvent(event);
    }
    return true;
}

void C_TItem::Unlock(quint64 user)
{
    m_lockers.removeAll(user);
}

void C_TItem::UnlockAll()
{
    m_lockers.clear();
}

void C_TItem::ForceOwner(quint64) {}

// ---- identity

bool C_TItem::SetType(quint8 type)
{
    TASSERT_GUI_THREAD();
    // Type 0 means not set yet. The type can be set once, and setting the same value again
    // succeeds, so a repeated record does no harm.
    if (m_type == 0 || m_type == type) {
        m_type = type;
        return true;
    }
    TLOG_ERROR(GetDescription() + QStringLiteral(" type already set - cannot set it to ") + QString::number(type));
    return false;
}

bool C_TItem::SetID(quint32 id)
{
    TASSERT_GUI_THREAD();
    m_id = id;
    return true;
}

bool C_TItem::SetClass(const QString& className)
{
    TASSERT_GUI_THREAD();
    // An empty class counts as nothing to set and succeeds, so it cannot erase a class already
    // there. SetName follows the same rule.
    if (className.isEmpty()) return true;
    if (m_className.isEmpty() || m_className == className) {
        m_className = className;
        return true;
    }
    TLOG_ERROR(GetDescription() + QStringLiteral(" class already set - cannot set it to ") + className);
    return false;
}

bool C_TItem::SetName(const QString& name)
{
    TASSERT_GUI_THREAD();
    if (name.isEmpty()) return true;
    if (m_name.isEmpty() || m_name == name) {
        m_name = name;
        return true;
    }
    TLOG_ERROR(GetDescription() + QStringLiteral(" name already set - cannot set it to ") + name);
    return false;
}

// ---- zone, parent, flags

bool C_TItem::SetZone(quint8 zone)
{
    TASSERT_GUI_THREAD();
    // Local items keep their zone, yet the call reports success, so callers need not treat them
    // apart.
    if (IsLocalID(m_id)) return true;
    if (!CanWrite()) return false;
    // Depth first, members before children, by a loop rather than recursion: the chains of
    // children come from peers' records and may be of any length.
    QList<C_TItem*> pending{this};
    while (!pending.isEmpty()) {
        C_TItem* item = pending.takeLast();
        // An item already in the zone is passed over with everything below it. This also ends the
        // walk when the children form a loop, because a visited item has the new zone by then.
        if (IsLocalID(item->m_id) || !item->CanWrite() || item->m_zone == zone) continue;
        item->m_modified = true;
        item->m_zone = zone;
        // takeLast() picks from the end, so both lists are pushed backwards. With members 1, 2 and
        // children 8, 9 the list becomes 9, 8, 2, 1, and the items are taken as 1, 2, 8, 9.
        for (auto id = item->m_children.crbegin(); id != item->m_children.crend(); ++id)
            if (C_TItem* child = item->FetchItem(*id)) pending.append(child);
        for (auto member = item->m_members.cend(); member != item->m_members.cbegin();) pending.append(*--member);
    }
    return true;
}

void C_TItem::SetChildrenZone(quint8 zone)
{
    // Works on a copy, so a change to m_children during the calls cannot upset the loop.
    const QList<quint32> children = m_children;
    for (quint32 id : children)
        if (C_TItem* child = FetchItem(id)) child->SetZone(zone);
}

bool C_TItem::SetParentID(quint32 id)
{
    TASSERT_GUI_THREAD();
    if (id == m_id || !CanWrite()) return false;
    const quint32 old = m_parentID;
    m_parentID = id;
    // The same parent again is normally no change. It goes on when the scene object has no parent
    // object, so that an object built before its parent's can still be attached.
    if (id == old && (!m_sceneObject || m_sceneObject->GetParentObject())) return true;
    m_modified = true;
    OnParentChanged(old, false);
    return true;
}

// Bits beyond the stored words read as off. Bit 70 lies in word 1 at position 6, so with one word
// stored the size test ends the expression before at() is reached.
bool C_TItem::GetFlag(quint16 bit) const
{
    const int word = bit / 64;
    return word < m_flagWords.size() && (m_flagWords.at(word) >> (bit % 64)) & 1u;
}

bool C_TItem::SetFlag(quint16 bit, bool on)
{
    TASSERT_GUI_THREAD();
    if (!CanWrite()) return false;
    if (GetFlag(bit) == on) return true;
    m_flagsChanged = true;
    m_modified = true;
    const int word = bit / 64;
    while (m_flagWords.size() <= word) m_flagWords.append(0);
    const quint64 mask = quint64(1) << (bit % 64);
    m_flagWords[word] = on ? (m_flagWords.at(word) | mask) : (m_flagWords.at(word) & ~mask);
    // Members follow this flag alone, and AddMember passes it to those that join later. A member
    // that refuses the write keeps its old value, since the result is not looked at.
    if (bit == FLAG_KEEP_OWNERSHIP)
        for (C_TItem* member : qAsConst(m_members)) member->SetFlag(FLAG_KEEP_OWNERSHIP, on);
    ApplyFlagsToSceneObject();
    return true;
}

// Ids outside the global range are writable, and so is an item owned by the local user. Another
// user's item is refused: 3355443 owned by someone else gives false, while 1024 stays writable
// whoever owns it.
bool C_TItem::CanWrite() const
{
    if (!IsGlobalID(m_id)) return true;
    if (C_TSynchCommonManager::GetLocalUserID() == m_owner) return true;
    // An item with owner 0 can still be written as long as no package is started; once one runs,
    // it needs the local user as owner.
    if ((IsPackageStarted() || m_owner != 0) && m_id > ItemReferencer) return false;
    return true;
}

bool C_TItem::IsModified() const
{
    return m_modified && !IsLocalID(m_id);
}

void C_TItem::SetModified(bool on)
{
    TASSERT_GUI_THREAD();
    m_modified = on;
    // Clearing the mark also clears the member and flag marks, but not m_changedPropertyIDs.
    // Setting it leaves all three as they are.
    if (!on) {
        m_allMembersChanged = false;
        m_flagsChanged = false;
    }
}

// ---- members and children

I_TSynchItem* C_TItem::GetMemberOf() const
{
    return m_memberOf;
}

// Lists a member directly before its own members, in id order at each level. If 5 holds 7 and 6
// stands beside 5, the result is 5, 7, 6.
QList<I_TSynchItem*> C_TItem::GetAllMembers() const
{
    QList<I_TSynchItem*> all;
    for (C_TItem* member : m_members) {
        all.append(member);
        all += member->GetAllMembers();
    }
    return all;
}

QList<I_TItem*> C_TItem::GetMembers() const
{
    QList<I_TItem*> members;
    for (C_TItem* member : m_members) members.append(member);
    return members;
}

C_TItem* C_TItem::GetMemberByName(const QString& name) const
{
    const auto it = m_memberNames.constFind(name);
    // The name leads to an id and the id to the member, so a name whose member has left gives null
    // rather than a stale pointer.
    return it == m_memberNames.cend() ? nullptr : GetMember(it.value());
}

bool C_TItem::SetMemberOf(I_TSynchItem* container)
{
    TASSERT_GUI_THREAD();
    if (!CanWrite()) return false;
    C_TItem* item = dynamic_cast<C_TItem*>(container);
    if (container && !item) return false;
    // A container that is the item or one of its members, near or far, would close a loop.
    if (item && item->IsOnMemberChain(this)) {
        TLOG_ERROR(QStringLiteral("C_TItem::SetMemberOf() > item ") + QString::number(m_id) +
                   QStringLiteral(" cannot be a member of ") + QString::number(item->GetID()) +
                   QStringLiteral(": it holds it"));
        return false;
    }
    if (item) {
        SetZone(item->GetZone());
        if (!item->CanWrite()) return false;
    }
    // The old container must let go first, or two containers would hold the item and both would
    // delete it.
    if (m_memberOf) m_memberOf->RemoveMember(this);
    m_memberOf = item;
    return true;
}

bool C_TItem::IsOnMemberChain(const C_TItem* item) const
{
    QSet<const C_TItem*> met;
    for (const C_TItem* c = this; c && !met.contains(c); c = c->m_memberOf) {
        if (c == item) return true;
        met.insert(c);
    }
    return false;
}

bool C_TItem::AddMember(I_TSynchItem* item)
{
    C_TItem* member = dynamic_cast<C_TItem*>(item);
    if (!member) return false;
    if (!CanWrite() && IsGlobalID(member->GetID())) return false;
    if (m_members.contains(member->GetID())) return false;
    // An item cannot hold itself or one of its containers: the members would own each other.
    if (IsOnMemberChain(member)) return false;
    if (!member->SetMemberOf(this)) return false;
    // From here on this item deletes the member, so the manager has to give up its ownership
    // before the member is stored.
    if (m_manager) m_manager->RemoveItemOwnership(member->GetID());
    m_members.insert(member->GetID(), member);
    if (!member->GetName().isEmpty()) {
        if (m_memberNames.contains(member->GetName()))
            TLOG_WARNING(QStringLiteral("C_TItem::AddMember() > ") + GetDescription()
                         + QStringLiteral(" already has a member name ") + member->GetName());
        // With two members of the same name the later one is found by name; the earlier one can
        // still be reached by id.
        m_memberNames.insert(member->GetName(), member->GetID());
    }
    if (GetFlag(FLAG_KEEP_OWNERSHIP)) member->SetFlag(FLAG_KEEP_OWNERSHIP, true);
    m_modified = true;
    m_allMembersChanged = true;
    return true;
}

bool C_TItem::RemoveMember(I_TSynchItem* item)
{
    m_modified = true;
    m_allMembersChanged = true;
    // Takes the pointer out of the map without deleting it, so the caller becomes responsible for
    // the item.
    return item && m_members.remove(item->GetID()) > 0;
}

void C_TItem::AddChild(quint32 id)
{
    if (!m_children.contains(id)) m_children.append(id);
}

// ---- scene membership and saving

bool C_TItem::IsOutOfScene() const
{
    // Upwards along the parent ids; an item met twice means a cycle, which is out of scene.
    QSet<quint32> path;
    const C_TItem* item = this;
    for (;;) {
        // Ids up to 1024 count as part of the scene and end the walk. An item with parent 50 is
        // therefore in the scene if 50 is known.
        if (item->m_id <= ItemReferencer) return false;
        if (item->m_parentID == ItemHiddenParent) return true;
        if (!KnowsItem(item->m_parentID)) return true;
        const C_TItem* parent = FetchItem(item->m_parentID);
        // A known id without an item object gives the benefit of the doubt: the item counts as in
        // the scene. An unknown id, just above, puts it outside.
        if (!parent) return false;
        path.insert(item->m_id);
        if (parent == this || path.contains(parent->m_id)) return true;
        item = parent;
    }
}

bool C_TItem::ShouldSave() const
{
    // A member is not saved on its own, because its container holds it.
    if (GetFlag(FLAG_NOT_SAVEABLE) || IsOutOfScene() || m_memberOf) return false;
    // Without a class an item needs the type property, unless it is a spline or a stabiline.
    if (m_className.isEmpty() && !FindProperty(I_TProperty::PROPERTY_TYPE) && m_type != TypeSpline
        && m_type != TypeStabiline)
        return false;
    if (m_discarded || IsLocalID(m_id)) return false;
    return true;
}

void C_TItem::OnParentChanged(quint32 oldParent, bool attachFlag)
{
    // The old parent is left before the new one is joined, so scripts get OnChildRemove ahead of
    // OnChildAdd. An old parent that no longer exists gets no event.
    if (oldParent != 0 && oldParent != m_parentID) {
        if (C_TItem* old = FetchItem(oldParent)) {
            old->RemoveChild(m_id);
            TEvent event(TScriptEvent::OnChildRemove);
            event.m_itemId = oldParent;
            event.m_value = qint32(m_id);
            PostEvent(event);
        }
    }
    // An unknown new parent ends the work here: no OnChildAdd is posted and the scene object stays
    // where it was.
    if (!KnowsItem(m_parentID)) return;
    C_TItem* parent = FetchItem(m_parentID);
    if (parent) parent->AddChild(m_id);
    C_TSceneObject* parentObject = parent ? parent->GetSceneObject() : nullptr;
    TEvent event(TScriptEvent::OnChildAdd);
    event.m_itemId = m_parentID;
    event.m_value = qint32(m_id);
    PostEvent(event);
    if (!m_sceneObject) return;
    if (parentObject && IsOwnSceneDescendant(parentObject)) {
        TLOG_WARNING(QStringLiteral("C_TItem::OnParentChanged() > item ") + QString::number(m_id)
                     + QStringLiteral(" not attached under item ") + QString::number(m_parentID)
                     + QStringLiteral(": its scene object is the item's own or below it"));
    } else {
        // A null parentObject is passed on too, which takes the object out from under its former
        // parent when the new one has no scene object yet.
        m_sceneObject->SetParentObject(parentObject, attachFlag);
    }
    // Moving under 99 hides the object. Moving from 99 to another parent, such as 50, shows it
    // again unless FLAG_HIDE is set.
    if (m_parentID == ItemHiddenParent)
        m_sceneObject->SetVisible(false);
    else if (oldParent == ItemHiddenParent)
        m_sceneObject->SetVisible(!GetFlag(FLAG_HIDE));
}

// ---- copies, resources, discarding

C_TItem* C_TItem::Clone(C_TItemManager* manager) const
{
    C_TItem* copy = new C_TItem(manager, m_id);
    copy->m_zone = m_zone;
    copy->m_parentID = m_parentID;
    copy->m_type = m_type;
    copy->m_className = m_className;
    copy->m_name = m_name;
    copy->m_owner = m_owner;
    copy->m_flagWords = m_flagWords;
    copy->m_children = m_children;
    copy->m_lockers = m_lockers;
    for (C_TProperty* p : m_localProperties) copy->m_localProperties.insert(p->GetID(), p->CloneFor(copy));
    for (C_TProperty* p : m_globalProperties) copy->m_globalProperties.insert(p->GetID(), p->CloneFor(copy));
    for (C_TItem* member : m_members) {
        C_TItem* memberCopy = member->Clone(manager);
        // The back pointer is set directly; SetMemberOf would check write access and could refuse.
        memberCopy->m_memberOf = copy;
        copy->m_members.insert(memberCopy->GetID(), memberCopy);
        if (!memberCopy->GetName().isEmpty()) copy->m_memberNames.insert(memberCopy->GetName(), memberCopy->GetID());
    }
    return copy;
}

QList<C_TResource*> C_TItem::GetUsedResources() const
{
    QList<C_TResource*> used;
    C_TResourceManager* resources = Resources();
    if (!resources) return used;
    auto add = [&](const C_TItem* item) {
        const C_TProperty* values = item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
        // The resource property can also hold text, so anything but integers is skipped instead of
        // being read as ids.
        if (values && values->GetType() == I_TProperty::TLong) {
            for (int i = 0; i < values->GetSize(); ++i) {
                qint32 id = 0;
                values->GetLong(i, id);
                C_TResource* r = resources->GetResource(quint32(id));
                if (r && !used.contains(r)) used.append(r);
            }
        }
        // Only the first element names the highlight image, whereas the loop above takes every
        // element of the resource property.
        const C_TProperty* highlight = item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE);
        qint32 id = 0;
        if (highlight && highlight->GetType() == I_TProperty::TLong && highlight->GetSize() > 0
            && highlight->GetLong(0, id)) {
            C_TResource* r = resources->GetResource(quint32(id));
            if (r && !used.contains(r)) used.append(r);
        }
    };
    add(this);
    for (I_TSynchItem* member : GetAllMembers())
        if (const C_TItem* m = dynamic_cast<const C_TItem*>(member)) add(m);
    return used;
}

void C_TItem::MarkDiscarded()
{
    // A loop rather than recursion: the chains of children come from peers' records.
    QList<C_TItem*> pending{this};
    while (!pending.isEmpty()) {
        C_TItem* item = pending.takeLast();
        // The mark also serves as the visited test, so a loop of children ends. A discarded item
        // is not saved, and its destructor keeps the resource.
        if (item->m_discarded) continue;
        item->m_discarded = true;
        for (auto id = item->m_children.crbegin(); id != item->m_children.crend(); ++id)
            if (C_TItem* child = item->FetchItem(*id)) pending.append(child);
    }
}

// ---- script object and click callback

void C_TItem::SetSynchObject(C_OLKSynchObject* object)
{
    m_synchObject = object;
    // Null detaches the current object, but it stays in m_boundObjects and is still deleted with
    // the item.
    if (object && !m_boundObjects.contains(object)) m_boundObjects.append(object);
}

C_OLKSynchObject* C_TItem::GetSynchObject(bool create)
{
    // The chunk's constructor attaches the object it makes, even when a later line of the
    // chunk fails: the attached one is the answer.
    if (!m_synchObject && create) C_OLKSynchObject::CreateSynchObject(this);
    return m_synchObject;
}

void C_TItem::DeleteSynchObject()
{
    // The members are emptied before the first delete, so code that runs during a deletion and
    // comes back to this item finds no object about to go.
    const QList<C_OLKSynchObject*> objects = m_boundObjects;
    m_boundObjects.clear();
    m_synchObject = nullptr;
    for (C_OLKSynchObject* object : objects) delete object;
}

bool C_TItem::CallClickCallback()
{
    // No callback set counts as success. With a name set, the result is false if the package or
    // its script bridge is absent, and otherwise what the bridge returns.
    if (m_clickCallback.isEmpty()) return true;
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    I_TScriptBridge* bridge = package ? package->GetScriptBridge() : nullptr;
    return bridge && bridge->CallPropertyEvent(m_clickCallback, m_id);
}
