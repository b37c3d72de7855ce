// The developer's customisation against the fake back end: the interface and the edited
// package extracted into the developer folder, and the build that packs, backs up and
// uploads them, with the window's messages and the back end's event log.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tnolube.h"
#include "c_tpromptrecorder.h"
#include "c_ttempfoldertest.h"
#include "tapihostpool.h"
#include "tbundlemaker.h"
#include "tconfoptions.h"
#include "tguimessagecodes.h"
#include "tsystemutils.h"
#include "c_ttestseams.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QResource>

class C_TMainCustoTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        m_clock->SetWallMs(LocalMs(QDate(2026, 12, 16), QTime(14, 5, 10)));
        StartWithBackEnd(m_peer);
        if (HasFatalFailure()) return;

        m_dev = TestSupport::HomeDir() + QStringLiteral("/dev/");
        m_main->SetConfString(QStringLiteral("CUSTOM_DEV_PATH"), m_dev);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        TakeLog();
    }

    static qint64 LocalMs(const QDate& date, const QTime& time)
    {
        return QDateTime(date, time, Qt::LocalTime).toMSecsSinceEpoch();
    }

    // Written straight into the store: the options' own effects are not what is tested.
    void SetOption(int n, bool on) { m_main->SetConfString(MakeConfKey(n), on ? QStringLiteral("1") : QStringLiteral("0")); }

    static QJsonObject Status(int status)
    {
        return QJsonObject{{"status", status}, {"json", QJsonObject{}}, {"repeat", 1}};
    }

    // Relative path -> bytes of every file below the folder.
    static QMap<QString, QByteArray> Tree(const QString& folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), TestSupport::ReadFile(path));
        }
        return files;
    }

    static QStringList Entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The bundle's files below its tree, read through a map root of its own so that no
    // other registered bundle answers.
    static QMap<QString, QByteArray> BundleTree(const QString& bundle, const QString& tree)
    {
        static int next = 0;
        const QString root = QStringLiteral("/custo-check-%1").arg(++next);
        QMap<QString, QByteArray> files;
        if (!QResource::registerResource(bundle, root)) return files;
        const QString top = QLatin1Char(':') + root + tree;
        QDirIterator it(top, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files.insert(path.mid(top.size() + 1), file.readAll());
        }
        QResource::unregisterResource(bundle, root);
        return files;
    }

    QList<QPair<qint64, QString>> Messages(qint32 code) const
    {
        QList<QPair<qint64, QString>> out;
        for (const auto& call : m_gui.Messages(code)) out << qMakePair(call.value, call.text);
        return out;
    }

    // The index of the first call with that code, -1 without one.
    int FirstMessageAt(qint32 code, qint64 value) const
    {
        for (int i = 0; i < m_gui.m_calls.size(); ++i) {
            const auto& call = m_gui.m_calls[i];
            if (call.operation.startsWith(QLatin1String("MessageFromCore")) && call.code == code && call.value == value)
                return i;
        }
        return -1;
    }

    static QStringList TraceStartingWith(const QString& prefix)
    {
        QStringList out;
        for (const QString& entry : TestSupport::Trace())
            if (entry.startsWith(prefix)) out << entry;
        return out;
    }

    QJsonObject UploadBody(int index = 0)
    {
        const QList<QJsonObject> uploads = m_peer.Requests(QStringLiteral("packages/updateversion"));
        return index < uploads.size() ? uploads[index].value("json").toObject() : QJsonObject();
    }

    static QJsonObject PackageField(const QString& key, const QString& version)
    {
        return QJsonObject{{"package_key", key}, {"version", version}};
    }

    C_TBackendPeer m_peer;
    C_TPromptRecorder m_prompt;
    QString m_dev;
};

// ---- extraction ---------------------------------------------------------------------------

using C_TMainCustoExtract = C_TMainCustoTest;

