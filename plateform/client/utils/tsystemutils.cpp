/*
 * Gathers the client's small system services: machine information, running programs, calendar
 * links, clipboard, text formatting, random seeds and resource bundles. Many functions are short
 * forwards to a helper class; the ones with logic of their own are RunProcess, the calendar link
 * builder and the bundle registration. Registration keeps two tables by path, one telling whether
 * the bundle is mapped and one telling which file was mapped, and ReadResourceVersion compares
 * them with the disk before it trusts a mapping. The CPU sample and these tables are plain globals
 * without a lock, so their functions must stay on one thread.
 */
#include "tsystemutils.h"

#include "c_tfilestore.h"
#include "c_tclock.h"
#include "c_tdesktop.h"
#include "c_thelperlibrary.h"
#include "c_tprocinfo.h"
#include "tbundleutils.h"
#include "tfileutils.h"
#include "tlog.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QHostInfo>
#include <QIODevice>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QResource>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// GUI thread only: the CPU sample and the bundle map take no lock.
quint64 g_lastIdle = 0;
// Both samples start at zero, so the first GetCPUUsage call measures from the start of the
// counters themselves.
quint64 g_lastTotal = 0;
// False stands for a file that was refused or released; lookups treat it like a path that was
// never seen, so registering can be tried again.
QMap<QString, bool> g_registeredBundles;

// Which file a registration maps. Here a registered file can be replaced (Windows keeps it
// open and refuses), and the resource system would go on serving the old contents.
struct S_TRegisteredBundleStamp
{
    // Device and inode reveal another file moved onto the path; size and time reveal a rewrite in
    // place. The size of -1 marks a file that could not be examined, so it differs from the stamp
    // of an existing one.
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    bool operator==(const S_TRegisteredBundleStamp&) const = default;
};
// An entry may outlive its registration. It is consulted only while g_registeredBundles holds true
// for the path, and the next successful registration overwrites it.
QHash<QString, S_TRegisteredBundleStamp> g_registeredBundleStamps;

S_TRegisteredBundleStamp RegisteredBundleStampOf(const QString& path)
{
    S_TRegisteredBundleStamp stamp;
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.modifiedNs = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
    return stamp;
}

// Holds the overrides only, keyed by lower-case service name; the built-in addresses stay in
// DefaultAgendaAddress.
QHash<QString, QString>& AgendaAddresses()
{
    static QHash<QString, QString> addresses;
    return addresses;
}

QString DefaultAgendaAddress(const QString& service)
{
    if (service == QLatin1String("google")) return QStringLiteral("https://calendar.google.com");
    if (service == QLatin1String("outlook")) return QStringLiteral("https://outlook.live.com");
    if (service == QLatin1String("yahoo")) return QStringLiteral("https://calendar.yahoo.com");
    return QString();
}

QString PercentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString AgendaTime(const QDateTime& time)
{
    // The seconds are a literal "00", so they are dropped and not rounded: 09:05:42 UTC ends in
    // "T090500Z".
    return time.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmm'00Z'"));
}

QString MiB(quint64 bytes)
{
    // 1572864 bytes give "1.500".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 3);
}
}

int GetWindowDPIScale(quintptr nativeWindow)
{
    return C_THelperLibrary::GetWindowDPIScale(nativeWindow);
}

int GetPointerInfos(void* nativeMessage, quint32* messageCode, quint32* pointerType, quint32* penFlags,
                    qint32* x, qint32* y)
{
    return C_THelperLibrary::GetPointerInfos(nativeMessage, messageCode, pointerType, penFlags, x, y);
}

void FreeHelperLibrary()
{
    C_THelperLibrary::FreeHelperLibrary();
}

QString GetCPUName()
{
    QString name;
    if (!C_TProcInfo::ReadCPUName(name)) return QStringLiteral("unknown CPU");
    return name;
}

