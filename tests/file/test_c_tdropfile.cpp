// The drop object on a running table with the "DocFixture" package, whose document entry
// points note their arguments: pictures, text and refusals, spreadsheets, documents through
// the converter's reports and page jobs, paste, the picker's answer, screenshots, the slots
// by name, cancelling, and converter threads feeding it while the GUI thread steps.
#include "../olk/c_tdocworld.h"

#include "c_tappinterface.h"
#include "c_tbackendpeer.h"
#include "c_tcalltracerecorder.h"
#include "c_tcamera.h"
#include "c_tconverterprobe.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_teventmanager.h"
#include "c_tpathmanager.h"
#include "c_tresourcemanager.h"
#include "c_trendererdisplay.h"
#include "c_trendererview2dm.h"
#include "c_troom.h"
#include "c_tscene.h"
#include "c_tsceneobject.h"
#include "c_troomprobe.h"
#include "c_tnolube.h"
#include "c_tresourceimage.h"
#include "tpeerprocess.h"
#include "tguimessagecodes.h"
#include "tscripteventtypes.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {
// Feeds pictures, files, links and converter reports to the drop object of a running table and
// checks what comes out. Drops mostly wait in queues until ProcessDrops() runs, so Step() calls it
// a counted number of times and marks each script note with its step; expected texts such as "2:
// TCreateADocument" therefore fix the pacing too. C_TDropfileProbe shows the queues between steps.
// Notes, log, usage trace and GUI calls pile up across a test, so they are emptied before the
// action under test.
class DropTable : public C_TDocWorld
{
protected:
    void SetUp() override
    {
        C_TDocWorld::SetUp();
        // A fatal failure in the base SetUp() only returns from that function, so it has to be
        // asked for here before m_main is used.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(m_dir.isValid());
        m_drops = m_main->GetDropManager();
        ASSERT_NE(m_drops, nullptr);
        m_main->SetTableRunning(true);
        // Reading the notes also removes them. This throws away what starting the table wrote, so
        // a test begins with none.
        Notes();
        TestSupport::TraceClear();
    }
    void TearDown() override
    {
        // The table is stopped while the world still stands, before the base class takes it down.
        m_main->SetTableRunning(false);
        C_TDocWorld::TearDown();
    }

    // Steps that many times; the notes of those steps, each after the step it came in
    // (counted from 1) as "<step>: <note>".
    QStringList Step(int steps)
    {
        QStringList out;
        for (int i = 1; i <= steps; ++i) {
            m_drops->ProcessDrops();
            // The notes are taken after each single step, which is what ties a note to its step. A
            // note left over from before the call would be counted under step 1.
            for (const QString& note : Notes()) out << QStringLiteral("%1: %2").arg(i).arg(note);
        }
        return out;
    }
    // Matches on the ": " that Step() puts in, so it works on the output of Step() and finds
    // nothing in a plain Notes() list.
    static QStringList Only(const QStringList& notes, const QString& what)
    {
        QStringList out;
        for (const QString& note : notes)
            if (note.contains(QLatin1String(": ") + what)) out << note;
        return out;
    }
    // The file is closed when the function returns, so its bytes are on disk before a test drops
    // the path.
    QString File(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The trace is not emptied by reading. Tests that count usage lines clear it first, and expect
    // a line only where C_TNoluBE::Get() gives an object.
    static QStringList Usage()
    {
        return TestSupport::Trace().filter(QStringLiteral("C_TNoluBE::LogInfo(Vantrel_Usage,"));
    }
    void SetScript(const QByteArray& code) { ASSERT_EQ(Run(code), QString()); }

    QTemporaryDir m_dir;
    C_TDropfile* m_drops = nullptr;
};

// The transparent kind needs both the format with an alpha channel and a colour that uses it; the
// last word of the create note is "true" for it.
QImage TestPicture(int width, int height, bool transparent)
{
    QImage image(width, height, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(transparent ? QColor(10, 20, 30, 100) : QColor(10, 20, 30));
    return image;
}

// The longer side is brought down to 4096 and the other follows with its fraction cut: 3000 x 4096
// / 5000 = 2457.6 gives 2457. Smaller pictures keep their size.
TEST_F(DropTable, PicturesBecomeOnePageDocumentsOfAtMost4096PixelsASide)
{
    struct Case
    {
        int width, height;
        bool transparent;
        QString created;
    };
    const QList<Case> cases{
        {5000, 3000, false, "TCreateADocument  1 4096 2457 0 false 1 false"},
        {3000, 5000, false, "TCreateADocument  1 2457 4096 0 false 1 false"},
        {640, 480, true, "TCreateADocument  1 640 480 0 false 1 true"},
    };
    for (const Case& c : cases) {
        TestSupport::TraceClear();
        QMimeData data;
        data.setImageData(TestPicture(c.width, c.height, c.transparent));
        // This file does not exist. If the links were used instead of the picture, a path would
        // show up in the document queue checked below.
        data.setUrls({QUrl::fromLocalFile(m_dir.filePath("ignored.png"))});
        ASSERT_TRUE(m_drops->DropMimeData(&data, QPointF(0, 0))) << "the picture wins over the links";
        EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());
        // Twelve steps cover the create, the page and the end of one picture, so the next case
        // starts with nothing waiting.
        const QStringList notes = Step(12);
        ASSERT_EQ(Only(notes, "TCreateADocument").size(), 1) << notes.join('\n').toStdString();
        EXPECT_EQ(Only(notes, "TCreateADocument")[0], QStringLiteral("2: ") + c.created);
        const QStringList pages = Only(notes, "TAddPageToDocument");
        ASSERT_EQ(pages.size(), 1);
        ASSERT_TRUE(pages[0].startsWith(QLatin1String("2: TAddPageToDocument ")));
        // Split at blanks, a page note is the step, the name, the document and the resource, so
        // field 3 is the resource id.
        const quint32 resource = pages[0].section(QLatin1Char(' '), 3, 3).toUInt();
        EXPECT_NE(m_main->GetResourceManager()->GetResource(resource), nullptr) << pages[0].toStdString();
        const QStringList ends = Only(notes, "TEndDocument");
        ASSERT_EQ(ends.size(), 1);
        // The end note must name the same document as the page note.
        EXPECT_EQ(ends[0].section(QLatin1Char(' '), 2), pages[0].section(QLatin1Char(' '), 2, 2));
        const QStringList usage = Usage();
        if (C_TNoluBE::Get()) EXPECT_EQ(usage.filter("Drop an image").size(), 1) << usage.join('\n').toStdString();
    }
}

// The scene widget's drag-enter takes pictures and links; its drop hands the data over at the
// drop point.
TEST_F(DropTable, DragEnterTakesPicturesAndLinksAndTheDropHandsThemOver)
{
    QMimeData picture;
    picture.setImageData(TestPicture(4, 4, false));
    QMimeData links;
    links.setUrls({QUrl::fromLocalFile(File("n.txt", "note"))});
    QMimeData text;
    text.setText(QStringLiteral("words"));
    struct Case
    {
        QMimeData* data;
        bool running;
        bool accepted;
        QStringList warnings;
    };
    // A picture is accepted although the log still notes that there is no link, so that warning
    // alone does not mean a refusal. With the table stopped even a good link is refused, with a
    // warning of its own.
    const QList<Case> cases{
        {&picture, true, true, {"WARNING DragEnterEvent : no url"}},
        {&links, true, true, {}},
        {&text, true, false, {"WARNING DragEnterEvent : no url"}},
        {&links, false, false, {"WARNING DragEnterEvent : Table not started"}},
    };
    for (const Case& c : cases) {
        m_main->SetTableRunning(c.running);
        // Empties the log, so the filter below sees the lines of this one event.
        Log();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, c.data, Qt::LeftButton, Qt::NoModifier);
        m_drops->DragEnterEvent(&enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted) << c.data->formats().join(',').toStdString();
        EXPECT_EQ(Log().filter(QStringLiteral("DragEnterEvent")), c.warnings);
    }
    // The last case left the table stopped, and the drop below needs it running.
    m_main->SetTableRunning(true);