// Outside developer mode the extraction only says so, whatever the other two options say.
TEST_F(C_TMainCustoExtract, OutsideDeveloperModeItOnlyLogs)
{
    SetOption(TConfOption::THEME_CUSTOM, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    TestSupport::Seams().SetLoggedIn(true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");

    m_main->ExtractCusto(false);

    QStringList custo;
    for (const QString& line : TakeLog())
        if (line.contains("Custo")) custo << line;
    EXPECT_EQ(custo, (QStringList{"LOG1 C_TMain::ExtractCusto()", "LOG1 C_TMain::LoadCusto() User not in dev mode"}));
    EXPECT_FALSE(QFileInfo::exists(m_dev));
    EXPECT_TRUE(m_peer.Requests("packages/getlastversion").isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE).isEmpty());
    EXPECT_TRUE(TraceStartingWith("C_TMain::UpdatePackage").isEmpty());
}

// The interface trees of the registered bundles are copied into the folder; the developer's
// own edits are kept, and files deleted from a bundle tree come back.
TEST_F(C_TMainCustoExtract, TheInterfaceTreeFillsTheFolderAndKeepsEdits)
{
    const QMap<QString, QByteArray> theme{{"version.info", "1.0.0"},
                                          {"Background/splash.png", QByteArray(500, 's')},
                                          {"tile.jpg", "tile"},
                                          {"hometile.jpg", "home"}};
    const QString bundle =
        TestSupport::MakeBundle(theme, "/Vantrel/Themes/Default", TestSupport::HomeDir() + "/b/Default_THEME.dat");
    ASSERT_FALSE(bundle.isEmpty());
    // This bundle is the Default theme of the case, in place of the one every test HOME has.
    ASSERT_TRUE(UnregisterResourceFile(GetAppDataLocation() + "Themes/Default_THEME.dat"));
    ASSERT_TRUE(RegisterResourceFile(bundle));
    SetOption(TConfOption::DEV_MODE, true);
    SetOption(TConfOption::THEME_CUSTOM, true);
    TestSupport::WriteFile(m_dev + "Themes/Default/tile.jpg", "my own tile");

    m_main->ExtractCusto(false);

    const QStringList log = TakeLog();
    EXPECT_TRUE(log.contains("LOG1 C_TMain::ExtractCusto() launch with user in dev mode"));
    QMap<QString, QByteArray> expected = theme;
    expected["tile.jpg"] = "my own tile";
    EXPECT_EQ(Tree(m_dev + "Themes/Default"), expected);
    // Option 34 is off: no package is fetched or shown.
    EXPECT_TRUE(m_peer.Requests("packages/getlastversion").isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dev + "Packages"));

    // The copy is writable, so the developer can edit what was extracted.
    EXPECT_TRUE(QFileInfo(m_dev + "Themes/Default/version.info").isWritable());
    QFile::remove(m_dev + "Themes/Default/hometile.jpg");
    m_main->ExtractCusto(false);
    EXPECT_EQ(Tree(m_dev + "Themes/Default"), expected);
    UnregisterResourceFile(bundle);
}

// The package being edited, installed in the user folder: its tree goes to the folder and to
// a dated backup once; later calls leave both alone. The join's call shows no page.
TEST_F(C_TMainCustoExtract, TheEditedPackageIsExtractedOnceWithABackup)
{
    const QMap<QString, QByteArray> fix{{"version.info", "1.2.0"}, {"Fix.lua", "fix"}, {"pics/a.png", QByteArray(300, 'a')}};
    const QString installed = C_TPathManager::GetInstance()->GetUserDataFolder() + "Packages/Fix.dat";
    ASSERT_FALSE(TestSupport::MakeBundle(fix, "/QRCPackage/Fix", installed).isEmpty());
    ASSERT_TRUE(m_peer.StoreBundle("Fix", "1.2.0", TestSupport::MakeBundleBytes(fix, "/QRCPackage/Fix")));
    SetOption(TConfOption::DEV_MODE, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    TestSupport::Seams().SetLoggedIn(true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");

    m_main->ExtractCusto(true);
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE).isEmpty());
    const QString backups = m_dev + "Backups/Fix/";
    EXPECT_EQ(Entries(backups), QStringList{"2026-12-16 14h05"});
    EXPECT_EQ(Tree(backups + "2026-12-16 14h05"), fix);
    EXPECT_EQ(Tree(m_dev + "Packages/Fix"), fix);
    // Released again: the installed bundle answers only while it is read.
    EXPECT_FALSE(QFile::exists(":/QRCPackage/Fix/version.info"));

    // Minutes later, with the developer's edits: nothing is copied, no backup is made.
    m_clock->Advance(3 * 60 * 1000);
    TestSupport::WriteFile(m_dev + "Packages/Fix/Fix.lua", "edited");
    QFile::remove(m_dev + "Packages/Fix/pics/a.png");
    m_main->ExtractCusto(false);
    EXPECT_EQ(Messages(TGuiMessage::CORE_PANEL_MODE), (QList<QPair<qint64, QString>>{{6, ""}}));
    EXPECT_EQ(Entries(backups), QStringList{"2026-12-16 14h05"});
    EXPECT_EQ(Tree(m_dev + "Packages/Fix"), (QMap<QString, QByteArray>{{"version.info", "1.2.0"}, {"Fix.lua", "edited"}}));
}

