// ctest: one process per case
// (A damaged download is taken after an earlier case's update; the state it reads is not traced yet.)
// The controller's upgrades against the fake back end: the script-library, package and
// description bundles it fetches and installs (or refuses), the application's version check,
// the first online start and the two progress messages.
#include "c_tbackendpeer.h"
#include "c_tcontrollertest.h"
#include "c_tdesktoprecorder.h"
#include "c_tfilestoredouble.h"
#include "c_tpromptrecorder.h"
#include "c_ttestanswers.h"
#include "c_ttracetap.h"

#include "c_thttp.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "s_tcatalogpackage.h"
#include "tbundleutils.h"
#include "tbundlemaker.h"
#include "tdeployment.h"
#include "tguimessagecodes.h"
#include "tsystemutils.h"
#include "tversion.h"
#include "c_ttestseams.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>

namespace {
// The same string serves as the path a case scripts and as the endpoint name looked up in the
// peer's record. Its version, 1.6.8.5679, also appears in the "UpdateTry" setting and in the
// VERSION event expected below, so a version change has to touch all of them together.
const QString kUpgradeEndpoint = QStringLiteral("packages/Qellan_Gorvane_WIN/upgrade/1.6.8.5679/5.2");
// Title and text are compared whole with the recorded prompt, so they must match the controller's
// strings character for character, accents included.
const QString kRestartTitle = QStringLiteral("Qellan");
const QString kRestartText = QStringLiteral("L'application doit être redémarée après une mise à jour.");

// A bundle whose tree under prefix holds "version.info" and the files.
QByteArray Bundle(const QString& prefix, const QString& version, QMap<QString, QByteArray> files = {})
{
    // The map is taken by value, so this insert leaves the caller's map alone. A "version.info"
    // the caller put in the map would be overwritten by the version argument.
    files.insert(QStringLiteral("version.info"), version.toUtf8());
    return TestSupport::MakeBundleBytes(files, prefix);
}

// The key becomes part of the tree, which is how a registered bundle is found again: key "P1"
// gives "/QRCPackage/P1", read back as ":/QRCPackage/P1/version.info".
QByteArray PackageBundle(const QString& key, const QString& version, const QMap<QString, QByteArray>& files = {})
{
    return Bundle(QStringLiteral("/QRCPackage/") + key, version, files);
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // An absent file gives a marker rather than empty bytes, so a comparison tells "not there"
    // from "there but empty" and prints which it was.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not checked: if the folder could not be made, the open below fails
    // and the function returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A short write counts as a failure too, since the number of bytes accepted must equal the
    // number given.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The trimmed text of a resource as the resource system resolves it now; "<none>" when absent.
QString ResourceText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QStringLiteral("<none>");
}

// Relative path -> bytes of every file under the folder.
QMap<QString, QByteArray> Tree(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    // Hidden files are listed so that a leftover with a dotted name would show up as an extra
    // entry. Folders themselves are not listed, so an empty subfolder leaves no trace in the map.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        tree.insert(QDir(folder).relativeFilePath(path), FileBytes(path));
    }
    return tree;
}

QStringList FileNames(const QString& folder)
{
    // The names come sorted and from this folder only, not its subfolders. Callers compare the
    // list whole, so the expected names must be in name order and a temporary file left beside a
    // bundle fails the case.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

s_TCatalogPackage Record(const QString& key, const QString& version, const QString& url)
{
    // Fields not set here keep the record's defaults. The version is what the catalogue claims and
    // need not match the one inside the bundle served at the URL; some cases rely on that
    // difference.
    s_TCatalogPackage record;
    record.m_packageKey = key;
    record.m_name = key;
    record.m_descPackageVersion = version;
    record.m_descriptionResourceUrl = url;
    return record;
}

QJsonObject PeerBody(const QJsonObject& record)
{
    // A record without a "json" object gives an empty object, so a check on one of its members
    // fails as a plain mismatch.
    return record.value(QStringLiteral("json")).toObject();
}

// The damaged forms of a good bundle that the store may serve in its place.
struct S_TDamaged
{
    const char* name;
    // The bytes are handed out under the good bundle's key and version, so the damage shows only
    // once they have been fetched.
    QByteArray bytes;
};
QList<S_TDamaged> DamagedForms(const QByteArray& good, const QString& versionPrefix)
{
    // Each form breaks a different thing: the first loses its second half, the second has no
    // bundle structure, the third is a whole bundle with the tree of P2, and the fourth has the
    // right tree but a version that is not a number. Only the fourth uses versionPrefix, which
    // must therefore be the tree of the good bundle.
    return {
        {"cut at half", good.left(good.size() / 2)},
        {"not a bundle", QByteArray(4096, 'z')},
        {"another package's tree", PackageBundle(QStringLiteral("P2"), QStringLiteral("2.0.1"))},
        {"version x", Bundle(versionPrefix, QStringLiteral("x"))},
    };
}
}  // namespace

// Every case starts from a controller that has already been through one start against the peer,
// with trace, GUI calls and log emptied afterwards. What a case finds there is therefore its own
// doing. The peer keeps its served files and settings between calls, so the order in which a case
// sets them matters.
class C_TMainUpgradeTest : public C_TControllerTest
{
protected:
    void SetUp() override
    {
        CreateAndInit();
        ASSERT_TRUE(m_peer.StartAsApiHost()) << m_peer.ErrorText().toStdString();
        // The network check would judge the peer on its own schedule; the cases fix its answer.
        TestSupport::Seams().SetFullAccess(true);
        // This must come after the peer is up, because an override may already set the peer's
        // world, and before Start, which runs the first online start.
        BeforeStart();
        Attach();
        Start();
        // Cases compare this token with the one in the requests. It is set after Start, so a
        // subclass that needs it during the first online start has to set it in BeforeStart.
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
        ASSERT_TRUE(m_peer.SpendFirstReply()) << m_peer.ErrorText().toStdString();
        m_user = C_TPathManager::GetInstance()->GetUserDataFolder();
        m_packages = m_user + QStringLiteral("Packages/");
        TestSupport::TraceClear();
        // The calls are copied before they are cleared: a case about the first start reads the
        // copy, while m_gui holds only what comes later.
        m_startCalls = m_gui.m_calls;
        m_gui.m_calls.clear();
        TakeLog();
    }

    // What a case sets up for the first online start, which Start runs.
    virtual void BeforeStart() {}

    // Installs P1 at 2.0.0 in "Packages/"; the bytes.
    QByteArray InstallP1()
    {
        // The bundle is only written to disk and not registered here. It becomes visible under
        // ":/QRCPackage/P1" when the controller registers it, so cases read its resource text
        // after a call to UpdatePackage.
        const QByteArray bytes = PackageBundle(QStringLiteral("P1"), QStringLiteral("2.0.0"), {{"main.lua", "-- 2.0.0"}});
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns one.
        EXPECT_TRUE(WriteFile(m_packages + QStringLiteral("P1.dat"), bytes));
        return bytes;
    }

