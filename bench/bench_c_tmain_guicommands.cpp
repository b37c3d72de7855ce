// C_TMain::ManageGUICommands on 100 queued commands (25 each of 72, 33, 26 and 19, mixed) on
// a controller with its managers, against copying and freeing the same byte arrays
// (counter "x_copy" = dispatch time / copy time, "us_command" = time of one command).
// Command 33 saves the configuration file, as it does for the user.
#include "c_tcontactmanager.h"
#include "c_tmain.h"
#include "c_tplaceholderjournal.h"
#include "tprotocolfields.h"

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The debug output goes nowhere: the figure is the dispatcher's own cost.
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

// A controller made as the program makes it, in a temporary home.
struct S_Setup
{
    S_Setup()
    {
        qInstallMessageHandler(QuietMessages);
        const QString home = dir.path();
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("XDG_CACHE_HOME", (home + "/.cache").toUtf8());
        qputenv("XDG_DOCUMENTS_DIR", (home + "/Documents").toUtf8());
        qputenv("XDG_PICTURES_DIR", (home + "/Pictures").toUtf8());
        qputenv("QELLAN_COMMON_APPDATA", (home + "/common").toUtf8());
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QDir().mkpath(home + "/common");
        QApplication::setOrganizationName(QStringLiteral("Qellan"));
        QApplication::setApplicationName(QStringLiteral("Qellan"));
        app = new QApplication(argc, argv);
        main = C_TMain::Create();
        main->Init();
        // Half of the renamed addresses are known contacts.
        C_TContactManager* contacts = main->GetContactManager();
        for (int i = 0; i < 25; i += 2) {
            C_TContactManager::S_TContact contact;
            contact.m_email = QStringLiteral("c%1@example.org").arg(i);
            contacts->m_contacts.insert(contact.m_email, contact);
        }
    }
    QTemporaryDir dir;
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    QApplication* app = nullptr;  // lives until the process ends, like the controller
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

QByteArray Code(quint16 code)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian<quint16>(code, reinterpret_cast<uchar*>(bytes.data()));
    return bytes;
}

void AppendU16(QByteArray& bytes, quint16 value)
{
    uchar buffer[2];
    qToLittleEndian<quint16>(value, buffer);
    bytes.append(reinterpret_cast<const char*>(buffer), 2);
}

void AppendU64(QByteArray& bytes, quint64 value)
{
    uchar buffer[8];
    qToLittleEndian<quint64>(value, buffer);
    bytes.append(reinterpret_cast<const char*>(buffer), 8);
}

QList<QByteArray> MixedCommands()
{
    QList<QByteArray> commands;
    for (int i = 0; i < 25; ++i) {
        QByteArray echo = Code(72);
        echo.append(char(i % 2));
        AppendU64(echo, 0x123456789ULL + quint64(i));
        commands << echo;

        QByteArray rename = Code(33);
        StringToByte(rename, rename.size(), QStringLiteral("Nick %1").arg(i));
        StringToByte(rename, rename.size(), QStringLiteral("c%1@example.org").arg(i));
        commands << rename;

        QByteArray rating = Code(26);
        AppendU16(rating, quint16(i % 5));
        StringToByte(rating, rating.size(), i % 3 ? QString() : QStringLiteral("suggestion %1").arg(i));
        commands << rating;

        QByteArray allow = Code(19);
        AppendU64(allow, 1000 + quint64(i));
        allow.append(char(i % 2));
        commands << allow;
    }
    return commands;
}

void BM_ManageGUICommands(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    C_TMain* main = Setup().main;
    const QList<QByteArray> commands = MixedCommands();
    Clock::duration workTime{}, referenceTime{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const QByteArray& command : commands) main->QueueGUICommand(command);
        main->ManageGUICommands();
        const auto t1 = Clock::now();
        for (const QByteArray& command : commands) {
            QByteArray copy(command.constData(), command.size());
            benchmark::DoNotOptimize(copy.data());
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        workTime += t1 - t0;
        referenceTime += t2 - t1;
        C_TPlaceholderJournal::Clear();  // the stand-ins' record, not part of the work
    }
    if (referenceTime.count() > 0) state.counters["x_copy"] = double(workTime.count()) / double(referenceTime.count());
    state.counters["us_command"] =
        std::chrono::duration<double, std::micro>(workTime).count() / (double(state.iterations()) * commands.size());
}

}  // namespace

BENCHMARK(BM_ManageGUICommands)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
