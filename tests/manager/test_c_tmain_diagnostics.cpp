// ctest: one process per case
// (The crash writer and its setting outlive the controller: a later case finds them on.)
// The controller's diagnostics and device settings against the fake back end: the log upload
// and its skips, the crash check with its upload, the crash-dump key of the machine's hive
// and the crash writer it leads to, the device credentials of the user's hive, and the
// interface size written for the next start.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tcrashwriter.h"
#include "c_tdesktoprecorder.h"
#include "c_thttp.h"
#include "c_tnolube.h"
#include "c_ttempfoldertest.h"
#include "s_thttprequest.h"
#include "s_thttpresult.h"
#include "tapihostpool.h"
#include "tchildcase.h"
#include "tconffiles.h"
#include "tdatetimeutils.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tsystemutils.h"
#include "c_ttestseams.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QWidget>
#include <cjson/cJSON.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// The group path uses forward slashes because QSettings takes them as group separators. The tests
// append "/DumpFolder" and "/DumpType" to it.
const QString kDiagDumpGroup = QStringLiteral("SOFTWARE/Microsoft/Windows/Windows Error Reporting/LocalDumps/Qellan");
const QString kDiagBoxGroup = QStringLiteral("SOFTWARE/Qellan/box");

// Callers append file and folder names directly, as in "Crash/", so the returned path has to end
// with a separator.
QString DiagUserFolder()
{
    return C_TPathManager::GetInstance()->GetUserDataFolder();
}

QString DiagClientConfPath()
{
    return DiagUserFolder() + QStringLiteral("nolu.client.conf");
}

// A new QSettings is opened at each call, on the path that CommonAppDataDir() gives at that
// moment. QSettings cannot be copied, so the function has to return the temporary itself, which
// C++17 builds in place at the caller.
QSettings DiagMachineHive()
{
    return QSettings(TestSupport::CommonAppDataDir() + QStringLiteral("/Qellan/registry.conf"), QSettings::IniFormat);
}

// The device's hive, as the provisioning tool would have left it.
void DiagWriteBoxKey(const QList<QPair<QString, QVariant>>& values)
{
    QSettings user(QSettings::UserScope, QStringLiteral("Qellan"), QStringLiteral("registry"));
    // Values are added to the group and nothing is removed. A test that needs a key to be absent
    // has to clear the store first.
    for (const auto& value : values) user.setValue(kDiagBoxGroup + QLatin1Char('/') + value.first, value.second);
    // The sync writes the values to disk before the controller opens the store through its own
    // object, and it also brings the status checked next up to date.
    user.sync();
    ASSERT_EQ(user.status(), QSettings::NoError);
}

// The scrambling is done by a Python script, so the test does not depend on the controller's own
// code for the stored form. The script is found through QELLAN_SOURCE_DIR. Its output is returned
// untrimmed and read as Latin-1, so each byte becomes exactly one character whatever its value.
QString DiagScrambledPassword(const QString& password)
{
    QProcess scrambler;
    scrambler.start(QStringLiteral("python3"), {qEnvironmentVariable("QELLAN_SOURCE_DIR") +
                                                    QStringLiteral("/tests/support/box_scramble.py"),
                                                password});
    // EXPECT is used here because the ASSERT macros need a function returning void. On failure the
    // test goes on with whatever output there is.
    EXPECT_TRUE(scrambler.waitForFinished(30000));
    EXPECT_EQ(scrambler.exitCode(), 0) << scrambler.readAllStandardError().toStdString();
    return QString::fromLatin1(scrambler.readAllStandardOutput());
}

// The time is set after the content is written, since writing would move it to the present.
void DiagWriteFileAt(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    TestSupport::WriteFile(path, bytes);
    QFile file(path);
    // setFileTime() needs an open file. ReadWrite keeps the bytes just written, whereas WriteOnly
    // alone would truncate them.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Uses the birth time where the file system records one, otherwise the modification time.
// DiagWriteFileAt() back-dates only the modification time, so the two can differ for the same
// dump. The file must still exist when this is called.
QDateTime DiagCreationTime(const QString& path)
{
    const QFileInfo info(path);
    return info.birthTime().isValid() ? info.birthTime() : info.lastModified();
}

// The names are sorted so that a comparison does not depend on directory order. Upper case sorts
// first, so "CASE.QZL" comes before "keep.txt". Subfolders are left out, and a missing folder
// gives an empty list just as an empty one does.
QStringList DiagFilesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}

bool DiagContains(const QStringList& log, const QString& text)
{
    for (const QString& line : log)
        if (line.contains(text)) return true;
    return false;
}

