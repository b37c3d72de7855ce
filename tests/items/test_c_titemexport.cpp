// The export of a zone's items: which items are exported, the routine of each class with its
// titles, numbers, pages, notes and files, the PDF of a document, the watermark of a secret
// room, the isolation of the rendered item, and the table left as it was.
#include "../synch/c_tfakechannelslot.h"
#include "c_olksynchobject.h"
#include "c_tcalltracerecorder.h"
#include "c_troomprobe.h"
#include "c_titembitmapsprite.h"
#include "c_titemdummysprite.h"
#include "c_titemtextsprite.h"
#include "c_titemworld.h"
#include "c_tlogicalsequencerclient.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_trecordingpdfexporter.h"
#include "c_tresourceimage.h"
#include "c_tsceneobject.h"
#include "c_tserversmanagerprobe.h"
#include "c_ttempfoldertest.h"
#include "s_taskupdateitem.h"
#include "tchannels.h"
#include "tconcretemanagers.h"
#include "tguimessagecodes.h"
#include "tpdfinfo.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {
constexpr quint32 kFirst = 3355443;
constexpr quint64 kMe = 0x42;
constexpr quint64 kOther = 0x77;

// A drawn element of an item (a stroke, a shape): notes the id of its item each time an
// export draws it.
class C_TExportElementSprite : public C_TItemDummySprite
{
public:
    C_TExportElementSprite(quint32 itemId, QList<quint32>* drawn) : m_itemId(itemId), m_drawn(drawn) {}
    void DrawForExport(C_TExportPainter& painter) override
    {
        m_drawn->append(m_itemId);
        C_TItemDummySprite::DrawForExport(painter);
    }

private:
    quint32 m_itemId;
    QList<quint32>* m_drawn;
};
}  // namespace

class ItemExport : public C_TItemWorld
{
protected:
    void SetUp() override
    {
        C_TItemWorld::SetUp();
        m_slot.OpenAs(kMe, 0);
        MakeScenes();
        // The first scene shown, as a table's: what is hidden draws nothing.
        Scene(0)->SetVisible(true);
        Scene(0)->SetActive(true);
        m_image = LocalPicture(QStringLiteral("export_image"), 8, 4);
        m_thin = LocalPicture(QStringLiteral("export_thin"), 1, 4);
        m_main->AttachGUI(&m_gui);
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.path() + QLatin1Char('/');
        Log();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        m_main->AttachGUI(nullptr);
        m_slot.Close();
    }

    // An item under a parent with a position and a size, and its scene object.
    C_TItem* Placed(quint32 id, quint8 type, const QString& className, quint32 parent = 50, float w = 40, float h = 30)
    {
        C_TItem* item = Make(id, type, 0, className);
        item->SetParentID(parent);
        Floats(item, 1, {0, 0, 0, 0});
        Floats(item, 8, {w, h});
        if (type == C_TItem::TypeSprite) Longs(item, 5, {qint32(m_image)});
        EXPECT_TRUE(item->CreateSceneObject(true, false));
        EXPECT_NE(item->GetSceneObject(), nullptr) << id;
        return item;
    }
    C_TItem* Layer(quint32 id, const QString& className, quint32 parent = 50) { return Placed(id, C_TItem::TypeLayer, className, parent); }

