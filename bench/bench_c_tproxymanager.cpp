// BM_ApplyProxy/entries: the proxy application of the start, on the GUI thread, with that
// many dead override entries (proxies on closed ports of 127.0.0.1) and the direct way to the
// fake back end (started here) working: each entry costs a helper-program run through it and
// one without it. The reference is one helper-program run without proxy; counter "x_program_run".
// This is how long the window stays frozen before the start's first step when the checks run
// on the window's thread.
// BM_FirstFrame/entries: from the start's proxy application (which checks the entries on a
// thread of its own) to the first frame a shown widget draws, with that many dead entries,
// against the same with none; counter "x_none" (goal at most 1.1).
#include "benchsupport.h"
#include "c_tmain.h"
#include "c_tnetworkhelper.h"
#include "c_tnetworkmanager.h"
#include "c_tproxymanager.h"
#include "tapihostpool.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QWidget>
#include <QNetworkProxy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        backend.Start(dir.path() + QStringLiteral("/backend"));
        main = C_TMain::Create();
        main->Init();
        SetApiHosts({backend.host});
        // The helper program is built beside Qellan, one folder above the benchmarks.
        C_TNetworkHelper::SetHelperPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../NoluNetwork"));
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    BenchSupport::S_TBackendPeer backend;
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

void BM_ApplyProxy(benchmark::State& state)
{
    S_Setup& s = Setup();
    C_TProxyManager proxies;
    for (int i = 0; i < state.range(0); ++i) {
        S_TProxyEntry entry;
        entry.m_host = QStringLiteral("127.0.0.1");
        entry.m_port = ClosedPort();
        proxies.AddProxy(entry);
    }
    C_TNetworkManager* network = s.main->GetNetworkManager();
    BenchSupport::S_TTimes times;
    int failures = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // No entry works, so nothing but the dead ones is left to try.
                failures += proxies.ApplyProxy();
            },
            [&] {
                QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
                failures += !network->CheckHttpsAccessFromAnyThread();
            });
    }
    state.counters["failures"] = failures;
    times.SetRatio(state, "x_program_run");
}

// A window that notes when it drew its first frame since the last Arm.
class FrameWidget : public QWidget
{
public:
    void Arm()
    {
        m_drawn = false;
        m_clock.start();
        update();
    }
    bool Drawn() const { return m_drawn; }
    qint64 FirstFrameNs() const { return m_firstNs; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_drawn) return;
        m_drawn = true;
        m_firstNs = m_clock.nsecsElapsed();
    }

private:
    QElapsedTimer m_clock;
    bool m_drawn = true;
    qint64 m_firstNs = 0;
};

void BM_FirstFrame(benchmark::State& state)
{
    S_Setup& s = Setup();
    C_TProxyManager dead;
    for (int i = 0; i < state.range(0); ++i) {
        S_TProxyEntry entry;
        entry.m_host = QStringLiteral("127.0.0.1");
        entry.m_port = ClosedPort();
        dead.AddProxy(entry);
    }
    C_TProxyManager none;
    FrameWidget window;
    window.resize(200, 200);
    window.show();
    QCoreApplication::processEvents();
    // The start's step: the proxies applied, then the events of the step (the first frame
    // among them) run.
    const auto firstFrame = [&](C_TProxyManager& proxies) {
        window.Arm();
        proxies.ApplyProxyWhileRunningEvents();
        while (!window.Drawn()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return window.FirstFrameNs();
    };
    qint64 work = 0;
    qint64 reference = 0;
    for (auto _ : state) {
        const qint64 withDead = firstFrame(dead);
        const qint64 withNone = firstFrame(none);
        state.SetIterationTime(double(withDead) / 1e9);
        work += withDead;
        reference += withNone;
    }
    state.counters["x_none"] = reference > 0 ? double(work) / double(reference) : 0.0;
    (void)s;
}
}  // namespace

BENCHMARK(BM_FirstFrame)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_ApplyProxy)->Arg(1)->Arg(5)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

BENCHMARK_MAIN();
