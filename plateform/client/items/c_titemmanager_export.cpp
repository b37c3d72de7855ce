// The export of a zone's documents, notes and pictures: pictures and note texts to the
// report exporter, and with a folder JPEG, text and PDF files.
#include "c_titemmanager.h"
#include "titemexporttext.h"

#include "c_olksynchobject.h"
#include "c_olktext.h"
#include "c_titem.h"
#include "c_titembitmapsprite.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tpdfwriter.h"
#include "c_tproperty.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_tresource.h"
#include "c_tresourcemanager.h"
#include "c_troom.h"
#include "c_tsavemanager.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "i_tpdfexporter.h"
#include "s_tguiprogress.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tlog.h"
#include "twatermark.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QSaveFile>
#include <QSet>

#include <algorithm>
#include <memory>

namespace {

// Looks the text up in the "NoluCore" translation context; Qt hands back the source text when
// there is no translation. Titles, file names and folder names are built from the result, so they
// follow the language in use.
QString ExportTr(const char* text)
{
    return QCoreApplication::translate("NoluCore", text);
}

// 2 digits: "0" before a number below 10.
QString ExportNumber2(int n)
{
    // 7 gives "07", 12 gives "12".
    return (n < 10 ? QStringLiteral("0") : QString()) + QString::number(n);
}

// 3 digits: "0" before a number below 10 and another below 100.
QString ExportNumber3(int n)
{
    // 7 gives "007", 42 gives "042", and 1000 keeps its four digits.
    return (n < 10 ? QStringLiteral("0") : QString()) + (n < 100 ? QStringLiteral("0") : QString()) + QString::number(n);
}

// The filter of ExportToPDF. It has to agree with the class tests in ExportItem: a name added here
// alone is counted in the progress but exports nothing, and one added there alone is not picked up
// by ExportToPDF. Page classes are absent because ExportPages reaches pages through their
// container.
bool IsExportedClass(const QString& name)
{
    static const QSet<QString> classes{
        QStringLiteral("ViewerWidget"), QStringLiteral("WhiteBoard"), QStringLiteral("VideoSnapshot"),
        QStringLiteral("NoteBook"),     QStringLiteral("NoteBook2"),  QStringLiteral("Postit"),
        QStringLiteral("MultipleEdit"), QStringLiteral("Shape"),      QStringLiteral("Diagram"),
        QStringLiteral("PDiagram"),
    };
    return classes.contains(name);
}

// The member classes that ExportPages numbers as pages; members of other classes are passed over
// without using up a page number.
bool IsExportPageClass(const QString& name)
{
    return name == QLatin1String("ViewerPage") || name == QLatin1String("WhiteBoardPage")
           || name == QLatin1String("SnapshotPage");
}

// The text of the item's last text member that has one.
QString ExportLastMemberText(const C_TItem* item)
{
    QString text;
    for (I_TItem* member : item->GetMembers()) {
        const QString own = ExportTextOf(dynamic_cast<const C_TItem*>(member));
        // An empty text does not replace an earlier one: "a", "b", "" gives "b". A member that is
        // no table item arrives as null, which ExportTextOf turns into an empty text.
        if (!own.isEmpty()) text = own;
    }
    return text;
}

// The note as the exporter receives it: without the bell characters.
QString ExportNoteText(const QString& text)
{
    QString note = text;
    // Only the bell goes and the line feed after it stays, unlike in ExportFileText: "a\a\nb"
    // becomes "a\nb" here and "ab" in the text file.
    return note.remove(QLatin1Char('\a'));
}

// Appends one entry, "<title>:", the text and a blank line, with Windows line ends. A file
// that cannot be written is skipped.
void AppendExportNote(const QString& path, const QString& title, const QString& fileText)
{
    QFile file(path);
    // Append mode lets several notes share one file, and also keeps what an earlier export left in
    // the same folder. Without the Text flag Qt leaves the line ends alone, so they are converted
    // below.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    QString entry = fileText;
    entry.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    // The title "Note 003" with the text "a\nb" is written as "Note 003:\r\na\r\nb\r\n\r\n", in
    // UTF-8.
    file.write((title + QStringLiteral(":\r\n") + entry + QStringLiteral("\r\n\r\n")).toUtf8());
}

// Null when there is no item, no scene object, or a sprite of another kind, so callers need a
// single test.
C_TItemBitmapSprite* ExportBitmapSprite(const C_TItem* item)
{
    const C_TSceneObject* object = item ? item->GetSceneObject() : nullptr;
    return object ? dynamic_cast<C_TItemBitmapSprite*>(object->GetSprite()) : nullptr;
}

bool ExportHasSprite(const C_TItem* item)
{
    return item && item->GetSceneObject() && item->GetSceneObject()->GetSprite();
}

// What is drawn on the item beyond its own picture: the sprites of its children (strokes,
// shapes, texts).
int ExportElementCount(const C_TItem* item)
{
    // Counts direct child sprites, not their own children. ExportShape and ExportPages use the
    // number to tell drawn items from blank ones.
    return ExportHasSprite(item) ? item->GetSceneObject()->GetSprite()->GetChildren().size() : 0;
}

// Without a main object or a room the level is 0, which SaveExportJpeg takes as "no watermark".
quint8 ExportRoomSecrecy()
{
    C_TMain* main = C_TMain::Get();
    return main && main->GetRoom() ? main->GetRoom()->GetSecrecy() : 0;
}

// done runs from 0 to total. Without a main object the message is dropped and the export goes on.
void SendExportProgress(int zoneIndex, int done, int total)
{
    if (C_TMain* main = C_TMain::Get())
        main->SendToGUI(TGuiMessage::CORE_PROGRESS, zoneIndex + 3, S_TGuiProgress(done, total).ToText());
}
}  // namespace

