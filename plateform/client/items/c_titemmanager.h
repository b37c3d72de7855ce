#pragma once
#include "c_tsynchcommonmanager.h"
#include "i_titemmanager.h"

#include <QList>
#include <QSet>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class C_TDropfile;
class C_TItem;
class C_TItemHistory;
class C_TProperty;
class C_TResourceManager;
class I_TPDFExporter;
class I_TSystemItems;
class QImage;

// The single owner of the table's items: the system items, the room and user items and
// every item that scripts and users create. On top of the base's bookkeeping it creates
// items under a parent and publishes them to the room server (ASK_ADD_ITEM), runs the
// checking pass that builds missing scene objects, drops items whose scene object cannot be
// made and sends the changes of modified shared items (ASK_UPDATE_ITEM), deletes item trees
// (OnDelete, REMOVE_ITEM), cleans up after an item that leaves it, and makes the copy the
// save workers write.
//
// A copy made by Clone(resourceManager) never talks to the room server, makes no scene or
// script objects, and its items leave the renderer view and the resources alone: it belongs
// to the save worker that writes it. Everything else runs on the GUI thread.
class C_TItemManager : public I_TItemManager, public C_TSynchCommonManager
{
public:
    Q_DISABLE_COPY(C_TItemManager)
    // Neither is owned.
    C_TItemManager(C_TResourceManager* resources, C_TDropfile* drops);
    ~C_TItemManager() override;

    // Empty: the controller's byte hand-over to the save workers stays as it is until they
    // take a copy made by Clone(resourceManager).
    QByteArray GetSaveData(const C_TResourceManager* resources) override;
    // Publishes the items waiting for it, runs the checking pass when check is true, then
    // finishes the pending removals. Traces "C_TItemManager::ProcessPendingItems(<true|false>)".
    void ProcessPendingItems(bool check = false) override;

    // Refused: a copy needs a resource manager (error line, null).
    I_TSerialize* Clone() const override;
    // A table item of id 0 bound to this manager, owned by the caller.
    I_TSynchItem* NewItem() override;
    // The base's, except that an item of id 0 (a record that named no id) is refused with an
    // error line and deleted: no item is ever kept under 0.
    bool AddItem(I_TSynchItem* item) override;
    // Takes the item out of its parent's children (marking it discarded when the parent is),
    // then the base's removal.
    bool RemoveItem(quint32 id) override;
    // The base's, and the id leaves the publish list.
    void RemoveItemOwnership(quint32 id) override;
    // Nothing: the item manager has no work of its own per frame.
    void Update() override {}
    // Builds the scene object and, for an item of a script class, the script object of the
    // item and of its members.
    void OnNewItem(I_TSynchItem* item) override;
    // A refused item is discarded before it goes: it never showed this user's pictures, so
    // its end deletes none of them (a peer's record naming one would otherwise remove it).
    void DeleteRefused(I_TSynchItem* item) override;
    // Empties the manager, forgets the system items and the history, and sets both id
    // counters back to 0; true. Traces "C_TItemManager::Reset".
    bool Reset() override;
    // The renderer view forgets the item's scene object, its local shared pictures and
    // image streams are deleted, its document conversions cancelled and the history forgets
    // it. Safe to run twice for one item (the base does).
    void OnRemoveItem(I_TSynchItem* item) override;

    // The resource manager the items resolve their resources through: the one given at
    // construction, none in a copy (its items leave the resources alone).
    C_TResourceManager* GetResourceManager() const;
    // Makes the history, then the system items; true, also when a missing service stops it
    // (error line, no item made). Traces "C_TItemManager::InitSystemItems".
    bool InitSystemItems();
    // Installs the seam InitSystemItems asks (not owned); null: every system item is made.
    static void SetSystemItems(I_TSystemItems* items);
    bool AreSystemItemsInitialised() const { return m_systemItemsReady; }
    // A new item under an existing parent, owned by the local user, in the parent's zone,
    // waiting in the publish list: id 0 takes the next local (local) or shared id. Null when
    // the parent is missing or the id is taken.
    C_TItem* CreateItem(quint32 parentId, bool local, quint32 id);
    // Releases the item unless it keeps its owner (flag 11, splines, stabilines, link lines,
    // the unplugged mode), sends ASK_ADD_ITEM while the session is in the table, and builds
    // its scene object: that result, 0 for an id that is not shared or has no item.
    quint8 PublishItem(quint32 id);
    void PublishPendingItems();
    // The checking pass over the live, then the detached items; the ones found invalid are
    // removed (they stay listed until the next pass).
    void RemoveInvalidItems();
    // One item of the checking pass.
    void CheckItem(C_TItem* item);
    // Deletes the item and the tree of its children, children first (the last child first):
    // OnDelete to the script before each removal, REMOVE_ITEM for shared ids while channel 0
    // is in the table. Children of class "Cursor" stay and item 1 is never deleted as a
    // child; each item goes at most once, so a cycle of parents ends. True.
    bool DeleteItem(quint32 id);

