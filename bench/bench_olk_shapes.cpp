// The shape classes' script calls in the running package's state, each against a reference
// measured in the same rounds, as a ratio:
// - BM_BoundGetter: 1,000 bound calls from one Lua loop (arg 0: Sprite:GetAlpha, arg 1:
//   Stabiline:GetEndPointX, arg 2: Text:GetText on a 1,000-character text), against 1,000
//   calls of a raw lua_CFunction that reads the same property element (counter "x_raw").
// - BM_ShapeGetX: 1,000 Sprite:GetX, against 1,000 SynchObject:GetX ("x_synchobject"): the
//   run-time type test of a shape receiver.
// - BM_SetColor: 1,000 Stabiline:SetColor with two alternating colours (four element writes,
//   each re-applying the colour to the scene object), against 1,000 C_TSceneObject::SetColorRGBA
//   ("x_scene_object").
// - BM_GetColor: 1,000 Text:GetColor (an owned Color each), against 1,000 Sprite:GetAlpha
//   ("x_get_alpha"), with the heap allocations of one call of each.
// - BM_DispatchMouseMove: 1,000 DispatchEvent of a MouseMove to an item of a "Sprite"
//   subclass, against the same to one of a "SynchObject" subclass ("x_synchobject", near 1).
// - BM_SetStartLine: SetStartLine and one view update per frame, 100 frames, on a text of
//   60,000 characters in 2,000 lines, against the same on a text of 10 lines ("x_ten_lines").
// - BM_CreateSynchObject: CreateSynchObject for 10,000 arriving items of the eight shape
//   types, against 10,000 OLK.Sprite(id, true) from one chunk ("x_lua_loop"). The rounds'
//   items, objects, globals and queued events are cleared untimed.
// - BM_SpriteGetWidth: 1,000 Sprite:GetWidth through the Bitmap fallback (stored size 0),
//   against 1,000 with a stored size ("x_stored_size").
#include "benchallocations.h"
#include "bench_renderer_world.h"
#include "c_olksynchobject.h"
#include "c_teventmanager.h"
#include "c_tproperty.h"
#include "c_tsceneobject.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <lua.hpp>

