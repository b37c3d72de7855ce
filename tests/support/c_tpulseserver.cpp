/*
 * Runs a private sound server with its command-line tools, and makes, reads and measures 16-bit
 * mono samples. Start has to succeed first; after that, tools launched through StartTool reach the
 * server by the socket address in their environment. A recording lands in a headerless file, which
 * ReadRaw turns into samples for the measuring functions. Those functions are free-standing and
 * keep no state between calls.
 */
#include "c_tpulseserver.h"

#include "testsupport.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace {
using AudioSignals::kPi;
// Bounds two waits in Start separately: for the process to launch, and for it to answer.
constexpr int kReadyMs = 15000;
}  // namespace

C_TPulseServer::C_TPulseServer() : m_dir(TestSupport::HomeDir() + QStringLiteral("/pulse-XXXXXX")) {}

C_TPulseServer::~C_TPulseServer()
{
    // The server has to end before the members are destroyed, since m_dir removes the folder that
    // holds its socket and log.
    Stop();
}

void C_TPulseServer::StartTool(QProcess& process, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_SERVER"), Address());
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/run"));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
}

bool C_TPulseServer::StartRecording(QProcess& parec, const QString& source, const QString& path)
{
    parec.setStandardOutputFile(path);
    // Raw output has no header, which is what ReadRaw expects. The low latency asks for small
    // pieces, so the file follows the sound closely.
    StartTool(parec, QStringLiteral("parec"),
              {QStringLiteral("-d"), source, QStringLiteral("--format=s16le"), QStringLiteral("--rate=48000"),
               QStringLiteral("--channels=1"), QStringLiteral("--raw"), QStringLiteral("--latency-msec=10")});
    // Only the launch is awaited; recording goes on until the caller ends the process.
    return parec.waitForStarted(10000);
}

bool C_TPulseServer::Run(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    StartTool(process, program, arguments);
    // Also false when the program could not be started, so a missing tool is reported as a failure
    // like a timeout.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString C_TPulseServer::Pactl(const QStringList& arguments)
{
    QProcess process;
    StartTool(process, QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return QString();
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool C_TPulseServer::Start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder");
        return false;
    }
    const QString runtime = m_dir.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_dir.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Tools get this variable from StartTool; the server itself must not inherit the address of
    // another one.
    env.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(env);
    m_server.setStandardOutputFile(m_dir.path() + QStringLiteral("/pa.log"));
    // The server logs to stderr, and Start reads this file back into the error text when the
    // server does not answer.
    m_server.setStandardErrorFile(m_dir.path() + QStringLiteral("/pa.log"));
    // Without daemonizing, the server stays the direct child, so m_server's state and process id
    // are its own. The idle time of -1 keeps it alive between clients, -n skips the default
    // startup script so that only the modules named here load, and anonymous access spares the
    // tools a cookie.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                    QStringLiteral("--disable-shm=yes"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix socket=") + m_dir.path() +
                        QStringLiteral("/pa.sock auth-anonymous=1"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=spk rate=48000 channels=1 "
                                   "sink_properties=device.description=Speakers"),
                    QStringLiteral("-L"),
                    QStringLiteral("module-null-sink sink_name=mic rate=48000 channels=1 "
                                   "sink_properties=device.description=Microphone")});
    if (!m_server.waitForStarted(kReadyMs)) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_server.errorString();
        return false;
    }
    QElapsedTimer timer;
    timer.start();
    // A launched process may not have opened its socket yet, so pactl is retried until it gets an
    // answer. The time limit is checked between tries, so the wait can overrun it by one try.
    while (!Run(QStringLiteral("pactl"), {QStringLiteral("info")}, 5000)) {
        // A server that has exited ends the wait at once instead of using up the time limit.
        if (m_server.state() == QProcess::NotRunning || timer.elapsed() > kReadyMs) {
            QFile log(m_dir.path() + QStringLiteral("/pa.log"));
            log.open(QIODevice::ReadOnly);
            m_error = QStringLiteral("pulseaudio did not answer: ") + QString::fromUtf8(log.readAll());
            return false;
        }
        QThread::msleep(20);
    }
    // Sound played into the "mic" sink comes out of its monitor, so clients recording from the
    // default source hear it as microphone input.
    if (!Run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("mic.monitor")})) {
        m_error = QStringLiteral("pactl set-default-source failed");
        return false;
    }
    return true;
}

