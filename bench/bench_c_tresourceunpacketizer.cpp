// The receiver over 50 MB of packets, in order and shuffled, in a temporary file and in
// memory, then IsValid (the MD5 of the whole), against one sequential write of the same
// bytes to a file: counter "x_write". Then C_TMissingPackets::Remove over 36,000 packets in
// order, shuffled and every other one first, against the same over 3,600 in the same round:
// "x_per_packet" is the time per packet at 36,000 over that at 3,600, which stays near 1
// unless removing walks the ranges (it would then grow about tenfold).
#include "benchsupport.h"
#include "c_tmissingpackets.h"
#include "c_tresourceunpacketizer.h"
#include "s_tresourcedata.h"
#include "s_tresourcepacket.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {
// Cut into 1400-byte slices, 50,000,000 bytes give 35,714 full packets and a last one of 400
// bytes. The smaller size gives 714 full ones and again a last one of 400, so both sizes exercise
// a short final packet.
const qint64 kDataBytes = BenchSupport::SmokeOr<qint64>(50 * 1000 * 1000, 1000 * 1000);

// The input of the receiver benchmark, built once and only read afterwards. inOrder owns the
// messages and shuffled holds plain pointers to the same objects, so inOrder must stay unchanged
// for as long as shuffled is used.
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QCoreApplication>(dir.path());
        // Set before the first receiver is built, so temporary files that Qt places through
        // QDir::tempPath land in dir and are removed with it.
        qputenv("TMPDIR", dir.path().toUtf8());
        // The bytes may start uninitialized because the loop below writes each of them. The fixed
        // seed gives the same data, and so the same MD5, in every run.
        data = QByteArray(int(kDataBytes), Qt::Uninitialized);
        std::mt19937 random(51);
        for (int i = 0; i < data.size(); ++i) data[i] = char(random());
        description.m_md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5);
        description.m_dataSize = quint32(data.size());
        description.m_resID = 1;
        const int count = s_TResourcePacket::CountFor(description.m_dataSize);
        for (int i = 0; i < count; ++i) {
            auto message = std::make_unique<S_TResourceData>();
            message->m_packetIndex = quint32(i);
            // mid() stops at the end of the data, which makes the last message short. The 1400 has
            // to agree with the packet size behind CountFor, or the slices and the count would not
            // fit together.
            message->m_buff = data.mid(i * 1400, 1400);
            inOrder.push_back(std::move(message));
        }
        for (const auto& m : inOrder) shuffled.push_back(m.get());
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(52));
    }
    QTemporaryDir dir;
    QCoreApplication* app = nullptr;
    QByteArray data;
    s_TPacketDescription description;
    std::vector<std::unique_ptr<S_TResourceData>> inOrder;
    std::vector<S_TResourceData*> shuffled;
};

// Built on the first call, so a run filtered to the removal benchmark alone does not pay for the
// data.
S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// Args: shuffled (0/1), in memory (0/1).
void BM_UnpacketizeFiftyMegabytes(benchmark::State& state)
{
    S_Setup& s = Setup();
    const bool shuffled = state.range(0) != 0;
    const bool inMemory = state.range(1) != 0;
    const QString reference = s.dir.filePath(QStringLiteral("reference.bin"));
    BenchSupport::S_TTimes times;
    bool valid = false;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // A new receiver for each round, since the last one already has all its packets.
                // Its construction and destruction fall inside the timed part, as does the hash in
                // IsValid.
                C_TResourceUnPacketizer receiver(s.description, inMemory);
                if (shuffled) {
                    for (S_TResourceData* m : s.shuffled) receiver.AddPacket(m);
                } else {
                    for (const auto& m : s.inOrder) receiver.AddPacket(m.get());
                }
                valid = receiver.IsValid();
            },
            [&] {
                QFile file(reference);
                // Truncate makes each round write the whole file again. The reference ends once
                // the system has taken the bytes; nothing here waits for them to reach the disk.
                file.open(QIODevice::WriteOnly | QIODevice::Truncate);
                file.write(s.data);
                file.close();
            });
    }
    if (!valid) state.SkipWithError("the data did not check");
    times.SetRatio(state, "x_write");
    state.counters["packets"] = double(s.inOrder.size());
}

// Returns each index from 0 to count - 1 once. For a count of 6, kind 2 gives 0, 2, 4, 1, 3, 5:
// the first half leaves a gap after each removal, the second half closes them. Kind 1 is seeded
// with the count, so its order repeats from run to run; other kinds give ascending order.
std::vector<quint32> RemovalOrder(quint32 count, int kind)
{
    std::vector<quint32> order;
    order.reserve(count);
    if (kind == 2) {
        for (quint32 i = 0; i < count; i += 2) order.push_back(i);
        for (quint32 i = 1; i < count; i += 2) order.push_back(i);
        return order;
    }
    for (quint32 i = 0; i < count; ++i) order.push_back(i);
    if (kind == 1) std::shuffle(order.begin(), order.end(), std::mt19937(count));
    return order;
}

// Arg: 0 in order, 1 shuffled, 2 every other one first.
void BM_MissingPacketsRemove(benchmark::State& state)
{
    constexpr quint32 kLarge = 36000;
    constexpr quint32 kSmall = 3600;
    const int kind = int(state.range(0));
    const std::vector<quint32> large = RemovalOrder(kLarge, kind);
    const std::vector<quint32> small = RemovalOrder(kSmall, kind);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // The set is built inside the timed part, because removing empties it, so its
                // construction is spread over the packets of both sizes.
                C_TMissingPackets missing(kLarge);
                for (quint32 i : large) missing.Remove(i);
                benchmark::DoNotOptimize(missing.IsEmpty());
            },
            [&] {
                C_TMissingPackets missing(kSmall);
                for (quint32 i : small) missing.Remove(i);
                benchmark::DoNotOptimize(missing.IsEmpty());
            });
    }
    // Each side is divided by its own packet count before the two are compared. With 3.6 ms for
    // 36,000 and 0.36 ms for 3,600, both come to 100 ns and the ratio is 1.
    const double large_ns = times.WorkPerOperation<std::nano>(state, kLarge);
    const double small_ns = times.ReferencePerOperation<std::nano>(state, kSmall);
    state.counters["ns_per_packet_36000"] = large_ns;
    state.counters["ns_per_packet_3600"] = small_ns;
    if (small_ns > 0) state.counters["x_per_packet"] = large_ns / small_ns;
}
}  // namespace

// The fixed iteration count keeps the library from repeating these long rounds until its minimum
// time is reached.
BENCHMARK(BM_UnpacketizeFiftyMegabytes)
    ->ArgNames({"shuffled", "memory"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(3));
// DenseRange includes both ends, so orders 0, 1 and 2 all run.
BENCHMARK(BM_MissingPacketsRemove)->ArgName("order")->DenseRange(0, 2)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