    // The served "files" entry at path, and its URL.
    QString Serve(const QString& path, const QByteArray& bytes)
    {
        // The current entries are read first and the new one is added to them, so the object sent
        // back still holds what earlier calls served. Serving the same path again replaces its
        // bytes.
        QJsonObject files = m_peer.Control("GET", QStringLiteral("/world")).value(QStringLiteral("files")).toObject();
        // Bundles are binary and JSON strings are text, hence the base64 form.
        files.insert(path, QJsonObject{{"base64", QString::fromLatin1(bytes.toBase64())}});
        EXPECT_TRUE(m_peer.SetWorld({{"files", files}}));
        return m_peer.Url(path);
    }

    bool SetUpgrade(const QJsonObject& upgrade)
    {
        // The member name is the product part of kUpgradeEndpoint; under another name the answer
        // would not belong to the question the controller asks. The object sent holds this one
        // entry.
        return m_peer.SetWorld({{"upgrades", QJsonObject{{"Qellan_Gorvane_WIN", upgrade}}}});
    }

    // The back-end events of the trace, "key=value" (async flag dropped).
    static QStringList Events()
    {
        // Only LogInfo entries are kept, in trace order. The prefix is 19 characters long and the
        // tail, such as ",1)", is 3, so the flag must stay a single character for the cut to be
        // right.
        QStringList events;
        for (const QString& entry : TestSupport::Trace()) {
            if (!entry.startsWith(QLatin1String("C_TNoluBE::LogInfo("))) continue;
            // Keys may hold a comma ("UPGRADE_BANNED, exit ..."); these values hold none.
            const QString inner = entry.mid(19, entry.size() - 19 - 3);
            // Splitting at the last comma keeps a key with commas whole: "UPGRADE_BANNED, exit and
            // open url=U,OK" becomes "UPGRADE_BANNED, exit and open url=U=OK". An empty value
            // works as well: "UPGRADE_BEGIN," becomes "UPGRADE_BEGIN=".
            const int comma = inner.lastIndexOf(QLatin1Char(','));
            events << inner.left(comma) + QLatin1Char('=') + inner.mid(comma + 1);
        }
        return events;
    }

    QStringList Texts(qint32 code) const
    {
        QStringList texts;
        // Number and text are joined with one space, so a single string comparison covers both:
        // value 1 with text "0.333333" gives "1 0.333333".
        for (const auto& call : m_gui.Messages(code)) texts << QString::number(call.value) + QLatin1Char(' ') + call.text;
        return texts;
    }

    // Other methods on the same path are not counted, so the result is the number of downloads
    // tried.
    int Gets(const QString& path) { return m_peer.Requests(path, QStringLiteral("GET")).size(); }

    QString DescFolder(const QString& key) const
    {
        // A description exists twice: as a bundle "<key>_DESC.dat" in the packages folder and as
        // an unpacked tree in this folder. An install has to change both, and a refusal has to
        // leave both.
        return C_TPathManager::GetInstance()->GetMainPackageFolder() + QStringLiteral("DESC/") + key + QLatin1Char('/');
    }

    C_TBackendPeer m_peer;
    QList<C_TRecordingAdminGUI::S_TCall> m_startCalls;  // what the GUI heard up to Start
    // File names are appended to this path and to m_packages directly, so both must end with a
    // slash.
    QString m_user;
    QString m_packages;
};

// ---- the script-library bundle ------------------------------------------------------------

TEST_F(C_TMainUpgradeTest, CustomisationBundleIsAskedAtZeroAndInstalledWhenNewer)
{
    TestSupport::Seams().SetLoggedIn(true);
    const QString installed = m_user + QStringLiteral("nlolk.dat");
    // The registration is dropped before the file is deleted. Left registered, the library would
    // still resolve and give its own version, and the question below would not carry 0.0.0.
    UnregisterResourceFile(installed);
    ASSERT_TRUE(QFile::remove(installed));

    // Nothing newer: nothing written.
    EXPECT_FALSE(m_main->UpdateCustoPackage());
    EXPECT_FALSE(QFileInfo::exists(installed));
    const QList<QJsonObject> asked = m_peer.Requests(QStringLiteral("packages/getlastversion"), QStringLiteral("POST"));
    // Exactly one question per call is expected. The peer's list keeps growing through the case,
    // which is why the later check counts three.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(PeerBody(asked[0]).value("auth_token").toString(), "tok-1");
    // With no library installed there is no version to read, and the controller asks with 0.0.0 so
    // that whatever the store holds counts as newer.
    EXPECT_EQ(PeerBody(asked[0]).value("package").toObject(),
              (QJsonObject{{"package_key", "Qellan_CUSTO"}, {"version", "0.0.0"}}));
    // Without an install there is no second report of the sign-in; the report below must come from
    // the install alone.
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_LOGIN_RESULT).isEmpty());

    const QByteArray newer = Bundle(QStringLiteral("/Vantrel/Main"), QStringLiteral("1.0.5"));
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Qellan_CUSTO"), QStringLiteral("1.0.5"), newer));
    EXPECT_TRUE(m_main->UpdateCustoPackage());
    EXPECT_EQ(FileBytes(installed), newer);
    // The resource is read as well as the file, because a new file on disk is of no use until it
    // is registered in place of the old one.
    EXPECT_EQ(ResourceText(QStringLiteral(":/Vantrel/Main/version.info")), "1.0.5");
    // The sign-in is reported again, then the scene page.
    const QList<C_TRecordingAdminGUI::S_TCall> results = m_gui.Messages(TGuiMessage::CORE_LOGIN_RESULT);
    ASSERT_EQ(results.size(), 1);
    ASSERT_FALSE(m_gui.m_calls.isEmpty());
    EXPECT_EQ(m_gui.m_calls.last().code, TGuiMessage::CORE_PANEL_MODE);
    EXPECT_EQ(m_gui.m_calls.last().value, 6);

    // Now at 1.0.5, the next question says so and the store has nothing newer.
    EXPECT_FALSE(m_main->UpdateCustoPackage());
    const QList<QJsonObject> later = m_peer.Requests(QStringLiteral("packages/getlastversion"), QStringLiteral("POST"));
    ASSERT_EQ(later.size(), 3);
    // Index 2 is the third question, asked by the call just above. Its version comes from the
    // bundle installed by the second call, so it also shows that the new registration is the one
    // being read.
    EXPECT_EQ(PeerBody(later[2]).value("package").toObject().value("version").toString(), "1.0.5");
    EXPECT_EQ(FileBytes(installed), newer);
}

// ---- package bundles ----------------------------------------------------------------------

