// The image provider's upload step with 1, 10 and 100 listed transfers, from memory and from
// files, each step at a rate that allows 200 passes (200 packets a transfer, none finishing),
// against a loop that reads the same 1400-byte chunks and encodes RESOURCE_DATA with the codec
// (counter "x_reference"); "packets_per_s" is the step's rate. The step's messages go to a
// channel-4 client that encodes each one and drops the bytes, so both sides pay the codec.
// Then the payload bytes one 30 ms step hands out with 10 transfers, over the budget
// rate * 30 / 1000 at 30, 8403 and 16777 kbit/s (counter "x_budget": at least 1, and at most
// one pass of packets over).
#include "benchsupport.h"
#include "c_tbandwitdthmanager.h"
#include "c_tclock.h"
#include "c_tnetworkobserver.h"
#include "c_tprocotolservermanager.h"
#include "c_tresourceimageprovider.h"
#include "c_tresourcemanager.h"
#include "c_tresourcepacketizer.h"
#include "c_tserversmanagerprobe.h"
#include "c_tsharedfileprobe.h"
#include "c_ttestclock.h"
#include "i_tsequencerclient.h"
#include "i_tserversmanager.h"
#include "s_tresourcedata.h"
#include "tchannels.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kPasses = 200;
constexpr int kPacketsPerTransfer = 256;  // more than a step's passes: none finishes
constexpr qint64 kStepMs = 30;
constexpr quint32 kFirstId = 3355443;

// Channel 4 as far as the codec: every message encoded, the bytes dropped.
class C_TEncodingSink final : public I_TSequencerClient
{
public:
    bool TSendMessage(S_TMessage* message) override
    {
        const QByteArray bytes = S_TMessage::ToByte(message);
        benchmark::DoNotOptimize(bytes.constData());
        if (auto* data = dynamic_cast<S_TResourceData*>(message)) m_payloadBytes += quint64(data->m_buff.size());
        return !bytes.isEmpty();
    }
    void ReceiveMessage(S_TMessage*) override {}
    bool IsMedia() override { return false; }
    quint32 GetFrame(qint64& ms) override
    {
        ms = 0;
        return 0;
    }
    quint64 GetFrameTime(bool) override { return 0; }
    bool UpdateFrame(bool) override { return true; }
    void ClearCreator() override {}
    void Detach() override {}
    void AskInitTable() override {}
    void StartFrameClock() override {}
    void ServerConnect(S_TServerConnect*) override {}
    void SessionCreate(S_TSessionCreate*) override {}
    void SessionConnect(S_TSessionConnect*) override {}
    void SessionDisconnect(S_TSessionDisconnect*) override {}
    void CheckQuit() override {}
    QString GetClassName() override { return QStringLiteral("C_TEncodingSink"); }

    quint64 m_payloadBytes = 0;
};

struct S_TWorld
{
    S_TWorld()
    {
        BenchSupport::StartApplication<QGuiApplication>(dir.path());
        C_TClock::Set(&clock);
        C_TBandwitdthManager::Create();
        I_TServersManager::Create();
        auto* servers = dynamic_cast<C_TProcotolServerManager*>(I_TServersManager::Get());
        if (servers) C_TServersManagerProbe::Install(*servers, TChannel::kFile, nullptr, &sink);
        manager = new C_TResourceManager();
        manager->InitSystemResources();
        provider = manager->GetImageProvider();
        std::mt19937 random(11);
        data = QByteArray(kPacketsPerTransfer * 1400, Qt::Uninitialized);
        for (char& c : data) c = char(random());
        for (int i = 0; i < 100; ++i) {
            const QString path = dir.filePath(QStringLiteral("f%1.bin").arg(i));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(data);
            paths << path;
        }
        clock.Advance(1000);
        // With nothing listed, a step only records the time: every later step has a budget.
        C_TSharedFileProbe::UpdateUpload(*provider);
    }
    void SetRate(quint64 bytesPerSecond)
    {
        C_TBandwitdthManager::GetInstance()->GetObserver(C_TBandwitdthManager::kFile)->SetBitrate(quint32(bytesPerSecond));
    }
    // n transfers held as shared files and listed, each from packet 0.
    void List(int n, bool fromFiles)
    {
        C_TSharedFileProbe::ClearUploads(*provider);
        for (int i = 0; i < n; ++i) {
            const quint32 id = kFirstId + quint32(i);
            C_TResourcePacketizer* sender = fromFiles ? new C_TResourcePacketizer(id, 1, paths[i])
                                                      : new C_TResourcePacketizer(id, data);
            C_TSharedFileProbe::HoldFile(*provider, id, sender);
            C_TSharedFileProbe::List(*provider, sender);
        }
    }
    // Every listed sender back to packet 0 (a file's sender reads its file again: untimed).
    void Rewind()
    {
        for (C_TResourcePacketizer* sender : C_TSharedFileProbe::Uploads(*provider)) {
            sender->Reset();
        }
    }
    void Step()
    {
        clock.Advance(kStepMs);
        C_TSharedFileProbe::UpdateUpload(*provider);
    }

