// The scripts' table pictures and dialog boxes on the real view and widget: the zone written as
// a JPEG into the day's export folder under a name that stays inside it, the banner, the
// failures that write and open nothing, and the timed box with its answer.
#include "../renderer/c_trendererworld.h"
#include "c_olkapp.h"
#include "c_olkeventreceiver.h"
#include "c_tdesktoprecorder.h"
#include "c_teventmanager.h"
#include "c_teventmanagerprobe.h"
#include "c_tpathmanager.h"
#include "c_tscriptharness.h"
#include "c_ttestclock.h"
#include <optional>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace {
// Fixture for the cases below. It stops the clock at 14:07 on 3 May 2024, so the day's folder and
// the "14h07" in each export name are known beforehand. It shows table 2, and leaves a script
// state whose global "app" the cases call through Eval.
class C_OLKAppPictureTest : public C_TRendererWorld
{
protected:
    static constexpr int kTable = 2;

    void SetUp() override
    {
        C_TRendererWorld::SetUp();
        // A fatal failure in the base's SetUp ends that function but not this one; without the
        // check the lines below would run on a half-built world.
        if (HasFatalFailure()) return;
        m_main->SetUnpluggedMode(true);
        m_clock.emplace(QDateTime(QDate(2024, 5, 3), QTime(14, 7)).toMSecsSinceEpoch());
        // A light table under the banner's black lines.
        const QString tile = TestSupport::HomeDir() + QStringLiteral("/tile.png");
        ASSERT_TRUE(Solid(64, 64, Qt::white).save(tile));
        m_main->SetBackgroundTile(tile);
        Scene(kTable)->SetActive(true);
        Scene(kTable)->SetVisible(true);
        Steps(2);
        // The path is only worked out here, not created. It ends in a slash so that file names can
        // be appended; chopped(1) gives the folder's own name.
        m_folder = C_TPathManager::GetInstance()->GetDocumentsFolder() + QStringLiteral("Export/2024-05-03/");
        m_script = std::make_unique<C_TScriptHarness>();
        ASSERT_EQ(m_script->Run("app = OLK.App()"), QString());
        m_script->TakeLog();
    }
    void TearDown() override
    {
        // The script state goes first, while the test clock is still in place.
        m_script.reset();
        m_clock.reset();
    }

    QString Eval(const QByteArray& expression) { return m_script->Eval(expression); }
    // A folder that does not exist lists as empty, so an empty answer also fits an export that
    // never made the folder.
    QStringList Files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    // Optional, because the clock may start only after the base's SetUp and has to end in
    // TearDown.
    std::optional<C_TScopedTestClock> m_clock;
    std::unique_ptr<C_TScriptHarness> m_script;
    QString m_folder;
};
}  // namespace