    // ---- property operations by item id
    // The list forms make the property (texts, booleans, floats, integers) and set every
    // element, notifying the change only with notify. Null when the property was not made.
    C_TProperty* AddItemProperty(quint32 itemId, quint16 propertyId, const QStringList& values, bool local, bool notify);
    C_TProperty* AddItemProperty(quint32 itemId, quint16 propertyId, const QList<bool>& values, bool local, bool notify);
    C_TProperty* AddItemProperty(quint32 itemId, quint16 propertyId, const QList<float>& values, bool local, bool notify);
    C_TProperty* AddItemProperty(quint32 itemId, quint16 propertyId, const QList<qint32>& values, bool local, bool notify);
    // Null (error line) without the item or with count 0; the item's CreateProperty otherwise.
    C_TProperty* AddItemProperty(quint32 itemId, quint16 propertyId, qint32 type, quint32 count, bool local);
    // The property's float or integer setter; 0 (warning) without the item or property.
    quint8 SetItemPropertyValue(quint32 itemId, quint16 propertyId, qint32 index, float value, bool notify);
    quint8 SetItemPropertyValue(quint32 itemId, quint16 propertyId, qint32 index, quint32 value, bool notify);
    // The item's property removal; 0 (warning) without the item or property.
    quint8 RemoveItemProperty(quint32 itemId, quint16 propertyId);

    // Appends the dump of one item (itemId not 0) or of every item, restricted to one
    // property (propertyId not 0), with "\r\n" line ends.
    void Dump(quint32 itemId, quint16 propertyId, QString& text);

    // A copy holding copies of every live item under the same ids, their members known as
    // detached; no counters, lists, history or scene objects. Owned by the caller.
    C_TItemManager* Clone(C_TResourceManager* resources) const;
    bool IsCopy() const { return m_isCopy; }

    // The table item of that id, or null: a miss is a warning and moves the id counters past
    // it when it lies in this user's block or the local range, so that no new item takes it.
    // Id 0 (no item) is null without a warning.
    C_TItem* GetTableItem(quint32 id);
    // The base's lookup by unsigned id stays silent, as the record and synchronisation code
    // need it.
    using C_TSynchCommonManager::GetItem;
    // GetTableItem by item number (int32, as items number themselves).
    C_TItem* GetItem(qint32 id);

    // The ids the last checking pass found invalid; saving and export leave them out.
    QList<quint32> GetInvalidItems() const { return m_invalid; }
    // The ids waiting to be published.
    QList<quint32> GetPublishList() const { return m_publish; }
    // Null before InitSystemItems and after Reset.
    C_TItemHistory* GetHistory() const { return m_history; }

    // The package manager's system item, script name "TItemPackageManager".
    static constexpr quint32 kPackageManagerItem = 23;
    static constexpr quint32 kRendererViewItem = 10;
    static constexpr quint32 kRendererSoundItem = 11;
    static constexpr quint32 kRendererTouchItem = 12;

    // Null once the controller has deleted its drop object (the controller deletes it
    // before this manager, whose items still ask for it), and in a copy.
    C_TDropfile* GetDropfile() const;
    C_TResourceManager* GetResources() const { return m_resources; }
    C_TDropfile* GetDrops() const { return m_drops; }

    // The item file.
    // Writes "property.nolu" and "item.nolu" into a save folder (the text ends with a path
    // separator), each through a temporary file renamed over the old one, after emptying the
    // history and dropping the items out of the scene and the pending ones. False when either
    // file could not be written whole (the old file then stays as it was) or an item's record
    // does not fit its u16 length (that item is left out). Runs on a save worker for a copy.
    bool Save(const QString& folder) override;
    // Reads "item.nolu" of a save folder: the items come back free and wait in the publish
    // list; the scripts may reject each one. False when the file does not open or a record
    // failed (the others are read). GUI thread.
    bool Load(const QString& folder) override;
    // Brings the local resource ids and colour of an item read from an older file up to date;
    // true.
    bool MigrateItemResources(C_TItem* item, quint32 major, quint32 minor, quint32 third);
    // The new id of a local resource id read from a file of that version; 0 for no change.
    quint32 MigrateResourceID(quint32 id, quint32 major, quint32 minor, quint32 flag);