namespace {
// Every per-call figure is divided by this count, so the work and the reference of one comparison
// must both make exactly this many calls.
constexpr int kCalls = 1000;
constexpr int kFrames = 100;
constexpr int kArrivals = 10000;
// The two dispatch items take ItemFirstLocal + 250000 and + 250001, so the range of arrivals, +
// 300000 to + 309999, can be deleted and refilled without touching them.
constexpr quint32 kFirstArrival = C_TItem::ItemFirstLocal + 300000;
// One-byte elements make sizeof equal to the number of types, which FreshArrivals relies on for
// its modulo; a wider element type would index past the end.
const quint8 kShapeTypes[] = {1, 5, 7, 9, 10, 11, 12, 13};

// Drops whatever the chunk returns and empties the whole stack, so a caller must not keep values
// of its own on it. An error ends the program through qFatal.
void RunOrDie(lua_State* L, const char* code)
{
    if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
    lua_settop(L, 0);
}

C_TItemManager* Items() { return BenchRenderer::World().manager; }

// BenchRawLong(id, property, element), BenchRawFloat(...), BenchRawText(...): [n, n, n] -> [v]
// what the bound getter reads, read straight from the item.
const C_TProperty* RawProperty(lua_State* L)
{
    // Existence is tested before the lookup, and a missing manager, item or property comes back as
    // null. The three readers then push their initial value, 0 or an empty text, instead of
    // raising a Lua error.
    C_TItemManager* items = Items();
    const quint32 id = quint32(lua_tointeger(L, 1));
    const C_TItem* item = items && items->ItemExists(id) ? items->GetTableItem(id) : nullptr;
    return item ? item->FindProperty(quint16(lua_tointeger(L, 2))) : nullptr;
}
int BenchRawLong(lua_State* L)
{
    qint32 value = 0;
    if (const C_TProperty* p = RawProperty(L)) p->GetLong(int(lua_tointeger(L, 3)), value);
    lua_pushinteger(L, value);
    return 1;
}
int BenchRawFloat(lua_State* L)
{
    float value = 0;
    if (const C_TProperty* p = RawProperty(L)) p->GetDouble(int(lua_tointeger(L, 3)), value);
    lua_pushnumber(L, value);
    return 1;
}
int BenchRawText(lua_State* L)
{
    QString value;
    if (const C_TProperty* p = RawProperty(L)) p->GetString(int(lua_tointeger(L, 3)), value);
    // The byte array must outlive the push: lua_pushlstring copies from its buffer. The UTF-8
    // conversion and that copy are both part of the reference's cost.
    const QByteArray bytes = value.toUtf8();
    lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
    return 1;
}

// Needs B_PICTURE and the three BenchRaw functions as globals before it runs, since it reads them
// while loading. The B_ globals keep the shapes reachable, so a full collection between rounds
// leaves them alone. BENCH holds one function per loop, called by name from Call. The long text is
// 2,000 lines of 29 characters joined by 1,999 newlines, 59,999 in all. The subclass names at the
// end must match those given to SetClass.
const char kScripts[] = R"(
local scene = 65
local function Placed(o) TSetParent(o:GetID(), scene) return o end
B_SPRITE = Placed(OLK.Sprite(0, false))
B_SPRITE:SetAlpha(128)
B_SYNCH = Placed(OLK.SynchObject(0, false))
B_STABILINE = Placed(OLK.Stabiline(0, false))
B_STABILINE:SetEndPoint(30, 40)
B_TEXT = Placed(OLK.Text(0, false))
B_TEXT:SetText(string.rep('x', 1000))
B_COLORS = {Color(10, 20, 30, 255), Color(40, 50, 60, 128)}
local lines = {}
for i = 1, 2000 do lines[i] = string.rep('y', 29) end
-- A text shows only with a font: one of the system fonts.
B_LONG_TEXT = Placed(OLK.Text(0, false))
B_LONG_TEXT:SetFont(Font('Serif_12', 0))
B_LONG_TEXT:SetText(table.concat(lines, '\n'))
B_LONG_TEXT:SetNbLine(20)
B_SHORT_TEXT = Placed(OLK.Text(0, false))
B_SHORT_TEXT:SetFont(Font('Serif_12', 0))
B_SHORT_TEXT:SetText('a\nb\nc\nd\ne\nf\ng\nh\ni\nj')
B_SHORT_TEXT:SetNbLine(20)
B_FALLBACK = Placed(OLK.Sprite(0, false))
B_FALLBACK:SetBitmap(Bitmap(B_PICTURE))
B_FALLBACK:SetSize(0, 0)
B_STORED = Placed(OLK.Sprite(0, false))
B_STORED:SetBitmap(Bitmap(B_PICTURE))

local function Loop(f) return function(n) for i = 1, n do f() end end end
local s, y, t, l = B_SPRITE, B_SYNCH, B_TEXT, B_STABILINE
local sid, tid, lid = s:GetID(), t:GetID(), l:GetID()
local rawLong, rawFloat, rawText = BenchRawLong, BenchRawFloat, BenchRawText
BENCH = {
  alpha = Loop(function() return s:GetAlpha() end),
  alpha_raw = Loop(function() return rawLong(sid, 19, 3) end),
  endx = Loop(function() return l:GetEndPointX() end),
  endx_raw = Loop(function() return rawFloat(lid, 90, 2) end),
  text = Loop(function() return t:GetText() end),
  text_raw = Loop(function() return rawText(tid, 5, 0) end),
  spritex = Loop(function() return s:GetX() end),
  synchx = Loop(function() return y:GetX() end),
  setcolor = function(n) local c = B_COLORS for i = 1, n do l:SetColor(c[i % 2 + 1]) end end,
  getcolor = Loop(function() return t:GetColor() end),
  fallback = Loop(function() return B_FALLBACK:GetWidth() end),
  stored = Loop(function() return B_STORED:GetWidth() end),
  construct = function(first, n) local c = OLK.Sprite for id = first, first + n - 1 do c(id, true) end end,
  forget = function() for k in pairs(_G) do
    if type(k) == 'string' and k:sub(1, 7) == 'T_Item_' then _G[k] = nil end end end,
}
bench_moves = 0
local function Move(self, x, y) bench_moves = bench_moves + 1 return true end
OLK.Sprite.BenchMoveSprite.MouseMove = Move
OLK.SynchObject.BenchMoveSynch.MouseMove = Move
return ''
)";

