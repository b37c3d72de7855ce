/*
 * Tests the mixer that decodes the packets of several senders and sums them into frames of 10 ms,
 * each with 480 mono samples at 48 kHz. Tone senders feed it real Opus packets through RtpData(),
 * and the result of Mix() is judged by the energy at each tone; where exact samples matter, fixed
 * jitter buffers take the place of NetEq. Reset() has to come before AddClient(), because a new
 * mixer has room for no client. A test clock moves on by 10 ms per mix, and the last tests use
 * threads and gates to check what may run at the same time.
 */
#include "c_tneteqjitterbuffer.h"
#include "c_topusencoder.h"
#include "c_tsequenceraudioadd.h"
#include "c_ttestclock.h"
#include "s_trtpheader.h"
#include "taudiosignals.h"
#include "tloglevellines.h"
#include "tmediapayloadheader.h"

#include <api/audio/audio_frame.h>

#include <gtest/gtest.h>

#include <QSemaphore>

#include <atomic>
#include <future>
#include <random>
#include <thread>

namespace {
using AudioSignals::Db;
using AudioSignals::Energy;
using AudioSignals::Sine;
using AudioSignals::ToneEnergy;

// One remote sender: a tone encoded as the engine encodes it, one packet per 20 ms.
class C_TToneSender
{
public:
    // A sender carries its own encoder, sequence number and timestamp, so two mixers that are to
    // get the same stream need two senders with equal arguments.
    C_TToneSender(quint32 ssrc, double hz, double amplitude) : m_ssrc(ssrc), m_hz(hz), m_amplitude(amplitude) {}

    // The next 10 ms; the packet that completes is handed to the mixer.
    void Step(C_TSequencerAudioAdd& mixer)
    {
        // The running sample count is handed on so that consecutive chunks join into one unbroken
        // tone.
        const auto chunk = Sine(m_hz, m_amplitude, 480, 48000, m_samples);
        const QByteArray packet = m_encoder.Encode(quint32(m_samples), chunk.data());
        m_samples += 480;
        // The encoder collects two chunks of 10 ms for a packet and returns nothing for the first;
        // sequence and timestamp move only when a packet goes out.
        if (packet.isEmpty()) return;
        S_TRtpHeader header;
        header.m_payloadType = 1;
        header.m_channels = 1;
        header.m_frameType = 1;
        header.m_ssrc = m_ssrc;
        header.m_sequenceNumber = m_sequence++;
        header.m_timestamp = m_timestamp;
        // 960 samples are 20 ms at 48 kHz, the length of one packet.
        m_timestamp += 960;
        mixer.RtpData(reinterpret_cast<const quint8*>(packet.constData()), packet.size(), header, 0);
    }

private:
    C_TOpusEncoder m_encoder{40000};
    const quint32 m_ssrc;
    const double m_hz;
    const double m_amplitude;
    qint64 m_samples = 0;
    quint16 m_sequence = 0;
    quint32 m_timestamp = 960;
};

std::vector<qint16> Samples(const webrtc::AudioFrame& frame)
{
    // Samples are interleaved, so the length is the samples per channel times the channels.
    return std::vector<qint16>(frame.data(), frame.data() + frame.samples_per_channel() * frame.num_channels_);
}

// Runs the senders for the given time, mixing every 10 ms, and returns what was mixed after
// the first skipMs.
std::vector<qint16> MixFor(C_TTestClock& clock, C_TSequencerAudioAdd& mixer, std::vector<C_TToneSender*> senders,
                        int ms, int skipMs = 200, const std::function<void()>& between = {})
{
    // Skipping the start keeps the filling of the jitter buffer and the settling of the decoder
    // out of the measurement. A run of 1000 ms with 200 ms skipped returns 80 frames, or 38400
    // samples.
    std::vector<qint16> out;
    webrtc::AudioFrame frame;
    for (int t = 0; t < ms; t += 10) {
        for (C_TToneSender* sender : senders) sender->Step(mixer);
        if (between) between();
        EXPECT_EQ(mixer.Mix(&frame), 0);
        EXPECT_EQ(frame.samples_per_channel(), 480u);
        if (t >= skipMs) {
            const auto samples = Samples(frame);
            out.insert(out.end(), samples.begin(), samples.end());
        }
        // Time moves only here, in step with the mixing, so the result does not depend on the
        // speed of the machine.
        clock.Advance(10);
    }
    return out;
}

// A jitter buffer that answers fixed frames.
class C_TFixedJitterBuffer final : public I_TJitterBuffer
{
public:
    explicit C_TFixedJitterBuffer(std::vector<qint16> samples, int result = 0)
        : m_samples(std::move(samples)), m_result(result)
    {
    }
    int InsertPacket(const S_TRtpHeader&, const quint8*, int) override { return 0; }
    int GetAudio(webrtc::AudioFrame* frame, bool* muted) override
    {
        // The frame is filled even when the result reports a failure, so a mixer that ignored the
        // result would be caught by the samples. The timestamp 77 is a mark that a test can look
        // for in the mixed frame.
        frame->UpdateFrame(77, m_samples.data(), m_samples.size(), 48000, webrtc::AudioFrame::kNormalSpeech,
                           webrtc::AudioFrame::kVadActive, 1);
        *muted = false;
        return m_result;
    }

private:
    std::vector<qint16> m_samples;
    int m_result;
};

// Installs a maker for one scope; counts what it makes.
class C_TScopedJitterMaker
{
public:
    explicit C_TScopedJitterMaker(std::function<std::unique_ptr<I_TJitterBuffer>()> make)
    {
        // The installed function refers to this object, so the destructor removes it before the
        // counter disappears.
        C_TNetEqJitterBuffer::SetMaker([this, make] {
            ++m_made;
            return make();
        });
    }
    ~C_TScopedJitterMaker() { C_TNetEqJitterBuffer::SetMaker({}); }
    int Made() const { return m_made.load(); }

private:
    // Atomic because a client may be added, and its buffer made, on a thread other than the
    // test's.
    std::atomic<int> m_made{0};
};
}  // namespace