// The text of a text item: element 0 of PROPERTY_RESSOURCE_VALUE; empty for other items.
QString ExportTextOf(const C_TItem* item)
{
    // The null test lets callers pass the result of a failed cast or look-up straight in.
    if (!item || item->GetType() != C_TItem::TypeText) return QString();
    const C_TProperty* value = item->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
    QString text;
    if (!value || value->GetSize() < 1 || !value->GetString(0, text)) return QString();
    return text;
}

// The note as the text file holds it: a bell before a line feed joins the two lines.
QString ExportFileText(const QString& text)
{
    QString file = text;
    // The pair has to go before the single bells: with the bells removed first, the line feed
    // would stay and the lines would not be joined. "one\a\ntwo\nthree\a" becomes "onetwo\nthree".
    file.remove(QStringLiteral("\a\n"));
    return file.remove(QLatin1Char('\a'));
}

// The upper case is applied after the translation, so translations may be in any case. Any other
// level gives an empty text.
QString ExportWatermarkFor(quint8 secrecy)
{
    switch (secrecy) {
    case C_TRoom::kSecrecyRestricted: return ExportTr("DIFFUSION RESTREINTE").toUpper();
    case C_TRoom::kSecrecyConfidential: return ExportTr("REUNION CONFIDENTIELLE").toUpper();
    case C_TRoom::kSecrecySecret: return ExportTr("REUNION SECRÈTE").toUpper();
    default: return QString();
    }
}

bool C_TItemManager::ExportToPDF(const QString& folder, I_TPDFExporter* exporter, int zoneIndex)
{
    // The zone to export comes from the exporter, so nothing can be selected without one. This
    // return comes before any export state is touched.
    if (!exporter) {
        TLOG_ERROR(QStringLiteral("C_TItemManager::ExportToPDF() > no exporter"));
        return false;
    }
    // Numbering starts again with every export, so the first document is "Document 001" each time.
    m_documentCounter = m_whiteboardCounter = m_notebookCounter = m_noteCounter = m_shapeCounter = m_diagramCounter = 0;
    m_exporting = true;
    m_exportZone = exporter->GetZone();
    m_exportList.clear();
    m_exportMarks.clear();
    // The text is settled once here, while SaveExportJpeg asks for the room's level again for
    // every picture.
    m_watermarkText = ExportWatermarkFor(ExportRoomSecrecy());

    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    if (C_TScene* first = view ? view->GetScene(0) : nullptr) first->UpdateTextObjects();

    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        C_TItem* item = dynamic_cast<C_TItem*>(it.value());
        // Items that would not be saved or that the last checking pass found invalid are left out;
        // the next tests drop pending and removed ones, then those without a scene object, of
        // another zone or of a class that is not exported.
        if (!item || !item->ShouldSave() || m_invalid.contains(item->GetID())) continue;
        if (m_pending.contains(item) || m_removed.contains(item)) continue;
        if (!item->GetSceneObject() || item->GetZone() != m_exportZone || !IsExportedClass(item->GetClass())) continue;
        m_exportList.append(item);
    }

    const int total = m_exportList.size();
    SendExportProgress(zoneIndex, 0, total);
    bool result = true;
    // By id, in list order: an item that went away meanwhile is passed over.
    const QList<quint32> ids = [this] {
        QList<quint32> out;
        for (const C_TItem* item : qAsConst(m_exportList)) out << item->GetID();
        return out;
    }();
    int done = 0;
    for (quint32 id : ids) {
        // ExportItem stands on the left of && so that it still runs after an earlier item has
        // failed; the other way round, the first failure would skip the rest.
        if (C_TItem* item = ExportLookup(id)) result = ExportItem(folder, exporter, item) && result;
        // Sent for passed-over items too, so that the count still reaches total.
        SendExportProgress(zoneIndex, ++done, total);
    }

    // Every path after m_exporting was set has to come through here. A return added above would
    // leave items hidden, owned by the local user and the export flag on.
    RestoreAfterExport();
    m_exportList.clear();
    m_exporting = false;
    return result;
}

