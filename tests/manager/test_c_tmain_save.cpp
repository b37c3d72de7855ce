// The controller's save and load facade against the save stand-ins, the real item manager
// and the real view: the table written into the save folder, its export, project loads with
// their backups, the save handed over through "toLoad.lock" and the autosave worker.
#include "c_tcontrollertest.h"
#include "c_ttempfoldertest.h"
#include "c_ttestanswers.h"
#include "tbackendlog.h"

#include "c_tautosave.h"
#include "c_tchatmanager.h"
#include "c_tclock.h"
#include "c_tcurrentsave.h"
#include "c_tdesktoprecorder.h"
#include "c_tfilestoredouble.h"
#include "c_titemfileprobe.h"
#include "c_tsave.h"
#include "c_tsavemanager.h"
#include "c_tsavemanagerprobe.h"
#include "tguimessagecodes.h"
#include "c_ttestseams.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
using TestSupport::Arm;
using TestSupport::ArmSequence;

const QString kLoadSave = QStringLiteral("C_TSaveManager::LoadSave");
const QString kTryABackup = QStringLiteral("C_TSave::TryABackup");
}  // namespace

class C_TMainSaveTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        // The start asks the back end (versions, upgrade) and there is none: the case keeps
        // the access the network check would take away after the first failed request (cases
        // about the network arm their own answer).
        TestSupport::Seams().SetFullAccess(true);
        Attach();
        Start();
        m_main->SetUnpluggedMode(true);
        m_saves = m_main->GetSaveManager();
        ASSERT_NE(m_saves, nullptr);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    // The trace entries of one family, in order.
    static QStringList TraceOf(const QString& prefix) { return TestSupport::Trace().filter(prefix); }

    static QString UserFolder() { return C_TPathManager::GetInstance()->GetUserDataFolder(); }
    static QString LockPath() { return UserFolder() + QStringLiteral("toLoad.lock"); }

    C_TSaveManager* m_saves = nullptr;
};

// ---- SaveTable -------------------------------------------------------------------------------

// The usage report carries the save's id, then the progress total; the four parts are written
// in order into the save's folder.
TEST_F(C_TMainSaveTest, SaveTableWritesEveryPartIntoTheSaveFolder)
{
    // The save manager writes the descriptor, and so makes the folder, before this runs.
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/saves/s1/");
    ASSERT_TRUE(QDir().mkpath(folder));
    C_TCurrentSave save(folder);
    save->m_id = 0x2A;

    EXPECT_TRUE(m_main->SaveTable());

    EXPECT_EQ(TestSupport::BackEndLogTexts(), QStringList{"SAVE_TABLE=2a"});
    // The total comes first; the item file reports its own progress after it, then the
    // resource file its own (no picture: one message).
    const auto progress = m_gui.Messages(TGuiMessage::CORE_PROGRESS);
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress[0].value, 1);
    EXPECT_EQ(progress[0].text, "-1#|:|~0");
    for (int i = 1; i + 1 < progress.size(); ++i) EXPECT_EQ(progress[i].value, 0) << i;
    EXPECT_EQ(progress.last().value, 1);
    EXPECT_EQ(progress.last().text, "0#|:|~0");
    const QStringList log = TakeLog();
    QStringList steps;
    for (const QString& line : log)
        if (line.startsWith(QLatin1String("LOG1 C_TMain::SaveTable()"))) steps << line;
    EXPECT_EQ(steps, QStringList({"LOG1 C_TMain::SaveTable() Saving items...",
                                  "LOG1 C_TMain::SaveTable() Saving Resources...",
                                  "LOG1 C_TMain::SaveTable() Saving view...",
                                  "LOG1 C_TMain::SaveTable() Saving chat..."}));
    for (const char* file : {"item.nolu", "res.nolu", "view.nolu", "preview.jpg"})
        EXPECT_TRUE(QFileInfo(folder + QLatin1String(file)).isFile()) << file;
    EXPECT_EQ(Count(QStringLiteral("C_TResourceManager::Save(") + folder + QLatin1Char(')')), 1);
}

