// The item file "item.nolu" of a saved table, the property-name file beside it, and the
// migrations of items read from older files.
#include "c_titemmanager.h"

#include "c_tcalltrace.h"

#include "c_olksynchobject.h"
#include "c_tfilestore.h"
#include "c_teventmanager.h"
#include "c_titem.h"
#include "c_titemhistory.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tpackage.h"
#include "c_tproperty.h"
#include "c_trendererview2dm.h"
#include "c_tresourcemanager.h"
#include "c_tsavemanager.h"
#include "i_tpackagemanager.h"
#include "i_tserversmanager.h"
#include "s_tguiprogress.h"
#include "tcontactservertick.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "tpropertyids.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QThread>

namespace {

const QByteArray kItemFileVersion = QByteArray(TVersion::kProtocol) + '\n';
const QString kItemFileName = QStringLiteral("item.nolu");
const QString kPropertyFileName = QStringLiteral("property.nolu");

// Items saved in a user's hand (C_TItem::ItemHandZ) come back on the table at this z.
constexpr float kItemFileTableZ = 50000.0f;
// The scene a loaded item goes under when its parent is gone.
constexpr quint32 kItemFileFallbackParent = 52;
constexpr quint32 kItemFileFirstSaved = 1025;
constexpr int kItemFileMaxRecord = 0xFFFF;
// Old local resource ids carry their 16-bit checksum as (id mod 65536) - this.
constexpr quint32 kItemFileOldChecksumOffset = 13083;

quint16 ItemFileReadU16(const QByteArray& bytes, int at)
{
    return quint16(quint8(bytes[at]) | (quint16(quint8(bytes[at + 1])) << 8));
}

quint32 ItemFileReadU32(const QByteArray& bytes, int at)
{
    return quint32(quint8(bytes[at])) | (quint32(quint8(bytes[at + 1])) << 8)
           | (quint32(quint8(bytes[at + 2])) << 16) | (quint32(quint8(bytes[at + 3])) << 24);
}

void ItemFileSendProgress(int done, int total)
{
    C_TMain* main = C_TMain::Get();
    if (!main) return;
    const QString text = S_TGuiProgress(done, total).ToText();
    // A copy saves on a worker thread, where the window may only be reached by a queued call.
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        main->SendToGUIAsynch(TGuiMessage::CORE_PROGRESS, text);
    else
        main->SendToGUI(TGuiMessage::CORE_PROGRESS, 0, text);
}

void ItemFileUpdateHash(const QString& path)
{
    C_TMain* main = C_TMain::Get();
    if (C_TSaveManager* saves = main ? main->GetSaveManager() : nullptr) saves->UpdateHashFile(path);
}

// One write of the item file; false when it did not write every byte.
bool ItemFileWrite(QSaveFile& file, const QByteArray& bytes)
{
    return C_TFileStore::Get()->Write(file, bytes);
}

C_TLUABridge* ItemFileScriptBridge()
{
    I_TPackageManager* packages = I_TPackageManager::Get();
    C_TPackage* package = packages ? packages->GetCurrentPackage() : nullptr;
    return package ? package->GetScriptBridge() : nullptr;
}

}  // namespace

// ---- save -------------------------------------------------------------------------------

