// The logical channel's receive path: UpdateFrame over one read of many frames, against a
// memcpy of the same bytes. The per-frame cost at 1,000 and at 10,000 queued frames shows
// whether a backlog costs more than linear time.
#include "../tests/synch/c_tfakechannel.h"
#include "benchsupport.h"
#include "c_tlogicalsequencerclient.h"
#include "s_tdispatchmessage.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstring>

namespace {

QCoreApplication* App()
{
    static QTemporaryDir home;
    static QCoreApplication* app = BenchSupport::StartApplication<QCoreApplication>(home.path());
    return app;
}

// count frames of about frameBytes bytes each, in one buffer.
QByteArray Frames(int count, int frameBytes)
{
    S_TDispatchMessage message;
    message.m_buff = QByteArray(qMax(0, frameBytes - 40), 'x');
    const QByteArray one = S_TMessage::ToByte(&message);
    QByteArray all;
    all.reserve(one.size() * count);
    for (int i = 0; i < count; ++i) all += one;
    return all;
}

void BM_LogicalUpdateFrame(benchmark::State& state)
{
    App();
    const int count = static_cast<int>(state.range(0));
    const QByteArray bytes = Frames(count, static_cast<int>(state.range(1)));
    C_TFakeChannel channel;
    C_TLogicalSequencerClient client(&channel);
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        channel.Queue(bytes);
        times.Round(
            state, [&] { client.UpdateFrame(true); },
            [&] {
                std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
                benchmark::DoNotOptimize(copy.data());
            });
    }
    times.SetRatio(state, "ratio_vs_memcpy");
    state.counters["ns_per_frame"] = times.WorkPerOperation<std::nano>(state, count);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

}  // namespace

BENCHMARK(BM_LogicalUpdateFrame)->Args({1000, 100})->Args({10000, 100})->Args({100, 65536})->UseManualTime();

BENCHMARK_MAIN();