// A GUI whose parent widget is a shown widget on the offscreen screen.
class C_TDiagScreenGUI : public C_TRecordingAdminGUI
{
public:
    C_TDiagScreenGUI() { m_widget.show(); }
    QWidget* GetParentWidget() override { return &m_widget; }

private:
    QWidget m_widget;
};
}  // namespace

// The controller made and initialised, with the fake back end as its only API host and the
// account's token and e-mail address in the back-end client.
class DiagnosticsTest : public C_TControllerTest
{
protected:
    // The controller comes first, then the server it is to talk to, then the account. The trace,
    // the GUI calls and the log are emptied last, so a test sees only what it caused itself and
    // can compare whole lists and exact counts.
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        Attach();
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        C_TNoluBE::Get()->SetEmail(QStringLiteral("ann@example.test"));
        // The address is needed in two places: the log archive takes its name from the back-end
        // client's e-mail, the crash archive from the "Login" setting. The separator tests below
        // each change just one of them.
        m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("ann@example.test"));
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }


    QString SendlogFolder() const { return DiagUserFolder() + QStringLiteral("Log/sendlog/"); }
    QString CrashFolder() const { return DiagUserFolder() + QStringLiteral("Crash/"); }

    // Reduces the recorded GUI calls to value and text pairs, so a test can compare the full
    // sequence for one code, including that it is empty.
    QList<QPair<qint64, QString>> Messages(qint32 code) const
    {
        QList<QPair<qint64, QString>> out;
        for (const auto& call : m_gui.Messages(code)) out << qMakePair(call.value, call.text);
        return out;
    }

    // Crash/ holding, newest first, x.dmp, Qellan-a.dmp and Qellan-b.dmp.
    QString PlaceDumps()
    {
        // One reading of the clock serves the three files, which keeps them exactly ten seconds
        // apart and their order certain.
        const QDateTime now = QDateTime::currentDateTime();
        // The newest file lacks the "Qellan" prefix. A choice by time alone would take it instead
        // of Qellan-a.dmp, the path returned below.
        DiagWriteFileAt(CrashFolder() + QStringLiteral("x.dmp"), "x", now.addSecs(-10));
        DiagWriteFileAt(CrashFolder() + QStringLiteral("Qellan-a.dmp"), "dump bytes a", now.addSecs(-20));
        DiagWriteFileAt(CrashFolder() + QStringLiteral("Qellan-b.dmp"), "dump bytes b", now.addSecs(-30));
        return CrashFolder() + QStringLiteral("Qellan-a.dmp");
    }

    // Builds the name the controller is expected to give. "Before" is put straight in front of the
    // version, as in "Before1.6.8.5679-", with no separator. The OS name is sanitized because it
    // can contain a slash. The address is fixed, so this fits only tests that keep the login from
    // SetUp().
    QString CrashArchiveName(const QString& dump, bool before) const
    {
        return (before ? QStringLiteral("Before") : QString()) + QStringLiteral("1.6.8.5679-") +
               SanitizeFileName(GetOSName()) + QLatin1Char('-') +
               DiagCreationTime(dump).toString(QStringLiteral("yyyyMMdd-hhmmss")) +
               QStringLiteral("-Qellan-ann@example.test.zip");
    }

    C_TBackendPeer m_peer;
    // Holds the URLs the controller asks the desktop to open, which lets a test check whether the
    // archive folder was shown.
    C_TDesktopRecorder m_desktop;
};

// ---- log upload ---------------------------------------------------------------------------