TEST(SequencerAudioAdd, WithoutClientsMixIsSilence)
{
    C_TSequencerAudioAdd mixer;
    EXPECT_EQ(mixer.Mix(nullptr), -1);
    for (int pass = 0; pass < 2; ++pass) {
        webrtc::AudioFrame frame;
        // The frame starts with another length, rate, channel count, timestamp and speech type, so
        // the checks below show that Mix() replaces them all.
        frame.UpdateFrame(9, nullptr, 160, 16000, webrtc::AudioFrame::kCNG, webrtc::AudioFrame::kVadPassive, 2);
        EXPECT_EQ(mixer.Mix(&frame), 0);
        EXPECT_EQ(frame.samples_per_channel(), 480u);
        EXPECT_EQ(frame.sample_rate_hz(), 48000);
        EXPECT_EQ(frame.num_channels(), 1u);
        EXPECT_EQ(frame.timestamp_, 0u);
        EXPECT_EQ(frame.speech_type_, webrtc::AudioFrame::kNormalSpeech);
        EXPECT_EQ(Energy(frame.data(), 480), 0.0);
        // The second pass mixes after a Reset(), when there is a table but still no client in it.
        mixer.Reset();
    }
}

TEST(SequencerAudioAdd, OneClientIsDecodedToItsTone)
{
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer;
    TestLogLines::TakeLevelAndText();
    mixer.Reset();
    mixer.AddClient(3);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    EXPECT_TRUE(lines.contains(QStringLiteral("LOG1 C_TSequencerAudioAdd::~Create() for 120"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("LOG1 C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0x3")));

    C_TToneSender sender(3, 1000, 10000);
    const auto mixed = MixFor(*clock, mixer, {&sender}, 1000);
    ASSERT_FALSE(mixed.empty());
    // A sine of amplitude 10000 has an RMS of 10000 / √2, about 7071. The decibels are doubled
    // because RMS is an amplitude, whereas Db() is applied to energies elsewhere.
    EXPECT_NEAR(Db(AudioSignals::Rms(mixed) / 7071.0) * 2, 0.0, 1.0);
    const double tone = ToneEnergy(mixed, 1000);
    const double rest = Energy(mixed.data(), mixed.size()) - tone;
    // At least 30 dB means the tone holds 1000 times the energy of everything else; the lower
    // bound of 1.0 prevents a division by zero.
    EXPECT_GE(Db(tone / std::max(rest, 1.0)), 30.0);
    // 1000 ms in packets of 20 ms make 50.
    EXPECT_EQ(mixer.GetPacketCount(), 50u);
}

TEST(SequencerAudioAdd, ClientsAreSummedAndUnknownSendersChangeNothing)
{
    const double tones[] = {500, 1100, 2300};
    const quint32 kSlots[] = {2, 3, 5};
    // Each tone alone.
    double alone[3] = {};
    // Each tone is measured through a mixer of its own, so that encoder and decoder losses are
    // already in the reference the sum is compared with.
    for (int i = 0; i < 3; ++i) {
        C_TScopedTestClock clock;
        C_TSequencerAudioAdd mixer;
        mixer.Reset();
        mixer.AddClient(int(kSlots[i]));
        C_TToneSender sender(kSlots[i], tones[i], 6000);
        alone[i] = ToneEnergy(MixFor(*clock, mixer, {&sender}, 1000), tones[i]);
        ASSERT_GT(alone[i], 0.0);
    }
    // Together, in two mixers: the second also gets packets of no client.
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer, noisy;
    for (C_TSequencerAudioAdd* m : {&mixer, &noisy}) {
        m->Reset();
        for (quint32 slot : kSlots) m->AddClient(int(slot));
    }
    C_TToneSender a(2, 500, 6000), b(3, 1100, 6000), c(5, 2300, 6000);
    // A second set with the same arguments yields the same packets for the second mixer, so any
    // difference between the outputs comes from the strangers.
    C_TToneSender a2(2, 500, 6000), b2(3, 1100, 6000), c2(5, 2300, 6000);
    // Neither id was added as a client: one is the largest 32-bit value, the other a small number
    // close to the real ones. Both are louder than the clients, so a leak would be plain.
    C_TToneSender stranger(0xFFFFFFFF, 700, 20000), seven(7, 900, 20000);
    std::vector<qint16> mixed, noisyMixed;
    webrtc::AudioFrame frame;
    for (int t = 0; t < 1000; t += 10) {
        for (C_TToneSender* s : {&a, &b, &c}) s->Step(mixer);
        for (C_TToneSender* s : {&a2, &b2, &c2, &stranger, &seven}) s->Step(noisy);
        ASSERT_EQ(mixer.Mix(&frame), 0);
        const auto first = Samples(frame);
        ASSERT_EQ(noisy.Mix(&frame), 0);
        const auto second = Samples(frame);
        if (t >= 200) {
            mixed.insert(mixed.end(), first.begin(), first.end());
            noisyMixed.insert(noisyMixed.end(), second.begin(), second.end());
        }
        clock->Advance(10);
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(Db(ToneEnergy(mixed, tones[i]) / alone[i]), 0.0, 1.0) << tones[i];
    // The samples must be identical, not merely close, so packets of unknown senders may not even
    // shift the timing.
    EXPECT_EQ(mixed, noisyMixed);
}

TEST(SequencerAudioAdd, TheMixSaturatesAndTakesAtMost480SamplesOfAClient)
{
    const struct
    {
        qint16 value;
        qint16 expected;
    } cases[] = {{30000, 32767}, {-30000, -32768}, {100, 200}};
    // Two clients deliver the same value: 30000 + 30000 is held at 32767 instead of wrapping
    // round, -60000 is held at -32768, and 100 + 100 gives a plain 200.
    for (const auto& c : cases) {
        C_TScopedJitterMaker maker([&] { return std::make_unique<C_TFixedJitterBuffer>(std::vector<qint16>(480, c.value)); });
        C_TSequencerAudioAdd mixer;
        mixer.Reset();
        mixer.AddClient(1);
        mixer.AddClient(2);
        webrtc::AudioFrame frame;
        ASSERT_EQ(mixer.Mix(&frame), 0);
        EXPECT_EQ(frame.timestamp_, 77u);
        for (int k = 0; k < 480; ++k) ASSERT_EQ(frame.data()[k], c.expected) << k;
    }
    // A 960-sample frame adds its first 480; a failing buffer adds nothing.
    std::vector<qint16> ramp(960);
    // On the ramp each sample equals its index, so it shows which part of the long frame was used:
    // the second half would start at 480.
    for (int k = 0; k < 960; ++k) ramp[size_t(k)] = qint16(k);
    int made = 0;
    C_TScopedJitterMaker maker([&] {
        // The first client gets the ramp, the second a buffer that reports -1 with samples of
        // 5000. Had those been added, sample 0 would read 5000 instead of 0.
        return made++ == 0 ? std::make_unique<C_TFixedJitterBuffer>(ramp)
                           : std::make_unique<C_TFixedJitterBuffer>(std::vector<qint16>(480, 5000), -1);
    });
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    mixer.AddClient(1);
    mixer.AddClient(2);
    webrtc::AudioFrame frame;
    ASSERT_EQ(mixer.Mix(&frame), 0);
    ASSERT_EQ(frame.samples_per_channel(), 480u);
    for (int k = 0; k < 480; ++k) ASSERT_EQ(frame.data()[k], k);
}

TEST(SequencerAudioAdd, AddClientRefusals)
{
    // Each client contributes the value 1, so a mixed sample equals the number of clients.
    C_TScopedJitterMaker maker([] { return std::make_unique<C_TFixedJitterBuffer>(std::vector<qint16>(480, 1)); });
    C_TSequencerAudioAdd mixer;
    TestLogLines::TakeLevelAndText();
    // Without a Reset() the table has no entries, and the refusal comes before a jitter buffer is
    // made.
    EXPECT_EQ(mixer.AddClient(4), 0);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        QStringLiteral("ERROR C_TSequencerAudioAdd::AddClient() > max client is 0")));
    EXPECT_EQ(maker.Made(), 0);

    mixer.Reset();
    mixer.AddClient(5);
    EXPECT_EQ(mixer.AddClient(5), 0);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        QStringLiteral("ERROR C_TSequencerAudioAdd::AddClient() > client already added ID=0x5")));
    // The duplicate is refused without making a second buffer.
    EXPECT_EQ(maker.Made(), 1);
    mixer.AddClient(0xab);
    EXPECT_TRUE(TestLogLines::TakeLevelAndText().contains(
        QStringLiteral("LOG1 C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0xab")));

    // 120 entries: a 121st id is ignored without a word.
    mixer.Reset();
    for (int id = 0; id < 121; ++id) mixer.AddClient(id);
    // Two buffers came from the ids 5 and 0xab, then 120 from the ids 0 to 119; the id 120 makes
    // none.
    EXPECT_EQ(maker.Made(), 2 + 120);
    const QStringList lines = TestLogLines::TakeLevelAndText();
    // 0x77 is 119, the last id that fits, and 0x78 is 120, the one left out.
    EXPECT_TRUE(lines.contains(QStringLiteral("LOG1 C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0x77")));
    EXPECT_FALSE(lines.contains(QStringLiteral("LOG1 C_TSequencerAudioAdd::AddClient() > AUDIO ADD client ID=0x78")));
    webrtc::AudioFrame frame;
    ASSERT_EQ(mixer.Mix(&frame), 0);
    EXPECT_EQ(frame.data()[0], 120);
}