// Usage since the previous call, in percent: with 400 units elapsed of which 300 idle, 100 - 75
// gives 25. Returns -1 when the times cannot be read, and then keeps the old sample.
int GetCPUUsage()
{
    quint64 idle = 0;
    quint64 total = 0;
    if (!C_TProcInfo::ReadCPUTimes(idle, total)) return -1;
    // A counter that went backwards counts as no time elapsed; the unsigned subtraction would
    // otherwise wrap to a huge number.
    const quint64 idleElapsed = idle >= g_lastIdle ? idle - g_lastIdle : 0;
    const quint64 totalElapsed = total >= g_lastTotal ? total - g_lastTotal : 0;
    g_lastIdle = idle;
    g_lastTotal = total;
    // Two calls too close together see no time pass; this also keeps the division below from
    // dividing by zero.
    if (totalElapsed == 0) return 100;
    // The smaller of the two keeps the idle share at 100 or less, so the result stays between 0
    // and 100.
    return 100 - int(qMin(idleElapsed, totalElapsed) * 100 / totalElapsed);
}

QString GetMemoryInfo()
{
    quint64 total = 0;
    quint64 available = 0;
    // Both are cleared, since a failed read may have filled just one of them.
    if (!C_TProcInfo::ReadMemory(total, available)) total = available = 0;
    return QStringLiteral("Total Memory : ") + MiB(total) + QStringLiteral("Mo  Free Memory : ") + MiB(available)
           + QStringLiteral("Mo");
}

QString GetOSName()
{
    return QSysInfo::prettyProductName().replace(QLatin1Char(' '), QLatin1Char('_'));
}

int RunProcess(const QString& program, const QStringList& arguments, const QString& outputFile,
               int startTimeoutMs, int finishTimeoutMs)
{
    // The empty function selects the single uninterrupted wait in the overload below.
    return RunProcess(program, arguments, outputFile, std::function<bool()>(), startTimeoutMs, finishTimeoutMs);
}

namespace {
// The program and whatever it starts, in a process group of their own, so that a run stopped
// or timed out takes its children with it (LibreOffice's launcher runs the office as a child).
class C_TGroupedProcess : public QProcess
{
protected:
    // Runs in the child between fork and exec, where only async-signal-safe calls are allowed. It
    // makes the child leader of a group whose id is its own process id, the id that the stop step
    // signals.
    void setupChildProcess() override { ::setpgid(0, 0); }
};
}  // namespace

// Blocks until the program ends, is stopped or runs out of time. Returns the program's exit code,
// or one of the kRunProcess codes when there is none to give.
int RunProcess(const QString& program, const QStringList& arguments, const QString& outputFile,
               const std::function<bool()>& stopRequested, int startTimeoutMs, int finishTimeoutMs)
{
    C_TGroupedProcess process;
    // Nothing is fed to it, and what it writes elsewhere is not kept.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(outputFile.isEmpty() ? QProcess::nullDevice() : outputFile, QIODevice::Truncate);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);

    auto stop = [&process] {
        // The negative id addresses the whole group. This comes before the wait, after which the
        // process id is no longer available.
        if (process.processId() > 0) ::kill(-pid_t(process.processId()), SIGKILL);
        // Reaches the program itself even if its group could not be signalled; the wait then lets
        // Qt collect the ended process.
        process.kill();
        process.waitForFinished(5000);
    };
    if (!process.waitForStarted(startTimeoutMs)) {
        // Only a timeout can leave a child behind that has to be killed; with another error there
        // is nothing to stop.
        if (process.error() == QProcess::Timedout) {
            stop();
            return kRunProcessTimedOut;
        }
        return kRunProcessFailedToStart;
    }
    // Waiting in slices lets stopRequested be asked again at least about every kRunProcessSliceMs,
    // even when the program itself stays silent.
    if (stopRequested) {
        QDeadlineTimer deadline(finishTimeoutMs);
        while (process.state() != QProcess::NotRunning) {
            if (stopRequested()) {
                stop();
                return kRunProcessStopped;
            }
            if (deadline.hasExpired()) {
                stop();
                return kRunProcessTimedOut;
            }
            const qint64 left = deadline.remainingTime();  // -1: no limit
            // The lower bound of 1 matters when the deadline passes between the test above and
            // this line and 0 ms remain; the next round then reports the timeout.
            process.waitForFinished(left < 0 ? kRunProcessSliceMs : int(qBound<qint64>(1, left, kRunProcessSliceMs)));
        }
    } else if (!process.waitForFinished(finishTimeoutMs) && process.state() != QProcess::NotRunning) {
        // waitForFinished also returns false for a program that had already ended, so the state is
        // what tells a real timeout apart.
        stop();
        return kRunProcessTimedOut;
    }
    // The exit code means something only after a normal exit, so a crash is sorted out first.
    if (process.exitStatus() == QProcess::CrashExit) return kRunProcessCrashed;
    return process.exitCode();
}

