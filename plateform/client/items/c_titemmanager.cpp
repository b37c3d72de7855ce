/*
 * Holds the client's items by id and runs their life: lookup, creation, publication, a checking
 * pass, deletion, properties, text dump and copying. CreateItem adds an item and queues its id;
 * ProcessPendingItems publishes the queue, optionally checks the items, sending changes and
 * dropping those without a scene object, and then lets the base class finish. DeleteItem walks an
 * item's children and removes them one by one, and OnRemoveItem cleans up scene object, resources,
 * conversion and history. InitSystemItems builds the fixed items and the undo history, and is
 * needed again after Reset. A manager marked m_isCopy skips scene, network and GUI thread checks.
 */
#include "c_titemmanager.h"

#include "c_tcalltrace.h"
#include "tconnectionstatus.h"
#include "c_tclientsynchitem.h"
#include "c_tdropfile.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "i_tnetworkserver.h"
#include "i_tpackagemanager.h"
#include "i_tsequencerclient.h"
#include "i_tsystemitems.h"
#include "i_tserversmanager.h"
#include "s_taskupdateitem.h"
#include "tchannels.h"
#include "tevent.h"
#include "tguithread.h"
#include "tlog.h"
#include "tscripteventtypes.h"

#include <QSet>
#include <QSize>

#include <atomic>
#include <vector>

namespace {

// The seam of the tests that leave the package manager's item out; null in the program.
std::atomic<I_TSystemItems*> g_systemItems{nullptr};

// Channel 0's status, and the controller's session status, while the session is in the table.

bool ItemManagerPackageStarted()
{
    // Without a package manager or a current package the answer is false, and CheckItem then sends
    // no updates.
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package && package->IsStarted();
}

bool ItemManagerUnplugged()
{
    C_TMain* main = C_TMain::Get();
    return main && main->IsUnpluggedMode();
}

bool ItemManagerLogicalInTable()
{
    I_TServersManager* servers = I_TServersManager::Get();
    I_TNetworkServer* network = servers ? servers->GetNetwork(TChannel::kLogical) : nullptr;
    return network && network->GetStatusValue() == TConnectionStatus::kInTable;
}

// The first properties of the scenes and of the hidden parent.
void ItemManagerSceneProperties(C_TItemManager& manager, quint32 id)
{
    // The last two arguments make the properties local and set their elements without
    // notification. The explicit list types matter: they choose the overload, and with it the type
    // of the property.
    manager.AddItemProperty(id, I_TProperty::PROPERTY_SCENE_VISIBLE, QList<bool>{false}, true, false);
    manager.AddItemProperty(id, I_TProperty::PROPERTY_SCENE_INTERACTIVE, QList<bool>{false}, true, false);
    manager.AddItemProperty(id, I_TProperty::PROPERTY_SCENE_FIXE, QList<bool>{false}, true, false);
    manager.AddItemProperty(id, I_TProperty::PROPERTY_POSITION_VALUE, QList<float>{0, 0, 1, 0, 1}, true, false);
    manager.AddItemProperty(id, I_TProperty::PROPERTY_SIZE_VALUE, QList<float>{65535, 65535}, true, false);
}

const QString kItemManagerCursorClass = QStringLiteral("Cursor");

}  // namespace

// Makes neither items nor history; both come with InitSystemItems.
C_TItemManager::C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops)
    : m_resources(resources)
    , m_drops(drops)
{
}

C_TItemManager::~C_TItemManager()
{
    // The items are cleared while the history still exists, since OnRemoveItem reaches for
    // m_history when an item leaves.
    TTRACE(QStringLiteral("C_TItemManager::~C_TItemManager"));
    Clear();
    delete m_history;
    m_history = nullptr;
}

QByteArray C_TItemManager::GetSaveData(const C_TResourceManager*)
{
    TSTANDIN(QStringLiteral("C_TItemManager::GetSaveData"));
    return QByteArray();
}

// ---- lookups ----------------------------------------------------------------------------

