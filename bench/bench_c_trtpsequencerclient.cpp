// The media channels' hot paths, each against a reference measured in the same rounds:
// - receive: one UpdateFrame over the datagrams of 119 streams x 50 SOUND_BUFFERs (100-byte
//   keyed payloads) through the sink, the statistics and a null renderer, per datagram,
//   against S_TMessage::ReadFromByte alone on the same datagrams ("x_read"); "core_share_5950"
//   is the share of one core that a full room's 5,950 datagrams per second take;
// - send: TSendMessage by UDP over loopback of 100- and 1400-byte SOUND_BUFFERs, against a raw
//   sendto of the same bytes ("x_sendto");
// - statistics: AddPacket per packet against the SSRC map lookup alone ("x_lookup"), and
//   SendReports over 119 due streams against ToByte of 119 RTCP_STATs alone ("x_tobyte").
#include "../tests/support/c_tserversmanagerprobe.h"
#include "../tests/support/c_ttestclock.h"
#include "../tests/synch/c_tfakechannel.h"
#include "benchsupport.h"

#include "c_taescipher.h"
#include "c_tbandwitdthmanager.h"
#include "c_tmain.h"
#include "c_tprocotolservermanager.h"
#include "c_trtpmediasink.h"
#include "c_trtpreceivestatistics.h"
#include "c_trtpsequencerclient.h"
#include "i_trtpdatarenderer.h"
#include "s_trtcpstat.h"
#include "s_trtpheader.h"
#include "s_tsoundbuffer.h"
#include "s_tudpack.h"

#include <QApplication>
#include <QHostAddress>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <map>
#include <memory>