// Class names are compared exactly. The routines check neither zone nor saved state; ExportToPDF
// has done that when it built its list.
bool C_TItemManager::ExportItem(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    if (!item) return true;
    const QString name = item->GetClass();
    if (name == QLatin1String("ViewerWidget") || name == QLatin1String("WhiteBoard") || name == QLatin1String("VideoSnapshot"))
        return ExportPages(folder, exporter, item);
    if (name == QLatin1String("NoteBook")) return ExportNoteBook(folder, exporter, item);
    if (name == QLatin1String("NoteBook2")) return ExportNoteBook2(folder, exporter, item);
    if (name == QLatin1String("Postit")) return ExportStickyNote(folder, exporter, item);
    if (name == QLatin1String("MultipleEdit")) return ExportMultipleEdit(folder, exporter, item);
    if (name == QLatin1String("Shape")) return ExportShape(folder, exporter, item);
    if (name == QLatin1String("Diagram") || name == QLatin1String("PDiagram")) return ExportDiagram(folder, exporter, item);
    return true;
}

// ---- isolation

C_TItem* C_TItemManager::ExportLookup(quint32 id)
{
    // The existence test comes first, so an id that is gone gives null, which the callers take as
    // the end of a walk or an item to skip.
    return ItemExists(id) ? dynamic_cast<C_TItem*>(C_TSynchCommonManager::GetItem(id)) : nullptr;
}

void C_TItemManager::RememberForExport(C_TItem* item)
{
    // An item is remembered together with all of its members.
    if (m_exportMarks.contains(item)) return;
    QList<C_TItem*> touched{item};
    for (I_TSynchItem* member : item->GetAllMembers())
        if (C_TItem* own = dynamic_cast<C_TItem*>(member)) touched.append(own);
    for (C_TItem* one : qAsConst(touched)) {
        // The first record wins. Recording an item again would store the owner and flags the
        // export itself has set, and the restore would then put those back.
        if (m_exportMarks.contains(one)) continue;
        S_TExportMark mark;
        mark.owner = one->GetOwner();
        mark.hidden = one->GetFlag(C_TItem::FLAG_HIDE);
        mark.modified = one->IsModified();
        mark.flagsChanged = one->AreFlagsChanged();
        mark.allMembersChanged = one->AreAllMembersChanged();
        // Members cannot hold their containers, so the walk ends.
        for (const C_TItem* c = one->GetContainer(); c; c = c->GetContainer()) ++mark.depth;
        m_exportMarks.insert(one, mark);
    }
}

void C_TItemManager::TakeForExport(C_TItem* item)
{
    // Must come before TryAcquire, or the mark would record the local user as the former owner.
    RememberForExport(item);
    item->TryAcquire(GetLocalUserID());
}

// Expects the item to have been taken with TakeForExport first, since its flags are written as the
// local user's. hideWritten is set on this item alone; members remembered along with it get their
// owner back but no flag.
void C_TItemManager::WriteExportHide(C_TItem* item, bool hidden)
{
    RememberForExport(item);
    m_exportMarks[item].hideWritten = true;
    item->SetFlag(C_TItem::FLAG_HIDE, hidden);
}

