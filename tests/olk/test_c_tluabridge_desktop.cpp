// The clipboard, image, folder and sharing globals as a package's scripts call them: the
// clipboard, images of resources for the window, the screenshot taken in the update step,
// the export and demo folders, the workbook dialog and the file picker (the fake one beside
// the test programs), the capture devices, the window's panels and high-definition pages.
#include "c_titemglobalsworld.h"

#include "c_tchatmanager.h"
#include "c_tconverter.h"
#include "c_tconverterprobe.h"
#include "c_tdesktoprecorder.h"
#include "c_tdropfile.h"
#include "c_tdropfileprobe.h"
#include "c_tpathmanager.h"
#include "c_tpromptrecorder.h"
#include "c_trecordingadmingui.h"
#include "c_troomchat.h"
#include "c_ttestclock.h"
#include "tfileutils.h"
#include "tpeerprocess.h"
#include "tresourcetestfiles.h"
#include "tscripteventtypes.h"
#include "tscriptbundles.h"
#include "tsystemutils.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <climits>
#include <thread>

namespace DesktopGlobalsTest {
// A window that also keeps the pictures it is handed.
class C_TPictureGUI final : public C_TRecordingAdminGUI
{
public:
    // The base class is called first so that the call also appears in m_calls, where the other
    // expectations look for it.
    void SaveScreenshot(qint32 action, const QPixmap& picture) override
    {
        C_TRecordingAdminGUI::SaveScreenshot(action, picture);
        // A copied QPixmap shares its data with the original, so the copy kept here has the same
        // cacheKey(), which the screenshot test compares.
        m_pictures << qMakePair(action, picture);
    }
    QList<QPair<qint32, QPixmap>> m_pictures;
};

QClipboard* Clipboard()
{
    return QGuiApplication::clipboard();
}
}  // namespace DesktopGlobalsTest

// The item world with a window, a desktop and a prompt that record, and the test clock.
class C_TDesktopGlobalsWorld : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        if (HasFatalFailure()) return;
        m_main->AttachGUI(&m_gui);
        // Attaching the window may itself cause calls to it, so the records are emptied afterwards
        // and a test starts counting from zero.
        m_gui.m_calls.clear();
        TestSupport::TraceClear();
        Log();
    }
    void TearDown() override
    {
        // The window is a member of this fixture and must be detached before the base class goes
        // on. Tests that detached it themselves simply do so a second time.
        m_main->DetachGUI(&m_gui);
        C_TItemGlobalsWorld::TearDown();
    }

    C_TDropfile* Drops() const { return m_main->GetDropManager(); }
    // Counts the recorded calls by the name of their operation, whatever their values.
    int GuiCalls(const QString& operation) const
    {
        int count = 0;
        for (const C_TRecordingAdminGUI::S_TCall& call : m_gui.m_calls)
            if (call.operation == operation) ++count;
        return count;
    }
    // A 64 x 32 picture resource of the test files, and its id.
    quint32 Picture(const QString& name)
    {
        // The tests call Noise(64, 32) again to get the image they expect, so the same size has to
        // give the same pixels.
        const QImage image = ResourceTestFiles::Noise(64, 32);
        const quint32 id = m_resources->CreateLocalResourceFromImage(image, name);
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_NE(id, 0u);
        return id;
    }
    static QString Number(quint32 id) { return QString::number(id); }

    C_TScopedTestClock m_clock;
    DesktopGlobalsTest::C_TPictureGUI m_gui;
    C_TDesktopRecorder m_desktop;
    C_TPromptRecorder m_prompt;
};

using DesktopClipboardGlobals = C_TDesktopGlobalsWorld;