    // A page member of a document: drawable or not (a picture one pixel wide), with that many
    // drawn elements.
    C_TItem* Page(C_TItem* document, quint32 id, const QString& className, bool usable, int elements = 1, float w = 40,
                  float h = 30)
    {
        C_TItem* page = new C_TItem(m_manager, id);
        page->SetType(C_TItem::TypeSprite);
        page->SetClass(className);
        page->SetParentID(document->GetID());
        Floats(page, 1, {0, 0, 0, 0});
        Floats(page, 8, {w, h});
        Longs(page, 5, {qint32(usable ? m_image : m_thin)});
        EXPECT_TRUE(document->AddMember(page));
        EXPECT_TRUE(page->CreateSceneObject(false, false));
        C_TItemBitmapSprite* sprite = page->GetSceneObject() ? dynamic_cast<C_TItemBitmapSprite*>(page->GetSceneObject()->GetSprite()) : nullptr;
        EXPECT_NE(sprite, nullptr);
        if (sprite) {
            EXPECT_NE(sprite->GetDisplayedPixmap(), nullptr) << id;
            AddElements(page, elements);
        }
        return page;
    }
    // A member that is not a page.
    C_TItem* Member(C_TItem* container, quint32 id, const QString& className)
    {
        C_TItem* member = new C_TItem(m_manager, id);
        member->SetType(C_TItem::TypeLayer);
        member->SetClass(className);
        EXPECT_TRUE(container->AddMember(member));
        return member;
    }
    C_TItem* TextMember(C_TItem* container, quint32 id, const QString& text)
    {
        C_TItem* member = new C_TItem(m_manager, id);
        member->SetType(C_TItem::TypeText);
        Texts(member, 5, {text});
        EXPECT_TRUE(container->AddMember(member));
        return member;
    }
    // Gives the item's sprite that many more child sprites, drawn elements of the item.
    void AddElements(C_TItem* item, int count)
    {
        C_TItemSprite* sprite = item->GetSceneObject() ? item->GetSceneObject()->GetSprite() : nullptr;
        ASSERT_NE(sprite, nullptr) << item->GetID();
        for (int i = 0; i < count; ++i) {
            m_elements.push_back(std::make_unique<C_TExportElementSprite>(item->GetID(), &m_drawn));
            m_elements.back()->SetParentSprite(sprite);
        }
    }

    bool Export(const QString& folder, int zoneIndex = 0) { return m_manager->ExportToPDF(folder, &m_exporter, zoneIndex); }
    QStringList Files(const QString& folder) const
    {
        QStringList out;
        QDir dir(folder);
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            if (info.isDir())
                for (const QString& inner : QDir(info.filePath()).entryList(QDir::Files, QDir::Name))
                    out << info.fileName() + QLatin1Char('/') + inner;
            else
                out << info.fileName();
        }
        return out;
    }
    QStringList Progress() const
    {
        QStringList out;
        for (const auto& call : m_gui.Messages(TGuiMessage::CORE_PROGRESS)) out << QString::number(call.value) + " " + call.text;
        return out;
    }
    static QString ExportFolder() { return C_TPathManager::GetInstance()->GetExportFolder(); }
    QList<S_TMessage*> Sent(quint16 type) const
    {
        QList<S_TMessage*> found;
        for (S_TMessage* m : m_channel.m_sent)
            if (m->GetType() == type) found << m;
        return found;
    }

    C_TFakeChannelSlot m_slot{TChannel::kLogical};
    C_TFakeChannel& m_channel = m_slot.Channel();
    C_TRecordingAdminGUI m_gui;
    C_TRecordingPdfExporter m_exporter;
    QTemporaryDir m_dir{TestSupport::HomeDir() + "/export-XXXXXX"};
    quint32 m_image = 0;  // the 8 x 4 picture sprites and pages show
    quint32 m_thin = 0;   // the 1 x 4 picture of the pages that cannot be drawn
    QString m_folder;
    QList<quint32> m_drawn;  // the items whose elements an export drew, in drawing order
    std::vector<std::unique_ptr<C_TExportElementSprite>> m_elements;
};

// ---- the items exported --------------------------------------------------------------------

