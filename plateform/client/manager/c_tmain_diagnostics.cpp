// The controller's diagnostics and device settings: the log upload, the crash check and its
// upload, the crash-dump and device-credential keys read at start, and the interface size.
#include "c_tmain.h"

#include "c_tarchiver.h"
#include "c_tcalltrace.h"
#include "c_tclock.h"
#include "c_tcrashwriter.h"
#include "c_tdesktop.h"
#include "c_tlogfile.h"
#include "c_tnetworkmanager.h"
#include "c_tnolube.h"
#include "c_tpathmanager.h"
#include "c_tregistry.h"
#include "i_tadmingui.h"
#include "tboxpassword.h"
#include "tconfoptions.h"
#include "tdatetimeutils.h"
#include "tfileutils.h"
#include "tguimessagecodes.h"
#include "tguiscale.h"
#include "tlog.h"
#include "tsystemutils.h"
#include "tversion.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace {
// Registry keys, in their Windows form (C_TRegistry maps them to settings groups).
const QString kCrashDumpKey =
    QStringLiteral("SOFTWARE\\Microsoft\\Windows\\Windows Error Reporting\\LocalDumps\\Qellan.exe");
const QString kDeviceBoxKey = QStringLiteral("SOFTWARE\\Qellan\\box");
// Written as the DumpType value beside DumpFolder when InitAdmin creates the key.
constexpr int kMiniDumpType = 1;
// Milliseconds TestCrash waits between its first and second attempt to remove the crash archive.
constexpr int kArchiveRetryMs = 250;

QString DiagBool(bool value)
{
    return C_TCallTrace::Bool(value);
}

// Callers append names such as "Log/" directly, so the returned folder has to end with a
// separator. Without a path manager the result is empty, which TestCrash takes as nothing to
// check.
QString DiagUserFolder()
{
    const C_TPathManager* paths = C_TPathManager::GetInstance();
    return paths ? paths->GetUserDataFolder() : QString();
}

// The creation time the file system keeps, else the last change.
QDateTime DiagCreationTime(const QFileInfo& file)
{
    const QDateTime birth = file.birthTime();
    return birth.isValid() ? birth : file.lastModified();
}
}  // namespace

// ---- log upload ---------------------------------------------------------------------------