    QTemporaryDir dir;
    C_TTestClock clock;
    C_TEncodingSink sink;
    C_TResourceManager* manager = nullptr;
    C_TResourceImageProvider* provider = nullptr;
    QByteArray data;
    QStringList paths;
};

S_TWorld& World()
{
    static S_TWorld world;
    return world;
}

void BM_UploadStep(benchmark::State& state)
{
    S_TWorld& w = World();
    const int n = int(state.range(0));
    const bool fromFiles = state.range(1) != 0;
    w.List(n, fromFiles);
    // A budget of exactly kPasses passes: n * kPasses packets of 1400 bytes in 30 ms.
    w.SetRate(quint64(n) * kPasses * 1400 * 1000 / kStepMs);
    std::vector<std::unique_ptr<QFile>> files;
    for (int i = 0; fromFiles && i < n; ++i) {
        files.push_back(std::make_unique<QFile>(w.paths[i]));
        files.back()->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.RoundFrom(
            state, [&] { w.Rewind(); }, [&] { w.Step(); },
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                    for (int i = 0; i < n; ++i) {
                        S_TResourceData m;
                        if (fromFiles) {
                            files[i]->seek(qint64(pass) * 1400);
                            m.m_buff = files[i]->read(1400);
                        } else {
                            m.m_buff = w.data.mid(pass * 1400, 1400);
                        }
                        m.m_resID = kFirstId + quint32(i);
                        m.m_packetIndex = quint32(pass);
                        const QByteArray bytes = S_TMessage::ToByte(&m);
                        benchmark::DoNotOptimize(bytes.constData());
                    }
            });
    }
    times.SetRatio(state, "x_reference");
    const double seconds = std::chrono::duration<double>(times.m_work).count() / double(state.iterations());
    if (seconds > 0) state.counters["packets_per_s"] = double(n) * kPasses / seconds;
    C_TSharedFileProbe::ClearUploads(*w.provider);
}

void BM_BytesPerStep(benchmark::State& state)
{
    S_TWorld& w = World();
    const quint64 rate = quint64(state.range(0)) * 125;  // kbit/s to bytes per second
    w.List(10, false);
    w.SetRate(rate);
    const quint64 before = w.sink.m_payloadBytes;
    quint64 steps = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, [&] { w.Step(); }, [] {});
        ++steps;
        // Transfers that finish are listed again from packet 0.
        if (C_TSharedFileProbe::Uploads(*w.provider).size() < 10) w.List(10, false);
    }
    const double budget = double(rate) * kStepMs / 1000.0;
    if (steps > 0) {
        state.counters["bytes_per_step"] = double(w.sink.m_payloadBytes - before) / double(steps);
        state.counters["x_budget"] = double(w.sink.m_payloadBytes - before) / double(steps) / budget;
    }
    C_TSharedFileProbe::ClearUploads(*w.provider);
}
}  // namespace

BENCHMARK(BM_UploadStep)
    ->ArgsProduct({{1, 10, 100}, {0, 1}})
    ->ArgNames({"transfers", "files"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchSupport::Rounds(20));
BENCHMARK(BM_BytesPerStep)
    ->Arg(30)
    ->Arg(8403)
    ->Arg(16777)
    ->ArgName("kbit_s")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(BenchSupport::Rounds(200));

BENCHMARK_MAIN();