    QDropEvent drop(QPointF(40.7, 30.2), Qt::CopyAction, &links, Qt::LeftButton, Qt::NoModifier);
    m_drops->DropEvent(&drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(C_TDropfileProbe::DroppedText(*m_drops), QStringLiteral("note")) << "nothing under the point";
    QDropEvent refused(QPointF(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    m_drops->DropEvent(&refused);
    EXPECT_FALSE(refused.isAccepted());
    // Lets the text taken by the first drop go out before the test ends.
    Step(3);
}

// A file dropped on an item whose OnFileDrop takes it: delivered at once with its size, then
// queued again with the shared file's resource, and no usage line; a handler that refuses
// lets the drop go on as one on the empty table.
TEST_F(DropTable, AFileDroppedOnAnItemGoesToItsHandlerFirst)
{
    constexpr quint32 kCardId = 3355700;
    // The handler's answer is a script variable, so the same card can first take and then refuse a
    // file without being built again.
    ASSERT_EQ(Run("TAKE_FILES = true "
                  "function OLK.Sprite.Card:OnFileDrop(name, size, resource) "
                  "  OLK.Test.Note('OnFileDrop ' .. name .. ' ' .. size .. ' ' .. resource) return TAKE_FILES end"),
              QString());
    C_TItem* card = Make(kCardId, C_TItem::TypeSprite, 0, QStringLiteral("Card"));
    ASSERT_NE(card->GetSynchObject(true), nullptr);
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TScene* scene = view ? view->GetScene(C_TRendererView2DM::kTableScene) : nullptr;
    C_TRendererDisplay* display = view ? view->GetDisplay() : nullptr;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(display, nullptr);
    scene->SetActive(true);
    scene->SetVisible(true);
    auto* object = new C_TSceneObject(scene, card);
    object->SetItemType(C_TItem::TypeSprite);
    object->CreateDummySprite(200, 200);
    object->SetSize(200, 200);
    object->MoveTo(0, 0);
    // Two view steps lay the sprite out and show it.
    for (int i = 0; i < 2; ++i) {
        view->Update(30);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Wherever the view shows it: the first widget point over it.
    QPoint over(-1, -1);
    // Where the view draws the card is its own matter, so the widget is searched on a 10 pixel
    // grid. Both loops stop at the first hit; without one the point stays at -1, which the
    // assertion after them catches.
    for (int y = 0; y < 2000 && over.x() < 0; y += 10)
        for (int x = 0; x < 2000 && over.x() < 0; x += 10)
            if (display->FindObjectAt(x, y, C_TScene::kNoFlag, nullptr, -1, 0) == card) over = QPoint(x, y);
    ASSERT_GE(over.x(), 0) << "the card is under no widget point";

    const QString report = File("report.pdf", QByteArray(1234, 'p'));
    C_TEventManager* events = m_main->GetEventManager();
    // The event list only grows here, so the count before the drop tells which entries belong to
    // it.
    const int posted = events->GetPosted().size();
    TestSupport::TraceClear();
    m_drops->DropFile(report, 0, QPointF(over) + QPointF(0.7, 0.7));
    // The handler is called within DropFile() itself, before any step. The resource is still 0 in
    // this call and comes with the queued event, so a script that needs the shared file has to
    // wait for that event.
    EXPECT_EQ(Notes(), QStringList{"OnFileDrop report.pdf 1234 0"});
    const QList<TEvent> queued = events->GetPosted().mid(posted);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued[0].m_type, TScriptEvent::OnFileDrop);
    EXPECT_EQ(queued[0].m_itemId, kCardId);
    EXPECT_EQ(queued[0].m_value, 1234);
    EXPECT_NE(queued[0].m_value2, 0) << "the shared file's resource";
    EXPECT_TRUE(Usage().isEmpty());
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());

    // The same point: a drop at (0, 0), where the card may be, means no point and no hit test.
    SetScript("TAKE_FILES = false");
    m_drops->DropFile(report, 0, QPointF(over) + QPointF(0.7, 0.7));
    EXPECT_EQ(Notes(), QStringList{"OnFileDrop report.pdf 1234 0"}) << "the handler ran and refused";
    EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{report}) << "as on the empty table";
    // The refusal adds no event: the list still has just the one from the drop that was taken.
    EXPECT_EQ(events->GetPosted().size(), posted + 1);
    Step(2);
    // The sprite was added to the table scene by hand and is taken out again before the world is
    // torn down.
    scene->RemoveObject(object);
}

TEST_F(DropTable, ThreePicturesAtOnceArePacedByTheSharedCountdown)
{
    for (int i = 0; i < 3; ++i) m_drops->DropImage(TestPicture(16, 16, false), false);
    // The first picture takes the single slot and the other two wait behind it.
    EXPECT_EQ(C_TDropfileProbe::WaitingImages(*m_drops), 2);
    // The creates are three steps apart, at 2, 5 and 8, and each end follows its own create by
    // eleven steps: 13, 16 and 19. Twenty-two steps cover the last one. A change to the countdown
    // moves all six numbers.
    const QStringList notes = Step(22);
    QStringList created, ended;
    for (const QString& n : Only(notes, "TCreateADocument")) created << n.section(QLatin1Char(':'), 0, 0);
    for (const QString& n : Only(notes, "TEndDocument")) ended << n.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(created, (QStringList{"2", "5", "8"})) << notes.join('\n').toStdString();
    EXPECT_EQ(ended, (QStringList{"13", "16", "19"}));
    EXPECT_EQ(Only(notes, "TAddPageToDocument").size(), 3);
}

TEST_F(DropTable, NullPicturesAndRefusedDropsQueueNothing)
{
    // A picture that did not decode is ignored with one line, and does not hold the slot.
    Log();
    QMimeData broken;
    broken.setImageData(QImage());
    // The answer is true because the data did hold a picture, even one that cannot be used. It
    // says that the drop was recognised, not that something was queued.
    EXPECT_TRUE(m_drops->DropMimeData(&broken, QPointF(0, 0)));
    EXPECT_FALSE(C_TDropfileProbe::HasFirstImage(*m_drops));
    EXPECT_EQ(Log().filter(QStringLiteral("WARNING C_TDropfile::DropImage()")).size(), 1);
    m_drops->DropImage(TestPicture(8, 8, false), false);
    // Proves that the slot stayed free: a good picture right after the broken one is still placed.
    EXPECT_EQ(Only(Step(3), "TCreateADocument").size(), 1);

    // No mime data at all, and data without a picture or links.
    EXPECT_FALSE(m_drops->DropMimeData(nullptr, QPointF(0, 0)));
    QMimeData text;
    text.setText(QStringLiteral("words"));
    EXPECT_FALSE(m_drops->DropMimeData(&text, QPointF(0, 0)));
    QMimeData none;
    none.setUrls({});
    EXPECT_FALSE(m_drops->DropMimeData(&none, QPointF(0, 0)));

    // Not seated at one of the room's tables: 27, and no usage.
    Step(12);
    TestSupport::TraceClear();
    C_TRoom* room = m_main->GetRoom();
    ASSERT_NE(room, nullptr);
    // One named table is enough to make seating matter. Zones 0 and 1 have no name, so a drop from
    // there is refused, while zone 3 may drop.
    room->SetZoneName(3, QStringLiteral("table 3"));
    for (quint8 zone : {quint8(0), quint8(1)}) {
        C_TRoomProbe::SetCurrentZone(zone);
        m_drops->DropImage(TestPicture(8, 8, false), false);
        m_drops->DropFile(File("a.png", "x"), 0, QPointF());
        // One note for the picture and one for the file: both ways in make the same check.
        EXPECT_EQ(Notes(), (QStringList{"TSessionError 27", "TSessionError 27"})) << zone;
    }
    C_TRoomProbe::SetCurrentZone(3);
    m_drops->DropImage(TestPicture(8, 8, false), false);
    EXPECT_TRUE(Notes().isEmpty());
    EXPECT_TRUE(C_TDropfileProbe::HasFirstImage(*m_drops)) << "seated at a named table";
    EXPECT_EQ(Usage().size(), C_TNoluBE::Get() ? 1 : 0);
    Step(12);
    // The names and the current zone would otherwise still hold for whatever runs next.
    C_TRoomProbe::ClearZoneNames(*room);
    C_TRoomProbe::SetCurrentZone(0);

    // No table running: nothing at all.
    m_main->SetTableRunning(false);
    m_drops->DropImage(TestPicture(8, 8, false), false);
    m_drops->DropFile(File("b.txt", "text"), 0, QPointF());
    m_drops->DropUrl(QUrl(QStringLiteral("https://127.0.0.1/x.pdf")));
    EXPECT_FALSE(C_TDropfileProbe::HasFirstImage(*m_drops));
    EXPECT_TRUE(C_TDropfileProbe::DroppedText(*m_drops).isEmpty());
    EXPECT_TRUE(C_TDropfileProbe::Urls(*m_drops).isEmpty());
    EXPECT_TRUE(Notes().isEmpty());
}

// While the table camera follows another user's view, pictures and files are refused with 26
// and no usage entry; once it stops, they are taken again.
TEST_F(DropTable, DropsWhileTheCameraFollowsAnotherViewAreRefused)
{
    C_TRendererView2DM* view = C_TRendererView2DM::GetInstance();
    C_TScene* scene = view ? view->GetScene(C_TRendererView2DM::kTableScene) : nullptr;
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(scene->GetCamera(), nullptr);
    // A layer of the table scene, as another user's view is.
    MakeScenes();
    C_TItem* followed = Make(3355701, C_TItem::TypeLayer);
    // The parent id is what places the layer in the table scene, whose camera is then told to
    // follow it.
    followed->SetParentID(C_TItem::ItemSceneFirst + C_TRendererView2DM::kTableScene);
    Floats(followed, I_TProperty::PROPERTY_POSITION_VALUE, {100, 50, 0.5f, 400, 300, 0, 0});
    ASSERT_TRUE(followed->CreateSceneObject(false, false));
    scene->GetCamera()->FollowItem(int(followed->GetID()), 0, true, 1.0);
    // Checked first, so a failed set-up is not taken for a missing refusal.
    ASSERT_TRUE(view->IsCameraSynch());
    m_drops->DropImage(TestPicture(8, 8, false), false);
    m_drops->DropFile(File("a.pdf", "%PDF"), 0, QPointF());
    m_drops->DropFile(File("b.txt", "text"), 1, QPointF());
    // A helper library's open request meets the same refusal.
    const QString opened = File("c.pdf", "%PDF");
    m_main->GetAppInterface()->OpenUrl(QUrl::fromLocalFile(opened));
    // Four ways in, four refusals: a picture, a document, a text file and the open request.
    EXPECT_EQ(Notes(), (QStringList{"TSessionError 26", "TSessionError 26", "TSessionError 26", "TSessionError 26"}));
    EXPECT_TRUE(Usage().isEmpty()) << Usage().join('\n').toStdString();
    EXPECT_FALSE(C_TDropfileProbe::HasFirstImage(*m_drops));
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());
    EXPECT_TRUE(C_TDropfileProbe::DroppedText(*m_drops).isEmpty());
    EXPECT_TRUE(Step(3).isEmpty());

