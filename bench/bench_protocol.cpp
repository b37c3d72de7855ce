// Frame writing and reading, the receive backlog, and the message factory. Every figure
// comes with a reference measured in the same run:
// - BM_ToByte / BM_ReadFromByte: "x_memcpy" = time per frame / memcpy of the frame's size;
//   keyed runs also give "x_aes" = time per frame / the AES step alone at the same size
//   (C_TAESCipher::EncryptTo for writing; for reading, Crypto++'s CBC ProcessData on each
//   body with its schedule built once), the gap being the frame code's own work; "allocs"
//   counts the heap allocations of one call (the AES step's own included). Reads cycle
//   through 16 selectors, so that every scrambler variant has its share.
// - BM_Backlog: nanoseconds per 100-byte frame cut from a 64 KB buffer and from a 10 MB one,
//   "x_64k" = the 10 MB figure / the 64 KB figure (the target is below 2), for the offset
//   form (one removal per batch) and for the form that removes each frame.
// - BM_Factory: CreateMessage and delete of a mix of four codes / new and delete of plain
//   objects of the same sizes ("x_new"), on one thread and two ("ns_op" is one mix of four).
#include "benchallocations.h"
#include "benchsupport.h"
#include "c_taescipher.h"
#include "c_tcryptoxor32.h"
#include "s_talltable.h"
#include "s_tbuffmessage.h"
#include "s_tempty.h"
#include "s_tmessage.h"
#include "s_tresourcedata.h"
#include "s_tretupdateitem.h"
#include "s_trtt.h"
#include "s_tsessionconnect.h"
#include "tdeployment.h"

#include <QByteArray>
#include <QtEndian>
#include <benchmark/benchmark.h>
#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QString kSessionKey = QStringLiteral("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");

C_TAESCipher* Keyed()
{
    static C_TAESCipher cipher;
    static const bool once = (cipher.SetKey(kSessionKey), true);
    (void)once;
    return &cipher;
}

// A message whose keyless frame has the wanted size: 22 (EMPTY), 100 (RET_UPDATE_ITEM),
// 1432 (RESOURCE_DATA with 1400 data bytes) or 65536 (ALL_TABLE).
std::unique_ptr<S_TMessage> MessageOfFrameSize(int size)
{
    if (size <= 22) return std::make_unique<S_TEmpty>();
    std::unique_ptr<S_TBuffMessage> m;
    if (size <= 100) m = std::make_unique<S_TRetUpdateItem>();
    else if (size <= 2048) m = std::make_unique<S_TResourceData>();
    else m = std::make_unique<S_TAllTable>();
    const int overhead = int(m->GetSize()) + 2;
    const int data = size == 1432 ? 1400 : size - overhead;
    m->m_buff = QByteArray(data, '\0');
    for (int i = 0; i < data; ++i) m->m_buff[i] = char(i * 31 + 7);
    return m;
}

long CountAllocations(const std::function<void()>& f)
{
    return BenchAllocations::Count(f);
}

// Times `work` and `reference`, each run `reps` times per iteration; the benchmark's time is
// that of the iteration's `work` calls, "ns_op" that of one, counter = work time / reference time.
template <typename Work, typename Reference>
void Compare(benchmark::State& state, const char* counter, int reps, Work work, Reference reference)
{
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { for (int r = 0; r < reps; ++r) work(); },
            [&] { for (int r = 0; r < reps; ++r) reference(); });
    }
    times.SetRatio(state, counter);
    state.counters["ns_op"] = times.WorkPerOperation<std::nano>(state, reps);
}

int RepsFor(int bytes)
{
    return bytes >= 4096 ? 1 : 4096 / bytes;
}

void BM_ToByte(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool keyed = state.range(1) != 0;
    std::unique_ptr<S_TMessage> m = MessageOfFrameSize(size);
    if (keyed) m->m_cipher = Keyed();
    const QByteArray sample = S_TMessage::ToByte(m.get());
    QByteArray source(sample.size(), 'x');
    QByteArray target(sample.size(), '\0');
    const int clear = int(m->GetSize()) + 2 - 12;
    QByteArray aesOut(clear + 16, '\0');
    const int reps = RepsFor(size);
    // Each round: the frames, memcpy of their size, and with a key the AES step alone at the
    // same clear size, into a buffer of the caller's (the frame code encrypts in place).
    Clock::duration frameTime{}, copyTime{}, aesTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int r = 0; r < reps; ++r) benchmark::DoNotOptimize(S_TMessage::ToByte(m.get()));
        const auto t1 = Clock::now();
        for (int r = 0; r < reps; ++r) {
            std::memcpy(target.data(), source.constData(), size_t(source.size()));
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        if (keyed) {
            for (int r = 0; r < reps; ++r) {
                Keyed()->EncryptTo(source.constData(), clear, aesOut.data());
                benchmark::ClobberMemory();
            }
        }
        const auto t3 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        frameTime += t1 - t0;
        copyTime += t2 - t1;
        aesTime += t3 - t2;
    }
    state.counters["ns_op"] = std::chrono::duration<double, std::nano>(frameTime).count() / (double(state.iterations()) * reps);
    state.counters["x_memcpy"] = double(frameTime.count()) / double(copyTime.count());
    if (keyed) state.counters["x_aes"] = double(frameTime.count()) / double(aesTime.count());
    state.counters["frame_bytes"] = sample.size();
    state.counters["allocs"] = double(CountAllocations([&] { benchmark::DoNotOptimize(S_TMessage::ToByte(m.get())); }));
    state.SetBytesProcessed(int64_t(state.iterations()) * reps * sample.size());
}

