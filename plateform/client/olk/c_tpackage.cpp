/*
 * Runs one script package through its life on the GUI thread: unpacks its bundled files to disk,
 * starts its Lua bridge, and holds the session back until this client owns the items it needs.
 * Prepare sets the names the later steps build on, Load makes the bridge and extracts the files,
 * and Init hands the bridge the main script. InitGlobalRes creates the referencer item whose list
 * Start walks to request items, and AreItemForAllLocked is then polled until they are owned. Stop
 * empties the managers and shuts the bridge, and Unload deletes it. The item and resource managers
 * belong to C_TMain, so a missing one is tolerated or reported as failure.
 */
#include "c_tpackage.h"

#include "c_tcalltrace.h"
#include "c_tclientsynchitem.h"
#include "c_tclock.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tmessageboxes.h"
#include "c_tpathmanager.h"
#include "c_tproperty.h"
#include "c_trenderer2dqtsoft.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "i_resourcecontentprovider.h"
#include "i_tserversmanager.h"
#include "tfileutils.h"
#include "tguithread.h"
#include "tinstancecounters.h"
#include "tlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Created and deleted counts must use this same key, or the instance totals no longer match.
const QString kPackageBridgeCounter = QStringLiteral("C_TLUABridge");
const QString kPackageMainName = QStringLiteral("Main");
constexpr int kPackagePauseMs = 100;
// Acquisition requests are repeated after more than this.
constexpr qint64 kPackageAcquireRepeatMs = 1500;
constexpr int kPackageBoxTimeoutSeconds = 60;

// A blocking pause of the GUI thread: never a nested event loop, which would let an update
// step drive a package whose bridge has no state yet.
void PackagePause()
{
    C_TClock::SleepMs(kPackagePauseMs);
}

// File names are appended to the result with no separator, so the folder has to end with one.
QString PackageUserDataFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetUserDataFolder() : QString();
}

// The libraries and "Main" come from the developer's folder.
bool PackageDevCustomMode()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths && paths->IsDevCustomMode();
}

// Looked up on each use and never kept, because the manager belongs to C_TMain; callers handle
// null.
C_TItemManager* PackageItems()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetItemManager() : nullptr;
}

C_TResourceManager* PackageResources()
{
    C_TMain* main = C_TMain::Get();
    return main ? main->GetResourceManager() : nullptr;
}

// The folder goes before a fresh copy; one retry after a pause.
void PackageRemoveTarget(const QString& target, const QString& failure)
{
    // A folder that does not exist counts as removed, so a first extraction neither pauses nor
    // logs here.
    if (!QDir(target).exists()) return;
    if (DeleteDirectory(target, false)) return;
    PackagePause();
    if (!DeleteDirectory(target, false)) TLOG_ERROR(failure + target);
}

// A failed copy is tried once more into an emptied folder; the second result is ignored.
void PackageCopy(const QString& source, const QString& target, const QString& filter, bool keepFolder)
{
    // The filter lists file suffixes separated by commas; an empty filter is passed where a bundle
    // is wanted whole. keepFolder is used on the retry alone.
    if (CopyFilteredDirectory(source, target, filter)) return;
    DeleteDirectory(target, keepFolder);
    PackagePause();
    CopyFilteredDirectory(source, target, filter);
}

// A name that stays one folder below its parent.
bool PackageIsPlainFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

C_TPackage::C_TPackage(const QString& name)
    : m_name(name)
{
    // Without a path manager m_path stays empty, and ExtracLuaPackage then leaves the disk alone.
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) m_path = paths->GetPackageFolder(name);
}

C_TPackage::~C_TPackage()
{
    TTRACE(QStringLiteral("C_TPackage::~C_TPackage"));
    // Deleted without Unload (the manager's destructor): the bridge is still ours.
    DeleteBridge();
}

// Does nothing without a bridge, so Load, Unload and the destructor can each call it and a bridge
// is still counted as deleted once.
void C_TPackage::DeleteBridge()
{
    if (!m_bridge) return;
    C_TLUABridge* bridge = m_bridge;
    // The member is cleared before the delete, so code reached from the bridge's destructor gets
    // null from GetScriptBridge and not a half-destroyed object.
    m_bridge = nullptr;
    delete bridge;
    CountInstanceDeleted(kPackageBridgeCounter);
}

C_TRendererView2DM* C_TPackage::GetRenderer(int kind) const
{
    // Kind 0 is the one renderer that exists; other kinds yield null, which callers must expect.
    return kind == 0 ? C_TRendererView2DM::GetInstance() : nullptr;
}