TEST_F(ItemExport, TenDiagramsNumberedWithTwoDigits)
{
    for (quint32 i = 0; i < 10; ++i) Layer(kFirst + i, i % 2 ? "PDiagram" : "Diagram");
    QList<bool> exporting;
    m_exporter.m_onPage = [&](const C_TRecordingPdfExporter::S_TPage&) { exporting << m_manager->IsExporting(); };
    // A hidden text of the first scene whose sprite was left shown: the export brings the
    // texts up to date first.
    Font(QStringLiteral("Sans"), QStringLiteral("Liberation Sans"));
    C_TItem* text = Make(kFirst + 20, C_TItem::TypeText, 0, "Text");
    text->SetParentID(50);
    Floats(text, 1, {0, 0, 0, 0});
    Texts(text, 5, {"hidden"});
    Texts(text, 15, {"Sans"});
    ASSERT_TRUE(text->CreateSceneObject(false, false));
    text->GetSceneObject()->SetVisible(false);
    C_TItemSprite* textSprite = text->GetSceneObject()->GetSprite();
    ASSERT_NE(textSprite, nullptr);
    textSprite->SetVisible(true);
    ASSERT_TRUE(textSprite->IsShown());

    TestSupport::TraceClear();
    EXPECT_TRUE(Export(m_folder, 2));
    EXPECT_FALSE(m_manager->IsExporting());
    EXPECT_EQ(exporting, QVector<bool>(10, true).toList());
    QStringList rendered;
    for (quint32 i = 0; i < 10; ++i)
        rendered << QStringLiteral("C_TRendererDisplay::RenderSceneObject(%1)").arg(kFirst + i);
    EXPECT_EQ(TestSupport::Trace().filter("RenderSceneObject"), rendered) << "each page is its own item's picture";
    EXPECT_FALSE(textSprite->IsShown());

    QStringList titles, files, progress{"5 0#|:|~10"};
    for (int i = 1; i <= 10; ++i) {
        titles << QStringLiteral("Diagram %1").arg(i, 2, 10, QLatin1Char('0'));
        files << titles.last() + ".jpg";
        progress << QStringLiteral("5 %1#|:|~10").arg(i);
    }
    EXPECT_EQ(m_exporter.Titles(), titles);
    EXPECT_EQ(Files(m_folder), files);
    EXPECT_EQ(Progress(), progress);
    ASSERT_EQ(m_exporter.m_pages.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto& page = m_exporter.m_pages[i];
        EXPECT_EQ(page.index, i + 1);
        EXPECT_TRUE(page.kind.isEmpty());
        EXPECT_EQ(page.picture.size(), QSize(40, 30));
        // The layers draw nothing: each page is blank white, never the memory it was made in.
        EXPECT_EQ(page.picture.pixelColor(20, 15), QColor(Qt::white));
    }
    EXPECT_EQ(QImage(m_folder + "Diagram 01.jpg").size(), QSize(40, 30));
    EXPECT_TRUE(m_exporter.m_notes.isEmpty());

    // The counters start again at every export.
    m_exporter.m_pages.clear();
    EXPECT_TRUE(Export(QString()));
    EXPECT_EQ(m_exporter.Titles().first(), QStringLiteral("Diagram 01"));
}

// Only the saveable items of the exporter's zone that have a scene object and an exported
// class, each once, in id order.
TEST_F(ItemExport, WhichItemsAreExported)
{
    Layer(kFirst + 9, "Diagram");
    C_TItem* otherZone = Layer(kFirst + 1, "Diagram");
    otherZone->SetZone(3);
    C_TItem* noObject = Make(kFirst + 2, C_TItem::TypeLayer, 0, "Diagram");
    noObject->SetParentID(50);
    Layer(kFirst + 3, "Card");
    C_TItem* container = Layer(kFirst + 4, "Group");
    Member(container, kFirst + 5, "Diagram");
    C_TItem* notSaveable = Layer(kFirst + 6, "Diagram");
    notSaveable->SetFlag(C_TItem::FLAG_NOT_SAVEABLE, true);
    Layer(kFirst + 7, "Diagram", 99);  // out of scene
    C_TItem* local = Layer(C_TItem::ItemFirstLocal, "Diagram");
    ASSERT_NE(local->GetSceneObject(), nullptr);
    Layer(kFirst + 8, "Diagram");
    for (quint32 id = kFirst + 1; id <= kFirst + 9; ++id)
        if (id != kFirst + 2 && id != kFirst + 5) AddElements(m_manager->GetTableItem(id), 1);
    AddElements(local, 1);

    EXPECT_TRUE(Export(QString(), 1));
    EXPECT_EQ(m_exporter.Titles(), QStringList({"Diagram 01", "Diagram 02"}));
    EXPECT_EQ(m_drawn, (QList<quint32>{kFirst + 8, kFirst + 9})) << "the items rendered";
    EXPECT_EQ(Progress(), QStringList({"4 0#|:|~2", "4 1#|:|~2", "4 2#|:|~2"}));

    // Another zone's exporter gets that zone's item; no exporter exports nothing.
    C_TRecordingPdfExporter zone3(3);
    EXPECT_TRUE(m_manager->ExportToPDF(QString(), &zone3, 0));
    EXPECT_EQ(zone3.Titles(), QStringList{"Diagram 01"});
    EXPECT_FALSE(m_manager->ExportToPDF(m_folder, nullptr, 0));
    EXPECT_FALSE(m_manager->IsExporting());
    EXPECT_TRUE(Files(m_folder).isEmpty());
}

