// The main window's share of a sign-in or a join on the GUI thread, each against the plain Qt
// calls it wraps, timed in the same rounds: the progress burst (code 44), the placing of the
// centre panels, the switch to the loading page and the receiving stage of the settings
// message (code 1). The window is built and attached to the controller as in the window's
// tests, shown at 1280 x 800 offscreen, started, with its timers stopped so that no core step
// runs inside a round. Every round starts with the pending events and paints flushed.
#include "benchsupport.h"
#include "../tests/support/c_tvantrelprobe.h"
#include "c_tbackgroundframe.h"
#include "c_tcontactpanel.h"
#include "c_tcreateaccountpanel.h"
#include "c_teditpanel.h"
#include "c_tjoinpanel.h"
#include "c_tloginpanel.h"
#include "c_tmain.h"
#include "c_tpathmanager.h"
#include "c_tratingpanel.h"
#include "c_trightpanel.h"
#include "c_tsavepanel.h"
#include "c_tsettingspanel.h"
#include "c_twidgetlua.h"
#include "tguimessagecodes.h"
#include "vantrel.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
const QSize kWindowSize(1280, 800);
constexpr int kBurst = 100;           // code-44 messages per round
constexpr int kLoadingPage = 5;
constexpr int kPageBeforeLoading = 2;  // the signed-in home, where a join starts
constexpr int kConfCalls = 100;        // code-1 texts per round

// Counts the paint events a widget receives, to show that a round's flush really painted.
class C_TPaintCounter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) ++m_paints;
        return false;
    }
    qint64 m_paints = 0;
};

struct S_Setup
{
    S_Setup()
    {
        main = C_TMain::Create();
        main->Init();
        // The loading page's picture, at the size of a full-HD theme, where the theme's
        // pictures are looked up.
        const QString folder = C_TPathManager::GetInstance()->GetCurrentThemeFolder();
        QDir().mkpath(folder);
        QImage picture(1920, 1080, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        picture.save(folder + QStringLiteral("waiting.jpg"));

        window = std::make_unique<Vantrel>();
        probe = std::make_unique<C_TVantrelProbe>(*window);
        main->AttachGUI(window.get());
        probe->Started() = true;
        window->resize(kWindowSize);
        window->show();
        Flush();
        for (QTimer* timer : probe->Timers()) timer->stop();
        Vantrel& w = *window;
        panels = {w.GetLoginPanel(), w.GetCreateAccountPanel(), w.GetContactPanel(),  w.GetJoinPanel(),
                  w.GetEditPanel(),  w.GetSavePanel(),          w.GetSettingsPanel(), w.GetRightPanel(),
                  w.GetRatingPanel()};
        C_TVantrelProbe(*window).Ui().m_frameLoading->installEventFilter(&framePaints);
    }
    ~S_Setup()
    {
        // The controller outlives the window: it must not call a deleted one.
        main->AttachGUI(nullptr);
        probe.reset();
        window.reset();
    }

    static void Flush() { QCoreApplication::processEvents(); }

    QTemporaryDir dir;
    QApplication* app = BenchSupport::StartApplication<QApplication>(dir.path());  // before any widget
    C_TMain* main = nullptr;
    std::unique_ptr<Vantrel> window;
    std::unique_ptr<C_TVantrelProbe> probe;
    QList<QWidget*> panels;  // the ten panels AdjustCenterPanel places
    C_TPaintCounter framePaints;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// 100 progress messages, against the same 100 values set on the bar and the percent label
// directly. Arg "paint" 1 ends both with the repaint they caused (one, coalesced); counters
// "frame_paints" and "frame_paints_direct" are the loading frame's paints per round in each.
void BM_LoadingProgressBurst(benchmark::State& state)
{
    S_Setup& s = Setup();
    const bool paint = state.range(0) != 0;
    Vantrel& w = *s.window;
    QProgressBar* bar = C_TVantrelProbe(w).Ui().m_progressBarLoading;
    QLabel* label = C_TVantrelProbe(w).Ui().m_loadingPercent;
    w.ShowCentralPage(kLoadingPage);
    qint64 workPaints = 0;
    qint64 referencePaints = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state, S_Setup::Flush,
            [&] {
                const qint64 before = s.framePaints.m_paints;
                for (int p = 0; p < kBurst; ++p) w.MessageFromCore(TGuiMessage::CORE_LOADING_PROGRESS, p, QString());
                if (paint) S_Setup::Flush();
                workPaints += s.framePaints.m_paints - before;
            },
            [&] {
                const qint64 before = s.framePaints.m_paints;
                for (int p = 0; p < kBurst; ++p) {
                    bar->setValue(p);
                    label->setText(QString::number(p) + QLatin1Char('%'));
                }
                if (paint) S_Setup::Flush();
                referencePaints += s.framePaints.m_paints - before;
            });
    }
    times.SetRatio(state, "x_direct");
    state.counters["us_per_message"] = times.WorkPerOperation<std::micro>(state, kBurst);
    state.counters["frame_paints"] = double(workPaints) / double(state.iterations());
    state.counters["frame_paints_direct"] = double(referencePaints) / double(state.iterations());
}

