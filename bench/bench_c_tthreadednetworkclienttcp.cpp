// The connection's send path: AddMessage against the frame writer alone, and the connection
// thread's writes over loopback against a raw socket writing the same stream.
#include "c_tthreadednetworkclienttcp.h"
#include "s_tdispatchmessage.h"
#include "tchannels.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using Clock = std::chrono::steady_clock;

void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

// The application object, with HOME in a temporary folder: the log writes there.
QCoreApplication* App()
{
    static QTemporaryDir* home = nullptr;
    static QCoreApplication* app = nullptr;
    if (app) return app;
    qInstallMessageHandler(Quiet);
    home = new QTemporaryDir();
    const QByteArray root = home->path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("QELLAN_COMMON_APPDATA", root + "/common");
    QCoreApplication::setOrganizationName(QStringLiteral("Qellan"));
    QCoreApplication::setApplicationName(QStringLiteral("Qellan"));
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    app = new QCoreApplication(argc, argv);
    return app;
}

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A loopback sink on its own thread: reads one connection at a time and counts the bytes.
class Sink
{
public:
    Sink()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listener, 4);
        m_thread = std::thread([this] {
            static char buffer[1 << 16];
            while (!m_stop.load()) {
                const int client = ::accept(m_listener, nullptr, nullptr);
                if (client < 0) break;
                for (;;) {
                    const ssize_t n = ::recv(client, buffer, sizeof(buffer), 0);
                    if (n <= 0) break;
                    m_received += static_cast<quint64>(n);
                }
                ::close(client);
            }
        });
    }
    ~Sink()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 Port() const { return m_port; }
    quint64 Received() const { return m_received.load(); }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<quint64> m_received{0};
    std::thread m_thread;
};

void Pump()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

// AddMessage (sender id, frame, message log, append under the lock, probe estimate) in
// batches of 256 messages (items/s), as a ratio against S_TMessage::ToByte of the same message.
void BM_AddMessage(benchmark::State& state)
{
    App();
    const int payload = static_cast<int>(state.range(0));
    C_TThreadedNetworkClientTCP connection;
    connection.Configure(0x7F000001, {1}, TChannel::kLogical);
    S_TDispatchMessage message;
    message.m_buff = QByteArray(payload, 'p');
    constexpr int kBatch = 256;
    Clock::duration work{}, reference{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            message.m_senderId = 0;
            benchmark::DoNotOptimize(connection.AddMessage(&message));
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(S_TMessage::ToByte(&message));
        const auto t2 = Clock::now();
        work += t1 - t0;
        reference += t2 - t1;
        state.SetIterationTime(Seconds(t1 - t0));
        connection.ClearSendBuffer();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
    state.counters["vs_ToByte"] = Seconds(work) / Seconds(reference);
}
BENCHMARK(BM_AddMessage)->Arg(100)->Arg(1400)->UseManualTime();

// The connection thread's writes of 1 MiB per round over loopback, against a raw QTcpSocket
// writing the same bytes to a sink of its own.
void BM_SendDataLoopback(benchmark::State& state)
{
    App();
    Sink sink;     // the connection's
    Sink rawSink;  // the raw socket's
    C_TThreadedNetworkClientTCP connection;
    connection.Configure(0x7F000001, {sink.Port()}, 0);
    connection.Start();
    if (!connection.Connect()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    QTcpSocket raw;
    raw.connectToHost(QStringLiteral("127.0.0.1"), rawSink.Port());
    if (!raw.waitForConnected(5000)) {
        state.SkipWithError("no raw loopback connection");
        return;
    }
    const QByteArray chunk(1 << 20, 'd');
    Clock::duration work{}, reference{};
    quint64 expected = 0;
    for (auto _ : state) {
        expected += static_cast<quint64>(chunk.size());
        const auto t0 = Clock::now();
        connection.AddData(chunk);
        connection.SendAll();
        while (sink.Received() < expected) Pump();
        const auto t1 = Clock::now();
        raw.write(chunk);
        while (rawSink.Received() < expected) raw.waitForBytesWritten(10);
        const auto t2 = Clock::now();
        work += t1 - t0;
        reference += t2 - t1;
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * chunk.size());
    state.counters["vs_raw_socket"] = Seconds(work) / Seconds(reference);
    raw.abort();
}
BENCHMARK(BM_SendDataLoopback)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