TEST_F(ItemExport, EmptyZoneSendsOnlyTheFirstProgress)
{
    EXPECT_TRUE(Export(m_folder, 7));
    EXPECT_EQ(Progress(), QStringList{"10 0#|:|~0"});
    EXPECT_TRUE(m_exporter.m_pages.isEmpty());
}

// ---- documents ---------------------------------------------------------------------------

// Two snapshot pages and no folder: a PDF of their own in the day's export folder; one page
// goes to the exporter only.
TEST_F(ItemExport, SnapshotWithTwoPagesGetsItsOwnPdf)
{
    C_TItem* snapshot = Layer(kFirst, "VideoSnapshot");
    Page(snapshot, kFirst + 1, "SnapshotPage", true, 1, 400, 200);
    Page(snapshot, kFirst + 2, "SnapshotPage", true, 1, 400, 200);

    EXPECT_TRUE(Export(QString()));
    ASSERT_EQ(m_exporter.m_pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_exporter.m_pages[i].title, QStringLiteral("Snapshot "));
        EXPECT_EQ(m_exporter.m_pages[i].index, i + 1);
        EXPECT_EQ(m_exporter.m_pages[i].kind, QStringLiteral("SnapshotPage"));
    }
    EXPECT_EQ(Files(ExportFolder()), QStringList{"Snapshot .pdf"});
    const TPdfInfo info = TPdfInfo::Read(ExportFolder() + "Snapshot .pdf");
    ASSERT_EQ(info.pages, 2) << info.error.toStdString();
    EXPECT_EQ(info.creator, QStringLiteral("Qellan"));
    ASSERT_EQ(info.pageSizes.size(), 2);
    EXPECT_NEAR(info.pageSizes[0].width(), 144, 0.5) << "400 pixels at 200 dpi";
    EXPECT_NEAR(info.pageSizes[0].height(), 72, 0.5);
}

TEST_F(ItemExport, SnapshotWithOnePageGetsNoPdf)
{
    C_TItem* snapshot = Layer(kFirst, "VideoSnapshot");
    Page(snapshot, kFirst + 1, "SnapshotPage", true);
    EXPECT_TRUE(Export(QString()));
    ASSERT_EQ(m_exporter.m_pages.size(), 1);
    EXPECT_EQ(m_exporter.m_pages[0].index, 1);
    EXPECT_TRUE(Files(ExportFolder()).isEmpty());
}

// A document viewer's pages go to its own PDF in the given folder, never to page JPEGs; a
// whiteboard needs two drawn pages for a PDF of its own.
TEST_F(ItemExport, DocumentsWithAPdfOfTheirOwnWriteNoPageJpeg)
{
    C_TItem* viewer = Layer(kFirst, "ViewerWidget");
    Page(viewer, kFirst + 1, "ViewerPage", true);
    Page(viewer, kFirst + 2, "ViewerPage", false);
    Page(viewer, kFirst + 3, "ViewerPage", true);
    C_TItem* board = Layer(kFirst + 10, "WhiteBoard");
    Page(board, kFirst + 11, "WhiteBoardPage", true, 2);
    Page(board, kFirst + 12, "WhiteBoardPage", true, 1);
    C_TItem* lone = Layer(kFirst + 20, "WhiteBoard");
    Page(lone, kFirst + 21, "WhiteBoardPage", true, 1);
    Page(lone, kFirst + 22, "WhiteBoardPage", true, 0);

    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(Files(m_folder), QStringList({"Document 001.pdf", "WhiteBoard 001.pdf", "WhiteBoard 002 page 01.jpg"}));
    EXPECT_EQ(TPdfInfo::Read(m_folder + "Document 001.pdf").pages, 2);
    EXPECT_EQ(TPdfInfo::Read(m_folder + "WhiteBoard 001.pdf").pages, 2);
    QStringList pages;
    for (const auto& page : m_exporter.m_pages) pages << QStringLiteral("%1 %2 %3").arg(page.title).arg(page.index).arg(page.kind);
    EXPECT_EQ(pages, QStringList({"Document 001 1 ViewerPage", "Document 001 3 ViewerPage", "WhiteBoard 001 1 WhiteBoardPage",
                                  "WhiteBoard 001 2 WhiteBoardPage", "WhiteBoard 002 1 WhiteBoardPage"}));
}