namespace {

// One batch is 119 x 50 = 5,950 datagrams, which is also what a full room sends in one second. A
// change to either count should be carried over to kDatagramsPerSecond, which repeats the numbers,
// and to the counter named after 5950.
constexpr int kStreams = 119;
constexpr int kPerStream = 50;
constexpr double kDatagramsPerSecond = 119.0 * 50.0;

// Ends the receive path without work of its own, so the measured time belongs to the steps before
// it. Passing the arguments to DoNotOptimize keeps the compiler from treating them as unused.
class C_TNullRenderer final : public I_TRtpDataRenderer
{
public:
    void RtpData(const quint8* payload, int length, const S_TRtpHeader&, quint32) override
    {
        benchmark::DoNotOptimize(payload);
        benchmark::DoNotOptimize(length);
    }
};

struct S_TSetup
{
    S_TSetup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        main = C_TMain::Create();
        main->Init();
        // The cast is unchecked: it relies on the manager installed by Init being a
        // C_TProcotolServerManager.
        servers = static_cast<C_TProcotolServerManager*>(I_TServersManager::Get());
        C_TServersManagerProbe::SetConnectedUsers(*servers, 2);
        // The same key text as the fake channel gets in BM_MediaReceive. The two must stay equal,
        // since datagrams written with this cipher are read back with that one.
        cipher.SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    C_TProcotolServerManager* servers = nullptr;
    C_TAESCipher cipher;
};

S_TSetup& Setup()
{
    // Allocated and not deleted, so the application and the main object are not torn down during
    // static destruction at exit.
    static S_TSetup* setup = new S_TSetup();
    return *setup;
}

// Builds a 16-byte header with little-endian fields: the sequence number at byte 6, the SSRC at 8
// and the timestamp at 12; the other bytes stay zero. The timestamp advances by 960 per packet, so
// sequence 3 carries 2880.
QByteArray AudioHeader(quint16 sequence, quint32 ssrc)
{
    QByteArray header(16, '\0');
    auto* bytes = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint16>(sequence, bytes + 6);
    qToLittleEndian<quint32>(ssrc, bytes + 8);
    qToLittleEndian<quint32>(quint32(sequence) * 960u, bytes + 12);
    return header;
}

// Packet n of every stream comes before packet n + 1 of any, so consecutive datagrams belong to
// different streams and each one makes the receiver switch stream. Entry 120, for example, is
// packet 1 of sender 2. Sender ids and SSRCs start at 1.
QList<QByteArray> RoomDatagrams(C_TAESCipher* cipher)
{
    static const QByteArray payload(100, '\x5A');
    QList<QByteArray> datagrams;
    for (int n = 0; n < kPerStream; ++n)
        for (int s = 0; s < kStreams; ++s) {
            S_TSoundBuffer sound;
            sound.m_senderId = quint64(s + 1);
            sound.m_counter = quint32(n);
            sound.m_mediaHeader = AudioHeader(quint16(n), quint32(s + 1));
            sound.m_cipher = cipher;
            sound.SetSamples(payload.constData(), quint16(payload.size()));
            datagrams << S_TMessage::ToByte(&sound);
        }
    return datagrams;
}

void BM_MediaReceive(benchmark::State& state)
{
    S_TSetup& setup = Setup();
    C_TFakeChannel channel;
    channel.m_cipher.SetKey(QStringLiteral("000102030405060708090a0b0c0d0e0f"));
    C_TRTPSequencerClient client(&channel, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
    C_TNullRenderer renderer;
    client.GetSink()->SetRenderer(&renderer);
    const QList<QByteArray> datagrams = RoomDatagrams(&setup.cipher);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        // The channel is given the full batch again before each round, outside both timed parts,
        // so that a single UpdateFrame has all of it to read.
        channel.m_datagrams = datagrams;
        times.Round(
            state, [&] { benchmark::DoNotOptimize(client.UpdateFrame(false)); },
            [&] {
                for (const QByteArray& d : datagrams) {
                    // The copy shares its bytes with the list until something writes to it, so the
                    // batch stays intact for the next round. The message read belongs to this
                    // loop, and deleting it is harmless when the pointer is still null.
                    QByteArray copy = d;
                    S_TMessage* read = nullptr;
                    benchmark::DoNotOptimize(S_TMessage::ReadFromByte(copy, read, &channel.m_cipher));
                    delete read;
                }
            });
    }
    // An iteration is the whole batch (its time is the batch's, so the iteration count stays
    // small); the figure per datagram is a counter of its own.
    times.SetRatio(state, "x_read");
    if (state.iterations() > 0) {
        state.counters["us_per_datagram"] = times.WorkPerOperation<std::micro>(state, double(datagrams.size()));
        // Seconds per datagram times datagrams per second gives the share of a core: at 2 µs each,
        // 5,950 x 0.000002 is 0.0119, or about 1.2 percent.
        state.counters["core_share_5950"] =
            kDatagramsPerSecond * times.WorkPerOperation<std::ratio<1>>(state, double(datagrams.size()));
    }
}
BENCHMARK(BM_MediaReceive)->UseManualTime()->Unit(benchmark::kMillisecond);

// Sends the same message two ways to a local socket: through the client, and as ready-made bytes
// with a bare sendto. Both use the descriptor of one socket, so the ratio shows what the client
// adds to the system call.
void BM_MediaSend(benchmark::State& state)
{
    Setup();
    const int payloadSize = int(state.range(0));
    QUdpSocket server;
    // Port 0 lets the system choose a free port, so localPort() has to be read after this bind.
    server.bind(QHostAddress(QHostAddress::LocalHost), 0);
    QUdpSocket local;
    // Any opens a socket for both IPv6 and IPv4. That is why the raw target below is an IPv6
    // structure holding the loopback address in its IPv4-mapped form.
    local.bind(QHostAddress(QHostAddress::Any), 0);
    C_TFakeChannel channel;
    channel.m_udpDescriptor = int(local.socketDescriptor());
    channel.SetIPv4(0x7f000001);
    channel.SetPort(server.localPort());
    channel.m_kindName = QStringLiteral("serverAudio");
    C_TRTPSequencerClient client(&channel, C_TBandwitdthManager::kAudio, S_TSoundBuffer::kType);
    S_TUdpAck ack;
    channel.QueueDatagram(ack);
    // Takes in the queued acknowledgement before the timed sends, which are meant to go by UDP.
    client.UpdateFrame(false);

    const QByteArray payload(payloadSize, '\x33');
    S_TSoundBuffer sound;
    sound.m_mediaHeader = AudioHeader(1, 7);
    sound.SetSamples(payload.constData(), quint16(payload.size()));
    // Serialized once, ahead of the loop, so the reference carries no serialization cost.
    const QByteArray raw = S_TMessage::ToByte(&sound);
    sockaddr_in6 target{};
    target.sin6_family = AF_INET6;
    // The port goes in network byte order, while SetPort above receives it in host order.
    target.sin6_port = htons(server.localPort());
    const QByteArray mapped = C_TRTPSequencerClient::MappedIPv6(0x7f000001);
    std::memcpy(&target.sin6_addr, mapped.constData(), 16);
    const int descriptor = int(local.socketDescriptor());

    BenchSupport::S_TTimes times;
    // Larger than any UDP datagram, so one read takes a whole one. The server is emptied after
    // each round, outside the timed parts; otherwise two more datagrams per round would pile up
    // until its receive buffer was full.
    QByteArray drain(70000, '\0');
    for (auto _ : state) {
        times.Round(
            state, [&] { benchmark::DoNotOptimize(client.TSendMessage(&sound)); },
            [&] {
                benchmark::DoNotOptimize(::sendto(descriptor, raw.constData(), size_t(raw.size()), 0,
                                                  reinterpret_cast<const sockaddr*>(&target), sizeof(target)));
            });
        while (server.hasPendingDatagrams()) server.readDatagram(drain.data(), drain.size());
    }
    times.SetRatio(state, "x_sendto");
    client.Detach();
}
BENCHMARK(BM_MediaSend)->Arg(100)->Arg(1400)->UseManualTime();

void BM_StatisticsAddPacket(benchmark::State& state)
{
    C_TFakeChannel channel;
    C_TRtpReceiveStatistics statistics(&channel, nullptr);
    // Holds the same 119 keys as the streams, so the reference is the bare cost of finding each
    // SSRC once in a map of that size.
    std::map<quint32, int> lookup;
    for (int s = 1; s <= kStreams; ++s) lookup[quint32(s)] = s;
    S_TRtpHeader header;
    // Grows by one per round, so each stream sees consecutive sequence numbers across rounds. The
    // cast to quint16 wraps from 65535 to 0, as RTP sequence numbers do. The timestamp and the
    // second argument of AddPacket are both step * 960 and so stay equal, even when the product
    // wraps at 32 bits.
    quint32 step = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int s = 1; s <= kStreams; ++s) {
                    header.m_ssrc = quint32(s);
                    header.m_sequenceNumber = quint16(step);
                    header.m_timestamp = step * 960u;
                    statistics.AddPacket(header, step * 960u, step);
                }
            },
            [&] {
                for (int s = 1; s <= kStreams; ++s) benchmark::DoNotOptimize(lookup.find(quint32(s)));
            },
            kStreams);
        ++step;
    }
    times.SetRatio(state, "x_lookup");
}
BENCHMARK(BM_StatisticsAddPacket)->UseManualTime();

