// The signed-in update step with no call trace hook, as the program runs, against the same step
// with a recording hook installed. The controller signs in against the fake back end
// (tests/peers/backend.py, started here) with an account that has no contact room, so that the
// step makes no request and passes one trace point, ProcessPendingJoins, as a running
// client's step does.
// - BM_SignedInStepHookNullAgainstRecorder: each round runs a batch of 50 steps without a
//   hook, then the same batch with the recorder; the iteration time is the hookless batch's.
//   Counters: "us_hookless" and "us_recorded" per step, "hookless_over_recorded" (below 1 by
//   what recording costs), "entries_per_step" the recorder saw, and "signed_in".
// - BM_SignedInStepHeapGrowth: the heap a signed-in client keeps across 200 steps without a
//   hook, read after 10 steps and again after 200 more (malloc's bytes in use). Counter
//   "heap_bytes_per_step": near 0 for a client that can run for days; a trace point that
//   recorded something would show here.
#include "benchsignedin.h"
#include "benchsupport.h"
#include "c_tcalltrace.h"
#include "c_tmain.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringList>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {
// Keeps the entries as a test's recorder does, emptied now and then so that a long run does
// not measure the growth of one list.
class C_TBenchTraceRecorder final : public I_TCallTrace
{
public:
    void Record(const QString& entry) override
    {
        if (m_entries.size() >= kKeep) m_entries.clear();
        m_entries.append(entry);
        ++m_count;
    }
    qint64 Count() const { return m_count; }

private:
    static constexpr int kKeep = 10000;
    QStringList m_entries;
    qint64 m_count = 0;
};

using S_Setup = BenchSupport::S_TSignedIn;

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_SignedInStepHookNullAgainstRecorder(benchmark::State& state)
{
    S_Setup& setup = Setup();
    if (!setup.SignedIn()) {
        state.SkipWithError("the controller is not signed in and online");
        return;
    }
    constexpr int kStepsPerRound = 50;
    C_TBenchTraceRecorder recorder;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kStepsPerRound; ++i) setup.main->Update();
            },
            [&] {
                C_TCallTrace::Set(&recorder);
                for (int i = 0; i < kStepsPerRound; ++i) setup.main->Update();
                C_TCallTrace::Set(nullptr);
            });
    }
    times.SetRatio(state, "hookless_over_recorded");
    state.counters["us_hookless"] = times.WorkPerOperation<std::micro>(state, kStepsPerRound);
    state.counters["us_recorded"] = times.ReferencePerOperation<std::micro>(state, kStepsPerRound);
    const double steps = double(state.iterations()) * kStepsPerRound;
    state.counters["entries_per_step"] = steps > 0 ? double(recorder.Count()) / steps : 0.0;
    state.counters["signed_in"] = setup.SignedIn() ? 1 : 0;
}
BENCHMARK(BM_SignedInStepHookNullAgainstRecorder)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SignedInStepHeapGrowth(benchmark::State& state)
{
    S_Setup& setup = Setup();
    if (!setup.SignedIn()) {
        state.SkipWithError("the controller is not signed in and online");
        return;
    }
    constexpr int kSettleSteps = 10;
    constexpr int kMeasuredSteps = 200;
    double grownBytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSettleSteps; ++i) setup.main->Update();
        const size_t before = mallinfo2().uordblks;
        for (int i = 0; i < kMeasuredSteps; ++i) setup.main->Update();
        const size_t after = mallinfo2().uordblks;
        grownBytes += double(after) - double(before);
    }
    const double steps = double(state.iterations()) * kMeasuredSteps;
    state.counters["heap_bytes_per_step"] = steps > 0 ? grownBytes / steps : 0.0;
    state.counters["signed_in"] = setup.SignedIn() ? 1 : 0;
}
BENCHMARK(BM_SignedInStepHeapGrowth)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