    // Ends the following; the assertion after it makes sure that the view agrees before the same
    // drops are tried again.
    scene->GetCamera()->FollowItem(0, 0, false, 1.0);
    ASSERT_FALSE(view->IsCameraSynch());
    m_drops->DropImage(TestPicture(8, 8, false), false);
    EXPECT_TRUE(C_TDropfileProbe::HasFirstImage(*m_drops));
    m_main->GetAppInterface()->OpenUrl(QUrl::fromLocalFile(opened));
    EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{opened});
    // Forgets the PDF so that no converter starts for it, but leaves the picture in its slot. That
    // is why exactly one create note is expected from the steps below.
    C_TDropfileProbe::ClearQueues(*m_drops);
    EXPECT_EQ(Only(Step(12), "TCreateADocument").size(), 1);
}

// The limit of 20480 bytes is inclusive: 20480 is placed, 20481 gives error 21. The extension
// counts in any letter case.
TEST_F(DropTable, TextFilesUpTo20480BytesBecomeTextDocumentsAndOtherFilesAreRefused)
{
    struct Case
    {
        QString name;
        int bytes;
        QString note;  // the one note expected; empty: none
    };
    const QList<Case> cases{
        {"NOTES.TXT", 10240, "2: TCreateATxtDoc  "},
        {"edge.txt", 20480, "2: TCreateATxtDoc  "},
        {"over.txt", 20481, "TSessionError 21"},
        {"big.Txt", 30720, "TSessionError 21"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes(c.bytes, 'n');
        m_drops->DropFile(File(c.name, bytes), 0, QPointF());
        // A refusal comes at once and a document only on a later step, so both sources are joined.
        // The expected texts tell them apart: only the placed ones carry a step number. One note
        // in all also shows that a refused file is not placed afterwards.
        QStringList notes = Notes();
        notes += Step(3);
        ASSERT_EQ(notes.size(), 1) << c.name.toStdString() << notes.join('\n').toStdString();
        EXPECT_TRUE(notes[0].startsWith(c.note)) << notes[0].left(60).toStdString();
        // The content follows the note's fixed head, so this checks that the text arrives whole,
        // including the file at the limit.
        if (c.note.contains(QLatin1String("TCreateATxtDoc"))) EXPECT_EQ(notes[0], c.note + QString::fromLatin1(bytes));
    }

    // Read as UTF-8 in text mode: line ends become LF, bad bytes replacement characters.
    m_drops->DropFile(File("utf.txt", "caf\xc3\xa9\r\nbad\xff\n"), 0, QPointF());
    EXPECT_EQ(Step(3), QStringList{QStringLiteral("2: TCreateATxtDoc  caf\u00e9\nbad\ufffd\n")});

    // Another kind of file: message 54 with its path, and its extension in the usage log.
    m_gui.m_calls.clear();
    TestSupport::TraceClear();
    const QString zip = File("archive.zip", "PK");
    m_drops->DropFile(zip, 0, QPointF());
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].operation, QStringLiteral("MessageFromCore"));
    EXPECT_EQ(m_gui.m_calls[0].code, TGuiMessage::CORE_UNSUPPORTED_FILE);
    EXPECT_EQ(m_gui.m_calls[0].text, zip);
    if (C_TNoluBE::Get()) EXPECT_EQ(Usage().filter("Drop a file : .zip").size(), 1) << Usage().join('\n').toStdString();
    EXPECT_TRUE(Step(3).isEmpty());
}