TEST_F(C_TMainUpgradeTest, PackageBundleIsReplacedByANewerOne)
{
    const QByteArray old = InstallP1();
    bool updated = false;

    // The back end has nothing newer (204): the installed file is used as it is.
    ASSERT_TRUE(m_peer.Script(QStringLiteral("packages/getlastversion"), C_TBackendPeer::Steps({{{"status", 204}}})));
    // The two results mean different things: the return value says the package can be used, while
    // updated says its bundle was replaced. Here the first is true and the second false.
    EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(FileBytes(m_packages + QStringLiteral("P1.dat")), old);
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.0");

    // The script changes along with the version, so the check on main.lua below shows that the
    // whole tree was swapped and not just the version text.
    const QByteArray newer = PackageBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"), {{"main.lua", "-- 2.0.1"}});
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"), newer));
    EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
    EXPECT_TRUE(updated);
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.1");
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/main.lua")), "-- 2.0.1");
    EXPECT_EQ(FileBytes(m_packages + QStringLiteral("P1.dat")), newer);
    // Only the bundle may remain: a temporary file left behind by the replacement would show here.
    EXPECT_EQ(FileNames(m_packages), QStringList{"P1.dat"});
    const QList<QJsonObject> asked = m_peer.Requests(QStringLiteral("packages/getlastversion"), QStringLiteral("POST"));
    // Both calls asked, the scripted 204 included, so the question that brought the bundle is at
    // index 1. It carries 2.0.0, the version of the installed bundle.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(PeerBody(asked[1]).value("package").toObject(), (QJsonObject{{"package_key", "P1"}, {"version", "2.0.0"}}));
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_QUIT).isEmpty());
    // The old registration could be released, so the new bundle is usable at once and neither a
    // quit nor a restart is called for.
    EXPECT_EQ(Calls("RestartApp"), 0);
}

// A write that fails leaves the installed bundle as it was and fails the update (the join
// then fails); a release that fails still installs, and the user is told to restart.
TEST_F(C_TMainUpgradeTest, PackageWriteAndReleaseFailures)
{
    const QByteArray old = InstallP1();
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"), PackageBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"))));
    // It records the information prompts, so the case can compare their title and text and count
    // them.
    C_TPromptRecorder prompt;

    // The failure is used up by the first update; the second one, further down, writes normally.
    TestSupport::FileStore().FailWrites(QStringLiteral("P1.dat"), 0, 1);
    bool updated = false;
    EXPECT_FALSE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
    EXPECT_FALSE(updated);
    EXPECT_EQ(FileBytes(m_packages + QStringLiteral("P1.dat")), old);
    // The old bundle must also resolve again after the failed write, or the package would be on
    // disk but unusable until the next start.
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.0");
    EXPECT_EQ(FileNames(m_packages), QStringList{"P1.dat"});
    EXPECT_TRUE(prompt.m_information.isEmpty());

    // Release here means unregistering the old bundle, as the warning checked at the end shows.
    // The write itself succeeds this time, so the update returns true.
    TestSupport::FileStore().FailReleases(1);
    EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
    EXPECT_TRUE(updated);
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.1");
    ASSERT_EQ(prompt.m_information.size(), 1);
    EXPECT_EQ(prompt.m_information[0], qMakePair(kRestartTitle, kRestartText));
    // One prompt and one restart belong together: the restart is how the process gets rid of the
    // registration it could not release.
    EXPECT_EQ(Calls("RestartApp"), 1);
    EXPECT_EQ(TakeLog().count(QStringLiteral("WARNING QResource::unregisterResource P1 FAILED")), 1);
}

// Bytes that are not a whole bundle of the right tree never replace the installed one, for
// packages, the script-library bundle and descriptions alike.
TEST_F(C_TMainUpgradeTest, DamagedDownloadsLeaveTheInstalledBundles)
{
    const QByteArray p1 = InstallP1();
    const QString custo = m_user + QStringLiteral("nlolk.dat");
    // The start put this library in place, so its bytes and version are read here rather than
    // written out as constants.
    const QByteArray custoBefore = FileBytes(custo);
    const QString custoVersion = ResourceText(QStringLiteral(":/Vantrel/Main/version.info"));
    const QByteArray desc = PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.0"), {{"pic.png", "old"}});
    ASSERT_TRUE(WriteFile(m_packages + QStringLiteral("K4_DESC.dat"), desc));
    // The unpacked copy holds only pic.png. The damaged bundles carry a "version.info" and no
    // pic.png, so unpacking one of them before it was judged would change the tree.
    ASSERT_TRUE(WriteFile(DescFolder(QStringLiteral("K4")) + QStringLiteral("pic.png"), "old"));

    struct S_TKind
    {
        const char* name;
        QList<S_TDamaged> forms;
    };
    // The good versions are newer than the installed ones, 2.0.1 against 2.0.0 for the package and
    // the description. The downloads are therefore really made, and a refusal comes from the bytes
    // and not from the version comparison.
    const S_TKind kinds[] = {
        {"package", DamagedForms(PackageBundle(QStringLiteral("P1"), QStringLiteral("2.0.1")), QStringLiteral("/QRCPackage/P1"))},
        {"script library", DamagedForms(Bundle(QStringLiteral("/Vantrel/Main"), QStringLiteral("9.0.0")), QStringLiteral("/Vantrel/Main"))},
        {"description", DamagedForms(PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.1")), QStringLiteral("/QRCPackage/K4_DESC"))},
    };
    // After each of the twelve rounds the state of all three bundles is checked, so a refused
    // bundle of one kind must not disturb the other two either.
    for (const S_TKind& kind : kinds) {
        for (const S_TDamaged& form : kind.forms) {
            SCOPED_TRACE(std::string(kind.name) + ", " + form.name);
            // The log is emptied first, so that the messages counted below belong to this round
            // only.
            TakeLog();
            // It stays empty for the package and the script library; the check on the
            // description's download message below runs only when it is set.
            QString url;
            const QString kindName = QString::fromLatin1(kind.name);
            if (kindName == QLatin1String("package")) {
                ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"), form.bytes));
                bool updated = false;
                // A damaged bundle makes the update return false. That differs from an answer
                // without a bundle, where the installed package is used and the result is true.
                EXPECT_FALSE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
                EXPECT_FALSE(updated);
            } else if (kindName == QLatin1String("script library")) {
                ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("Qellan_CUSTO"), QStringLiteral("9.0.0"), form.bytes));
                EXPECT_FALSE(m_main->UpdateCustoPackage());
            } else {
                url = Serve(QStringLiteral("/files/K4.dat"), form.bytes);
                // The result of this call is not used: success or failure is read from the log,
                // the files and the resources.
                m_main->TestUpgradePackagesDesc({Record(QStringLiteral("K4"), QStringLiteral("2.0.1"), url)});
            }
            const QStringList log = TakeLog();
            EXPECT_FALSE(log.filter(QRegularExpression(QStringLiteral("^ERROR .*stays"))).isEmpty());
            if (!url.isEmpty()) {
                EXPECT_EQ(log.count(QStringLiteral("ERROR C_TMain::TestUpgradePackagesDesc() fail to download ") + url), 1);
            }
            EXPECT_EQ(FileBytes(m_packages + QStringLiteral("P1.dat")), p1);
            EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.0");
            // The file alone is not enough: if the refused update had unregistered P1 and not put
            // it back, the bytes would still match while the package could not be read.
            EXPECT_TRUE(IsResourceFileRegistered(m_packages + QStringLiteral("P1.dat")));
            EXPECT_EQ(FileBytes(custo), custoBefore);
            EXPECT_EQ(ResourceText(QStringLiteral(":/Vantrel/Main/version.info")), custoVersion);
            EXPECT_EQ(FileBytes(m_packages + QStringLiteral("K4_DESC.dat")), desc);
            EXPECT_EQ(Tree(DescFolder(QStringLiteral("K4"))), (QMap<QString, QByteArray>{{"pic.png", "old"}}));
            EXPECT_EQ(FileNames(m_packages), (QStringList{"K4_DESC.dat", "P1.dat"}));
        }
    }
}

