// C_TMessageEmitter::Emit to 10 receivers of one type, against 10 direct virtual
// ReceiveMessage calls on the same receivers (counter "x_direct" = emit time / direct time).
#include "c_tmessageemitter.h"
#include "i_tmessagereceiver.h"
#include "s_tsessionallowuser.h"

#include <benchmark/benchmark.h>

#include <chrono>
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
    using Clock = std::chrono::steady_clock;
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

    Clock::duration workTime{}, referenceTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < kRepetitions; ++r) emitter.Emit(&message);
        const auto t1 = Clock::now();
        for (int r = 0; r < kRepetitions; ++r) {
            for (I_TMessageReceiver* receiver : direct) receiver->ReceiveMessage(&message);
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    if (receivers.front()->m_count != 2L * kRepetitions * long(state.iterations()))
        state.SkipWithError("a receiver missed deliveries");
    if (referenceTime.count() > 0)
        state.counters["x_direct"] = double(workTime.count()) / double(referenceTime.count());
    state.counters["ns_emit"] =
        std::chrono::duration<double, std::nano>(workTime).count() / (double(state.iterations()) * kRepetitions);
}

}  // namespace

BENCHMARK(BM_EmitTenReceivers)->UseManualTime();

BENCHMARK_MAIN();
