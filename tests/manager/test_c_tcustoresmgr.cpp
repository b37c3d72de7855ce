// The custom resources: the current theme's files by bare name, from the registered theme
// bundle or from the developer folder on disk; names met twice, dot-folders, link loops and
// large folders while listing; unknown names, logged and posted to a running package.
#include "c_tcontrollertest.h"
#include "c_tcustoresmgr.h"
#include "c_teventmanager.h"
#include "tconfoptions.h"
#include "tscripteventtypes.h"
#include "ttestthemes.h"

#include <QFontDatabase>
#include <QSet>

#include <unistd.h>

namespace {
// Each file holds its own path as content, so two files with the same bare name still differ in
// their bytes.
QMap<QString, QByteArray> Files(const QStringList& paths)
{
    QMap<QString, QByteArray> files;
    for (const QString& path : paths) files.insert(path, path.toUtf8());
    return files;
}

// Creates the missing parent folders first, since QFile does not. A short write counts as a
// failure, just like a file that cannot be opened.
bool WriteFile(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The target is stored as given: a relative one is resolved from the folder that holds the link,
// not from the working directory. The call fails when the link's name is already taken.
bool Link(const QString& target, const QString& link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}
}  // namespace

class C_TCustoResMgrTest : public C_TControllerTest
{
protected:
    // Usable only after CreateAndInit(), because m_main is null until then.
    C_TCustoResMgr* Custo() const { return m_main->GetCustoManager(); }
    // A theme of these files, installed and made the current one.
    void UseTheme(const QString& name, const QMap<QString, QByteArray>& files)
    {
        // A failed ASSERT leaves only this helper; the calling test records the failure but
        // carries on.
        ASSERT_FALSE(TestSupport::WriteTestTheme(name, files).isEmpty());
        ASSERT_TRUE(TestSupport::UseInstalledTheme(name));
    }
    // Developer mode with the themes under D; D itself.
    QString UseDeveloperFolder()
    {
        // The trailing slash matters, as the tests append "Themes/..." directly to the returned
        // path.
        const QString dev = TestSupport::HomeDir() + QStringLiteral("/dev/");
        QDir().mkpath(dev);
        // This only sets the options. The tests call Reload() after placing their files and before
        // they look at the controller's list.
        m_main->SetConfString(QStringLiteral("CUSTOM_DEV_PATH"), dev);
        m_main->SetConfOption(TConfOption::DEV_MODE, 1);
        m_main->SetConfOption(TConfOption::THEME_CUSTOM, 1);
        return dev;
    }
    QList<TEvent> Posted() const { return m_main->GetEventManager()->GetPosted(); }
};

// Checks the whole way from a bare name to a usable font: the resource path is resolved, and Qt
// then has to load that path and report the expected family.
TEST_F(C_TCustoResMgrTest, TheThemesFontFilesAreFoundByNameAndLoad)
{
    ASSERT_TRUE(TestSupport::InstallTestTheme(QStringLiteral("Default")));
    CreateAndInit();
    const struct
    {
        const char* name;
        const char* family;
    } fonts[] = {{"segoeui.ttf", "Liberation Sans"}, {"LiberationMono-Regular.ttf", "Liberation Mono"}};
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.name);
        const QString path = Custo()->GetPath(QString::fromLatin1(font.name));
        EXPECT_EQ(path, QStringLiteral(":/Vantrel/Themes/Default/Fonts/") + QString::fromLatin1(font.name));
        // Qt returns -1 for a font it cannot load, and the family lookup below needs a valid id.
        const int id = QFontDatabase::addApplicationFont(path);
        ASSERT_GE(id, 0);
        EXPECT_EQ(QFontDatabase::applicationFontFamilies(id), QStringList{QString::fromLatin1(font.family)});
    }
}