C_TItem* C_TItemManager::Find(quint32 id) const
{
    // The main table is asked first, then the detached items, where for instance Clone puts the
    // members of items. A miss has no side effects here, unlike in GetTableItem.
    if (I_TSynchItem* item = m_items.value(id, nullptr)) return dynamic_cast<C_TItem*>(item);
    return dynamic_cast<C_TItem*>(m_detached.value(id, nullptr));
}

C_TItem* C_TItemManager::GetTableItem(quint32 id)
{
    // A lookup with side effects: a miss on an id other than 0 is logged and reserves the id. Code
    // that expects a miss, such as the publication of queued ids, uses Find instead.
    if (C_TItem* item = Find(id)) return item;
    // 0 is no item (a parent id of 0, no link target): asking for it is no miss.
    if (id == 0) return nullptr;
    TLOG_WARNING(QStringLiteral("C_TItemManager::GetItem() > item doesn't exists, itemID=") + QString::number(id));
    // No later new item may take a number that others already speak of.
    ReserveID(id);
    return nullptr;
}

C_TItem* C_TItemManager::GetItem(qint32 id)
{
    // The cast brings back ids above 2147483647, which signed callers such as the undo code pass
    // as negative numbers.
    return GetTableItem(quint32(id));
}

C_TResourceManager* C_TItemManager::GetResourceManager() const
{
    // A copy hides its resource manager so that code asking through here cannot change the
    // resources from a save. InitSystemItems tests the field itself and so still works on a copy.
    return m_isCopy ? nullptr : m_resources;
}

C_TDropfile* C_TItemManager::GetDropfile() const
{
    if (m_isCopy) return nullptr;
    C_TMain* main = C_TMain::Get();
    // The controller clears its pointer when it deletes the drop object.
    if (main && !main->GetDropManager()) return nullptr;
    return m_drops;
}

// ---- the base's slots -------------------------------------------------------------------

I_TSerialize* C_TItemManager::Clone() const
{
    // A copy of the manager needs a resource manager, so the base's form without one is refused;
    // use Clone(resources).
    TLOG_ERROR(QStringLiteral("C_TItemManager::Clone() is not allowed without a resource manager"));
    return nullptr;
}

I_TSynchItem* C_TItemManager::NewItem()
{
    // The new item has id 0, which AddItem refuses: it must get its id before it is added.
    return new C_TItem(this, 0);
}

bool C_TItemManager::AddItem(I_TSynchItem* item)
{
    // AddItem takes the item over even on failure: a refused one is deleted, and the caller must
    // not touch it again.
    if (item && item->GetID() == 0) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::AddItem() > item without id refused"));
        DeleteRefused(item);
        return false;
    }
    return C_TSynchCommonManager::AddItem(item);
}

void C_TItemManager::DeleteRefused(I_TSynchItem* item)
{
    // Every item this manager holds or makes is one of its own kind.
    if (auto* own = static_cast<C_TItem*>(item)) own->MarkDiscarded();
    // The mark is set before the delete because removal code reads it: RemoveItem passes it from
    // parent to child, and OnRemoveItem keeps the resources of a discarded item.
    delete item;
}

void C_TItemManager::OnNewItem(I_TSynchItem* added)
{
    C_TItem* top = dynamic_cast<C_TItem*>(added);
    if (!top || m_isCopy) return;
    // The item, then its members at every depth, without recursion.
    QList<C_TItem*> todo{top};
    // The list grows while it is walked, so the size is read again at each turn and elements are
    // reached by index. Members of members are appended behind those already waiting.
    for (int i = 0; i < todo.size(); ++i) {
        C_TItem* item = todo.at(i);
        item->CreateSceneObject(true, false);
        if (!item->GetClass().isEmpty()) item->GetSynchObject(true);
        for (I_TItem* member : item->GetMembers())
            if (C_TItem* m = dynamic_cast<C_TItem*>(member)) todo.append(m);
    }
}

bool C_TItemManager::RemoveItem(quint32 id)
{
    if (C_TItem* item = GetTableItem(id)) {
        // The comparison guards against an item that names itself as its parent. The discarded
        // mark is handed down before the base removes the item, so that OnRemoveItem can still see
        // it.
        if (C_TItem* parent = Find(item->GetParentID()); parent && parent != item) {
            if (parent->IsDiscarded()) item->MarkDiscarded();
            parent->RemoveChild(id);
        }
    }
    return C_TSynchCommonManager::RemoveItem(id);
}

