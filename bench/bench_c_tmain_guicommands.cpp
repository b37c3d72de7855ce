// C_TMain::ManageGUICommands on 100 queued commands (25 each of 72, 33, 26 and 19, mixed) on
// a controller with its managers, against copying and freeing the same byte arrays
// (counter "x_copy" = dispatch time / copy time, "us_command" = time of one command).
// Command 33 saves the configuration file, as it does for the user.
#include "benchsupport.h"
#include "c_tcontactmanager.h"
#include "c_tmain.h"
#include "tguicommandcodes.h"
#include "tprotocolfields.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>
#include <benchmark/benchmark.h>

namespace {

// A controller made as the program makes it, in a temporary home.
struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        main = C_TMain::Create();
        main->Init();
        // Half of the renamed addresses are known contacts.
        C_TContactManager* contacts = main->GetContactManager();
        // The step of 2 adds 13 contacts, c0, c2 up to c24. MixedCommands renames c0 to c24, so
        // the 12 odd addresses are not added here.
        for (int i = 0; i < 25; i += 2) {
            contacts->AddContactRecord(QStringLiteral("c%1@example.org").arg(i), C_TContactManager::S_TContact());
        }
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
};

S_Setup& Setup()
{
    // Built on the first call and then kept, so repeated runs of the benchmark function share one
    // controller and whatever state earlier rounds left in it.
    static S_Setup setup;
    return setup;
}

QByteArray Code(quint16 code)
{
    // The code leads every command as two bytes, low byte first: 72 becomes 0x48 0x00.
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
    // The explicit length matters: the value may hold zero bytes, at which an append without a
    // length would stop.
    bytes.append(reinterpret_cast<const char*>(buffer), 8);
}

QList<QByteArray> MixedCommands()
{
    QList<QByteArray> commands;
    for (int i = 0; i < 25; ++i) {
        QByteArray echo = Code(TGuiCommand::GUI_SHOW_CHAT);
        echo.append(char(i % 2));
        // The number needs more than 32 bits, so all eight bytes carry meaning; cut to 32 bits it
        // would lose its leading 1.
        AppendU64(echo, 0x123456789ULL + quint64(i));
        commands << echo;

        QByteArray rename = Code(TGuiCommand::GUI_SET_CONTACT_PSEUDO);
        // The size is read anew for each call, so the address goes behind the nickname and not
        // over it.
        StringToByte(rename, rename.size(), QStringLiteral("Nick %1").arg(i));
        StringToByte(rename, rename.size(), QStringLiteral("c%1@example.org").arg(i));
        commands << rename;

        QByteArray rating = Code(TGuiCommand::GUI_SEND_FEEDBACK);
        AppendU16(rating, quint16(i % 5));
        // Only multiples of 3 carry a text, 9 of the 25; the other 16 pass an empty string.
        StringToByte(rating, rating.size(), i % 3 ? QString() : QStringLiteral("suggestion %1").arg(i));
        commands << rating;

        QByteArray allow = Code(TGuiCommand::GUI_ALLOW_USER);
        AppendU64(allow, 1000 + quint64(i));
        allow.append(char(i % 2));
        commands << allow;
    }
    return commands;
}

void BM_ManageGUICommands(benchmark::State& state)
{
    C_TMain* main = Setup().main;
    const QList<QByteArray> commands = MixedCommands();
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                // Queueing is inside the timed work, so the reported cost covers both filling the
                // queue and dispatching it.
                for (const QByteArray& command : commands) main->QueueGUICommand(command);
                main->ManageGUICommands();
            },
            [&] {
                for (const QByteArray& command : commands) {
                    // Built from pointer and length to force a real allocation and copy; copying
                    // the QByteArray itself would only share its data.
                    QByteArray copy(command.constData(), command.size());
                    benchmark::DoNotOptimize(copy.data());
                }
                benchmark::ClobberMemory();
            });
    }
    times.SetRatio(state, "x_copy");
    // An average over the 100 commands of all four kinds, so the cost of the saving ones is spread
    // over the rest.
    state.counters["us_command"] = times.WorkPerOperation<std::micro>(state, commands.size());
}

}  // namespace

BENCHMARK(BM_ManageGUICommands)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