// The id reported, and which part is written whatever the others gave: the view's result does
// not count.
TEST_F(C_TMainSaveTest, SaveTableResultFollowsItemsResourcesAndChat)
{
    enum E_Chat { kNoChat, kChatSaved, kChatFails };
    const struct
    {
        const char* name;
        quint64 originId;
        bool itemsFail;
        bool viewFails;
        E_Chat chat;
        const char* reportedId;
        bool result;
    } cases[] = {
        {"everything written", 0, false, false, kNoChat, "2a", true},
        {"a copy reports its origin", 0x10, false, false, kNoChat, "10", true},
        {"the item file fails", 0, true, false, kNoChat, "2a", false},
        {"the view fails", 0, false, true, kNoChat, "2a", true},
        {"the room chat is written", 0, false, false, kChatSaved, "2a", true},
        {"the room chat fails", 0, false, false, kChatFails, "2a", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::FileStore().Clear();
        const QString folder = TestSupport::HomeDir() + QStringLiteral("/saves/case%1/").arg(++n);
        ASSERT_TRUE(QDir().mkpath(folder));
        C_TCurrentSave save(folder);
        save->m_id = 0x2A;
        save->m_originId = c.originId;
        if (c.itemsFail) TestSupport::FailItemFileWritesAfter(0);
        if (c.viewFails) TestSupport::FileStore().FailWrites(QStringLiteral("view.nolu"), 0);
        if (c.chat != kNoChat) {
            if (!m_main->GetChatManager()->GetRoomChat()) m_main->GetChatManager()->LoadRoomChatFromServer(nullptr);
            // A folder in the file's place: the room chat cannot be written.
            if (c.chat == kChatFails) {
                ASSERT_TRUE(QDir().mkpath(folder + "chat.txt"));
            }
        }
        TestSupport::TraceClear();

        EXPECT_EQ(m_main->SaveTable(), c.result);

        EXPECT_EQ(TestSupport::BackEndLogTexts(), QStringList{QStringLiteral("SAVE_TABLE=") + c.reportedId});
        // Every part is tried whatever the others gave.
        EXPECT_EQ(Count(QStringLiteral("C_TResourceManager::Save(") + folder + QLatin1Char(')')), 1);
        EXPECT_EQ(QFileInfo(folder + "item.nolu").isFile(), !c.itemsFail);
        EXPECT_EQ(QFileInfo(folder + "view.nolu").isFile(), !c.viewFails);
        EXPECT_EQ(QFileInfo(folder + "chat.txt").isFile(), c.chat == kChatSaved);
    }
}

// Without a folder the stand-in save would put the files into the working directory.
TEST_F(C_TMainSaveTest, SaveTableWithoutASaveFolderWritesNothing)
{
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(TestSupport::HomeDir());
    {
        C_TCurrentSave save;  // its folder is empty
        save->m_id = 0x2A;
        EXPECT_FALSE(m_main->SaveTable());
    }
    EXPECT_FALSE(QFileInfo::exists(TestSupport::HomeDir() + "/item.nolu"));
    EXPECT_FALSE(QFileInfo::exists(TestSupport::HomeDir() + "/view.nolu"));
    EXPECT_TRUE(TakeLog().contains("ERROR C_TMain::SaveTable() no save folder"));
    EXPECT_TRUE(TestSupport::BackEndLogTexts().isEmpty());
    QDir::setCurrent(cwd);
}

// ---- ExportTable -----------------------------------------------------------------------------

// The session report goes next to the permanent-room report, whose result is the answer; the
// folder is opened only after an export that succeeded. The save's name only names the
// report file.
TEST_F(C_TMainSaveTest, ExportTableWritesBothReportsAndOpensTheFolder)
{
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/exports/2026-12-16");
    const struct
    {
        const char* name;
        const char* saveName;
        const char* reportFile;
        bool exported;
    } cases[] = {
        {"exported", "Weekly", "Weekly_informations.txt", true},
        {"export fails", "Weekly", "Weekly_informations.txt", false},
        {"a name with separators stays in the folder", "../up/x", ".._up_x_informations.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        C_TCurrentSave save;
        save->m_name = QString::fromLatin1(c.saveName);
        Arm(QStringLiteral("C_TPermaRoomExporter::Export"), c.exported);
        C_TDesktopRecorder desktop;
        TestSupport::TraceClear();

        EXPECT_EQ(m_main->ExportTable(folder), c.exported);

        EXPECT_EQ(TraceOf("C_TSave::WriteSessionReport"),
                  QStringList{QStringLiteral("C_TSave::WriteSessionReport(%1/%2)").arg(folder, c.reportFile)});
        EXPECT_EQ(TraceOf("C_TPermaRoomExporter::Export"),
                  QStringList{QStringLiteral("C_TPermaRoomExporter::Export(%1,%2,)").arg(folder, c.saveName)});
        // The folder opens only on what it holds: an export that failed shows nothing.
        EXPECT_EQ(desktop.m_urls, c.exported ? QList<QUrl>{QUrl::fromLocalFile(folder)} : QList<QUrl>{});
        EXPECT_EQ(m_main->GetExportPath(), folder);
    }
}

// ---- LoadProject -----------------------------------------------------------------------------

TEST_F(C_TMainSaveTest, LoadProjectPendsAKnownProjectOrCreatesANewOne)
{
    C_TSaveManagerProbe::AddSave(*m_saves, 7, QStringLiteral("Plan"), true);
    C_TSaveManagerProbe::AddSave(*m_saves, 5, QStringLiteral("Notes"), false);
    const struct
    {
        const char* name;
        int id;
        const char* creationName;
        bool created;
        bool result;
        int pending;  // after the call, from 4 before it
        const char* error;
    } cases[] = {
        {"a known project", 7, "", false, true, 7, nullptr},
        {"a known save that is no project", 5, "N", true, false, 4, "ERROR C_TMain::LoadProject() Save 5is not a project"},
        {"unknown without a name", 9, "", true, false, 4,
         "ERROR  C_TMain::LoadProject() project 9 does not exist and no creationName has been given"},
        {"unknown, the creation fails", 9, "N", false, false, 4, nullptr},
        {"unknown with a name", 9, "N", true, true, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main->SetPendingProjectId(4);
        m_main->SetMeetingRequestText(QStringLiteral("before"));
        Arm(QStringLiteral("C_TSaveManager::CreateNewSaveWithID"), c.created);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();

        EXPECT_EQ(m_main->LoadProject(c.id, QString::fromLatin1(c.creationName), QStringLiteral("P")), c.result);

        EXPECT_EQ(m_main->GetPendingProjectId(), c.pending);
        const QStringList log = TakeLog();
        if (c.error) {
            EXPECT_TRUE(log.contains(QString::fromLatin1(c.error))) << log.join('\n').toStdString();
        }
        const bool creates = c.id == 9 && *c.creationName;
        EXPECT_EQ(TraceOf("C_TSaveManager::CreateNewSaveWithID").size(), creates ? 1 : 0);
        const bool newProject = creates && c.created;
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE).size(), newProject ? 1 : 0);
        if (newProject) {
            EXPECT_EQ(TraceOf("C_TSaveManager::CreateNewSaveWithID"), QStringList{"C_TSaveManager::CreateNewSaveWithID(9,N)"});
            C_TSave* current = m_saves->GetCurrentSave();
            ASSERT_NE(current, nullptr);
            EXPECT_EQ(current->m_id, 9u);
            EXPECT_TRUE(current->m_project);
            EXPECT_EQ(current->m_package, "P");
            EXPECT_EQ(m_main->GetMeetingRequestPackage(), "P");
            EXPECT_EQ(m_main->GetMeetingRequestText(), "");
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE)[0].value, 5);
            EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE)[0].text, "");
        } else {
            EXPECT_EQ(m_main->GetMeetingRequestText(), "before");
        }
    }
}