// The placing of the centre panels, against ten moves of the same panels. Arg "resize" 1
// alternates between two sizes, as when the window is resized, and the reference moves each
// panel by a pixel; 0 keeps the size, as a refresh of the centre panel does, and the reference
// moves each panel where it already is.
void BM_AdjustCenterPanel(benchmark::State& state)
{
    S_Setup& s = Setup();
    const bool resize = state.range(0) != 0;
    Vantrel& w = *s.window;
    const QSize frame = C_TVantrelProbe(w).Ui().frameForStack->size();
    const QSize sizes[2] = {frame, frame - QSize(80, 60)};
    const QPoint nudge = resize ? QPoint(1, 1) : QPoint(0, 0);
    int round = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        const QSize size = sizes[resize ? (round++ & 1) : 0];
        times.RoundFrom(
            state, S_Setup::Flush, [&] { w.AdjustCenterPanel(size.width(), size.height()); },
            [&] {
                for (QWidget* panel : s.panels) panel->move(panel->pos() + nudge);
            });
    }
    // Leaves the centre as the window has it.
    w.AdjustCenterPanel(sizes[0].width(), sizes[0].height());
    times.SetRatio(state, "x_move");
}

// The switch from the home page to the loading page, which resets the progress, sets the
// waiting text, hides the panels and paints in its processEvents, against the stack's
// setCurrentIndex alone.
void BM_ShowLoadingPage(benchmark::State& state)
{
    S_Setup& s = Setup();
    Vantrel& w = *s.window;
    QStackedWidget* stack = C_TVantrelProbe(w).Ui().stackedWidgetTable;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                stack->setCurrentIndex(kPageBeforeLoading);
                S_Setup::Flush();
            },
            [&] { w.ShowCentralPage(kLoadingPage); }, [&] { stack->setCurrentIndex(kLoadingPage); });
    }
    times.SetRatio(state, "x_setcurrentindex");
}

// The receiving stage of the settings message (24 fields kept in the window's members),
// against splitting the same text.
void BM_ReceiveConf(benchmark::State& state)
{
    S_Setup& s = Setup();
    Vantrel& w = *s.window;
    const QStringList fields = {
        QStringLiteral("demo@example.test"), QStringLiteral("Demo"), QStringLiteral("+33100000000"),
        QStringLiteral("Demo1234"), QString(), QStringLiteral("1"), QStringLiteral("80"), QStringLiteral("70"),
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("fr"), QStringLiteral("1"), QStringLiteral("1"),
        QStringLiteral("10"), QStringLiteral("proxy.example.test"), QStringLiteral("3128"), QStringLiteral("demo"),
        QStringLiteral("secret"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"),
        QStringLiteral("0"), QStringLiteral("443")};
    const QString text = fields.join(TGuiMessage::kFieldSeparator);
    qsizetype parts = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state, [] {},
            [&] {
                for (int i = 0; i < kConfCalls; ++i) w.ReceiveCoreMessage(TGuiMessage::CORE_CONF, 0, text);
            },
            [&] {
                for (int i = 0; i < kConfCalls; ++i)
                    parts += text.split(TGuiMessage::kFieldSeparator, Qt::KeepEmptyParts, Qt::CaseSensitive).size();
            });
    }
    benchmark::DoNotOptimize(parts);
    times.SetRatio(state, "x_split");
    state.counters["ns_per_text"] = times.WorkPerOperation<std::nano>(state, kConfCalls);
}
}  // namespace

BENCHMARK(BM_LoadingProgressBurst)->ArgName("paint")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AdjustCenterPanel)->ArgName("resize")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowLoadingPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReceiveConf)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