bool C_TItemManager::Save(const QString& folder)
{
    // 1. The history refers to items that the file must not carry.
    if (C_TItemHistory* history = GetHistory()) {
        history->Clear();
        TLOG1(QStringLiteral("C_TItemManager::Save() History cleaned."));
    }

    // 2. Items out of the scene go to the removed list. Whether an item is out of the scene
    // is settled once per chain, not once per item: a chain of n items costs n steps.
    QHash<quint32, bool> outOfScene;
    const auto isOutOfScene = [this, &outOfScene](C_TItem* start) {
        QList<quint32> path;
        QSet<quint32> onPath;
        bool result = false;
        for (C_TItem* item = start;;) {
            const quint32 id = item->GetID();
            const auto known = outOfScene.constFind(id);
            if (known != outOfScene.constEnd()) {
                result = known.value();
                break;
            }
            if (id <= kItemReferencer) break;
            path.append(id);
            onPath.insert(id);
            const quint32 parentId = item->GetParentID();
            if (parentId == C_TItem::ItemHiddenParent || !ItemExists(parentId)) {
                result = true;
                break;
            }
            C_TItem* parent = Find(parentId);
            if (!parent) break;
            if (onPath.contains(parentId)) {  // a cycle never reaches a scene
                result = true;
                break;
            }
            item = parent;
        }
        for (quint32 id : qAsConst(path)) outOfScene.insert(id, result);
        return result;
    };
    QList<quint32> trash;
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        C_TItem* item = dynamic_cast<C_TItem*>(it.value());
        if (item && isOutOfScene(item)) trash.append(it.key());
    }
    for (quint32 id : qAsConst(trash)) {
        I_TSynchItem* item = m_items.take(id);
        // A parent that stays must not keep the id of a child that is deleted.
        if (C_TItem* parent = Find(item->GetParentID())) parent->RemoveChild(id);
        m_removed.append(item);
    }
    TLOG1(QStringLiteral("C_TItemManager::Save() Trashes cleaned."));

    // 3.
    DeletePendingItems();
    if (!IsCopy()) {
        if (I_TServersManager* servers = I_TServersManager::Get())
            servers->ResetSessionItems();
    }
    TLOG1(QStringLiteral("C_TItemManager::Save() Deleted items cleaned."));

    // 4. Each file goes to a temporary file renamed over the old one, so that a failed
    // write leaves the old file whole.
    bool written = true;
    const QString propertyPath = folder + kPropertyFileName;
    {
        QSaveFile file(propertyPath);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            if (!C_TProperty::SavePropertyNames(&file) || !file.commit()) {
                file.cancelWriting();
                TLOG_ERROR(QStringLiteral("C_TItemManager::Save() > cannot write ") + propertyPath + QStringLiteral(": ")
                           + file.errorString());
                written = false;
            }
        } else {
            TLOG_ERROR(QStringLiteral("C_TItemManager::Save() > cannot open ") + propertyPath + QStringLiteral(": ")
                       + file.errorString());
            written = false;
        }
    }
    ItemFileUpdateHash(propertyPath);

    // 5, 6.
    const QString itemPath = folder + kItemFileName;
    QSaveFile file(itemPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::Save() > cannot open ") + itemPath + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }
    bool fileOk = ItemFileWrite(file, kItemFileVersion);

    // 7. The write order: every item after its ancestors, the target of a link and its
    // ancestors before the item naming it, link lines last. The walks stop at an item
    // already met, so a cycle ends and every item is written at most once; an item whose
    // ancestors are all placed ends a walk up, so a long chain is walked once.
    const QSet<quint32> invalidSet(m_invalid.begin(), m_invalid.end());
    QSet<quint32> leaving;
    for (I_TSynchItem* item : qAsConst(m_pending)) if (item) leaving.insert(item->GetID());
    for (I_TSynchItem* item : qAsConst(m_removed)) if (item) leaving.insert(item->GetID());
    QList<C_TItem*> mainList;
    QList<C_TItem*> linkList;
    QSet<quint32> listed;   // in either list
    QSet<quint32> settled;  // met by an earlier walk: its ancestors are placed
    const auto saveable = [&](C_TItem* item) {
        // ShouldSave, with the out-of-scene part settled above.
        if (item->GetFlag(C_TItem::FLAG_NOT_SAVEABLE) || item->GetContainer()) return false;
        if (outOfScene.value(item->GetID(), false)) return false;
        if (item->GetClass().isEmpty() && !item->FindProperty(I_TProperty::PROPERTY_TYPE)
            && item->GetType() != C_TItem::TypeSpline && item->GetType() != C_TItem::TypeStabiline)
            return false;
        return !item->IsDiscarded() && !C_TItem::IsLocalID(item->GetID());
    };
    // Prepends the item and its ancestors (farthest first) to the collection.
    const auto collectChain = [&](C_TItem* from, QList<C_TItem*>& collection, quint32 stopAt) {
        QList<C_TItem*> chain;
        QSet<quint32> met{stopAt};
        for (C_TItem* item = from; item && !met.contains(item->GetID()) && !settled.contains(item->GetID());
             item = Find(item->GetParentID())) {
            met.insert(item->GetID());
            chain.prepend(item);
        }
        collection = chain + collection;
    };
    for (auto it = m_items.constBegin(); it != m_items.constEnd(); ++it) {
        const quint32 id = it.key();
        if (id <= kItemReferencer) continue;  // never written, so not counted either
        C_TItem* item = dynamic_cast<C_TItem*>(it.value());
        if (!item || !saveable(item) || invalidSet.contains(id) || leaving.contains(id)) continue;
        QList<C_TItem*> collection;
        if (C_TProperty* link = item->FindProperty(TPropertyId::PROPERTY_LINK_TARGET)) {
            qint32 value = 0;
            if (link->GetType() == I_TProperty::TLong && link->GetSize() > 0) link->GetLong(0, value);
            const quint32 target = quint32(value);
            if (invalidSet.contains(target) || !ItemExists(target)) continue;
            C_TItem* targetItem = Find(target);
            if (!targetItem) continue;
            collectChain(targetItem, collection, id);
        }
        collectChain(Find(item->GetParentID()), collection, id);
        for (C_TItem* ancestor : qAsConst(collection)) {
            settled.insert(ancestor->GetID());
            if (listed.contains(ancestor->GetID()) || !saveable(ancestor)) continue;
            listed.insert(ancestor->GetID());
            mainList.append(ancestor);
        }
        settled.insert(id);
        if (listed.contains(id)) continue;
        listed.insert(id);
        if (item->GetType() == C_TItem::TypeLinkline) linkList.append(item);
        else mainList.append(item);
    }

    // 8, 9.
    const int total = mainList.size() + linkList.size();
    ItemFileSendProgress(0, total);
    const int step = qMax(1, total / 100);
    bool allFit = true;
    int done = 0;
    for (C_TItem* item : mainList + linkList) {
        const quint32 id = item->GetID();
        if (fileOk && id > kItemReferencer && id < kFirstLocalID) {
            const QByteArray record = item->SerializeFullRecord();
            if (record.size() > kItemFileMaxRecord) {
                // Its length would wrap, and every later record would be misread.
                TLOG_ERROR(QStringLiteral("C_TItemManager::Save() > item ") + QString::number(id)
                           + QStringLiteral(" left out of the item file: its record of ") + QString::number(record.size())
                           + QStringLiteral(" bytes does not fit"));
                allFit = false;
            } else {
                QByteArray entry;
                entry.reserve(2 + record.size());
                entry.append(char(record.size() & 0xFF));
                entry.append(char(record.size() >> 8));
                entry.append(record);
                fileOk = ItemFileWrite(file, entry);
            }
        }
        ++done;
        if (done % step == 0) ItemFileSendProgress(done, total);
    }

    // 10.
    if (!fileOk || !file.commit()) {
        file.cancelWriting();
        TLOG_ERROR(QStringLiteral("C_TItemManager::Save() > cannot write ") + itemPath + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }
    ItemFileUpdateHash(itemPath);
    ItemFileSendProgress(total, total);
    return written && allFit;
}

// ---- load -------------------------------------------------------------------------------

bool C_TItemManager::Load(const QString& folder)
{
    // The unplugged open of a saved table is checked to read the resources first.
    TTRACE(QStringLiteral("C_TItemManager::Load(%1)").arg(folder));
    // 1, 2.
    RunContactServerTick();
    if (C_TRendererView2DM* view = C_TRendererView2DM::GetInstance()) view->LoadView(folder);

    // 3, 4.
    QFile file(folder + kItemFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::Load() > cannot open ") + file.fileName() + QStringLiteral(": ")
                   + file.errorString());
        return false;
    }
    QByteArray lineBytes = file.readLine();
    if (lineBytes.endsWith('\n')) lineBytes.chop(1);
    const QString line = QString::fromUtf8(lineBytes);
    quint32 major = 0, minor = 0, third = 0;
    ParseVersion(line, major, minor, third);
    TLOG1(QStringLiteral("C_TItemManager::Load() version ") + line);

    // 5. The script learns that a load begins; its answer is not used.
    if (C_TLUABridge* bridge = ItemFileScriptBridge()) bridge->LoadItem(0, 0, line);

    // 6.
    const QByteArray data = file.readAll();
    file.close();
    const quint64 localUser = GetLocalUserID();
    bool failed = false;
    QList<quint32> loaded;
    QList<quint32> dropped;
    int p = 0;
    while (p + 2 < data.size()) {
        const int length = ItemFileReadU16(data, p);
        p += 2;
        QByteArray record;
        if (length != 0 && length <= data.size() - p) {
            record = data.mid(p, length);
            p += length;
        }
        const quint8 form = record.isEmpty() ? 0 : quint8(record[0]);
        const bool versioned = form >= 1 && form <= 3;
        if (record.isEmpty() || record.size() < (versioned ? 5 : 4)) {
            failed = true;
            continue;
        }
        const quint32 id = versioned ? ItemFileReadU32(record, 1) : ItemFileReadU32(record, 0);
        // Only these ids are ever written: one outside would replace a system item or
        // stand under id 0.
        if (id < kItemFileFirstSaved || id >= kFirstLocalID) {
            TLOG_ERROR(QStringLiteral("C_TItemManager::Load error, item id outside the saved range ") + QString::number(id));
            failed = true;
            continue;
        }
        C_TItem* item = Find(id);
        const bool isNew = !item;
        if (isNew) item = dynamic_cast<C_TItem*>(NewItem());
        if (!item) continue;
        const bool read = item->Deserialize(record);
        // A record of an unknown form may name another id inside than the one it starts
        // with: the item must be the one the file names.
        if (isNew && (!read || item->GetID() != id)) {
            TLOG_ERROR(QStringLiteral("C_TItemManager::Load error while deserializing item ") + QString::number(id));
            delete item;
            failed = true;
            continue;
        }
        item->TryAcquire(localUser);
        if (item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE)) {
            float x = 0, y = 0, z = 0, angle = 0;
            if (item->GetPosAngle(x, y, z, angle) && z >= C_TItem::ItemHandZ)
                item->SetPropertyValue(I_TProperty::PROPERTY_POSITION_VALUE, 2, kItemFileTableZ);
        }
        if (!ItemExists(item->GetParentID())) item->SetParentID(kItemFileFallbackParent);
        MigrateItemResources(item, major, minor, third);
        if (isNew) {
            if (!AddItem(item)) continue;  // a duplicate: AddItem deleted it
            m_publish.append(id);
            const quint8 type = item->GetType();
            if (type == C_TItem::TypeSpline || type == C_TItem::TypeStabiline || type == C_TItem::TypeLinkline) {
                // Drawn straight on a scene or a system item: not kept.
                if (item->GetParentID() < kItemReferencer) {
                    m_publish.removeAll(id);
                    dropped.append(id);
                }
                item->Release();
            }
        }
        loaded.append(id);
    }

    // 7. The scripts' handlers run between items and may delete any of them: each is looked
    // up again.
    C_TLUABridge* bridge = nullptr;
    C_TMain* main = C_TMain::Get();
    for (quint32 id : qAsConst(loaded)) {
        C_TItem* item = Find(id);
        if (!item) continue;
        bool kept = true;
        C_TProperty* type = item->FindProperty(I_TProperty::PROPERTY_TYPE);
        if (type || item->GetClass() == QLatin1String("NoteBook")) {
            qint32 value = 0;
            if (type && type->GetType() == I_TProperty::TLong && type->GetSize() > 0) type->GetLong(0, value);
            bridge = ItemFileScriptBridge();
            if (bridge) kept = bridge->LoadItem(qint32(id), value, line);
        } else if (C_OLKSynchObject* object = item->GetSynchObject(true)) {
            if (HybridHasMethod(object->GetHybridBase(), QStringLiteral("OnMigrate"))) kept = object->CallOnMigrate(line);
        }
        item = Find(id);  // the script may have removed it
        if (!item) continue;
        if (!kept) {
            item->MarkDiscarded();
            m_publish.removeAll(id);
            dropped.append(id);
        }
        item->TryAcquire(0);
        if (C_TEventManager* events = main ? main->GetEventManager() : nullptr) events->Update();
    }

    // 8, 9.
    for (quint32 id : qAsConst(dropped)) RemoveItem(id);
    RunContactServerTick();
    return !failed;
}