// Unusable pages use up a number, empty drawn whiteboard pages do not.
TEST_F(ItemExport, WhiteboardPageNumbers)
{
    const struct
    {
        const char* name;
        bool firstUsable;
        int firstElements;
        int expected;
    } rows[] = {
        {"two unusable pages before", false, 1, 3},
        {"an empty drawn page first", true, 0, 2},
    };
    quint32 id = kFirst;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        C_TItem* board = Layer(id, "WhiteBoard");
        Page(board, id + 1, "WhiteBoardPage", row.firstUsable, row.firstElements);
        Page(board, id + 2, "WhiteBoardPage", false);
        Page(board, id + 3, "WhiteBoardPage", true, 4);
        m_exporter.m_pages.clear();
        EXPECT_TRUE(Export(m_folder));
        ASSERT_EQ(m_exporter.m_pages.size(), 1);
        EXPECT_EQ(m_exporter.m_pages[0].index, row.expected);
        EXPECT_TRUE(QFileInfo::exists(m_folder + QStringLiteral("WhiteBoard 001 page 0%1.jpg").arg(row.expected)));
        m_manager->RemoveItem(id);
        id += 10;
    }
}

// A page's number has a third digit when its document has more than 99 members.
TEST_F(ItemExport, PageJpegNumberDigitsFollowTheMemberCount)
{
    const struct
    {
        int members;
        const char* file;
    } rows[] = {{150, "WhiteBoard 001 page 001.jpg"}, {20, "WhiteBoard 001 page 01.jpg"}};
    quint32 id = kFirst;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.members);
        QTemporaryDir dir(TestSupport::HomeDir() + "/pages-XXXXXX");
        C_TItem* board = Layer(id, "WhiteBoard");
        Page(board, id + 1, "WhiteBoardPage", true, 3);
        for (int i = 2; i <= row.members; ++i) Member(board, id + quint32(i), "Label");
        ASSERT_EQ(board->GetMemberCount(), row.members);
        EXPECT_TRUE(Export(dir.path() + "/"));
        EXPECT_EQ(Files(dir.path()), QStringList{row.file});
        m_manager->RemoveItem(id);
        id += 1000;
    }
}

// ---- notes -------------------------------------------------------------------------------

// A bell before a line feed joins the lines in the file; the exporter gets the text without
// its bells. An empty note writes nothing but uses up its number.
TEST_F(ItemExport, StickyNotes)
{
    Layer(kFirst, "Postit");
    C_TItem* note = Layer(kFirst + 1, "Postit");
    TextMember(note, kFirst + 2, "older");
    TextMember(note, kFirst + 3, "a\a\nb");
    TextMember(note, kFirst + 4, "");

    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(TestSupport::ReadFile(m_folder + "Sticky Notes/Sticky Notes.txt"), QByteArray("Note 002:\r\nab\r\n\r\n"));
    ASSERT_EQ(m_exporter.m_notes.size(), 1);
    EXPECT_EQ(m_exporter.m_notes[0].text, QStringLiteral("a\nb"));
    EXPECT_EQ(m_exporter.m_notes[0].kind, QStringLiteral("Postit"));
    EXPECT_TRUE(m_exporter.m_notes[0].title.isEmpty());
    EXPECT_EQ(Files(m_folder), QStringList({"Sticky Notes/Note 002.jpg", "Sticky Notes/Sticky Notes.txt"}));

    // A second export appends.
    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(TestSupport::ReadFile(m_folder + "Sticky Notes/Sticky Notes.txt"),
              QByteArray("Note 002:\r\nab\r\n\r\nNote 002:\r\nab\r\n\r\n"));
}