void C_TMain::SendLog(const QString& comment, bool automatic)
{
    TTRACE(QStringLiteral("C_TMain::SendLog(%1,%2)").arg(comment, DiagBool(automatic)));
    if (!m_networkManager || !m_networkManager->HasFullAccess()) return;
    // A developer testing a package of their own produces logs nobody needs.
    if (automatic && GetConfOption(TConfOption::DEV_MODE) != 0 && GetConfOption(TConfOption::PACKAGE_CUSTOM) != 0)
        return;
    C_TLogFile* log = C_TLogFile::GetInstance();
    // Forced flushing is on for a single line, which is therefore written under it before Pack is
    // called below.
    if (log) log->SetAlwaysFlush(true);
    TLOG1(QStringLiteral("Sending log..."));
    if (log) log->SetAlwaysFlush(false);

    const QString user = DiagUserFolder();
    const QString folder = user + QStringLiteral("Log/sendlog/");
    CreatePath(folder);
    const QDir sendlog(folder);
    // A manual send that fails leaves its archive here for the user, so it lasts until the next
    // SendLog that gets this far. Files with another ending stay.
    for (const QString& name : sendlog.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.endsWith(QLatin1String(".qzl"))) QFile::remove(folder + name);

    // The OS name and the e-mail address may hold separators ("Debian_GNU/Linux_12").
    C_TNoluBE* backEnd = C_TNoluBE::Get();
    const QString email = backEnd ? backEnd->GetEmail() : QString();
    const QString stamp = QDateTime::fromMSecsSinceEpoch(C_TClock::WallMs()).toString(QStringLiteral("yyyyMMdd-hhmmss"));
    const QString archive = QDir::toNativeSeparators(
        folder + stamp + QLatin1Char('-') + SanitizeFileName(GetOSName()) + QStringLiteral("-Qellan-") +
        QLatin1String(TVersion::kText) + (automatic ? QStringLiteral("-auto-") : QStringLiteral("-manual-")) +
        SanitizeFileName(email) + QStringLiteral(".txt.qzl"));
    // False both without a log file object and when Pack fails; the two cases are reported alike.
    const bool packed = log && log->Pack(archive, comment);
    TLOG1(QStringLiteral("Sending log - New Log"));

    // Any value but 0 counts as failure, so this start value makes a failed pack or an absent
    // back-end client end the same way as a refused upload.
    int result = 3;
    if (!packed)
        TLOG_ERROR(QStringLiteral("C_TMain::SendLog() > cannot write ") + archive);
    else if (backEnd)
        result = backEnd->UploadCrashReport(false, archive);

    // The upload is done and the local copy has no further use. The window hears of it when the
    // user asked for the send; an automatic one succeeds silently.
    if (result == 0) {
        QFile::remove(archive);
        if (!automatic) SendToGUI(TGuiMessage::CORE_LOG_REPORT, 1, QString());
        return;
    }
    // An automatic failure leaves no archive and shows nothing, since the user did not ask for the
    // send.
    if (automatic) {
        QFile::remove(archive);
        return;
    }
    // The user can still send the archive another way.
    SendToGUI(TGuiMessage::CORE_LOG_REPORT, 0, QString());
    if (I_TDesktop* desktop = C_TDesktop::Get()) desktop->OpenUrl(QUrl::fromLocalFile(folder));
}

// ---- crash check --------------------------------------------------------------------------