// Names with quotes, blanks, shell characters, a leading "-" or a newline are paths like any
// other: queued as they are, or named in message 54; an empty text file places nothing.
TEST_F(DropTable, OddFileNamesAreHandledAsTheyAre)
{
    // The second entry says where the name must turn up: in the document queue, as dropped text,
    // or in the message to the GUI.
    const QList<QPair<QString, QString>> cases{
        {"a \"quoted\" name.png", "document"}, {"-lead.pdf", "document"}, {"semi;$(touch x).PDF", "document"},
        {"new\nline.txt", "text"},             {"blank name.zip", "54"},
    };
    for (const auto& c : cases) {
        m_gui.m_calls.clear();
        const QString path = File(c.first, "abc");
        m_drops->DropFile(path, 0, QPointF());
        if (c.second == QLatin1String("document")) {
            EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{path});
            SetScript("NEXT_DOCUMENT = 0");  // the placeholder fails: nothing converts
        } else if (c.second == QLatin1String("text")) {
            EXPECT_EQ(C_TDropfileProbe::DroppedText(*m_drops), QStringLiteral("abc"));
        } else {
            ASSERT_EQ(m_gui.m_calls.size(), 1);
            EXPECT_EQ(m_gui.m_calls[0].text, path);
        }
        // Two steps would create the placeholder; after three the queue must be empty for the next
        // name.
        Step(3);
        EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty()) << c.first.toStdString();
        // Puts back the id that the scripts answer for a new document, which other checks expect
        // to be 100.
        SetScript("NEXT_DOCUMENT = 100");
    }
    // With the placeholder refused in each document case, no converter may have been started for
    // these names.
    EXPECT_EQ(C_TDropfileProbe::Started(*m_drops), 0);
    m_drops->DropFile(File("empty.txt", ""), 0, QPointF());
    EXPECT_TRUE(Only(Step(3), "TCreateATxtDoc").isEmpty());
}

// The scripts are asked first, with the path. If they take the workbook the drop ends there, with
// the path kept for them and no usage line. If they refuse, the file goes on to the document queue
// like any office file.
TEST_F(DropTable, ASpreadsheetTheScriptsTakeEndsTheDropElseItConvertsAsOffice)
{
    const QString book = File("sheet.xlsx", "PK");
    SetScript("TAKE_WORKBOOKS = true");
    TestSupport::TraceClear();
    m_drops->DropFile(book, 0, QPointF());
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("TCheckExcelFile ") + book});
    EXPECT_EQ(m_drops->GetDroppedSpreadsheet(), book);
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());
    EXPECT_TRUE(Usage().isEmpty());

    SetScript("TAKE_WORKBOOKS = false");
    m_drops->DropFile(book, 0, QPointF());
    EXPECT_EQ(Notes(), QStringList{QStringLiteral("TCheckExcelFile ") + book});
    EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{book});
    const QStringList notes = Step(2);
    // The number before the last word is the kind of file; in these tests it is 1 for pictures, 2
    // for PDF and 3 for office files. The zeros are there because nothing has been measured yet.
    EXPECT_EQ(notes, QStringList{"2: TCreateADocument  0 0 0 0 false 3 false"}) << "the placeholder of an office file";
}