TEST_F(DesktopClipboardGlobals, ATextGoesInAsUtf8AndANumberAsItsText)
{
    struct S_TCase
    {
        const char* argument;
        // For the text with a zero byte the length 3 is given explicitly; without it the
        // conversion would stop at the zero and expect just "a".
        QString expected;
    };
    const S_TCase cases[] = {
        {"'\\xC3\\xA9'", QStringLiteral("é")},
        {"'a\\0b'", QString::fromUtf8("a\0b", 3)},
        {"12", QStringLiteral("12")},  // no type test: a number is its text
        {"{}", QString()},
        {"''", QString()},
    };
    for (const S_TCase& c : cases) {
        // Fresh text before each case, so the table and the empty string are seen to overwrite the
        // clipboard with nothing and not to leave it as it was.
        DesktopGlobalsTest::Clipboard()->setText(QStringLiteral("before"));
        EXPECT_EQ(Call(QStringLiteral("TPutStringInClipboard(%1)").arg(QLatin1String(c.argument))), QString()) << c.argument;
        EXPECT_EQ(DesktopGlobalsTest::Clipboard()->text(), c.expected) << c.argument;
    }
    // Invalid UTF-8 and a megabyte go in without harm.
    EXPECT_EQ(Call(QStringLiteral("TPutStringInClipboard('\\xFF\\xFE' .. string.rep('x', 1048576))")), QString());
    // Neither 0xFF nor 0xFE is valid UTF-8 and each becomes one replacement character: 2 + 1048576
    // = 1048578.
    EXPECT_EQ(DesktopGlobalsTest::Clipboard()->text().size(), 1048578);
    EXPECT_TRUE(ScriptErrors().isEmpty());
}

TEST_F(DesktopClipboardGlobals, AnImageGoesInWholeFromTheRootOfASubResource)
{
    const quint32 root = Picture(QStringLiteral("clip_root"));
    // The sub-resource is smaller than its root, so a clipboard image of 64 x 32 can only have
    // come from the root.
    const quint32 sub = m_resources->CreateSubResource(m_resources->GetResource(root), 8, 4, 16, 8,
                                                       QStringLiteral("clip_sub"), -1, -1, -1, -1);
    ASSERT_NE(sub, 0u);
    EXPECT_EQ(Call(QStringLiteral("TPutImageInClipboard(%1)").arg(Number(sub))), QString());
    // QImage's comparison also looks at the pixel format, and the clipboard may hand back another
    // one, so the copy is converted before the two are compared.
    const QImage copied = DesktopGlobalsTest::Clipboard()->image().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(copied.size(), QSize(64, 32));
    EXPECT_EQ(copied, ResourceTestFiles::Noise(64, 32));
    EXPECT_TRUE(ScriptErrors().isEmpty());
}

// Three ways to be refused: an id that no resource has, NaN, which reads as id 0, and a resource
// that exists but is a font. The log line tells the missing ones from the wrong kind.
TEST_F(DesktopClipboardGlobals, AMissingResourceOrAFontIsLoggedAndLeavesTheClipboardAlone)
{
    const quint32 font = m_resources->GetResourceByName(QStringLiteral("verdana_10"))->GetID();
    struct S_TCase
    {
        QString id;
        QString line;
    };
    const S_TCase cases[] = {
        {QStringLiteral("77"), QStringLiteral("ERROR <SCRIPT> TPutImageInClipboard() resource 77 is NULL")},
        {QStringLiteral("0/0"), QStringLiteral("ERROR <SCRIPT> TPutImageInClipboard() resource 0 is NULL")},
        {Number(font), QStringLiteral("ERROR <SCRIPT> TPutImageInClipboard() resource ") + Number(font) +
                           QStringLiteral(" is not an image")},
    };
    for (const S_TCase& c : cases) {
        // Set anew for each case; finding it afterwards shows that the clipboard is not even
        // emptied when the call is refused.
        DesktopGlobalsTest::Clipboard()->setText(QStringLiteral("kept"));
        EXPECT_EQ(Call(QStringLiteral("TPutImageInClipboard(%1)").arg(c.id)), QString());
        EXPECT_EQ(ScriptErrors(), QStringList{c.line}) << c.id.toStdString();
        EXPECT_EQ(DesktopGlobalsTest::Clipboard()->text(), QStringLiteral("kept"));
        EXPECT_TRUE(DesktopGlobalsTest::Clipboard()->image().isNull());
    }
}

using DesktopImageGlobals = C_TDesktopGlobalsWorld;