bool C_TMain::TestCrash(bool send, bool remove)
{
    // The result is false when the archive could not be built or uploaded, and the dump is then
    // kept so that a later call can try again. It is true when there is no dump, when the removal
    // was requested, when the user is being asked, and after a successful upload. If both
    // arguments are set, remove wins because it is tested first.
    TTRACE(QStringLiteral("C_TMain::TestCrash(%1,%2)").arg(DiagBool(send), DiagBool(remove)));
    const QString user = DiagUserFolder();
    // With an empty folder the paths below would be relative to the working directory, and the
    // loop would delete files from a "Crash" folder found there.
    if (user.isEmpty()) return true;
    // An archive that an earlier call could not delete was renamed to this; by now it may no
    // longer be in use.
    QFile::remove(user + QStringLiteral("delete_error.zip"));

    // Newest first; the first "Qellan…" file is the dump, every other file goes.
    QFileInfo dump;
    bool found = false;
    const QFileInfoList files =
        QDir(user + QStringLiteral("Crash/")).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Time);
    for (const QFileInfo& file : files) {
        // The flag makes older dumps fall into the other branch, so at most one survives. With
        // Qellan2, notes and Qellan1 listed from newest to oldest, Qellan2 is kept and the other
        // two are removed.
        if (!found && file.fileName().startsWith(QLatin1String("Qellan"))) {
            dump = file;
            found = true;
        } else {
            QFile::remove(file.filePath());
        }
    }
    if (!found) return true;
    const QString dumpPath = dump.filePath();

    if (remove) {
        TLOG1(QStringLiteral("C_TMain::TestCrash() deleting file ") + dumpPath);
        QFile::remove(dumpPath);
        return true;
    }
    // With the option off and send false, the dump stays in place and the answer comes back as a
    // second call: (true, false) uploads it, (false, true) deletes it. A true send skips the
    // question because the user has already agreed.
    if (!send && GetConfOption(TConfOption::AUTHORIZE_SENDCRASH) == 0) {
        // The window asks the user, who answers with GUI command 61.
        SendToGUI(TGuiMessage::CORE_CRASH_FOUND, 0, QString());
        return true;
    }

    TLOG1(QStringLiteral("C_TMain::TestCrash() find a crash ") + dumpPath);
    const QDateTime created = DiagCreationTime(dump);
    // The archive name carries the running version, which is misleading for a dump created before
    // the last upgrade; the "Before" prefix marks that case. A missing or unreadable upgrade time
    // leaves the prefix out.
    bool before = false;
    if (HasConf(QStringLiteral("LastUpgrade"))) {
        const QDateTime upgrade = ParseDateTimeText(GetConfString(QStringLiteral("LastUpgrade")));
        before = upgrade.isValid() && created < upgrade;
    }
    // The OS name and the login may hold separators.
    const QString archive = user + (before ? QStringLiteral("Before") : QString()) + QLatin1String(TVersion::kText) +
                            QLatin1Char('-') + SanitizeFileName(GetOSName()) + QLatin1Char('-') +
                            created.toString(QStringLiteral("yyyyMMdd-hhmmss")) + QStringLiteral("-Qellan-") +
                            SanitizeFileName(GetConfString(QStringLiteral("Login"))) + QStringLiteral(".zip");

    // The archive is written beside this folder and not inside it, so it is neither packed into
    // itself nor lost when the folder is emptied.
    const QString scratch = user + QStringLiteral("archive/");
    CreatePath(scratch);
    QFile::remove(archive);
    // QFile::copy does not overwrite, so a minidump.dmp left by an interrupted run would make the
    // copy below fail.
    DeleteDirectory(scratch, true);
    bool made = QFile::copy(dumpPath, scratch + QStringLiteral("minidump.dmp"));
    // Each step runs only if the one before it succeeded, so an archive lacking the dump or the
    // logs is not uploaded.
    made = made && CopyDirectory(user + QStringLiteral("Log/"), scratch + QStringLiteral("Log/"), false, true, true);
    made = made && C_TArchiver::Archive(scratch, archive);
    DeleteDirectory(scratch, true);
    if (!made) TLOG_ERROR(QStringLiteral("C_TMain::TestCrash() cannot build ") + archive);

    bool result = false;
    if (made) {
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        // The dump goes only once the upload has returned 0; until then it is the one source from
        // which the archive can be built again.
        if (backEnd && backEnd->UploadCrashReport(true, archive) == 0) {
            QFile::remove(dumpPath);
            result = true;
        }
    }

    // The archive is removed whether or not the upload worked, since the next call builds a new
    // one from the dump. If the second attempt fails too, the file takes the fixed name that the
    // next call deletes first.
    if (QFile::exists(archive) && !QFile::remove(archive)) {
        C_TClock::SleepMs(kArchiveRetryMs);
        if (!QFile::remove(archive)) {
            TLOG_ERROR(QStringLiteral("C_TMain::TestCrash() cannot remove ") + archive);
            QFile::rename(archive, user + QStringLiteral("delete_error.zip"));
        }
    }
    return result;
}

// ---- keys read at start -------------------------------------------------------------------

void C_TMain::InitAdmin()
{
    TTRACE(QStringLiteral("C_TMain::InitAdmin"));
    TLOG1(QStringLiteral("C_TMain::InitAdmin()"));
    // An existing key is kept as it is, including a DumpFolder that may differ from the one
    // written below.
    if (C_TRegistry::KeyExists(C_TRegistry::kLocalMachine, kCrashDumpKey)) {
        TLOG_SIGNIFICANT(QStringLiteral("C_TMain::InitConf() User is admin"));
        m_crashDumpSetting = true;
        return;
    }
    // Only a user who may write the machine's hive gets there.
    const QString folder = DiagUserFolder() + QStringLiteral("Crash");
    // The folder is the one TestCrash searches. If the write fails, m_crashDumpSetting is left
    // unchanged.
    if (C_TRegistry::WriteValues(C_TRegistry::kLocalMachine, kCrashDumpKey,
                                 {{QStringLiteral("DumpFolder"), folder}, {QStringLiteral("DumpType"), kMiniDumpType}}))
        m_crashDumpSetting = true;
}

