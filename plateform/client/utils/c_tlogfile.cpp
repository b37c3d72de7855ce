#include "c_tlogfile.h"

#include "c_tclock.h"
#include "tinstancecounters.h"
#include "tlog.h"

#include <QDateTime>
#include <QDebug>
#include <QLocale>
#include <limits>
#include <mutex>
#include <zlib.h>

namespace {
// The limits of the throttles; files, marker lines and the back end depend on them.
constexpr int kLog1MaxChars = 2048;           // LOG1 messages are cut to this length
constexpr int kLog1FirstMark = 5000;          // per-site count of the first marker line
constexpr int kLog1StopMark = 10000;          // per-site count of the last marker line
constexpr qint64 kLog1PeriodMs = 3600000;     // per-site counters restart after this
constexpr qint64 kErrorQuietMs = 4000;        // a pause this long restores the full budget
constexpr qint64 kErrorSlowMs = 40;           // errors this far apart earn budget back
constexpr int kErrorFullBudget = 10000;       // errors let through in one burst
constexpr int kErrorsToCopy = 3;              // first errors handed to the back-end log
constexpr int kWebrtcMaxCount = 10000;        // a WEBRTC call above this count is not written
constexpr qint64 kPackChunk = 64 * 1024;
constexpr qint64 kMsPerDay = 86400000;
constexpr qint64 kJulianDayOfEpoch = 2440588;  // 1970-01-01

qint64 FloorDiv(qint64 a, qint64 b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The pointer is set once and never cleared: a thread that fetched it just before the
// shutdown may still call into the object, which is why the object is never freed.
std::atomic<C_TLogFile*> g_log{nullptr};
std::atomic<bool> g_shutDown{false};
std::mutex g_createMutex;  // constant-initialised: GetInstance may run during static init

QString LogFileName(const QString& folder, int n)
{
    return folder + QStringLiteral("Log-") + QString::number(n) + QStringLiteral(".txt");
}

void GzWrite(gzFile gz, const QByteArray& bytes)
{
    // Write errors of the archive are ignored: the upload sends what could be written.
    if (!bytes.isEmpty()) gzwrite(gz, bytes.constData(), static_cast<unsigned>(bytes.size()));
}

// Copies the file into the archive in chunks; false when it does not open.
bool GzWriteFile(gzFile gz, const QString& path)
{
    if (path.isEmpty()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    while (true) {
        const QByteArray chunk = file.read(kPackChunk);
        if (chunk.isEmpty()) break;
        GzWrite(gz, chunk);
    }
    return true;
}

// One archive section; headerPath names the file as it was called when Pack began,
// readPath is where its bytes are now (empty when it did not exist).
void PackSection(gzFile gz, const QString& headerPath, const QString& readPath,
                 const QByteArray& userInformation)
{
    const QByteArray stars(100, '*');
    QByteArray head;
    head += "\r\n------------ User information ----------\r\n";
    head += QLocale::c()
                .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy.MM.dd hh:mm:ss"))
                .toUtf8();
    head += "\r\n";
    head += userInformation;
    head += "\r\n";
    head += QByteArray(100, '-');
    head += "\r\n\r\n";
    head += headerPath.toUtf8();
    head += "\r\n";
    head += stars;
    head += "\r\n";
    GzWrite(gz, head);
    if (!GzWriteFile(gz, readPath))
        GzWrite(gz, QByteArray("Can't open ") + headerPath.toUtf8() + "\r\n");
    GzWrite(gz, stars + "\r\n\r\n");
}
}

C_TLogFile* C_TLogFile::GetInstance()
{
    if (g_shutDown.load(std::memory_order_acquire)) return nullptr;
    if (C_TLogFile* log = g_log.load(std::memory_order_acquire)) return log;
    std::lock_guard<std::mutex> lock(g_createMutex);
    if (g_shutDown.load()) return nullptr;
    C_TLogFile* log = g_log.load();
    if (!log) {
        log = new C_TLogFile();
        g_log.store(log, std::memory_order_release);
        CountInstanceCreated(QStringLiteral("C_TLogFile"));
    }
    return log;
}

void C_TLogFile::DeleteInstance()
{
    std::lock_guard<std::mutex> create(g_createMutex);
    if (g_shutDown.exchange(true)) return;
    C_TLogFile* log = g_log.load();
    if (!log) return;
    C_TMutexLocker lock(&log->m_mutex);
    log->m_shutDown = true;
    log->m_file.close();
    CountInstanceDeleted(QStringLiteral("C_TLogFile"));
}

C_TLogFile::C_TLogFile() : m_lastCounterReset(C_TClock::WallMs()) {}

C_TLogFile::~C_TLogFile()
{
    m_file.close();
}

std::atomic<bool> C_TLogFile::s_appendWithoutRotation{false};
std::atomic<I_TLogHost*> C_TLogFile::s_host{nullptr};
std::atomic<C_TLogFile::T_EngineThreadEnded> C_TLogFile::s_engineThreadEnded{nullptr};

void C_TLogFile::SetHost(I_TLogHost* host)
{
    s_host.store(host);
}

void C_TLogFile::SetEngineThreadEndedObserver(T_EngineThreadEnded observer)
{
    s_engineThreadEnded.store(observer);
}

bool C_TLogFile::Open(const QString& folder)
{
    std::lock_guard<std::mutex> packLock(m_packMutex);
    C_TMutexLocker lock(&m_mutex);
    if (m_shutDown) return false;
    if (s_appendWithoutRotation.load()) {
        // Another instance owns these files: rotating would rename its open log away.
        m_file.close();
        m_logFolder = folder;
        m_filePath = folder + QStringLiteral("Log-0.txt");
        m_file.setFileName(m_filePath);
        if (!m_file.open(QIODevice::Append)) m_file.open(QIODevice::WriteOnly);
        return m_file.isOpen();
    }
    RotateLocked(folder);
    return m_file.isOpen();
}

void C_TLogFile::SetAppendWithoutRotation(bool on)
{
    s_appendWithoutRotation.store(on);
}

C_TLogFile::T_Moved C_TLogFile::RotateLocked(const QString& folder)
{
    m_file.close();
    m_logFolder = folder;
    m_filePath = folder + QStringLiteral("Log-0.txt");

    T_Moved moved;
    for (int n = 0; n < int(moved.size()); ++n) {
        const QString path = LogFileName(folder, n);
        if (QFile::exists(path)) moved[n] = path;
    }
    const QString oldest = LogFileName(folder, 9);
    if (QFile::exists(oldest)) QFile::remove(oldest);
    for (int n = 9; n >= 1; --n) {
        const QString from = LogFileName(folder, n - 1);
        const QString to = LogFileName(folder, n);
        if (QFile::exists(from) && QFile::rename(from, to)) moved[n - 1] = to;
    }

    m_file.setFileName(m_filePath);
    if (!m_file.open(QIODevice::Append)) m_file.open(QIODevice::WriteOnly);
    return moved;
}

void C_TLogFile::SetSessionNumber(int number)
{
    C_TMutexLocker lock(&m_mutex);
    m_sessionNumber = number;
}

int C_TLogFile::GetSessionNumber() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_sessionNumber;
}

QString C_TLogFile::GetLogFolder() const
{
    C_TMutexLocker lock(&m_mutex);
    return m_logFolder;
}

QString C_TLogFile::Now() const
{
    // The zone's offset is looked up once a second per thread: each lookup reads the
    // zone information from disk, which would be most of the cost of a line.
    thread_local qint64 t_second = std::numeric_limits<qint64>::min();
    thread_local qint64 t_offsetMs = 0;
    const qint64 utcMs = QDateTime::currentDateTimeUtc().toMSecsSinceEpoch();
    const qint64 second = FloorDiv(utcMs, 1000);
    if (second != t_second) {
        t_second = second;
        t_offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(second * 1000, Qt::LocalTime).offsetFromUtc()) * 1000;
    }
    const qint64 localMs = utcMs + t_offsetMs;
    const qint64 day = FloorDiv(localMs, kMsPerDay);
    int msOfDay = int(localMs - day * kMsPerDay);
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    QDate::fromJulianDay(day + kJulianDayOfEpoch).getDate(&year, &month, &dayOfMonth);

