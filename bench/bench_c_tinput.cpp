// The input object's per-event costs, at a fast mouse's rate (about 1000 events a second, so
// 30 per 30 ms step):
// - one step of 30 OnMouseEvent calls (slot 0 and the copy handed to the event manager's
//   queue) and its UpdateFrame, against 30 plain heap copies of a QMouseEvent
//   ("x_qmouseevent_copy"); "step_us" is one step and "step_share" its share of the 30 ms step;
// - the native filter per native message with the helper library absent after its one
//   attempt, against an empty nativeEventFilter ("x_empty_filter").
#include "bench_renderer_world.h"
#include "c_teventmanager.h"
#include "c_teventmanagerinputprobe.h"
#include "c_tinput.h"
#include "c_twindowsevent.h"

#include <QAbstractNativeEventFilter>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {
constexpr int kEventsPerStep = 30;
constexpr int kMessages = 1000;

std::vector<std::unique_ptr<QMouseEvent>> Moves()
{
    std::vector<std::unique_ptr<QMouseEvent>> moves;
    for (int i = 0; i < kEventsPerStep; ++i) {
        const QPointF at(100 + 10 * i, 200 + 5 * i);
        moves.push_back(std::make_unique<QMouseEvent>(QEvent::MouseMove, at, at, at, Qt::NoButton, Qt::LeftButton,
                                                      Qt::NoModifier));
    }
    return moves;
}

void BM_MouseEventsOfOneStep(benchmark::State& state)
{
    BenchRenderer::World();
    C_TInput* input = C_TInput::GetInstance();
    C_TEventManager* events = BenchRenderer::World().main->GetEventManager();
    const std::vector<std::unique_ptr<QMouseEvent>> moves = Moves();
    std::vector<std::unique_ptr<QMouseEvent>> copies;
    copies.reserve(kEventsPerStep);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state,
            [&] {
                C_TEventManagerInputProbe::ClearQueued(*events);
                copies.clear();
            },
            [&] {
                for (const auto& move : moves) input->OnMouseEvent(move.get());
                input->UpdateFrame();
            },
            [&] {
                for (const auto& move : moves) copies.push_back(std::make_unique<QMouseEvent>(*move));
                benchmark::DoNotOptimize(copies.data());
            });
    }
    C_TEventManagerInputProbe::ClearQueued(*events);
    times.SetRatio(state, "x_qmouseevent_copy");
    const double us = times.WorkPerOperation<std::micro>(state, 1);
    state.counters["step_us"] = us;
    state.counters["step_share"] = us / 30000.0;
}

class C_TEmptyFilter final : public QAbstractNativeEventFilter
{
public:
    bool nativeEventFilter(const QByteArray&, void*, long*) override { return false; }
};

void BM_NativeFilterPerMessage(benchmark::State& state)
{
    BenchRenderer::World();
    C_TWindowsEvent pen;
    C_TEmptyFilter empty;
    QAbstractNativeEventFilter* filters[] = {&pen, &empty};
    benchmark::DoNotOptimize(filters);
    const QByteArray type = QByteArrayLiteral("xcb_generic_event_t");
    int message = 0;
    long result = 0;
    // The one attempt at the library, before the timing.
    filters[0]->nativeEventFilter(type, &message, &result);
    int taken = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kMessages; ++i) taken += filters[0]->nativeEventFilter(type, &message, &result);
            },
            [&] {
                for (int i = 0; i < kMessages; ++i) taken += filters[1]->nativeEventFilter(type, &message, &result);
            },
            kMessages);
    }
    benchmark::DoNotOptimize(taken);
    times.SetRatio(state, "x_empty_filter");
    state.counters["message_ns"] = times.WorkPerOperation<std::nano>(state, kMessages);
}
}  // namespace

// A fixed number of rounds keeps the run short.
BENCHMARK(BM_MouseEventsOfOneStep)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_NativeFilterPerMessage)->UseManualTime()->Iterations(2000);

BENCHMARK_MAIN();