// Reset on one thread while a second inserts packets at full rate and a third mixes.
TEST(SequencerAudioAdd, ResetWhileOtherThreadsInsertAndMix)
{
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    for (int id = 0; id < 10; ++id) mixer.AddClient(id);
    C_TOpusEncoder encoder(40000);
    const auto tone = Sine(440, 8000, 960);
    QByteArray packet;
    // Two chunks of 480 samples complete one packet, which is then sent over and over; only the
    // headers change.
    for (int i = 0; packet.isEmpty() && i < 2; ++i) packet = encoder.Encode(quint32(i * 480), tone.data() + i * 480);
    ASSERT_FALSE(packet.isEmpty());

    std::atomic<bool> done{false};
    std::atomic<int> badMixes{0};
    std::thread inserter([&] {
        for (int n = 0; n < 6000; ++n) {
            S_TRtpHeader header;
            header.m_payloadType = 1;
            // The remainder goes round the ten clients and the quotient numbers the packets, so
            // each client gets an orderly stream of 600, with n = 25 being packet 2 of client 5.
            header.m_ssrc = quint32(n % 10);
            header.m_sequenceNumber = quint16(n / 10);
            header.m_timestamp = quint32(n / 10) * 960;
            mixer.RtpData(reinterpret_cast<const quint8*>(packet.constData()), packet.size(), header, 0);
        }
        done = true;
    });
    std::thread mixing([&] {
        webrtc::AudioFrame frame;
        while (!done) {
            // Failures are counted here and judged after the threads have joined, so the mixing
            // goes on to the end.
            if (mixer.Mix(&frame) != 0 || frame.samples_per_channel() != 480) ++badMixes;
            clock->Advance(10);
        }
    });
    // Stops after 200 resets or as soon as the inserter is done. Each reset empties the table, so
    // the clients are added again to give the packets somewhere to go.
    for (int r = 0; !done && r < 200; ++r) {
        mixer.Reset();
        for (int id = 0; id < 10; ++id) mixer.AddClient(id);
        std::this_thread::yield();
    }
    inserter.join();
    mixing.join();
    EXPECT_EQ(badMixes.load(), 0);
}

