// The controller's upgrades: the script-library, package and description bundles fetched from
// the back end, the application's own version check, the first online start and the two
// transfer progress messages.
#include "c_tmain.h"

#include "c_tclock.h"
#include "c_tdesktop.h"
#include "c_thttp.h"
#include "c_tloginmanager.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprompt.h"
#include "i_tadmingui.h"
#include "s_tcatalogpackage.h"
#include "s_tguidownloadprogress.h"
#include "tbundleutils.h"
#include "c_tcalltrace.h"
#include "tdeployment.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
struct S_TUpgradeConfig
{
    // The back end's key of the script-library bundle.
    const char* m_custoKey = "Qellan_CUSTO";
    // The application's own key for the upgrade check, and the protocol it speaks.
    const char* m_applicationKey = "Qellan_Gorvane_WIN";
    const char* m_protocolVersion = TVersion::kProtocol;
    // Lets the file system settle between emptying a description folder and filling it.
    int m_descriptionPauseMs = 100;
};
constexpr S_TUpgradeConfig kUpgrade;

const QString kCustoVersionResource = QStringLiteral(":/Vantrel/Main/version.info");

QString UserFolder()
{
    C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetUserDataFolder() : QString();
}

QString PackageVersionResource(const QString& key)
{
    return QStringLiteral(":/QRCPackage/") + key + QStringLiteral("/version.info");
}

// a > b, major first, then minor, then build.
bool IsNewer(const QString& a, const QString& b)
{
    quint32 a1 = 0, a2 = 0, a3 = 0, b1 = 0, b2 = 0, b3 = 0;
    ParseVersion(a, a1, a2, a3);
    ParseVersion(b, b1, b2, b3);
    if (a1 != b1) return a1 > b1;
    if (a2 != b2) return a2 > b2;
    return a3 > b3;
}

// A bundle that stayed registered while its file was replaced is only read again by a new
// process: the user is told, then the window restarts the application.
void RestartAfterUpdate(I_TAdminGUI* gui)
{
    C_TPrompt::Get()->Information(
        QStringLiteral("Qellan"),
        QCoreApplication::translate("NoluCore", "L'application doit être redémarée après une mise à jour."));
    if (gui) gui->RestartApp();
}

// The ratio of a progress message: up to 6 significant digits, shortest form.
QString RatioText(double ratio)
{
    return QString::number(ratio, 'g', 6);
}
}  // namespace

bool C_TMain::UpdateCustoPackage()
{
    TTRACE(QStringLiteral("C_TMain::UpdateCustoPackage"));
    const QString file = UserFolder() + QStringLiteral("nlolk.dat");
    QString version = QStringLiteral("0.0.0");
    ReadResourceVersion(file, kCustoVersionResource, version);

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    QByteArray bytes;
    if (!backEnd || backEnd->GetLastPackageVersion(QLatin1String(kUpgrade.m_custoKey), version, bytes) != 0
        || bytes.isEmpty())
        return false;
    // A release that fails here is of no consequence: the new file is read after the swap.
    if (!ReplaceBundleFile(file, bytes, kCustoVersionResource)) return false;

    C_TLoginManager* login = C_TLoginManager::GetInstance();
    if (login && login->IsLoggedIn()) {
        // The scripts and the window hear the sign-in again, now with the new libraries.
        login->LoginResult(true);
        SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::TABLE, QString());
    }
    return true;
}

bool C_TMain::UpdatePackage(const QString& key, bool* updated)
{
    TTRACE(QStringLiteral("C_TMain::UpdatePackage(%1)").arg(key));
    // The key names a file of "Packages/": one that leaves the folder is never joined in. (An
    // empty key asks the back end nothing, below.)
    if (!IsPlainBundleKey(key)) {
        TLOG_ERROR(QStringLiteral("C_TMain::UpdatePackage() refused package key ") + key);
        return false;
    }
    const QString folder = UserFolder() + QStringLiteral("Packages/");
    const QString file = folder + key + QStringLiteral(".dat");
    const QString resource = PackageVersionResource(key);
    QString version = QStringLiteral("0.0.0");
    ReadResourceVersion(file, resource, version);

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    QByteArray bytes;
    if (!backEnd || backEnd->GetLastPackageVersion(key, version, bytes) != 0 || bytes.isEmpty()) return true;

    CreatePath(folder);
    bool releaseFailed = false;
    if (!ReplaceBundleFile(file, bytes, resource, &releaseFailed)) return false;
    if (releaseFailed) TLOG_WARNING(QStringLiteral("QResource::unregisterResource ") + key + QStringLiteral(" FAILED"));
    if (updated) *updated = true;
    if (releaseFailed) RestartAfterUpdate(m_gui);
    return true;
}

