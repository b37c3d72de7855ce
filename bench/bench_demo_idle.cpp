// The real client at the demo table, on a private X display (Xvfb, xcb, no window manager),
// measured from outside: the CPU time of all its threads (/proc/PID/task/*/schedstat, in
// nanoseconds) per second of wall time, a share of one core.
// - BM_IdleAtDemoTable: seated, no input; the goal is at most 1 % of a core ("cpu_share").
// - BM_DragAtDemoTable: the demo user holds the blue box and moves it 25 px to and fro once
//   per 30 ms update step. "cpu_share" is the share during the drag, "idle_share" the idle
//   share measured just before it, "drag_share" the difference, which is the drag's own work,
//   and "move_us" that work per pointer move.
// The world (the demo launcher of tests/peers/demo), the display and the client start once,
// before the first round, as the demo's drag test starts them; a missing tool or a join that
// does not come reports the reason as the benchmark's error. One round is one second.
#include "benchsupport.h"
#include "c_tconffile.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <memory>

namespace {
constexpr int kStretchMs = 1000;
// Generous bounds for a loaded machine, never waited out on a quiet one.
constexpr int kStartMs = 90000;
// A smoke run on a loaded machine still joins well within its bound; a failure says so there.
const int kJoinMs = BenchSupport::SmokeOr(180000, 45000);
constexpr int kEndMs = 10000;
// A change reaching the screen.
constexpr int kShowMs = 20000;
constexpr int kPollMs = 50;
// The drag's pointer: one move per update step, to and fro.
constexpr int kMoveEveryMs = 30;
constexpr int kMovePx = 25;
// The check that the box follows: at most this many steps, this far apart.
constexpr int kMaxSteps = 4;
constexpr int kPaceMs = 60;
const QRgb kBlue = qRgb(0, 0, 255);

QString BinaryDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/..");
}

template <typename Condition>
bool WaitFor(Condition&& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QThread::msleep(kPollMs);
    }
    return true;
}

// The on-CPU time of every thread of the process, in seconds; -1 when it cannot be read.
double CpuSeconds(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty()) return -1;
    qint64 ns = 0;
    for (const QString& thread : threads) {
        QFile stat(tasks.filePath(thread + QStringLiteral("/schedstat")));
        // A thread may end between the listing and the read.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        ns += stat.readAll().split(' ').value(0).toLongLong();
    }
    return double(ns) / 1e9;
}

// Ends a child by its pid: SIGTERM, then SIGKILL after a bounded wait.
void End(QProcess& process)
{
    if (process.state() == QProcess::NotRunning) return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!process.waitForFinished(kEndMs)) {
        process.kill();
        process.waitForFinished(kEndMs);
    }
}

struct S_TBlob
{
    int count = 0;
    QPoint centre;
};

// The box's pixels (pure blue): their count, and the one nearest their centroid, where a press
// lands on the box.
S_TBlob BlueBlob(const QImage& image)
{
    S_TBlob blob;
    double sx = 0, sy = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == kBlue) {
                ++blob.count;
                sx += x;
                sy += y;
            }
    if (!blob.count) return blob;
    const QPointF mean(sx / blob.count, sy / blob.count);
    double best = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != kBlue) continue;
            const double d = (x - mean.x()) * (x - mean.x()) + (y - mean.y()) * (y - mean.y());
            if (best < 0 || d < best) {
                best = d;
                blob.centre = QPoint(x, y);
            }
        }
    return blob;
}

// The demo world, a display and the demo user's client seated at the demo table.
class C_TDemoTableClient
{
public:
    C_TDemoTableClient()
    {
        BenchSupport::StartApplication<QCoreApplication>(m_dir.path());
        m_ready = Start();
    }
    ~C_TDemoTableClient()
    {
        End(m_client);
        // The launcher ends both peers when its input closes.
        m_launcher.closeWriteChannel();
        if (!m_launcher.waitForFinished(kEndMs)) End(m_launcher);
        End(m_display);
    }

    bool Ready() const { return m_ready; }
    QString Error() const { return m_error; }
    qint64 Pid() const { return m_client.processId(); }