void C_TItemManager::RemoveItemOwnership(quint32 id)
{
    C_TSynchCommonManager::RemoveItemOwnership(id);
    // An item that has left the manager must not be published from the queue later.
    m_publish.removeAll(id);
}

void C_TItemManager::OnRemoveItem(I_TSynchItem* removed)
{
    C_TItem* item = dynamic_cast<C_TItem*>(removed);
    if (!item) return;
    if (!m_isCopy) {
        // Its object fades out and its scene deletes it.
        if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->RemoveSceneObject(item);
        C_TResourceManager* resources = GetResourceManager();
        const quint8 type = item->GetType();
        // Only sprite types give up resources, and only when the item was not discarded. Of the
        // resources they use, local images and image streams are deleted; the others stay for
        // whoever else needs them.
        if (resources && !item->IsDiscarded() && (type == C_TItem::TypeSprite || type == C_TItem::TypeSpriteStream2)) {
            for (C_TResource* resource : item->GetUsedResources()) {
                const quint32 resourceId = resource->GetID();
                // A second run finds the resource gone and deletes nothing.
                if (resources->IsLocalImage(resourceId) || resource->GetType() == C_TResource::TImageStream)
                    resources->DeleteResource(resourceId);
            }
        }
    }
    // GetDropfile gives null for a copy and once the drop object is gone, so the conversion is
    // cancelled only where there is one to ask.
    if (C_TDropfile* drops = GetDropfile()) drops->CancelConversion(item->GetID());
    if (m_history) m_history->ForgetItem(item->GetID());
}

// Empties the manager for a new start. The history stays null until InitSystemItems runs again.
bool C_TItemManager::Reset()
{
    TTRACE(QStringLiteral("C_TItemManager::Reset"));
    Clear();
    m_systemItemsReady = false;
    delete m_history;
    m_history = nullptr;
    // The counters start over, so the lists below must be emptied as well: an old id left in
    // m_deleting would make DeleteItem ignore a new item with the same number.
    m_userCounter = 0;
    m_localCounter = 0;
    // The ids of the items just freed would only publish nothing.
    m_publish.clear();
    m_invalid.clear();
    m_deleting.clear();
    return true;
}

// ---- system items -----------------------------------------------------------------------

void C_TItemManager::SetSystemItems(I_TSystemItems* items)
{
    // The release store pairs with the acquire load in InitSystemItems, so that a thread which
    // sees the pointer also sees the object behind it set up. The object is not owned here.
    g_systemItems.store(items, std::memory_order_release);
}

C_TItem* C_TItemManager::PutSystemItem(quint32 id, quint32 parentId)
{
    // Replaced, not freed at once: whoever still points to the old one sees it until the
    // pending items are deleted.
    if (m_items.contains(id)) C_TSynchCommonManager::RemoveItem(id);
    // Goes straight into the table, not through AddItem. A parentId of 0 leaves the parent as the
    // new item has it.
    C_TItem* item = new C_TItem(this, id);
    m_items.insert(id, item);
    if (parentId) item->SetParentID(parentId);
    return item;
}