// The answers of the newest-version question that bring no bundle: the update goes on with
// the installed one (true, nothing written), whatever went wrong on the way.
TEST_F(C_TMainUpgradeTest, BackEndAnswersWithoutABundle)
{
    const QByteArray old = InstallP1();
    // A newer bundle waits in the store throughout. If a scripted answer did not take effect, the
    // update would install 2.0.1 and the row would fail instead of passing by accident.
    ASSERT_TRUE(m_peer.StoreBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"), PackageBundle(QStringLiteral("P1"), QStringLiteral("2.0.1"))));
    C_TNoluBE::S_TConfig backEndConfig = C_TNoluBE::Get()->GetConfig();
    // The row that stalls has to run into this limit, so it is cut to 400 ms to keep the case
    // short. The other settings are kept, since the configuration is read, changed and set back.
    backEndConfig.m_lastVersionTimeoutMs = 400;
    C_TNoluBE::Get()->SetConfig(backEndConfig);
    const struct
    {
        const char* name;
        QJsonObject step;
    } cases[] = {
        {"204", {{"status", 204}}},
        {"empty 200", {{"status", 200}, {"base64", ""}}},
        {"500", {{"status", 500}, {"json", QJsonObject{}}}},
        {"stall past the time-out", {{"stall", true}}},
        {"drop", {{"drop", true}}},
        {"cut short of its length", {{"cut", 64}}},
    };
    // Qt sends a request again when its connection closes early, and a loaded machine may see
    // more tries than one: every try meets the step (the reset below ends it).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject step = c.step;
        step.insert(QStringLiteral("repeat"), 50);
        ASSERT_TRUE(m_peer.Script(QStringLiteral("packages/getlastversion"), QJsonArray{step}));
        bool updated = false;
        // True with updated false is the result for each row: failing to ask for a newer version
        // must not keep the user from the version already there.
        EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
        EXPECT_FALSE(updated);
        // This ends the repeated step before the next row sets its own. The stored bundle has to
        // outlive it, as the update after the loop still receives 2.0.1.
        ASSERT_TRUE(m_peer.Reset());
        EXPECT_EQ(FileBytes(m_packages + QStringLiteral("P1.dat")), old);
        EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/P1/version.info")), "2.0.0");
        EXPECT_EQ(FileNames(m_packages), QStringList{"P1.dat"});
    }
    // The store's bundle itself still comes through.
    bool updated = false;
    EXPECT_TRUE(m_main->UpdatePackage(QStringLiteral("P1"), &updated));
    EXPECT_TRUE(updated);
}

// Keys from rooms, catalogues and links never name a file or folder outside their own.
TEST_F(C_TMainUpgradeTest, KeysThatLeaveTheirFolderAreRefused)
{
    const QString main = C_TPathManager::GetInstance()->GetMainPackageFolder();
    // These are the places the keys would reach if they were simply joined to a folder. From
    // "Packages/", "../x" leads to "x.dat" in the user folder and "../../x" to one level above it.
    // From "DESC/", ".." leads to the main package folder and "../x" to its "x" folder.
    const QStringList sentinels{m_user + QStringLiteral("x.dat"), m_user + QStringLiteral("x_DESC.dat"),
                                m_user + QStringLiteral("../x.dat"), m_user + QStringLiteral("../x_DESC.dat"),
                                main + QStringLiteral("keep.txt"), main + QStringLiteral("x/keep.txt"),
                                m_packages + QStringLiteral("a/b.dat"), m_packages + QStringLiteral("a/b_DESC.dat")};
    // Writing them also creates the folders on the way, such as "Packages/a", so a path built from
    // "a/b" would be writable and a refusal cannot be confused with a folder that does not exist.
    for (const QString& sentinel : sentinels) ASSERT_TRUE(WriteFile(sentinel, "sentinel")) << sentinel.toStdString();
    const QString url = Serve(QStringLiteral("/files/desc.dat"), PackageBundle(QStringLiteral("x_DESC"), QStringLiteral("9.0.0")));

    for (const QString& key : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("a\\b"), QStringLiteral(".."),
                               QStringLiteral("."), QStringLiteral("../../x")}) {
        SCOPED_TRACE(key.toStdString());
        // The store offers a newer bundle under the bad key itself, so nothing but the check of
        // the key stands between the request and an install.
        ASSERT_TRUE(m_peer.StoreBundle(key, QStringLiteral("9.0.0"), PackageBundle(QStringLiteral("x"), QStringLiteral("9.0.0"))));
        bool updated = false;
        EXPECT_FALSE(m_main->UpdatePackage(key, &updated));
        EXPECT_FALSE(updated);
        m_main->TestUpgradePackagesDesc({Record(key, QStringLiteral("9.0.0"), url)});
        const QStringList log = TakeLog();
        // The message is counted, not just looked for: one refusal from each of the two methods
        // for each key.
        EXPECT_EQ(log.count(QStringLiteral("ERROR C_TMain::UpdatePackage() refused package key ") + key), 1);
        EXPECT_EQ(log.count(QStringLiteral("ERROR C_TMain::TestUpgradePackagesDesc() refused package key ") + key), 1);
    }
    // The refusal has to come before any request, so neither the version question nor the
    // description download may have reached the peer for any of the keys.
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("packages/getlastversion")).isEmpty());
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("/files/desc.dat")).isEmpty());
    for (const QString& sentinel : sentinels) EXPECT_EQ(FileBytes(sentinel), "sentinel") << sentinel.toStdString();
}

// ---- description bundles -------------------------------------------------------------------