TEST_F(DiagnosticsTest, AManualLogUploadSendsOneFreshGzipArchiveAndReportsIt)
{
    // Of these three files only this one ends in ".qzl" in lower case, so it is the only one the
    // upload may delete.
    TestSupport::WriteFile(SendlogFolder() + QStringLiteral("old.txt.qzl"), "old");
    TestSupport::WriteFile(SendlogFolder() + QStringLiteral("keep.txt"), "kept");
    TestSupport::WriteFile(SendlogFolder() + QStringLiteral("CASE.QZL"), "kept: the ending is case-sensitive");

    m_main->SendLog(QStringLiteral("c"), false);

    // Nothing waits here, so SendLog() must have finished the upload by the time it returns.
    const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
    ASSERT_EQ(uploads.size(), 1);
    const QJsonObject body = uploads[0].value("json").toObject();
    EXPECT_EQ(body.value("ftppath").toString(), QStringLiteral("SentData/SendLog/prod/_TRANSIT_"));
    // The OS name here reads "Debian_GNU/Linux_12_(bookworm)": its separator must not leave
    // the folder.
    static const QRegularExpression name(QStringLiteral(
        "^\\d{8}-\\d{6}-[^/]+-Qellan-1\\.6\\.8\\.5679-manual-ann@example\\.test\\.txt\\.qzl$"));
    // The pattern is anchored at both ends and admits no slash in the OS part, so a name carrying
    // a folder in front fails as well.
    EXPECT_TRUE(name.match(body.value("filename").toString()).hasMatch()) << body.value("filename").toString().toStdString();
    const QJsonObject gzip = uploads[0].value("file").toObject().value("gzip").toObject();
    EXPECT_TRUE(gzip.value("ok").toBool());
    const QString text = gzip.value("text").toString();
    EXPECT_TRUE(text.contains(QStringLiteral("Sending log..."))) << text.left(2000).toStdString();
    // One user-information section per log file, each carrying the user's comment.
    EXPECT_EQ(text.count(QStringLiteral("------------ User information ----------\r\n")), 4);
    static const QRegularExpression section(
        QStringLiteral("------------ User information ----------\r\n\\d{4}\\.\\d\\d\\.\\d\\d \\d\\d:\\d\\d:\\d\\d\\r\\nc\\r\\n"));
    // Counts the same sections again with the date line and the comment "c" included. Reaching 4
    // here too means that none of them lacks its comment or has a malformed date.
    EXPECT_EQ(text.count(section), 4) << text.left(600).toStdString();

    // The old archive went before the new one was written; the new one went after the upload.
    EXPECT_EQ(DiagFilesIn(SendlogFolder()), (QStringList{"CASE.QZL", "keep.txt"}));
    // The value 1 reports success. A failed manual upload reports 0, as the table in the next test
    // shows.
    EXPECT_EQ(Messages(TGuiMessage::CORE_LOG_REPORT), (QList<QPair<qint64, QString>>{{1, QString()}}));
    EXPECT_TRUE(m_desktop.m_urls.isEmpty());
}

TEST_F(DiagnosticsTest, LogUploadFailuresAndSkipsKeepOrDropTheArchiveAsAsked)
{
    // Each row pairs a way of asking with its visible outcome. A failed manual upload keeps the
    // archive, reports 0 and opens the folder. Automatic uploads stay silent and leave no archive,
    // whether they succeed or not.
    struct Case
    {
        const char* what;
        bool automatic;
        bool fullAccess;
        bool developerPackage;  // options 18 and 34 on
        int status;             // 0: the default answer
        int uploads;
        bool archiveKept;
        // An empty list means that no CORE_LOG_REPORT may be posted at all, which is stricter than
        // not reporting success.
        QList<QPair<qint64, QString>> report;
        bool folderShown;
    };
    const Case cases[] = {
        {"manual, answered 500", false, true, false, 500, 1, true, {{0, QString()}}, true},
        {"automatic, answered 500", true, true, false, 500, 1, false, {}, false},
        {"automatic, sent", true, true, false, 0, 1, false, {}, false},
        {"automatic for a developer's package", true, true, true, 0, 0, false, {}, false},
        {"manual for a developer's package", false, true, true, 0, 1, false, {{1, QString()}}, false},
        {"manual without full access", false, false, false, 0, 0, false, {}, false},
        {"automatic without full access", true, false, false, 0, 0, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one controller and one server, so requests, archives, GUI calls and
        // opened URLs are cleared before each row. Otherwise the counts below would include those
        // of earlier rows.
        ASSERT_TRUE(m_peer.Reset());
        DeleteDirectory(SendlogFolder(), true);
        m_gui.m_calls.clear();
        m_desktop.m_urls.clear();
        // Both options are written in each row, also when off, so the values from a developer's
        // row do not carry over into the next.
        m_main->SetConfOption(18, c.developerPackage ? 1 : 0);
        m_main->SetConfOption(34, c.developerPackage ? 1 : 0);
        if (!c.fullAccess) TestSupport::Seams().SetFullAccess(false);
        if (c.status != 0) {
            ASSERT_TRUE(m_peer.Script(QStringLiteral("sendlog/"),
                                      C_TBackendPeer::Steps({{{"status", c.status}, {"json", QJsonObject{}}}})));
        }
        TakeLog();

        m_main->SendLog(QStringLiteral("Automatic sendlog"), c.automatic);

        const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
        EXPECT_EQ(uploads.size(), c.uploads);
        if (!uploads.isEmpty()) {
            const QString file = uploads[0].value("json").toObject().value("filename").toString();
            EXPECT_TRUE(file.contains(c.automatic ? QStringLiteral("-auto-") : QStringLiteral("-manual-")))
                << file.toStdString();
        }
        // The folder was removed at the start of the row, so the number of files in it is the
        // number of archives left behind.
        EXPECT_EQ(DiagFilesIn(SendlogFolder()).size(), c.archiveKept ? 1 : 0);
        EXPECT_EQ(Messages(TGuiMessage::CORE_LOG_REPORT), c.report);
        EXPECT_EQ(m_desktop.m_urls, c.folderShown ? QList<QUrl>{QUrl::fromLocalFile(SendlogFolder())} : QList<QUrl>{});
        // A skipped upload does not even announce itself.
        EXPECT_EQ(DiagContains(TakeLog(), QStringLiteral("Sending log...")), c.uploads != 0);
        // Ends the override, so the next row starts with the access it had before.
        TestSupport::Seams().ReleaseFullAccess();
    }
}

TEST_F(DiagnosticsTest, AnAccountAddressWithSeparatorsStaysInTheArchiveFolder)
{
    C_TNoluBE::Get()->SetEmail(QStringLiteral("a/../b\\c@x.test"));
    TestSupport::WriteFile(DiagUserFolder() + QStringLiteral("sentinel"), "s");
    // The upload is made to fail because only a failed manual upload leaves its archive on disk,
    // where its place can be checked.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("sendlog/"),
                              C_TBackendPeer::Steps({{{"status", 500}, {"json", QJsonObject{}}}})));

    m_main->SendLog(QStringLiteral("c"), false);

    const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
    ASSERT_EQ(uploads.size(), 1);
    const QString name = uploads[0].value("json").toObject().value("filename").toString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("-manual-a_.._b_c@x.test.txt.qzl"))) << name.toStdString();
    // The failed manual upload keeps its archive where the folder shown to the user is.
    EXPECT_EQ(DiagFilesIn(SendlogFolder()), QStringList{name});
    EXPECT_EQ(DiagFilesIn(DiagUserFolder()).filter(QStringLiteral(".qzl")), QStringList());
}