// Not signed in, the package part is skipped after the interface part.
TEST_F(C_TMainCustoExtract, WithNobodySignedInNoPackageIsFetched)
{
    SetOption(TConfOption::DEV_MODE, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");
    ASSERT_TRUE(m_peer.StoreBundle("Fix", "1.2.0", TestSupport::MakeBundleBytes({{"version.info", "1.2.0"}}, "/QRCPackage/Fix")));

    m_main->ExtractCusto(false);

    EXPECT_TRUE(m_peer.Requests("packages/getlastversion").isEmpty());
    EXPECT_TRUE(TraceStartingWith("C_TMain::UpdatePackage").isEmpty());
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_PANEL_MODE).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dev + "Packages"));
}

// A key that is not a plain name never becomes a folder of its own outside "Packages/" or
// "Backups/".
TEST_F(C_TMainCustoExtract, AKeyWithSeparatorsWritesNothing)
{
    SetOption(TConfOption::DEV_MODE, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    TestSupport::Seams().SetLoggedIn(true);
    for (const QString& key : {QString("../../x"), QString(".."), QString("a/b"), QString()}) {
        SCOPED_TRACE(key.toStdString());
        m_main->SetConfString("CurrentPackagECustom", key);
        m_main->ExtractCusto(true);
        EXPECT_TRUE(TakeLog().contains("ERROR C_TMain::ExtractCusto() invalid package key " + key));
    }
    EXPECT_FALSE(QFileInfo::exists(m_dev));
    EXPECT_FALSE(QFileInfo::exists(TestSupport::HomeDir() + "/x"));
}

// The edited package comes from the back end.
TEST_F(C_TMainCustoExtract, TheEditedPackageIsFetchedFromTheBackEnd)
{
    const QMap<QString, QByteArray> fix{{"version.info", "1.2.0"}, {"Fix.lua", "fix"}};
    ASSERT_TRUE(m_peer.StoreBundle("Fix", "1.2.0", TestSupport::MakeBundleBytes(fix, "/QRCPackage/Fix")));
    SetOption(TConfOption::DEV_MODE, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    TestSupport::Seams().SetLoggedIn(true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");

    m_main->ExtractCusto(false);

    const QList<QJsonObject> asked = m_peer.Requests("packages/getlastversion");
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].value("json").toObject().value("package").toObject(), PackageField("Fix", "0.0.0"));
    EXPECT_EQ(Messages(TGuiMessage::CORE_PANEL_MODE), (QList<QPair<qint64, QString>>{{6, ""}}));
    EXPECT_EQ(Tree(m_dev + "Packages/Fix"), fix);
    EXPECT_EQ(Tree(m_dev + "Backups/Fix/2026-12-16 14h05"), fix);
}

// ---- build and upload ---------------------------------------------------------------------

class C_TMainCustoBuild : public C_TMainCustoTest
{
protected:
    void WriteInterface(const QString& folder, const QByteArray& version = "1.0.0")
    {
        TestSupport::WriteFile(folder + "Main/version.info", version);
        TestSupport::WriteFile(folder + "Main/main.lua", "-- main");
        TestSupport::WriteFile(folder + "TLibraries/lib.lua", "-- lib");
    }
    int UpdatePackageEvents() const { return TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,").size(); }
};

// Yes: the interface is packed into D "nlolk.dat" at the next build number and uploaded as
// the customisation bundle; the messages frame the upload and report the version.
TEST_F(C_TMainCustoBuild, AnsweredYesTheInterfaceIsBuiltAndUploaded)
{
    SetOption(TConfOption::THEME_CUSTOM, true);
    WriteInterface(m_dev);
    m_prompt.AnswerQuestion(true);

    m_main->BuildCusto();

    EXPECT_EQ(m_prompt.m_questions,
              (QList<QPair<QString, QString>>{{"Upload", "Mettre à jour le server avec votre version locale de l'interface ?"}}));
    const auto progress = Messages(TGuiMessage::CORE_UPLOAD_PROGRESS);
    ASSERT_GE(progress.size(), 2);
    EXPECT_EQ(progress.first(), qMakePair(qint64(1), QString("0")));
    EXPECT_EQ(progress.last(), qMakePair(qint64(0), QString("0")));
    EXPECT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{0, "1.0.1"}}));
    EXPECT_GT(FirstMessageAt(TGuiMessage::CORE_CUSTO_RESULT, 0), FirstMessageAt(TGuiMessage::CORE_UPLOAD_PROGRESS, 0));

    EXPECT_EQ(TestSupport::ReadFile(m_dev + "Main/version.info"), "1.0.1");
    const QByteArray built = TestSupport::ReadFile(m_dev + "nlolk.dat");
    EXPECT_EQ(BundleTree(m_dev + "nlolk.dat", "/Vantrel"),
              (QMap<QString, QByteArray>{{"Main/version.info", "1.0.1"}, {"Main/main.lua", "-- main"}, {"TLibraries/lib.lua", "-- lib"}}));
    ASSERT_EQ(m_peer.Requests("packages/updateversion").size(), 1);
    EXPECT_EQ(UploadBody(), (QJsonObject{{"auth_token", "tok-1"}, {"package", PackageField("Qellan_CUSTO", "1.0.1")}}));
    EXPECT_EQ(m_peer.StoredBundle("Qellan_CUSTO"), built);
    EXPECT_EQ(TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,"), QStringList{"C_TNoluBE::LogInfo(UPDATE_PACKAGE,Nlolk 1.0.1,1)"});
    EXPECT_TRUE(TestSupport::ReadFile(m_dev + "tmp.qrc").contains("Main/main.lua"));
    // The interface has no backup: only packages do.
    EXPECT_FALSE(QFileInfo::exists(m_dev + "Backups"));
}