// Two add.png files sit at different depths of one theme. The listing must report failure, yet
// still go through the rest of the folder and keep one of the two.
TEST_F(C_TCustoResMgrTest, ANameMetTwiceKeepsTheFirstFileAndTheListingFails)
{
    CreateAndInit();
    UseTheme(QStringLiteral("Dups"), Files({"a/add.png", "b/deep/add.png", "c/other.png"}));
    // Drops what the setup has logged, so the error looked for below comes from the listing under
    // test.
    TakeLog();

    // A manager of its own lets the test see the return value of ListRecurse; the controller's
    // manager has already read the theme by itself.
    C_TCustoResMgr custo;
    EXPECT_FALSE(custo.ListRecurse(QStringLiteral(":/Vantrel/Themes/Dups/")));

    const QString root = QStringLiteral(":/Vantrel/Themes/Dups/");
    // Either file may be met first, so the test accepts both and works out the rejected one from
    // the one kept. If a/add.png is kept, the error names b/deep/add.png first and a/add.png
    // second.
    const QSet<QString> both{root + "a/add.png", root + "b/deep/add.png"};
    const QString kept = custo.GetPath(QStringLiteral("add.png"));
    ASSERT_TRUE(both.contains(kept)) << kept.toStdString();
    const QString other = kept == root + "a/add.png" ? root + "b/deep/add.png" : root + "a/add.png";
    EXPECT_EQ(TakeLog().filter(QStringLiteral("ERROR")),
              QStringList{"ERROR C_TCustoResMgr::ListRecurse() > Dupplicate ressource name : " + other + " / " + kept});
    // The rest is listed as usual; the same bundle read by the controller's reload agrees.
    EXPECT_EQ(custo.GetPath(QStringLiteral("other.png")), root + "c/other.png");
    // The theme was not given this file by the test, yet the installed bundle has it, and it is
    // listed like the others.
    EXPECT_EQ(custo.GetPath(QStringLiteral("version.info")), root + "version.info");
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("add.png")), kept);

    // A folder that does not exist lists nothing and fails.
    EXPECT_FALSE(custo.ListRecurse(QStringLiteral(":/Vantrel/Themes/Nowhere/")));
}

// The same tree is checked twice, first as a registered bundle and then on disk, because the two
// are listed from different sources and must hide the same names.
TEST_F(C_TCustoResMgrTest, NamesStartingWithADotAndAllBelowThemAreLeftOut)
{
    CreateAndInit();
    // Covers a dot-folder at the root, a folder nested inside one, a plain file starting with a
    // dot, and dot-folders below an ordinary folder. UI/ok.png shows that the siblings of a hidden
    // folder stay visible.
    const QStringList hidden{".svn/entries", ".svn/pristine/x.png", ".hidden.png", "UI/.svn/y.png", "UI/.cache/z.png"};
    UseTheme(QStringLiteral("Dots"), Files(hidden + QStringList{"UI/ok.png"}));
    EXPECT_TRUE(Custo()->Contains(QStringLiteral("ok.png")));
    for (const char* name : {"entries", "x.png", ".hidden.png", "y.png", "z.png"})
        EXPECT_FALSE(Custo()->Contains(QString::fromLatin1(name))) << name;

    // The same on disk, in the developer folder.
    const QString dev = UseDeveloperFolder();
    // Dots is still the current theme, so the developer folder needs its files under that theme's
    // name.
    const QString folder = dev + QStringLiteral("Themes/Dots/");
    for (const QString& path : hidden + QStringList{"UI/ok.png"}) ASSERT_TRUE(WriteFile(folder + path));
    Custo()->Reload();
    // The bundle has an ok.png too; the path on disk proves that the answer now comes from the
    // developer folder.
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("ok.png")), folder + QStringLiteral("UI/ok.png"));
    for (const char* name : {"entries", "x.png", ".hidden.png", "y.png", "z.png"})
        EXPECT_FALSE(Custo()->Contains(QString::fromLatin1(name))) << name;
}

// The same miss is tried before and after the main package is loaded. The warning is logged both
// times, but the script error event is posted only the second time.
TEST_F(C_TCustoResMgrTest, AnUnknownNameIsEmptyWarnedAndPostedOnlyWhileAPackageRuns)
{
    ASSERT_TRUE(TestSupport::InstallTestTheme(QStringLiteral("Default")));
    CreateAndInit();
    // Makes sure the lower-case name is there, so the miss below can only come from the letter
    // case.
    ASSERT_TRUE(Custo()->Contains(QStringLiteral("add.png")));
    TakeLog();
    const int before = Posted().size();

    // Names are matched exactly: another letter case is another name.
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("ADD.png")), QString());
    EXPECT_EQ(TakeLog(), QStringList{"WARNING ADD.png does not exist."});
    EXPECT_EQ(Posted().size(), before);

    Attach();
    Start();
    ASSERT_TRUE(m_main->IsMainPackageLoaded());
    // Events posted up to here belong to the start. The filter below skips this many, so it sees
    // only what the lookups add.
    const int running = Posted().size();
    TakeLog();
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("ADD.png")), QString());
    // Once started, the network thread's check may log meanwhile: only its lines count.
    EXPECT_EQ(TakeLog().filter(QStringLiteral("ADD.png")),
              QStringList{"WARNING ADD.png does not exist."});
    // The engine threads may post their own events meanwhile: only script errors count.
    const auto errors = [&] {
        // The list is built anew on each call, so the second call at the end also sees events
        // posted since the first.
        QList<TEvent> out;
        for (const TEvent& event : Posted().mid(running))
            if (event.m_type == TScriptEvent::LuaErrorEvent) out << event;
        return out;
    };
    const QList<TEvent> posted = errors();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted[0].m_text, QStringLiteral("ADD.png does not exist."));

    // A known name is answered silently.
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("add.png")), QStringLiteral(":/Vantrel/Themes/Default/UI/add.png"));
    // The filter ignores case, so a warning about either spelling would be caught.
    EXPECT_TRUE(TakeLog().filter(QStringLiteral("add.png"), Qt::CaseInsensitive).isEmpty());
    EXPECT_EQ(errors().size(), 1);
}