// ---- crash check --------------------------------------------------------------------------

TEST_F(DiagnosticsTest, TheNewestQellanFileIsTheDumpAndEveryOtherFileGoes)
{
    const QString dump = PlaceDumps();
    const QDateTime now = QDateTime::currentDateTime();
    // This is the newest file whose name resembles the prefix, but it starts with a small q. It
    // must be deleted and not chosen, so the prefix match is case-sensitive.
    DiagWriteFileAt(CrashFolder() + QStringLiteral("qellan-c.dmp"), "case differs", now.addSecs(-5));
    DiagWriteFileAt(CrashFolder() + QStringLiteral("Qellan-empty.dmp"), "", now.addSecs(-40));
    // A folder with a matching name must be neither taken for a dump nor deleted; only files are
    // cleaned up.
    QDir().mkpath(CrashFolder() + QStringLiteral("Qellan-folder"));
    TestSupport::WriteFile(DiagUserFolder() + QStringLiteral("delete_error.zip"), "left by an earlier check");

    // Crash reports not authorised: the window asks, the dump waits for the answer.
    m_main->SetConfOption(21, 0);
    // The first argument asks for sending, the second for deletion. With both false and option 21
    // at 0, the check only posts CORE_CRASH_FOUND and keeps the chosen dump.
    EXPECT_TRUE(m_main->TestCrash(false, false));
    EXPECT_EQ(DiagFilesIn(CrashFolder()), QStringList{"Qellan-a.dmp"});
    EXPECT_TRUE(QFileInfo(CrashFolder() + QStringLiteral("Qellan-folder")).isDir());
    EXPECT_EQ(Messages(TGuiMessage::CORE_CRASH_FOUND), (QList<QPair<qint64, QString>>{{0, QString()}}));
    EXPECT_FALSE(QFileInfo::exists(DiagUserFolder() + QStringLiteral("delete_error.zip")));
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("sendlog/")).isEmpty());

    // The user declined: the dump goes.
    TakeLog();
    EXPECT_TRUE(m_main->TestCrash(false, true));
    EXPECT_EQ(DiagFilesIn(CrashFolder()), QStringList());
    EXPECT_TRUE(DiagContains(TakeLog(), QStringLiteral("LOG1 C_TMain::TestCrash() deleting file ") + dump));
    // The recorded calls were not cleared in between, so a count of 1 is the message from the
    // first check; declining posts no second one.
    EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_CRASH_FOUND).size(), 1);

    // Nothing left: nothing to do.
    EXPECT_TRUE(m_main->TestCrash(true, false));
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("sendlog/")).isEmpty());
}