bool StartDetached(const QString& program, const QStringList& arguments)
{
    return C_TDesktop::Get()->StartDetached(program, arguments);
}

bool StartDetached(const QString& program, const QString& argument)
{
    return StartDetached(program, QStringList{argument});
}

bool OpenUrl(const QString& url)
{
    if (url.isEmpty()) return false;
    return C_TDesktop::Get()->OpenUrl(QUrl(url));
}

// An address set for the service wins over the built-in one; an unknown service without either
// gives an empty string.
QString GetAgendaServiceAddress(const QString& service)
{
    const QString name = service.toLower();
    const QString address = AgendaAddresses().value(name);
    return address.isEmpty() ? DefaultAgendaAddress(name) : address;
}

void SetAgendaServiceAddress(const QString& service, const QString& address)
{
    const QString name = service.toLower();
    // An empty address removes the override, which brings the built-in address back.
    if (address.isEmpty())
        AgendaAddresses().remove(name);
    else
        AgendaAddresses().insert(name, address);
}

// Builds the link that opens a prefilled event in the service's web calendar. The result is empty
// for a service without an address, and also for one that has an address set but no link format
// below.
QString MakeAgendaUrl(const QString& service, const QString& title, const QString& location,
                      const QString& description, const QDateTime& start, const QDateTime& end)
{
    const QString name = service.toLower();
    const QString address = GetAgendaServiceAddress(name);
    if (address.isEmpty()) return QString();
    const QString startText = AgendaTime(start);
    const QString endText = AgendaTime(end);
    const QString titleText = PercentEncoded(title);
    const QString locationText = PercentEncoded(location);
    const QString descriptionText = PercentEncoded(description);

    // The encoded texts hold "%" escapes, so every placeholder is filled in one pass.
    if (name == QLatin1String("google"))
        return address + QStringLiteral("/calendar/r/eventedit?text=%1&dates=%2/%3&details=%4&location=%5&pli=1")
                             .arg(titleText, startText, endText, descriptionText, locationText);
    if (name == QLatin1String("outlook"))
        return address
               + QStringLiteral("/owa/?path=/calendar/action/compose&rru=addevent&startdt=%1&enddt=%2&subject=%3&location=%4&body=%5")
                     .arg(startText, endText, titleText, locationText, descriptionText);
    if (name == QLatin1String("yahoo")) {
        // An end before the start counts as no time at all.
        const qint64 minutes = qMax<qint64>(0, start.secsTo(end)) / 60;
        // Hours and minutes, two digits each: 90 minutes give "0130". Seconds beyond the last full
        // minute were already cut by the division.
        const QString duration = QStringLiteral("%1%2").arg(minutes / 60, 2, 10, QLatin1Char('0'))
                                                      .arg(minutes % 60, 2, 10, QLatin1Char('0'));
        return address + QStringLiteral("/?v=60&view=d&type=20&title=%1&st=%2&dur=%3&desc=%4&in_loc=%5")
                             .arg(titleText, startText, duration, descriptionText, locationText);
    }
    return QString();
}

bool CreateAgenda(const QString& service, const QString& title, const QString& location,
                  const QString& description, const QDateTime& start, const QDateTime& end)
{
    const QString url = MakeAgendaUrl(service, title, location, description, start, end);
    if (url.isEmpty()) return false;
    return OpenUrl(url);
}

void SetClipboardText(const QString& text)
{
    // The clipboard belongs to the GUI application object. With a console application, or none at
    // all, the cast gives null and the call does nothing.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::clipboard()->setText(text);
}