    // "yyyy.MM.dd hh:mm:ss.zzz"
    QChar text[23];
    auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) text[at + i] = QChar(u'0' + value % 10);
    };
    put(0, year, 4);
    text[4] = u'.';
    put(5, month, 2);
    text[7] = u'.';
    put(8, dayOfMonth, 2);
    text[10] = u' ';
    put(11, msOfDay / 3600000, 2);
    text[13] = u':';
    put(14, msOfDay / 60000 % 60, 2);
    text[16] = u':';
    put(17, msOfDay / 1000 % 60, 2);
    text[19] = u'.';
    put(20, msOfDay % 1000, 3);
    return QString(text, 23);
}

void C_TLogFile::WriteLines(const QStringList& lines)
{
    if (!m_enabled.load(std::memory_order_relaxed) || m_shutDown.load(std::memory_order_relaxed)) return;
    // Outside the mutex: the debug output may block on a slow console.
    // The debug output ends each message itself: the line's own ending would double it.
    for (const QString& line : lines) {
        QString text = QString::fromLatin1(line.toLatin1());
        while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) text.chop(1);
        qDebug().noquote() << text;
    }
    QList<QByteArray> encoded;
    encoded.reserve(lines.size());
    for (const QString& line : lines) encoded << line.toUtf8();

    C_TMutexLocker lock(&m_mutex);
    if (m_shutDown) return;
    for (const QString& line : lines) m_pendingLines << line;
    while (m_pendingLines.size() > kMaxPendingLines) m_pendingLines.removeFirst();
    if (m_file.isOpen()) {
        const QByteArray prefix = '[' + QByteArray::number(m_sessionNumber) + "] ";
        for (const QByteArray& line : encoded) m_file.write(prefix + line);
    }
    if (m_alwaysFlush) {
        if (m_file.isOpen()) m_file.flush();
        if (m_flushOnce) {
            m_alwaysFlush = false;
            m_flushOnce = false;
        }
    }
}