// The uploaded interface is what a client with an older one fetches next.
TEST_F(C_TMainCustoBuild, TheUploadedInterfaceIsFetchedBackByAnOlderClient)
{
    SetOption(TConfOption::THEME_CUSTOM, true);
    WriteInterface(m_dev);
    m_prompt.AnswerQuestion(true);
    m_main->BuildCusto();
    ASSERT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{0, "1.0.1"}}));

    const QString installed = C_TPathManager::GetInstance()->GetUserDataFolder() + "nlolk.dat";
    QFile::remove(installed);
    ASSERT_FALSE(TestSupport::MakeBundle({{"version.info", "1.0.0"}}, "/Vantrel/Main", installed).isEmpty());
    const bool replaced = m_main->UpdateCustoPackage();
    EXPECT_TRUE(replaced);
    EXPECT_EQ(TestSupport::ReadFile(installed), TestSupport::ReadFile(m_dev + "nlolk.dat"));
}

// Declined, or nothing to build: result 666 with the maker's first version, no upload, no
// event, and the developer's files as they were.
TEST_F(C_TMainCustoBuild, DeclinedOrMissingNothingIsBuiltOrSent)
{
    struct S_Case
    {
        const char* what;
        bool packageCustom;
        QString error;  // expected ERROR line, "" for none
        int questions;
    };
    const QList<S_Case> cases = {
        {"interface, answered No", false, "", 1},
        {"package folder missing", true, "C_TMain::BuildCusto() FAILED path " + m_dev + "Packages/Miss nout found", 0},
    };
    SetOption(TConfOption::DEV_MODE, true);
    m_main->SetConfString("CurrentPackagECustom", "Miss");
    WriteInterface(m_dev);
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_gui.m_calls.clear();
        m_prompt.m_questions.clear();
        SetOption(TConfOption::THEME_CUSTOM, !c.packageCustom);
        SetOption(TConfOption::PACKAGE_CUSTOM, c.packageCustom);
        TakeLog();

        m_main->BuildCusto();

        QStringList errors;
        for (const QString& line : TakeLog())
            if (line.startsWith("ERROR ")) errors << line.mid(6);
        EXPECT_EQ(errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
        EXPECT_EQ(m_prompt.m_questions.size(), c.questions);
        EXPECT_EQ(Messages(TGuiMessage::CORE_UPLOAD_PROGRESS),
                  (QList<QPair<qint64, QString>>{{1, "0"}, {0, "0"}}));
        EXPECT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{666, "0.0.0"}}));
    }
    EXPECT_TRUE(m_peer.Requests("packages/updateversion").isEmpty());
    EXPECT_EQ(UpdatePackageEvents(), 0);
    EXPECT_EQ(TestSupport::ReadFile(m_dev + "Main/version.info"), "1.0.0");
    EXPECT_FALSE(QFileInfo::exists(m_dev + "nlolk.dat"));
    EXPECT_FALSE(QFileInfo::exists(m_dev + "Packages/Miss.dat"));
}

