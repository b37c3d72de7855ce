// Per-frame reads of the room from a script, as a package's frame handler makes them: each
// figure is a ratio against a raw lua_CFunction that pushes the same value, in the same rounds.
// - room:GetUserBySlot(i) over the 120 slots (a full room) against a raw push of a light
//   userdata per slot ("x_raw"): the kit's pointer push and its instance record.
// - room:GetSlotStatus(i) over the 120 slots against a raw push of the status.
// - u:GetName() against a raw push of the name, and the property form u.Name against the
//   method ("x_method").
#include "bench_olk_support.h"
#include "c_olkuser.h"
#include "c_troom.h"
#include "s_tnewuserdescription.h"
#include "s_tsessiondescription.h"
#include "tscriptclasses.h"

namespace {
C_TRoom* Room()
{
    static C_TRoom* s_room = [] {
        auto* room = new C_TRoom();
        S_TSessionDescription description;
        description.max_user = C_TRoom::kSlotCount;
        for (int slot = 0; slot < C_TRoom::kSlotCount; ++slot) description.m_occupiedSlots << quint8(slot);
        room->OnSessionDescription(&description);
        for (int slot = 0; slot < C_TRoom::kSlotCount; ++slot) {
            S_TNewUserDescription user;
            user.m_user_ids = 0x1000 + quint64(slot);
            user.name = QStringLiteral("user %1").arg(slot);
            user.slot = quint8(slot);
            room->OnNewUser(&user);
        }
        return room;
    }();
    return s_room;
}

// [slot] -> [a light userdata for the slot's user]: the same count of pushes without the kit.
int RawUserBySlot(lua_State* L)
{
    const int slot = int(lua_tointeger(L, 1));
    C_OLKUser* user = Room()->GetUserBySlot(slot);
    if (user)
        lua_pushlightuserdata(L, user);
    else
        lua_pushnil(L);
    return 1;
}

// [slot] -> [the slot's status]
int RawSlotStatus(lua_State* L)
{
    lua_pushinteger(L, Room()->GetSlotStatus(int(lua_tointeger(L, 1))));
    return 1;
}

// [] -> [slot 7's name]
int RawName(lua_State* L)
{
    const QByteArray name = Room()->GetUserBySlot(7)->GetName().toUtf8();
    lua_pushlstring(L, name.constData(), size_t(name.size()));
    return 1;
}

C_TRoom* BenchRoom()
{
    return Room();
}

OlkBench::C_TState& State()
{
    static OlkBench::C_TState* s_state = [] {
        auto* state = new OlkBench::C_TState();
        RegisterScriptClasses();
        OLK::setFunction("Bench::Room", &BenchRoom);
        lua_register(state->L(), "RawUserBySlot", RawUserBySlot);
        lua_register(state->L(), "RawSlotStatus", RawSlotStatus);
        lua_register(state->L(), "RawName", RawName);
        state->Run(
            "room = OLK.Bench.Room(); u = room:GetUserBySlot(7)\n"
            "function UsersBySlot(n) local last for i = 1, n do last = room:GetUserBySlot(i % 120) end return last end\n"
            "function RawUsers(n) local f, last = RawUserBySlot for i = 1, n do last = f(i % 120) end return last end\n"
            "function Statuses(n) local s = 0 for i = 1, n do s = s + room:GetSlotStatus(i % 120) end return s end\n"
            "function RawStatuses(n) local f, s = RawSlotStatus, 0 for i = 1, n do s = s + f(i % 120) end return s end\n"
            "function Names(n) local last for i = 1, n do last = u:GetName() end return last end\n"
            "function RawNames(n) local f, last = RawName for i = 1, n do last = f() end return last end\n"
            "function PropertyNames(n) local last for i = 1, n do last = u.Name end return last end\n");
        return state;
    }();
    return *s_state;
}

void BM_RoomUserBySlot(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "UsersBySlot", "RawUsers", "x_raw", 1200);
}

void BM_RoomSlotStatus(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "Statuses", "RawStatuses", "x_raw", 1200);
}

void BM_UserName(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "Names", "RawNames", "x_raw");
}

// The "Get"+key path builds the getter's name at each read.
void BM_UserNameProperty(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "PropertyNames", "Names", "x_method");
}
}  // namespace

BENCHMARK(BM_RoomUserBySlot)->UseManualTime()->Iterations(500);
BENCHMARK(BM_RoomSlotStatus)->UseManualTime()->Iterations(500);
BENCHMARK(BM_UserName)->UseManualTime()->Iterations(2000);
BENCHMARK(BM_UserNameProperty)->UseManualTime()->Iterations(2000);

BENCHMARK_MAIN();
