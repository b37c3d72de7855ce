// ctest: one process per case
// (The path manager's current theme is the process's and outlives the controller.)
// The themes manager: the installed themes and the configured choice at start, a change of
// theme with the reload of the interface in its order (and none during a table), and the
// themes fetched from the back end after a sign-in, with keys that would name files outside
// "Themes/" and damaged downloads refused.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tcustoresmgr.h"
#include "c_tfilestoredouble.h"
#include "c_tnolube.h"
#include "c_tthemesmanager.h"
#include "tapihostpool.h"
#include "tconffiles.h"
#include "tguimessagecodes.h"
#include "ttestthemes.h"

#include <QApplication>
#include <QFile>
#include <QSet>

namespace {
// A theme's version.info opens through Qt's resource system only while that theme's bundle is
// registered, so probing these two paths tells which bundles are in at a given moment.
const QString kDefaultVersion = QStringLiteral(":/Vantrel/Themes/Default/version.info");
const QString kBlueVersion = QStringLiteral(":/Vantrel/Themes/Blue/version.info");

// The QFile is destroyed on return, so the probe leaves no reference to the resource behind that a
// later unregistering would meet.
bool Opens(const QString& resource)
{
    QFile file(resource);
    return file.open(QIODevice::ReadOnly);
}

// A missing or unreadable file gives an empty array, the same as an empty file. Comparing the
// result with non-empty expected bytes therefore fails for a missing file too.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the window's reload in the call trace, where the core's steps are, and notes the
// cursor the reload runs under.
class C_TThemeRecordingGUI : public C_TRecordingAdminGUI
{
public:
    void ReloadTheme() override
    {
        C_TRecordingAdminGUI::ReloadTheme();
        // ReloadSteps() and the Count() checks match this text exactly, so change it in all of
        // these places together.
        TestSupport::TraceRecorder().Record(QStringLiteral("ReloadTheme"));
        // overrideCursor() is null when no override is active. That case is stored as the arrow,
        // which differs from the expected Qt::WaitCursor, so a reload without the wait cursor
        // fails the check.
        const QCursor* cursor = QApplication::overrideCursor();
        m_cursorAtReload = cursor ? cursor->shape() : Qt::ArrowCursor;
    }
    Qt::CursorShape m_cursorAtReload = Qt::ArrowCursor;
};
}  // namespace

class C_TThemesManagerTest : public C_TControllerTest
{
protected:
    // The paths below are joined to this without a slash, so they rely on the location ending in
    // one.
    static QString U() { return GetAppDataLocation(); }
    static QString ThemeFile(const QString& name) { return U() + TestSupport::ThemeFileName(name); }
    static QString ClientConf() { return U() + QStringLiteral("nolu.client.conf"); }

    // The controller made with the given themes in "Themes/" and, when not empty, a stored
    // "CurrentTheme".
    void StartWith(const QStringList& themes, const QString& configured = QString())
    {
        for (const QString& name : themes) ASSERT_TRUE(TestSupport::InstallTestTheme(name)) << name.toStdString();
        m_main = C_TMain::Create();
        if (!configured.isEmpty()) {
            // Written before Init(), which reads the stored choice; written after it, the value
            // would have no part in the first selection.
            ASSERT_TRUE(TestSupport::WriteConf(ClientConf(), {{QStringLiteral("CurrentTheme"), configured}}));
        }
        m_main->Init();
    }
    // Reads through m_main, which StartWith() sets, so call it only after that.
    C_TThemesManager* Themes() const { return m_main->GetThemesManager(); }

    // The reload's steps and the theme event, in the order they came.
    static QStringList ReloadSteps()
    {
        static const QSet<QString> steps{"C_TNoluBE::LogInfo(THEME,Blue,1)", "C_TEventManager::Reset",
                                         "C_TPackageManager::StopPackage",   "C_TCustoResMgr::Reload",
                                         "ReloadTheme",                      "C_TMain::LoadMainPackage"};
        QStringList out;
        for (const QString& entry : TestSupport::Trace())
            if (steps.contains(entry)) out << entry;
        return out;
    }