// Each text of a multiple edit is its own entry and note under one number; one picture.
TEST_F(ItemExport, MultipleEditNotes)
{
    C_TItem* edit = Layer(kFirst, "MultipleEdit");
    AddElements(edit, 1);
    TextMember(Member(edit, kFirst + 1, "FixedEditZone"), kFirst + 11, "x\ny");
    Member(edit, kFirst + 2, "FixedEditZone");
    TextMember(Member(edit, kFirst + 3, "Label"), kFirst + 13, "not a zone");
    TextMember(Member(edit, kFirst + 4, "FixedEditZone"), kFirst + 14, "z");

    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(TestSupport::ReadFile(m_folder + "Sticky Notes/Sticky Notes.txt"),
              QByteArray("Note 001:\r\nx\r\ny\r\n\r\nNote 001:\r\nz\r\n\r\n"));
    ASSERT_EQ(m_exporter.m_notes.size(), 2);
    EXPECT_EQ(m_exporter.m_notes[0].text, QStringLiteral("x\ny"));
    EXPECT_EQ(m_exporter.m_notes[1].text, QStringLiteral("z"));
    for (const auto& note : m_exporter.m_notes) EXPECT_EQ(note.kind, QStringLiteral("Postit"));
    EXPECT_EQ(Files(m_folder), QStringList({"Sticky Notes/Note 001.jpg", "Sticky Notes/Sticky Notes.txt"}));
    EXPECT_EQ(m_drawn, QList<quint32>{kFirst}) << "one picture";
}

// Child texts of at most 7 characters with a slash are page numbers; the file is replaced.
TEST_F(ItemExport, NotebookCollectsItsChildTexts)
{
    C_TItem* book = Layer(kFirst, "NoteBook");
    for (const auto& child : {std::make_pair(kFirst + 1, "3/12"), std::make_pair(kFirst + 2, "13/12/2020"),
                              std::make_pair(kFirst + 3, "")}) {
        C_TItem* text = Make(child.first, C_TItem::TypeText, 0, "Text");
        Texts(text, 5, {child.second});
        text->SetParentID(book->GetID());
    }
    Layer(kFirst + 10, "NoteBook");  // no text: nothing, but its number is used

    TestSupport::WriteFile(m_folder + "NoteBook 001.txt", "an older export that is much longer");
    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(TestSupport::ReadFile(m_folder + "NoteBook 001.txt"), QByteArray("13/12/2020\r\n"));
    ASSERT_EQ(m_exporter.m_notes.size(), 1);
    EXPECT_EQ(m_exporter.m_notes[0].text, QStringLiteral("13/12/2020\r\n"));
    EXPECT_EQ(m_exporter.m_notes[0].kind, QStringLiteral("NoteBook"));
    EXPECT_EQ(m_exporter.m_notes[0].title, QStringLiteral("NoteBook 001"));
    EXPECT_EQ(Files(m_folder), QStringList{"NoteBook 001.txt"});
}

// The text of the script object's "m_edit" text object, appended as sticky notes are.
TEST_F(ItemExport, NotebookTwoReadsItsEditText)
{
    C_TItem* book = Layer(kFirst, "NoteBook2");
    C_TItem* edit = Make(kFirst + 1, C_TItem::TypeText, 0, "Text");
    Texts(edit, 5, {"p\a\nq\r"});
    C_OLKSynchObject* object = book->GetSynchObject(true);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(edit->SetName(QStringLiteral("m_edit")));
    ASSERT_TRUE(book->AddMember(edit));
    C_TItem* unnamed = Layer(kFirst + 2, "NoteBook2");  // no "m_edit": nothing
    ASSERT_NE(unnamed, nullptr);

    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(TestSupport::ReadFile(m_folder + "NoteBook/NoteBook.txt"), QByteArray("NoteBook 001:\r\npq\r\r\n\r\n"));
    ASSERT_EQ(m_exporter.m_notes.size(), 1);
    EXPECT_EQ(m_exporter.m_notes[0].text, QStringLiteral("p\nq\r"));
    EXPECT_EQ(m_exporter.m_notes[0].kind, QStringLiteral("NoteBook2"));
    EXPECT_TRUE(m_exporter.m_notes[0].title.isEmpty());

    // The membership ended: the name reads as nothing.
    ASSERT_TRUE(book->RemoveMember(edit));
    m_exporter.m_notes.clear();
    EXPECT_TRUE(Export(m_folder));
    EXPECT_TRUE(m_exporter.m_notes.isEmpty());
    // A removed member is nobody's: the manager takes it back, so that it is deleted with the
    // other items.
    m_manager->RemoveDetachedItem(edit->GetID());
    EXPECT_TRUE(edit->SetMemberOf(nullptr));
    EXPECT_TRUE(m_manager->AddItem(edit));
}

