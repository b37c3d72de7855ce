// A presence burst at the signed-in contact book: 500 CONTACT_STATUS for ids not in the book,
// with three stored invitations and users/exists answering after 20 ms, against a tick of the
// book without the burst ("x_tick"). The book asks the back end once per invitation and
// status, blocking the GUI thread; "ms_burst" is the burst's length, the step the window
// would miss.
#include "benchsignedin.h"
#include "benchsupport.h"
#include "c_tcontactmanager.h"
#include "c_tmain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>

namespace {

BenchSupport::S_TSignedIn& Setup()
{
    static BenchSupport::S_TSignedIn setup;
    return setup;
}

void BM_PresenceBurst(benchmark::State& state)
{
    BenchSupport::S_TSignedIn& setup = Setup();
    if (!setup.SignedIn()) {
        state.SkipWithError("the controller is not signed in and online");
        return;
    }
    const int kStatuses = BenchSupport::SmokeOr(500, 5);
    constexpr int kInvitations = 3;
    C_TContactManager* book = setup.main->GetContactManager();
    setup.main->SetConfString(QStringLiteral("NB_INVITE"), QString::number(kInvitations));
    for (int i = 1; i <= kInvitations; ++i)
        setup.main->SetConfString(QStringLiteral("INVITE_%1").arg(i), QStringLiteral("invited%1@example.test").arg(i));
    book->ContactsLoaded();
    // Nobody of those ids exists: every question is answered 404, 20 ms late.
    setup.Control(QStringLiteral("/script"),
                  QJsonObject{{"endpoint", "users/exists"},
                              {"steps", QJsonArray{QJsonObject{{"status", 404}, {"delay_ms", 20}, {"repeat", 1000000}}}}});
    BenchSupport::S_TTimes times;
    quint64 id = 0x700000;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kStatuses; ++i) book->SetContactStatus(++id, 1);
                book->Update();
            },
            [&] { book->Update(); });
    }
    times.SetRatio(state, "x_tick");
    state.counters["ms_burst"] = times.WorkPerOperation<std::milli>(state, 1);
    state.counters["invitations"] = double(book->GetInvitations().size());
}

}  // namespace

BENCHMARK(BM_PresenceBurst)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