TEST_F(DiagnosticsTest, ASentCrashCarriesTheDumpAndTheLogsAndLeavesNothingBehind)
{
    // Either the user's yes or option 21 is enough to send. The result is false only in the row
    // where the upload fails.
    struct Case
    {
        const char* what;
        bool send;
        int option21;
        int status;
        bool result;
    };
    const Case cases[] = {
        {"the user said yes", true, 0, 0, true},
        {"crash reports authorised", false, 1, 0, true},
        {"answered 500", true, 0, 500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_peer.Reset());
        m_gui.m_calls.clear();
        const QString dump = PlaceDumps();
        m_main->SetConfOption(21, c.option21);
        if (c.status != 0) {
            ASSERT_TRUE(m_peer.Script(QStringLiteral("sendlog/"),
                                      C_TBackendPeer::Steps({{{"status", c.status}, {"json", QJsonObject{}}}})));
        }
        // The expected name has to be worked out before the check runs, because a successful check
        // deletes the dump and its creation time can then no longer be read.
        const QString archive = CrashArchiveName(dump, false);
        TakeLog();

        EXPECT_EQ(m_main->TestCrash(c.send, false), c.result);

        EXPECT_TRUE(DiagContains(TakeLog(), QStringLiteral("LOG1 C_TMain::TestCrash() find a crash ") + dump));
        const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
        ASSERT_EQ(uploads.size(), 1);
        const QJsonObject body = uploads[0].value("json").toObject();
        EXPECT_EQ(body.value("ftppath").toString(), QStringLiteral("SentData/CrashDump/prod/Qellan"));
        EXPECT_EQ(body.value("filename").toString(), archive);
        EXPECT_FALSE(archive.contains(QLatin1Char('/')));
        const QJsonObject zip = uploads[0].value("file").toObject().value("zip").toObject();
        EXPECT_TRUE(zip.value("ok").toBool());
        QStringList names;
        for (const QJsonValue& n : zip.value("names").toArray()) names << n.toString();
        // Inside the archive the dump has a fixed name, whatever it was called on disk.
        EXPECT_TRUE(names.contains(QStringLiteral("minidump.dmp"))) << names.join(' ').toStdString();
        EXPECT_TRUE(names.contains(QStringLiteral("Log/Log-0.txt"))) << names.join(' ').toStdString();
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_CRASH_FOUND).size(), 0);

        // Sent: the dump goes; failed: it waits for the next check. The archive goes either way.
        EXPECT_EQ(DiagFilesIn(CrashFolder()), c.result ? QStringList() : QStringList{"Qellan-a.dmp"});
        EXPECT_FALSE(QFileInfo::exists(DiagUserFolder() + archive));
        EXPECT_FALSE(QFileInfo::exists(DiagUserFolder() + QStringLiteral("delete_error.zip")));
        EXPECT_TRUE(QDir(DiagUserFolder() + QStringLiteral("archive")).isEmpty());
        // A failed upload leaves its dump in place, so the folder is removed to keep it out of any
        // row that follows.
        DeleteDirectory(CrashFolder(), true);
    }
}

TEST_F(DiagnosticsTest, ADumpOlderThanTheLastUpgradeIsNamedBefore)
{
    struct Case
    {
        const char* what;
        int upgradeAfterDumpSecs;  // 0: no "LastUpgrade"
        const char* badText;       // a "LastUpgrade" that does not parse
        bool before;
    };
    const Case cases[] = {
        {"upgraded after the crash", 3600, nullptr, true},
        {"upgraded before the crash", -3600, nullptr, false},
        {"never upgraded", 0, nullptr, false},
        {"an unreadable date", 0, "2026-12-16 14:05:09", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_peer.Reset());
        const QString dump = PlaceDumps();
        // Removes the value from the row before, which the "never upgraded" row would otherwise
        // still find.
        m_main->RemoveConf(QStringLiteral("LastUpgrade"));
        // The upgrade time is set relative to the dump's own creation time, since that is what it
        // is compared with. With 3600 the upgrade lies an hour after the dump and the name gets
        // "Before"; with -3600 it lies an hour earlier and the name stays plain.
        if (c.upgradeAfterDumpSecs != 0)
            m_main->SetConfString(QStringLiteral("LastUpgrade"),
                                  DateTimeToLogString(DiagCreationTime(dump).addSecs(c.upgradeAfterDumpSecs), false));
        // A date that cannot be read counts as no upgrade: the archive is still sent, without the
        // prefix.
        if (c.badText) m_main->SetConfString(QStringLiteral("LastUpgrade"), QString::fromLatin1(c.badText));
        const QString expected = CrashArchiveName(dump, c.before);

        EXPECT_TRUE(m_main->TestCrash(true, false));
        const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
        ASSERT_EQ(uploads.size(), 1);
        // Both sides are converted to std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(uploads[0].value("json").toObject().value("filename").toString().toStdString(),
                  expected.toStdString());
    }
}

TEST_F(DiagnosticsTest, ALoginWithSeparatorsIsCleanedInTheCrashArchiveName)
{
    // Both slashes become underscores, so "../x/y@z" ends up as ".._x_y@z" in the name.
    m_main->SetConfString(QStringLiteral("Login"), QStringLiteral("../x/y@z"));
    const QString dump = PlaceDumps();
    EXPECT_TRUE(m_main->TestCrash(true, false));
    const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("sendlog/"));
    ASSERT_EQ(uploads.size(), 1);
    const QString name = uploads[0].value("json").toObject().value("filename").toString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("-Qellan-.._x_y@z.zip"))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(DiagUserFolder() + QStringLiteral("../x")));
}