// Random headers, payloads and interleavings through the reader, the mixer and NetEq.
TEST(SequencerAudioAdd, FuzzedPacketsAlwaysMixWholeFrames)
{
    C_TScopedTestClock clock;
    C_TSequencerAudioAdd mixer;
    mixer.Reset();
    // The ids cover both ends of the range 0 to 119.
    for (int id : {0, 1, 2, 119}) mixer.AddClient(id);
    C_TOpusEncoder encoder(32000);
    std::vector<QByteArray> real;
    const auto tone = Sine(300, 9000, 480 * 40);
    for (int i = 0; i < 40; ++i) {
        QByteArray p = encoder.Encode(quint32(i * 480), tone.data() + i * 480);
        if (!p.isEmpty()) real.push_back(p);
    }
    // The fixed seed makes each run take the same steps, so a failure can be repeated.
    std::mt19937 random(20261219);
    auto pick = [&](int n) { return int(random() % quint32(n)); };
    webrtc::AudioFrame frame;
    for (int step = 0; step < 4000; ++step) {
        // Seven steps in ten send a packet and two mix. The tenth resets once in fifty, so about 8
        // times in 4000 steps, and long stretches run without an interruption.
        const int what = pick(10);
        if (what < 7) {
            QByteArray header(pick(24), Qt::Uninitialized);
            for (char& b : header) b = char(pick(256));
            // Purely random headers would seldom name a client, so about half of those with 12
            // bytes or more are steered: byte 1 is mostly set to 1, and four times in five the
            // sender id is drawn from 0 to 3, where 3 is no client.
            if (header.size() >= 12 && pick(2)) {
                header[1] = char(pick(4) ? 1 : pick(256));
                const quint32 ssrc = quint32(pick(5) ? pick(4) : int(random()));
                std::memcpy(header.data() + 8, &ssrc, 4);
            }
            S_TRtpHeader read;
            quint32 arrival = 0;
            const quint16 type = pick(8) ? 170 : quint16(pick(300));
            // A header that the reader rejects never gets to the mixer.
            if (!ReadMediaPayloadHeader(type, header, read, arrival)) continue;
            QByteArray payload;
            // The payload is empty, a genuine packet, 1500 copies of one byte, or up to 299 random
            // bytes.
            switch (pick(4)) {
            case 0: break;
            case 1: payload = real[size_t(pick(int(real.size())))]; break;
            case 2: payload = QByteArray(1500, char(pick(256))); break;
            default:
                payload.resize(pick(300));
                for (char& b : payload) b = char(pick(256));
            }
            mixer.RtpData(reinterpret_cast<const quint8*>(payload.constData()), payload.size(), read, arrival);
        } else if (what < 9) {
            // Whatever was inserted before, a mix has to succeed and fill a whole frame.
            ASSERT_EQ(mixer.Mix(&frame), 0);
            ASSERT_EQ(frame.samples_per_channel(), 480u);
            clock->Advance(10);
        } else if (pick(50) == 0) {
            mixer.Reset();
            // Only one random client is left after a reset, so later packets often name senders
            // that have gone.
            mixer.AddClient(pick(120));
        }
    }
}