// A shape with more than two elements is a JPEG, written only with a folder; nothing goes to
// the exporter.
TEST_F(ItemExport, ShapesWithEnoughElements)
{
    AddElements(Layer(kFirst, "Shape"), 3);
    AddElements(Layer(kFirst + 1, "Shape"), 2);
    AddElements(Layer(kFirst + 2, "Shape"), 5);
    EXPECT_TRUE(Export(m_folder));
    EXPECT_EQ(Files(m_folder), QStringList({"Shape 001.jpg", "Shape 002.jpg"}));
    EXPECT_TRUE(m_exporter.m_pages.isEmpty());

    m_drawn.clear();
    EXPECT_TRUE(Export(QString()));
    EXPECT_TRUE(m_drawn.isEmpty()) << "nothing rendered";
}

// ---- secrecy -----------------------------------------------------------------------------

// The JPEGs of a secret room carry its watermark; the pictures the exporter gets do not.
TEST_F(ItemExport, WatermarkOnTheJpegsOfASecretRoom)
{
    Placed(kFirst, C_TItem::TypeLayer, "Diagram", 50, 300, 200);
    C_TItem* board = Layer(kFirst + 1, "WhiteBoard");
    Page(board, kFirst + 2, "WhiteBoardPage", true, 1, 300, 200);

    EXPECT_TRUE(Export(m_folder));
    const QList<C_TRecordingPdfExporter::S_TPage> plain = m_exporter.m_pages;
    EXPECT_TRUE(TestSupport::Trace().filter("DrawWatermark").isEmpty());

    QTemporaryDir secret(TestSupport::HomeDir() + "/secret-XXXXXX");
    const QString secretFolder = secret.path() + "/";
    C_TRoomProbe::SetSecrecy(*C_TRoomProbe::Room(), 2);
    m_exporter.m_pages.clear();
    EXPECT_TRUE(Export(secretFolder));
    EXPECT_EQ(TestSupport::Trace().filter("DrawWatermark"),
              QStringList({"DrawWatermark(REUNION CONFIDENTIELLE)", "DrawWatermark(REUNION CONFIDENTIELLE)"}));

    const QStringList files = Files(m_folder);
    EXPECT_EQ(files, QStringList({"Diagram 01.jpg", "WhiteBoard 001 page 01.jpg"}));
    EXPECT_EQ(Files(secretFolder), files);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_NE(TestSupport::ReadFile(m_folder + file), TestSupport::ReadFile(secretFolder + file));
    }
    ASSERT_EQ(m_exporter.m_pages.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i) EXPECT_EQ(m_exporter.m_pages[i].picture, plain[i].picture);
}

TEST_F(ItemExport, WatermarkTextByLevel)
{
    Layer(kFirst, "Diagram");
    const struct
    {
        int level;
        QString text;
    } rows[] = {{1, "DIFFUSION RESTREINTE"}, {3, QStringLiteral("REUNION SECRÈTE")}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.level);
        C_TRoomProbe::SetSecrecy(*C_TRoomProbe::Room(), qint8(row.level));
        TestSupport::TraceClear();
        EXPECT_TRUE(Export(m_folder));
        EXPECT_EQ(TestSupport::Trace().filter("DrawWatermark"), QStringList{"DrawWatermark(" + row.text + ")"});
    }
    // Without a folder nothing is written, so nothing is marked.
    TestSupport::TraceClear();
    EXPECT_TRUE(Export(QString()));
    EXPECT_TRUE(TestSupport::Trace().filter("DrawWatermark").isEmpty());
}

// ---- isolation and the table afterwards ----------------------------------------------------