    // Export.
    // Hands the pictures of the documents of the exporter's zone and the texts of its notes
    // to the exporter and, when a folder is given, also writes their JPEG, text and PDF files
    // there; zoneIndex + 3 is the value of its progress messages (74). The AND of the items'
    // results, false without an exporter. Owners, hide flags and change marks of the items it
    // touches are as before when it returns: nothing of an export reaches the room server.
    bool ExportToPDF(const QString& folder, I_TPDFExporter* exporter, int zoneIndex);
    // True while ExportToPDF runs.
    bool IsExporting() const { return m_exporting; }
    // The export routine of the item's class; an item of another class exports nothing.
    // True.
    bool ExportItem(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    // Leaves the item alone visible among the exported items before it is rendered: its
    // ancestors, its container and that one's container, and three generations of its
    // children stay visible, every other exported item is hidden; all of them become the
    // local user's so that their flags can be written.
    void IsolateItem(C_TItem* item);

private:
    // What the export changes on an item, as it was before its first change.
    struct S_TExportMark
    {
        quint64 owner = 0;
        bool hidden = false;
        bool hideWritten = false;  // the export wrote its FLAG_HIDE
        bool modified = false;
        bool flagsChanged = false;
        bool allMembersChanged = false;
        int depth = 0;  // containers above it
    };

    bool ExportPages(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportNoteBook(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportNoteBook2(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportStickyNote(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportMultipleEdit(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportShape(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    bool ExportDiagram(const QString& folder, I_TPDFExporter* exporter, C_TItem* item);
    // The render step: the item isolated, its scene brought up to date, its scene object
    // rendered alone.
    QImage RenderForExport(C_TItem* item);
    // The JPEG step (nothing without a folder): the watermark when the room has a secrecy
    // level, then the file at quality 99; a file that cannot be written is skipped.
    void SaveExportJpeg(const QString& folder, const QImage& picture, const QString& path) const;
    // A page of a document that can be drawn: its picture resource, sprite, displayed
    // picture and source rectangle.
    bool IsUsableExportPage(C_TItem* page) const;
    // The silent look-up of a live or detached item.
    C_TItem* ExportLookup(quint32 id);
    // The item (and its members, which follow their container's owner) remembered before
    // the export first changes it; then taken for the local user, or its FLAG_HIDE written.
    void RememberForExport(C_TItem* item);
    void TakeForExport(C_TItem* item);
    void WriteExportHide(C_TItem* item, bool hidden);
    // Puts back the flags, then the owners (containers before their members), then clears
    // the change marks that were clear.
    void RestoreAfterExport();

    int m_documentCounter = 0;
    int m_whiteboardCounter = 0;
    int m_notebookCounter = 0;
    int m_noteCounter = 0;
    int m_shapeCounter = 0;
    int m_diagramCounter = 0;
    quint8 m_exportZone = 0;
    QList<C_TItem*> m_exportList;  // not owned; the items of the current export, by id
    QString m_watermarkText;
    bool m_exporting = false;
    // The items the current export changed, members included (they are found through their
    // containers only). Not owned: nothing removes items while an export runs.
    QMap<C_TItem*, S_TExportMark> m_exportMarks;

private:
    // The live or detached table item, silently.
    C_TItem* Find(quint32 id) const;
    // A system item put straight into the live map (no id reservation, no scene object); an
    // item already held under that id goes the way of a removed one.
    C_TItem* PutSystemItem(quint32 id, quint32 parentId);
    // The last steps of DeleteItem for one item whose children are gone.
    void FinishDelete(quint32 id);
    // OnDelete to the item's script, at once.
    static void DispatchOnDelete(quint32 id);

    C_TResourceManager* m_resources;  // not owned
    C_TDropfile* m_drops;             // not owned; null in a copy
    QList<quint32> m_publish;         // new items waiting for ASK_ADD_ITEM
    QList<quint32> m_invalid;         // found invalid by the last checking pass
    bool m_systemItemsReady = false;
    C_TItemHistory* m_history = nullptr;  // owned
    bool m_isCopy = false;
    QSet<quint32> m_deleting;  // ids whose DeleteItem runs: a handler's nested call ends at once
};