    // A test that wants a window passes this to AttachGUI() after StartWith(), so the start itself
    // runs without one.
    C_TThemeRecordingGUI m_themeGui;
};

TEST_F(C_TThemesManagerTest, InitListsTheInstalledThemesAndSelectsDefaultWithoutEventOrReload)
{
    // Only files named "<name>_THEME.dat" are themes; the suffix is matched exactly.
    ASSERT_TRUE(QDir().mkpath(U() + QStringLiteral("Themes/Folder_THEME.dat")));
    // "Red_theme.dat" differs from the pattern only in its case, and the folder made above only in
    // not being a file. Neither may be listed, so "Red" also serves below as a name that is not
    // installed.
    QFile other(U() + QStringLiteral("Themes/Red_theme.dat"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    StartWith({"Default", "Blue"});

    const QStringList themes = Themes()->GetThemes();
    // Compared as sets because the order of the list is not part of the check. A set would hide a
    // duplicate, which the size check after it catches.
    EXPECT_EQ(QSet<QString>(themes.begin(), themes.end()), (QSet<QString>{"Default", "Blue"}));
    EXPECT_EQ(themes.size(), 2);
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Default"));
    EXPECT_EQ(C_TPathManager::GetCurrentThemeName(), QStringLiteral("Default"));
    // No theme was configured, so it is Init() that put "Default" both in the live configuration
    // and in the stored file.
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("CurrentTheme")), QStringLiteral("Default"));
    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), QStringLiteral("CurrentTheme")), QStringLiteral("Default"));
    // Both themes are installed, but only the current one has its bundle registered.
    EXPECT_TRUE(Opens(kDefaultVersion));
    EXPECT_FALSE(Opens(kBlueVersion));
    // The first selection is no change to report, and without a window nothing reloads.
    EXPECT_TRUE(TestSupport::Trace().filter(QStringLiteral("LogInfo(THEME")).isEmpty());
    EXPECT_EQ(Count("C_TPackageManager::StopPackage"), 0);
    // Init's own listing of the custom resources found the theme's files.
    EXPECT_EQ(m_main->GetCustoManager()->GetPath(QStringLiteral("add.png")), QStringLiteral(":/Vantrel/Themes/Default/UI/add.png"));

    // The same theme again, by name or as the empty name, does nothing; an unknown one is
    // refused and changes nothing.
    TestSupport::TraceClear();
    // Drops the log lines of the start, so that the errors compared below come from the four calls
    // that follow.
    TakeLog();
    Themes()->SetCurrentTheme(QStringLiteral("Default"));
    Themes()->SetCurrentTheme(QString());
    Themes()->SetCurrentTheme(QStringLiteral("Red"));
    // "Blue" is installed, so the refusal of "blue" shows that names are matched with their case.
    Themes()->SetCurrentTheme(QStringLiteral("blue"));
    EXPECT_EQ(Count("C_TThemesManager::ApplyTheme"), 0);
    EXPECT_TRUE(TestSupport::Trace().filter(QStringLiteral("LogInfo(THEME")).isEmpty());
    const QStringList log = TakeLog();
    EXPECT_EQ(log.filter(QStringLiteral("ERROR")),
              (QStringList{"ERROR C_TThemesManager::SetCurrentTheme() Red theme invalid",
                           "ERROR C_TThemesManager::SetCurrentTheme() blue theme invalid"}));
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Default"));
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("CurrentTheme")), QStringLiteral("Default"));
    EXPECT_TRUE(Opens(kDefaultVersion));
}