// Developer mode replaces the bundle's list and does not add to it: add.png stays unknown even
// after the folder has a file of its own.
TEST_F(C_TCustoResMgrTest, DeveloperModeListsTheDeveloperFolderOnly)
{
    ASSERT_TRUE(TestSupport::InstallTestTheme(QStringLiteral("Default")));
    CreateAndInit();
    ASSERT_TRUE(Custo()->Contains(QStringLiteral("add.png")));

    // No "Themes/Default/" in D: nothing, although the bundle is registered.
    const QString dev = UseDeveloperFolder();
    Custo()->Reload();
    EXPECT_FALSE(Custo()->Contains(QStringLiteral("add.png")));
    EXPECT_FALSE(Custo()->Contains(QStringLiteral("version.info")));

    // The file is written after the last Reload(), so another one is needed before it can be
    // found.
    ASSERT_TRUE(WriteFile(dev + QStringLiteral("Themes/Default/Icons/mine.png")));
    Custo()->Reload();
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("mine.png")), dev + QStringLiteral("Themes/Default/Icons/mine.png"));
    EXPECT_FALSE(Custo()->Contains(QStringLiteral("add.png")));
}

// Following these links blindly would either never end or list a file again under a second path.
// The listing must end, succeed and report no duplicate names.
TEST_F(C_TCustoResMgrTest, LinksBackIntoListedFoldersEndTheListing)
{
    CreateAndInit();
    C_TPathManager::SetCurrentThemeName(QStringLiteral("Default"));
    const QString dev = UseDeveloperFolder();
    const QString folder = dev + QStringLiteral("Themes/Default/");
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("top.png")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("a/inner.png")));
    ASSERT_TRUE(WriteFile(folder + QStringLiteral("c/shared.png")));
    // Without a stop this would give a/up/a/up/... without end.
    ASSERT_TRUE(Link(folder, folder + QStringLiteral("a/up")));          // a loop through the root
    ASSERT_TRUE(Link(QStringLiteral("."), folder + QStringLiteral("a/self")));
    // Makes shared.png reachable as b/shared.png and c/shared.png. Since it is one file in one
    // folder, it must not count as a name met twice.
    ASSERT_TRUE(Link(QStringLiteral("c"), folder + QStringLiteral("b")));  // the same folder twice
    TakeLog();

    C_TCustoResMgr custo;
    EXPECT_TRUE(custo.ListRecurse(folder));
    for (const char* name : {"top.png", "inner.png", "shared.png"}) EXPECT_TRUE(custo.Contains(QString::fromLatin1(name))) << name;
    EXPECT_TRUE(TakeLog().filter(QStringLiteral("ERROR")).isEmpty());

    Custo()->Reload();
    // The plain path is expected, not one through a link such as a/self/inner.png.
    EXPECT_EQ(Custo()->GetPath(QStringLiteral("inner.png")), folder + QStringLiteral("a/inner.png"));
}

// A hundred folders with a hundred files each, all with different names, so a listing that stopped
// at some limit would show up as a missing name.
TEST_F(C_TCustoResMgrTest, TenThousandFilesAreAllListed)
{
    CreateAndInit();
    const QString dev = UseDeveloperFolder();
    const QString folder = dev + QStringLiteral("Themes/Default/");
    for (int f = 0; f < 100; ++f) {
        const QString sub = folder + QStringLiteral("d%1/").arg(f);
        ASSERT_TRUE(QDir().mkpath(sub));
        for (int i = 0; i < 100; ++i) {
            // Opening for writing is enough to create the file; its content plays no part here.
            QFile file(sub + QStringLiteral("f%1_%2.png").arg(f).arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
    }
    TakeLog();
    C_TCustoResMgr custo;
    EXPECT_TRUE(custo.ListRecurse(folder));
    // The first arg() fills both places of %1 and the second fills %2, so f = 7 and i = 42 give
    // d7/f7_42.png. The ASSERT stops at the first missing name instead of reporting thousands.
    for (int f = 0; f < 100; ++f)
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(custo.GetPath(QStringLiteral("f%1_%2.png").arg(f).arg(i)),
                      folder + QStringLiteral("d%1/f%1_%2.png").arg(f).arg(i));
    // Checked after the lookups, so it covers warnings from them as well as errors from the
    // listing.
    EXPECT_TRUE(TakeLog().isEmpty());
}
