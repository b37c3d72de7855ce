// The saving globals as a running package's scripts call them: note texts written into the
// day's export folder (names, clean-up, encoding, clashes) and the folder opened, pictures
// handed to the window and the clipboard with the room's banner, and an item duplicated as
// a picture for the drop handling.
#include "c_olksynchobject.h"
#include "c_tcalltracerecorder.h"
#include "c_tdesktoprecorder.h"
#include "c_tdropfileprobe.h"
#include "c_titemglobalsworld.h"
#include "c_tpathmanager.h"
#include "c_trecordingadmingui.h"
#include "c_troomprobe.h"
#include "c_ttestclock.h"
#include "i_tadmingui.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QUrl>

namespace SavingGlobalsTest {
constexpr quint32 kNote = 3355600;  // shared items of the local user's block, clear of new ids
constexpr quint32 kPhoto = 3355620;

// 14:05:09 local time, on a fixed day.
qint64 AtFivePastTwo()
{
    return QDateTime(QDate(2026, 3, 4), QTime(14, 5, 9)).toMSecsSinceEpoch();
}

// The recording window, keeping the pictures it was handed too.
class C_TPictureKeepingGUI : public C_TRecordingAdminGUI
{
public:
    void SaveScreenshot(qint32 action, const QPixmap& pixmap) override
    {
        C_TRecordingAdminGUI::SaveScreenshot(action, pixmap);
        m_pictures << pixmap;
    }
    QList<QPixmap> m_pictures;
};

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}
}  // namespace SavingGlobalsTest

using namespace SavingGlobalsTest;

class ScriptSavingGlobals : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        if (HasFatalFailure()) return;
        MakeScenes();
        Scene(0)->SetVisible(true);
        Scene(0)->SetActive(true);
        m_main->AttachGUI(&m_gui, nullptr, false);
        m_export = C_TPathManager::GetInstance()->GetExportFolder();
        QDir(m_export).removeRecursively();
        TestSupport::TraceClear();
        Log();
    }
    void TearDown() override
    {
        m_main->AttachGUI(nullptr, nullptr, false);
        C_TItemGlobalsWorld::TearDown();
    }

    C_TItem* TextMember(C_TItem* container, quint32 id, const QString& text)
    {
        C_TItem* member = new C_TItem(m_manager, id);
        member->SetType(C_TItem::TypeText);
        Texts(member, 5, {text});
        EXPECT_TRUE(container->AddMember(member));
        return member;
    }
    C_TItem* Postit(quint32 id, const QStringList& texts)
    {
        C_TItem* note = Make(id, C_TItem::TypeLayer, 0, QStringLiteral("Postit"));
        for (int i = 0; i < texts.size(); ++i) TextMember(note, id + 1 + quint32(i), texts[i]);
        return note;
    }
    // A picture item of that class under scene 0, with its scene object, showing the picture.
    C_TItem* Picture(quint32 id, const QString& className, quint32 picture, float w, float h)
    {
        C_TItem* item = Make(id, C_TItem::TypeSprite, 0, className);
        item->SetParentID(50);
        Floats(item, 1, {0, 0, 0, 0});
        Floats(item, 8, {w, h});
        Longs(item, 5, {qint32(picture)});
        EXPECT_TRUE(item->CreateSceneObject(true, false));
        EXPECT_NE(item->GetSceneObject(), nullptr);
        return item;
    }
    quint32 Image(const QString& name, int w, int h, QImage::Format format, const QColor& fill)
    {
        QImage image(w, h, format);
        image.fill(fill);
        const quint32 id = m_resources->CreateLocalResourceFromImage(image, name);
        EXPECT_NE(id, 0u);
        return id;
    }

    // The codes of the window's calls of that operation.
    static QList<qint32> Calls(const C_TRecordingAdminGUI& gui, const char* operation)
    {
        QList<qint32> codes;
        for (const auto& call : gui.m_calls)
            if (call.operation == QLatin1String(operation)) codes << call.code;
        return codes;
    }
    QStringList ExportedFiles() const { return QDir(m_export).entryList(QDir::Files, QDir::Name); }
    QList<QUrl> Opened() const { return m_desktop.m_urls; }
    QUrl ExportUrl() const { return QUrl::fromLocalFile(m_export); }

    C_TScopedTestClock m_clock{AtFivePastTwo()};
    C_TDesktopRecorder m_desktop;
    C_TPictureKeepingGUI m_gui;
    QString m_export;
};

