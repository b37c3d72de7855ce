// The bound calls of "SynchObject", each against a reference in the same rounds:
// - o:GetX() and o:SetX(v), 1,000 calls from a Lua loop / a raw lua_CFunction that reads or
//   writes element 0 of property 1 of the same item (counter "x_raw": the kit's call);
// - o.X / o:GetX() (counter "x_getx": the field's lookup of "GetX");
// - reading and writing the last name of the named longs at list sizes 1, 100 and 4096 /
//   o:GetX() (counter "x_getx": the linear scan that always sees the newest state);
// - the full record (what every ASK_UPDATE_ITEM carries) of an item with 0, 100 and 4096
//   named longs / that of the same item without named values (counter "x_bare", and its
//   size in "record_bytes").
#include "benchsupport.h"
#include "c_olksynchobjecthybrid.h"
#include "c_titem.h"
#include "c_titemmanager.h"
#include "c_tmain.h"
#include "c_tproperty.h"
#include "slb_manager.h"
#include "tscriptclasses.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {
constexpr int kCallsPerRound = 1000;

C_TItem* g_item = nullptr;

// [] -> [element 0 of property 1]
int RawGetX(lua_State* L)
{
    float x = 0;
    if (const C_TProperty* p = g_item ? g_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE) : nullptr) p->GetDouble(0, x);
    lua_pushnumber(L, x);
    return 1;
}

// [value] -> []
int RawSetX(lua_State* L)
{
    if (C_TProperty* p = g_item ? g_item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE) : nullptr)
        p->SetDouble(0, float(lua_tonumber(L, 1)));
    return 0;
}

struct S_TSynchObjectSetup
{
    S_TSynchObjectSetup()
    {
        BenchSupport::StartApplication<QApplication>(home.path());
        main = C_TMain::Create();
        main->Init();
        items = dynamic_cast<C_TItemManager*>(main->GetItemManager());
        if (!items) return;
        items->InitSystemItems();
        g_item = items->CreateItem(C_TItem::ItemRootID, true, 0);
        if (!g_item) return;
        g_item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);

        L = luaL_newstate();
        luaL_openlibs(L);
        OLK::Manager::getInstance()->registerInLua(L);
        RegisterScriptClasses();
        lua_register(L, "RawGetX", RawGetX);
        lua_register(L, "RawSetX", RawSetX);
        const QByteArray code =
            "o = OLK.SynchObject(" + QByteArray::number(g_item->GetID()) + ", false)\n"
            "longs = o:GetMemberLongs()\n"
            "function GetXLoop(n) for i = 1, n do o:GetX() end end\n"
            "function SetXLoop(n) for i = 1, n do o:SetX(i) end end\n"
            "function FieldLoop(n) for i = 1, n do local x = o.X end end\n"
            "function RawGetLoop(n) local f = RawGetX for i = 1, n do f() end end\n"
            "function RawSetLoop(n) local f = RawSetX for i = 1, n do f(i) end end\n"
            "function Names(n) for i = 1, n do longs['n' .. i] = i end LAST = 'n' .. n end\n"
            "function ReadLoop(n) local v, k = longs, LAST for i = 1, n do local x = v[k] end end\n"
            "function WriteLoop(n) local v, k = longs, LAST for i = 1, n do v[k] = i end end\n";
        if (luaL_dostring(L, code.constData()) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    void Call(const char* function, lua_Number argument)
    {
        lua_getglobal(L, function);
        lua_pushnumber(L, argument);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }

    QTemporaryDir home;
    C_TMain* main = nullptr;
    C_TItemManager* items = nullptr;
    lua_State* L = nullptr;
};

S_TSynchObjectSetup& Setup()
{
    static S_TSynchObjectSetup* s_setup = new S_TSynchObjectSetup();
    return *s_setup;
}

void Pair(benchmark::State& state, const char* work, const char* reference, const char* counter)
{
    S_TSynchObjectSetup& setup = Setup();
    if (!setup.L) {
        state.SkipWithError("no item");
        return;
    }
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call(work, kCallsPerRound); }, [&] { setup.Call(reference, kCallsPerRound); });
    times.SetRatio(state, counter);
    state.counters["ns_per_call"] = times.WorkPerOperation<std::nano>(state, kCallsPerRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kCallsPerRound);
}

void BM_GetXAgainstRawFunction(benchmark::State& state)
{
    Pair(state, "GetXLoop", "RawGetLoop", "x_raw");
}

void BM_SetXAgainstRawFunction(benchmark::State& state)
{
    Pair(state, "SetXLoop", "RawSetLoop", "x_raw");
}

void BM_FieldAgainstGetX(benchmark::State& state)
{
    Pair(state, "FieldLoop", "GetXLoop", "x_getx");
}

// The list grows between the sizes: 1, then 100, then 4096 names.
void BM_NamedLongRead(benchmark::State& state)
{
    if (Setup().L) Setup().Call("Names", lua_Number(state.range(0)));
    Pair(state, "ReadLoop", "GetXLoop", "x_getx");
}

void BM_NamedLongWrite(benchmark::State& state)
{
    if (Setup().L) Setup().Call("Names", lua_Number(state.range(0)));
    Pair(state, "WriteLoop", "GetXLoop", "x_getx");
}

void BM_RecordWithNamedLongs(benchmark::State& state)
{
    S_TSynchObjectSetup& setup = Setup();
    C_TItem* named = setup.items ? setup.items->CreateItem(C_TItem::ItemRootID, true, 0) : nullptr;
    C_TItem* bare = setup.items ? setup.items->CreateItem(C_TItem::ItemRootID, true, 0) : nullptr;
    if (!named || !bare) {
        state.SkipWithError("no items");
        return;
    }
    for (C_TItem* item : {named, bare})
        item->CreateProperty(I_TProperty::PROPERTY_POSITION_VALUE, I_TProperty::TDouble, 4, false);
    // The object the item owns writes the names.
    auto* object = new C_OLKSynchObjectHybrid(named->GetID(), false);
    for (int i = 0; i < state.range(0); ++i) object->SetSynchLong(QStringLiteral("n%1").arg(i), i);
    BenchSupport::S_TTimes times;
    qsizetype size = 0;
    for (auto _ : state)
        times.Round(
            state, [&] { size = named->SerializeFullRecord().size(); },
            [&] { benchmark::DoNotOptimize(bare->SerializeFullRecord().size()); });
    times.SetRatio(state, "x_bare");
    state.counters["record_bytes"] = double(size);
}
}  // namespace

BENCHMARK(BM_GetXAgainstRawFunction)->UseManualTime();
BENCHMARK(BM_SetXAgainstRawFunction)->UseManualTime();
BENCHMARK(BM_FieldAgainstGetX)->UseManualTime();
BENCHMARK(BM_NamedLongRead)->UseManualTime()->Arg(1)->Arg(100)->Arg(4096);
BENCHMARK(BM_NamedLongWrite)->UseManualTime()->Arg(1)->Arg(100)->Arg(4096);
BENCHMARK(BM_RecordWithNamedLongs)->UseManualTime()->Arg(0)->Arg(100)->Arg(4096);

BENCHMARK_MAIN();