TEST_F(DropTable, AFailedConversionDeletesItsPlaceholderAndTellsTheScripts)
{
    // The placeholder document comes first, then the converter, whose failed report goes to
    // the scripts as 22 on a later step.
    const QString pdf = File("report.pdf", "%PDF-1.4");
    m_drops->DropFile(pdf, 1, QPointF());
    // Origin 1 shows up as "true" in the note; the same file dropped with origin 0 would give
    // "false".
    EXPECT_EQ(Step(2), QStringList{"2: TCreateADocument  0 0 0 0 true 2 false"});
    QStringList notes;
    // The report comes from the converter's thread at no fixed time, so the test steps one at a
    // time until a note appears. Each Step(1) counts from 1 again, which is why only the end of
    // the note is compared.
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        notes += Step(1);
        return !notes.isEmpty();
    }, 30000));
    EXPECT_TRUE(notes[0].endsWith(QLatin1String("TSessionError 22"))) << notes.join('\n').toStdString();
    // The report and the end of the converter are two events, so the count of started converters
    // is waited for separately.
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return C_TDropfileProbe::Started(*m_drops) == 0; }, 30000));

    // A placeholder of 0 starts no converter: the file is forgotten.
    SetScript("NEXT_DOCUMENT = 0");
    m_drops->DropFile(pdf, 0, QPointF());
    Step(2);
    EXPECT_EQ(C_TDropfileProbe::Started(*m_drops), 0);
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());
}

TEST_F(DropTable, AMeasuredDocumentGetsItsPagesOneStepAtATimeAndItsEnd)
{
    // This converter is never started. The probe fills in its measured values and the test makes
    // the calls its thread would make, so each hand-over falls on a known step. It lives on the
    // stack, so the drop object must forget it before the test ends.
    C_TConverter converter(m_drops);
    C_TConverterProbe::SetMeasured(converter, QStringLiteral("/in/report.PDF"), 77, 3, 1350, 1910, false);
    m_drops->ReportConverterInfo(&converter, 0);
    QStringList notes = Step(1);
    // The title is the file's name without folder and extension, followed by the pages, the size
    // and the 77 given to the probe.
    ASSERT_EQ(notes, QStringList{"1: TCreateADocument report 3 1350 1910 77 false 2 false"});
    // The id the scripts answered to the create call is passed back to the converter, and the drop
    // object finds the converter under it.
    EXPECT_EQ(converter.GetDocId(), 100u);
    EXPECT_EQ(C_TDropfileProbe::Converter(*m_drops, 100), &converter);

    // The converter's thread hands over its pages and its end.
    for (int page = 0; page < 2; ++page) {
        // The test creates the jobs and does not delete them: AddPageJob() hands them over.
        auto* job = new PageJob;
        job->m_basePath = m_dir.filePath(QStringLiteral("doc_%1").arg(page));
        job->m_format = 1;
        job->m_pageCount = 3;
        job->m_pageIndex = page;
        job->m_docId = 100;
        job->m_width = 1350;
        job->m_height = 1910;
        m_drops->AddPageJob(job);
    }
    // Only the document is set. Such a job carries no page and closes the document.
    auto* end = new PageJob;
    end->m_docId = 100;
    m_drops->AddPageJob(end);
    notes = Step(9);
    QStringList steps;
    for (const QString& n : notes) steps << n.section(QLatin1Char(' '), 0, 1);
    // The jobs go out one at a time, three steps apart. Step() counts from 1 again, so two pages
    // and the end fall on 3, 6 and 9. Handing over more at once would not make them faster.
    EXPECT_EQ(steps, (QStringList{"3: TAddPageToDocument", "6: TAddPageToDocument", "9: TEndDocument"}))
        << notes.join('\n').toStdString();
    const quint32 resource = notes[0].section(QLatin1Char(' '), 3, 3).toUInt();
    auto* image = dynamic_cast<C_TResourceImage*>(m_main->GetResourceManager()->GetResource(resource));
    ASSERT_NE(image, nullptr);
    // No picture was written for these jobs, so the size can only come from the job's own width
    // and height.
    EXPECT_EQ(QSize(image->GetWidth(), image->GetHeight()), QSize(1350, 1910)) << "the page size fields";

    // A high-definition request reaches the converter, counted from 1.
    m_drops->RequestHDPage(100, 2);
    // The drop object is asked for page 2 and the converter gets 1. Waiting also uses up the
    // request, so the next wait finds nothing unless a new one came.
    EXPECT_EQ(C_TConverterProbe::WaitForHDPage(converter, 0), 1);
    m_drops->RequestHDPage(101, 2);
    EXPECT_EQ(C_TConverterProbe::WaitForHDPage(converter, 0), C_TConverter::kNoPage) << "another document";

    // Deleting the document while pages wait: they go, and the converter is cancelled.
    for (int docId : {100, 55, 100}) {
        auto* job = new PageJob;
        job->m_docId = docId;
        job->m_pageIndex = 2;
        m_drops->AddPageJob(job);
    }
    m_drops->CancelConversion(100);
    EXPECT_EQ(C_TDropfileProbe::PageJobDocs(*m_drops), QList<int>{55});
    EXPECT_TRUE(converter.IsCancelled());
    // Needed before the converter on the stack goes, because the drop object still holds its
    // address.
    m_drops->RemoveConverter(100);
    EXPECT_EQ(C_TDropfileProbe::Converter(*m_drops, 100), nullptr);
    // Removes the last waiting job so that none is left for the teardown.
    m_drops->CancelConversion(55);
}

