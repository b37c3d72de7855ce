// Bound calls and member access, each against a reference in the same rounds: counter
// "x_raw" = bound call / a raw lua_CFunction doing the same work, "x_floor" = bound call / the
// least any method call on a userdata costs (an "__index" C function that answers a cached
// raw function, then that function's call), "x_checked" = bound call / a method bound the
// usual way by hand (a metatable whose "__index" is a table of C functions that check their
// receiver with luaL_checkudata), "x_direct" = through a
// conversion chain / on the class itself, "x_rawget" = cached member read / rawget on a plain
// table, "x_method" = property read / the getter's call, "x_at" = index handler / "at".
#include "bench_olk_support.h"

#include <QList>
#include <QPoint>

namespace {
class C_TBenchPoint : public QPoint
{
public:
    C_TBenchPoint() : QPoint(3, 4) {}
    void SetTexts(QString a, QString b, QString c) { m_length = a.size() + b.size() + c.size(); }
    int m_length = 0;
};

class C_TBenchBase
{
public:
    int BaseValue() const { return m_value; }
    int m_value = 1;
};
class C_TBenchMiddle : public C_TBenchBase
{
};
class C_TBenchLeaf : public C_TBenchMiddle
{
public:
    int LeafValue() const { return m_value; }
};

class C_TBenchList : public QList<int>
{
public:
    C_TBenchList()
    {
        for (int i = 0; i < 16; ++i) append(i);
    }
    int GetAt(int position) const { return position >= 1 && position <= size() ? at(position - 1) : 0; }
    int At(int index) const { return index >= 0 && index < size() ? at(index) : 0; }
};
}  // namespace
OLK_TYPE_NAME(C_TBenchPoint, "class C_TBenchPoint")
OLK_TYPE_NAME(C_TBenchBase, "class C_TBenchBase")
OLK_TYPE_NAME(C_TBenchMiddle, "class C_TBenchMiddle")
OLK_TYPE_NAME(C_TBenchLeaf, "class C_TBenchLeaf")
OLK_TYPE_NAME(C_TBenchList, "class C_TBenchList")

namespace {
// [userdata holding a QPoint*] -> [x]
int RawGetX(lua_State* L)
{
    const QPoint* point = *static_cast<QPoint**>(lua_touserdata(L, 1));
    lua_pushinteger(L, point->x());
    return 1;
}

// [userdata, text, text, text] -> []
int RawTexts(lua_State* L)
{
    C_TBenchPoint* point = *static_cast<C_TBenchPoint**>(lua_touserdata(L, 1));
    size_t a = 0, b = 0, c = 0;
    const char* ta = lua_tolstring(L, 2, &a);
    const char* tb = lua_tolstring(L, 3, &b);
    const char* tc = lua_tolstring(L, 4, &c);
    point->SetTexts(QString::fromUtf8(ta, int(a)), QString::fromUtf8(tb, int(b)), QString::fromUtf8(tc, int(c)));
    return 0;
}

// [userdata of metatable "BenchCheckedPoint"] -> [x]
int CheckedGetX(lua_State* L)
{
    const QPoint* point = *static_cast<QPoint**>(luaL_checkudata(L, 1, "BenchCheckedPoint"));
    lua_pushinteger(L, point->x());
    return 1;
}

// "__index" of the floor's userdata: [userdata, key] -> [upvalue 1's value under the key]
int RawIndex(lua_State* L)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    return 1;
}