void SetClipboardPixmap(const QPixmap& pixmap)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    QGuiApplication::clipboard()->setPixmap(pixmap);
}

QString Base64Encode(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// "2.14.7" gives 2, 14 and 7, and "2.14" leaves build at 0. Text without a dot leaves all three at
// 0, as does a part that is not a number for its own field.
void ParseVersion(const QString& text, quint32& major, quint32& minor, quint32& build)
{
    major = minor = build = 0;
    QString clean = text;
    clean.remove(QLatin1Char('\r'));
    clean.remove(QLatin1Char('\n'));
    const QStringList parts = clean.split(QLatin1Char('.'));
    if (parts.size() < 2) return;
    major = parts.at(0).toUInt();
    minor = parts.at(1).toUInt();
    if (parts.size() > 2) build = parts.at(2).toUInt();
}

// The value is taken as bits, or as bytes that are first turned into bits. The text ends in a
// space and the prefix, ready for a unit: 1500000 bits give "1.5 M".
QString FormatUnits(float value, bool bits)
{
    const double v = bits ? double(value) : double(value) * 8.0;
    // The limits sit just below each power of ten because three digits are kept: 999600 would
    // round to 1000 K and be shown as "1e+03", but passes the M limit and gives "1 M".
    if (v > 9.99e14) return QString::number(v / 1e15, 'g', 3) + QStringLiteral(" P");
    if (v > 9.99e11) return QString::number(v / 1e12, 'g', 3) + QStringLiteral(" T");
    if (v > 9.99e8) return QString::number(v / 1e9, 'g', 3) + QStringLiteral(" G");
    if (v > 999000.0) return QString::number(v / 1e6, 'g', 3) + QStringLiteral(" M");
    if (v > 999.0) return QString::number(v / 1e3, 'g', 3) + QStringLiteral(" K");
    return QString::number(v, 'g', 6) + QStringLiteral(" ");
}

QString IPv4ToString(quint32 address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// Four numeric parts are parsed directly, without a lookup, and give a null address when a part is
// out of range. Other names go through the system's resolver, which blocks the caller until it
// answers.
QHostAddress ResolveHostAddress(const QString& host)
{
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() == 4) {
        bool allIntegers = true;
        for (const QString& part : parts) {
            bool ok = false;
            part.toInt(&ok);
            allIntegers = allIntegers && ok;
        }
        if (allIntegers) return QHostAddress(host);
    }
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    if (!addresses.isEmpty()) return addresses.first();
    // Nothing was found: the text may still be a literal address in another notation, otherwise
    // the result is a null address.
    return QHostAddress(host);
}

QString CreateUUID()
{
    // Id128 gives 32 hexadecimal digits without braces or dashes.
    return QUuid::createUuid().toString(QUuid::Id128);
}

// Mixes seconds and milliseconds in 32-bit arithmetic that wraps by design. For 1002 ms, t is 1
// and m is 2: (7 ^ 49152) + 16777216 gives 16826375.
quint32 MakeRandomSeed(qint64 wallMs)
{
    const quint32 t = quint32(wallMs / 1000);
    const quint32 m = quint32(wallMs % 1000);
    return ((t + m * m + m) ^ ((m + m * m) * 8192u)) + m * 8388608u;
}

void SeedRandom()
{
    // Both generators start from the same seed. Qt keeps the state of qrand() per thread, so
    // qsrand() reaches the calling thread only.
    const quint32 seed = MakeRandomSeed(C_TClock::WallMs());
    // qrand() serves the program's code, rand() the scripts' math.random.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(seed);
    QT_WARNING_POP
    std::srand(seed);
}

qint64 GetClockMs()
{
    return C_TClock::WallMs();
}

void WriteLineEnd(QIODevice* device)
{
    if (device) device->write("\r\n", 2);
}

void ZeroBuffer(void* buffer, int length)
{
    // A negative length would become an enormous size_t in the cast, hence the test before it.
    if (buffer && length > 0) std::memset(buffer, 0, size_t(length));
}

// Maps the bundle's resources under "/" + the file's base name. Calling it again for a mapped path
// does nothing and returns true, without looking at the file on disk.
bool RegisterResourceFile(const QString& path)
{
    if (g_registeredBundles.value(path, false)) return true;
    // The resource system trusts the offsets of a mapped file: a cut or foreign file would
    // be read past its end.
    if (!IsWellFormedBundle(path)) {
        // A missing file is refused without a log line; only a file that exists but is malformed
        // is reported.
        if (QFileInfo::exists(path)) TLOG_ERROR(QStringLiteral("RegisterResourceFile() > not a resource bundle: ") + path);
        g_registeredBundles.insert(path, false);
        return false;
    }
    const bool registered = QResource::registerResource(path, QLatin1Char('/') + GetFileBaseName(path));
    g_registeredBundles.insert(path, registered);
    // The stamp records the file as it was mapped, for ReadResourceVersion to compare later.
    if (registered) g_registeredBundleStamps.insert(path, RegisteredBundleStampOf(path));
    return registered;
}

bool UnregisterResourceFile(const QString& path)
{
    if (!g_registeredBundles.value(path, false)) return true;
    // A release can fail, as it does for a file still held elsewhere on some systems.
    const QString root = QLatin1Char('/') + GetFileBaseName(path);
    // The root has to be the same one that RegisterResourceFile used, or the mapping is not found.
    const bool released = C_TFileStore::Get()->ReleaseBundle(path, root);
    // Cleared even when the release failed, so that the next RegisterResourceFile call tries again
    // and does not return early.
    g_registeredBundles.insert(path, false);
    return released;
}

bool IsResourceFileRegistered(const QString& path)
{
    return g_registeredBundles.value(path, false);
}

namespace {
// The resource's bytes as local 8-bit text, trimmed; false when there is no such resource.
bool ReadVersionResource(const QString& versionResource, QString& version)
{
    QResource resource(versionResource);
    if (!resource.isValid()) return false;
    QByteArray bytes;
    if (resource.compressionAlgorithm() == QResource::NoCompression) {
        // The size is passed because resource data carries no terminating zero. The bytes are
        // copied out of the mapping, so they remain valid if the bundle is released.
        bytes = QByteArray(reinterpret_cast<const char*>(resource.data()), int(resource.size()));
    } else {
        // Version files are stored uncompressed; a bundle packed otherwise (zlib or zstd)
        // still reads, through the file interface, which inflates both.
        QFile file(versionResource);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    version = QString::fromLocal8Bit(bytes).trimmed();
    return true;
}
}  // namespace

// Registers the bundle if needed and leaves it registered afterwards. The version is read through
// the resource path, so it is found only if that path lies under a mapped root.
bool ReadResourceVersion(const QString& bundleFile, const QString& versionResource, QString& version)
{
    // A registration of a file replaced since would answer with the old file's version (or
    // read a mapping cut short): the file now there is registered instead.
    if (g_registeredBundles.value(bundleFile, false) &&
        !(g_registeredBundleStamps.value(bundleFile) == RegisteredBundleStampOf(bundleFile)))
        UnregisterResourceFile(bundleFile);
    const bool registered = RegisterResourceFile(bundleFile);
    if (ReadVersionResource(versionResource, version)) return true;
    // Without a registration there is nothing to renew, so the second attempt is skipped.
    if (!registered) return false;
    // Marked registered but not found, as after the file was replaced while registered.
    UnregisterResourceFile(bundleFile);
    RegisterResourceFile(bundleFile);
    return ReadVersionResource(versionResource, version);
}

// Each entry is joined to the program folder and tidied: for "/opt/app", "./" gives "/opt/app"
// itself and "./PlugIns/platforms" gives "/opt/app/PlugIns/platforms". The folders are not checked
// for existence.
QStringList GetProgramLibraryPaths(const QString& programFolder)
{
    // Relative to the current directory, a "PlugIns" folder wherever the program is started
    // from would load as Qt plug-ins.
    static const char* const kRelative[] = {"./", "PlugIns", "PlugIns/platforms", "./PlugIns", "./PlugIns/platforms"};
    QStringList paths;
    for (const char* path : kRelative) paths << QDir::cleanPath(programFolder + QLatin1Char('/') + QLatin1String(path));
    return paths;
}