// A build that cannot be made (no "Main/version.info") was still attempted: 666, the error,
// and the event with FAILED, but no upload.
TEST_F(C_TMainCustoBuild, AFailedBuildReportsFailedWithoutUploading)
{
    SetOption(TConfOption::THEME_CUSTOM, true);
    TestSupport::WriteFile(m_dev + "TLibraries/lib.lua", "-- lib");
    m_prompt.AnswerQuestion(true);

    m_main->BuildCusto();

    const QStringList log = TakeLog();
    EXPECT_TRUE(log.contains("ERROR C_TRccMaker::IncVersion() Main/version.info KO."));
    EXPECT_TRUE(log.contains("ERROR C_TMain::BuildCusto() FAILED"));
    EXPECT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{666, "0.0.0"}}));
    EXPECT_EQ(TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,"), QStringList{"C_TNoluBE::LogInfo(UPDATE_PACKAGE,Nlolk FAILED,1)"});
    EXPECT_TRUE(m_peer.Requests("packages/updateversion").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dev + "nlolk.dat"));
}

// A package key that is not a plain name is refused before anything is asked or packed.
TEST_F(C_TMainCustoBuild, APackageKeyWithSeparatorsIsRefused)
{
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    TestSupport::WriteFile(m_dev + "outside/version.info", "1.0.0");
    for (const QString& key : {QString("../outside"), QString(""), QString(".")}) {
        SCOPED_TRACE(key.toStdString());
        m_main->SetConfString("CurrentPackagECustom", key);
        TakeLog();
        m_main->BuildCusto();
        EXPECT_TRUE(TakeLog().contains("ERROR C_TMain::BuildCusto() FAILED invalid package key " + key));
    }
    EXPECT_TRUE(m_prompt.m_questions.isEmpty());
    EXPECT_EQ(TestSupport::ReadFile(m_dev + "outside/version.info"), "1.0.0");
    EXPECT_TRUE(m_peer.Requests("packages/updateversion").isEmpty());
}

// A package build: packed under ":/QRCPackage/<key>/", backed up after the build number is
// raised, and uploaded under its key. Two builds in one minute share the backup folder and
// keep the first one's files; the next minute gets a folder of its own.
TEST_F(C_TMainCustoBuild, PackageBuildsBackUpAndUploadByMinute)
{
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");
    const QString folder = m_dev + "Packages/Fix/";
    TestSupport::WriteFile(folder + "version.info", "1.2.0");
    TestSupport::WriteFile(folder + "Fix.lua", "first");

    m_prompt.AnswerQuestion(true);
    m_main->BuildCusto();
    EXPECT_EQ(m_prompt.m_questions,
              (QList<QPair<QString, QString>>{{"Upload", "Mettre à jour le server avec votre version locale de Fix ?"}}));
    EXPECT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{0, "1.2.1"}}));
    EXPECT_EQ(BundleTree(m_dev + "Packages/Fix.dat", "/QRCPackage/Fix"),
              (QMap<QString, QByteArray>{{"version.info", "1.2.1"}, {"Fix.lua", "first"}}));
    EXPECT_EQ(UploadBody(0).value("package").toObject(), PackageField("Fix", "1.2.1"));
    EXPECT_EQ(m_peer.StoredBundle("Fix"), TestSupport::ReadFile(m_dev + "Packages/Fix.dat"));
    const QString backup = m_dev + "Backups/Fix/2026-12-16 14h05";
    EXPECT_EQ(Tree(backup), (QMap<QString, QByteArray>{{"version.info", "1.2.1"}, {"Fix.lua", "first"}}));

    m_clock->Advance(40 * 1000);  // 14:05:50
    TestSupport::WriteFile(folder + "Fix.lua", "second");
    TestSupport::WriteFile(folder + "new.lua", "new");
    m_prompt.AnswerQuestion(true);
    m_main->BuildCusto();
    EXPECT_EQ(UploadBody(1).value("package").toObject(), PackageField("Fix", "1.2.2"));
    EXPECT_EQ(Entries(m_dev + "Backups/Fix"), QStringList{"2026-12-16 14h05"});
    EXPECT_EQ(Tree(backup), (QMap<QString, QByteArray>{{"version.info", "1.2.1"}, {"Fix.lua", "first"}, {"new.lua", "new"}}));

    m_clock->Advance(20 * 1000);  // 14:06:10
    m_prompt.AnswerQuestion(true);
    m_main->BuildCusto();
    EXPECT_EQ(Entries(m_dev + "Backups/Fix"), (QStringList{"2026-12-16 14h05", "2026-12-16 14h06"}));
    EXPECT_EQ(TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,"),
              (QStringList{"C_TNoluBE::LogInfo(UPDATE_PACKAGE,Fix 1.2.1,1)", "C_TNoluBE::LogInfo(UPDATE_PACKAGE,Fix 1.2.2,1)",
                           "C_TNoluBE::LogInfo(UPDATE_PACKAGE,Fix 1.2.3,1)"}));
}

