#pragma once
// What the benchmarks share: a process that writes only inside a temporary home and prints no
// debug output, and the timing of a piece of work against a reference run in the same rounds.
#include "c_tdeploymentsettings.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QThread>
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace BenchSupport {
using Clock = std::chrono::steady_clock;

// The debug output goes nowhere: the figures are the code's own cost, not the console's. A
// fatal message still says why the program aborts.
inline void QuietMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Silences the debug output, points HOME, the XDG folders and the machine-wide folder into
// `home`, unsets the proxy variables, names the application as the program does and makes the application object, which
// lives until the process ends, like the controller.
template <typename Application>
Application* StartApplication(const QString& home)
{
    qInstallMessageHandler(QuietMessages);
    const QByteArray root = home.toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_DOCUMENTS_DIR", root + "/Documents");
    qputenv("XDG_PICTURES_DIR", root + "/Pictures");
    qputenv("QELLAN_COMMON_APPDATA", root + "/common");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes a proxy from these by default: the benchmarks measure the direct way.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
    QDir().mkpath(home + QStringLiteral("/common"));
    Application::setOrganizationName(QStringLiteral("Qellan"));
    Application::setApplicationName(QStringLiteral("Qellan"));
    // The application keeps references to both.
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    return new Application(argc, argv);
}

// A smoke run (scripts/bench-smoke.sh sets QELLAN_BENCH_SMOKE) checks that every benchmark runs
// to its end, not its figures: the sizes and fixed round counts that make a program take
// seconds take their smoke value there.
inline bool Smoke()
{
    static const bool smoke = qEnvironmentVariableIsSet("QELLAN_BENCH_SMOKE");
    return smoke;
}
template <typename T>
T SmokeOr(T full, T smoke)
{
    return Smoke() ? smoke : full;
}
// A fixed count of rounds, one in a smoke run.
inline int Rounds(int full)
{
    return SmokeOr(full, 1);
}

// The time of the work and that of its reference, summed over the rounds.
struct S_TTimes
{
    // One round: `work`, then `reference`. The round's (manual) time is the work's, divided by
    // the number of calls `work` makes when it batches them.
    template <typename Work, typename Reference>
    void Round(benchmark::State& state, Work&& work, Reference&& reference, int callsPerRound = 1)
    {
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        reference();
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / callsPerRound);
        m_work += t1 - t0;
        m_reference += t2 - t1;
    }

    // The same, with `reset` run untimed before the work and again before the reference, so
    // that both start from the same state (a page to leave, pending paints flushed).
    template <typename Reset, typename Work, typename Reference>
    void RoundFrom(benchmark::State& state, Reset&& reset, Work&& work, Reference&& reference, int callsPerRound = 1)
    {
        reset();
        const auto t0 = Clock::now();
        work();
        const auto t1 = Clock::now();
        reset();
        const auto t2 = Clock::now();
        reference();
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count() / callsPerRound);
        m_work += t1 - t0;
        m_reference += t3 - t2;
    }

    // Work time / reference time in the named counter; none when the reference took no time.
    void SetRatio(benchmark::State& state, const char* counter) const
    {
        if (m_reference.count() > 0) state.counters[counter] = double(m_work.count()) / double(m_reference.count());
    }

    // The time of one of the operations each round's work makes, in Period units (std::nano ...).
    template <typename Period>
    double WorkPerOperation(const benchmark::State& state, double operationsPerRound) const
    {
        return std::chrono::duration<double, Period>(m_work).count() / (double(state.iterations()) * operationsPerRound);
    }

    // The same for the reference.
    template <typename Period>
    double ReferencePerOperation(const benchmark::State& state, double operationsPerRound) const
    {
        return std::chrono::duration<double, Period>(m_reference).count() /
               (double(state.iterations()) * operationsPerRound);
    }

    Clock::duration m_work{};
    Clock::duration m_reference{};
};

// The source tree's root (this header lives one level below it).
inline QString SourceDir()
{
    QDir dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir();
    dir.cdUp();
    return dir.absolutePath();
}

// The fake back end (tests/peers/backend.py) as a child process, ended with the object.
struct S_TBackendPeer
{
    // Starts the peer in `folder`, waits up to 15 s for its "backend.json", and points the
    // deployment settings at a copy of the built-in ones that trusts the peer's test CA.
    void Start(const QString& folder)
    {
        // The peers' package sits in tests/; -B keeps byte code out of the source tree.
        process.setWorkingDirectory(SourceDir() + QStringLiteral("/tests"));
        process.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-B"), QStringLiteral("-m"), QStringLiteral("peers.backend"),
                       QStringLiteral("--dir"), folder});
        QElapsedTimer timer;
        timer.start();
        while (!QFileInfo::exists(folder + QStringLiteral("/backend.json")) && timer.elapsed() < 15000)
            QThread::msleep(20);
        QFile file(folder + QStringLiteral("/backend.json"));
        file.open(QIODevice::ReadOnly);
        info = QJsonDocument::fromJson(file.readAll()).object();
        host = QStringLiteral("127.0.0.1:") + QString::number(info.value(QStringLiteral("https_port")).toInt());
        pid = qint64(info.value(QStringLiteral("pid")).toDouble());

        QFile source(SourceDir() + QStringLiteral("/config/deployment.json"));
        source.open(QIODevice::ReadOnly);
        settings = QJsonDocument::fromJson(source.readAll()).object();
        settings.insert(QStringLiteral("extra_ca_file"), info.value(QStringLiteral("ca")).toString());
        QFile copy(folder + QStringLiteral("/deployment.json"));
        copy.open(QIODevice::WriteOnly);
        copy.write(QJsonDocument(settings).toJson());
        copy.close();
        qputenv(C_TDeploymentSettings::kOverrideVariable, copy.fileName().toUtf8());
        C_TDeploymentSettings::Reload();
    }
    ~S_TBackendPeer()
    {
        if (pid > 0) ::kill(pid_t(pid), SIGTERM);
        process.waitForFinished(5000);
    }

    QProcess process;
    QJsonObject info;      // the peer's "backend.json": ports, pid, CA file
    QJsonObject settings;  // the settings copy in use
    QString host;          // "127.0.0.1:" and the HTTPS port
    qint64 pid = 0;
};
}  // namespace BenchSupport