bool C_TItemManager::InitSystemItems()
{
    if (!m_isCopy) TASSERT_GUI_THREAD();  // a copy belongs to its save worker
    TTRACE(QStringLiteral("C_TItemManager::InitSystemItems"));
    // A new history each time: the old one holds copies made from items that are about to be
    // replaced.
    delete m_history;
    m_history = new C_TItemHistory(this);

    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    // A missing prerequisite is logged and still returns true, but m_systemItemsReady is not set
    // on these paths. That field, not the result, tells whether the items were built.
    if (!I_TPackageManager::Get()) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::InitSystemItems() > package manager ptr null"));
        return true;
    }
    if (!m_resources) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::InitSystemItems() > resource manager ptr null"));
        return true;
    }
    if (!view) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::InitSystemItems() > renderer view ptr null"));
        return true;
    }

    // The root comes first because the renderer items below name it as their parent.
    PutSystemItem(C_TItem::ItemRootID, 0);
    // The package refuses to start without its item; a test may leave it out to see that.
    I_TSystemItems* seam = g_systemItems.load(std::memory_order_acquire);
    if (!seam || seam->MakesPackageItem()) PutSystemItem(kPackageManagerItem, 0);

    if (auto* servers = I_TServersManager::Get()) servers->CreateSessionItems();

    PutSystemItem(kRendererViewItem, C_TItem::ItemRootID);
    int width = 0, height = 0;
    view->GetSize(width, height);
    AddItemProperty(kRendererViewItem, I_TProperty::PROPERTY_RENDERERVIEW_SIZE, QList<qint32>{width, height},
                    true, false);
    AddItemProperty(kRendererViewItem, I_TProperty::PROPERTY_RENDERERVIEW_FULLSCREEN, QList<bool>{false}, true, false);
    AddItemProperty(kRendererViewItem, I_TProperty::PROPERTY_RENDERERVIEW_SHOWCURSOR, QList<bool>{true}, true, false);

    PutSystemItem(kRendererSoundItem, C_TItem::ItemRootID);
    PutSystemItem(kRendererTouchItem, C_TItem::ItemRootID);

    // Both ends of the range are included. The scenes get no parent here.
    for (quint32 id = C_TItem::ItemSceneFirst; id <= C_TItem::ItemSceneLast; ++id) {
        PutSystemItem(id, 0);
        ItemManagerSceneProperties(*this, id);
    }
    // The hidden parent gets the same properties as a scene. It is where C_TItemHistory puts
    // deleted items, so it has to exist before a deletion is recorded.
    PutSystemItem(C_TItem::ItemHiddenParent, 0);
    ItemManagerSceneProperties(*this, C_TItem::ItemHiddenParent);

    // Runs without the check, so no item is judged or reported as changed during the set-up. The
    // manager is declared ready only afterwards.
    ProcessPendingItems(false);
    m_systemItemsReady = true;
    return true;
}

// ---- creation and publication -----------------------------------------------------------

C_TItem* C_TItemManager::CreateItem(quint32 parentId, bool local, quint32 id)
{
    if (!m_isCopy) TASSERT_GUI_THREAD();
    // A new item needs an existing parent: an unknown parent id, and 0 too, yields null.
    C_TItem* parent = GetTableItem(parentId);
    if (!parent) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::CreateItem() > parent doesn't exists, parentID=") +
                   QString::number(parentId));
        return nullptr;
    }
    // An id of 0 asks for a fresh number, from the local or the shared range; another id is taken
    // as it stands.
    if (id == 0) id = local ? NewLocalID() : NewItemID();
    C_TItem* item = new C_TItem(this, id);
    if (!AddItem(item)) return nullptr;  // the id is taken; AddItem deleted the new item
    // The local user takes the item before its parent and zone are set; PublishItem lets go of it
    // later unless the item keeps its owner.
    item->TryAcquire(GetLocalUserID());
    item->SetParentID(parentId);
    item->SetZone(parent->GetZone());
    // Only queued here. What the caller sets before the next ProcessPendingItems is already on the
    // item when it is announced.
    m_publish.append(id);
    return item;
}

quint8 C_TItemManager::PublishItem(quint32 id)
{
    if (!m_isCopy) TASSERT_GUI_THREAD();
    // Find, not GetTableItem: the item may have been deleted while its id waited, which is no
    // error. System and local ids that are not user defined are turned away as well.
    C_TItem* item = IsUserDefinedID(id) ? Find(id) : nullptr;
    if (!item) return 0;
    // Comes before the test for kept ownership, so an item in a private zone is released even when
    // it carries the flag to keep its owner.
    if (item->GetFlag(C_TItem::FLAG_PRIVATE_ZONE)) item->Release();
    const quint8 type = item->GetType();
    const bool keepsOwner = item->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP) || type == C_TItem::TypeSpline
                            || type == C_TItem::TypeStabiline || type == C_TItem::TypeLinkline;
    // In unplugged mode the local user stays the owner.
    if (!keepsOwner && !ItemManagerUnplugged()) item->Release();
    C_TMain* main = C_TMain::Get();
    if (!m_isCopy && main && main->GetSessionStatus() == TConnectionStatus::kInTable) {
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAddItem(item, false);
        // The add request already carries the current state. Clearing the mark stops CheckItem
        // from sending the same state again as an update; without a session the mark stays.
        item->SetModified(false);
    }
    // The result tells whether the scene object was made, not whether the item was sent.
    return item->CreateSceneObject(false, false) ? 1 : 0;
}