TEST_F(C_TThemesManagerTest, AConfiguredThemeThatIsNotInstalledLeavesNoCurrentTheme)
{
    // As after the start's installers: "Default" is registered already.
    ASSERT_TRUE(TestSupport::InstallTestTheme(QStringLiteral("Default")));
    ASSERT_TRUE(RegisterResourceFile(ThemeFile(QStringLiteral("Default"))));
    StartWith({}, QStringLiteral("Red"));

    EXPECT_TRUE(TestSupport::AnyLineContains(TestSupport::TakeLogLines(),
                                             "<ERROR> C_TThemesManager::SetCurrentTheme() Red theme invalid"));
    // A refused name does not fall back to "Default", although that theme is installed. Both
    // current names stay empty, while the configuration keeps the "Red" it was given.
    EXPECT_EQ(Themes()->GetCurrentTheme(), QString());
    EXPECT_EQ(C_TPathManager::GetCurrentThemeName(), QString());
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("CurrentTheme")), QStringLiteral("Red"));
    // The selection stopped at the unknown name, so the bundle registered before the start was not
    // taken out.
    EXPECT_TRUE(Opens(kDefaultVersion));
    // No theme folder to list: the themes root would hold every registered theme.
    EXPECT_FALSE(m_main->GetCustoManager()->Contains(QStringLiteral("version.info")));
}

TEST_F(C_TThemesManagerTest, AnotherThemeReportsSwapsTheBundlesAndReloadsTheInterfaceInOrder)
{
    StartWith({"Default", "Blue"});
    m_main->AttachGUI(&m_themeGui);
    TestSupport::TraceClear();

    Themes()->SetCurrentTheme(QStringLiteral("Blue"));

    // The order matters: the event queue is emptied and the package stopped first, and the custom
    // resources are listed anew before the window reloads. Until that listing is renewed,
    // GetPath() still gives the old theme's paths, as the test with a table shows. Joining the
    // steps into one string lets a failure print the whole sequence.
    EXPECT_EQ(ReloadSteps().join(" | ").toStdString(),
              QStringList({"C_TNoluBE::LogInfo(THEME,Blue,1)", "C_TEventManager::Reset", "C_TPackageManager::StopPackage",
                           "C_TCustoResMgr::Reload", "ReloadTheme",
                           // C_TMain::Reset drops the queued events and stops the package once more.
                           "C_TEventManager::Reset", "C_TPackageManager::StopPackage", "C_TMain::LoadMainPackage"})
                  .join(" | ")
                  .toStdString());
    // The swap goes both ways: the old bundle is taken out as well as the new one put in.
    EXPECT_FALSE(Opens(kDefaultVersion));
    EXPECT_TRUE(Opens(kBlueVersion));
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Blue"));
    EXPECT_EQ(C_TPathManager::GetCurrentThemeName(), QStringLiteral("Blue"));
    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), QStringLiteral("CurrentTheme")), QStringLiteral("Blue"));
    // The window reloaded from Blue's files, under the wait cursor, which is gone afterwards.
    EXPECT_EQ(m_main->GetCustoManager()->GetPath(QStringLiteral("tile.png")),
              QStringLiteral(":/Vantrel/Themes/Blue/Background/tile.png"));
    EXPECT_EQ(m_themeGui.m_cursorAtReload, Qt::WaitCursor);
    // Qt keeps override cursors on a stack, so null here means that each one set during the change
    // was also restored.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The reload stops the package on its way, so this checks that it was brought back at the end.
    EXPECT_TRUE(m_main->IsMainPackageLoaded());
}