// ---- InternalLoadProject ---------------------------------------------------------------------

// A project that does not load is repaired from its backups one after the other; the search
// ends when no copy is left, or when a copy does not move past the last one tried.
TEST_F(C_TMainSaveTest, InternalLoadProjectFallsBackOnTheBackups)
{
    const QString folder = TestSupport::HomeDir() + QStringLiteral("/saves/p9/");
    const QString backups = folder + QStringLiteral("Backup/");
    const struct
    {
        const char* name;
        QVariantList loads;    // LoadSave's answers in turn, false afterwards
        QVariantList backups;  // TryABackup's answers in turn, -1 afterwards
        QList<int> firstNumbers;
        bool result;
    } cases[] = {
        {"loads at once", {true}, {}, {}, true},
        {"the second backup loads", {false, false, true}, {0, 1}, {0, 1}, true},
        {"no backup loads", {}, {0, 1}, {0, 1, 2}, false},
        {"a backup that does not move on", {}, {0, 0, 0, 0}, {0, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arm(QStringLiteral("C_TSave::GetFolder"), folder);
        C_TSaveManagerProbe::AddSave(*m_saves, 9, QStringLiteral("Plan"), true);
        ArmSequence(kLoadSave, c.loads);
        ArmSequence(kTryABackup, c.backups);
        m_main->SetPendingProjectId(9);
        TestSupport::TraceClear();
        TakeLog();

        EXPECT_EQ(m_main->InternalLoadProject(9), c.result);

        EXPECT_EQ(m_main->GetPendingProjectId(), 0);
        QStringList tries;
        for (int first : c.firstNumbers) tries << QStringLiteral("C_TSave::TryABackup(%1,%2)").arg(backups).arg(first);
        EXPECT_EQ(TraceOf("C_TSave::TryABackup"), tries);
        EXPECT_EQ(TraceOf(kLoadSave).size(), 1 + c.firstNumbers.size());
        EXPECT_EQ(TraceOf(kLoadSave).value(0), "C_TSaveManager::LoadSave(9,false)");
        EXPECT_EQ(Count("C_TMain::LoadMainPackage"), c.result ? 1 : 0);
        const QStringList log = TakeLog();
        EXPECT_TRUE(log.contains("LOG1 C_TMain::InternalLoadProject 9"));
        EXPECT_EQ(log.contains("ERROR C_TMain::LoadProject() Load 9 fails"), !c.result);
    }
}

TEST_F(C_TMainSaveTest, InternalLoadProjectRefusesAnUnknownSaveOrOneThatIsNoProject)
{
    C_TSaveManagerProbe::AddSave(*m_saves, 5, QStringLiteral("Notes"), false);
    Arm(kLoadSave, true);
    const struct
    {
        int id;
        const char* error;
    } cases[] = {
        {9, "ERROR C_TMain::LoadProject() Save 9 is invalid"},
        {5, "ERROR C_TMain::LoadProject() Save 5is not a project"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_main->SetPendingProjectId(c.id);
        TestSupport::TraceClear();
        TakeLog();
        EXPECT_FALSE(m_main->InternalLoadProject(c.id));
        EXPECT_EQ(m_main->GetPendingProjectId(), 0);
        EXPECT_TRUE(TakeLog().contains(QString::fromLatin1(c.error)));
        EXPECT_TRUE(TraceOf(kLoadSave).isEmpty());
        EXPECT_EQ(Count("C_TMain::LoadMainPackage"), 0);
    }
}

// The update step loads a project that LoadProject made pending, once.
TEST_F(C_TMainSaveTest, TheUpdateStepLoadsAPendingProject)
{
    C_TSaveManagerProbe::AddSave(*m_saves, 7, QStringLiteral("Plan"), true);
    Arm(kLoadSave, true);
    ASSERT_TRUE(m_main->LoadProject(7, QString(), QString()));
    TestSupport::TraceClear();
    Step(30);
    Step(30);
    EXPECT_EQ(TraceOf(kLoadSave), QStringList{"C_TSaveManager::LoadSave(7,false)"});
    EXPECT_EQ(m_main->GetPendingProjectId(), 0);
    EXPECT_EQ(m_saves->GetCurrentSave(), m_saves->GetSave(7));
}

// ---- CheckSaveToLoad -------------------------------------------------------------------------

// The handed-over path is registered and opened; the file goes and nothing stays pending.
TEST_F(C_TMainSaveTest, CheckSaveToLoadOpensTheHandedOverSave)
{
    TestSupport::WriteFile(LockPath(), "/p/x.nlso");
    Arm(QStringLiteral("C_TSaveManager::AddCustomSaveToSaveList"), 0x51);
    Arm(kLoadSave, true);

    EXPECT_EQ(m_main->CheckSaveToLoad(), "");

    EXPECT_TRUE(TraceInOrder({"C_TSaveManager::AddCustomSaveToSaveList(/p/x.nlso,true)",
                              "C_TSaveManager::LoadSave(81,true)", "C_TMain::LoadMainPackage"},
                             kEachOnce));
    EXPECT_FALSE(QFileInfo::exists(LockPath()));
    EXPECT_EQ(m_main->GetPendingProjectPath(), "");
    EXPECT_EQ(m_main->GetPendingProjectId(), 0);
    EXPECT_EQ(m_saves->GetCurrentSave(), m_saves->GetSave(0x51));
}

// A pending project id is opened without registering the path again; a path that names no
// save loads nothing. Either way nothing stays pending.
TEST_F(C_TMainSaveTest, CheckSaveToLoadUsesThePendingIdAndSurvivesAnUnknownPath)
{
    C_TSaveManagerProbe::AddSave(*m_saves, 7, QStringLiteral("Plan"), true);
    Arm(kLoadSave, true);
    m_main->SetPendingProjectId(7);
    TestSupport::WriteFile(LockPath(), "/p/x.nlso");
    EXPECT_EQ(m_main->CheckSaveToLoad(), "");
    EXPECT_TRUE(TraceOf("C_TSaveManager::AddCustomSaveToSaveList").isEmpty());
    EXPECT_EQ(TraceOf(kLoadSave), QStringList{"C_TSaveManager::LoadSave(7,true)"});
    EXPECT_EQ(m_main->GetPendingProjectId(), 0);

    // The stand-in finds no save at the path.
    TestSupport::TraceClear();
    TakeLog();
    TestSupport::WriteFile(LockPath(), "/p/y.nlso");
    EXPECT_EQ(m_main->CheckSaveToLoad(), "");
    EXPECT_TRUE(TakeLog().contains("ERROR C_TSaveManager::AddCustomSaveToSaveList() Invalid Meeting /p/y.nlso"));
    EXPECT_TRUE(TraceOf(kLoadSave).isEmpty());
    EXPECT_EQ(Count("C_TMain::LoadMainPackage"), 0);
    EXPECT_FALSE(QFileInfo::exists(LockPath()));
    EXPECT_EQ(m_main->GetPendingProjectPath(), "");
}

// What the hand-over file may hold besides a path: each is dropped with the file, loads
// nothing and says why; a folder of that name stays as it is.
TEST_F(C_TMainSaveTest, CheckSaveToLoadDropsAnUnusableHandOver)
{
    Arm(QStringLiteral("C_TSaveManager::AddCustomSaveToSaveList"), 0x51);
    Arm(kLoadSave, true);
    const struct
    {
        const char* name;
        QByteArray bytes;  // empty with folder: a folder of that name
        bool folder;
        const char* error;  // nullptr: nothing logged
    } cases[] = {
        {"empty", QByteArray(), false, nullptr},
        {"not UTF-8", QByteArray("/p/\xff\xfe\x80x.nlso"), false, " holds no path: not UTF-8"},
        {"1 MB", QByteArray(1 << 20, 'a'), false, " holds no path: too long"},
        {"a folder", QByteArray(), true, " is not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.folder) ASSERT_TRUE(QDir().mkpath(LockPath()));
        else TestSupport::WriteFile(LockPath(), c.bytes);
        TestSupport::TraceClear();
        TakeLog();

        EXPECT_EQ(m_main->CheckSaveToLoad(), "");

        EXPECT_TRUE(TraceOf("C_TSaveManager::").isEmpty());
        EXPECT_EQ(Count("C_TMain::LoadMainPackage"), 0);
        EXPECT_EQ(m_main->GetPendingProjectPath(), "");
        EXPECT_EQ(QFileInfo(LockPath()).isDir(), c.folder);
        EXPECT_EQ(QFileInfo(LockPath()).isFile(), false);
        const QStringList errors = TakeLog().filter(QStringLiteral("ERROR C_TMain::CheckSaveToLoad()"));
        if (c.error) {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].endsWith(QString::fromLatin1(c.error))) << errors[0].toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty());
        }
        if (c.folder) QDir(LockPath()).removeRecursively();
    }
}

TEST_F(C_TMainSaveTest, CheckSaveToLoadWaitsWhileInATable)
{
    Arm(QStringLiteral("C_TSaveManager::AddCustomSaveToSaveList"), 0x51);
    Arm(kLoadSave, true);
    TestSupport::WriteFile(LockPath(), "/p/x.nlso");
    m_main->SetInTable(true);
    EXPECT_EQ(m_main->CheckSaveToLoad(), "");
    EXPECT_TRUE(TraceOf("C_TSaveManager::").isEmpty());
    EXPECT_EQ(TestSupport::ReadFile(LockPath()), "/p/x.nlso");

    m_main->SetInTable(false);
    EXPECT_EQ(m_main->CheckSaveToLoad(), "");
    EXPECT_EQ(TraceOf(kLoadSave), QStringList{"C_TSaveManager::LoadSave(81,true)"});
}

// ---- StartAutosave ---------------------------------------------------------------------------

// A worker left from before is stopped before it goes: deleting a running thread would end
// the process. The new one waits unstarted with the default interval.
TEST_F(C_TMainSaveTest, StartAutosaveStopsAndReplacesARunningWorker)
{
    m_main->StartAutosave();
    C_TAutoSave* first = m_main->GetAutoSave();
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(TakeLog().contains("ERROR AUTOSAVE NOT DELETE !!!"));
    first->Start();
    for (int i = 0; i < 500 && !first->isRunning(); ++i) QThread::msleep(10);
    ASSERT_TRUE(first->isRunning());
    TestSupport::TraceClear();

    m_clock->SetWallMs(1800000000000LL);
    m_main->StartAutosave();

    EXPECT_TRUE(TakeLog().contains("ERROR AUTOSAVE NOT DELETE !!!"));
    EXPECT_TRUE(TraceInOrder({"C_TAutoSave::StopAndWait", "C_TAutoSave::~C_TAutoSave"}, kEachOnce));
    C_TAutoSave* second = m_main->GetAutoSave();
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->isRunning());
    EXPECT_FALSE(second->m_running);
    EXPECT_EQ(second->m_intervalS, 180);
    EXPECT_EQ(second->m_startMs, 1800000000000LL);
    EXPECT_FALSE(second->m_hasData);
}