void C_TItemManager::IsolateItem(C_TItem* item)
{
    if (!item) return;
    // The ancestors, each once: a cycle of parents ends the walk.
    QSet<quint32> ancestors;
    // Climbs by parent id and stops at kItemReferencer or below, at an id already seen, or at a
    // missing item. With parents 200, 201, 200 the walk ends when 200 comes up again.
    for (quint32 id = item->GetParentID(); id > kItemReferencer && !ancestors.contains(id);) {
        ancestors.insert(id);
        C_TItem* ancestor = ExportLookup(id);
        if (!ancestor) break;
        TakeForExport(ancestor);
        // Ancestors are shown even when they are not in the export list; a listed one gets the
        // same value again in the loop below.
        WriteExportHide(ancestor, false);
        id = ancestor->GetParentID();
    }

    // Two container levels are enough to keep a document visible while one of its pages is
    // rendered, the page itself not being in the export list.
    QSet<const C_TItem*> containers;
    if (const C_TItem* container = item->GetContainer()) {
        containers.insert(container);
        if (container->GetContainer()) containers.insert(container->GetContainer());
    }
    // A child, grandchild or great-grandchild of the item, by parent ids.
    const auto isDescendant = [this, item](const C_TItem* listed) {
        // With item 50 and the chain 60, 70, 80, 90 below it, item 80 tests 70, 60, 50 and is a
        // descendant; item 90 tests 80, 70, 60 and is hidden.
        quint32 id = listed->GetParentID();
        for (int depth = 0; depth < 3; ++depth) {
            if (id == item->GetID()) return true;
            const C_TItem* parent = ExportLookup(id);
            if (!parent) return false;
            id = parent->GetParentID();
        }
        return false;
    };

    // Runs for every rendered picture, so each listed item is set anew and nothing remains from
    // the item isolated before.
    for (C_TItem* listed : qAsConst(m_exportList)) {
        TakeForExport(listed);
        const bool visible = ancestors.contains(listed->GetID()) || containers.contains(listed) || isDescendant(listed);
        WriteExportHide(listed, !visible);
    }
    // After the loop on purpose: a listed item is not its own ancestor, container or descendant,
    // so the loop has just hidden it.
    TakeForExport(item);
    WriteExportHide(item, false);
    // False keeps the checking pass out. That pass sends the changes of shared items, which would
    // carry the temporary hide flags to the room, and removes invalid items, to which m_exportList
    // and m_exportMarks may hold plain pointers.
    ProcessPendingItems(false);
}

void C_TItemManager::RestoreAfterExport()
{
    struct S_TRestore
    {
        C_TItem* item;
        S_TExportMark mark;
    };
    // The marks are copied into a list because the map is ordered by pointer, while the owners
    // have to go back in order of depth.
    QList<S_TRestore> restores;
    for (auto it = m_exportMarks.cbegin(); it != m_exportMarks.cend(); ++it) restores.append({it.key(), it.value()});
    m_exportMarks.clear();

    // The flags while the local user still owns the items, so that they can be written.
    for (const S_TRestore& r : qAsConst(restores))
        if (r.mark.hideWritten) r.item->SetFlag(C_TItem::FLAG_HIDE, r.mark.hidden);
    // A container hands its owner to its members: containers first, then their members.
    std::stable_sort(restores.begin(), restores.end(),
                     [](const S_TRestore& a, const S_TRestore& b) { return a.mark.depth < b.mark.depth; });
    // With the order reversed, a page would get its owner back and then lose it again when its
    // document passed its own owner down.
    for (const S_TRestore& r : qAsConst(restores)) r.item->TryAcquire(r.mark.owner);
    // Comes last so that it also covers what the two loops above did to the items.
    for (const S_TRestore& r : qAsConst(restores)) {
        if (!r.mark.hideWritten) continue;
        if (!r.mark.modified) {
            r.item->SetModified(false);
        } else if (!r.mark.flagsChanged && !r.mark.allMembersChanged) {
            // Modified before, but not its flags: the change it still has to send stays.
            r.item->SetModified(false);
            // Off and on again keeps the item modified without the flag change of the export. If
            // its flags or all its members were already marked as changed, neither branch runs and
            // those marks stay.
            r.item->SetModified(true);
        }
    }
}