void C_TPulseServer::Stop(bool hard)
{
    // Besides saving work, this keeps process id 0 away from kill, where it would mean the
    // caller's whole process group.
    if (m_server.state() == QProcess::NotRunning) return;
    ::kill(pid_t(m_server.processId()), hard ? SIGKILL : SIGTERM);
    // A server that outlasts the first signal by 10 s is killed outright.
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

namespace PulseTestAudio {
bool WriteWav(const QString& path, const std::vector<qint16>& samples, int rate)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QDataStream out(&file);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 data = quint32(samples.size() * 2);
    // writeRawData puts out the bare tag; the stream operators would add a length in front of it.
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36. For
    // 48000 samples, data is 96000 and this field 96036.
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    // In order: chunk length, PCM format, one channel, sample rate, bytes per second, bytes per
    // frame and bits per sample.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    for (qint16 s : samples) out << s;
    return out.status() == QDataStream::Ok;
}

std::vector<qint16> ReadWav(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return {};
    int at = 12;
    // Set by the "fmt " chunk, so a data chunk that comes before it or follows an unsuitable
    // format is skipped and the result is empty.
    bool pcm16 = false;
    while (at + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(at, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + at + 4);
        const int body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const quint16 format = qFromLittleEndian<quint16>(bytes.constData() + body);
            const quint16 channels = qFromLittleEndian<quint16>(bytes.constData() + body + 2);
            // 0xFFFE is the extensible form of the header; its subformat is not examined.
            const quint16 bits = qFromLittleEndian<quint16>(bytes.constData() + body + 14);
            pcm16 = (format == 1 || format == 0xFFFE) && channels == 1 && bits == 16;
        } else if (id == "data" && pcm16) {
            // The chunk may claim more than the file holds, as when its writer could not go back
            // to fill in the length. A size of 100 with 51 bytes left gives 25 samples.
            const int n = int(std::min<qint64>(size, bytes.size() - body) / 2);
            std::vector<qint16> out(size_t(std::max(n, 0)));
            for (int i = 0; i < n; ++i) out[size_t(i)] = qFromLittleEndian<qint16>(bytes.constData() + body + 2 * i);
            return out;
        }
        // RIFF pads odd chunks to an even length: a 5-byte chunk with its body at 20 puts the next
        // header at 26.
        at = body + int(size) + int(size & 1);
    }
    return {};
}

std::vector<qint16> Speech(const QString& sentence, const QString& folder)
{
    // Both file names are fixed, so a second sentence in the same folder overwrites the first.
    const QString spoken = folder + QStringLiteral("/spoken.wav");
    const QString made = folder + QStringLiteral("/speech48k.wav");
    QProcess speak;
    speak.start(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, sentence});
    if (!speak.waitForFinished(30000) || speak.exitCode() != 0) return {};
    QProcess convert;
    // The speech is converted to the 48 kHz that the server's sinks and the measuring functions'
    // default rate use.
    convert.start(QStringLiteral("sox"), {spoken, QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-c"),
                                          QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), made});
    if (!convert.waitForFinished(30000) || convert.exitCode() != 0) return {};
    return ReadWav(made);
}