TEST_F(C_TMainUpgradeTest, DescriptionsAreFetchedOnlyWhenNewer)
{
    ASSERT_TRUE(WriteFile(m_packages + QStringLiteral("K3_DESC.dat"), PackageBundle(QStringLiteral("K3_DESC"), QStringLiteral("2.0.0"))));
    // The installed K4 has an old.png in its bundle and an old.txt in its unpacked folder. Neither
    // is part of the new bundle, so both must be gone after the update.
    ASSERT_TRUE(WriteFile(m_packages + QStringLiteral("K4_DESC.dat"),
                          PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.0"), {{"old.png", "O"}})));
    ASSERT_TRUE(WriteFile(DescFolder(QStringLiteral("K4")) + QStringLiteral("old.txt"), "O"));
    const QByteArray k4 = PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.1"),
                                        {{"pic.png", "P"}, {"sub/text.txt", "T"}});
    QStringList urls;
    for (const QString& key : {QStringLiteral("K1_THEME"), QStringLiteral("K2"), QStringLiteral("K3")})
        urls << Serve(QStringLiteral("/files/%1.dat").arg(key), PackageBundle(key + QStringLiteral("_DESC"), QStringLiteral("9.0.0")));
    const QString k4Url = Serve(QStringLiteral("/files/K4.dat"), k4);
    const QString missing = m_peer.Url(QStringLiteral("/files/missing.dat"));

    // K1_THEME is passed over for its key alone, as its version and URL are in order. K2 has no
    // version, K3 is already at the version offered, and K5 leads to a URL where nothing is
    // served. K4 comes last to show that the failure of K5 does not end the loop.
    m_main->TestUpgradePackagesDesc({Record(QStringLiteral("K1_THEME"), QStringLiteral("9.0.0"), urls[0]),
                                     Record(QStringLiteral("K2"), QString(), urls[1]),
                                     Record(QStringLiteral("K3"), QStringLiteral("2.0.0"), urls[2]),
                                     Record(QStringLiteral("K5"), QStringLiteral("1.0.0"), missing),
                                     Record(QStringLiteral("K4"), QStringLiteral("2.0.1"), k4Url)});

    for (const QString& key : {QStringLiteral("K1_THEME"), QStringLiteral("K2"), QStringLiteral("K3")})
        EXPECT_TRUE(m_peer.Requests(QStringLiteral("/files/%1.dat").arg(key)).isEmpty()) << key.toStdString();
    EXPECT_EQ(Gets(QStringLiteral("/files/K4.dat")), 1);
    // A failed download is logged, and the next record is still processed.
    EXPECT_EQ(TakeLog().count(QStringLiteral("ERROR C_TMain::TestUpgradePackagesDesc() fail to download ") + missing), 1);
    EXPECT_FALSE(QFileInfo::exists(m_packages + QStringLiteral("K5_DESC.dat")));

    EXPECT_EQ(FileBytes(m_packages + QStringLiteral("K4_DESC.dat")), k4);
    EXPECT_TRUE(IsResourceFileRegistered(m_packages + QStringLiteral("K4_DESC.dat")));
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/K4_DESC/version.info")), "2.0.1");
    // The new bundle has no old.png. If the old one were still registered under the same tree, the
    // picture would resolve from there.
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/K4_DESC/old.png")), "<none>");
    // The comparison is of the whole tree, so the old text must be removed and not just added to;
    // "sub/text.txt" shows that subfolders are unpacked.
    EXPECT_EQ(Tree(DescFolder(QStringLiteral("K4"))),
              (QMap<QString, QByteArray>{{"pic.png", "P"}, {"sub/text.txt", "T"}, {"version.info", "2.0.1"}}));
    EXPECT_EQ(FileNames(m_packages), (QStringList{"K3_DESC.dat", "K4_DESC.dat"}));
}

// A download that answers success without writing (unplugged) must not install what an
// earlier download left in the cache.
TEST_F(C_TMainUpgradeTest, UnpluggedDescriptionDownloadInstallsNoStaleCopy)
{
    const QByteArray installed = PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.0"));
    ASSERT_TRUE(WriteFile(m_packages + QStringLiteral("K4_DESC.dat"), installed));
    // This is a whole, newer bundle of the right key, so checking its contents would not reject
    // it. It can only be kept out by not taking a file that this download did not write.
    ASSERT_TRUE(WriteFile(m_user + QStringLiteral("cache/tmpdesc.dat"), PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.1"))));
    const QString url = Serve(QStringLiteral("/files/K4.dat"), PackageBundle(QStringLiteral("K4_DESC"), QStringLiteral("2.0.1")));
    m_main->SetUnpluggedMode(true);
    TakeLog();
    m_main->TestUpgradePackagesDesc({Record(QStringLiteral("K4"), QStringLiteral("2.0.1"), url)});
    EXPECT_EQ(FileBytes(m_packages + QStringLiteral("K4_DESC.dat")), installed);
    EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/K4_DESC/version.info")), "2.0.0");
    // The case did not create this folder, so its existence would mean that the stale bundle had
    // been unpacked.
    EXPECT_FALSE(QFileInfo::exists(DescFolder(QStringLiteral("K4"))));
    EXPECT_EQ(TakeLog().count(QStringLiteral("ERROR C_TMain::TestUpgradePackagesDesc() fail to download ") + url), 1);
}

// Catalogue records and description downloads as they may come: each row says whether the
// description is fetched and whether it is installed.
TEST_F(C_TMainUpgradeTest, CatalogueRecordsAndDescriptionDownloads)
{
    C_TMain::S_TUpgradeLimits limits = m_main->GetUpgradeLimits();
    // Only the stalled row depends on this limit; 400 ms keeps its wait short.
    limits.m_downloadTimeoutMs = 400;
    m_main->SetUpgradeLimits(limits);
    const struct
    {
        const char* name;
        QString key;
        QString version;
        bool withUrl;
        QJsonObject script;  // of the description's download; empty: the served bundle
        QByteArray served;   // empty: a good bundle of the key
        bool fetched;
        bool installed;
    } cases[] = {
        {"separator", "a/b", "9.0.0", true, {}, {}, false, false},
        {"backslash", "a\\b", "9.0.0", true, {}, {}, false, false},
        {"dot dot", "..", "9.0.0", true, {}, {}, false, false},
        {"empty key", "", "9.0.0", true, {}, {}, false, false},
        {"empty version", "D1", "", true, {}, {}, false, false},
        {"version x", "D2", "x", true, {}, {}, false, false},
        {"version 1", "D3", "1", true, {}, {}, false, false},
        {"version 1.2.3.4", "D4", "1.2.3.4", true, {}, {}, true, true},
        {"empty URL", "D5", "9.0.0", false, {}, {}, false, false},
        {"404", "D6", "9.0.0", true, {{"status", 404}, {"json", QJsonObject{}}, {"repeat", 2}}, {}, true, false},
        {"HTML page", "D7", "9.0.0", true, {}, "<html><body>Not here</body></html>", true, false},
        {"stalled", "D8", "9.0.0", true, {{"stall", true}}, {}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own path, so the requests found there belong to that row: "dot dot"
        // becomes "/files/desc-dot-dot.dat".
        const QString path = QStringLiteral("/files/desc-%1.dat").arg(QString::fromLatin1(c.name).replace(' ', '-'));
        // A key that cannot be part of a path is replaced by "X" for building the bundle and for
        // the file checked below. The record itself still carries the original key.
        const QString safe = IsPlainBundleKey(c.key) ? c.key : QStringLiteral("X");
        const QString url = Serve(path, c.served.isEmpty() ? PackageBundle(safe + QStringLiteral("_DESC"), QStringLiteral("1.2.3"))
                                                           : c.served);
        if (!c.script.isEmpty()) { ASSERT_TRUE(m_peer.Script(path, QJsonArray{c.script})); }
        m_main->TestUpgradePackagesDesc({Record(c.key, c.version, c.withUrl ? url : QString())});
        m_peer.Release();
        EXPECT_EQ(!m_peer.Requests(path).isEmpty(), c.fetched);
        const QString file = m_packages + safe + QStringLiteral("_DESC.dat");
        EXPECT_EQ(QFileInfo::exists(file), c.installed);
        if (c.installed) { EXPECT_EQ(ResourceText(QStringLiteral(":/QRCPackage/%1_DESC/version.info").arg(safe)), "1.2.3"); }
        const QStringList log = TakeLog();
        if (c.fetched && !c.installed) {
            EXPECT_EQ(log.count(QStringLiteral("ERROR C_TMain::TestUpgradePackagesDesc() fail to download ") + url), 1);
        }
    }
}

// ---- the application's own version ----------------------------------------------------------

TEST_F(C_TMainUpgradeTest, ApplicationUpgradeAnswers)
{
    const QString program = TestSupport::HomeDir() + QStringLiteral("/program/");
    ASSERT_TRUE(QDir().mkpath(program));
    // The folder is static and so shared by the whole process. The marker file "noautoupdate" is
    // looked for there.
    C_TMain::SetProgramFolder(program);
    const QString installerUrl = Serve(QStringLiteral("/files/upgrade_setup.exe"), "installer body");
    const QString ban = m_peer.Url(QStringLiteral("/ban"));
    // The start may already have stored this setting, so its presence and value are noted here and
    // compared after the loop, rather than expected to be absent.
    const bool hadPreserve = m_main->HasConf(QStringLiteral("PreserveLastParam"));
    const QString preserve = m_main->GetConfString(QStringLiteral("PreserveLastParam"));
    // The result says whether the start must stop. It is true in the "noautoupdate" row, where the
    // user is sent to a download page, and false for a failed installer, after which the
    // application goes on. A ban quits through its own message and returns false. Only the text
    // "1" counts as outdated; "true" does not.
    const struct
    {
        const char* name;
        QJsonObject upgrade;  // the answer's members; empty: answered 500
        bool noAutoUpdate;
        QStringList events;
        bool quits;
        bool shown;
        bool result;
    } cases[] = {
        {"500", {}, false, {}, false, false, false},
        {"banned and outdated", {{"outdated", "1"}, {"banned", "1"}, {"urlBanned", "/ban"}, {"urlUpgrade", installerUrl}}, false,
         {QStringLiteral("UPGRADE_BANNED, exit and open url=") + ban + QStringLiteral("=OK")}, true, false, false},
        {"not outdated", {{"outdated", "0"}, {"urlUpgrade", installerUrl}}, false, {}, false, false, false},
        {"outdated flag true", {{"outdated", "true"}, {"urlUpgrade", installerUrl}}, false, {}, false, false, false},
        {"outdated flag missing", {{"outdated", QJsonValue::Null}, {"urlUpgrade", installerUrl}}, false, {}, false, false, false},
        {"noautoupdate", {{"outdated", "1"}, {"urlUpgrade", installerUrl}}, true, {}, false, true, true},
        {"msi", {{"outdated", "1"}, {"urlUpgrade", m_peer.Url(QStringLiteral("/files/setup.msi"))}}, false,
         {QStringLiteral("UPGRADE_BEGIN=") + m_peer.Url(QStringLiteral("/files/setup.msi")), QStringLiteral("UPGRADE_END=FAIL")},
         false, true, false},
        {"exe, no installer runs here", {{"outdated", "1"}, {"urlUpgrade", installerUrl}}, false,
         {QStringLiteral("UPGRADE_BEGIN=") + installerUrl, QStringLiteral("UPGRADE_END=FAIL")}, false, true, false},
        {"empty URL", {{"outdated", "1"}, {"urlUpgrade", ""}}, false,
         {QStringLiteral("UPGRADE_BEGIN="), QStringLiteral("UPGRADE_END=FAIL")}, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each row means that its lists of opened URLs and started programs
        // hold this row's entries only.
        C_TDesktopRecorder desktop;
        // The marker of an earlier row is removed first; the file's presence is what counts, so an
        // empty one is enough to turn automatic updates off.
        QFile::remove(program + QStringLiteral("noautoupdate"));
        if (c.noAutoUpdate) { ASSERT_TRUE(WriteFile(program + QStringLiteral("noautoupdate"), "")); }
        ASSERT_TRUE(SetUpgrade(c.upgrade));
        // An empty object stands for the failing answer, which the world cannot express, so the
        // 500 is scripted for the one request this row makes.
        if (c.upgrade.isEmpty()) {
            ASSERT_TRUE(m_peer.Script(kUpgradeEndpoint, C_TBackendPeer::Steps({{{"status", 500}, {"json", QJsonObject{}}}})));
        }
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        EXPECT_EQ(m_main->TestUpgradeApplication(), c.result);
        // The check counts as done whatever the answer was, the 500 included, so a back end that
        // fails does not leave it open.
        EXPECT_TRUE(m_main->IsUpgradeChecked());
        EXPECT_EQ(Events(), c.events);
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_QUIT).size(), c.quits ? 1 : 0);
        // The page opened is the peer's full URL although the answer gave only "/ban", so a
        // relative address is completed with the host that answered.
        EXPECT_EQ(desktop.m_urls, c.quits ? QList<QUrl>{QUrl(ban)} : QList<QUrl>{});
        EXPECT_EQ(Calls("AskShowFocusUI"), c.shown ? 1 : 0);
        // The message goes out only in the "noautoupdate" row, with value 0 and the portable
        // download address as text, not the URL from the answer.
        EXPECT_EQ(Texts(TGuiMessage::CORE_UPGRADE_REQUIRED),
                  c.noAutoUpdate ? QStringList{QStringLiteral("0 ") + QString::fromLatin1(TDeployment::kPortableDownloadUrl)}
                                 : QStringList{});
        EXPECT_TRUE(desktop.m_started.isEmpty());
        EXPECT_TRUE(Texts(TGuiMessage::CORE_DOWNLOAD_PROGRESS).isEmpty());
    }
    // Nothing was fetched, counted or kept for a next start.
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("/files/upgrade_setup.exe")).isEmpty());
    // The try counter is written only when an installer is really tried. None of the rows gets
    // that far, as this platform cannot run one.
    EXPECT_FALSE(m_main->HasConf(QStringLiteral("UpdateTry1.6.8.5679")));
    EXPECT_EQ(m_main->HasConf(QStringLiteral("PreserveLastParam")), hadPreserve);
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("PreserveLastParam")), preserve);
    EXPECT_FALSE(QFileInfo::exists(m_user + QStringLiteral("cache/upgrade_setup.exe")));
    // The synchronous events reach the back end too.
    EXPECT_FALSE(m_peer.Requests(QStringLiteral("logs")).isEmpty());
}