// ---- the common steps

QImage C_TItemManager::RenderForExport(C_TItem* item)
{
    // Flags and owners changed here stay changed after the picture is made; RestoreAfterExport
    // undoes them once, at the end of the whole export.
    IsolateItem(item);
    C_TSceneObject* object = item->GetSceneObject();
    if (!object) return QImage();
    // Brings the scene in line with the flags just written; rendering before this would still show
    // the previous state.
    if (C_TScene* scene = object->GetScene()) scene->Update(0);
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TRendererDisplay* display = view ? view->GetDisplay() : nullptr;
    // Without a display the picture is null. The routines pass it to the exporter as it is, and
    // SaveExportJpeg drops it.
    return display ? display->RenderSceneObject(object).toImage() : QImage();
}

void C_TItemManager::SaveExportJpeg(const QString& folder, const QImage& picture, const QString& path) const
{
    // The callers build path from folder before this test; with an empty folder it would be a
    // relative path and the file would land in the working directory.
    if (folder.isEmpty() || picture.isNull()) return;
    // The stamp goes on a separate picture for the JPEG; the exporter and the PDF writer are
    // handed the unstamped one.
    const QImage written = ExportRoomSecrecy() != 0 ? DrawWatermark(m_watermarkText, picture) : picture;
    written.save(path, "JPG", 99);
}

bool C_TItemManager::IsUsableExportPage(C_TItem* page) const
{
    const C_TProperty* value = page->FindProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE);
    qint32 resourceId = 0;
    // The id is stored as a signed number and cast back to unsigned for the look-up, so ids in the
    // upper half of the range survive.
    if (!value || value->GetSize() < 1 || !value->GetLong(0, resourceId)) return false;
    C_TResourceManager* resources = GetResourceManager();
    const C_TResource* resource = resources ? resources->GetResource(quint32(resourceId)) : nullptr;
    if (!resource || resource->GetID() == C_TResourceManager::kPlaceholderLive || resource->GetType() != C_TResource::TBitmap)
        return false;
    const C_TItemBitmapSprite* sprite = ExportBitmapSprite(page);
    if (!sprite || !sprite->GetDisplayedPixmap()) return false;
    // The width is cut to a whole number first: 1.9 counts as 1 and is refused, 2.0 is accepted.
    return int(sprite->GetDisplayedSource().width()) > 1;
}

// ---- the routines

bool C_TItemManager::ExportDiagram(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    QString title = ExportTr("Diagram") + QLatin1Char(' ');
    // Tested before the counter moves, so a diagram without a scene object takes no number.
    if (!item->GetSceneObject()) return true;
    ++m_diagramCounter;
    title += ExportNumber2(m_diagramCounter);
    const QImage picture = RenderForExport(item);
    // The exporter gets the page with or without a folder; the class argument stays empty for
    // diagrams.
    if (exporter) exporter->AddPage(picture, title, m_diagramCounter, QString());
    SaveExportJpeg(folder, picture, folder + title + QStringLiteral(".jpg"));
    return true;
}

bool C_TItemManager::ExportShape(const QString& folder, I_TPDFExporter*, C_TItem* item)
{
    // A shape yields nothing but a JPEG, so without a folder there is nothing to do and the
    // exporter is not used.
    if (folder.isEmpty()) return true;
    QString name = folder + ExportTr("Shape") + QLatin1Char(' ');
    // A shape needs at least three child sprites. One with two is skipped before the counter
    // moves, so the files stay numbered without gaps.
    if (ExportElementCount(item) <= 2) return true;
    ++m_shapeCounter;
    name += ExportNumber3(m_shapeCounter) + QStringLiteral(".jpg");
    SaveExportJpeg(folder, RenderForExport(item), name);
    return true;
}