// Has to run before Init, which appends m_scriptFileName to the folder. A package named "Main"
// gets "Main.lua" as its script. The version is the client's protocol version, not the one read
// from the bundle during Load.
bool C_TPackage::Prepare()
{
    TASSERT_GUI_THREAD();
    m_internalName = m_name;
    m_displayName = m_name;
    m_scriptFileName = m_name + QStringLiteral(".lua");
    m_version = QString::fromLatin1(TVersion::kProtocol);
    m_loaded = false;
    return true;
}

// Extraction results are not reported: true means the bridge exists and the copies were attempted.
// A missing script shows up only later, when Init gives its path to the bridge.
bool C_TPackage::Load()
{
    TASSERT_GUI_THREAD();
    DeleteBridge();  // a second Load replaces the first bridge
    m_bridge = new C_TLUABridge(this);
    CountInstanceCreated(kPackageBridgeCounter);
    ExtracLuaLibraries();
    if (m_name == kPackageMainName)
        ExtracLuaMain();
    else
        ExtracLuaPackage();
    m_loaded = true;
    return true;
}

void C_TPackage::ExtracLuaLibraries()
{
    // The version is recorded before the development check, so it is known even when nothing is
    // extracted.
    QString version;
    ReadResourceVersion(PackageUserDataFolder() + QStringLiteral("nlolk.dat"),
                        QStringLiteral(":/Vantrel/Main/version.info"), version);
    if (C_TMain* main = C_TMain::Get()) main->SetLibrariesVersion(version);
    TLOG1(QStringLiteral("C_TPackage() nlolk.dat Version ") + version);
    TLOG1(QStringLiteral("ExtracLuaLibraries"));
    if (PackageDevCustomMode()) return;

    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    const QString target = paths->GetLibrariesFolder();
    PackageRemoveTarget(target, QStringLiteral("ExtracLuaLibraries() FAIL to delete "));
    PackagePause();
    // Only the Lua files are taken from the bundle. The folder itself is kept if the copy has to
    // be repeated.
    PackageCopy(QStringLiteral(":/Vantrel/TLibraries"), target, QStringLiteral(".lua"), true);
}

// Copies "Main" first and the descriptions second, since the descriptions go below the "Main"
// folder, which the first step deletes.
void C_TPackage::ExtracLuaMain()
{
    TLOG1(QStringLiteral("ExtracLuaMain"));
    if (PackageDevCustomMode()) return;

    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (!paths) return;
    const QString target = paths->GetMainPackageFolder();
    PackageRemoveTarget(target, QStringLiteral("ExtracLuaMain() FAIL to delete "));
    PackagePause();
    PackageCopy(QStringLiteral(":/Vantrel/Main"), target, QString(), true);

    const QString root = QStringLiteral(":/QRCPackage/");
    // Lists the folders of the bundles registered at this moment, so a bundle registered later
    // gets no description until the next call.
    const QStringList entries = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (!entry.endsWith(QLatin1String("_DESC"))) continue;
        // "Chess_DESC" becomes "Chess" and is copied to "DESC/Chess". A folder named just "_DESC"
        // becomes an empty name, which the check below refuses: the destination would be "DESC/"
        // itself, and the delete would take the descriptions already copied.
        const QString shortName = QString(entry).remove(QStringLiteral("_DESC"));
        // The folder name comes from a downloaded bundle: it must not lead out of "DESC/".
        if (!PackageIsPlainFolderName(shortName)) {
            TLOG_ERROR(QStringLiteral("ExtracLuaMain() invalid description folder ") + entry);
            continue;
        }
        const QString destination = target + QStringLiteral("DESC/") + shortName;
        DeleteDirectory(destination, false);
        PackageCopy(root + entry, destination, QString(), false);
    }
}