    // The share of one core the client used over one stretch, while `during` ran once per
    // kMoveEveryMs; -1 when it cannot be read. `seconds`: the stretch's wall time; `calls`: the
    // runs of `during` that succeeded.
    template <typename During>
    double Share(During&& during, double& seconds, int& calls)
    {
        const double before = CpuSeconds(Pid());
        QElapsedTimer wall;
        wall.start();
        calls = 0;
        while (wall.elapsed() < kStretchMs) {
            if (during(calls)) ++calls;
            QThread::msleep(kMoveEveryMs);
        }
        seconds = double(wall.nsecsElapsed()) / 1e9;
        const double after = CpuSeconds(Pid());
        if (before < 0 || after < 0) return -1;
        return (after - before) / seconds;
    }

    bool Xdotool(const QStringList& arguments, QString* out = nullptr) const
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kEndMs)) {
            tool.kill();
            tool.waitForFinished(kEndMs);
            return false;
        }
        if (out) *out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }
    QString Window() const { return m_window; }
    QPoint Box() const { return m_box; }

    // The window's pixels; null when the picture cannot be taken.
    QImage Shot() const
    {
        const QString path = m_dir.filePath(QStringLiteral("table.png"));
        QProcess import;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        import.setProcessEnvironment(env);
        import.start(QStringLiteral("import"), {QStringLiteral("-window"), m_window, QStringLiteral("PNG24:") + path});
        if (!import.waitForFinished(kEndMs) || import.exitCode() != 0) return {};
        return QImage(path).convertToFormat(QImage::Format_RGB32);
    }