void C_TMain::TestUpgradePackagesDesc(const QList<s_TCatalogPackage>& packages)
{
    TTRACE(QStringLiteral("C_TMain::TestUpgradePackagesDesc(%1)").arg(packages.size()));
    const QString packagesFolder = UserFolder() + QStringLiteral("Packages/");
    const QString cacheFolder = UserFolder() + QStringLiteral("cache/");
    const QString download = cacheFolder + QStringLiteral("tmpdesc.dat");
    C_TPathManager* paths = C_TPathManager::GetInstance();
    bool restart = false;

    for (const s_TCatalogPackage& package : packages) {
        const QString& key = package.m_packageKey;
        const QString& url = package.m_descriptionResourceUrl;
        if (key.endsWith(QLatin1String("_THEME")) || package.m_descPackageVersion.isEmpty() || url.isEmpty()) continue;
        // The key names a bundle file and a folder that is emptied: one that leaves its folder,
        // or none at all, is skipped.
        if (key.isEmpty() || !IsPlainBundleKey(key)) {
            TLOG_ERROR(QStringLiteral("C_TMain::TestUpgradePackagesDesc() refused package key ") + key);
            continue;
        }
        const QString file = packagesFolder + key + QStringLiteral("_DESC.dat");
        const QString resource = PackageVersionResource(key + QStringLiteral("_DESC"));
        QString installed = QStringLiteral("0.0.0");
        ReadResourceVersion(file, resource, installed);
        if (!IsNewer(package.m_descPackageVersion, installed)) continue;

        // A copy left by an earlier download must not pass for this one (an unplugged download
        // answers success without writing anything).
        CreatePath(cacheFolder);
        QFile::remove(download);
        C_THttp http;
        const int result = http.DownloadFile(url, download, true, GetUpgradeLimits().m_downloadTimeoutMs);
        CreatePath(packagesFolder);
        bool releaseFailed = false;
        if (result != 0 || !QFileInfo::exists(download) || !CopyBundleFile(download, file, resource, &releaseFailed)) {
            TLOG_ERROR(QStringLiteral("C_TMain::TestUpgradePackagesDesc() fail to download ") + url);
            continue;
        }
        if (releaseFailed) {
            TLOG_ERROR(QStringLiteral("unregisterResource ") + key + QStringLiteral("_DESC.dat FAILED"));
            restart = true;
        }

        // Where the "Main" package's scripts read the description's pictures and texts.
        if (!paths) continue;
        const QString descFolder = paths->GetMainPackageFolder() + QStringLiteral("DESC/") + key + QLatin1Char('/');
        const QString tree = QStringLiteral(":/QRCPackage/") + key + QStringLiteral("_DESC/");
        for (int attempt = 0; attempt < 2; ++attempt) {
            DeleteDirectory(descFolder, true);
            C_TClock::SleepMs(kUpgrade.m_descriptionPauseMs);
            if (CopyFilteredDirectory(tree, descFolder, QString())) break;
        }
    }
    if (restart) RestartAfterUpdate(m_gui);
}