TEST_F(ScriptSavingGlobals, ANoteIsWrittenCleanedWithWindowsLineEndsAndTheFolderOpened)
{
    Postit(kNote, {QStringLiteral("first"), QStringLiteral("a\a\nb\a\nc")});
    Log();
    ASSERT_EQ(Call("TSaveObject(3355600)"), QString());
    EXPECT_EQ(ExportedFiles(), QStringList{"Note__14_05_09.txt"});
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_09.txt"), QByteArray("abc"));
    EXPECT_EQ(Opened(), QList<QUrl>{ExportUrl()});
    EXPECT_EQ(Log(), QStringList{"LOG1 TSaveObject class Postit"});

    // Two more in the same second take the next numbers; nothing is written over.
    Postit(kNote + 10, {QStringLiteral("a\nb")});
    Postit(kNote + 20, {QStringLiteral("\u00e9\a")});
    ASSERT_EQ(Call("TSaveObject(3355610)"), QString());
    ASSERT_EQ(Call("TSaveObject(3355620)"), QString());
    EXPECT_EQ(ExportedFiles(), (QStringList{"Note__14_05_09.txt", "Note__14_05_09_2.txt", "Note__14_05_09_3.txt"}));
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_09.txt"), QByteArray("abc"));
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_09_2.txt"), QByteArray("a\r\nb"));
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_09_3.txt"), QByteArray("\xc3\xa9"));
    EXPECT_EQ(Opened(), (QList<QUrl>{ExportUrl(), ExportUrl(), ExportUrl()}));

    // A second later, the name of that second; a NUL and the longest stored text are kept.
    m_clock->Advance(1000);
    Postit(kNote + 30, {QStringLiteral("a") + QChar(0) + QStringLiteral("b")});
    ASSERT_EQ(Call("TSaveObject(3355630)"), QString());
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_10.txt"), QByteArray("a\0b", 3));
    m_clock->Advance(1000);
    Postit(kNote + 40, {QString(60000, QChar(0x00e9))});
    ASSERT_EQ(Call("TSaveObject(3355640)"), QString());
    // As stored: the whole characters that fit 60000 bytes.
    EXPECT_EQ(ReadAll(m_export + "Note__14_05_11.txt"), QString(30000, QChar(0x00e9)).toUtf8());
}