TEST_F(DesktopImageGlobals, SaveImageHandsThePictureToTheWindowToSave)
{
    const quint32 id = Picture(QStringLiteral("save_me"));
    EXPECT_EQ(Call(QStringLiteral("TSaveImage(%1)").arg(Number(id))), QString());
    ASSERT_EQ(m_gui.m_pictures.size(), 1);
    // The window is told what the picture is for by a number: 55 for a saved image, where the
    // screenshot test below expects 53.
    EXPECT_EQ(m_gui.m_pictures[0].first, 55);
    EXPECT_EQ(m_gui.m_pictures[0].second.toImage().convertToFormat(QImage::Format_RGB32), ResourceTestFiles::Noise(64, 32));

    const quint32 font = m_resources->GetResourceByName(QStringLiteral("verdana_10"))->GetID();
    EXPECT_EQ(Call(QStringLiteral("TSaveImage(77)")), QString());
    EXPECT_EQ(Call(QStringLiteral("TSaveImage(%1)").arg(Number(font))), QString());
    EXPECT_EQ(ScriptErrors(), (QStringList{QStringLiteral("ERROR <SCRIPT> TSaveImage() resource 77 is NULL"),
                                           QStringLiteral("ERROR <SCRIPT> TSaveImage() resource ") + Number(font) +
                                               QStringLiteral(" is not an image")}));
    // Still the one picture from the first call, so the two refused ids never reached the window.
    EXPECT_EQ(m_gui.m_pictures.size(), 1);

    // Without a window the picture goes nowhere.
    m_main->DetachGUI(&m_gui);
    EXPECT_EQ(Call(QStringLiteral("TSaveImage(%1)").arg(Number(id))), QString());
    EXPECT_EQ(m_gui.m_pictures.size(), 1);
}

// The global itself just hides the window and schedules the picture; ProcessDrops() takes it once
// the time has come. The test clock replaces real waiting, so both sides of the limit can be hit
// exactly.
TEST_F(DesktopImageGlobals, AScreenShotIsTakenInTheFirstStepHalfASecondAfterTheWindowHid)
{
    EXPECT_EQ(Call(QStringLiteral("TTakeScreenShot()")), QString());
    EXPECT_EQ(GuiCalls(QStringLiteral("AskHideUI")), 1);
    EXPECT_TRUE(Drops()->IsScreenShotScheduled());

    // One millisecond short of the limit: the window is neither brought back nor given a picture.
    m_clock->Advance(499);
    Drops()->ProcessDrops();
    EXPECT_EQ(GuiCalls(QStringLiteral("AskShowFocusUI")), 0);
    EXPECT_TRUE(m_gui.m_pictures.isEmpty());

    // 499 + 1 = 500 milliseconds, the first moment at which the picture is due.
    m_clock->Advance(1);
    Drops()->ProcessDrops();
    ASSERT_EQ(GuiCalls(QStringLiteral("AskShowFocusUI")), 1);
    // The window is asked to come back with the controller's maximised state as the value, 1 or 0.
    for (const C_TRecordingAdminGUI::S_TCall& call : m_gui.m_calls)
        if (call.operation == QLatin1String("AskShowFocusUI")) EXPECT_EQ(call.value, m_main->GetMaximise() ? 1 : 0);
    ASSERT_EQ(m_gui.m_pictures.size(), 1);
    EXPECT_EQ(m_gui.m_pictures[0].first, 53);
    // Equal cache keys mean that both hold the same pixmap, not just two that look alike.
    EXPECT_EQ(Drops()->m_screenshot.cacheKey(), m_gui.m_pictures[0].second.cacheKey()) << "the drop object keeps it";
    EXPECT_FALSE(Drops()->IsScreenShotScheduled());

    // Once only.
    m_clock->Advance(1000);
    Drops()->ProcessDrops();
    EXPECT_EQ(m_gui.m_pictures.size(), 1);

    // Without a window nothing hides and nothing is taken.
    m_main->DetachGUI(&m_gui);
    // The calls recorded so far are dropped, so the empty list below speaks for this call alone.
    m_gui.m_calls.clear();
    EXPECT_EQ(Call(QStringLiteral("TTakeScreenShot()")), QString());
    EXPECT_FALSE(Drops()->IsScreenShotScheduled());
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
}

using DesktopFolderGlobals = C_TDesktopGlobalsWorld;

TEST_F(DesktopFolderGlobals, TheExportFolderOfTheDayOpens)
{
    EXPECT_EQ(Call(QStringLiteral("TOpenExportFolder()")), QString());
    // The desktop recorder notes the address that was to be opened, so the test can compare it
    // with the path manager's folder.
    EXPECT_EQ(m_desktop.m_urls, QList<QUrl>{QUrl::fromLocalFile(C_TPathManager::GetInstance()->GetExportFolder())});
}

