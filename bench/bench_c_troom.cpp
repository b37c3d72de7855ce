// The room's part of one controller step with 120 occupied slots: C_TRoom::Update plus the
// session half's UpdateRemainingTime, as the fraction of the 30 ms step they take (counter
// "fraction_of_30ms_step"), once with nothing changed and once with every user changed
// (every user speaking, the local user's own change, every other user's rights changed by
// the local master). And one SESSION_DESCRIPTION with 120 occupied slots through both
// handlers (the session half and the room), against its ReadFromByte alone (counter
// "x_read").
#include "benchsupport.h"
#include "../tests/support/c_troomprobe.h"
#include "../tests/support/c_troomtestchannels.h"
#include "c_olkuser.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_troom.h"
#include "i_tserversmanager.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "s_tuserrights.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {
constexpr double kStepNs = 30e6;
constexpr quint64 kLocalId = 0x1000;

S_TSessionDescription FullDescription()
{
    S_TSessionDescription d;
    d.m_roomId = 7;
    d.owner_id = kLocalId;
    d.max_user = 120;
    d.nb_user = 120;
    d.duration = 86400;
    for (int slot = 0; slot < 120; ++slot) d.m_occupiedSlots << quint8(slot);
    return d;
}

struct S_Setup
{
    S_Setup()
    {
        app = BenchSupport::StartApplication<QApplication>(dir.path());
        main = C_TMain::Create();
        main->Init();
        servers = dynamic_cast<C_TProcotolServerManager*>(I_TServersManager::Get());
        room = main->GetRoom();
        if (!servers || !room) return;
        if (auto* items = dynamic_cast<C_TItemManager*>(main->GetItemManager())) items->InitSystemItems();
        channels = std::make_unique<C_TRoomTestChannels>(servers, kLocalId, 0);
        S_TSessionDescription d = FullDescription();
        servers->OnSessionDescription(&d);
        for (int slot = 0; slot < 120; ++slot) {
            S_TNewUserDescription u;
            u.m_user_ids = kLocalId + quint64(slot);
            u.name = QStringLiteral("user %1").arg(slot);
            u.contact = QStringLiteral("CR-%1").arg(slot);
            u.slot = quint8(slot);
            servers->OnNewUserDescription(&u);
        }
        S_TUserRights master;
        master.slot = 0;
        master.m_user_isMaster = true;
        master.m_allowMic = master.m_allowSpeaker = master.m_allowCam = true;
        master.m_allowChat = master.m_allowHand = master.m_allowAvatar = true;
        room->UserRights(&master);
        room->Start();
        room->Update();
        channels->Clear();
        ready = true;
    }
    QTemporaryDir dir;
    QApplication* app = nullptr;
    C_TMain* main = nullptr;
    C_TProcotolServerManager* servers = nullptr;
    C_TRoom* room = nullptr;
    std::unique_ptr<C_TRoomTestChannels> channels;
    bool ready = false;
};

S_Setup& Setup()
{
    static S_Setup setup;
    return setup;
}

// Every user speaks anew, the local user raises or lowers the hand, every other user's chat
// right flips under the local master.
void ChangeEverything(S_Setup& s, bool flip)
{
    C_TRoomProbe::SilenceSpeakers(*s.room);
    for (int slot = 0; slot < 120; ++slot) {
        C_OLKUser* user = s.room->GetUserBySlot(slot);
        if (!user) continue;
        s.room->MarkSpeaker(user->GetID());
        if (slot == 0)
            user->SetHandUp(flip);
        else
            user->SetChatEnabled(flip);
    }
}

void BM_RoomTickNothingChanged(benchmark::State& state)
{
    S_Setup& s = Setup();
    if (!s.ready) {
        state.SkipWithError("no room");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                s.servers->UpdateRemainingTime(true);
                s.room->Update();
            },
            [] {});
    }
    state.counters["fraction_of_30ms_step"] = times.WorkPerOperation<std::nano>(state, 1) / kStepNs;
}
BENCHMARK(BM_RoomTickNothingChanged)->UseManualTime();

void BM_RoomTickEverythingChanged(benchmark::State& state)
{
    S_Setup& s = Setup();
    if (!s.ready) {
        state.SkipWithError("no room");
        return;
    }
    BenchSupport::S_TTimes times;
    bool flip = false;
    for (auto _ : state) {
        state.PauseTiming();
        flip = !flip;
        ChangeEverything(s, flip);
        state.ResumeTiming();
        times.Round(
            state,
            [&] {
                s.servers->UpdateRemainingTime(true);
                s.room->Update();
            },
            [] {});
        state.PauseTiming();
        s.channels->Clear();  // the recorded copies
        state.ResumeTiming();
    }
    state.counters["fraction_of_30ms_step"] = times.WorkPerOperation<std::nano>(state, 1) / kStepNs;
}
BENCHMARK(BM_RoomTickEverythingChanged)->UseManualTime();

void BM_SessionDescription120(benchmark::State& state)
{
    S_Setup& s = Setup();
    if (!s.ready) {
        state.SkipWithError("no room");
        return;
    }
    S_TSessionDescription description = FullDescription();
    const QByteArray bytes = S_TMessage::ToByte(&description);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state, [&] { s.servers->OnSessionDescription(&description); },
            [&] {
                QByteArray buffer = bytes;
                S_TMessage* read = nullptr;
                S_TMessage::ReadFromByte(buffer, read, nullptr);
                delete read;
            });
    }
    times.SetRatio(state, "x_read");
}
BENCHMARK(BM_SessionDescription120)->UseManualTime();
}  // namespace

BENCHMARK_MAIN();
