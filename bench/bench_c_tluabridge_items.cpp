// The item and property globals through their frame, each against the same work done from
// C++ in the same rounds:
// - TSetPropertyValue writing a run of 100 TDouble values / 100 SetDouble calls (counter
//   "x_setdouble");
// - TGetPropertyValue reading one element, 1,000 calls from a Lua loop / a raw lua_CFunction
//   that returns a number from the same loop (counter "x_raw": the frame and the lookups);
// - TCreateForAll in a room of 120 users / 119 Clone, NewItemID, AddItem, Release and
//   AskAddItem calls (counter "x_clone"). "step_share" is one call's part of the 30 ms step.
#include "benchsupport.h"
#include "c_tclientsynchitem.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tluabridge.h"
#include "c_tmain.h"
#include "c_tprocotolservermanager.h"
#include "c_tproperty.h"
#include "i_tserversmanager.h"
#include "tscriptglobals.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {
// The length of the property and of the value list in SetRun alike. Each value is written out as
// an argument of one Lua call, and a Lua function has only about 250 registers, so a much larger
// count would need the call split up.
constexpr int kValues = 100;
constexpr int kReadsPerRound = 1000;
constexpr int kUsers = 120;
constexpr quint16 kDoubles = 1001;
constexpr double kStepUs = 30000.0;

// [any...] -> [0.5]
int RawNumber(lua_State* L)
{
    // The arguments are left unread below the result; the return count of 1 makes Lua take just
    // the top value.
    lua_pushnumber(L, 0.5);
    return 1;
}

// Built once and shared by the three benchmarks. Without an item manager the constructor stops
// early and leaves item and L null, so a benchmark must test items or item before it runs any Lua.
struct S_TItemGlobalsSetup
{
    S_TItemGlobalsSetup()
    {
        BenchSupport::StartApplication<QApplication>(home.path());
        main = C_TMain::Create();
        main->Init();
        items = dynamic_cast<C_TItemManager*>(main->GetItemManager());
        if (!items) return;
        items->InitSystemItems();
        if (!I_TServersManager::Get()) I_TServersManager::Create();
        // The room size decides the amount of work in the for-all benchmark; its reference loop
        // counts to the same kUsers, so both change together.
        if (auto* servers = dynamic_cast<C_TProcotolServerManager*>(I_TServersManager::Get())) servers->SetMaxUser(kUsers);
        // BM_CreateForAllAgainstCloneAndAskAddItem checks for this item and skips without it. The
        // property starts with no elements.
        if (C_TItem* referencer = items->CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer))
            referencer->CreateProperty(I_TProperty::PROPERTY_REFERENCES_FOR_ALL, I_TProperty::TLong, 0, false);
        item = items->CreateItem(C_TItem::ItemSceneFirst, true, 0);
        if (item) item->CreateProperty(kDoubles, I_TProperty::TDouble, kValues, true);