bool C_TItemManager::ExportStickyNote(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    // Counted before the text is known, so an empty note leaves a gap: with the second of three
    // notes empty, the titles are "Note 001" and "Note 003". ExportMultipleEdit shares this
    // counter.
    ++m_noteCounter;
    const QString number = ExportNumber3(m_noteCounter);
    const QString folderName = ExportTr("Sticky Notes");
    const QString text = ExportLastMemberText(item);
    if (text.isEmpty()) return true;
    if (!folder.isEmpty()) {
        // Opening a QFile does not create missing folders, so the path has to exist before the
        // note is appended.
        CreatePath(folder + folderName);
        const QString title = ExportTr("Note") + QLatin1Char(' ') + number;
        // All sticky notes go into this one text file, named like its folder, while each picture
        // gets a file of its own.
        AppendExportNote(folder + folderName + QLatin1Char('/') + folderName + QStringLiteral(".txt"), title,
                         ExportFileText(text));
        if (ExportHasSprite(item))
            SaveExportJpeg(folder, RenderForExport(item), folder + folderName + QLatin1Char('/') + title + QStringLiteral(".jpg"));
    }
    if (exporter) exporter->AddNote(ExportNoteText(text), item->GetClass(), QString());
    return true;
}

bool C_TItemManager::ExportMultipleEdit(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    // One number for the whole item: every zone with text adds its own entry to the text file
    // under the same title.
    ++m_noteCounter;
    const QString number = ExportNumber3(m_noteCounter);
    const QString folderName = ExportTr("Sticky Notes");
    const QString title = ExportTr("Note") + QLatin1Char(' ') + number;
    bool found = false;
    for (I_TItem* member : item->GetMembers()) {
        const C_TItem* zone = dynamic_cast<const C_TItem*>(member);
        if (!zone || zone->GetClass() != QLatin1String("FixedEditZone")) continue;
        const QString text = ExportLastMemberText(zone);
        if (text.isEmpty()) continue;
        found = true;
        if (!folder.isEmpty()) {
            CreatePath(folder + folderName);
            AppendExportNote(folder + folderName + QLatin1Char('/') + folderName + QStringLiteral(".txt"), title,
                             ExportFileText(text));
        }
        // Passes the class name ExportStickyNote passes for a "Postit", so the exporter receives
        // both kinds of note alike.
        if (exporter) exporter->AddNote(ExportNoteText(text), QStringLiteral("Postit"), QString());
    }
    // One picture for all zones, made after the loop, and none when every zone was empty.
    if (found && ExportHasSprite(item) && !folder.isEmpty())
        SaveExportJpeg(folder, RenderForExport(item), folder + folderName + QLatin1Char('/') + title + QStringLiteral(".jpg"));
    return true;
}

bool C_TItemManager::ExportNoteBook2(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    // Shared with ExportNoteBook and moved before the text is known, so the two classes number in
    // one sequence and an empty notebook leaves a gap.
    ++m_notebookCounter;
    const QString number = ExportNumber3(m_notebookCounter);
    C_OLKSynchObject* object = item->GetSynchObject(true);
    // The text is read from the script object's "m_edit" member rather than from member items. A
    // missing object, or a member that is no C_OLKText, counts as an empty notebook.
    const auto* edit = object ? dynamic_cast<const C_OLKText*>(object->GetMemberTexts().Get("m_edit")) : nullptr;
    const QString text = edit ? edit->GetText() : QString();
    if (text.isEmpty()) return true;
    if (!folder.isEmpty()) {
        const QString notebook = ExportTr("NoteBook");
        CreatePath(folder + notebook);
        const QString title = notebook + QLatin1Char(' ') + number;
        AppendExportNote(folder + notebook + QLatin1Char('/') + notebook + QStringLiteral(".txt"), title, ExportFileText(text));
    }
    if (exporter) exporter->AddNote(ExportNoteText(text), item->GetClass(), QString());
    return true;
}