// Works in order of creation. Each id leaves the queue before its item is published, so ids queued
// meanwhile are handled in the same run and none is taken twice.
void C_TItemManager::PublishPendingItems()
{
    while (!m_publish.isEmpty()) PublishItem(m_publish.takeFirst());
}

void C_TItemManager::ProcessPendingItems(bool check)
{
    if (!m_isCopy) TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TItemManager::ProcessPendingItems(%1)").arg(C_TCallTrace::Bool(check)));
    // Publishing comes before the check: a new item then goes out as an addition and loses its
    // modified mark, where the check would otherwise send an update for an item not yet announced.
    PublishPendingItems();
    if (check) RemoveInvalidItems();
    C_TSynchCommonManager::ProcessPendingItems(check);
}

// ---- the checking pass ------------------------------------------------------------------

void C_TItemManager::RemoveInvalidItems()
{
    // Checking only collects ids; the removals follow once both tables have been walked, so an
    // item found invalid can still be looked up during the pass.
    m_invalid.clear();
    // An OnDelete handler may create or delete items while the pass runs: the pass walks
    // the ids it started with and looks each one up again.
    const QList<quint32> live = m_items.keys();
    for (quint32 id : live)
        if (I_TSynchItem* item = m_items.value(id, nullptr)) CheckItem(dynamic_cast<C_TItem*>(item));
    const QList<quint32> detached = m_detached.keys();
    for (quint32 id : detached)
        if (I_TSynchItem* item = m_detached.value(id, nullptr)) CheckItem(dynamic_cast<C_TItem*>(item));
    // A copy, because a removal may run code that changes m_invalid while this loop is under way.
    const QList<quint32> invalid = m_invalid;
    for (quint32 id : invalid)
        if (ItemExists(id)) RemoveItem(id);  // a handler may have taken it already
}

void C_TItemManager::CheckItem(C_TItem* item)
{
    if (!item) return;
    const quint32 id = item->GetID();
    if (m_isCopy) {
        // A copy makes no scene objects and sends nothing: only the marks are settled.
        item->SetModified(false);
        return;
    }
    // Local items are not sent, so their branch ends before the update message.
    if (C_TItem::IsLocalID(id)) {
        // Type 0 needs no scene object. For other types a missing object is created here, and the
        // item is invalid only when that fails.
        if (item->GetType() != 0 && !item->GetSceneObject() && !item->CreateSceneObject(true, false)) {
            TLOG1(QStringLiteral("Removing invalid local item (no scene object created) ") + QString::number(id));
            DispatchOnDelete(id);
            m_invalid.append(id);
            // The script may have removed it.
            if (Find(id) != item) return;
        }
        // The object may exist without being ready; it is then left for a later pass.
        if (item->IsSceneObjectReady()) item->UpdateSceneObject();
        return;
    }
    // Ids up to ItemReferencer are left alone: no scene object, no update and no removal by this
    // pass.
    if (id <= C_TItem::ItemReferencer) return;

    // Unlike a local item, an invalid one here raises no OnDelete event; it is only put on the
    // list.
    if (item->GetType() != 0 && !item->GetSceneObject() && !item->CreateSceneObject(true, false)) {
        TLOG1(QStringLiteral("Removing invalid global item (no scene object created) ") + QString::number(id));
        m_invalid.append(id);
    }
    if (item->IsModified()) {
        // Changes go out only for user-defined items and while the package is started.
        if (IsUserDefinedID(id) && ItemManagerPackageStarted()) {
            I_TServersManager* servers = I_TServersManager::Get();
            if (I_TSequencerClient* sender = servers ? servers->GetSequencerClient(TChannel::kLogical) : nullptr) {
                S_TAskUpdateItem message;
                message.m_itemID = id;
                message.m_buff = item->SerializeChangeRecord();
                sender->TSendMessage(&message);
            }
        }
        // Cleared even if nothing could be sent, so a change made before the package starts does
        // not go out in a later pass.
        item->SetModified(false);
    }
    if (item->IsSceneObjectReady()) item->UpdateSceneObject();
    // State 0 needs no refresh; another value is looked at again in each pass.
    if (item->GetResourceState() != 0) item->RefreshResourceState();
}