// Crypto++'s CBC decryption with its key schedule built once, as the AES reference of a frame
// read: per body only the IV is reset, and the bytes go into a buffer of the caller's.
struct S_TProcessData
{
    S_TProcessData()
    {
        const QByteArray key = QByteArray::fromHex(kSessionKey.toLatin1());
        decryption.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.constData()), size_t(key.size()),
                                TDeployment::kAesIv, sizeof(TDeployment::kAesIv));
    }
    void Decrypt(const char* cipher, int length, char* out)
    {
        decryption.Resynchronize(TDeployment::kAesIv);
        decryption.ProcessData(reinterpret_cast<CryptoPP::byte*>(out), reinterpret_cast<const CryptoPP::byte*>(cipher),
                               size_t(length));
    }
    CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption decryption;
};

// Frames carry a random selector, and the selector's variant sets the unscrambling's cost
// (one to four passes): a batch cycles through 16 consecutive selectors, every variant in
// the share random selectors give it.
constexpr int kSelectors = 16;

// Reading needs the scrambled bytes again for every frame: a batch of copies is laid out
// in one buffer outside the timed part, then read with the offset form.
void BM_ReadFromByte(benchmark::State& state)
{
    const int size = int(state.range(0));
    const bool keyed = state.range(1) != 0;
    C_TAESCipher* cipher = keyed ? Keyed() : nullptr;
    std::unique_ptr<S_TMessage> m = MessageOfFrameSize(size);
    if (keyed) m->m_cipher = Keyed();
    QByteArray frames[kSelectors];
    for (int s = 0; s < kSelectors; ++s) {
        m->m_cipherSelector = quint16(0x5A30 + s);
        frames[s] = S_TMessage::ToByte(m.get());
    }
    const QByteArray& frame = frames[0];
    const int batch = qMax(kSelectors, (1 << 20) / frame.size() / kSelectors * kSelectors);
    QByteArray batchBytes;
    for (int i = 0; i < batch; ++i) batchBytes += frames[i % kSelectors];
    QByteArray buffer = batchBytes;
    QByteArray target(frame.size(), '\0');
    // The AES reference decrypts the frame's real ciphertext, found under the scrambler (the
    // same under every selector).
    QByteArray plainFrame = frame;
    const quint16 selector = qFromLittleEndian<quint16>(reinterpret_cast<const uchar*>(frame.constData() + 4));
    const quint64 key = C_TCryptoXOR32::KeyFromSelector(selector);
    C_TCryptoXOR32(key).Decrypt(plainFrame.data() + 6, plainFrame.size() - 6, int(key & 0xF));
    const QByteArray ciphertext = plainFrame.mid(12);
    QByteArray plainOut(ciphertext.size(), '\0');
    QByteArray bodies;
    if (keyed)
        for (int i = 0; i < batch; ++i) bodies += ciphertext;
    S_TProcessData reference;
    Clock::duration readTime{}, copyTime{}, aesTime{};
    for (auto _ : state) {
        std::memcpy(buffer.data(), batchBytes.constData(), size_t(batchBytes.size()));  // not timed
        const auto t0 = Clock::now();
        int offset = 0;
        for (int i = 0; i < batch; ++i) {
            S_TMessage* out = nullptr;
            S_TMessage::ReadFromByte(buffer, offset, out, cipher);
            delete out;
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < batch; ++i) {
            std::memcpy(target.data(), batchBytes.constData() + i * frame.size(), size_t(frame.size()));
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        readTime += t1 - t0;
        copyTime += t2 - t1;
        if (keyed) {
            // The AES step alone on each frame's body, laid out as the batch is (the same
            // bytes from memory), into a buffer of the caller's.
            for (int i = 0; i < batch; ++i) {
                reference.Decrypt(bodies.constData() + i * ciphertext.size(), ciphertext.size(), plainOut.data());
                benchmark::ClobberMemory();
            }
            aesTime += Clock::now() - t2;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["ns_op"] = std::chrono::duration<double, std::nano>(readTime).count() / (double(state.iterations()) * batch);
    state.counters["x_memcpy"] = double(readTime.count()) / double(copyTime.count());
    if (keyed) state.counters["x_aes"] = double(readTime.count()) / double(aesTime.count());
    state.counters["frame_bytes"] = frame.size();
    QByteArray one = frame;
    one.detach();  // the reader writes into the buffer: its copy is not the frame's work
    state.counters["allocs"] = double(CountAllocations([&] {
        S_TMessage* out = nullptr;
        int offset = 0;
        S_TMessage::ReadFromByte(one, offset, out, cipher);
        delete out;
    }));
    state.SetBytesProcessed(int64_t(state.iterations()) * batch * frame.size());
}

// A receive buffer holding `bytes` of 100-byte frames. The form that removes each frame
// moves the rest of the buffer every time, so from the 10 MB backlog it cuts only the
// first kCutFromLarge frames (the cost per frame is what counts).
constexpr int kCutFromLarge = 64;

QByteArray Backlog(int bytes)
{
    std::unique_ptr<S_TMessage> m = MessageOfFrameSize(100);
    const QByteArray frame = S_TMessage::ToByte(m.get());
    QByteArray backlog;
    backlog.reserve(bytes);
    while (backlog.size() + frame.size() <= bytes) backlog += frame;
    return backlog;
}

double CutNsPerFrame(const QByteArray& source, bool offsetForm, int maxFrames)
{
    QByteArray buffer = source;
    buffer.detach();
    int frames = 0;
    const auto t0 = Clock::now();
    if (offsetForm) {
        int offset = 0;
        for (; frames < maxFrames; ++frames) {
            S_TMessage* out = nullptr;
            const int r = S_TMessage::ReadFromByte(buffer, offset, out, nullptr);
            delete out;
            if (r != 1) {
                ++frames;
                break;
            }
        }
        buffer.remove(0, offset);
    } else {
        for (; frames < maxFrames; ++frames) {
            S_TMessage* out = nullptr;
            const int r = S_TMessage::ReadFromByte(buffer, out, nullptr);
            delete out;
            if (r != 1) {
                ++frames;
                break;
            }
        }
    }
    benchmark::DoNotOptimize(buffer.data());
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / frames;
}

void BM_Backlog(benchmark::State& state)
{
    const bool offsetForm = state.range(0) != 0;
    static const QByteArray small = Backlog(64 * 1024);
    static const QByteArray large = Backlog(10 * 1024 * 1024);
    double smallNs = 0, largeNs = 0;
    for (auto _ : state) {
        smallNs += CutNsPerFrame(small, offsetForm, 1 << 30);
        largeNs += CutNsPerFrame(large, offsetForm, offsetForm ? (1 << 30) : kCutFromLarge);
    }
    const double n = double(state.iterations());
    state.counters["ns_frame_64k"] = smallNs / n;
    state.counters["ns_frame_10m"] = largeNs / n;
    state.counters["x_64k"] = largeNs / smallNs;
    state.SetLabel(offsetForm ? "offset form, one removal per batch" : "removal per frame");
}

// Plain objects of the sizes of the message classes in the mix.
template <size_t N>
struct Plain
{
    alignas(8) char bytes[N];
};

void BM_Factory(benchmark::State& state)
{
    static const quint16 codes[] = {0, 44, 113, 130};
    constexpr int kMix = 4;
    constexpr int kReps = 256;
    Compare(state, "x_new", kReps,
            [&] {
                for (quint16 code : codes) {
                    S_TMessage* m = S_TMessage::CreateMessage(code);
                    benchmark::DoNotOptimize(m);
                    delete m;
                }
            },
            [&] {
                auto* a = new Plain<sizeof(S_TEmpty)>;
                benchmark::DoNotOptimize(a);
                delete a;
                auto* b = new Plain<sizeof(S_TSessionConnect)>;
                benchmark::DoNotOptimize(b);
                delete b;
                auto* c = new Plain<sizeof(S_TRetUpdateItem)>;
                benchmark::DoNotOptimize(c);
                delete c;
                auto* d = new Plain<sizeof(S_TRtt)>;
                benchmark::DoNotOptimize(d);
                delete d;
            });
    state.SetItemsProcessed(int64_t(state.iterations()) * kReps * kMix);
}

void FrameSizes(benchmark::internal::Benchmark* b)
{
    for (int keyed : {0, 1})
        for (int size : {22, 100, 1432, 65536}) b->Args({size, keyed});
}

}  // namespace

BENCHMARK(BM_ToByte)->Apply(FrameSizes)->UseManualTime();
BENCHMARK(BM_ReadFromByte)->Apply(FrameSizes)->UseManualTime();
BENCHMARK(BM_Backlog)->Arg(1)->Arg(0)->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Factory)->Threads(1)->Threads(2)->UseManualTime();

BENCHMARK_MAIN();