// Has to run after InitAdmin, which sets the flag tested first. The folder is read back from the
// registry and not rebuilt from the user folder, because InitAdmin accepts a key that was already
// there.
bool C_TMain::InstallCrashWriter()
{
    if (!m_crashDumpSetting) return false;
    bool present = false;
    const QByteArray folder =
        C_TRegistry::ReadText(C_TRegistry::kLocalMachine, kCrashDumpKey, QStringLiteral("DumpFolder"), &present);
    if (!present || folder.isEmpty()) {
        TLOG_WARNING(QStringLiteral("C_TMain::InstallCrashWriter() > no DumpFolder: crashes are not written"));
        return false;
    }
    return C_TCrashWriter::Install(QString::fromUtf8(folder));
}

// Replaces the configured login and password with those stored for the device, so it has to run
// before they are used to sign in. If a credential is missing or the password cannot be recovered,
// the configuration and m_deviceBoxMode stay untouched.
void C_TMain::InitBox()
{
    TTRACE(QStringLiteral("C_TMain::InitBox"));
    TLOG1(QStringLiteral("C_TMain::InitBox()"));
    const QByteArray login = C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kDeviceBoxKey, QStringLiteral("login"));
    const QByteArray stored = C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kDeviceBoxKey, QStringLiteral("pwd"));
    const QByteArray serial = C_TRegistry::ReadText(C_TRegistry::kCurrentUser, kDeviceBoxKey, QStringLiteral("serial"));
    // The serial is not required: an empty one is stored like any other.
    if (!login.isEmpty() && !stored.isEmpty()) {
        TLOG1(QStringLiteral("C_TMain::InitBox() > found box credentials"));
        QByteArray password;
        if (!RecoverBoxPassword(stored, QByteArray(TDeployment::kDeviceKey), TDeployment::kDeviceRuns, password)) {
            TLOG_ERROR(QStringLiteral("C_TMain::InitBox() > no device key in the deployment settings: "
                                      "the device credentials are not used"));
        } else {
            m_deviceBoxMode = true;
            SetConfString(QStringLiteral("Login"), QString::fromUtf8(login));
            SetConfString(QStringLiteral("Pswd"), QString::fromUtf8(password));
            SetConfString(QStringLiteral("SerialBox"), QString::fromUtf8(serial), true);
        }
    }
    TLOG1(QStringLiteral("C_TMain::InitBox() > end"));
}

// ---- interface size -----------------------------------------------------------------------

void C_TMain::SetGuiScale(int scale)
{
    TTRACE(QStringLiteral("C_TMain::SetGuiScale(%1)").arg(scale));
    if (!m_gui) return;
    QWidget* parent = m_gui->GetParentWidget();
    // The screen showing the window is preferred, as its size may differ from the primary one.
    QScreen* screen = parent ? parent->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        TLOG_WARNING(QStringLiteral("C_TMain::SetGuiScale() > no screen"));
        return;
    }
    // Qt reports the area divided by its own factor; the file holds one for physical pixels.
    bool ok = false;
    double factor = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
    if (!ok || !std::isfinite(factor) || factor <= 0) factor = 1.0;
    const QRect area = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. With left 0, right 1535 and a factor of
    // 1.25, the width is 1536 * 1.25 = 1920 physical pixels.
    const int width = int(std::lround((area.right() - area.left() + 1) * factor));
    const int height = int(std::lround((area.bottom() - area.top() + 1) * factor));
    // The rectangle starts at 0,0 because the size is what matters here, not where the screen lies
    // on the desktop.
    const float scaled = ComputeGuiScale(quint32(scale), QRect(0, 0, width, height));
    TLOG1(QStringLiteral("C_TMain::SetGuiScale(%1) scaling uing by ").arg(scale) + GuiScaleText(scaled));
}