// Where an installer can run, it is downloaded, counted and started, and the application ends.
TEST_F(C_TMainUpgradeTest, InstallerIsDownloadedAndStartedWhereOneCanRun)
{
    // The folder name has a space in it, to show that the path reaches the installer as one
    // argument.
    const QString program = TestSupport::HomeDir() + QStringLiteral("/program dir/");
    ASSERT_TRUE(QDir().mkpath(program));
    C_TMain::SetProgramFolder(program);
    const QString url = Serve(QStringLiteral("/files/upgrade_setup.exe"), "installer body");
    ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", "/files/upgrade_setup.exe"}}));
    C_TDesktopRecorder desktop;
    // This lets the controller take the installer branch on a platform where it would otherwise
    // report a failure without downloading.
    desktop.SetCanRunInstaller(true);
    const QString installer = m_user + QStringLiteral("cache/upgrade_setup.exe");
    // canonicalPath drops the final slash and resolves links, and it returns an empty string for a
    // folder that does not exist, so the mkpath above is needed. The installer gets backslashes:
    // "/h/program dir/" is passed as "\h\program dir".
    QString folder = QDir(program).canonicalPath();
    folder.replace(QLatin1Char('/'), QLatin1Char('\\'));

    // The second run shows that the counter carries over. Run 0 reports UPGRADE_TRY=0, stores "1"
    // and starts its progress with "1 1#|:|~0"; run 1 reports 1, stores "2" and starts with "1
    // 2#|:|~0".
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        desktop.m_started.clear();
        EXPECT_TRUE(m_main->TestUpgradeApplication());
        // The answer gave a relative URL, but the event carries the full one. The try is reported
        // with the value before it is raised, one less than the value stored.
        EXPECT_EQ(Events(), (QStringList{QStringLiteral("UPGRADE_BEGIN=") + url, QStringLiteral("UPGRADE_TRY=%1").arg(run),
                                         QStringLiteral("UPGRADE_END=OK")}));
        EXPECT_EQ(m_main->GetConfString(QStringLiteral("UpdateTry1.6.8.5679")), QString::number(run + 1));
        const QStringList progress = Texts(TGuiMessage::CORE_DOWNLOAD_PROGRESS);
        ASSERT_FALSE(progress.isEmpty());
        EXPECT_EQ(progress.first(), QStringLiteral("1 %1#|:|~0").arg(run + 1));
        EXPECT_EQ(FileBytes(installer), "installer body");
        EXPECT_EQ(m_main->GetConfString(QStringLiteral("PreserveLastParam")), "true");
        ASSERT_EQ(desktop.m_started.size(), 1);
        EXPECT_EQ(desktop.m_started[0].first, installer);
        // Each argument is a separate list entry and their order is part of the check; the folder
        // must follow "/CustomPath" directly.
        EXPECT_EQ(desktop.m_started[0].second, (QStringList{"/silent", "/CustomPath", folder}));
        EXPECT_EQ(m_gui.Messages(TGuiMessage::CORE_QUIT).size(), 1);
    }
    EXPECT_TRUE(m_main->IsUpgradeStopping());

    // ".EXE" is not ".exe": no download, however an installer could run.
    TestSupport::TraceClear();
    ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", "/files/UPGRADE_SETUP.EXE"}}));
    EXPECT_FALSE(m_main->TestUpgradeApplication());
    EXPECT_EQ(Events(), (QStringList{QStringLiteral("UPGRADE_BEGIN=") + m_peer.Url(QStringLiteral("/files/UPGRADE_SETUP.EXE")),
                                     QStringLiteral("UPGRADE_END=FAIL")}));
    // The two downloads are those of the loop above, so the upper-case name added none, not even
    // under the lower-case path.
    EXPECT_EQ(Gets(QStringLiteral("/files/upgrade_setup.exe")), 2);
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("/files/UPGRADE_SETUP.EXE")).isEmpty());
    // A failed start of the installer fails the upgrade.
    TestSupport::TraceClear();
    // From here the recorder answers that the start failed. The URL is set back to the lower-case
    // one, so that the download succeeds and only the start can fail.
    desktop.SetAnswer(false);
    ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", "/files/upgrade_setup.exe"}}));
    EXPECT_FALSE(m_main->TestUpgradeApplication());
    EXPECT_EQ(Events().last(), "UPGRADE_END=FAIL");
}