// ---- migrations -------------------------------------------------------------------------

bool C_TItemManager::MigrateItemResources(C_TItem* item, quint32 major, quint32 minor, quint32 third)
{
    if (!item) return true;
    if (major < 3) {
        const auto migrate = [&](C_TItem* target) {
            if (C_TProperty* values = target->FindGlobalProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
                values && values->GetType() == I_TProperty::TLong) {
                for (int i = 0; i < values->GetSize(); ++i) {
                    qint32 v = 0;
                    if (!values->GetLong(i, v) || qint64(v) < qint64(kFirstLocalID)) continue;
                    const quint32 w = MigrateResourceID(quint32(v), major, minor, third);
                    if (w == 0) continue;
                    TLOG3(QStringLiteral("Migrate item resource from ") + QString::number(v) + QStringLiteral(" to ")
                          + QString::number(w));
                    target->SetPropertyValue(I_TProperty::PROPERTY_RESSOURCE_VALUE, i, qint32(w));
                }
            }
            if (C_TProperty* highlight = target->FindGlobalProperty(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE);
                highlight && highlight->GetType() == I_TProperty::TLong && highlight->GetSize() > 0) {
                qint32 v = 0;
                if (highlight->GetLong(0, v) && qint64(v) >= qint64(kFirstLocalID)) {
                    const quint32 w = MigrateResourceID(quint32(v), major, minor, third);
                    if (w != 0) {
                        TLOG3(QStringLiteral("Migrate item resource hl from ") + QString::number(v)
                              + QStringLiteral(" to ") + QString::number(w));
                        target->SetPropertyValue(I_TProperty::PROPERTY_RESSOURCE_HIGHLIGHT_VALUE, 0, qint32(w));
                    }
                }
            }
        };
        migrate(item);
        if (!item->GetContainer()) {
            // Members at every depth; a loop, as members come from the file.
            QList<C_TItem*> pending;
            QSet<const C_TItem*> met{item};
            const auto addMembers = [&](const C_TItem* of) {
                for (I_TItem* member : of->GetMembers())
                    if (C_TItem* m = dynamic_cast<C_TItem*>(member); m && !met.contains(m)) {
                        met.insert(m);
                        pending.append(m);
                    }
            };
            addMembers(item);
            while (!pending.isEmpty()) {
                C_TItem* member = pending.takeFirst();
                migrate(member);
                addMembers(member);
            }
        }
    }
    if (major <= 3 && minor <= 6 && item->GetType() == C_TItem::TypeSprite
        && item->FindGlobalProperty(I_TProperty::PROPERTY_COLOR))
        item->DeleteProperty(I_TProperty::PROPERTY_COLOR);
    return true;
}

quint32 C_TItemManager::MigrateResourceID(quint32 id, quint32 major, quint32 minor, quint32)
{
    if (major >= 4) return 0;
    if (major == 3) return id;
    if (major == 0 && minor == 9) {
        if (id < 137573251) return 0;
        id += 9;
    }
    if (!m_resources) return 0;
    // The old id carries the resource's 16-bit checksum; the new one its 24-bit checksum.
    const quint16 oldChecksum = quint16((id % 65536) - kItemFileOldChecksumOffset);
    const quint32 checksum = m_resources->GetMigratedLocalID(oldChecksum);
    return checksum == 0 ? 0 : kFirstLocalID + checksum;
}