// Holds the one set of shapes that the benchmarks share. The constructor returns early at the
// first thing it cannot get, leaving ready false, and the other members count only once ready is
// true.
struct S_TShapes
{
    S_TShapes()
    {
        BenchRenderer::S_TWorld& world = BenchRenderer::World();
        L = BenchRenderer::PackageState();
        I_TPackageManager* packages = I_TPackageManager::Get();
        // Tested before any Lua call, as L may be null here and the script needs a running package
        // for its classes.
        if (!L || !world.manager || !world.resources || !packages || !packages->IsPackageRunning()) return;
        events = world.main->GetEventManager();
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(QColor(20, 90, 200));
        const quint32 picture = world.resources->CreateLocalResourceFromImage(image, QStringLiteral("bench_shape.png"));
        if (!picture) return;
        // The script passes this global to Bitmap for B_FALLBACK and B_STORED, so it has to be set
        // before the script runs.
        lua_pushinteger(L, lua_Integer(picture));
        lua_setglobal(L, "B_PICTURE");
        // Registered ahead of the script, which copies the three globals into locals once; a later
        // registration would leave those locals nil.
        lua_register(L, "BenchRawLong", &BenchRawLong);
        lua_register(L, "BenchRawFloat", &BenchRawFloat);
        lua_register(L, "BenchRawText", &BenchRawText);
        RunOrDie(L, kScripts);
        // The dispatch items, one per class, and the scene objects of the placed shapes.
        const QString classes[] = {QStringLiteral("BenchMoveSprite"), QStringLiteral("BenchMoveSynch")};
        // Paired by index with the class names: type 1 goes with the Sprite subclass, type 0 with
        // the SynchObject one.
        const quint8 types[] = {1, 0};
        for (int i = 0; i < 2; ++i) {
            auto* item = new C_TItem(world.manager, C_TItem::ItemFirstLocal + 250000 + quint32(i));
            item->SetType(types[i]);
            // The steps run left to right: the item joins the manager, gets its class, and only
            // then its script object. A failure of any of them ends the setup with ready still
            // false.
            if (!world.manager->AddItem(item) || !item->SetClass(classes[i]) || !item->GetSynchObject(true)) return;
            moveItems[i] = item->GetID();
        }
        // Queued events are handled before the scene objects are looked for; the loop below
        // creates one only where an item still has none.
        events->Update();
        for (const char* name : {"B_STABILINE", "B_LONG_TEXT", "B_SHORT_TEXT", "B_FALLBACK", "B_STORED"}) {
            C_TItem* item = ItemOf(name);
            if (item && !item->GetSceneObject()) item->CreateSceneObject(false, true);
            if (!item || !item->GetSceneObject()) return;
        }
        stabiline = ItemOf("B_STABILINE")->GetSceneObject();
        longText = ItemOf("B_LONG_TEXT");
        shortText = ItemOf("B_SHORT_TEXT");
        // Set last, so a true value means that each earlier step succeeded.
        ready = stabiline != nullptr;
    }