        L = luaL_newstate();
        luaL_openlibs(L);
        RegisterScriptGlobals(L);
        lua_register(L, "RawNumber", RawNumber);
        QByteArray code = "I = " + QByteArray::number(item ? item->GetID() : 0) + "\nP = " + QByteArray::number(kDoubles) +
                          "\nfunction SetRun(k) TSetPropertyValue(I, P, 0";
        for (int i = 0; i < kValues; ++i) code += ", k + " + QByteArray::number(i);
        code += ") end\n"
                "function GetLoop(n) local f = TGetPropertyValue for i = 1, n do f(I, P, 5) end end\n"
                "function RawLoop(n) local f = RawNumber for i = 1, n do f(I, P, 5) end end\n";
        if (luaL_dostring(L, code.constData()) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    // Runs a global Lua function with one number. Whatever it returns is accepted and then
    // dropped, so the next call starts from an empty stack. A Lua error ends the program, so no
    // time is reported for work that was not done.
    void Call(const char* function, lua_Number argument)
    {
        lua_getglobal(L, function);
        lua_pushnumber(L, argument);
        if (lua_pcall(L, 1, LUA_MULTRET, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    QTemporaryDir home;
    C_TMain* main = nullptr;
    C_TItemManager* items = nullptr;
    C_TItem* item = nullptr;
    lua_State* L = nullptr;
};

S_TItemGlobalsSetup& Setup()
{
    // Made on first use and never deleted: the Lua state and the items stay valid for every
    // benchmark, and no teardown runs at exit.
    static S_TItemGlobalsSetup* s_setup = new S_TItemGlobalsSetup();
    return *s_setup;
}

void BM_SetPropertyValueRunAgainstSetDouble(benchmark::State& state)
{
    S_TItemGlobalsSetup& setup = Setup();
    C_TProperty* property = setup.item ? setup.item->FindProperty(kDoubles) : nullptr;
    if (!property) {
        state.SkipWithError("no item or property");
        return;
    }
    BenchSupport::S_TTimes times;
    int round = 0;
    for (auto _ : state) {
        ++round;  // new values each round: every element changes
        times.Round(
            state, [&] { setup.Call("SetRun", round); },
            [&] {
                // The half keeps these values apart from the ones Lua writes. In round 1 element 0
                // gets 1 from Lua and 1.5 here, in round 2 it gets 2 and 2.5, so neither side
                // writes a value that is already there, whichever runs first.
                for (int i = 0; i < kValues; ++i) property->SetDouble(i, float(round + i + 0.5));
            });
    }
    times.SetRatio(state, "x_setdouble");
    state.counters["ns_per_value"] = times.WorkPerOperation<std::nano>(state, kValues);
    state.SetItemsProcessed(int64_t(state.iterations()) * kValues);
}

void BM_GetPropertyValueAgainstRawFunction(benchmark::State& state)
{
    S_TItemGlobalsSetup& setup = Setup();
    if (!setup.item) {
        state.SkipWithError("no item");
        return;
    }
    BenchSupport::S_TTimes times;
    // Both loops read the same globals and pass the same three arguments, so they differ only in
    // the function called. The count given to Round turns the time of a loop into the time of one
    // call.
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("GetLoop", kReadsPerRound); }, [&] { setup.Call("RawLoop", kReadsPerRound); },
            kReadsPerRound);
    times.SetRatio(state, "x_raw");
    state.SetItemsProcessed(int64_t(state.iterations()));  // each iteration's time is one call
}

void BM_CreateForAllAgainstCloneAndAskAddItem(benchmark::State& state)
{
    S_TItemGlobalsSetup& setup = Setup();
    if (!setup.items || !setup.items->ItemExists(C_TItem::ItemReferencer)) {
        state.SkipWithError("no item manager or referencer");
        return;
    }
    C_TClientSynchItem* synch = C_TClientSynchItem::GetInstance();
    BenchSupport::S_TTimes times;
    int reference = 2000;
    for (auto _ : state) {
        // Each side copies an item of its own. Both are made before Round, so their creation is in
        // neither closure.
        C_TItem* model = setup.items->CreateItem(C_TItem::ItemSceneFirst, false, 0);
        C_TItem* other = setup.items->CreateItem(C_TItem::ItemSceneFirst, false, 0);
        if (!model || !other) {
            state.SkipWithError("no shared number left");
            return;
        }
        const quint32 modelId = model->GetID();
        // Each round passes a reference number not used in an earlier one, starting with 2001.
        ++reference;
        times.Round(
            state,
            [&] {
                lua_getglobal(setup.L, "TCreateForAll");
                lua_pushinteger(setup.L, reference);
                // A Lua number is a double here, which holds every 32-bit id exactly.
                lua_pushnumber(setup.L, modelId);
                if (lua_pcall(setup.L, 2, 1, 0) != LUA_OK) qFatal("TCreateForAll failed");
                lua_settop(setup.L, 0);
            },
            [&] {
                // Counting from 1 gives 119 copies. With the 119 of the global and the two models,
                // a round adds 240 items.
                for (int slot = 1; slot < kUsers; ++slot) {
                    C_TItem* copy = other->Clone(setup.items);
                    copy->SetID(setup.items->NewItemID());
                    if (!setup.items->AddItem(copy)) continue;
                    // The copy is still used after this, so it must be held by the manager by
                    // then: Release may only follow a successful AddItem.
                    copy->Release();
                    if (synch) synch->AskAddItem(copy, false);
                }
            });
    }
    times.SetRatio(state, "x_clone");
    // Microseconds over microseconds: a call of 600 would give 600 / 30000 = 0.02 of the step.
    state.counters["step_share"] = times.WorkPerOperation<std::micro>(state, 1) / kStepUs;
    state.SetItemsProcessed(int64_t(state.iterations()) * (kUsers - 1));
}
}  // namespace

BENCHMARK(BM_SetPropertyValueRunAgainstSetDouble)->UseManualTime();
BENCHMARK(BM_GetPropertyValueAgainstRawFunction)->UseManualTime();
// Each round adds 240 items: a bounded number of rounds keeps the table a table's size.
BENCHMARK(BM_CreateForAllAgainstCloneAndAskAddItem)->UseManualTime()->Iterations(40);

BENCHMARK_MAIN();