OlkBench::C_TState& State()
{
    static OlkBench::C_TState* s_state = [] {
        OLK::Class<C_TBenchPoint>("BenchPoint")
            .constructor()
            .set("GetX", &QPoint::x)
            .set("SetX", &QPoint::setX)
            .set("SetTexts", &C_TBenchPoint::SetTexts);
        OLK::Class<C_TBenchBase>("BenchBase").set("BaseValue", &C_TBenchBase::BaseValue);
        OLK::Class<C_TBenchMiddle>("BenchMiddle").inherits<C_TBenchBase>();
        OLK::Class<C_TBenchLeaf>("BenchLeaf").constructor().inherits<C_TBenchMiddle>().set("LeafValue", &C_TBenchLeaf::LeafValue);
        OLK::Class<C_TBenchList>("BenchList").constructor().object__index(&C_TBenchList::GetAt).set("at", &C_TBenchList::At);
        auto* state = new OlkBench::C_TState();
        static C_TBenchPoint s_raw;
        *static_cast<C_TBenchPoint**>(lua_newuserdata(state->L(), sizeof(C_TBenchPoint*))) = &s_raw;
        lua_setglobal(state->L(), "raw");
        // The floor: a userdata whose metatable's "__index" is a C function over a table
        // holding RawGetX.
        *static_cast<C_TBenchPoint**>(lua_newuserdata(state->L(), sizeof(C_TBenchPoint*))) = &s_raw;
        lua_newtable(state->L());
        lua_newtable(state->L());
        lua_pushcfunction(state->L(), RawGetX);
        lua_setfield(state->L(), -2, "GetX");
        lua_pushcclosure(state->L(), RawIndex, 1);
        lua_setfield(state->L(), -2, "__index");
        lua_setmetatable(state->L(), -2);
        lua_setglobal(state->L(), "floor");
        // The method bound by hand: "__index" is the table of methods itself.
        *static_cast<C_TBenchPoint**>(lua_newuserdata(state->L(), sizeof(C_TBenchPoint*))) = &s_raw;
        luaL_newmetatable(state->L(), "BenchCheckedPoint");
        lua_newtable(state->L());
        lua_pushcfunction(state->L(), CheckedGetX);
        lua_setfield(state->L(), -2, "GetX");
        lua_setfield(state->L(), -2, "__index");
        lua_setmetatable(state->L(), -2);
        lua_setglobal(state->L(), "checked");
        lua_register(state->L(), "RawGetX", RawGetX);
        lua_register(state->L(), "RawTexts", RawTexts);
        state->Run(
            "p = OLK.BenchPoint(); leaf = OLK.BenchLeaf(); list = OLK.BenchList(); plain = {GetX = 1}\n"
            "local BaseValue = OLK.BenchBase.BaseValue\n"
            "function BoundGetX(n) local s = 0 for i = 1, n do s = s + p:GetX() end return s end\n"
            "function FloorGetX(n) local s = 0 for i = 1, n do s = s + floor:GetX() end return s end\n"
            "function CheckedGetXLoop(n) local s = 0 for i = 1, n do s = s + checked:GetX() end return s end\n"
            "function RawGetXLoop(n) local f, r, s = RawGetX, raw, 0 for i = 1, n do s = s + f(r) end return s end\n"
            "function BoundTexts(n) for i = 1, n do p:SetTexts('alpha', 'beta', 'gamma') end end\n"
            "function RawTextsLoop(n) local f, r = RawTexts, raw for i = 1, n do f(r, 'alpha', 'beta', 'gamma') end end\n"
            "function ChainCall(n) local s = 0 for i = 1, n do s = s + BaseValue(leaf) end return s end\n"
            "function DirectCall(n) local s = 0 for i = 1, n do s = s + leaf:LeafValue() end return s end\n"
            "function CachedMember(n) local f for i = 1, n do f = p.GetX end return f end\n"
            "function PlainRawget(n) local f, g = nil, rawget for i = 1, n do f = g(plain, 'GetX') end return f end\n"
            "function Property(n) local s = 0 for i = 1, n do s = s + p.x end return s end\n"
            "function Getter(n) local s = 0 for i = 1, n do s = s + p:GetX() end return s end\n"
            "function ListIndex(n) local s = 0 for i = 1, n do s = s + list[i % 16 + 1] end return s end\n"
            "function ListAt(n) local s = 0 for i = 1, n do s = s + list:at(i % 16) end return s end\n");
        return state;
    }();
    return *s_state;
}

void BM_BoundConstMethod(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "BoundGetX", "RawGetXLoop", "x_raw");
}
void BM_BoundConstMethodFloor(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "BoundGetX", "FloorGetX", "x_floor");
}
void BM_BoundConstMethodChecked(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "BoundGetX", "CheckedGetXLoop", "x_checked");
}
void BM_BoundThreeTexts(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "BoundTexts", "RawTextsLoop", "x_raw");
}
void BM_ConversionChain(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "ChainCall", "DirectCall", "x_direct");
}
void BM_CachedMemberRead(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "CachedMember", "PlainRawget", "x_rawget");
}
void BM_PropertyRead(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "Property", "Getter", "x_method");
}
void BM_ListIndexHandler(benchmark::State& state)
{
    OlkBench::CompareLoops(state, State(), "ListIndex", "ListAt", "x_at");
}
}  // namespace

BENCHMARK(BM_BoundConstMethod)->UseManualTime();
BENCHMARK(BM_BoundConstMethodFloor)->UseManualTime();
BENCHMARK(BM_BoundConstMethodChecked)->UseManualTime();
BENCHMARK(BM_BoundThreeTexts)->UseManualTime();
BENCHMARK(BM_ConversionChain)->UseManualTime();
BENCHMARK(BM_CachedMemberRead)->UseManualTime();
BENCHMARK(BM_PropertyRead)->UseManualTime();
BENCHMARK(BM_ListIndexHandler)->UseManualTime();

BENCHMARK_MAIN();