    C_TItem* ItemOf(const char* global)
    {
        // Calls global:GetID() by hand: the stack holds the object, the function, then the object
        // again as self. A failed call gives id 0, which leads to a null result.
        lua_getglobal(L, global);
        lua_getfield(L, -1, "GetID");
        lua_pushvalue(L, -2);
        const quint32 id = lua_pcall(L, 1, 1, 0) == LUA_OK ? quint32(lua_tointeger(L, -1)) : 0;
        lua_settop(L, 0);
        C_TItemManager* items = Items();
        return id && items->ItemExists(id) ? items->GetTableItem(id) : nullptr;
    }
    // BENCH[name](n)
    void Call(const char* name, int n)
    {
        // BENCH stays below the function during the call and is removed by the final settop, which
        // also clears anything the caller had on the stack.
        lua_getglobal(L, "BENCH");
        lua_getfield(L, -1, name);
        lua_pushinteger(L, n);
        if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
    }
    // The arriving items gone with their objects, globals and queued events, and made again
    // without a script object: of the shape types in turn, or all sprites (that the Sprite
    // constructor binds); false when one was not made.
    bool FreshArrivals(bool sprites = false)
    {
        C_TItemManager* items = Items();
        // Pending events are worked off first, before the items they may name are deleted.
        events->Update();
        for (quint32 id = kFirstArrival; id < kFirstArrival + kArrivals; ++id)
            if (items->ItemExists(id)) items->DeleteItem(id);
        items->ProcessPendingItems(false);
        // The T_Item_ globals must go before the collection, because an object still reachable
        // from a global would survive it. The function ignores its argument, hence the 0.
        Call("forget", 0);
        lua_gc(L, LUA_GCCOLLECT, 0);
        // These pointers belong to the items deleted above and must not be used again.
        arrivals.clear();
        for (quint32 id = kFirstArrival; id < kFirstArrival + kArrivals; ++id) {
            auto* item = new C_TItem(items, id);
            // The type follows from the offset modulo 8: offset 9 gives index 1, type 5. Over
            // 10,000 ids each of the eight types comes up 1,250 times.
            item->SetType(sprites ? 1 : kShapeTypes[(id - kFirstArrival) % (sizeof kShapeTypes)]);
            // Stops at the first refusal, leaving arrivals shorter than kArrivals; the caller has
            // to look at the result.
            if (!items->AddItem(item)) return false;
            arrivals.push_back(item);
        }
        return true;
    }

    lua_State* L = nullptr;
    C_TEventManager* events = nullptr;
    C_TSceneObject* stabiline = nullptr;
    C_TItem* longText = nullptr;
    C_TItem* shortText = nullptr;
    quint32 moveItems[2] = {0, 0};
    std::vector<C_TItem*> arrivals;
    bool ready = false;
};

S_TShapes& Shapes()
{
    // Built on the first call and kept until the program ends. A setup that failed is not tried
    // again, so the later benchmarks skip as well.
    static S_TShapes* s_setup = new S_TShapes();
    return *s_setup;
}

// Declares the named reference and may return, so it belongs at the top of a void function whose
// parameter is called state, before the iteration loop starts.
#define BENCH_READY(setup)                                      \
    S_TShapes& setup = Shapes();                                \
    if (!setup.ready) {                                         \
        state.SkipWithError("no running package or no shapes"); \
        return;                                                 \
    }

// calls is the number of operations in one round, not in the whole run: a round of 1,000 calls
// that takes 250 microseconds should read as 250 ns.
void Report(benchmark::State& state, const BenchSupport::S_TTimes& times, const char* counter, int calls)
{
    state.SetItemsProcessed(int64_t(state.iterations()) * calls);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, calls);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, calls);
    times.SetRatio(state, counter);
}

void CompareLoops(benchmark::State& state, S_TShapes& setup, const char* work, const char* reference, const char* counter)
{
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { setup.Call(work, kCalls); }, [&] { setup.Call(reference, kCalls); });
    Report(state, times, counter, kCalls);
    // Counted in one extra batch after the timed rounds, so the counting does not disturb the
    // times. The division is in double, so 500 allocations over 1,000 calls show as 0.5.
    state.counters["allocs"] = double(BenchAllocations::Count([&] { setup.Call(work, kCalls); })) / kCalls;
}