// ---- deletion ---------------------------------------------------------------------------

void C_TItemManager::DispatchOnDelete(quint32 id)
{
    C_TMain* main = C_TMain::Get();
    C_TEventManager* events = main ? main->GetEventManager() : nullptr;
    if (!events) return;
    TEvent event(TScriptEvent::OnDelete);
    event.m_itemId = id;
    // Dispatched, where the history posts its events: handlers may act before this returns, so
    // callers look the item up again afterwards.
    events->DispatchEvent(event);
}

void C_TItemManager::FinishDelete(quint32 id)
{
    // A handler of an earlier OnDelete may have taken it already.
    if (!Find(id)) return;
    // DeleteItem has already marked the item it started from and removes that mark itself at the
    // end. Only a mark set here is taken back here.
    const bool nested = m_deleting.contains(id);
    m_deleting.insert(id);
    DispatchOnDelete(id);
    if (!nested) m_deleting.remove(id);
    // Or this one's handler.
    if (!Find(id)) return;
    // The local removal comes first, then the request to the others. The request is left out for a
    // copy, for an id that is not user defined and while the logical channel is not in the table.
    RemoveItem(id);
    if (IsUserDefinedID(id) && !m_isCopy && ItemManagerLogicalInTable())
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskRemoveItem(id, false);
}

bool C_TItemManager::DeleteItem(quint32 id)
{
    if (!m_isCopy) TASSERT_GUI_THREAD();
    // An OnDelete handler that deletes an item whose deletion is under way: it goes once.
    if (m_deleting.contains(id)) return true;
    // An id that is unknown counts as deleted: the result is true here too.
    C_TItem* root = GetTableItem(id);
    if (!root) return true;
    m_deleting.insert(id);
    // Children first, the last child first, as a walk with its own stack: a peer's chain of
    // thousands of items must not exhaust the call stack, and an id met once (a cycle of
    // parents) is not entered again.
    struct S_TDeleteStep
    {
        quint32 m_id;
        QList<quint32> m_children;
        int m_next;  // the next child to visit, from the last
    };
    // Example: 500 has the children 501 and 502, and 501 has the child 503. The walk finishes 502,
    // then 503, 501 and at last 500, so an item goes only after the children entered below it.
    QSet<quint32> met{id};
    std::vector<S_TDeleteStep> steps;
    // A snapshot: RemoveItem takes each removed child out of its parent, so the live list shrinks
    // during the walk.
    const QList<quint32> rootChildren = root->GetChildren();
    steps.push_back({id, rootChildren, int(rootChildren.size()) - 1});
    while (!steps.empty()) {
        // This reference is valid only until the stack changes. The ids needed afterwards are
        // therefore copied out before pop_back and push_back.
        S_TDeleteStep& step = steps.back();
        if (step.m_next < 0) {
            const quint32 done = step.m_id;
            steps.pop_back();
            FinishDelete(done);
            continue;
        }
        // Starts at the last child and counts down; -1 means that all were visited, and an item
        // without children starts there.
        const quint32 childId = step.m_children.at(step.m_next--);
        if (childId == C_TItem::ItemRootID || met.contains(childId)) continue;
        C_TItem* child = GetTableItem(childId);
        // A handler run for an earlier item may have deleted this child already.
        if (!child) continue;
        met.insert(childId);
        // A child of the cursor class outlives its parent, and its own children are not visited.
        // The item the deletion was asked for is not tested this way.
        if (child->GetClass() == kItemManagerCursorClass) continue;
        const QList<quint32> children = child->GetChildren();
        steps.push_back({childId, children, int(children.size()) - 1});
    }
    m_deleting.remove(id);
    return true;
}