TEST_F(ScriptSavingGlobals, NotesWithoutTextWriteNothingAndOpenNothing)
{
    // A note book's text is its script object's "m_edit" text.
    C_TItem* book = Make(kNote, C_TItem::TypeLayer, 0, QStringLiteral("NoteBook2"));
    C_TItem* edit = Make(kNote + 1, C_TItem::TypeText, 0, QStringLiteral("Text"));
    Texts(edit, 5, {QStringLiteral("x\a")});
    ASSERT_NE(book->GetSynchObject(true), nullptr);
    ASSERT_TRUE(edit->SetName(QStringLiteral("m_edit")));
    ASSERT_TRUE(book->AddMember(edit));
    ASSERT_EQ(Call("TSaveObject(3355600)"), QString());
    EXPECT_EQ(ExportedFiles(), QStringList{"NoteBook__14_05_09.txt"});
    EXPECT_EQ(ReadAll(m_export + "NoteBook__14_05_09.txt"), QByteArray("x"));
    EXPECT_EQ(Opened().size(), 1);
    QDir(m_export).removeRecursively();
    m_desktop.m_urls.clear();

    Make(kNote + 10, C_TItem::TypeLayer, 0, QStringLiteral("NoteBook2"));  // no "m_edit"
    Make(kNote + 20, C_TItem::TypeLayer, 0, QStringLiteral("NoteBook"));   // no text source
    Postit(kNote + 30, {QStringLiteral("\a\n\a")});
    Postit(kNote + 40, {QStringLiteral("earlier"), QString()});  // the last text member wins
    Postit(kNote + 50, {});
    Make(kNote + 60, C_TItem::TypeLayer, 0, QStringLiteral("Photo"));  // no scene object
    Log();
    for (quint32 id : {kNote + 10, kNote + 20, kNote + 30, kNote + 40, kNote + 50, kNote + 60}) {
        ASSERT_EQ(Call(QStringLiteral("TSaveObject(%1)").arg(id)), QString()) << id;
        EXPECT_EQ(Log().filter(QStringLiteral("TSaveObject")).size(), 1) << id;
    }
    EXPECT_FALSE(QDir(m_export).exists() && !ExportedFiles().isEmpty());
    EXPECT_TRUE(Opened().isEmpty());
    EXPECT_TRUE(m_gui.m_pictures.isEmpty());

    // No item, and bad arguments: nothing, with the frame's and the lookup's lines.
    EXPECT_EQ(Call("TSaveObject(-1)"), QString());
    EXPECT_TRUE(Log().isEmpty());
    EXPECT_EQ(Call("TSaveObject(0)"), QString());
    EXPECT_EQ(Log(), QStringList{ScriptError(QStringLiteral("TSaveObject() > item ID  = 0 "), QStringLiteral("0"))});
    EXPECT_EQ(Call("TSaveObject(3355600, 1)"), QString());
    EXPECT_EQ(Log(), QStringList{ScriptError(QStringLiteral("TSaveObject() > bad argument list size"), StackNumber(3355600) + QStringLiteral(", 1"))});
    EXPECT_TRUE(Opened().isEmpty());
}