bool C_TItemManager::ExportNoteBook(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    ++m_notebookCounter;
    const QString title = ExportTr("NoteBook") + QLatin1Char(' ') + ExportNumber3(m_notebookCounter);
    QString collected;
    // The texts are children of the notebook, not members, and are joined in the order of the
    // child list.
    for (quint32 id : item->GetChildren()) {
        const QString text = ExportTextOf(ExportLookup(id));
        // Short texts with a slash are page numbers.
        if (text.isEmpty() || (text.size() <= 7 && text.contains(QLatin1Char('/')))) continue;
        collected += text + QLatin1Char('\n');
    }
    if (collected.isEmpty()) return true;
    // Done once for both receivers, so the exporter gets Windows line ends here, whereas
    // ExportNoteText leaves them as they are.
    collected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    if (!folder.isEmpty()) {
        // Each notebook has its own file, replaced rather than appended to. QSaveFile writes to a
        // temporary file and puts it in place at commit(), so a failed write leaves the old file.
        QSaveFile file(folder + title + QStringLiteral(".txt"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(collected.toUtf8());
            file.commit();
        }
    }
    if (exporter) exporter->AddNote(collected, item->GetClass(), title);
    return true;
}

bool C_TItemManager::ExportPages(const QString& folder, I_TPDFExporter* exporter, C_TItem* item)
{
    const QString name = item->GetClass();
    QString title;
    if (name == QLatin1String("VideoSnapshot")) {
        title = ExportTr("Snapshot") + QLatin1Char(' ');
    } else if (name == QLatin1String("ViewerWidget")) {
        title = ExportTr("Document") + QLatin1Char(' ') + ExportNumber3(++m_documentCounter);
    } else {
        title = ExportTr("WhiteBoard") + QLatin1Char(' ') + ExportNumber3(++m_whiteboardCounter);
    }

    QList<C_TItem*> members;
    for (I_TItem* member : item->GetMembers())
        if (C_TItem* page = dynamic_cast<C_TItem*>(member)) members << page;
    // Counts members of every class, not just pages; it decides below on a PDF and on the width of
    // the page numbers.
    const int count = item->GetMemberCount();

    bool ownPdf = false;
    if (name == QLatin1String("WhiteBoard")) {
        int drawn = 0;
        for (C_TItem* page : qAsConst(members)) {
            if (page->GetClass() == QLatin1String("WhiteBoardPage") && IsUsableExportPage(page)
                && ExportElementCount(page) > 0)
                ++drawn;
        }
        // A whiteboard with five pages of which one is drawn still gives a JPEG; blank pages do
        // not count towards a PDF.
        ownPdf = drawn >= 2;
    } else {
        // Here the member count alone decides, whether or not the pages turn out to be usable.
        ownPdf = count >= 2;
    }

    std::unique_ptr<C_TPDFWriter> pdf;
    if (ownPdf) {
        // Unlike the JPEGs, the PDF is written without a folder too: it then goes to the path
        // manager's export folder.
        const QString pdfFolder =
            !folder.isEmpty() || !C_TPathManager::GetInstance() ? folder : C_TPathManager::GetInstance()->GetExportFolder();
        C_TMain* main = C_TMain::Get();
        const C_TSave* save = main && main->GetSaveManager() ? main->GetSaveManager()->GetCurrentSave() : nullptr;
        pdf = std::make_unique<C_TPDFWriter>(pdfFolder, save);
        // No closing call follows: the writer is destroyed with its unique_ptr when the function
        // returns.
        pdf->Open(title + QStringLiteral(".pdf"));
    }

    int number = 1;
    for (C_TItem* page : qAsConst(members)) {
        if (!IsExportPageClass(page->GetClass())) continue;
        // Has to precede the tests below, which read the sprite of the scene object.
        page->UpdateSceneObject();
        const bool usable = IsUsableExportPage(page);
        // An empty whiteboard page is left out and keeps its number for the next page.
        if (usable && page->GetClass() == QLatin1String("WhiteBoardPage") && ExportElementCount(page) == 0) continue;
        if (usable) {
            const QImage picture = RenderForExport(page);
            // The exporter gets every usable page as a picture, whichever file form is chosen
            // next.
            if (exporter) exporter->AddPage(picture, title, number, page->GetClass());
            if (pdf) {
                pdf->AddImagePage(picture);
            } else {
                QString digits = QString::number(number);
                if (number < 10) digits.prepend(QLatin1Char('0'));
                // With 5 members page 3 is "03"; with 120 members it is "003" and page 42 is
                // "042", so the files sort by name in page order.
                if (count > 99 && number < 100) digits.prepend(QLatin1Char('0'));
                SaveExportJpeg(folder, picture,
                               folder + title + QLatin1Char(' ') + ExportTr("page") + QLatin1Char(' ') + digits + QStringLiteral(".jpg"));
            }
        }
        // An unusable page also gets here and uses up its number: if the second of three cannot be
        // drawn, the others are 1 and 3.
        ++number;
    }
    return true;
}