// ---- property operations ----------------------------------------------------------------

C_TProperty* C_TItemManager::AddItemProperty(quint32 itemId, quint16 propertyId, qint32 type, quint32 count, bool local)
{
    // The basic form behind the list overloads. It refuses an unknown item and a count outside 1
    // to 65535, and returns null for both.
    C_TItem* item = GetTableItem(itemId);
    if (!item) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::AddItemProperty() > item doesn't exists, itemID=") +
                   QString::number(itemId));
        return nullptr;
    }
    if (count == 0) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::AddItemProperty() > property size null"));
        return nullptr;
    }
    if (count > 0xFFFF) {
        // A property counts its elements in 16 bits: a longer list would be cut.
        TLOG_ERROR(QStringLiteral("C_TItemManager::AddItemProperty() > property size too big, size=") +
                   QString::number(count));
        return nullptr;
    }
    // The cast loses nothing after the test above; without it a count of 65536 would become 0.
    return item->CreateProperty(propertyId, type, quint16(count), local);
}

namespace {
// The list forms of AddItemProperty: one property of the list's size, its elements set
// with or without notification.
template <class T, class Set>
C_TProperty* ItemManagerFillProperty(C_TProperty* property, const QList<T>& values, bool notify, Set set)
{
    // A null property, from a refused item or size, passes through untouched. The setters' last
    // argument means the opposite of notify, hence the negation.
    if (property)
        for (int i = 0; i < values.size(); ++i) (property->*set)(i, values.at(i), !notify);
    return property;
}
}  // namespace

C_TProperty* C_TItemManager::AddItemProperty(quint32 itemId, quint16 propertyId, const QStringList& values, bool local,
                                             bool notify)
{
    // The size comes from the list, so an empty list is refused as a size of 0. The same holds for
    // the three overloads below.
    return ItemManagerFillProperty(
        AddItemProperty(itemId, propertyId, I_TProperty::TString, quint32(values.size()), local), values, notify,
        &C_TProperty::SetString);
}

C_TProperty* C_TItemManager::AddItemProperty(quint32 itemId, quint16 propertyId, const QList<bool>& values, bool local,
                                             bool notify)
{
    return ItemManagerFillProperty(
        AddItemProperty(itemId, propertyId, I_TProperty::TBool, quint32(values.size()), local), values, notify,
        &C_TProperty::SetBool);
}

C_TProperty* C_TItemManager::AddItemProperty(quint32 itemId, quint16 propertyId, const QList<float>& values, bool local,
                                             bool notify)
{
    // Float values are held in a property of type TDouble.
    return ItemManagerFillProperty(
        AddItemProperty(itemId, propertyId, I_TProperty::TDouble, quint32(values.size()), local), values, notify,
        &C_TProperty::SetDouble);
}

C_TProperty* C_TItemManager::AddItemProperty(quint32 itemId, quint16 propertyId, const QList<qint32>& values, bool local,
                                             bool notify)
{
    return ItemManagerFillProperty(
        AddItemProperty(itemId, propertyId, I_TProperty::TLong, quint32(values.size()), local), values, notify,
        &C_TProperty::SetLong);
}

quint8 C_TItemManager::SetItemPropertyValue(quint32 itemId, quint16 propertyId, qint32 index, float value, bool notify)
{
    C_TItem* item = GetTableItem(itemId);
    if (!item) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::SetItemPropertyValue() > item doesn't exists, itemID=") +
                     QString::number(itemId));
        return 0;
    }
    // Only an existing property is changed: this does not create a missing one.
    C_TProperty* p = item->FindProperty(propertyId);
    if (!p) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::SetItemPropertyValue() > property doesn't exists, itemID=") +
                     QString::number(itemId) + QStringLiteral(" propID=") + QString::number(propertyId));
        return 0;
    }
    // The index is passed on unchecked; a refusal by the property comes back as 0.
    return p->SetDouble(index, value, !notify) ? 1 : 0;
}