// While an item is rendered the other exported items are hidden; its ancestors, its
// container and its children stay visible, and all of them are the local user's.
TEST_F(ItemExport, TheRenderedItemIsShownAlone)
{
    C_TItem* group = Layer(kFirst, "Group");
    C_TItem* diagram = Layer(kFirst + 1, "Diagram", group->GetID());
    C_TItem* child = Layer(kFirst + 2, "Diagram", diagram->GetID());
    C_TItem* grandChild = Layer(kFirst + 3, "Diagram", child->GetID());
    C_TItem* greatGrandChild = Layer(kFirst + 4, "Diagram", grandChild->GetID());
    C_TItem* deeper = Layer(kFirst + 5, "Diagram", greatGrandChild->GetID());
    C_TItem* apart = Layer(kFirst + 6, "Diagram");
    QStringList seen;
    m_exporter.m_onPage = [&](const C_TRecordingPdfExporter::S_TPage& page) {
        QString line = page.title + ":";
        for (C_TItem* item : {group, diagram, child, grandChild, greatGrandChild, deeper, apart})
            line += QStringLiteral(" %1%2").arg(item->GetFlag(C_TItem::FLAG_HIDE) ? "h" : "v").arg(item->GetOwner() == kMe ? "" : "?");
        seen << line;
    };
    EXPECT_TRUE(Export(QString()));
    const QStringList expected{
        "Diagram 01: v v v v v h h",  // three generations below it stay, the fourth does not
        "Diagram 02: v v v v v v h",  // its ancestors stay too
        "Diagram 03: v v v v v v h",
        "Diagram 04: v v v v v v h",
        "Diagram 05: v v v v v v h",
        "Diagram 06: v h h h h h v",  // the group is not exported: its flag stays as it was
    };
    EXPECT_EQ(seen.join('\n').toStdString(), expected.join('\n').toStdString());
}

// Owners, hide flags and change marks come back: the next checking pass sends nothing, and
// an owner's pending change still leaves.
TEST_F(ItemExport, TheTableIsLeftAsItWas)
{
    C_TItem* mine = Layer(kFirst, "Diagram");
    C_TItem* theirs = Layer(kFirst + 1, "Diagram");
    C_TItem* hidden = Layer(kFirst + 2, "Diagram");
    C_TItem* free = Layer(kFirst + 3, "Postit");
    C_TItem* text = TextMember(free, kFirst + 4, "note");
    C_TItem* snapshot = Layer(kFirst + 5, "VideoSnapshot");
    C_TItem* page = Page(snapshot, kFirst + 6, "SnapshotPage", true);
    hidden->SetFlag(C_TItem::FLAG_HIDE, true);
    ASSERT_NE(hidden->GetSceneObject(), nullptr);
    mine->TryAcquire(kMe);
    theirs->TryAcquire(kOther);
    hidden->TryAcquire(kOther);
    snapshot->TryAcquire(kOther);
    page->TryAcquire(kMe);
    StartPackage();
    m_manager->ProcessPendingItems(true);
    const QList<C_TItem*> items{mine, theirs, hidden, free, text, snapshot, page};
    const auto state = [&] {
        QStringList out;
        for (C_TItem* item : items)
            out << QStringLiteral("%1 owner %2 %3 %4")
                       .arg(item->GetID())
                       .arg(item->GetOwner(), 0, 16)
                       .arg(item->GetFlag(C_TItem::FLAG_HIDE) ? "hidden" : "shown")
                       .arg(item->IsModified() ? "modified" : "clean");
        return out;
    };
    const QStringList before = state();
    for (C_TItem* item : {mine, theirs, hidden, free, snapshot}) ASSERT_FALSE(item->IsModified()) << item->GetID();
    const int sentBefore = Sent(S_TAskUpdateItem::kType).size();

    EXPECT_TRUE(Export(m_folder));
    ASSERT_EQ(m_exporter.m_pages.size(), 4) << "three diagrams and the snapshot's page";
    EXPECT_EQ(state().join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_EQ(page->GetOwner(), kMe) << "a member keeps its own owner";
    EXPECT_TRUE(mine->GetSceneObject()->IsVisible());
    EXPECT_FALSE(hidden->GetSceneObject()->IsVisible());

    m_manager->ProcessPendingItems(true);
    EXPECT_EQ(Sent(S_TAskUpdateItem::kType).size(), sentBefore) << "nothing of the export reaches the server";

    // A change the owner has not sent yet is still sent after an export, once.
    Longs(mine, 7, {5});
    ASSERT_TRUE(mine->IsModified());
    EXPECT_TRUE(Export(m_folder));
    EXPECT_TRUE(mine->IsModified());
    m_manager->ProcessPendingItems(true);
    const QList<S_TMessage*> updates = Sent(S_TAskUpdateItem::kType);
    ASSERT_EQ(updates.size(), sentBefore + 1);
    EXPECT_EQ(static_cast<S_TAskUpdateItem*>(updates.last())->m_itemID, mine->GetID());
}