// ---- the crash-dump key and the crash writer ------------------------------------------------

class CrashKeyTest : public C_TControllerTest
{
};

TEST_F(CrashKeyTest, AnEmptyMachineHiveGetsTheKeyAndTheNextRunFindsIt)
{
    CreateAndInit();
    const QStringList log = TakeLog();
    EXPECT_TRUE(DiagContains(log, QStringLiteral("LOG1 C_TMain::InitAdmin()")));
    // The first run creates the key but does not log this line. The line appears only when a run
    // finds the key already there, as the second InitAdmin() below does.
    EXPECT_FALSE(DiagContains(log, QStringLiteral("User is admin")));
    EXPECT_TRUE(m_main->IsCrashDumpSettingOn());
    QSettings hive = DiagMachineHive();
    // The stored folder has no trailing separator, unlike the paths the tests build for
    // themselves.
    EXPECT_EQ(hive.value(kDiagDumpGroup + QStringLiteral("/DumpFolder")).toString(), DiagUserFolder() + QStringLiteral("Crash"));
    EXPECT_EQ(hive.value(kDiagDumpGroup + QStringLiteral("/DumpType")).toString(), QStringLiteral("1"));

    // What the next start does with the key in place.
    m_main->InitAdmin();
    // The log line names InitConf() although InitAdmin() is what was called; the text is matched
    // as it is logged.
    EXPECT_TRUE(DiagContains(TakeLog(), QStringLiteral("SIGNIFICANT C_TMain::InitConf() User is admin")));
    EXPECT_TRUE(m_main->IsCrashDumpSettingOn());
}

TEST_F(CrashKeyTest, AMachineFolderThatCannotBeWrittenLeavesTheSettingOff)
{
    // A plain file stands where a parent folder would be needed. Creating anything below it fails
    // for root too, which a permission bit would not ensure.
    const QString blocker = TestSupport::HomeDir() + QStringLiteral("/plain-file");
    TestSupport::WriteFile(blocker, "not a folder");
    // This must be set before CreateAndInit(), because the machine-wide folder is fixed at its
    // first use.
    qputenv("QELLAN_COMMON_APPDATA", (blocker + QStringLiteral("/common")).toUtf8());
    CreateAndInit();
    EXPECT_FALSE(m_main->IsCrashDumpSettingOn());
    EXPECT_FALSE(DiagContains(TakeLog(), QStringLiteral("User is admin")));
    EXPECT_FALSE(QFileInfo::exists(blocker + QStringLiteral("/common/Qellan/registry.conf")));
    // With the setting off, the installer refuses and leaves no writer behind.
    EXPECT_FALSE(m_main->InstallCrashWriter());
    EXPECT_FALSE(C_TCrashWriter::IsInstalled());
}

TEST_F(CrashKeyTest, TheWriterGoesInOnlyWithTheSettingAndWritesIntoTheKeysFolder)
{
    struct Case
    {
        const char* what;
        bool settingOn;
    };
    const Case cases[] = {{"setting on", true}, {"setting off", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.settingOn) {
            // A hive that cannot be written: the next process finds no key and makes none.
            TestSupport::WriteFile(TestSupport::HomeDir() + QStringLiteral("/blocker"), "x");
            qputenv("QELLAN_COMMON_APPDATA", (TestSupport::HomeDir() + QStringLiteral("/blocker/c")).toUtf8());
        }
        // Init in the child: the machine-wide folder is fixed at its first use.
        const QString crash = TestSupport::HomeDir() + QStringLiteral("/.local/share/Qellan/Qellan/Crash/");
        // Clears the dumps of the row before, so the files found afterwards belong to this child.
        QDir(crash).removeRecursively();
        // The crash is real, so it happens in a child process while the parent looks at how the
        // child ended and what it wrote. The parent never creates a controller here, so each child
        // initialises one from scratch.
        const pid_t pid = ::fork();
        if (pid == 0) {
            C_TMain* main = C_TMain::Create();
            main->Init();
            // Test macros in the child would not reach the parent, so the exit code tells what
            // went wrong: 4 for the setting, 5 for the installer, 3 if the signal did not end the
            // process. _exit() skips the exit handlers and buffered output copied from the parent.
            if (main->IsCrashDumpSettingOn() != c.settingOn) ::_exit(4);
            if (main->InstallCrashWriter() != c.settingOn) ::_exit(5);
            ::raise(SIGSEGV);
            ::_exit(3);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The child must die of the signal in both rows. An installed writer therefore has to let
        // SIGSEGV take its usual course after writing the dump, and may not swallow it or exit
        // normally.
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), SIGSEGV);
        const QStringList dumps = DiagFilesIn(crash);
        if (c.settingOn) {
            // The name carries the process id of the crashed child: for pid 1234 it is
            // Qellan.1234.dmp. It begins with "Qellan", as the crash check requires.
            ASSERT_EQ(dumps, QStringList{QStringLiteral("Qellan.%1.dmp").arg(pid)});
            const QByteArray text = TestSupport::ReadFile(crash + dumps[0]);
            // SIGSEGV is 11 on Linux. The newline in the searched text keeps a longer number such
            // as 110 from matching.
            EXPECT_TRUE(text.contains("signal 11\n")) << text.left(200).toStdString();
        } else {
            EXPECT_TRUE(dumps.isEmpty()) << dumps.join(' ').toStdString();
        }
    }
}