void BM_StatisticsSendReports(benchmark::State& state)
{
    Setup();
    // Created ahead of the statistics and the first packets, so that the test clock is already in
    // place when they are set up.
    C_TScopedTestClock clock;
    C_TFakeChannel channel;
    C_TRtpReceiveStatistics statistics(&channel, nullptr);
    S_TRtpHeader header;
    for (int s = 1; s <= kStreams; ++s) {
        header.m_ssrc = quint32(s);
        // One packet per SSRC makes all 119 streams known before the timing starts.
        statistics.AddPacket(header, 0, 1);
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        // Without this step only the first round could find reports due, because the test clock is
        // moved by hand.
        clock->Advance(2001);  // every stream is due
        times.Round(
            state, [&] { statistics.SendReports(); },
            [&] {
                for (int s = 1; s <= kStreams; ++s) {
                    // Only the sender is filled in: the reference covers building and serializing
                    // 119 reports, not collecting their figures or sending them.
                    S_TRtcpStat stat;
                    stat.m_senderId = quint64(s);
                    benchmark::DoNotOptimize(S_TMessage::ToByte(&stat));
                }
            });
        // Drops what the fake channel recorded, outside the timed parts, so its memory does not
        // grow with the number of rounds.
        channel.ClearSent();
    }
    times.SetRatio(state, "x_tobyte");
}
BENCHMARK(BM_StatisticsSendReports)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