quint8 C_TItemManager::SetItemPropertyValue(quint32 itemId, quint16 propertyId, qint32 index, quint32 value, bool notify)
{
    C_TItem* item = GetTableItem(itemId);
    if (!item) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::SetItemPropertyValue() > item doesn't exists, itemID=") +
                     QString::number(itemId));
        return 0;
    }
    C_TProperty* p = item->FindProperty(propertyId);
    if (!p) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::SetItemPropertyValue() > property doesn't exists, itemID=") +
                     QString::number(itemId) + QStringLiteral(" propID=") + QString::number(propertyId));
        return 0;
    }
    // The unsigned value goes into a signed property: 4294967295 is handed over as -1.
    return p->SetLong(index, qint32(value), !notify) ? 1 : 0;
}

quint8 C_TItemManager::RemoveItemProperty(quint32 itemId, quint16 propertyId)
{
    C_TItem* item = GetTableItem(itemId);
    if (!item) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::RemoveItemProperty() > item doesn't exists, itemID=") +
                     QString::number(itemId));
        return 0;
    }
    // Tested first so that a missing property is logged under its own message.
    if (!item->FindProperty(propertyId)) {
        TLOG_WARNING(QStringLiteral("C_TItemManager::RemoveItemProperty() > property name=ID#") + QString::number(propertyId)
                     + QStringLiteral(" doesn't exists for itemID=") + QString::number(itemId));
        return 0;
    }
    return item->DeleteProperty(propertyId) ? 1 : 0;
}

// ---- dump and copy ----------------------------------------------------------------------

void C_TItemManager::Dump(quint32 itemId, quint16 propertyId, QString& text)
{
    const QString end = QStringLiteral("\r\n");
    // An id of 0 means all, for the item and for the property alike. The text is appended to what
    // the caller already has.
    if (itemId != 0)
        text += QStringLiteral("DUMP item ID=") + QString::number(itemId)
                + (propertyId != 0 ? QStringLiteral(", property=") + QString::number(propertyId)
                                   : QStringLiteral(", all properties"));
    else
        text += propertyId != 0 ? QStringLiteral("DUMP All items, propertyID=") + QString::number(propertyId)
                                : QStringLiteral("DUMP All items, all properties");
    text += end + end + end;
    text += QString(37, QLatin1Char('*')) + QStringLiteral("   ITEMS DUMP    ") + QString(37, QLatin1Char('*')) + end;
    if (itemId != 0) {
        if (C_TItem* item = Find(itemId)) {
            item->Dump(text, propertyId);
            text += end;
        } else {
            // No line end: the footer follows at once, as in the resource dump.
            text += QStringLiteral("Item doesn't exists, item_id=") + QString::number(itemId);
        }
    } else {
        // The full dump lists the main table only, while the dump of a single id goes through Find
        // and also reaches detached items.
        for (I_TSynchItem* entry : qAsConst(m_items)) {
            if (C_TItem* item = dynamic_cast<C_TItem*>(entry)) {
                item->Dump(text, propertyId);
                text += end;
            }
        }
    }
    // 91 stars match the title line: 37, then 17 characters of text, then 37.
    text += QString(91, QLatin1Char('*')) + end;
}

C_TItemManager* C_TItemManager::Clone(C_TResourceManager* resources) const
{
    // The copy belongs to the caller and gets no drop object. Publish queue, counters and history
    // are not taken over.
    auto* copy = new C_TItemManager(resources, nullptr);
    // Set before the first item is cloned into the copy, so that code asking the manager meanwhile
    // already finds it marked.
    copy->m_isCopy = true;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const C_TItem* item = dynamic_cast<const C_TItem*>(it.value());
        if (!item) continue;
        C_TItem* twin = item->Clone(copy);
        if (!twin) continue;
        // Keeps the id and goes straight into the table: AddItem, with its refusals, is not
        // involved.
        copy->m_items.insert(it.key(), twin);
        // Lookups of member ids in the copy find the copied members.
        for (I_TSynchItem* member : twin->GetAllMembers()) copy->m_detached.insert(member->GetID(), member);
    }
    return copy;
}
