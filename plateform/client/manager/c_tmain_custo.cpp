// The developer's customisation: the interface or one package extracted from the installed
// bundles into the developer folder, and built back into a bundle that is uploaded as the
// new version.
#include "c_tmain.h"

#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tloginmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tprompt.h"
#include "c_trccmaker.h"
#include "tbundleutils.h"
#include "tconfoptions.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiresultcodes.h"
#include "tlog.h"
#include "tsystemutils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {
// The result of a build that was declined, found nothing to build, or failed before the upload.
constexpr int kCustoNotBuilt = 666;

const QString kDevPathKey = QStringLiteral("CUSTOM_DEV_PATH");
const QString kCustomPackageKey = QStringLiteral("CurrentPackagECustom");

bool IsSignedIn()
{
    C_TLoginManager* login = C_TLoginManager::GetInstance();
    return login && login->IsLoggedIn();
}

// D + "Backups/" + key + "/" + the local minute + "/": two builds in one minute share it.
QString BackupFolder(const QString& devFolder, const QString& key)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toLocalTime();
    return devFolder + QStringLiteral("Backups/") + key + QLatin1Char('/') +
           now.toString(QStringLiteral("yyyy-MM-dd hh'h'mm")) + QLatin1Char('/');
}

// CopyFilteredDirectory joins with "/": the folder without its own final one.
QString WithoutFinalSlash(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.left(folder.size() - 1) : folder;
}
}  // namespace

void C_TMain::ExtractCusto(bool fromJoin)
{
    TTRACE(QStringLiteral("C_TMain::ExtractCusto(%1)").arg(C_TCallTrace::Bool(fromJoin)));
    TLOG1(QStringLiteral("C_TMain::ExtractCusto()"));
    if (GetConfOption(TConfOption::DEV_MODE) == 0) {
        TLOG1(QStringLiteral("C_TMain::LoadCusto() User not in dev mode"));
        return;
    }
    TLOG1(QStringLiteral("C_TMain::ExtractCusto() launch with user in dev mode"));

    const QString devFolder = GetConfString(kDevPathKey);
    // An empty folder would put the trees at the root of the file system.
    if (devFolder.isEmpty()) {
        TLOG_ERROR(QStringLiteral("C_TMain::ExtractCusto() no developer folder"));
        return;
    }

    // Files already in the folder are the developer's work: only missing ones are added.
    if (GetConfOption(TConfOption::THEME_CUSTOM) != 0)
        CopyFilteredDirectory(QStringLiteral(":/Vantrel"), WithoutFinalSlash(devFolder), QString());

    if (GetConfOption(TConfOption::PACKAGE_CUSTOM) == 0 || !IsSignedIn()) return;

    const QString key = GetConfString(kCustomPackageKey);
    bool updated = false;
    UpdatePackage(key, &updated);
    // The package being edited has been fetched: the window shows its scene.
    if (!fromJoin) SendToGUI(TGuiMessage::CORE_PANEL_MODE, TCentralPage::TABLE, QString());

    // The key names folders under the developer folder; an empty one would name the folder
    // of every package.
    if (key.isEmpty() || !IsPlainBundleKey(key)) {
        TLOG_ERROR(QStringLiteral("C_TMain::ExtractCusto() invalid package key ") + key);
        return;
    }

    const QString bundle = C_TPathManager::GetInstance()->GetUserDataFolder() + QStringLiteral("Packages/") + key +
                           QStringLiteral(".dat");
    RegisterResourceFile(bundle);
    const QString tree = QStringLiteral(":/QRCPackage/") + key;
    const QString packageFolder = devFolder + QStringLiteral("Packages/") + key;
    // The developer's folder is made once and never overwritten; its first state is kept aside.
    if (QFileInfo(tree).isDir() && !FileOrFolderExists(packageFolder)) {
        const QString backup = BackupFolder(devFolder, key);
        CreatePath(backup);
        CopyFilteredDirectory(tree, WithoutFinalSlash(backup), QString());
        CopyFilteredDirectory(tree, packageFolder, QString());
    }
    UnregisterResourceFile(bundle);
}

void C_TMain::BuildCusto()
{
    TTRACE(QStringLiteral("C_TMain::BuildCusto()"));
    SendToGUI(TGuiMessage::CORE_UPLOAD_PROGRESS, 1, QStringLiteral("0"));

    const QString devFolder = GetConfString(kDevPathKey);
    const bool packageCustom = GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0;
    const QString buildFolder = devFolder + (packageCustom ? QStringLiteral("Packages/") : QString());
    C_TRccMaker maker(buildFolder);
    int result = kCustoNotBuilt;
    bool attempted = false;
    QString name;
    C_TNoluBE* backEnd = C_TNoluBE::Get();

    if (GetConfOption(TConfOption::THEME_CUSTOM) != 0) {
        name = QStringLiteral("Nlolk");
        const bool yes = C_TPrompt::Get()->Question(
            QStringLiteral("Upload"),
            QCoreApplication::translate("NoluCore", "Mettre à jour le server avec votre version locale de l'interface ?"));
        if (yes) {
            attempted = true;
            const QString bundle = buildFolder + QStringLiteral("nlolk.dat");
            if (maker.CreateRccPackage(QStringLiteral("Main"), bundle)) {
                result = backEnd ? backEnd->UpdatePackageVersion(QStringLiteral("Qellan_CUSTO"), maker.GetVersion(), bundle)
                                 : kCustoNotBuilt;
            } else {
                TLOG_ERROR(QStringLiteral("C_TMain::BuildCusto() FAILED"));
            }
        }
    } else if (packageCustom) {
        name = GetConfString(kCustomPackageKey);
        const QString packageFolder = buildFolder + name;
        if (name.isEmpty() || !IsPlainBundleKey(name)) {
            // The key names the folder that is packed and the backup that is written; an
            // empty one would pack every package.
            TLOG_ERROR(QStringLiteral("C_TMain::BuildCusto() FAILED invalid package key ") + name);
        } else if (!QFileInfo(packageFolder).isDir()) {
            TLOG_ERROR(QStringLiteral("C_TMain::BuildCusto() FAILED path ") + packageFolder + QStringLiteral(" nout found"));
        } else {
            const bool yes = C_TPrompt::Get()->Question(
                QStringLiteral("Upload"),
                QCoreApplication::translate("NoluCore", "Mettre à jour le server avec votre version locale de %1 ?").arg(name));
            if (yes) {
                attempted = true;
                const QString bundle = packageFolder + QStringLiteral(".dat");
                if (maker.CreateRccPackage(name, bundle)) {
                    const QString backup = BackupFolder(devFolder, name);
                    CreatePath(backup);
                    CopyFilteredDirectory(packageFolder, WithoutFinalSlash(backup), QString());
                    result = backEnd ? backEnd->UpdatePackageVersion(name, maker.GetVersion(), bundle) : kCustoNotBuilt;
                } else {
                    TLOG_ERROR(QStringLiteral("C_TMain::BuildCusto() FAILED"));
                }
            }
        }
    }

    SendToGUI(TGuiMessage::CORE_UPLOAD_PROGRESS, 0, QStringLiteral("0"));
    SendToGUI(TGuiMessage::CORE_CUSTO_RESULT, result, maker.GetVersion());
    if (attempted && backEnd) {
        backEnd->LogInfo(QStringLiteral("UPDATE_PACKAGE"),
                         result == 0 ? name + QLatin1Char(' ') + maker.GetVersion() : name + QStringLiteral(" FAILED"), true);
    }
}