TEST_F(DropTable, ReportsThatGiveNoDocument)
{
    struct Case
    {
        int pages, width, height, code;
        QString error;
    };
    // With code 0 the numbers are still checked: no pages or no width is error 22, and more than
    // 50 pages is 21. Otherwise the code decides: 3 gives 21, 4 gives 24, 7 gives 25 and -2 gives
    // 22.
    const QList<Case> cases{
        {0, 1350, 1910, 0, "TSessionError 22"},   {3, 0, 1910, 0, "TSessionError 22"},
        {51, 1350, 1910, 0, "TSessionError 21"},  {0, 0, 0, 3, "TSessionError 21"},
        {0, 0, 0, 4, "TSessionError 24"},         {0, 0, 0, 7, "TSessionError 25"},
        {0, 0, 0, -2, "TSessionError 22"},
    };
    for (const Case& c : cases) {
        C_TConverter converter(m_drops);
        C_TConverterProbe::SetMeasured(converter, QStringLiteral("/in/x.pdf"), 0, c.pages, c.width, c.height, false);
        m_drops->ReportConverterInfo(&converter, c.code);
        // Three steps but one note: a report is used up by the step that handles it, and no
        // document is created for it.
        EXPECT_EQ(Step(3), QStringList{QStringLiteral("1: ") + c.error}) << c.pages << " " << c.code;
    }
    // 50 pages are placed.
    C_TConverter fifty(m_drops);
    C_TConverterProbe::SetMeasured(fifty, QStringLiteral("/in/x.pdf"), 0, 50, 1350, 1910, false);
    m_drops->ReportConverterInfo(&fifty, 0);
    EXPECT_EQ(Only(Step(1), "TCreateADocument").size(), 1);
    // The accepted report put this converter under id 100, so it is taken out while the object
    // still exists.
    m_drops->RemoveConverter(100);

    // A create call that fails cancels the converter, which then never waits for an id.
    SetScript("NEXT_DOCUMENT = 0");
    C_TConverter lost(m_drops);
    C_TConverterProbe::SetMeasured(lost, QStringLiteral("/in/y.pdf"), 0, 2, 1350, 1910, false);
    m_drops->ReportConverterInfo(&lost, 0);
    Step(3);
    EXPECT_TRUE(lost.IsCancelled());
    // An answer of 0 is no document, so nothing may be kept under that id.
    EXPECT_EQ(C_TDropfileProbe::Converter(*m_drops, 0), nullptr);
}

TEST_F(DropTable, ADocumentOfTheScriptsIsConvertedOnceAndDeployedWithItsNumbers)
{
    const QString pdf = File("deck.pdf", "%PDF-1.4");
    m_drops->DropDocumentAt(pdf, 1, 2, 3, 4);
    // The path waits in a list of its own, apart from the user's drops, so it is converted once.
    EXPECT_EQ(m_drops->GetPathsToConvert(), QStringList{pdf});
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty()) << "not queued a second time";

    // Carries the same path as the scripts' document. The report is matched to the four stored
    // numbers by that path, not by the converter that the drop object starts itself.
    C_TConverter converter(m_drops);
    C_TConverterProbe::SetMeasured(converter, pdf, 0, 2, 1350, 1910, false);
    m_drops->ReportConverterInfo(&converter, 0);
    // The direct list starts its converter and the report is deployed in the same step.
    const QStringList notes = Only(Step(4), "TDeployADocument");
    // The scripts' numbers 1 2 3 4 come first, then the pages, the size and the kind.
    EXPECT_EQ(notes, QStringList{"1: TDeployADocument deck 1 2 3 4 2 1350 1910 2 false"});
    // The stored numbers are used up by the first report.
    EXPECT_FALSE(m_drops->GetDeployValues().contains(pdf));
    // The started converter must end before the test does; the one on the stack is then taken out
    // by its id.
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return C_TDropfileProbe::Started(*m_drops) == 0; }, 30000));
    m_drops->RemoveConverter(100);
}

TEST_F(DropTable, FullPageQueuesRefuseNewPicturesAndDocuments)
{
    // Eleven pages wait and no step is made, so the queue stays full while the new drops are
    // tried.
    for (int i = 0; i < 11; ++i) {
        auto* job = new PageJob;
        job->m_docId = 900;
        job->m_pageIndex = i;
        m_drops->AddPageJob(job);
    }
    m_drops->DropFile(File("late.pdf", "%PDF"), 0, QPointF());
    m_drops->DropImage(TestPicture(8, 8, false), false);
    EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty());
    EXPECT_FALSE(C_TDropfileProbe::HasFirstImage(*m_drops));
    // Removing the waiting pages is enough to open the queue: the next picture is taken without a
    // step in between.
    m_drops->CancelConversion(900);
    m_drops->DropImage(TestPicture(8, 8, false), false);
    EXPECT_TRUE(C_TDropfileProbe::HasFirstImage(*m_drops));
    Step(12);
}

TEST_F(DropTable, PastedFileLinksAndThePickersAnswerAreDroppedAsFiles)
{
    const QString png = File("shot.png", "png");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(png)});
    EXPECT_TRUE(m_drops->DropMimeData(&data, QPointF(0, 0)));
    EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{png});
    // A pasted link has origin 0, so the note says "false"; the picker's answer further down has
    // origin 1 and says "true".
    EXPECT_EQ(Step(2), QStringList{"2: TCreateADocument  0 0 0 0 false 1 false"});

    // The picker wrote its answer into its own store: opened, origin 1, its folder kept.
    QSettings store(QString::fromLatin1(C_TDropfile::kPickerOrganisation),
                    QString::fromLatin1(C_TDropfile::kPickerApplication));
    store.setValue(QStringLiteral("selected_file"), png);
    // Writes the value through to the store, where LoadFileFromProcess() looks for it as if
    // another process had left it.
    store.sync();
    m_drops->LoadFileFromProcess();
    // The folder of the picked file is kept in two places, the path manager and the table's
    // settings, and the two must agree.
    EXPECT_EQ(C_TPathManager::GetInstance()->GetOpenFilePath(), m_dir.path() + QLatin1Char('/'));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("OpenFilePath")), m_dir.path() + QLatin1Char('/'));
    EXPECT_EQ(Only(Step(2), "TCreateADocument"), QStringList{"2: TCreateADocument  0 0 0 0 true 1 false"});
    // The store lies outside this test, so the answer is removed before another run can read it.
    store.remove(QStringLiteral("selected_file"));
    store.sync();
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        Step(1);
        return C_TDropfileProbe::Started(*m_drops) == 0;
    }, 30000));
}

// Time comes from the test's clock, so the limit can be hit exactly: nothing happens at 499 ms and
// the picture is taken at 500. The elapsed time is looked at in ProcessDrops(), so advancing the
// clock alone does nothing.
TEST_F(DropTable, TheScreenshotIsTakenAfterHalfASecondAndPastedAsTheProgramsPicture)
{
    m_drops->ScheduleScreenShot();
    ASSERT_EQ(m_gui.m_calls.size(), 1);
    EXPECT_EQ(m_gui.m_calls[0].operation, QStringLiteral("AskHideUI"));
    m_clock->Advance(499);
    m_drops->ProcessDrops();
    EXPECT_EQ(m_gui.m_calls.size(), 1);
    m_clock->Advance(1);
    m_drops->ProcessDrops();
    QStringList operations;
    for (const C_TRecordingAdminGUI::S_TCall& call : m_gui.m_calls) operations << call.operation;
    // The order matters: the interface is asked to hide before the wait, and to come back before
    // the save.
    EXPECT_EQ(operations, (QStringList{"AskHideUI", "AskShowFocusUI", "SaveScreenshot"}));
    EXPECT_EQ(m_gui.m_calls.last().code, I_TAdminGUI::SCREENSHOT_SHOW);
    Notes();

    // The picture is put in by the probe, so the paste does not depend on what the real screen
    // shows.
    C_TDropfileProbe::SetScreenshot(*m_drops, QPixmap::fromImage(TestPicture(32, 16, false)));
    m_drops->PasteScreenShot();
    EXPECT_EQ(Only(Step(2), "TCreateADocument"), QStringList{"2: TCreateADocument  1 32 16 0 true 1 false"});
    Step(12);
}