TEST_F(CrashKeyTest, ADumpFolderOfAnotherTypeInstallsNothing)
{
    {
        // The block ends the life of this object before the controller is created, so the values
        // are on disk when it reads them.
        QSettings hive = DiagMachineHive();
        // QSettings gives a list back as a list, so the folder value exists but is not a single
        // path.
        hive.setValue(kDiagDumpGroup + QStringLiteral("/DumpFolder"), QStringList{"a", "b"});
        hive.setValue(kDiagDumpGroup + QStringLiteral("/DumpType"), 1);
        hive.sync();
    }
    CreateAndInit();
    // The setting is on because the key is present; whether its folder can be used is judged only
    // at installation. The two results may therefore differ.
    EXPECT_TRUE(m_main->IsCrashDumpSettingOn());
    EXPECT_FALSE(m_main->InstallCrashWriter());
    EXPECT_FALSE(C_TCrashWriter::IsInstalled());
}

// ---- device credentials --------------------------------------------------------------------

class DeviceBoxTest : public C_TControllerTest
{
};

TEST_F(DeviceBoxTest, StoredCredentialsSignTheDeviceInWithTheRecoveredPassword)
{
    // The key is written before CreateAndInit() because the credentials are read during
    // initialisation. The password contains a non-ASCII letter, so a recovery that handles only
    // ASCII would show.
    DiagWriteBoxKey({{"login", "box@x.test"}, {"pwd", DiagScrambledPassword(QStringLiteral("Pässw0rd"))}, {"serial", "SN1"}});
    CreateAndInit();
    const QStringList log = TakeLog();

    EXPECT_TRUE(m_main->IsDeviceBoxMode());
    EXPECT_TRUE(DiagContains(log, QStringLiteral("C_TMain::InitBox() > found box credentials")));
    EXPECT_TRUE(DiagContains(log, QStringLiteral("C_TMain::InitBox() > end")));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("Login")), QStringLiteral("box@x.test"));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("Pswd")), QStringLiteral("Pässw0rd"));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("SerialBox")), QStringLiteral("SN1"));
    // Saved for the next start.
    EXPECT_EQ(TestSupport::StoredValue(DiagClientConfPath(), QStringLiteral("Login")), QStringLiteral("box@x.test"));
    EXPECT_EQ(TestSupport::StoredValue(DiagClientConfPath(), QStringLiteral("Pswd")), QStringLiteral("Pässw0rd"));
    EXPECT_EQ(TestSupport::StoredValue(DiagClientConfPath(), QStringLiteral("SerialBox")), QStringLiteral("SN1"));
    // Neither the recovered password nor the stored form reaches the log.
    EXPECT_FALSE(DiagContains(log, QStringLiteral("Pässw0rd")));
    EXPECT_FALSE(DiagContains(LogFileLines(), QStringLiteral("Pässw0rd")));
}

TEST_F(DeviceBoxTest, PasswordsOfOneSeventeenAndSixtyFourCharactersComeBack)
{
    // Each through a fresh controller would need a process each; InitBox itself runs again.
    CreateAndInit();
    for (const int length : {1, 17, 64}) {
        SCOPED_TRACE(length);
        QString password;
        // Each third character, starting with the first, is a non-ASCII letter. The others run
        // from '!' to 'z': i = 1 gives 33 + 7 = 40, which is '(', and the largest offset, 89,
        // gives 122. The one-character password is thus a single "é".
        for (int i = 0; i < length; ++i) password += QChar(i % 3 == 0 ? u'é' : char16_t(u'!' + (i * 7) % 90));
        DiagWriteBoxKey({{"login", "box@x.test"}, {"pwd", DiagScrambledPassword(password)}, {"serial", "SN1"}});
        // Runs on the same controller again and has to replace the password left by the round
        // before.
        m_main->InitBox();
        EXPECT_EQ(m_main->GetConfString(QStringLiteral("Pswd")), password);
    }
}