bool C_TMain::TestUpgradeApplication()
{
    TTRACE(QStringLiteral("C_TMain::TestUpgradeApplication"));
    const bool noAutoUpdate = QFileInfo::exists(ProgramFolder() + QStringLiteral("noautoupdate"));
    const bool networkGood = m_networkManager && m_networkManager->HasFullAccess();
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const int code = backEnd ? backEnd->CheckPackageUpgrade(QLatin1String(kUpgrade.m_applicationKey),
                                                            QLatin1String(TVersion::kText),
                                                            QLatin1String(kUpgrade.m_protocolVersion))
                             : 666;
    if (code != 0) {
        if (networkGood) m_upgradeChecked = true;
        return false;
    }
    m_upgradeChecked = true;

    if (backEnd->IsUpgradeBanned()) {
        const QString url = backEnd->GetBannedUrl();
        backEnd->LogInfo(QStringLiteral("UPGRADE_BANNED, exit and open url=") + url, QStringLiteral("OK"), false);
        if (!url.isEmpty()) C_TDesktop::Get()->OpenUrl(QUrl(url));
        Exit();
        return false;
    }
    if (!backEnd->IsUpgradeOutdated()) return false;

    ShowMainWindow();
    if (noAutoUpdate) {
        SendToGUI(TGuiMessage::CORE_UPGRADE_REQUIRED, 0, QString::fromLatin1(TDeployment::kPortableDownloadUrl));
        m_upgradeStopping = true;
        return true;
    }

    const QString url = backEnd->GetUpgradeUrl();
    backEnd->LogInfo(QStringLiteral("UPGRADE_BEGIN"), url, false);
    bool result = false;
    // Only where an installer can run at all is one downloaded and started; elsewhere the
    // upgrade fails and the application goes on with this version.
    if (url.endsWith(QLatin1String(".exe")) && C_TDesktop::Get()->CanRunUpgradeInstaller()) {
        const QString triesKey = QStringLiteral("UpdateTry") + QLatin1String(TVersion::kText);
        bool isNumber = false;
        int tries = GetConfString(triesKey).toInt(&isNumber);
        if (!isNumber) tries = 0;
        backEnd->LogInfo(QStringLiteral("UPGRADE_TRY"), QString::number(tries), false);
        SetConfString(triesKey, QString::number(tries + 1), true);
        SetDownloadProgress(0, tries + 1);

        const QString cacheFolder = UserFolder() + QStringLiteral("cache/");
        const QString installer = cacheFolder + QStringLiteral("upgrade_setup.exe");
        CreatePath(cacheFolder);
        C_THttp http;
        if (http.DownloadFile(url, installer, true, GetUpgradeLimits().m_downloadTimeoutMs) == 0) {
            backEnd->LogInfo(QStringLiteral("UPGRADE_END"), QStringLiteral("OK"), false);
            SetConfString(QStringLiteral("PreserveLastParam"), QStringLiteral("true"), true);
            QString programFolder = QDir(ProgramFolder()).canonicalPath();
            programFolder.replace(QLatin1Char('/'), QLatin1Char('\\'));
            const QStringList arguments{QStringLiteral("/silent"), QStringLiteral("/CustomPath"), programFolder};
            if (C_TDesktop::Get()->StartDetached(installer, arguments)) {
                Exit();
                result = true;
            }
        }
    }
    if (!result) backEnd->LogInfo(QStringLiteral("UPGRADE_END"), QStringLiteral("FAIL"), false);
    if (result) m_upgradeStopping = true;
    return result;
}

void C_TMain::StartOnline()
{
    TTRACE(QStringLiteral("C_TMain::StartOnline"));
    // The application is on its way out (an installer started, or the user was told to
    // install the new version): every further step would report and ask again and stack
    // another message 47 behind the window's box.
    if (m_upgradeStopping) return;

    C_TNoluBE* backEnd = C_TNoluBE::Get();
    if (backEnd) {
        backEnd->LogInfo(QStringLiteral("VERSION"), QStringLiteral("Qellan") + QLatin1String(TVersion::kText), false);
        backEnd->LogInfo(QStringLiteral("OS"), GetOSName().replace(QLatin1Char(' '), QLatin1Char('_')), true);
        backEnd->LogInfo(QStringLiteral("DEALER"), QStringLiteral("Gorvane"), true);
        backEnd->LogInfo(QStringLiteral("RENDERER"), QStringLiteral("Soft"), true);
        backEnd->LogInfo(QStringLiteral("USER"), (m_crashDumpSetting ? QStringLiteral("Admin ") : QStringLiteral("Not admin "))
                                                     + (m_deviceBoxMode ? QStringLiteral("box") : QStringLiteral("not box")),
                         true);
    }
    if (TestUpgradeApplication()) return;

    if (C_TLoginManager* login = C_TLoginManager::GetInstance()) login->AutoLogin();
    if (backEnd) {
        backEnd->LogInfo(QStringLiteral("DEVICEID"), GetConfString(QStringLiteral("DeviceUID")), false);
        if (HasConf(QStringLiteral("Touch_Enabled")))
            backEnd->LogInfo(QStringLiteral("TOUCH_ENABLED"), GetConfString(QStringLiteral("Touch_Enabled")), true);
    }
    m_onlineStarted = m_upgradeChecked && m_networkManager && m_networkManager->HasFullAccess();
    SendToGUI(TGuiMessage::CORE_STARTED, 1, QString());
}

void C_TMain::SetDownloadProgress(double ratio, int count)
{
    SendToGUI(TGuiMessage::CORE_DOWNLOAD_PROGRESS, 1, S_TGuiDownloadProgress(count, ratio).ToText());
}

void C_TMain::SetUploadProgress(bool shown, double ratio)
{
    SendToGUI(TGuiMessage::CORE_UPLOAD_PROGRESS, shown ? 1 : 0, RatioText(ratio));
}
