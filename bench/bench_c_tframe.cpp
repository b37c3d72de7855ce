// A logical frame of 50 RET_UPDATE_ITEM messages of 100 bytes each, read
// (C_TFrame::Deserialize) and written (C_TFrame::Serialize), against memcpy of the
// frame's bytes measured in the same run (counter "x_memcpy" = frame time / memcpy time).
#include "benchsupport.h"
#include "c_tframe.h"
#include "s_tretupdateitem.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

constexpr int kMessages = 50;
constexpr int kMessageFrameSize = 100;  // header 20 + body 78 + end marker 2

std::unique_ptr<C_TFrame> UpdateFrame()
{
    std::unique_ptr<C_TFrame> frame(new C_TFrame(7));
    for (int i = 0; i < kMessages; ++i) {
        auto* update = new S_TRetUpdateItem();
        // The payload is 100 - 26 - 2 = 72 bytes: 26 is the 20-byte header plus the 6 bytes of the
        // 78-byte body that are not m_buff, and 2 is the end marker. Changing one size means
        // changing the others.
        update->m_buff = QByteArray(kMessageFrameSize - 26 - 2, char(i));
        update->m_itemID = quint32(3355443 + i);
        frame->m_messages.append(update);
    }
    return frame;
}

template <typename Work>
void CompareWithMemcpy(benchmark::State& state, const QByteArray& bytes, Work work)
{
    // Allocated at full size before the loop, so the reference times the copy alone and no
    // allocation.
    QByteArray copy(bytes.size(), '\0');
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, work, [&] {
            std::memcpy(copy.data(), bytes.constData(), size_t(bytes.size()));
            benchmark::DoNotOptimize(copy.data());
            // Together with DoNotOptimize, this keeps the compiler from dropping a copy whose
            // result is never read.
            benchmark::ClobberMemory();
        });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    times.SetRatio(state, "x_memcpy");
}

void BM_FrameDeserialize(benchmark::State& state)
{
    const QByteArray bytes = UpdateFrame()->Serialize();
    CompareWithMemcpy(state, bytes, [&] {
        // A new frame for each pass, so its construction and destruction count as part of the
        // measured time.
        C_TFrame frame;
        const bool ok = frame.Deserialize(bytes);
        benchmark::DoNotOptimize(ok);
    });
}

void BM_FrameSerialize(benchmark::State& state)
{
    const std::unique_ptr<C_TFrame> frame = UpdateFrame();
    const QByteArray bytes = frame->Serialize();
    CompareWithMemcpy(state, bytes, [&] {
        const QByteArray written = frame->Serialize();
        benchmark::DoNotOptimize(written.constData());
    });
}

}  // namespace

// Manual time, because each iteration also runs the memcpy, which ordinary timing would add to the
// frame's figure.
BENCHMARK(BM_FrameDeserialize)->UseManualTime();
BENCHMARK(BM_FrameSerialize)->UseManualTime();

BENCHMARK_MAIN();