TEST_F(DropTable, TheSlotsAnswerByName)
{
    Log();
    // Called by name, as a string. Renaming a slot would still compile and fail only when it runs,
    // so the names are fixed by this test.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_drops, "KalvorneSetExportFolder", Q_ARG(QString, QStringLiteral("/x"))));
    EXPECT_EQ(Log().filter(QStringLiteral("KalvorneSetExportFolder")), QStringList{"LOG1 KalvorneSetExportFolder /x"});
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("KalvorneSetExportFolder")), QStringLiteral("/x"));
    for (const char* slot : {"KalvorneSetDBProcessSourceFile", "KalvorneSetGeometrySourceFile"}) {
        // Each of these stores its argument under a setting with the slot's own name.
        ASSERT_TRUE(QMetaObject::invokeMethod(m_drops, slot, Q_ARG(QString, QStringLiteral("/y"))));
        EXPECT_EQ(m_main->GetConfString(QString::fromLatin1(slot)), QStringLiteral("/y"));
    }

    C_TEventManager* events = m_main->GetEventManager();
    const int before = events->GetPosted().size();
    // The choice reaches the scripts in two ways: it is kept in the table for later reading, and
    // an event with the same path tells them that it is there.
    ASSERT_TRUE(QMetaObject::invokeMethod(m_drops, "UserHasChosenExcelFile", Q_ARG(QString, QStringLiteral("/w.xlsx"))));
    EXPECT_EQ(m_main->GetChosenExcelFile(), QStringLiteral("/w.xlsx"));
    const QList<TEvent> posted = events->GetPosted().mid(before);
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].m_type, TScriptEvent::ExcelChooseFileDialogBoxEvent);
    EXPECT_EQ(posted[0].m_text, QStringLiteral("/w.xlsx"));
    // The seven slots are part of the interface, by their names and argument types.
    for (const char* slot : {"TakeScreenShot()", "LoadFile(QString)", "LoadFileFromProcess()",
                             "KalvorneSetDBProcessSourceFile(QString)", "KalvorneSetExportFolder(QString)",
                             "KalvorneSetGeometrySourceFile(QString)", "UserHasChosenExcelFile(QString)"})
        EXPECT_GE(m_drops->metaObject()->indexOfSlot(slot), 0) << slot;
}

// A link is downloaded on a worker with its own HTTP object while the table goes on, then
// opened from the cache folder as td_<n> with its own extension; a failed one places nothing.
TEST_F(DropTable, LinksAreDownloadedOnAWorkerWhileTheTableSteps)
{
    C_TBackendPeer peer;
    ASSERT_TRUE(peer.Start()) << peer.ErrorText().toStdString();
    // Changes which deployment the program sees and is undone by RestoreDeployment() at the end of
    // the test.
    peer.UseDeploymentCopy();
    ASSERT_TRUE(peer.SetWorld({{"files", QJsonObject{{"/files/x/report.PDF", "%PDF-1.4"}, {"/files/x/b.png", "png"}}}}));
    // The peer holds this request back until Release(), so the download is surely still running
    // during the checks in between.
    ASSERT_TRUE(peer.Script("/files/x/report.PDF", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}}), "GET"));
    const QString cache = C_TPathManager::GetInstance()->GetCacheFolder();
    // Removes a file left by an earlier run; otherwise the later check for it would prove nothing.
    QFile::remove(cache + "td_1.pdf");

    TestSupport::TraceClear();
    m_drops->DropUrl(QUrl(peer.Url("/files/x/report.PDF")));
    if (C_TNoluBE::Get()) EXPECT_EQ(Usage().filter("Drop an url : .pdf").size(), 1) << Usage().join('\n').toStdString();
    Step(1);
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return peer.Stalled() == 1; }, 30000));
    m_drops->DropImage(TestPicture(8, 8, false), false);
    EXPECT_EQ(Only(Step(3), "TCreateADocument").size(), 1) << "the stalled download holds no step";
    EXPECT_TRUE(C_TDropfileProbe::Downloading(*m_drops));

    ASSERT_TRUE(peer.Release());
    // Calls ProcessDrops() directly and stops as soon as the download is over. Further steps would
    // take the path out of the document queue before the next line can look at it.
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        m_drops->ProcessDrops();
        return !C_TDropfileProbe::Downloading(*m_drops);
    }, 30000));
    EXPECT_EQ(C_TDropfileProbe::Documents(*m_drops), QStringList{cache + "td_1.pdf"});
    EXPECT_TRUE(QFile::exists(cache + "td_1.pdf"));
    QStringList notes = Only(Step(12), "TCreateADocument");
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_TRUE(notes[0].endsWith(QLatin1String("TCreateADocument  0 0 0 0 true 2 false"))) << "opened, origin 1";

    // The next gets its own number and extension; a missing file places nothing.
    m_drops->DropUrl(QUrl(peer.Url("/files/x/b.png")));
    m_drops->DropUrl(QUrl(peer.Url("/files/x/none.pdf")));
    // A path stays in the queue only for a short while, so the paths are collected on each turn
    // instead of being read once at the end.
    QStringList seen;
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        m_drops->ProcessDrops();
        for (const QString& path : C_TDropfileProbe::Documents(*m_drops))
            if (!seen.contains(path)) seen << path;
        return C_TDropfileProbe::Urls(*m_drops).isEmpty() && !C_TDropfileProbe::Downloading(*m_drops);
    }, 30000));
    // The failed link leaves no path behind, so the only one seen is the second download.
    EXPECT_EQ(seen, QStringList{cache + "td_2.png"});
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
        Step(1);
        return C_TDropfileProbe::Started(*m_drops) == 0 && C_TDropfileProbe::Documents(*m_drops).isEmpty();
    }, 30000));
    C_TBackendPeer::RestoreDeployment();
}