TEST_F(C_TThemesManagerTest, ABundleThatCannotBeRegisteredStillReloadsAndLiftsTheCursor)
{
    StartWith({"Default", "Blue"});
    m_main->AttachGUI(&m_themeGui);
    // Removed after the start, so "Blue" is still in the manager's list. SetCurrentTheme() accepts
    // the name, and the failure comes only when the bundle is to be registered.
    ASSERT_TRUE(QFile::remove(ThemeFile(QStringLiteral("Blue"))));
    TestSupport::TraceClear();

    Themes()->SetCurrentTheme(QStringLiteral("Blue"));
    // Called directly to see the result that SetCurrentTheme() does not hand on here.
    EXPECT_FALSE(Themes()->ApplyTheme());

    // One reload comes from SetCurrentTheme() and one from the direct ApplyTheme(), so a failed
    // registration does not cut the reload short.
    EXPECT_EQ(Count("ReloadTheme"), 2);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The choice stands although its bundle is not in. With no files to list for Blue, the lookup
    // of a custom resource comes back empty.
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Blue"));
    EXPECT_FALSE(Opens(kBlueVersion));
    EXPECT_TRUE(m_main->GetCustoManager()->GetPath(QStringLiteral("tile.png")).isEmpty());
}

TEST_F(C_TThemesManagerTest, DuringATableTheChoiceIsRegisteredAndStoredButNothingReloads)
{
    StartWith({"Default", "Blue"});
    m_main->AttachGUI(&m_themeGui);
    // Set after the start and before the change, so only the change of theme meets the table.
    m_main->SetInTable(true);
    TestSupport::TraceClear();

    Themes()->SetCurrentTheme(QStringLiteral("Blue"));

    // The change is still reported, but no queue is emptied, no package stopped and no window
    // reloaded.
    EXPECT_EQ(ReloadSteps().join(" | ").toStdString(), "C_TNoluBE::LogInfo(THEME,Blue,1)");
    EXPECT_TRUE(Opens(kBlueVersion));
    EXPECT_FALSE(Opens(kDefaultVersion));
    EXPECT_EQ(TestSupport::StoredValue(ClientConf(), QStringLiteral("CurrentTheme")), QStringLiteral("Blue"));
    // The interface keeps what it had until the next reload.
    EXPECT_EQ(m_main->GetCustoManager()->GetPath(QStringLiteral("tile.png")),
              QStringLiteral(":/Vantrel/Themes/Default/Background/tile.png"));
}

// ---- UpdateThemes against the fake back end --------------------------------------------

class C_TThemesUpdateTest : public C_TThemesManagerTest
{
protected:
    // Call it after StartWith(). A failing ASSERT returns from this helper only, so callers wrap
    // it in ASSERT_NO_FATAL_FAILURE to end the test as well.
    void SetUpPeer()
    {
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        // The trace, window calls and log lines so far are dropped, so a test's counts begin with
        // its own actions. A window attached before this has the calls of its attaching dropped
        // too.
        TestSupport::TraceClear();
        m_themeGui.m_calls.clear();
        TakeLog();
    }

    // Only the key is filled in, as the tests tell records apart by nothing else; the other fields
    // keep their defaults.
    static QList<s_TCatalogPackage> Records(const QStringList& keys)
    {
        QList<s_TCatalogPackage> records;
        for (const QString& key : keys) {
            s_TCatalogPackage record;
            record.m_packageKey = key;
            records << record;
        }
        return records;
    }

    // (key, version) of each getlastversion request.
    QList<QPair<QString, QString>> Asked()
    {
        // Requests pile up in the peer over a test, so after a second update the first one's pairs
        // are still at the front. A member missing from the JSON gives an empty string, which
        // shows up as a wrong pair and not as a crash.
        QList<QPair<QString, QString>> asked;
        for (const QJsonObject& request : m_peer.Requests(QStringLiteral("packages/getlastversion"))) {
            const QJsonObject package = request.value("json").toObject().value("package").toObject();
            asked << qMakePair(package.value("package_key").toString(), package.value("version").toString());
        }
        return asked;
    }

    static QString Version(const QString& name)
    {
        // Works from the bundle file in "Themes/", so it can tell the version of a theme that is
        // not the current one. The marker returned on failure cannot equal a version a test
        // expects.
        QString version;
        if (!ReadResourceVersion(ThemeFile(name), QStringLiteral(":/Vantrel/Themes/") + name + QStringLiteral("/version.info"),
                                 version))
            return QStringLiteral("<unreadable>");
        return version;
    }

