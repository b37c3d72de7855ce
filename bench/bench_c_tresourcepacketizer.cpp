// The sender of a 50 MB file: the MD5 read at open, then every GetNextPacket (a seek and a
// 1400-byte read each), against reading the same file in 64 KiB chunks into an MD5. Counter
// "x_hash" is that ratio; "packets_per_s" the sender's rate and "x_top_rate" that rate over
// the file channel's top rate, about 1,500 packets a second (16777 kbit/s).
#include "benchsupport.h"
#include "c_tresourcepacketizer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {
const qint64 kFileBytes = BenchSupport::SmokeOr<qint64>(50 * 1000 * 1000, 1000 * 1000);
constexpr double kTopPacketsPerSecond = 16777.0 * 125.0 / 1400.0;  // ~1,498

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        path = dir.filePath(QStringLiteral("fifty.bin"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        std::mt19937 random(50);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < kFileBytes; written += block.size()) {
            for (int i = 0; i < block.size(); ++i) block[i] = char(random());
            file.write(block.constData(), qMin<qint64>(block.size(), kFileBytes - written));
        }
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    QString path;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

void BM_PacketizeFile(benchmark::State& state)
{
    S_Setup& s = Setup();
    BenchSupport::S_TTimes times;
    int packets = 0;
    QByteArray sink;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                C_TResourcePacketizer sender(1, 1, s.path);
                s_TResourcePacket packet;
                packets = 0;
                while (sender.GetNextPacket(packet)) ++packets;
                benchmark::DoNotOptimize(packet.m_data.constData());
            },
            [&] {
                QFile file(s.path);
                file.open(QIODevice::ReadOnly);
                QCryptographicHash digest(QCryptographicHash::Md5);
                while (!file.atEnd()) digest.addData(file.read(64 * 1024));
                sink = digest.result();
                benchmark::DoNotOptimize(sink.constData());
            });
    }
    times.SetRatio(state, "x_hash");
    const double secondsPerRound = std::chrono::duration<double>(times.m_work).count() / double(state.iterations());
    if (secondsPerRound > 0) {
        state.counters["packets_per_s"] = packets / secondsPerRound;
        state.counters["x_top_rate"] = packets / secondsPerRound / kTopPacketsPerSecond;
    }
    state.counters["packets"] = packets;
}
}  // namespace

BENCHMARK(BM_PacketizeFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(5));

BENCHMARK_MAIN();