std::vector<qint16> ReadRaw(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // An odd last byte, half a sample, is dropped: 2001 bytes give 1000 samples.
    std::vector<qint16> out(size_t(bytes.size() / 2));
    for (size_t i = 0; i < out.size(); ++i) out[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return out;
}

std::vector<qint16> Bursts(double hz, int leadMs, int burstMs)
{
    const int rate = 48000;
    // 48 samples per millisecond: the defaults give a lead of 48000, an end of 336000 and 384000
    // samples in all, which is 8 s.
    const int lead = rate / 1000 * leadMs;
    const int end = lead + rate / 1000 * burstMs;
    std::vector<qint16> out(size_t(end + lead), 0);
    for (int i = lead; i < end; ++i) {
        // A period is 24000 samples, of which the first 14400 sound. The sine below runs on i
        // rather than on this position, so the bursts are cut from one continuous wave and stay in
        // phase with each other.
        const int inPeriod = (i - lead) % (rate / 2);
        if (inPeriod < rate * 3 / 10)
            out[size_t(i)] = qint16(std::lround(8000 * std::sin(2 * kPi * hz * double(i) / rate)));
    }
    return out;
}

double PowerAt(const std::vector<qint16>& samples, double hz, int rate)
{
    if (samples.empty()) return 0;
    const double w = 2 * kPi * hz / rate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    // Goertzel's recursion: the two previous values are all the state needed to get one frequency
    // without a full transform.
    for (qint16 x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    // This is the squared magnitude at hz. A sine of amplitude 8000 over whole periods gives N^2
    // times 16,000,000, so the result below is 32,000,000.
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude a over N samples gives N^2 a^2 / 4: per sample, its mean square.
    return 2 * power / (double(samples.size()) * double(samples.size()));
}

double BlockPowerAt(const std::vector<qint16>& samples, double hz, int rate)
{
    // 4800 samples at 48 kHz; a shorter rest at the end is left out. Blocks this short separate
    // frequencies only about 10 Hz apart.
    const size_t block = size_t(rate / 10);
    double sum = 0;
    int blocks = 0;
    for (size_t at = 0; at + block <= samples.size(); at += block, ++blocks)
        sum += PowerAt(std::vector<qint16>(samples.begin() + std::ptrdiff_t(at), samples.begin() + std::ptrdiff_t(at + block)),
                       hz, rate);
    // Silent blocks count in the average: a 1000-Hz tone of amplitude 8000 sounding in 3 of 5
    // blocks gives 19,200,000 instead of 32,000,000.
    return blocks ? sum / blocks : 0;
}

double PeakBetween(const std::vector<qint16>& samples, double from, double to, int rate)
{
    // Starting below zero lets the first frequency win at once, so silent or empty input returns
    // from. On a tie the lower frequency stays.
    double best = from, bestPower = -1;
    for (double hz = from; hz <= to; hz += 1) {
        const double p = PowerAt(samples, hz, rate);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    return best;
}

double ShareBetween(const std::vector<qint16>& samples, double from, double to, int rate)
{
    // Over whole seconds, 1-Hz bins are orthogonal: their powers add up to the signal's.
    const size_t n = samples.size() - samples.size() % size_t(rate);
    // Samples past the last whole second are cut off, 100000 becoming 96000 at 48 kHz; less than
    // one second gives 0.
    if (n == 0) return 0;
    const std::vector<qint16> whole(samples.begin(), samples.begin() + std::ptrdiff_t(n));
    double inside = 0, total = 0;
    // Starting at 1 leaves a constant offset out of the total. Sound above 4000 Hz is not counted
    // either, so the share is relative to this band. The loop makes 4000 passes over the samples,
    // so long recordings take time.
    for (double hz = 1; hz <= 4000; hz += 1) {
        const double p = PowerAt(whole, hz, rate);
        total += p;
        if (hz >= from && hz <= to) inside += p;
    }
    // Silence has no energy to share out and gives 0 rather than a division by zero.
    return total > 0 ? inside / total : 0;
}

double LoudRms(const std::vector<qint16>& samples, int rate)
{
    const size_t block = size_t(rate / 100);
    std::vector<double> energies;
    for (size_t at = 0; at + block <= samples.size(); at += block) {
        double e = 0;
        for (size_t i = 0; i < block; ++i) e += double(samples[at + i]) * samples[at + i];
        energies.push_back(e / double(block));
    }
    if (energies.empty()) return 0;
    const double loudest = *std::max_element(energies.begin(), energies.end());
    double sum = 0;
    int count = 0;
    for (double e : energies) {
        // The limit follows the loudest block, so pauses do not pull the level down. Energies of
        // 100, 60 and 40 set it at 50; the first two average 80, an RMS of about 8.9.
        if (e >= loudest / 2) {
            sum += e;
            ++count;
        }
    }
    return count ? std::sqrt(sum / count) : 0;
}

}  // namespace PulseTestAudio