private:
    bool Fail(const QString& error)
    {
        m_error = error;
        return false;
    }

    bool Start()
    {
        for (const QString& tool : {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("import")})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return Fail(tool + QStringLiteral(" is not installed"));
        const QString program = BinaryDir() + QStringLiteral("/Qellan");
        const QString package = BinaryDir() + QStringLiteral("/demo/DemoTable.dat");
        if (!QFileInfo::exists(program) || !QFileInfo::exists(package)) return Fail(QStringLiteral("Qellan or the demo package is not built"));
        const QJsonObject world = ReadJson(BenchSupport::SourceDir() + QStringLiteral("/tests/peers/demo/world.json"));
        const QJsonObject account = world.value(QStringLiteral("accounts")).toArray().first().toObject();
        const QString room = world.value(QStringLiteral("rooms")).toArray().first().toObject().value(QStringLiteral("meeting_code")).toString();
        if (room.isEmpty()) return Fail(QStringLiteral("the demo world names no room"));
        return StartWorld(package) && StartDisplay() && StartClient(program, account, room) && Seated(room);
    }

    static QJsonObject ReadJson(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    bool StartWorld(const QString& package)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PYTHONPATH"), BenchSupport::SourceDir() + QStringLiteral("/tests"));
        env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
        m_launcher.setProcessEnvironment(env);
        m_launcher.setStandardErrorFile(m_dir.filePath(QStringLiteral("launcher.err")));
        m_launcher.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral("-m"), QStringLiteral("peers.demo.launcher"), QStringLiteral("--state"),
                          m_dir.filePath(QStringLiteral("world")), QStringLiteral("--package"), package});
        QByteArray out;
        const bool ready = WaitFor(
            [&] {
                m_launcher.waitForReadyRead(kPollMs);
                out += m_launcher.readAllStandardOutput();
                return (out.contains("DEMO READY ") && out.endsWith('\n')) || m_launcher.state() == QProcess::NotRunning;
            },
            kStartMs);
        const int at = out.indexOf("DEMO READY ");
        if (!ready || at < 0) return Fail(QStringLiteral("the demo world did not start: ") + QString::fromUtf8(out));
        const QString demo = QString::fromUtf8(out.mid(at + 11).split('\n').first()).trimmed();
        m_deployment = ReadJson(demo).value(QStringLiteral("deployment")).toString();
        if (m_deployment.isEmpty()) return Fail(QStringLiteral("no deployment copy in ") + demo);
        return true;
    }

    bool StartDisplay()
    {
        // -displayfd: the server takes a free display and writes its number once it listens.
        m_display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-noreset")});
        QByteArray out;
        WaitFor(
            [&] {
                m_display.waitForReadyRead(kPollMs);
                out += m_display.readAllStandardOutput();
                return out.contains('\n') || m_display.state() == QProcess::NotRunning;
            },
            kStartMs);
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) return Fail(QStringLiteral("Xvfb gave no display number"));
        m_displayName = QStringLiteral(":%1").arg(number);
        if (!Xdotool({QStringLiteral("getdisplaygeometry")})) return Fail(QStringLiteral("Xvfb on ") + m_displayName + QStringLiteral(" takes no client"));
        return true;
    }

    bool StartClient(const QString& program, const QJsonObject& account, const QString& room)
    {
        const QString home = m_dir.filePath(QStringLiteral("home"));
        for (const char* folder : {"/.local/share", "/.config", "/.cache", "/run", "/common"}) QDir().mkpath(home + QLatin1String(folder));
        QFile::setPermissions(home + QStringLiteral("/run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_data = home + QStringLiteral("/.local/share/Qellan/Qellan/");
        QDir().mkpath(m_data);
        // The remembered sign-in of the demo account, so the start goes straight to the room.
        C_TConfFile conf;
        conf.SetPath(m_data + QStringLiteral("nolu.client.conf"));
        conf.Value(QStringLiteral("Login")) = account.value(QStringLiteral("email")).toString();
        conf.Value(QStringLiteral("Pswd")) = account.value(QStringLiteral("password")).toString();
        conf.Value(QStringLiteral("#8#")) = QStringLiteral("1");
        if (!conf.Save()) return Fail(QStringLiteral("cannot write the stored sign-in"));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
        env.insert(QStringLiteral("QELLAN_COMMON_APPDATA"), home + QStringLiteral("/common"));
        env.insert(QStringLiteral("QELLAN_DEPLOYMENT_JSON"), m_deployment);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_displayName);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        m_client.setProcessEnvironment(env);
        m_client.setStandardOutputFile(QProcess::nullDevice());
        m_client.setStandardErrorFile(m_dir.filePath(QStringLiteral("client.err")));
        m_client.start(program, {QStringLiteral("qellan://?code=") + room});
        if (!m_client.waitForStarted(kStartMs)) return Fail(QStringLiteral("Qellan does not start: ") + m_client.errorString());
        return true;
    }

    // Seated: the window is named after the room and the table shows the blue box, the same
    // in two pictures a second apart (the table's start has settled).
    bool Seated(const QString& room)
    {
        const QString title = QStringLiteral("^") + QRegularExpression::escape(QStringLiteral("Qellan - ") + room) + QStringLiteral("$");
        const bool named = WaitFor(
            [&] {
                if (m_client.state() == QProcess::NotRunning) return true;
                QString ids;
                if (!Xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), title}, &ids)) return false;
                m_window = ids.section(QLatin1Char('\n'), 0, 0).trimmed();
                return !m_window.isEmpty();
            },
            kJoinMs);
        if (!named || m_window.isEmpty()) return Fail(QStringLiteral("the client did not reach the demo table") + LogTail());
        S_TBlob last;
        const bool shown = WaitFor(
            [&] {
                const S_TBlob blob = BlueBlob(Shot());
                const bool settled = blob.count > 0 && blob.count == last.count && blob.centre == last.centre;
                last = blob;
                if (!settled) QThread::msleep(kStretchMs);
                return settled;
            },
            kJoinMs);
        if (!shown) return Fail(QStringLiteral("the demo table shows no settled blue box (%1 pixels)").arg(last.count) + LogTail());
        m_box = last.centre;
        return true;
    }

    // The end of the client's log, for a failure's reason (the folder goes with the process).
    QString LogTail() const
    {
        QFile log(m_data + QStringLiteral("Log/Log-0.txt"));
        if (!log.open(QIODevice::ReadOnly)) return QStringLiteral("; no client log");
        const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        return QStringLiteral("; the client's log ends: ") + lines.mid(qMax(0, lines.size() - 5)).join(QStringLiteral(" | "));
    }

    QTemporaryDir m_dir;
    QProcess m_launcher;
    QProcess m_display;
    QProcess m_client;
    QString m_displayName;
    QString m_deployment;
    QString m_data;
    QString m_window;
    QPoint m_box;
    QString m_error;
    bool m_ready = false;
};