void BM_BoundGetter(benchmark::State& state)
{
    BENCH_READY(setup);
    // The benchmark's argument indexes both arrays, so a new Arg needs an entry at the same
    // position in each.
    static const char* const kWork[] = {"alpha", "endx", "text"};
    static const char* const kRaw[] = {"alpha_raw", "endx_raw", "text_raw"};
    CompareLoops(state, setup, kWork[state.range(0)], kRaw[state.range(0)], "x_raw");
}
BENCHMARK(BM_BoundGetter)->Arg(0)->Arg(1)->Arg(2)->UseManualTime();

void BM_ShapeGetX(benchmark::State& state)
{
    BENCH_READY(setup);
    CompareLoops(state, setup, "spritex", "synchx", "x_synchobject");
}
BENCHMARK(BM_ShapeGetX)->UseManualTime();

void BM_SetColor(benchmark::State& state)
{
    BENCH_READY(setup);
    C_TSceneObject* object = setup.stabiline;
    BenchSupport::S_TTimes times;
    for (auto _ : state)
        times.Round(
            state, [&] { setup.Call("setcolor", kCalls); },
            [&] {
                // Follows the script's order: its i starts at 1 and picks c[2], the 40, 50, 60
                // colour, just as i = 0 does here. Both loops end on 10, 20, 30, so every batch
                // after the first also opens with a change of colour, never a repeat.
                for (int i = 0; i < kCalls; ++i) {
                    if (i % 2)
                        object->SetColorRGBA(10, 20, 30, 255);
                    else
                        object->SetColorRGBA(40, 50, 60, 128);
                }
            });
    Report(state, times, "x_scene_object", kCalls);
}
BENCHMARK(BM_SetColor)->UseManualTime();

void BM_GetColor(benchmark::State& state)
{
    BENCH_READY(setup);
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(state, [&] { setup.Call("getcolor", kCalls); }, [&] { setup.Call("alpha", kCalls); });
        // The owned colours are the script's: collected as a script that reads one per frame
        // would have them collected.
        lua_gc(setup.L, LUA_GCSTEP, 0);
    }
    Report(state, times, "x_get_alpha", kCalls);
    state.counters["allocs"] = double(BenchAllocations::Count([&] { setup.Call("getcolor", kCalls); })) / kCalls;
    state.counters["allocs_get_alpha"] = double(BenchAllocations::Count([&] { setup.Call("alpha", kCalls); })) / kCalls;
    // Clears the colours left by the rounds and the counting, so that the next benchmark does not
    // pay for collecting them.
    lua_gc(setup.L, LUA_GCCOLLECT, 0);
}
BENCHMARK(BM_GetColor)->UseManualTime();

void BM_DispatchMouseMove(benchmark::State& state)
{
    BENCH_READY(setup);
    TEvent sprite(TScriptEvent::MouseMove);
    sprite.m_itemId = setup.moveItems[0];
    sprite.m_x = 12.5;
    sprite.m_y = -3.25;
    // Copied after the coordinates are set, so the two events differ only in their target item.
    TEvent synch = sprite;
    synch.m_itemId = setup.moveItems[1];
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        // Both targets run the same Move handler from the setup script, which leaves the
        // receiver's class as the difference between the two sides. DoNotOptimize keeps the result
        // of each dispatch in use.
        times.Round(
            state, [&] { for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(setup.events->DispatchEvent(sprite)); },
            [&] { for (int i = 0; i < kCalls; ++i) benchmark::DoNotOptimize(setup.events->DispatchEvent(synch)); });
        lua_gc(setup.L, LUA_GCSTEP, 0);
    }
    Report(state, times, "x_synchobject", kCalls);
}
BENCHMARK(BM_DispatchMouseMove)->UseManualTime();