void C_TPackage::ExtracLuaPackage()
{
    TASSERT_GUI_THREAD();
    QString version;
    ReadResourceVersion(PackageUserDataFolder() + QStringLiteral("Packages/") + m_name + QStringLiteral(".dat"),
                        QStringLiteral(":/QRCPackage/") + m_name + QStringLiteral("/version.info"), version);
    C_TMain* main = C_TMain::Get();
    if (main) main->SetPackageVersion(m_name, version);
    TLOG1(QStringLiteral("C_TPackage() ") + m_name + QStringLiteral(".dat Version ") + version);
    TLOG1(QStringLiteral("ExtracLuaPackage"));

    // A package being edited keeps its files on disk: returning here skips both the delete and the
    // copy, which would overwrite the developer's work. The version has already been recorded
    // above.
    if (main && main->IsInPackageDev(m_name)) {
        int box = 0;
        C_TMessageBoxes::ShowTimedMessageBox(
            C_TRenderer2DQtSoft::GetInstance(), QCoreApplication::translate("NoluCore", "Mode édition"),
            QCoreApplication::translate("NoluCore", "Attention, vous êtes en mode édition du package %1.").arg(m_name),
            &box, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information, nullptr, kPackageBoxTimeoutSeconds,
            nullptr);
        return;
    }

    // QDir reads an empty path as the working directory, so going on would aim the removal at the
    // wrong folder.
    if (m_path.isEmpty()) return;
    PackageRemoveTarget(m_path, QStringLiteral("ExtracLuaPackage() FAIL to delete "));
    PackagePause();
    PackageCopy(QStringLiteral(":/QRCPackage/") + m_name, m_path, QStringLiteral(".lua,.xls,.xlsx"), true);
}

// The order matters: resources get their path and the system items exist before the bridge runs
// the script, which may use both. False means the scripts did not start; the package stays loaded.
bool C_TPackage::Init()
{
    TASSERT_GUI_THREAD();
    if (!m_loaded) {
        TLOG_ERROR(QStringLiteral("C_TPackage::Init() > package not loaded"));
        return false;
    }
    C_TPathManager* paths = C_TPathManager::GetInstance();
    if (C_TResourceManager* resources = PackageResources())
        resources->SetPackagePath(paths ? paths->GetPackageResourcePath(m_name) : QString());
    C_TItemManager* items = PackageItems();
    if (items) items->InitSystemItems();
    if (!items || !items->ItemExists(C_TItemManager::kPackageManagerItem)) {
        TLOG_ERROR(QStringLiteral("C_TPackage::Init() > no package manager item found"));
        return false;
    }
    // Joined without a separator, so m_path must end with one.
    m_scriptPath = m_path + m_scriptFileName;
    return m_bridge && m_bridge->Init(m_scriptPath);
}

// Prepares the list that Start reads, then lets the bridge do its part. The property has to exist
// before that, so that entries can be added to it.
bool C_TPackage::InitGlobalRes(bool savedTable)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TPackage::InitGlobalRes(%1)").arg(savedTable ? 1 : 0));
    C_TItemManager* items = PackageItems();
    C_TItem* referencer =
        items ? items->CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer) : nullptr;
    // Start finds this item by its fixed id, so an item created under another id is as useless as
    // none.
    if (!referencer || referencer->GetID() != C_TItem::ItemReferencer) {
        TLOG_ERROR(QStringLiteral("C_TPackage::InitGlobalRes() > ItemReferencer Creation fail"));
        return false;
    }
    referencer->SetFlag(C_TItem::FLAG_KEEP_OWNERSHIP, true);
    referencer->CreateProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL, I_TProperty::TLong, 0, false);
    return m_bridge && m_bridge->InitGlobalRes(savedTable);
}

bool C_TPackage::InitGlobal(bool savedTable)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TPackage::InitGlobal(%1)").arg(savedTable ? 1 : 0));
    return m_bridge && m_bridge->InitGlobal(savedTable);
}

// Follows two steps for each entry: the list gives a property id, and that property holds one item
// id per user slot. With entry 300 and slot 2, value 2 of property 300 is read; if it is 57, item
// 57 is requested. A bad entry is logged and skipped, so it does not block the others.
bool C_TPackage::Start()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TPackage::Start"));
    if (!m_bridge) return false;
    TLOG1(QStringLiteral("C_TPackage::Start() Lock all my items"));
    m_waitingForItems = true;

    C_TItemManager* items = PackageItems();
    C_TItem* referencer = items ? items->GetItem(qint32(C_TItem::ItemReferencer)) : nullptr;
    if (!referencer) {
        // The list stays empty: the next AreItemForAllLocked lets the session start.
        TLOG_ERROR(QStringLiteral("C_TPackage::Start() No referencer !"));
        return false;
    }

    if (C_TProperty* references = referencer->FindProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL)) {
        I_TServersManager* servers = I_TServersManager::Get();
        // A byte read as a signed number: a slot of 128 or more reads below 0 and finds nothing.
        const qint32 slot = servers ? qint32(qint8(servers->GetUserSlot())) : -1;
        for (int i = 0; i < references->GetSize(); ++i) {
            qint32 propertyId = 0;
            if (!references->GetLong(i, propertyId) || propertyId <= 0) {
                TLOG_ERROR(QStringLiteral("C_TPackage::Start() property reference in item referencer invalid"));
                continue;
            }
            // Property ids have 16 bits: a larger number names no property (never another one).
            C_TProperty* perUser = propertyId <= 0xFFFF ? referencer->FindProperty(quint16(propertyId)) : nullptr;
            qint32 itemId = 0;
            if (perUser && perUser->GetLong(slot, itemId) && itemId > 0)
                AddItemForAll(quint32(itemId));
            else
                TLOG_ERROR(QStringLiteral("C_TPackage::Start() item reference for all invalid"));
        }
    }

    if (C_TResourceManager* resources = PackageResources()) resources->CheckMemory();
    m_started = true;
    // AddItemForAll has just sent the first requests, so the repeat interval is counted from here.
    m_lastAcquireRequest = C_TClock::WallMs();
    return true;
}