namespace {
// Where a gated call waits: the test releases it once it has seen the call enter.
struct S_TGate
{
    QSemaphore m_open;
    std::atomic<int> m_entered{0};
    void Pass()
    {
        // The entry is counted before the wait, so whoever sees the count knows the call is
        // inside. The semaphore keeps its permits, so a release that comes before acquire() is not
        // lost.
        ++m_entered;
        m_open.acquire();
    }
    void WaitEntered() const
    {
        while (m_entered.load() == 0) std::this_thread::yield();
    }
};

// A jitter buffer whose destruction waits at a gate.
class C_TGatedJitterBuffer final : public I_TJitterBuffer
{
public:
    explicit C_TGatedJitterBuffer(S_TGate* gate) : m_gate(gate) {}
    // The owner's thread stops here while it destroys the buffer, which stretches the teardown for
    // as long as the test wants.
    ~C_TGatedJitterBuffer() override { m_gate->Pass(); }
    int InsertPacket(const S_TRtpHeader&, const quint8*, int) override { return 0; }
    int GetAudio(webrtc::AudioFrame* frame, bool* muted) override
    {
        // Without sample data the frame is a silent one of full length, which is all the length
        // check needs.
        frame->UpdateFrame(0, nullptr, 480, 48000, webrtc::AudioFrame::kNormalSpeech, webrtc::AudioFrame::kVadActive, 1);
        *muted = true;
        return 0;
    }

private:
    // Not owned; the gate has to outlive the buffer, since the destructor uses it.
    S_TGate* m_gate;
};

// Mix on a thread of its own, bounded: true when it returned a whole frame while the gated
// call still waited. Late, the gate opens so that both calls can end.
bool MixReturns(C_TSequencerAudioAdd& mixer, S_TGate& gate)
{
    // Runs on a thread of its own, so a Mix() that blocks does not hang the test.
    auto done = std::async(std::launch::async, [&mixer] {
        webrtc::AudioFrame frame;
        return mixer.Mix(&frame) == 0 && frame.samples_per_channel() == 480u;
    });
    if (done.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return done.get();
    // Reached only when Mix() is stuck behind the gated call. Without this permit get() would wait
    // for ever, and so would the destructor of the future that std::async returned.
    gate.m_open.release();
    done.get();
    return false;
}
}  // namespace

// Making a jitter buffer (AddClient) and destroying the table (Reset) happen outside the lock
// that Mix takes every 10 ms: a slow NetEq construction or teardown never stalls the playout.
TEST(SequencerAudioAdd, MixGoesOnWhileJitterBuffersAreMadeOrDestroyed)
{
    // Declared before the maker and the mixer, so both gates still exist when those are destroyed.
    S_TGate making, destroying;
    C_TScopedJitterMaker maker([&making, &destroying] {
        making.Pass();
        return std::make_unique<C_TGatedJitterBuffer>(&destroying);
    });
    C_TSequencerAudioAdd mixer;
    mixer.Reset();

    std::thread adder([&mixer] { mixer.AddClient(4); });
    // From here the adder is known to be inside the maker, so the mix really runs while a buffer
    // is being made.
    making.WaitEntered();
    EXPECT_TRUE(MixReturns(mixer, making)) << "Mix waited for a jitter buffer being made";
    making.m_open.release();
    adder.join();

    // This reset destroys the table with the buffer made above, whose destructor then waits at the
    // second gate.
    std::thread resetter([&mixer] { mixer.Reset(); });
    destroying.WaitEntered();
    EXPECT_TRUE(MixReturns(mixer, destroying)) << "Mix waited for the table being destroyed";
    destroying.m_open.release();
    resetter.join();
    // One buffer was made and it has been destroyed, so the mixer's own end does not stop at a
    // gate.
    EXPECT_EQ(maker.Made(), 1);
}