TEST_F(C_OLKAppPictureTest, ZoneGoesUnderTheFirstFreeNameOfTheDay)
{
    ASSERT_TRUE(QDir().mkpath(m_folder));
    // The plain name and "(2)" are taken, so the export has to go on to "(3)"; the numbering
    // starts at 2. Empty files are enough, as it is the name that counts.
    for (const char* taken : {"2024-05-03 14h07 - plan.jpg", "2024-05-03 14h07 - plan (2).jpg"}) {
        QFile file(m_folder + QLatin1String(taken));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    C_TDesktopRecorder desktop;
    EXPECT_EQ(Eval("app:ExportZoneToPixmap('plan', 0, 0, 200, 100, false)"), "true");
    const QString written = m_folder + QStringLiteral("2024-05-03 14h07 - plan (3).jpg");
    const QImage plain(written);
    EXPECT_EQ(plain.size(), QSize(200, 100));
    // What gets opened is the folder, not the picture, and once per export.
    ASSERT_EQ(desktop.m_urls.size(), 1);
    EXPECT_EQ(desktop.m_urls.first(), QUrl::fromLocalFile(m_folder));

    // The banner takes the band from the height - 65 down; the rows above stay as they were.
    EXPECT_EQ(Eval("app:ExportZoneToPixmap('plan', 0, 0, 200, 100, true)"), "true");
    const QImage banner(m_folder + QStringLiteral("2024-05-03 14h07 - plan (4).jpg"));
    ASSERT_EQ(banner.size(), plain.size());
    // Pixels are compared in one common format, whatever format the JPEG reader chose for each
    // file.
    const QImage a = plain.convertToFormat(QImage::Format_RGB32);
    const QImage b = banner.convertToFormat(QImage::Format_RGB32);
    bool top = true;
    // The band starts at row 100 - 65 = 35. JPEG codes blocks of 8 or 16 rows, so the block
    // holding row 35 starts at row 32 and may change above the band too. Rows 0 to 31 lie in
    // blocks the banner does not touch and must be equal.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < a.width(); ++x) top = top && a.pixel(x, y) == b.pixel(x, y);
    EXPECT_TRUE(top);
    // One differing pixel inside the band is enough to show that the banner was drawn.
    bool bottom = false;
    for (int y = 36; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) bottom = bottom || a.pixel(x, y) != b.pixel(x, y);
    EXPECT_TRUE(bottom);
}

// A script's name is a file name: it never names a folder nor leaves the day's folder.
TEST_F(C_OLKAppPictureTest, NamesStayInsideTheDaysFolder)
{
    C_TDesktopRecorder desktop;
    // Where "../../x" would lead from Export/2024-05-03/: two levels up, into the documents
    // folder.
    const QString outside = C_TPathManager::GetInstance()->GetDocumentsFolder() + QStringLiteral("x.jpg");
    EXPECT_EQ(Eval("app:ExportZoneToPixmap('../../x', 0, 0, 20, 20, false)"), "true");
    EXPECT_EQ(Eval("app:ExportZoneToPixmap('a/b', 0, 0, 20, 20, false)"), "true");
    // Each slash becomes an underscore and the dots stay, so "../../x" ends as ".._.._x" behind
    // the time.
    EXPECT_EQ(Files(), QStringList({QStringLiteral("2024-05-03 14h07 - .._.._x.jpg"), QStringLiteral("2024-05-03 14h07 - a_b.jpg")}));
    EXPECT_FALSE(QFile::exists(outside));
    EXPECT_TRUE(QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(C_OLKAppPictureTest, EmptyZonesAndUnwritableFilesAnswerFalse)
{
    C_TDesktopRecorder desktop;
    // No width, a negative width, not-a-number, both infinities, and 10^18 pixels, more than an
    // image can hold. Each must be refused before a file is written or a folder opened.
    for (const char* zone : {"0, 0, 0, 100", "0, 0, -5, 100", "0, 0, 0/0, 100", "0, 0, 1/0, 100", "0, 0, 100, -1/0", "0, 0, 1e9, 1e9"}) {
        SCOPED_TRACE(zone);
        EXPECT_EQ(Eval(QByteArray("app:ExportZoneToPixmap('plan', ") + zone + ", false)"), "false");
    }
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(desktop.m_urls.isEmpty());

    // The day's folder cannot be made: a file holds its name.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(m_folder.chopped(1)).absolutePath()));
    {
        // The inner block closes the file at once; the empty file that stays behind keeps mkpath
        // from making a folder of the same name.
        QFile blocker(m_folder.chopped(1));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    m_script->TakeLog();
    EXPECT_EQ(Eval("app:ExportZoneToPixmap('plan', 0, 0, 20, 20, false)"), "false");
    EXPECT_TRUE(desktop.m_urls.isEmpty());
    EXPECT_FALSE(m_script->TakeErrors().filter(QStringLiteral("C_OLKApp::ExportZoneToPixmap() > cannot write ")).isEmpty());
}

TEST_F(C_OLKAppPictureTest, DialogBoxNumbersFollowOneAnotherAndShowTheirButtons)
{
    // The buttons are a bit mask: 6 is 2 + 4, Cancel and Yes. The next argument, 4, picks Yes as
    // the default button, and 1 gives the information icon.
    const int first = Eval("app:ShowDialogBox('t', 'x', 6, 4, 1, 60)").toInt();
    // Every bit set, a default of two bits, an odd icon number and a negative last argument still
    // give a box, with the next number.
    EXPECT_EQ(Eval("app:ShowDialogBox('t', 'y', 0x7fffffff, 3, 9, -5)").toInt(), first + 1);
    QList<QMessageBox*> boxes;
    // The call returned while its box was still open, so the box is looked up among the top-level
    // windows. Its text tells it from the second box.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->text() == QLatin1String("x")) boxes << box;
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowTitle(), "Qellan - t");
    EXPECT_EQ(box->standardButtons(), QMessageBox::Cancel | QMessageBox::Yes);
    ASSERT_NE(box->defaultButton(), nullptr);
    EXPECT_EQ(box->standardButton(box->defaultButton()), QMessageBox::Yes);
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->parentWidget(), Widget());
    // Both boxes are closed here, so that none stays open into the next case.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QMessageBox*>(widget)) open->close();
}

TEST_F(C_OLKAppPictureTest, PressingYesReachesTheReceiversAtTheNextStep)
{
    C_TEventManager* events = m_main->GetEventManager();
    ASSERT_NE(events, nullptr);
    // The receiver goes before the script state that made it, whatever the case's end.
    struct S_TReceiversGone
    {
        C_TEventManager* events;
        // Runs on an early return from a failed ASSERT as well, and before TearDown drops the
        // script state. The boxes close first, while their receivers still exist.
        ~S_TReceiversGone()
        {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* open = qobject_cast<QMessageBox*>(widget)) open->close();
            // A list of its own, so that the loop does not depend on the manager's list while
            // receivers are being deleted.
            const QList<C_OLKEventReceiver*> receivers = C_TEventManagerProbe::Receivers(*events);
            for (C_OLKEventReceiver* receiver : receivers) delete receiver;
        }
    } gone{events};
    // The handler appends to a global, so a second delivery would show as a longer text, and
    // "answers" stays nil until the first one.
    ASSERT_EQ(m_script->RunError("local R = OLK.EventReceiver.DialogNote\n"
                                 "function R:DialogBoxEvent(id, button) answers = (answers or '') .. id .. ' ' .. button .. ';' end\n"
                                 "receiver = R()"),
              QString());
    const QString first = Eval("app:ShowDialogBox('t', 'x', 6, 4, 1, 60)");
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->text() == QLatin1String("x")) box = shown;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->button(QMessageBox::Yes), nullptr);
    box->button(QMessageBox::Yes)->click();
    // Handling Qt's events is not enough: the click is only noted, and the event manager's Update
    // hands it to the receivers.
    Pump();
    EXPECT_EQ(Eval("answers"), "nil") << "delivered before the step";
    events->Update();
    // The box's number, then the pressed button's bit: 4 for Yes, as in the mask.
    EXPECT_EQ(Eval("answers"), first + QStringLiteral(" 4;"));
    events->Update();
    EXPECT_EQ(Eval("answers"), first + QStringLiteral(" 4;")) << "delivered once";
}