TEST_F(ScriptSavingGlobals, AnExportFolderThatCannotBeMadeSkipsTheFileAndStillOpensTheFolder)
{
    // A file where the day's folder would be.
    QDir().mkpath(QFileInfo(m_export.chopped(1)).absolutePath());
    QFile blocker(m_export.chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Postit(kNote, {QStringLiteral("kept")});
    Log();
    ASSERT_EQ(Call("TSaveObject(3355600)"), QString());
    EXPECT_TRUE(QFileInfo(m_export.chopped(1)).isFile());
    EXPECT_EQ(Opened(), QList<QUrl>{ExportUrl()});
    EXPECT_TRUE(ScriptErrors().isEmpty());
    QFile::remove(m_export.chopped(1));
}

TEST_F(ScriptSavingGlobals, APictureGoesToTheWindowAndTheClipboardWithTheRoomsBanner)
{
    C_TRoomProbe::SetSecrecy(*C_TRoomProbe::Room(), 2);
    Picture(kPhoto, QStringLiteral("Photo"), Image(QStringLiteral("save_photo"), 64, 32, QImage::Format_RGB32, Qt::darkGreen), 64, 32);
    ASSERT_EQ(Call("TSaveObject(3355620)"), QString());
    EXPECT_EQ(TestSupport::Trace().filter("DrawWatermark"), QStringList{"DrawWatermark(REUNION CONFIDENTIELLE)"});
    ASSERT_EQ(m_gui.m_pictures.size(), 1);
    EXPECT_EQ(Calls(m_gui, "SaveScreenshot"), QList<qint32>{I_TAdminGUI::SCREENSHOT_SAVE});
    const QImage saved = m_gui.m_pictures[0].toImage();
    EXPECT_EQ(saved.size(), QSize(64, 32));
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), saved.convertToFormat(QImage::Format_RGB32));
    // The banner drew over the green.
    QSet<QRgb> colours;
    for (int x = 0; x < saved.width(); ++x)
        for (int y = 0; y < saved.height(); ++y) colours.insert(saved.pixel(x, y));
    EXPECT_GT(colours.size(), 1);
    EXPECT_EQ(Log().filter(QStringLiteral("TSaveObject")),
              (QStringList{"LOG1 TSaveObject class Photo", "LOG1 TSaveObject pixmap done.", "LOG1 TSaveObject call UI.",
                           "LOG1 TSaveObject put in clipboard."}));
    EXPECT_TRUE(Opened().isEmpty());  // the window opens the folder of what it saves

    // Unbannered at level 0, the alpha channel kept.
    C_TRoomProbe::SetSecrecy(*C_TRoomProbe::Room(), 0);
    Picture(kPhoto + 1, QStringLiteral("Photo"), Image(QStringLiteral("save_alpha"), 4, 4, QImage::Format_ARGB32, QColor(10, 20, 30, 100)), 4, 4);
    TestSupport::TraceClear();
    ASSERT_EQ(Call("TSaveObject(3355621)"), QString());
    EXPECT_TRUE(TestSupport::Trace().filter("DrawWatermark").isEmpty());
    ASSERT_EQ(m_gui.m_pictures.size(), 2);
    EXPECT_TRUE(m_gui.m_pictures[1].hasAlphaChannel());
    EXPECT_EQ(qAlpha(m_gui.m_pictures[1].toImage().pixel(1, 1)), 100);
    EXPECT_EQ(qAlpha(QGuiApplication::clipboard()->image().pixel(1, 1)), 100);

    // From level 4 up, the banner drawing with an empty text.
    C_TRoomProbe::SetSecrecy(*C_TRoomProbe::Room(), 5);
    TestSupport::TraceClear();
    ASSERT_EQ(Call("TSaveObject(3355621)"), QString());
    EXPECT_EQ(TestSupport::Trace().filter("DrawWatermark"), QStringList{"DrawWatermark()"});

    // Without a window the clipboard still gets it.
    m_main->AttachGUI(nullptr, nullptr, false);
    QGuiApplication::clipboard()->clear();
    ASSERT_EQ(Call("TSaveObject(3355620)"), QString());
    EXPECT_EQ(m_gui.m_pictures.size(), 3);
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(64, 32));
}

TEST_F(ScriptSavingGlobals, DuplicatingHandsTheRenderedPictureToTheDropHandling)
{
    Picture(kPhoto, QStringLiteral("Photo"), Image(QStringLiteral("dup_photo"), 64, 32, QImage::Format_RGB32, Qt::blue), 40, 30);
    Make(kPhoto + 1, C_TItem::TypeLayer, 0, QStringLiteral("Photo"));  // no scene object
    // The drop object takes pictures only while a table runs.
    m_main->SetTableRunning(true);
    C_TDropfile* drops = m_main->GetDropManager();
    ASSERT_NE(drops, nullptr);
    ASSERT_EQ(Call("TDupplicateObject(3355620)"), QString());
    ASSERT_TRUE(C_TDropfileProbe::HasFirstImage(*drops));
    EXPECT_EQ(C_TDropfileProbe::FirstImage(*drops).size(), QSize(40, 30));
    EXPECT_TRUE(C_TDropfileProbe::FirstImageOrigin(*drops)) << "made by the program";

    for (const char* call : {"TDupplicateObject(3355621)", "TDupplicateObject(-1)", "TDupplicateObject(0/0)", "TDupplicateObject()"})
        EXPECT_EQ(Call(QLatin1String(call)), QString()) << call;
    EXPECT_EQ(C_TDropfileProbe::WaitingImages(*drops), 0) << "nothing more reached the drop object";
    m_main->SetTableRunning(false);
    EXPECT_EQ(ScriptErrors(), (QStringList{ScriptError(QStringLiteral("TDupplicateObject() > item ID  = 0 "), QStringLiteral("nan")),
                                           ScriptError(QStringLiteral("TDupplicateObject() > bad argument list size"), QString())}));
}