// A counter that is not a number counts as 0; a long URL is reported cut, and fails.
TEST_F(C_TMainUpgradeTest, OddCounterAndLongUrl)
{
    C_TDesktopRecorder desktop;
    desktop.SetCanRunInstaller(true);
    Serve(QStringLiteral("/files/upgrade_setup.exe"), "installer body");
    m_main->SetConfString(QStringLiteral("UpdateTry1.6.8.5679"), QStringLiteral("many"));
    ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", "/files/upgrade_setup.exe"}}));
    EXPECT_TRUE(m_main->TestUpgradeApplication());
    EXPECT_TRUE(Events().contains("UPGRADE_TRY=0"));
    // The unreadable text is replaced by a number: "many" is read as 0 and raised to 1, so the
    // next try counts normally.
    EXPECT_EQ(m_main->GetConfString(QStringLiteral("UpdateTry1.6.8.5679")), "1");

    TestSupport::TraceClear();
    desktop.SetCanRunInstaller(false);
    // One slash, 10240 letters and ".exe" make 10245 characters, far beyond what the event keeps.
    // The extension is the accepted one, and it lies in the part that is cut off.
    const QString longUrl = QStringLiteral("/") + QString(10240, QLatin1Char('a')) + QStringLiteral(".exe");
    ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", longUrl}}));
    EXPECT_FALSE(m_main->TestUpgradeApplication());
    const QStringList events = Events();
    ASSERT_EQ(events.size(), 2);
    // The limit of 255 applies to the full URL, host included, so fewer than 255 characters of the
    // path remain.
    EXPECT_EQ(events[0], QStringLiteral("UPGRADE_BEGIN=") + (m_peer.Url(QString()) + longUrl).left(255));
    EXPECT_EQ(events[1], "UPGRADE_END=FAIL");
}

// ---- the online start ------------------------------------------------------------------------