// A login and a non-empty password are both required, each as a plain string. If either fails,
// none of the three settings may be written, not even a valid serial.
TEST_F(DeviceBoxTest, IncompleteOrMistypedCredentialsChangeNothing)
{
    struct Case
    {
        const char* what;
        QList<QPair<QString, QVariant>> values;
    };
    const Case cases[] = {
        {"only the login", {{"login", "box@x.test"}}},
        {"only the password", {{"pwd", "abcdefghijklmnopqrstuvwxyz0123456789"}}},
        {"an empty password", {{"login", "box@x.test"}, {"pwd", ""}, {"serial", "SN1"}}},
        {"a login that is a list", {{"login", QStringList{"a", "b"}}, {"pwd", "abcdefghijklmnopqrstuvwxyz0123"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QSettings user(QSettings::UserScope, QStringLiteral("Qellan"), QStringLiteral("registry"));
            // DiagWriteBoxKey() only adds values. Without this, the login from the first row would
            // still be there in the second and complete its lone password.
            user.clear();
        }
        DiagWriteBoxKey(c.values);
        // The controller is created once, in the first row and after the key is written, so that
        // row passes through the real start as well. Later rows rely on the direct InitBox() call.
        if (!m_main) CreateAndInit();
        m_main->InitBox();
        EXPECT_FALSE(m_main->IsDeviceBoxMode());
        EXPECT_FALSE(m_main->HasConf(QStringLiteral("Login")));
        EXPECT_FALSE(m_main->HasConf(QStringLiteral("Pswd")));
        EXPECT_FALSE(m_main->HasConf(QStringLiteral("SerialBox")));
    }
}

// ---- interface size ------------------------------------------------------------------------

class GuiScaleTest : public C_TControllerTest
{
protected:
    static QString ScaleFile() { return GetAppDataLocation() + QStringLiteral("GuiScale"); }
};

TEST_F(GuiScaleTest, TheMainWindowsScreenGivesTheFactorForTheNextStart)
{
    CreateAndInit();
    // Initialisation may have left a file here; with it gone, finding none below shows that
    // SetGuiScale() wrote nothing.
    QFile::remove(ScaleFile());
    TakeLog();
    // No GUI yet: nothing written, nothing logged.
    m_main->SetGuiScale(1);
    EXPECT_FALSE(QFileInfo::exists(ScaleFile()));
    EXPECT_FALSE(DiagContains(TakeLog(), QStringLiteral("scaling uing by")));

    C_TDiagScreenGUI gui;
    m_main->AttachGUI(&gui);
    m_main->SetGuiScale(1);
    // The offscreen screen: 800 x 600.
    EXPECT_EQ(TestSupport::ReadFile(ScaleFile()), QByteArray("0.890625"));
    EXPECT_TRUE(DiagContains(TakeLog(), QStringLiteral("LOG1 C_TMain::SetGuiScale(1) scaling uing by 0.890625")));
    m_main->SetGuiScale(0);
    // An argument of 0 puts the factor back to 1 by overwriting the file, not by deleting it.
    EXPECT_EQ(TestSupport::ReadFile(ScaleFile()), QByteArray("1"));
}

// Run only as a child process with a scale factor in its environment (see below).
TCHILD_CASE(WritesTheGuiScaleOfItsScreen)
{
    C_TMain* main = C_TMain::Create();
    main->Init();
    C_TDiagScreenGUI gui;
    main->AttachGUI(&gui);
    main->SetGuiScale(1);
    // The marker lets the parent find the value among the other output of the test program; the
    // flush pushes it out at once.
    printf("GUISCALE=%s\n", TestSupport::ReadFile(GetAppDataLocation() + QStringLiteral("GuiScale")).constData());
    fflush(stdout);
}

TEST_F(GuiScaleTest, QtsOwnScaleFactorIsUndoneToReachThePhysicalSize)
{
    // With 1.25, Qt reports the 800 x 600 screen as 640 x 480, and multiplying by the factor leads
    // back to the physical size. "abc" is not a number and must count as no scaling, so both give
    // the factor seen without the variable.
    for (const char* factor : {"1.25", "abc"}) {
        SCOPED_TRACE(factor);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Qt reads this variable while the application starts, so changing it in the running
        // process would come too late; a new process is needed.
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(factor));
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), TestSupport::ChildCaseArguments("WritesTheGuiScaleOfItsScreen"));
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        // The newline belongs to the searched text, so a value with further digits does not match.
        EXPECT_TRUE(out.contains(QStringLiteral("GUISCALE=0.890625\n"))) << out.toStdString();
    }
}
