// C_TMessageEmitter::Emit to 10 receivers of one type, against 10 direct virtual
// ReceiveMessage calls on the same receivers (counter "x_direct" = emit time / direct time).
#include "benchsupport.h"
#include "c_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "s_tsessionallowuser.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kReceivers = 10;
constexpr int kRepetitions = 1000;  // emits per timed batch, so the clock's cost does not count

class C_TCountingReceiver final : public I_TMessageReceiver
{
public:
    void ReceiveMessage(S_TMessage* message) override
    {
        ++m_count;
        benchmark::DoNotOptimize(message);
    }
    long m_count = 0;
};

void BM_EmitTenReceivers(benchmark::State& state)
{
    std::vector<std::unique_ptr<C_TCountingReceiver>> receivers;
    std::vector<I_TMessageReceiver*> direct;
    C_TMessageEmitter emitter;
    // Another type listed as well, so the map is not a single entry.
    C_TCountingReceiver other;
    emitter.Subscribe(&other, 112);
    for (int i = 0; i < kReceivers; ++i) {
        receivers.push_back(std::make_unique<C_TCountingReceiver>());
        emitter.Subscribe(receivers.back().get(), S_TSessionAllowUser::kType);
        direct.push_back(receivers.back().get());
    }
    benchmark::DoNotOptimize(direct.data());
    S_TSessionAllowUser message;

    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int r = 0; r < kRepetitions; ++r) emitter.Emit(&message); },
            [&] {
                for (int r = 0; r < kRepetitions; ++r) {
                    for (I_TMessageReceiver* receiver : direct) receiver->ReceiveMessage(&message);
                    benchmark::ClobberMemory();
                }
            });
    }
    if (receivers.front()->m_count != 2L * kRepetitions * long(state.iterations()))
        state.SkipWithError("a receiver missed deliveries");
    times.SetRatio(state, "x_direct");
    state.counters["ns_emit"] = times.WorkPerOperation<std::nano>(state, kRepetitions);
}

}  // namespace

BENCHMARK(BM_EmitTenReceivers)->UseManualTime();

BENCHMARK_MAIN();