C_TDemoTableClient* Client(benchmark::State& state)
{
    // Lives until the process ends, then ends the client, the world and the display.
    static C_TDemoTableClient client;
    if (!client.Ready()) {
        state.SkipWithError(client.Error().toUtf8().constData());
        return nullptr;
    }
    return &client;
}

bool NoInput(int)
{
    return false;
}

void BM_IdleAtDemoTable(benchmark::State& state)
{
    C_TDemoTableClient* client = Client(state);
    if (!client) return;
    double cpu = 0;
    for (auto _ : state) {
        double seconds = 0;
        int calls = 0;
        const double share = client->Share(NoInput, seconds, calls);
        state.SetIterationTime(seconds);
        if (share < 0) {
            state.SkipWithError("the client's CPU time cannot be read");
            return;
        }
        cpu += share;
    }
    state.counters["cpu_share"] = cpu / double(state.iterations());
}
BENCHMARK(BM_IdleAtDemoTable)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DragAtDemoTable(benchmark::State& state)
{
    C_TDemoTableClient* client = Client(state);
    if (!client) return;
    const QPoint box = client->Box();
    const QString window = client->Window();
    if (!client->Xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window}) ||
        !client->Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(box.x()),
                          QString::number(box.y())})) {
        state.SkipWithError("xdotool cannot reach the window");
        return;
    }
    const auto step = [&](int dx) {
        return client->Xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("--sync"), QStringLiteral("--"),
                                QString::number(dx), QStringLiteral("0")});
    };
    const auto move = [&](int count) { return step(count % 2 ? -kMovePx : kMovePx); };
    // The box follows the pointer, or the rounds would measure moves over the table alone:
    // pressed, it is moved on by steps until the picture shows it where the pointer took it
    // (the room server hands the item over first), then brought back.
    client->Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    int steps = 0;
    bool follows = false;
    S_TBlob moved;
    QElapsedTimer shown;
    shown.start();
    while (!follows && shown.elapsed() < kShowMs) {
        if (steps < kMaxSteps && step(kMovePx)) ++steps;
        QThread::msleep(kPaceMs);
        moved = BlueBlob(client->Shot());
        follows = moved.count > 0 && std::abs(moved.centre.x() - (box.x() + steps * kMovePx)) <= 2 &&
                  std::abs(moved.centre.y() - box.y()) <= 2;
    }
    for (int i = 0; i < steps; ++i) step(-kMovePx);
    client->Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    if (!follows) {
        const QString error = QStringLiteral("the box does not follow the pointer: %1 steps, the box at (%2, %3) from (%4, %5)")
                                  .arg(steps).arg(moved.centre.x()).arg(moved.centre.y()).arg(box.x()).arg(box.y());
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    double idle = 0, drag = 0;
    int moves = 0;
    for (auto _ : state) {
        double seconds = 0;
        int calls = 0;
        // The idle share just before the drag, so that both see the same machine.
        const double before = client->Share(NoInput, seconds, calls);
        client->Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        const double during = client->Share(move, seconds, calls);
        state.SetIterationTime(seconds);
        moves += calls;
        // Back to the start: the next round presses on the box again.
        if (calls % 2) step(-kMovePx);
        client->Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        if (before < 0 || during < 0) {
            state.SkipWithError("the client's CPU time cannot be read");
            return;
        }
        idle += before;
        drag += during;
    }
    const double rounds = double(state.iterations());
    const double stretch = kStretchMs / 1000.0;
    state.counters["idle_share"] = idle / rounds;
    state.counters["cpu_share"] = drag / rounds;
    state.counters["drag_share"] = (drag - idle) / rounds;
    state.counters["moves_per_s"] = double(moves) / (rounds * stretch);
    if (moves) state.counters["move_us"] = (drag - idle) * stretch * 1e6 / double(moves);
}
BENCHMARK(BM_DragAtDemoTable)->UseManualTime()->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