bool C_TLogFile::Log1(const QString& message, const QString& site)
{
    if (!m_enabled.load(std::memory_order_relaxed) || m_shutDown) return true;
    int count = 0;
    {
        C_TMutexLocker lock(&m_mutex);
        const qint64 now = C_TClock::WallMs();
        if (now - m_lastCounterReset > kLog1PeriodMs) {
            m_lastCounterReset = now;
            m_siteCounters.clear();
        }
        int& counter = m_siteCounters[site];
        // Held just past the stop mark: nothing more is written this period, and it cannot wrap.
        if (counter <= kLog1StopMark) ++counter;
        count = counter;
    }
    if (count < kLog1FirstMark)
        WriteLines({Now() + QStringLiteral(" <LOG1> ") + message.left(kLog1MaxChars) + QStringLiteral("\r\n")});
    else if (count == kLog1FirstMark)
        WriteLines({Now() + QStringLiteral(" <ERROR><LOG1><MAX_LOG_REACH #1 ") + site + QStringLiteral("> ") + message.left(kLog1MaxChars) +
                    QStringLiteral("\r\n")});
    else if (count == kLog1StopMark)
        WriteLines({Now() + QStringLiteral(" <ERROR><LOG1><MAX_LOG_REACH #STOP_TOO_MUCH ") + site +
                    QStringLiteral("> ") + message.left(kLog1MaxChars) + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::Log2(const QString& message, const QString&)
{
    if (m_log2.load(std::memory_order_relaxed))
        WriteLines({Now() + QStringLiteral(" <LOG2> ") + message + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::Log3(const QString& message, const QString&)
{
    if (m_log3.load(std::memory_order_relaxed))
        WriteLines({Now() + QStringLiteral(" <LOG3> ") + message + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::LogSignificant(const QString& message, const QString&)
{
    if (m_significantAndWarning)
        WriteLines({Now() + QStringLiteral(" <SIGNIFICANT> ") + message + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::LogWarning(const QString& message, const QString&)
{
    if (m_significantAndWarning)
        WriteLines({Now() + QStringLiteral(" <WARNING> ") + message + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::LogError(const QString& message, const QString&)
{
    if (m_shutDown) return true;
    I_TLogHost* host = s_host.load();
    bool copy = false;
    int skipped = 0;
    {
        C_TMutexLocker lock(&m_mutex);
        const qint64 now = C_TClock::WallMs();
        const qint64 gap = now - m_lastErrorTime;
        if (gap > kErrorQuietMs) {
            m_errorBurstCount = 0;
            m_errorBudget = kErrorFullBudget;
        }
        if (gap > kErrorSlowMs && m_errorBurstCount == 0 && m_errorBudget < kErrorFullBudget) ++m_errorBudget;
        ++m_errorBurstCount;
        m_lastErrorTime = now;
        if (m_errorBurstCount > m_errorBudget) {
            if (m_errorBudget > 0) --m_errorBudget;
            ++m_skippedErrors;
            if (gap > kErrorSlowMs && m_errorBudget == 0) m_errorBurstCount -= 2;
            return true;
        }
        // Errors before the controller exists do not use up the copies.
        if (host && m_errorsCopied < kErrorsToCopy) {
            ++m_errorsCopied;
            copy = true;
        }
        skipped = m_skippedErrors;
        m_skippedErrors = 0;
    }
    // The controller's map takes only a zero-time try-lock, and never under our mutex.
    if (copy) host->CopyError(message);

    QStringList lines;
    if (skipped > 0)
        lines << QStringLiteral("<ERROR> ") + QString::number(skipped) + QStringLiteral(" errors was skipped\r\n");
    lines << Now() + QStringLiteral(" <ERROR> ") + message + QStringLiteral("\r\n");
    WriteLines(lines);
    return true;
}

bool C_TLogFile::LogScript(const QString& message)
{
    WriteLines({Now() + QStringLiteral(" <SCRIPT> ") + message + QStringLiteral("\r\n")});
    return true;
}

bool C_TLogFile::LogScriptError(const QString& message)
{
    return LogError(QStringLiteral("<SCRIPT> ") + message, TLOG_SITE);
}

bool C_TLogFile::LogScriptWarning(const QString& message)
{
    return LogWarning(QStringLiteral("<SCRIPT> ") + message, TLOG_SITE);
}

bool C_TLogFile::LogWebrtc(const QString& message)
{
    if (m_shutDown) return true;
    // Counted whether or not the log is enabled; held at the cap so it never wraps.
    int count = m_webrtcLines.load();
    do {
        if (count > kWebrtcMaxCount) return true;
    } while (!m_webrtcLines.compare_exchange_weak(count, count + 1));

    const T_EngineThreadEnded observer = s_engineThreadEnded.load();
    if (observer && message.contains(QLatin1String("thread has ended pre-maturely"))) observer();
    // The engine's messages carry their own line ends.
    WriteLines({Now() + QStringLiteral(" <WEBRTC> ") + message});
    return true;
}

void C_TLogFile::SetEnabled(bool on)
{
    m_enabled = on;
}

void C_TLogFile::EnableLog2(bool on)
{
    m_log2 = on;
}

void C_TLogFile::EnableLog3(bool on)
{
    m_log3 = on;
}

bool C_TLogFile::Pack(const QString& archivePath, const QString& userInformation)
{
    if (m_shutDown) return false;
    // Serialises with Open and other Packs so the rotated files stay where we left them;
    // loggers never take this one.
    std::lock_guard<std::mutex> packLock(m_packMutex);
    const QString folder = GetLogFolder();
    if (folder.isEmpty()) {
        // Without a folder the rotation would rename files in the working directory.
        LogError(QStringLiteral("C_TLogFile::Pack > log not open: ") + archivePath, TLOG_SITE);
        return false;
    }

    QFile::remove(archivePath);
    gzFile gz = gzopen(QFile::encodeName(archivePath).constData(), "wb9");
    if (!gz) return false;

    // The option store is not guarded by our mutex: read and stored outside it.
    I_TLogHost* host = s_host.load();
    const int session = host ? host->NextLogSession() : 0;

    // Only the rotation runs under the log's mutex; loggers then write to the fresh
    // Log-0.txt while the closed files are compressed from their new names.
    T_Moved moved;
    {
        C_TMutexLocker lock(&m_mutex);
        if (m_shutDown) {
            gzclose(gz);
            QFile::remove(archivePath);
            return false;
        }
        moved = RotateLocked(folder);
        if (host) m_sessionNumber = session;
    }

    const QByteArray info = userInformation.toUtf8();
    for (int n = 3; n >= 0; --n) PackSection(gz, LogFileName(folder, n), moved[n], info);

    const QString network = folder + QStringLiteral("NoluNetwork.txt");
    QFile networkLog(network);
    if (networkLog.open(QIODevice::ReadOnly)) {
        GzWrite(gz, QByteArray(100, '*') + "\r\n" + network.toUtf8() + "\r\n");
        while (true) {
            const QByteArray chunk = networkLog.read(kPackChunk);
            if (chunk.isEmpty()) break;
            GzWrite(gz, chunk);
        }
    }
    GzWrite(gz, "\r\n");
    gzclose(gz);

    if (host) host->StoreLogSession(session);
    return true;
}

void C_TLogFile::SetAlwaysFlush(bool on)
{
    C_TMutexLocker lock(&m_mutex);
    m_alwaysFlush = on;
}

void C_TLogFile::FlushOnce()
{
    C_TMutexLocker lock(&m_mutex);
    if (m_alwaysFlush) return;
    m_alwaysFlush = true;
    m_flushOnce = true;
}

QStringList C_TLogFile::TakePendingLines()
{
    C_TMutexLocker lock(&m_mutex);
    QStringList lines;
    lines.swap(m_pendingLines);
    return lines;
}