    // Messages add up over a test; SetUpPeer() empties the list.
    QList<C_TRecordingAdminGUI::S_TCall> ThemeMessages() const { return m_themeGui.Messages(TGuiMessage::CORE_THEME_AVAILABLE); }

    C_TBackendPeer m_peer;
};

TEST_F(C_TThemesUpdateTest, NewerThemesAreFetchedAndANewOneIsAnnouncedNotApplied)
{
    StartWith({"Default", "Blue"});
    m_main->AttachGUI(&m_themeGui);
    ASSERT_NO_FATAL_FAILURE(SetUpPeer());
    // The contents differ from the installed Blue, so the byte comparison below proves that the
    // file was replaced.
    const QByteArray blue = TestSupport::TestThemeBytes(QStringLiteral("Blue"), {{"UI/add.png", "blue 1.1"}}, "1.1.0");
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Blue_THEME"), QStringLiteral("1.1.0"), blue));
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Green_THEME"), QStringLiteral("1.0.0"),
                                   Bytes(TestSupport::TestThemeBundle(QStringLiteral("Green")))));

    Themes()->UpdateThemes(Records({"Blue_THEME", "Green_THEME", "P1"}));

    // Blue asks with its installed 1.0.0. Green is not installed and asks with 0.0.0, so the
    // peer's 1.0.0 counts as newer. "P1" lacks the "_THEME" ending and is not asked for at all.
    EXPECT_EQ(Asked(), (QList<QPair<QString, QString>>{{"Blue_THEME", "1.0.0"}, {"Green_THEME", "0.0.0"}}));
    EXPECT_EQ(Bytes(ThemeFile(QStringLiteral("Blue"))), blue);
    EXPECT_EQ(Version(QStringLiteral("Blue")), QStringLiteral("1.1.0"));
    EXPECT_EQ(Version(QStringLiteral("Green")), QStringLiteral("1.0.0"));
    EXPECT_TRUE(Themes()->GetThemes().contains(QStringLiteral("Green")));
    const auto announced = ThemeMessages();
    // Blue was already installed, so its update is not announced; only Green is. An ASSERT,
    // because the entry is indexed next.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0].value, 0);
    EXPECT_EQ(announced[0].text, QStringLiteral("Green"));
    // Neither is the current theme: nothing is applied.
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Default"));
    EXPECT_EQ(Count("C_TThemesManager::ApplyTheme"), 0);
    EXPECT_EQ(Count("ReloadTheme"), 0);

    // Asked again, nothing is newer: nothing changes and nothing is announced.
    Themes()->UpdateThemes(Records({"Blue_THEME", "Green_THEME"}));
    // The first two pairs are from the first update. The versions now sent are those of the files
    // just stored, 1.1.0 and 1.0.0, so there is nothing newer to fetch.
    EXPECT_EQ(Asked().mid(2), (QList<QPair<QString, QString>>{{"Blue_THEME", "1.1.0"}, {"Green_THEME", "1.0.0"}}));
    EXPECT_EQ(ThemeMessages().size(), 1);
    EXPECT_EQ(Bytes(ThemeFile(QStringLiteral("Blue"))), blue);
}

