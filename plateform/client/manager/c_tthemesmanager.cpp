/*
 * Keeps the list of installed theme bundles and switches the interface between them. Init fills
 * the list from the themes folder, then selects the configured name through SetCurrentTheme, which
 * swaps the registered bundle and hands over to ApplyTheme for the reload. UpdateThemes replaces
 * bundles from the back end's packages and comes back to ApplyTheme when the current one changed.
 * The list must be filled before a selection, since a name missing from it is refused.
 */
#include "c_tthemesmanager.h"

#include "c_tcalltrace.h"
#include "c_tcustoresmgr.h"
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "i_tadmingui.h"
#include "i_tpackagemanager.h"
#include "tbundleutils.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguithread.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QApplication>
#include <QDir>

namespace {
const QString kThemeSuffix = QStringLiteral("_THEME");
const QString kThemeFileSuffix = QStringLiteral("_THEME.dat");
const QString kDefaultTheme = QStringLiteral("Default");

// The base folder and "Themes/" are joined without a separator, so the base must already end in
// one. The result ends in "/" too, and callers append a file name directly.
QString ThemesFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return (paths ? paths->GetUserDataFolder() : GetAppDataLocation()) + QStringLiteral("Themes/");
}

QString KeysText(const QList<s_TCatalogPackage>& packages)
{
    QStringList keys;
    for (const s_TCatalogPackage& package : packages) keys << package.m_packageKey;
    return keys.join(QLatin1Char(','));
}

QString VersionResourceOf(const QString& name)
{
    return QStringLiteral(":/Vantrel/Themes/") + name + QStringLiteral("/version.info");
}

// The wait cursor of a reload, lifted when the reload is over whatever became of its steps.
class C_TWaitCursor
{
public:
    // Qt keeps override cursors on a stack, so m_set records whether this object pushed one and
    // the destructor pops no more than that.
    C_TWaitCursor()
    {
        // Only a widget application has cursors.
        if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~C_TWaitCursor()
    {
        if (m_set) QApplication::restoreOverrideCursor();
    }
    Q_DISABLE_COPY(C_TWaitCursor)

private:
    bool m_set = false;
};
}  // namespace

C_TThemesManager::~C_TThemesManager()
{
    TTRACE(QStringLiteral("C_TThemesManager::~C_TThemesManager"));
}

QString C_TThemesManager::ThemeFile(const QString& name)
{
    return ThemesFolder() + name + kThemeFileSuffix;
}

void C_TThemesManager::Init()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TThemesManager::Init"));
    m_themes.clear();
    const QStringList files = QDir(ThemesFolder()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // "Dark_THEME.dat" loses its 10-character suffix and is listed as "Dark"; other files in the
    // folder are skipped.
    for (const QString& file : files)
        if (file.endsWith(kThemeFileSuffix)) m_themes << file.chopped(kThemeFileSuffix.size());
    C_TMain* main = C_TMain::Get();
    SetCurrentTheme(main ? main->GetConfString(QStringLiteral("CurrentTheme")) : QString());
}

void C_TThemesManager::SetCurrentTheme(const QString& requested)
{
    TASSERT_GUI_THREAD();
    // "Default" gets no special treatment after this: it must be in m_themes like any other name.
    const QString name = requested.isEmpty() ? kDefaultTheme : requested;
    if (name == m_current) return;
    if (!m_themes.contains(name)) {
        TLOG_ERROR(QStringLiteral("C_TThemesManager::SetCurrentTheme() ") + name + QStringLiteral(" theme invalid"));
        return;
    }
    C_TMain* main = C_TMain::Get();
    if (!m_current.isEmpty()) {
        // The first selection at start is not a change the back end hears of.
        if (C_TNoluBE* backEnd = C_TNoluBE::Get()) backEnd->LogInfo(QStringLiteral("THEME"), name, true);
        // Must come before m_current changes, because the old bundle's path is built from it.
        UnregisterResourceFile(ThemeFile(m_current));
    }
    // Set before ApplyTheme, which takes the bundle to register from m_current.
    m_current = name;
    C_TPathManager::SetCurrentThemeName(name);
    if (main) main->SetConfString(QStringLiteral("CurrentTheme"), name, true);
    ApplyTheme();
}

bool C_TThemesManager::ApplyTheme()
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TThemesManager::ApplyTheme"));
    const bool registered = RegisterResourceFile(ThemeFile(m_current));
    C_TMain* main = C_TMain::Get();
    // In a table, or before the window exists, the theme shows at the next reload.
    if (!main || main->IsInTable() || !main->GetGUI()) return registered;

    // Lives until the function returns, so the cursor covers every reload step below.
    C_TWaitCursor cursor;
    // Events and the running package are stopped first, then resources and window are reloaded,
    // and the main package starts last, on the new theme.
    if (C_TEventManager* events = main->GetEventManager()) events->Reset();
    if (I_TPackageManager* packages = I_TPackageManager::Get()) packages->StopPackage();
    if (C_TCustoResMgr* custo = main->GetCustoManager()) custo->Reload();
    main->GetGUI()->ReloadTheme();
    main->Reset();
    main->LoadMainPackage();
    return registered;
}

// Leaves m_current and the stored setting alone, so a later ApplyTheme registers the same bundle
// again.
bool C_TThemesManager::UnloadTheme()
{
    TASSERT_GUI_THREAD();
    return UnregisterResourceFile(ThemeFile(m_current));
}

void C_TThemesManager::UpdateThemes(const QList<s_TCatalogPackage>& packages)
{
    TASSERT_GUI_THREAD();
    TTRACE(QStringLiteral("C_TThemesManager::UpdateThemes(%1)").arg(KeysText(packages)));
    for (const s_TCatalogPackage& package : packages) {
        const QString key = package.m_packageKey;
        if (!key.endsWith(kThemeSuffix)) continue;
        // The key comes from the back end and names a file: no folder part.
        if (!IsPlainBundleKey(key)) {
            TLOG_ERROR(QStringLiteral("C_TThemesManager::UpdateThemes() invalid theme key ") + key);
            continue;
        }
        const QString file = ThemesFolder() + key + QStringLiteral(".dat");
        // The key "Dark_THEME" gives the file "Dark_THEME.dat", the same path ThemeFile builds,
        // and the name "Dark" used in m_themes.
        const QString name = key.chopped(kThemeSuffix.size());
        const QString versionResource = VersionResourceOf(name);

        // The lowest version, for a theme that has no installed copy to read one from.
        QString version = QStringLiteral("0.0.0");
        ReadResourceVersion(file, versionResource, version);
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        if (!backEnd) return;
        QByteArray bytes;
        // A non-zero result or an empty answer means nothing to install, and the loop goes on with
        // the next package.
        if (backEnd->GetLastPackageVersion(key, version, bytes) != 0 || bytes.isEmpty()) continue;

        // Checked before it replaces anything: a damaged download leaves the installed theme.
        QDir().mkpath(ThemesFolder());
        bool releaseFailed = false;
        if (!ReplaceBundleFile(file, bytes, versionResource, &releaseFailed)) continue;
        if (releaseFailed) TLOG_ERROR(QStringLiteral("unregisterResource ") + key + QStringLiteral(".dat FAILED"));

        // An update of a listed theme adds no second entry and sends the window no message.
        if (!m_themes.contains(name)) {
            m_themes << name;
            if (C_TMain* main = C_TMain::Get()) main->SendToGUI(TGuiMessage::CORE_THEME_AVAILABLE, 0, name);
        }
        // The bundle on disk is new, so it is registered again even though the theme's name stays
        // the same.
        if (name == m_current) ApplyTheme();
    }
}