TEST_F(DesktopFolderGlobals, TheDemoFolderKeepsTheUsersWorkbookWhenThePackageHasNone)
{
    const QString demo = C_TPathManager::GetInstance()->GetDocumentsFolder() + QStringLiteral("Demo/");
    ASSERT_TRUE(QDir().mkpath(demo));
    // The length is given because of the zero byte in the middle: 23 characters, the zero and 5
    // more make 29. A copy that treated the content as a C string would lose the end.
    const QByteArray mine("the user's own workbook\0bytes", 29);
    {
        QFile file(demo + QStringLiteral("Excel_Import.xlsx"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(mine);
    }
    // "Main" of the test bundle carries no workbook.
    EXPECT_EQ(Call(QStringLiteral("TOpenDemoFolder()")), QString());
    QFile file(demo + QStringLiteral("Excel_Import.xlsx"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), mine);
    // Hidden files are listed too, so a leftover whose name begins with a dot would also be found.
    EXPECT_EQ(QDir(demo).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Excel_Import.xlsx")})
        << "no temporary file is left";
    const QString source = C_TPathManager::GetInstance()->GetPackageFolder(
                               I_TPackageManager::Get()->GetCurrentPackage()->GetInternalName()) +
                           QStringLiteral("Excel_Import.xlsx");
    // A failed copy is a warning that names the source, and the user's file is left untouched, as
    // the bytes compared above show.
    EXPECT_EQ(Containing(Log(), QStringLiteral("TOpenDemoFolder()")),
              QStringList{QStringLiteral("WARNING TOpenDemoFolder() > cannot copy ") + source});
    EXPECT_EQ(m_desktop.m_urls, QList<QUrl>{QUrl::fromLocalFile(demo)}) << "the folder opens all the same";
}

TEST_F(DesktopFolderGlobals, TheDemoFolderIsMadeAndGetsThePackagesWorkbook)
{
    const QString bundle = QStringLiteral("Packages/Probe.dat");
    // The bundle is put in place and registered before the package is loaded from it; the running
    // package is stopped in between.
    ASSERT_TRUE(TestSupport::InstallTestBundle(QStringLiteral("Probe.dat"), bundle));
    ASSERT_TRUE(RegisterResourceFile(GetAppDataLocation() + bundle));
    I_TPackageManager::Get()->StopPackage();
    ASSERT_TRUE(m_main->LoadPackage(QStringLiteral("Probe")));
    // The new package brings its own Lua state, so the pointer that Call() works with has to be
    // replaced.
    m_L = I_TPackageManager::Get()->GetCurrentPackage()->GetScriptBridge()->GetLuaState();
    ASSERT_NE(m_L, nullptr);
    const QString demo = C_TPathManager::GetInstance()->GetDocumentsFolder() + QStringLiteral("Demo/");
    // The folder must be absent at this point, or the test could not show that the global creates
    // it.
    ASSERT_FALSE(QDir(demo).exists());
    Log();

    EXPECT_EQ(Call(QStringLiteral("TOpenDemoFolder()")), QString());
    // The workbook is compared with the file in the source tree from which the test bundle was
    // made, not with anything the program unpacked.
    QFile expected(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/bundles/Probe/Excel_Import.xlsx"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    QFile copied(demo + QStringLiteral("Excel_Import.xlsx"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), expected.readAll());
    EXPECT_TRUE(Containing(Log(), QStringLiteral("TOpenDemoFolder()")).isEmpty());
    EXPECT_EQ(m_desktop.m_urls, QList<QUrl>{QUrl::fromLocalFile(demo)});

    // An older copy is replaced.
    copied.close();
    {
        QFile old(demo + QStringLiteral("Excel_Import.xlsx"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
    }
    EXPECT_EQ(Call(QStringLiteral("TOpenDemoFolder()")), QString());
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    // The old content was 3 bytes long, so the size is enough to tell that the workbook took its
    // place.
    EXPECT_EQ(copied.size(), expected.size());
}

using DesktopWorkbookGlobal = C_TDesktopGlobalsWorld;

// Two dialogs are asked for, but a single answer leaves none pending and gives a single event. The
// chosen path is to be found in two places, in the controller and as the text of the event.
TEST_F(DesktopWorkbookGlobal, TheLastDialogAnswersWithTheChosenWorkbookAndEvent108)
{
    // Takes away the events that the set-up left, so the empty list checked before the answer
    // means something.
    TakeEvents();
    EXPECT_EQ(Call(QStringLiteral("TExcelFileChosenByUser()")), QString());
    EXPECT_EQ(Call(QStringLiteral("TExcelFileChosenByUser()")), QString());
    ASSERT_EQ(m_prompt.m_fileChoices.size(), 2);
    for (const C_TPromptRecorder::S_TFileChoice& choice : m_prompt.m_fileChoices) {
        EXPECT_EQ(choice.caption, QStringLiteral("Select source file"));
        EXPECT_EQ(choice.folder, GetDocumentsLocation());
        EXPECT_TRUE(choice.folder.endsWith(QLatin1Char('/')));
        EXPECT_EQ(choice.filter, QStringLiteral("Excel (*.xlsm *.xlsx)"));
    }
    ASSERT_TRUE(m_prompt.HasPendingFileChoice());
    // The controller's path stays empty as long as the dialog is open; asking for a file does not
    // set it.
    EXPECT_TRUE(m_main->GetChosenExcelFile().isEmpty());
    EXPECT_TRUE(TakeEvents().isEmpty()) << "nothing before the user chooses";

    // The name holds a space and an accented letter, and both must come through unchanged.
    const QString path = QStringLiteral("/home/user/Documents/budget é.xlsx");
    m_prompt.AnswerFileChoice(path);
    EXPECT_FALSE(m_prompt.HasPendingFileChoice());
    EXPECT_EQ(m_main->GetChosenExcelFile(), path);
    const QList<TEvent> events = TakeEvents();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].m_type, qint32(TScriptEvent::ExcelChooseFileDialogBoxEvent));
    EXPECT_EQ(events[0].m_text, path);
}

using DesktopPickerGlobal = C_TDesktopGlobalsWorld;

namespace DesktopGlobalsTest {
// The fake picker's environment for one run: where it records what it found, what it answers.
class C_TPickerRun
{
public:
    // A child process gets the environment as it is when the process starts, so an object of this
    // class has to exist before the script call that starts the picker. The destructor removes the
    // variables again, so a later run cannot find an old answer.
    C_TPickerRun(const QString& record, const QString& selected)
    {
        qputenv("QELLAN_FAKE_PICKER_RECORD", record.toUtf8());
        qputenv("QELLAN_FAKE_PICKER_SELECTED", selected.toUtf8());
    }
    ~C_TPickerRun()
    {
        qunsetenv("QELLAN_FAKE_PICKER_RECORD");
        qunsetenv("QELLAN_FAKE_PICKER_SELECTED");
    }
};
}  // namespace DesktopGlobalsTest

TEST_F(DesktopPickerGlobal, ThePickerFindsItsKeysAndItsAnswerIsLoadedOneProcessAtATime)
{
    ASSERT_TRUE(QFileInfo::exists(C_TPathManager::GetInstance()->GetAppFolder() + QStringLiteral("NoluOpenFile")))
        << "the fake picker is built beside the test programs";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString record = scratch.filePath(QStringLiteral("seen.jsonl"));
    // Reads the record again on each call, one JSON object a line. While no picker has written yet
    // the file cannot be opened and the list is empty, which lets the waiting loops simply ask
    // again.
    auto records = [&] {
        QFile file(record);
        if (!file.open(QIODevice::ReadOnly)) return QList<QJsonObject>();
        QList<QJsonObject> out;
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty()) out << QJsonDocument::fromJson(line).object();
        return out;
    };
    // A loaded answer stores its folder as the last-open one (then drops the file, which no
    // running table takes here).
    C_TPathManager* paths = C_TPathManager::GetInstance();
    const QString untouched = QStringLiteral("/untouched/");
    // A folder that no answer of this test has, so a change of the open path shows that an answer
    // was loaded.
    paths->SetOpenFilePath(untouched);
    auto loaded = [&] { return paths->GetOpenFilePath(); };
    const QString chosen = scratch.filePath(QStringLiteral("chosen.png"));
    {
        DesktopGlobalsTest::C_TPickerRun run(record, chosen);
        // The second call finds the first picker still running.
        EXPECT_EQ(Run(QStringLiteral("TOpenImageFolder() TOpenImageFolder()")), QString());
        // The picker is a real process, so its answer comes some time later; the wait gives up
        // after 30 seconds.
        ASSERT_TRUE(TPeerProcess::WaitUntil([&] { return loaded() != untouched; }, 30000));
    }
    EXPECT_EQ(loaded(), scratch.path() + QLatin1Char('/'));
    const QList<QJsonObject> seen = records();
    ASSERT_EQ(seen.size(), 1) << "one picker started";
    // The picker is started in the pictures folder, although the last-open path was "/untouched/"
    // at that moment.
    EXPECT_EQ(seen[0].value(QStringLiteral("last_path")).toString(), GetPicturesLocation());
    EXPECT_TRUE(seen[0].value(QStringLiteral("last_path")).toString().endsWith(QLatin1Char('/')));
    EXPECT_EQ(seen[0].value(QStringLiteral("title_translation")).toString(), QStringLiteral("Select an image"));

    // Later answers: nothing chosen loads nothing; a long path is loaded as it is.
    const QString longFolder = QLatin1Char('/') + QString(9990, QLatin1Char('p')) + QLatin1Char('/');
    const QString longPath = longFolder + QStringLiteral("x.png");
    const QStringList answers{QString(), longPath};
    for (int i = 0; i < answers.size(); ++i) {
        paths->SetOpenFilePath(untouched);
        DesktopGlobalsTest::C_TPickerRun run(record, answers[i]);
        EXPECT_EQ(Run(QStringLiteral("TOpenImageFolder()")), QString());
        // The record keeps growing over the whole test: one line from the first run, so 2 after
        // the first answer here and 3 after the second. The picker must also have ended, or the
        // next call would find it running and start none.
        auto ended = [&] { return records().size() == 2 + i && !C_TDropfileProbe::PickerRunning(*Drops()); };
        ASSERT_TRUE(TPeerProcess::WaitUntil(ended, 30000));
        EXPECT_EQ(loaded(), answers[i].isEmpty() ? untouched : longFolder);
    }
}

using DesktopDeviceGlobals = C_TDesktopGlobalsWorld;

TEST_F(DesktopDeviceGlobals, TheWebcamAndCustomDevicesStartAndStopAsAsked)
{
    // Makes the video manager report devices of the kinds 10 and 3; the traces below show that the
    // webcam global uses kind 10.
    TestSupport::Arm(QStringLiteral("C_TVideoManager::HasDevice"), QVariant::fromValue(QList<int>{10, 3}));
    // Keeps the lines of the capture devices alone, so other traced calls cannot disturb the
    // comparison.
    auto captures = [] { return TestSupport::Trace().filter(QStringLiteral("C_TVideoCaptureDevice::")); };
    struct S_TCase
    {
        const char* call;
        // The device calls expected, empty where the request is dropped. In 16 bits 40000 becomes
        // -25536: the webcam then starts with 0 x 0, while a custom device with a size that is
        // zero or negative does not start at all. A width of 65856 is 65536 + 320 and counts as
        // 320. Stopping pays no attention to the size, and kind 4 has no device, so neither start
        // nor stop reaches one.
        QStringList traced;
    };
    const S_TCase cases[] = {
        // A 16-bit height of 40000 is negative: the device's own size.
        {"ZErizeWebcam(true, 2, 640, 40000)", {QStringLiteral("C_TVideoCaptureDevice::StartCapture(10,2,0,0)")}},
        {"ZErizeWebcam(true, 1, 640, 480)", {QStringLiteral("C_TVideoCaptureDevice::StartCapture(10,1,640,480)")}},
        {"ZErizeWebcam(false, 1, 640, 480)", {QStringLiteral("C_TVideoCaptureDevice::StopCapture(10)")}},
        {"ZErizeCustomDevice(3, true, 1, 0, 480)", {}},
        {"ZErizeCustomDevice(3, true, 1, 320, 40000)", {}},
        {"ZErizeCustomDevice(3, true, 1, 320, 240)", {QStringLiteral("C_TVideoCaptureDevice::StartCapture(3,1,320,240)")}},
        {"ZErizeCustomDevice(3, true, 1, 65856, 240)", {QStringLiteral("C_TVideoCaptureDevice::StartCapture(3,1,320,240)")}},
        {"ZErizeCustomDevice(3, false, 1, 0, 0)", {QStringLiteral("C_TVideoCaptureDevice::StopCapture(3)")}},
        {"ZErizeCustomDevice(4, true, 1, 320, 240)", {}},
        {"ZErizeCustomDevice(4, false, 1, 0, 0)", {}},
        {"ZErizeCustomDevice(0/0, true, 0/0, math.huge, -math.huge)", {}},
    };
    for (const S_TCase& c : cases) {
        TestSupport::TraceClear();
        EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
        EXPECT_EQ(captures(), c.traced) << c.call;
    }
    // With the answer withdrawn, kind 3 is gone too, so the same stop that worked above no longer
    // reaches a device.
    TestSupport::Disarm(QStringLiteral("C_TVideoManager::HasDevice"));
    TestSupport::TraceClear();
    EXPECT_EQ(Call(QStringLiteral("ZErizeCustomDevice(3, false, 1, 0, 0)")), QString());
    EXPECT_TRUE(captures().isEmpty()) << "no device of that kind";
    EXPECT_TRUE(ScriptErrors().isEmpty());
}

using DesktopPanelGlobals = C_TDesktopGlobalsWorld;

TEST_F(DesktopPanelGlobals, TheOptionPageTheContactPanelAndTheMembersFollowTheWindowAndTheRoomChat)
{
    EXPECT_EQ(Call(QStringLiteral("TSetOptionVisible(true)")), QString());
    // nil counts as false, and hiding is sent as a page message of its own with the value 0.
    EXPECT_EQ(Call(QStringLiteral("TSetOptionVisible(nil)")), QString());
    const QList<C_TRecordingAdminGUI::S_TCall> pages = m_gui.Messages(TGuiMessage::CORE_SHOW_TABLE_PAGE);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[0].value, 1);
    EXPECT_EQ(pages[1].value, 0);
    EXPECT_TRUE(pages[0].text.isEmpty());

    EXPECT_EQ(Call(QStringLiteral("TIsPanelContactVisible()")), QStringLiteral("false"));
    m_gui.m_contactPanelVisible = true;
    EXPECT_EQ(Call(QStringLiteral("TIsPanelContactVisible(1, 2)")), QStringLiteral("true"));

    int edits = 0;
    EXPECT_EQ(Call(QStringLiteral("TShowMemebersUI()")), QString()) << "no room chat yet: nothing";
    C_TChatManager* chats = m_main->GetChatManager();
    ASSERT_NE(chats, nullptr);
    // Called with no data, this is enough to create the room chat whose signal is counted below.
    chats->LoadRoomChatFromServer(nullptr);
    ASSERT_NE(chats->GetRoomChat(), nullptr);
    QObject::connect(chats->GetRoomChat(), &C_TChatInstance::EditMembers, [&] { ++edits; });
    EXPECT_EQ(Call(QStringLiteral("TShowMemebersUI()")), QString());
    EXPECT_EQ(edits, 1);
    // Called just to see that it gives no value and, by the last check of the test, no script
    // error.
    EXPECT_EQ(Call(QStringLiteral("TChooseAFille()")), QString());

    // Without a window: no page message, and the panel reads as hidden.
    m_main->DetachGUI(&m_gui);
    m_gui.m_calls.clear();
    EXPECT_EQ(Call(QStringLiteral("TSetOptionVisible(true)")), QString());
    EXPECT_TRUE(m_gui.m_calls.isEmpty());
    EXPECT_EQ(Call(QStringLiteral("TIsPanelContactVisible()")), QStringLiteral("false"));
    EXPECT_TRUE(ScriptErrors().isEmpty());
}

using DesktopHDPageGlobal = C_TDesktopGlobalsWorld;

TEST_F(DesktopHDPageGlobal, TheConvertersThreadWakesWithThePageCountedFromZero)
{
    C_TConverter converter(nullptr);
    // Enters the converter in the drop manager's map under item 7, the id with which the scripts
    // name it.
    C_TDropfileProbe::SetConverter(*Drops(), 7, &converter);
    // -2 is not a result the test expects, so a thread that never wrote the variable would be
    // seen.
    qint32 woken = -2;
    // The waiter may begin before or after the script call. A request is kept until it is
    // collected, as the cases below show with a wait of 0, so the order does not matter.
    std::thread waiter([&] { woken = C_TConverterProbe::WaitForHDPage(converter, 30000); });
    EXPECT_EQ(Call(QStringLiteral("TExtractHDPage(7, 1)")), QString());
    // Joined before woken is read: it is a plain variable written by the other thread.
    waiter.join();
    EXPECT_EQ(woken, 0);

    // Page 0, pages that are no numbers and numbers past 32 bits ask for none; no page overflows.
    struct S_TCase
    {
        const char* call;
        // Pages count from 1 in the script and from 0 in the converter. The largest, 2^31 - 1,
        // becomes INT_MAX - 1. Of 2^32 + 3 the low 32 bits are 3, which gives 2, while 2^31 turns
        // negative when read that way and asks for no page.
        qint32 page;
    };
    const S_TCase cases[] = {
        {"TExtractHDPage(7, 0)", C_TConverter::kNoPage},
        {"TExtractHDPage(7, -5)", C_TConverter::kNoPage},
        {"TExtractHDPage(7, 0/0)", C_TConverter::kNoPage},
        {"TExtractHDPage(7, 2^31)", C_TConverter::kNoPage},
        {"TExtractHDPage(7, -2^31)", C_TConverter::kNoPage},
        {"TExtractHDPage(7, 2^31 - 1)", INT_MAX - 1},
        {"TExtractHDPage(7, 2^32 + 3)", 2},
        {"TExtractHDPage(7, '4')", 3},
        {"TExtractHDPage(8, 3)", C_TConverter::kNoPage},  // no converter for item 8
        {"TExtractHDPage(7 + 2^32, 3)", 2},               // the id's low 32 bits
    };
    for (const S_TCase& c : cases) {
        EXPECT_EQ(Call(QLatin1String(c.call)), QString()) << c.call;
        // The wait of 0 collects what the call left without blocking, and collecting clears it:
        // the case for item 8 comes after one that gave 3 and still finds no page.
        EXPECT_EQ(C_TConverterProbe::WaitForHDPage(converter, 0), c.page) << c.call;
    }
    // Takes the converter out of the map, which also has to happen before this local object goes
    // away.
    C_TDropfileProbe::SetConverter(*Drops(), 7, nullptr);
    EXPECT_EQ(Call(QStringLiteral("TExtractHDPage(7, 3)")), QString());
    EXPECT_EQ(C_TConverterProbe::WaitForHDPage(converter, 0), C_TConverter::kNoPage) << "gone from the map";
    EXPECT_TRUE(ScriptErrors().isEmpty());
}

using DesktopGlobalsBadInput = C_TDesktopGlobalsWorld;

// A global that upset the Lua stack could damage the caller's locals or leave values behind, so
// the script around the call is checked as well as the call itself.
TEST_F(DesktopGlobalsBadInput, OddArgumentsGiveNoLuaErrorAndLeaveTheStackAsItWas)
{
    const char* calls[] = {
        "TPutStringInClipboard(nil)", "TPutStringInClipboard(function() end)", "TPutImageInClipboard(-1)",
        "TPutImageInClipboard(2^64)", "TPutImageInClipboard(math.huge)", "TSaveImage('x')", "TSaveImage({})",
        "TTakeScreenShot(1, 2, 3)", "TOpenExportFolder(nil)", "TSetOptionVisible({})", "TIsPanelContactVisible({})",
        "ZErizeWebcam(nil, -1, 0/0, -math.huge)", "ZErizeWebcam({}, 2^53, 2^31, -2^31)",
        "ZErizeCustomDevice(10, 1, -1, -1, -1)", "TExtractHDPage(0, math.huge)", "TExtractHDPage(-1, -math.huge)",
        "TExtractHDPage(nil, nil)", "TChooseAFille(1)", "TShowMemebersUI({})",
    };
    for (const char* call : calls) {
        const int top = lua_gettop(m_L);
        // The local is set before the call and used after it. A result of 2 shows that the chunk
        // ran to its end and that the local kept its value.
        EXPECT_EQ(Run(QStringLiteral("local before = 1; %1; after = before + 1").arg(QLatin1String(call))), QString()) << call;
        EXPECT_EQ(Call(QStringLiteral("after")), QStringLiteral("2")) << call;
        EXPECT_EQ(lua_gettop(m_L), top) << call;
        // Cleared so that the next call cannot pass on the value left by this one.
        Run(QStringLiteral("after = nil"));
    }
    // Counts the returned values: exactly one from the question about the panel, and none from
    // TSaveImage() even when the resource is missing.
    EXPECT_EQ(Call(QStringLiteral("select('#', TIsPanelContactVisible())")), QStringLiteral("1"));
    EXPECT_EQ(Call(QStringLiteral("select('#', TSaveImage(77))")), QStringLiteral("0"));
}