void BM_SetStartLine(benchmark::State& state)
{
    BENCH_READY(setup);
    const auto frames = [&](const char* text) {
        lua_State* L = setup.L;
        for (int f = 0; f < kFrames; ++f) {
            lua_getglobal(L, text);
            lua_getfield(L, -1, "SetStartLine");
            lua_pushvalue(L, -2);
            // Alternates 5, 1, 5, 1, so each frame moves the start line. The batch ends on 1 at f
            // = 99 and the next begins with 5, so the change carries over between batches. Both
            // values lie within the ten-line text too.
            lua_pushinteger(L, f % 2 ? 1 : 5);
            if (lua_pcall(L, 2, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
            lua_settop(L, 0);
            // Part of the timed work: the figure per frame covers the script call together with
            // this update.
            BenchRenderer::S_TWorld::View()->Update(30);
        }
    };
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { frames("B_LONG_TEXT"); }, [&] { frames("B_SHORT_TEXT"); }, kFrames);
    Report(state, times, "x_ten_lines", kFrames);
}
BENCHMARK(BM_SetStartLine)->UseManualTime();

void BM_CreateSynchObject(benchmark::State& state)
{
    BENCH_READY(setup);
    bool made = true;
    int objects = 0;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        // The call stands before && made so that it runs even after an earlier failure; the other
        // way round, short-circuiting would leave the old arrivals in place.
        made = setup.FreshArrivals() && made;
        // The clock is read by hand here, as the items must be rebuilt between the work and the
        // reference without that time counting for either.
        const auto t0 = BenchSupport::Clock::now();
        for (C_TItem* item : setup.arrivals) objects += C_OLKSynchObject::CreateSynchObject(item) ? 1 : 0;
        const auto t1 = BenchSupport::Clock::now();
        // The first half has given the items script objects, so the reference needs new ones, all
        // of type 1 to suit the Sprite constructor.
        made = setup.FreshArrivals(true) && made;
        lua_getglobal(setup.L, "BENCH");
        lua_getfield(setup.L, -1, "construct");
        // The function and its arguments are pushed before the clock starts, so only the call
        // itself is timed. It covers ids kFirstArrival to kFirstArrival + 9,999, the same as the
        // arrivals.
        lua_pushinteger(setup.L, lua_Integer(kFirstArrival));
        lua_pushinteger(setup.L, kArrivals);
        const auto t2 = BenchSupport::Clock::now();
        if (lua_pcall(setup.L, 2, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(setup.L, -1));
        const auto t3 = BenchSupport::Clock::now();
        lua_settop(setup.L, 0);
        // UseManualTime needs a time for every iteration; only the work is given, while both sums
        // go into times for the ratio.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        times.m_work += t1 - t0;
        times.m_reference += t3 - t2;
    }
    if (!made) state.SkipWithError("an arriving item was not made");
    // Removes the script objects and globals of the last round, leaving bare items behind for
    // whatever runs next.
    setup.FreshArrivals();
    // Equals kArrivals, 10,000, when every call of every round gave an object; a lower figure
    // means that some items were left without one.
    state.counters["objects_per_round"] = double(objects) / double(state.iterations());
    times.SetRatio(state, "x_lua_loop");
    state.counters["us_per_item"] = times.WorkPerOperation<std::micro>(state, kArrivals);
    state.counters["us_per_item_lua_loop"] = times.ReferencePerOperation<std::micro>(state, kArrivals);
}
BENCHMARK(BM_CreateSynchObject)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SpriteGetWidth(benchmark::State& state)
{
    // Both sprites carry the same picture; only B_FALLBACK had its size set to 0, 0 afterwards, so
    // the ratio shows the cost of the fallback alone.
    BENCH_READY(setup);
    CompareLoops(state, setup, "fallback", "stored", "x_stored_size");
}
BENCHMARK(BM_SpriteGetWidth)->UseManualTime();
}  // namespace

// Supplies main, which runs the benchmarks registered above. The shapes are not built at
// registration but when the first benchmark body reaches BENCH_READY.
BENCHMARK_MAIN();