// The local name of a link is always the cache folder's td_<n> and the extension of the last
// path component, whatever the link holds; a link that fails places nothing. 1000 links at
// once all queue.
TEST_F(DropTable, LinkNamesComeFromTheirLastPathComponentOnly)
{
    const QString cache = C_TPathManager::GetInstance()->GetCacheFolder();
    // The query and the fragment do not count, and encoded slashes cannot lead out of the cache
    // folder, because only the extension is used. An ending of seven letters is dropped
    // altogether. Nothing is expected to listen on the port, so the downloads fail.
    const QList<QPair<QString, QString>> cases{
        {"https://127.0.0.1:1/a/report.PDF?x=1.exe", ".pdf"},
        {"https://127.0.0.1:1/a/..%2F..%2Fevil.sh", ".sh"},
        {"https://127.0.0.1:1/a/../b/notes.txt#frag.zip", ".txt"},
        {"https://127.0.0.1:1/a/long.abcdefg", ""},
        {"https://127.0.0.1:1/a/noextension", ""},
        {"https://127.0.0.1:1/", ""},
    };
    int n = 1;
    for (const auto& c : cases) {
        m_drops->DropUrl(QUrl(c.first));
        m_drops->ProcessDrops();
        // The number goes up with each link, also after a failed one, so td_1 to td_6 are used in
        // turn and no name comes twice.
        EXPECT_EQ(C_TDropfileProbe::DownloadTarget(*m_drops), cache + QStringLiteral("td_%1").arg(n++) + c.second) << c.first.toStdString();
        ASSERT_TRUE(TPeerProcess::WaitUntil([&] {
            m_drops->ProcessDrops();
            return !C_TDropfileProbe::Downloading(*m_drops);
        }, 30000));
        EXPECT_TRUE(C_TDropfileProbe::Documents(*m_drops).isEmpty()) << "a failed download places nothing";
        EXPECT_TRUE(C_TDropfileProbe::DroppedText(*m_drops).isEmpty());
    }

    QMimeData many;
    QList<QUrl> urls;
    for (int i = 0; i < 1000; ++i) urls << QUrl(QStringLiteral("https://127.0.0.1:1/f%1.png").arg(i));
    many.setUrls(urls);
    EXPECT_TRUE(m_drops->DropMimeData(&many, QPointF(3, 4)));
    // No step follows, so none of the thousand downloads begins; only the queueing is checked.
    EXPECT_EQ(C_TDropfileProbe::Urls(*m_drops).size(), 1000);
}

// A drop object that goes while its download stalls cancels it and returns.
TEST_F(DropTable, TheDestructorCancelsTheRunningDownload)
{
    C_TBackendPeer peer;
    ASSERT_TRUE(peer.Start()) << peer.ErrorText().toStdString();
    peer.UseDeploymentCopy();
    ASSERT_TRUE(peer.SetWorld({{"files", QJsonObject{{"/files/x/slow.pdf", "%PDF-1.4"}}}}));
    ASSERT_TRUE(peer.Script("/files/x/slow.pdf", C_TBackendPeer::Steps({QJsonObject{{"stall", true}}}), "GET"));
    // An object of its own, because it is deleted here while the table's must live on.
    auto* drops = new C_TDropfile;
    drops->DropUrl(QUrl(peer.Url("/files/x/slow.pdf")));
    drops->ProcessDrops();
    ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return peer.Stalled() == 1; }, 30000));
    QElapsedTimer timer;
    timer.start();
    delete drops;
    // The peer still holds the request at this point, so only the cancel can have ended the
    // download.
    EXPECT_LT(timer.elapsed(), 20000) << "the cancel ends the wait";
    // Lets the held request go, after the object that asked for it is already gone.
    EXPECT_TRUE(peer.Release());
    C_TBackendPeer::RestoreDeployment();
}

// A drop object that goes right after starting converters cancels them and waits for their
// threads; nothing they left queued reaches the freed owner (the sanitizer twin runs it).
TEST_F(DropTable, TheDestructorCancelsAndWaitsForItsConverters)
{
    // The moment at which a converter thread is caught differs from run to run, so the deletion is
    // tried twenty times.
    for (int round = 0; round < 20; ++round) {
        auto* drops = new C_TDropfile;
        for (int i = 0; i < 3; ++i) drops->DropFile(File(QStringLiteral("d%1.pdf").arg(i), "%PDF"), 0, QPointF());
        for (int i = 0; i < 4; ++i) drops->ProcessDrops();
        EXPECT_GE(C_TDropfileProbe::Started(*drops), 1) << "no events ran: its converters are still counted";
        delete drops;
        // Delivers what the threads had posted. A call still addressed to the deleted object would
        // run here and not at some later point.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    Notes();
}

// Converter threads report, hand over pages and offer high-definition pictures while the GUI
// thread steps and cancels: every hand-over goes through the mutex (the sanitizer twin runs it).
TEST_F(DropTable, ConverterThreadsFeedTheQueuesWhileTheTableSteps)
{
    const QString hd = m_dir.filePath(QStringLiteral("hd.png"));
    ASSERT_TRUE(TestPicture(24, 24, false).save(hd));
    std::atomic<bool> stop{false};
    // Plays the converter threads: it adds end jobs, offers a picture and removes converters by
    // id, in a tight loop against the steps below.
    std::thread feeder([&] {
        for (int i = 0; i < 400 && !stop; ++i) {
            auto* job = new PageJob;
            job->m_docId = 300 + (i % 3);
            job->m_pageIndex = -1;
            m_drops->AddPageJob(job);
            m_drops->OfferPageImage(hd);
            m_drops->RemoveConverter(quint32(300 + (i % 3)));
        }
    });
    for (int i = 0; i < 400; ++i) {
        m_drops->ProcessDrops();
        // Seven and three have no common divisor, so the cancels go round all three ids: 300 at i
        // = 0, 301 at 7 and 302 at 14.
        if (i % 7 == 0) m_drops->CancelConversion(300 + (i % 3));
    }
    stop = true;
    // The thread uses the test's local variables by reference, so it must have ended before they
    // go out of scope.
    feeder.join();
    // With the feeder gone nothing new can arrive, so one cancel for each id must clear the queue
    // for good.
    for (int docId : {300, 301, 302}) m_drops->CancelConversion(docId);
    Step(20);
    for (int docId : C_TDropfileProbe::PageJobDocs(*m_drops)) EXPECT_FALSE(docId >= 300 && docId <= 302) << docId;
    Notes();
}
}  // namespace