TEST_F(C_TThemesUpdateTest, TheCurrentThemeUpdatedIsAppliedOnce)
{
    // Blue is configured from the start, so the update hits the bundle that is registered and in
    // use.
    StartWith({"Default", "Blue"}, QStringLiteral("Blue"));
    ASSERT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Blue"));
    m_main->AttachGUI(&m_themeGui);
    ASSERT_NO_FATAL_FAILURE(SetUpPeer());
    // "UI/new.png" is put into the 1.1.0 bundle so that finding its path later shows the new
    // bundle was registered and listed.
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Blue_THEME"), QStringLiteral("1.1.0"),
                                   TestSupport::TestThemeBytes(QStringLiteral("Blue"), {{"UI/new.png", "n"}}, "1.1.0")));
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Green_THEME"), QStringLiteral("1.0.0"),
                                   Bytes(TestSupport::TestThemeBundle(QStringLiteral("Green")))));

    Themes()->UpdateThemes(Records({"Blue_THEME", "Green_THEME", "P1"}));

    // Two themes arrive, but only the current one calls for applying, and so for one reload.
    EXPECT_EQ(Count("C_TThemesManager::ApplyTheme"), 1);
    EXPECT_EQ(Count("ReloadTheme"), 1);
    // The reload listed the new bundle's files.
    EXPECT_EQ(m_main->GetCustoManager()->GetPath(QStringLiteral("new.png")), QStringLiteral(":/Vantrel/Themes/Blue/UI/new.png"));
    EXPECT_EQ(Themes()->GetCurrentTheme(), QStringLiteral("Blue"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(C_TThemesUpdateTest, KeysThatNameAnotherFolderAreSkipped)
{
    StartWith({"Default"});
    ASSERT_NO_FATAL_FAILURE(SetUpPeer());
    // Each key ends in "_THEME", so the ending alone would let it through. Joined to "Themes/",
    // "../x_THEME" would name x_THEME.dat in the user data folder, and "../../x_THEME" the same
    // name one folder further up.
    const QStringList keys{"../x_THEME", "a/b_THEME", "a\\b_THEME", "../../x_THEME"};
    // The peer holds a proper bundle for each of these keys, so a skipped key is the manager's own
    // refusal and not a lack of something to download.
    for (const QString& key : keys)
        ASSERT_TRUE(m_peer.StoreBundle(key, QStringLiteral("1.0.0"),
                                       TestSupport::TestThemeBytes(QStringLiteral("x"), {{"x.png", "x"}})));
    // Sentinels in and beside the user data folder.
    const QString inside = U() + QStringLiteral("x_THEME.dat");
    // cleanPath() resolves the "..", giving the plain path of the file next to the user data
    // folder.
    const QString beside = QDir::cleanPath(U() + QStringLiteral("../x_THEME.dat"));
    for (const QString& sentinel : {inside, beside}) {
        QFile file(sentinel);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sentinel");
    }

    Themes()->UpdateThemes(Records(keys + QStringList{"Green_THEME"}));

    const QStringList errors = TakeLog().filter(QStringLiteral("ERROR"));
    for (const QString& key : keys)
        EXPECT_TRUE(errors.contains(QStringLiteral("ERROR C_TThemesManager::UpdateThemes() invalid theme key ") + key))
            << key.toStdString();
    // Only the plain key was asked for (and the peer holds nothing for it).
    EXPECT_EQ(Asked(), (QList<QPair<QString, QString>>{{"Green_THEME", "0.0.0"}}));
    EXPECT_EQ(Bytes(inside), QByteArray("sentinel"));
    EXPECT_EQ(Bytes(beside), QByteArray("sentinel"));
    EXPECT_FALSE(QFileInfo::exists(U() + QStringLiteral("a")));
    EXPECT_TRUE(ThemeMessages().isEmpty());
    EXPECT_EQ(Themes()->GetThemes(), QStringList{"Default"});
    // This sentinel lies outside the user data folder, so the test removes it itself.
    QFile::remove(beside);
}

TEST_F(C_TThemesUpdateTest, ADamagedDownloadLeavesTheInstalledThemeAndAnnouncesNothing)
{
    StartWith({"Default", "Blue"});
    m_main->AttachGUI(&m_themeGui);
    ASSERT_NO_FATAL_FAILURE(SetUpPeer());
    // Taken before any update, as the bytes the file must still hold after every case.
    const QByteArray installed = Bytes(ThemeFile(QStringLiteral("Blue")));
    const QByteArray good = TestSupport::TestThemeBytes(QStringLiteral("Blue"), {{"UI/add.png", "b"}}, "1.1.0");
    const QByteArray green = Bytes(TestSupport::TestThemeBundle(QStringLiteral("Green")));
    // Each case damages both downloads: Blue's would replace an installed theme, and Green's would
    // add a new one.
    struct S_TCase
    {
        const char* name;
        QByteArray blue;
        QByteArray green;
    };
    // Green's "0.0.0" in the last case equals the version with which a theme that is not installed
    // is asked for, so it is no gain over having none.
    const S_TCase cases[] = {
        {"not bundles", QByteArray("<html>maintenance</html>"), QByteArray(5000, 'j')},
        {"cut in half", good.left(good.size() / 2), green.left(green.size() / 2)},
        {"a header alone", good.left(20), green.left(20)},
        // Well-formed, but another theme's tree: Blue's version resource is not there.
        {"another theme", green, good},
        // Well-formed, with a version that reads as 0.0.0.
        {"version \"7\"", TestSupport::TestThemeBytes("Blue", {{"a.png", "a"}}, "7"),
         TestSupport::TestThemeBytes("Green", {{"a.png", "a"}}, "7")},
        {"empty version", TestSupport::TestThemeBytes("Blue", {{"a.png", "a"}}, ""),
         TestSupport::TestThemeBytes("Green", {{"a.png", "a"}}, "0.0.0")},
    };
    // The cases share one controller and one peer. That works because a refused download changes
    // nothing, so each case starts from the same installed themes.
    for (const S_TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer offers 1.1.0 and 1.0.0 whatever the bytes contain, so both look newer and the
        // refusal has to come from the downloaded contents.
        ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Blue_THEME"), QStringLiteral("1.1.0"), c.blue));
        ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Green_THEME"), QStringLiteral("1.0.0"), c.green));
        TakeLog();

        Themes()->UpdateThemes(Records({"Blue_THEME", "Green_THEME"}));

        EXPECT_EQ(Bytes(ThemeFile(QStringLiteral("Blue"))), installed);
        EXPECT_EQ(Version(QStringLiteral("Blue")), QStringLiteral("1.0.0"));
        EXPECT_FALSE(QFileInfo::exists(ThemeFile(QStringLiteral("Green"))));
        // The messages are not cleared between cases, so this holds for all the cases run so far.
        EXPECT_TRUE(ThemeMessages().isEmpty());
        EXPECT_EQ(Themes()->GetThemes().size(), 2);
        EXPECT_EQ(Count("C_TThemesManager::ApplyTheme"), 0);
        const QStringList errors = TakeLog().filter(QStringLiteral("ERROR"));
        EXPECT_TRUE(TestSupport::AnyLineContains(errors, ThemeFile(QStringLiteral("Blue")))) << errors.join('\n').toStdString();
        // Nothing is left beside the installed files.
        EXPECT_EQ(QDir(U() + QStringLiteral("Themes")).entryList(QDir::Files).size(), 2);
    }
}

TEST_F(C_TThemesUpdateTest, AReleaseThatFailsIsLoggedAndTheNewBundleIsInPlace)
{
    StartWith({"Default", "Blue"});
    ASSERT_NO_FATAL_FAILURE(SetUpPeer());
    const QByteArray blue = TestSupport::TestThemeBytes(QStringLiteral("Blue"), {{"UI/add.png", "blue 1.1"}}, "1.1.0");
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Blue_THEME"), QStringLiteral("1.1.0"), blue));
    // Set last before the update, so that the single failure is not used up by the start or by the
    // peer's setup.
    TestSupport::FileStore().FailReleases(1);

    Themes()->UpdateThemes(Records({"Blue_THEME"}));

    EXPECT_TRUE(TakeLog().contains(QStringLiteral("ERROR unregisterResource Blue_THEME.dat FAILED")));
    // A failing release is only logged: the downloaded bundle still replaces the old file.
    EXPECT_EQ(Bytes(ThemeFile(QStringLiteral("Blue"))), blue);
    EXPECT_TRUE(ThemeMessages().isEmpty());
}