// The id is kept as well as requested, because AreItemForAllLocked repeats the request and checks
// the owner from this list.
void C_TPackage::AddItemForAll(quint32 id)
{
    TASSERT_GUI_THREAD();
    if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance()) synch->AskAcquire(id);
    m_itemsForAll.append(id);
    TLOG1(QStringLiteral(" C_TPackage::AddItemForAll() > ") + QString::number(id));
}

// Meant to be polled: it answers true once, when the wait ends, and false both before Start and on
// later calls. A caller must act on that single true.
bool C_TPackage::AreItemForAllLocked()
{
    TASSERT_GUI_THREAD();
    if (!m_waitingForItems) return false;
    C_TMain* main = C_TMain::Get();
    // Unplugged, no room server grants ownership, so the wait ends at once.
    if (main && main->IsUnpluggedMode()) {
        m_waitingForItems = false;
        return true;
    }

    const qint64 now = C_TClock::WallMs();
    // With the last request at 10000 ms, a call at 11500 sends nothing and one at 11501 asks again
    // for the whole list, including items already owned.
    if (now - m_lastAcquireRequest > kPackageAcquireRepeatMs) {
        if (C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance())
            for (quint32 id : qAsConst(m_itemsForAll)) synch->AskAcquire(id);
        m_lastAcquireRequest = now;
    }

    C_TItemManager* items = PackageItems();
    const quint64 me = C_TSynchCommonManager::GetLocalUserID();
    for (quint32 id : qAsConst(m_itemsForAll)) {
        C_TItem* item = items ? items->GetItem(qint32(id)) : nullptr;
        // One item owned by someone else keeps the session waiting. An id with no item on this
        // client does not, or a deleted item would block the start for good.
        if (item && item->GetOwner() != me) return false;
    }
    m_waitingForItems = false;
    m_itemsForAll.clear();
    TLOG1(QStringLiteral("C_TPackage::AreItemForAllLocked() All user items aquired ! It can starts."));
    return true;
}

// Pending resources and items are handled even while scripts are paused, so received changes do
// not pile up. They come before the scripts, which then see the current state.
bool C_TPackage::FrameUpdate(bool sendStep, bool scriptsPaused)
{
    TASSERT_GUI_THREAD();
    if (C_TResourceManager* resources = PackageResources()) resources->ProcessPendingItems(sendStep);
    if (C_TItemManager* items = PackageItems()) items->ProcessPendingItems(sendStep);
    if (scriptsPaused) return true;
    return m_bridge && m_bridge->FrameUpdate();
}

// Shuts the bridge but does not delete it; that is left to Unload, so Stop has to come first.
// Without a bridge the result is true.
bool C_TPackage::Stop()
{
    TASSERT_GUI_THREAD();
    C_TResourceManager* resources = PackageResources();
    if (resources)
        if (I_ResourceContentProvider* images = resources->GetProvider(C_TResource::TBitmap)) images->CleanCacheFolder();
    // The managers go first, while the state is still open for the items' script objects.
    if (C_TItemManager* items = PackageItems()) items->Reset();
    if (resources) resources->Reset();
    const bool result = m_bridge ? m_bridge->Shut() : true;
    m_started = false;
    m_lastAcquireRequest = 0;
    return result;
}

bool C_TPackage::Unload()
{
    TASSERT_GUI_THREAD();
    // A second Unload, or one before Load, succeeds without touching the disk.
    if (!m_loaded) return true;
    DeleteBridge();
    // Development folders lie outside it and stay.
    if (C_TPathManager* paths = C_TPathManager::GetInstance()) DeleteDirectory(paths->GetELFolder(), false);
    m_loaded = false;
    m_started = false;
    m_lastAcquireRequest = 0;
    return true;
}
