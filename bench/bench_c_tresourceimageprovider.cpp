// The image provider at a receiver: RESOURCE_DATA through ReceiveMessage over a 9 MiB
// picture's data held in memory, per packet, against AddPacket on a bare receiver of the same
// description (counter "x_receiver"); the completion (MD5, cache write, texture load) is timed
// apart ("completion_ms"). Then GenerateTextureFromfiles of a 4096 x 4096 PNG (read, MD5, cache
// copy, decode, preview, texture) against QImageReader::read of the same file ("x_read").
#include "benchsupport.h"
#include "c_tresourceimage.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourceunpacketizer.h"
#include "c_tsynchresource.h"
#include "s_tnewresourcedata.h"
#include "s_tresourcedata.h"
#include "s_tresourcepacket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

namespace {
const int kDataBytes = BenchSupport::SmokeOr<int>(9 * 1024 * 1024, 256 * 1024);
const int kSide = BenchSupport::SmokeOr<int>(4096, 512);
constexpr quint32 kPicture = 3355443 * 2 + 7;  // another user's shared id

// Built once and then shared by both benchmarks, so making the packets and the PNG falls outside
// the timed rounds. Members are destroyed in reverse order: the manager goes before the temporary
// folder that holds its cache.
struct S_TWorld
{
    S_TWorld()
    {
        // Must come before the manager and its images, since Qt allows pixmaps only once a
        // QGuiApplication exists.
        BenchSupport::StartApplication<QGuiApplication>(dir.path());
        cache = dir.filePath(QStringLiteral("cache/"));
        QDir().mkpath(cache);
        manager = std::make_unique<C_TResourceManager>();
        manager->InitSystemResources();
        provider = manager->GetImageProvider();
        provider->SetDownloadFolder(cache);
        // Plays the other user's side: this short-lived image only supplies the item that makes
        // the picture's id and owner 0x99 known to the manager before data for it arrives.
        C_TResourceImage sent(manager.get(), I_TResource::TLocal);
        sent.SetID(kPicture);
        sent.SetPath(QStringLiteral("/their/p.png"));
        sent.SetOwner(0x99);
        sent.SetRect(0, 0, 64, 64);
        manager->AddItem(sent.ToSynchItem(0x99));

        // Left uninitialized because the loop below overwrites every byte. The fixed seed gives
        // the same bytes, and so the same MD5, on every run.
        data = QByteArray(kDataBytes, Qt::Uninitialized);
        std::mt19937 random(7);
        for (int i = 0; i < data.size(); ++i) data[i] = char(random());
        announce.m_resID = kPicture;
        announce.m_dataSize = quint32(data.size());
        announce.m_md5 = QCryptographicHash::hash(data, QCryptographicHash::Md5);
        // Same id, size and MD5 as the announcement, so the bare receiver takes in the same
        // transfer as the provider.
        description.m_resID = kPicture;
        description.m_dataSize = announce.m_dataSize;
        description.m_md5 = announce.m_md5;
        for (int i = 0; i < s_TResourcePacket::CountFor(description.m_dataSize); ++i) {
            auto m = std::make_unique<S_TResourceData>();
            m->m_resID = kPicture;
            m->m_packetIndex = quint32(i);
            // Packet i starts at i times the payload size; mid() cuts the last one short when the
            // data ends inside it.
            m->m_buff = data.mid(i * int(s_TResourcePacket::kPayloadSize), int(s_TResourcePacket::kPayloadSize));
            packets.push_back(std::move(m));
        }
        png = dir.filePath(QStringLiteral("big.png"));
        QImage picture(kSide, kSide, QImage::Format_RGB32);
        // The masks wrap each channel at 256: x = 300, y = 5 gives red 44, green 5 and blue 41.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) picture.setPixel(x, y, qRgb(x & 255, y & 255, (x ^ y) & 255));
        picture.save(png, "PNG");
    }
    QTemporaryDir dir;
    QString cache;
    QString png;
    std::unique_ptr<C_TResourceManager> manager;
    C_TResourceImageProvider* provider = nullptr;
    QByteArray data;
    S_TNewResourceData announce;
    s_TPacketDescription description;
    // Owned here for the whole run. The benchmarks hand out raw pointers, and the same packets
    // serve again in every iteration.
    std::vector<std::unique_ptr<S_TResourceData>> packets;
};

S_TWorld& World()
{
    static S_TWorld world;
    return world;
}

void BM_ReceivePictureData(benchmark::State& state)
{
    S_TWorld& w = World();
    BenchSupport::S_TTimes times;
    double completion = 0;
    const int count = int(w.packets.size());
    for (auto _ : state) {
        // Announced before the timed round, so its cost counts in neither figure.
        w.provider->ReceiveMessage(&w.announce);
        times.Round(
            state,
            [&] {
                // Stops one short of the end, because the last packet triggers the completion: of
                // 3 packets, 0 and 1 go here and 2 is sent below.
                for (int i = 0; i + 1 < count; ++i) w.provider->ReceiveMessage(w.packets[size_t(i)].get());
            },
            [&] {
                // A new receiver each round, so it never holds packets from the round before; its
                // construction counts in the reference time.
                C_TResourceUnPacketizer receiver(w.description, true);
                for (int i = 0; i + 1 < count; ++i) receiver.AddPacket(w.packets[size_t(i)].get());
            },
            count - 1);
        // Timed with its own clock, outside the round, so that the completion does not distort the
        // cost per packet.
        const auto t0 = std::chrono::steady_clock::now();
        w.provider->ReceiveMessage(w.packets.back().get());
        completion += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    times.SetRatio(state, "x_receiver");
    state.counters["packets"] = double(count);
    // Mean per iteration: 60 ms summed over 5 iterations gives 12.
    state.counters["completion_ms"] = completion / double(state.iterations());
}

void BM_RegisterLargePng(benchmark::State& state)
{
    S_TWorld& w = World();
    // Created once, outside the loop, so the timing leaves it out; each iteration registers the
    // file again under this same id.
    const quint32 id = w.manager->CreateResource(1, 4, QString(), QStringLiteral("bench"), true, false, 1, 0);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                quint32 width = 0;
                quint32 height = 0;
                benchmark::DoNotOptimize(w.provider->GenerateTextureFromfiles(id, QString(), w.png, width, height, true));
            },
            [&] { benchmark::DoNotOptimize(QImageReader(w.png).read()); });
    }
    times.SetRatio(state, "x_read");
}
}  // namespace

// The reported time is the one set by hand within the loop, not the loop's whole duration, which
// would include the reference and the completion.
BENCHMARK(BM_ReceivePictureData)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(BenchSupport::Rounds(5));
BENCHMARK(BM_RegisterLargePng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchSupport::Rounds(3));

BENCHMARK_MAIN();
