// A shared screen's pictures at 1920 × 1080. BM_PushFrame: one granted picture with 0 %, 10 %
// or 40 % of its 480 tiles changed (40 % is past the 33 % at which the whole picture goes),
// against memcmp of two such frames ("x_memcmp"); counters "bytes_per_message", "png_share"
// (of the parts sent) and "period_share", the time as a share of the 33 ms a picture has at
// 30 pictures a second. BM_RetTextureBuffer: the same messages at a receiver, recomposed
// into its stream, against QImage::loadFromData of their parts alone ("x_load").
#include "../tests/synch/c_tfakechannel.h"
#include "benchcontroller.h"
#include "c_tfilesequencerclient.h"
#include "c_tresourcemanager.h"
#include "c_tresourcestreamimageprovider.h"
#include "c_tserversmanagerprobe.h"
#include "s_treceivetexture.h"
#include "s_tsplittedtexturebuffer.h"
#include "tchannels.h"
#include "tconcretemanagers.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRows = kHeight / 64;
constexpr int kTiles = (kWidth / 64) * kRows;

struct S_TWorld
{
    S_TWorld()
    {
        I_TServersManager::Create();
        manager = controller.main->GetResourceManager();
        manager->InitSystemResources();
        provider = manager->GetImageStreamProvider();
        C_TServersManagerProbe::Install(*ConcreteServersManager(), TChannel::kFile, &channel, &client);
    }
    BenchSupport::S_TController controller;
    C_TFakeChannel channel;
    C_TFileSequencerClient client{&channel};
    C_TResourceManager* manager = nullptr;
    C_TResourceStreamImageProvider* provider = nullptr;
};

S_TWorld& World()
{
    static S_TWorld* world = new S_TWorld();  // lives as long as the application object
    return *world;
}

// A desktop-like picture: bands of colour with some detail, so tiles encode as they would.
QImage Desktop(int variant)
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32);
    image.fill(QColor(230, 230, 235));
    QPainter painter(&image);
    for (int y = 0; y < kHeight; y += 24) {
        painter.fillRect(0, y, kWidth, 12, QColor::fromHsv((y * 3 + variant * 40) % 360, 60, 220));
        painter.drawText(8 + variant * 3, y + 10, QStringLiteral("window %1 line %2").arg(variant).arg(y));
    }
    return image;
}

// The base with the first share of tiles taken from the variant.
QImage Changed(const QImage& base, const QImage& variant, int percent)
{
    QImage image = base.copy();
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const int count = kTiles * percent / 100;
    for (int i = 0; i < count; ++i) {
        const QRect tile((i / kRows) * 64, (i % kRows) * 64, 64, i % kRows == kRows - 1 ? 64 + kHeight % 64 : 64);
        painter.drawImage(tile.topLeft(), variant.copy(tile));
    }
    return image;
}

void Grant(C_TResourceStreamImageProvider* provider, quint32 id)
{
    S_TReceiveTexture grant;
    grant.m_resID = id;
    provider->ReceiveMessage(&grant);
}

QList<S_TSplittedTextureBuffer*> TakeSent(C_TFakeChannel& channel)
{
    QList<S_TSplittedTextureBuffer*> out;
    for (S_TMessage* m : channel.m_sent)
        if (auto* buffer = dynamic_cast<S_TSplittedTextureBuffer*>(m)) out << buffer;
    return out;
}

void BM_PushFrame(benchmark::State& state)
{
    S_TWorld& world = World();
    const int percent = int(state.range(0));
    const quint32 id = world.manager->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    const QImage base = Desktop(0);
    // Two pictures changed in the same tiles, pushed in turn: each differs from the last.
    const QImage pictures[2] = {Changed(base, Desktop(1), percent), Changed(base, Desktop(2), percent)};
    int w = 0, h = 0;
    world.provider->PushFrame(id, percent ? pictures[1] : base, w, h, false);
    world.channel.ClearSent();

    BenchSupport::S_TTimes times;
    qint64 bytes = 0, messages = 0, parts = 0, pngParts = 0;
    int round = 0;
    int sink = 0;
    for (auto _ : state) {
        const QImage& picture = percent ? pictures[round++ % 2] : base;
        Grant(world.provider, id);
        times.Round(
            state, [&] { world.provider->PushFrame(id, picture, w, h, false); },
            [&] { sink += std::memcmp(picture.constBits(), pictures[1].constBits(), size_t(picture.sizeInBytes())); });
        for (const S_TSplittedTextureBuffer* sent : TakeSent(world.channel)) {
            ++messages;
            bytes += sent->GetSize();
            for (const S_TSplittedTextureBuffer::S_TPart& part : sent->m_parts) {
                ++parts;
                if (part.m_format == C_TResourceStreamImageProvider::kFormatPng) ++pngParts;
            }
        }
        world.channel.ClearSent();
    }
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_memcmp");
    if (messages) state.counters["bytes_per_message"] = double(bytes) / double(messages);
    if (parts) state.counters["png_share"] = double(pngParts) / double(parts);
    state.counters["period_share"] = times.WorkPerOperation<std::milli>(state, 1) / (1000.0 / 30.0);
    world.manager->DeleteResource(id);
}

void BM_RetTextureBuffer(benchmark::State& state)
{
    S_TWorld& world = World();
    const int percent = int(state.range(0));
    const quint32 producer = world.manager->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    const quint32 receiver = world.manager->CreateResource(7, 4, QString(), QString(), true, false, 1, 0);
    const QImage base = Desktop(0);
    int w = 0, h = 0;
    world.channel.ClearSent();
    world.provider->PushFrame(producer, base, w, h, false);
    Grant(world.provider, producer);
    world.provider->PushFrame(producer, Changed(base, Desktop(1), percent), w, h, false);
    // The first, whole picture gives the receiver its reference; the change is measured.
    std::vector<std::unique_ptr<S_TSplittedTextureBuffer>> messages;
    for (const S_TSplittedTextureBuffer* m : TakeSent(world.channel)) {
        auto copy = std::make_unique<S_TSplittedTextureBuffer>();
        m->CopyTo(copy.get());
        copy->m_resID = receiver;
        messages.push_back(std::move(copy));
    }
    world.channel.ClearSent();
    if (messages.size() != 2) {
        state.SkipWithError("the producer sent no change");
        return;
    }
    world.provider->ReceiveMessage(messages.front().get());
    messages.erase(messages.begin());

    BenchSupport::S_TTimes times;
    int sink = 0;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (const auto& m : messages) world.provider->ReceiveMessage(m.get());
            },
            [&] {
                for (const auto& m : messages)
                    for (const S_TSplittedTextureBuffer::S_TPart& part : m->m_parts) {
                        QImage image;
                        image.loadFromData(part.m_data);
                        sink += image.width();
                    }
            });
    }
    benchmark::DoNotOptimize(sink);
    times.SetRatio(state, "x_load");
    world.manager->DeleteResource(producer);
    world.manager->DeleteResource(receiver);
}
}  // namespace

BENCHMARK(BM_PushFrame)->Arg(0)->Arg(10)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(40));
BENCHMARK(BM_RetTextureBuffer)->Arg(10)->Arg(40)->UseManualTime()->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(40));

BENCHMARK_MAIN();