TEST_F(C_TMainUpgradeTest, StartOnlineReportsChecksAndSignsInInOrder)
{
    // A known identifier makes the DEVICEID event predictable, so that it can be compared as a
    // whole.
    m_main->SetConfString(QStringLiteral("DeviceUID"), QStringLiteral("dev-9"));
    // The test HOME's machine-wide folder is writable, so InitAdmin may have made this user one.
    const QString admin = m_main->IsCrashDumpSettingOn() ? QStringLiteral("Admin") : QStringLiteral("Not admin");
    const struct
    {
        const char* name;
        bool touch;
    } cases[] = {{"no touch key", false}, {"touch key", true}};
    // The order of the rows matters: the touch setting is not removed after it is set, so the row
    // without it has to run first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.touch) m_main->SetConfString(QStringLiteral("Touch_Enabled"), QStringLiteral("1"));
        ASSERT_TRUE(m_peer.Reset());
        TestSupport::TraceClear();
        m_gui.m_calls.clear();
        // What the window had heard when each event was reported.
        QList<int> noLoginSeen;
        {
            // The tap runs its function at each LogInfo entry, so the list gets one number per
            // event: how many "no automatic sign-in" messages the window had by then. The block
            // ends the tap before the checks begin.
            C_TTraceTap seen(QStringLiteral("C_TNoluBE::LogInfo("),
                             [&] { noLoginSeen << m_gui.Messages(TGuiMessage::CORE_NO_AUTOLOGIN).size(); },
                             C_TTraceTap::E_Match::kPrefix);
            m_main->StartOnline();
        }

        QStringList expected{QStringLiteral("C_TNoluBE::LogInfo(VERSION,Qellan1.6.8.5679,0)"),
                             QStringLiteral("C_TNoluBE::LogInfo(OS,") + GetOSName().replace(' ', '_') + QStringLiteral(",1)"),
                             QStringLiteral("C_TNoluBE::LogInfo(DEALER,Gorvane,1)"),
                             QStringLiteral("C_TNoluBE::LogInfo(RENDERER,Soft,1)"),
                             QStringLiteral("C_TNoluBE::LogInfo(USER,%1 not box,1)").arg(admin),
                             QStringLiteral("C_TMain::TestUpgradeApplication"),
                             QStringLiteral("C_TNoluBE::LogInfo(DEVICEID,dev-9,0)")};
        if (c.touch) expected << QStringLiteral("C_TNoluBE::LogInfo(TOUCH_ENABLED,1,1)");
        // The expected list mixes events with the call of the version check, which fixes the place
        // of the check between the USER and DEVICEID events.
        EXPECT_TRUE(TraceInOrder(expected, kEachOnce));
        // The list has seven entries without the touch key, but one of them is the version check
        // and not an event, so six are counted; the touch event makes seven.
        EXPECT_EQ(TestSupport::Trace().filter(QStringLiteral("C_TNoluBE::LogInfo(")).size(), c.touch ? 7 : 6);
        // The sign-in (nothing stored: message 4) comes after the check, before DEVICEID.
        EXPECT_EQ(noLoginSeen, (c.touch ? QList<int>{0, 0, 0, 0, 0, 1, 1} : QList<int>{0, 0, 0, 0, 0, 1}));
        // The back end sees the synchronous events around the check.
        QStringList order;
        for (const QJsonObject& r : m_peer.Record()) {
            const QString endpoint = r.value("endpoint").toString();
            // Events arrive at one shared endpoint, so they are listed by key; other requests are
            // listed by their endpoint. That puts the version question and the events into one
            // order.
            if (endpoint == QLatin1String("logs"))
                order << PeerBody(r).value("log").toObject().value("key").toString();
            else
                order << endpoint;
        }
        // mid gives an empty list when nothing was recorded, so the comparison fails cleanly where
        // first() would not be allowed.
        EXPECT_EQ(order.mid(0, 1), QStringList{"VERSION"});
        EXPECT_LT(order.indexOf(kUpgradeEndpoint), order.indexOf("DEVICEID"));
        // indexOf gives -1 for an entry that is not there, and -1 would pass the "less than" check
        // above. This line shows that the question was asked at all, and after VERSION.
        EXPECT_GT(order.indexOf(kUpgradeEndpoint), 0);
        ASSERT_FALSE(m_gui.m_calls.isEmpty());
        EXPECT_EQ(m_gui.m_calls.last().code, TGuiMessage::CORE_STARTED);
        EXPECT_EQ(m_gui.m_calls.last().value, 1);
        EXPECT_TRUE(m_main->IsOnlineStarted());
    }
}

// Once the check said the application must not go on, the online start does nothing more:
// no report, no question, no second message 47, however many steps come.
class C_TMainUpgradeStopTest : public C_TMainUpgradeTest
{
protected:
    void BeforeStart() override
    {
        const QString program = TestSupport::HomeDir() + QStringLiteral("/program/");
        // The marker makes the check answer true without an installer, so the application has to
        // stop already during the start that SetUp runs.
        ASSERT_TRUE(WriteFile(program + QStringLiteral("noautoupdate"), ""));
        C_TMain::SetProgramFolder(program);
        ASSERT_TRUE(SetUpgrade({{"outdated", "1"}, {"urlUpgrade", "/files/upgrade_setup.exe"}}));
        // SetUp sets the token only after Start, which is too late here, because the start under
        // test runs inside Start.
        C_TNoluBE::Get()->SetAuthToken(QStringLiteral("tok-1"));
    }
};

TEST_F(C_TMainUpgradeStopTest, AnUpgradeThatStopsTheApplicationEndsTheOnlineStarts)
{
    // Start's online start: the check answered true, so no sign-in and no message 2.
    EXPECT_TRUE(m_main->IsUpgradeStopping());
    EXPECT_FALSE(m_main->IsOnlineStarted());
    int required = 0, started = 0;
    // The first start is over when the case begins, so its messages are read from the copy SetUp
    // kept. Each comparison adds 1 or 0 to its count.
    for (const auto& call : m_startCalls) {
        required += call.code == TGuiMessage::CORE_UPGRADE_REQUIRED;
        started += call.code == TGuiMessage::CORE_STARTED && call.value == 1;  // 0 is the start's own
    }
    EXPECT_EQ(required, 1);
    EXPECT_EQ(started, 0);

    // 3000 ms in steps of 30 ms make 100 steps, the lower bound expected for StartOnline below.
    // SetUp cleared the trace, so the first start is not among them.
    StepFor(100 * 30, 30);
    EXPECT_GE(Count("C_TMain::StartOnline"), 100);  // the step keeps asking ...
    EXPECT_TRUE(Events().isEmpty());                 // ... and nothing more happens
    EXPECT_TRUE(m_peer.Requests(kUpgradeEndpoint).isEmpty());
    EXPECT_TRUE(m_peer.Requests(QStringLiteral("users/login")).isEmpty());
    // The user was told once, during the first start; repeating the message at each step would
    // bring it up again and again.
    EXPECT_TRUE(m_gui.Messages(TGuiMessage::CORE_UPGRADE_REQUIRED).isEmpty());
    // Only value 1, the online start, is ruled out. The same code with value 0 may still appear.
    for (const auto& call : m_gui.Messages(TGuiMessage::CORE_STARTED)) EXPECT_NE(call.value, 1);
}

// ---- progress messages ------------------------------------------------------------------------

TEST_F(C_TMainUpgradeTest, ProgressMessagesAndADownloadThatReportsThem)
{
    // The second argument goes before the separator and the fraction after it: 0.755 and 2 give
    // "2#|:|~0.755", sent with value 1.
    m_main->SetDownloadProgress(0.755, 2);
    // The flag becomes the message's number and the fraction its text, with six significant
    // digits: a third gives "0.333333", and 1.0 gives just "1".
    m_main->SetUploadProgress(true, 1.0 / 3);
    m_main->SetUploadProgress(false, 1.0);
    EXPECT_EQ(Texts(TGuiMessage::CORE_DOWNLOAD_PROGRESS), QStringList{"1 2#|:|~0.755"});
    EXPECT_EQ(Texts(TGuiMessage::CORE_UPLOAD_PROGRESS), (QStringList{"1 0.333333", "0 1"}));

    m_gui.m_calls.clear();
    // The body is made large so that the download has progress to report; the first and the last
    // message are compared below.
    const QString url = Serve(QStringLiteral("/files/big.bin"), QByteArray(200000, 'b'));
    C_THttp http;
    // DownloadFile returns 0 on success. The later checks mean nothing without a finished
    // download, hence the ASSERT.
    ASSERT_EQ(http.DownloadFile(url, m_user + QStringLiteral("cache/big.bin"), true, 60000), 0);
    const QStringList progress = Texts(TGuiMessage::CORE_DOWNLOAD_PROGRESS);
    ASSERT_GE(progress.size(), 2);
    // The number before the separator is 0, as this download is not an upgrade try; in the
    // installer case above it is the try counter. The fraction runs from 0 to exactly 1, so the
    // window can tell that the download is complete.
    EXPECT_EQ(progress.first(), "1 0#|:|~0");
    EXPECT_EQ(progress.last(), "1 0#|:|~1");
}