// A refused upload reports the back end's code with the new version, and the event says
// FAILED; the bundle and its backup are still there.
TEST_F(C_TMainCustoBuild, ARefusedUploadReportsItsCodeAndFailed)
{
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");
    TestSupport::WriteFile(m_dev + "Packages/Fix/version.info", "1.2.0");
    ASSERT_TRUE(m_peer.Script("packages/updateversion", C_TBackendPeer::Steps({Status(500)})));
    m_prompt.AnswerQuestion(true);

    m_main->BuildCusto();

    EXPECT_EQ(m_peer.Requests("packages/updateversion").size(), 1);
    EXPECT_EQ(Messages(TGuiMessage::CORE_CUSTO_RESULT), (QList<QPair<qint64, QString>>{{404, "1.2.1"}}));
    EXPECT_EQ(TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,"), QStringList{"C_TNoluBE::LogInfo(UPDATE_PACKAGE,Fix FAILED,1)"});
    EXPECT_TRUE(QFileInfo(m_dev + "Packages/Fix.dat").isFile());
    EXPECT_TRUE(QFileInfo(m_dev + "Backups/Fix/2026-12-16 14h05/version.info").isFile());
}

// Both custom options on: the interface wins, and its build folder is D + "Packages/".
TEST_F(C_TMainCustoBuild, BothOptionsBuildTheInterfaceInThePackagesFolder)
{
    SetOption(TConfOption::THEME_CUSTOM, true);
    SetOption(TConfOption::PACKAGE_CUSTOM, true);
    m_main->SetConfString("CurrentPackagECustom", "Fix");
    WriteInterface(m_dev, "3.0.0");
    WriteInterface(m_dev + "Packages/", "1.4.0");
    TestSupport::WriteFile(m_dev + "Packages/Fix/version.info", "1.2.0");
    m_prompt.AnswerQuestion(true);

    m_main->BuildCusto();

    EXPECT_EQ(m_prompt.m_questions.size(), 1);
    EXPECT_EQ(m_prompt.m_questions.value(0).second, "Mettre à jour le server avec votre version locale de l'interface ?");
    EXPECT_EQ(UploadBody().value("package").toObject(), PackageField("Qellan_CUSTO", "1.4.1"));
    EXPECT_EQ(BundleTree(m_dev + "Packages/nlolk.dat", "/Vantrel").value("Main/version.info"), "1.4.1");
    EXPECT_TRUE(TestSupport::ReadFile(m_dev + "Packages/tmp.qrc").startsWith("<RCC>\n"));
    EXPECT_EQ(TestSupport::ReadFile(m_dev + "Main/version.info"), "3.0.0");
    EXPECT_EQ(TestSupport::ReadFile(m_dev + "Packages/Fix/version.info"), "1.2.0");
    EXPECT_FALSE(QFileInfo::exists(m_dev + "nlolk.dat"));
    EXPECT_EQ(TraceStartingWith("C_TNoluBE::LogInfo(UPDATE_PACKAGE,"), QStringList{"C_TNoluBE::LogInfo(UPDATE_PACKAGE,Nlolk 1.4.1,1)"});
}
