// The scripts' catalogue and room list between refreshes, as a home page reads them at every
// visit, each against a raw lua_CFunction in the same rounds; "allocs" is the heap allocations
// of one call:
// - app:GetPackages() with 200 packages in the signed-in back end's catalogue, no refresh
//   due, against a QList copy of 200 pointers ("x_copy");
// - app:GetRoomsList() with 200 rooms whose logos are cached, no refresh due, against a
//   native copy of the back end's 200 room records ("x_records").
#include "benchallocations.h"
#include "benchsignedin.h"
#include "c_tnolube.h"
#include "slb_manager.h"
#include "tscriptclasses.h"

#include <QJsonArray>
#include <QJsonObject>
#include <benchmark/benchmark.h>
#include <lua.hpp>

namespace {
constexpr int kPackages = 200;
constexpr int kRooms = 200;
constexpr int kCalls = 1000;
constexpr int kRoomCalls = 100;

BenchSupport::S_TSignedIn& Setup()
{
    static BenchSupport::S_TSignedIn setup;
    return setup;
}

// What the reference copies: as many pointers as the list holds records.
QList<void*>& Pointers()
{
    static QList<void*> s_pointers = [] {
        QList<void*> pointers;
        for (int i = 0; i < kPackages; ++i) pointers.append(reinterpret_cast<void*>(quintptr(0x1000 + 16 * i)));
        return pointers;
    }();
    return s_pointers;
}

// [] -> [the copy's length]
int RawCopy(lua_State* L)
{
    QList<void*> copy = Pointers();
    copy.detach();
    lua_pushinteger(L, copy.size());
    return 1;
}

// [] -> [the count of room records copied]
int RawRooms(lua_State* L)
{
    const C_TNoluBE* backEnd = C_TNoluBE::Get();
    QList<s_TRoomInfo> copy;
    if (backEnd) {
        const QList<s_TRoomInfo> rooms = backEnd->GetRooms();
        copy.reserve(rooms.size());
        for (const s_TRoomInfo& room : rooms) copy.append(room);
    }
    lua_pushinteger(L, copy.size());
    return 1;
}

lua_State* State()
{
    static lua_State* s_L = [] {
        BenchSupport::S_TSignedIn& setup = Setup();
        QJsonArray packages;
        for (int i = 0; i < kPackages; ++i) {
            const QString key = QStringLiteral("P%1").arg(i + 1);
            packages.append(QJsonObject{{"id", key}, {"package_key", key}, {"name", QStringLiteral("Package %1").arg(i + 1)},
                                        {"description", QStringLiteral("The package numbered %1").arg(i + 1)},
                                        {"desc_package_version", "1.0.0"},
                                        {"description_resource_url", QStringLiteral("/files/%1.rcc").arg(key)}});
        }
        QJsonArray rooms;
        for (int i = 0; i < kRooms; ++i) {
            const QString id = QString::number(100 + i);
            rooms.append(QJsonObject{{"id", id}, {"name", QStringLiteral("Room ") + id}, {"kind", "0"}, {"password", ""},
                                     {"logo", QJsonObject{{"png", QJsonArray{40, 40, i % 256}}}},
                                     {"logo_sha", QStringLiteral("s") + id}, {"rights", QJsonObject{{"enterer", "1"}}},
                                     {"users", QJsonArray()}, {"owner_id", "u2"}});
        }
        setup.Control(QStringLiteral("/world"),
                      QJsonObject{{"catalogs", QJsonObject{{"NoluFree", packages}}}, {"rooms", rooms}});
        C_TNoluBE* backEnd = C_TNoluBE::Get();
        if (!backEnd || backEnd->ListCatalogs({QStringLiteral("NoluFree")}) != 0 || backEnd->GetAllPackages().size() != kPackages)
            qFatal("the back end holds no catalogue of %d packages", kPackages);
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        OLK::Manager::getInstance()->registerInLua(L);
        RegisterScriptClasses();
        lua_register(L, "RawCopy", RawCopy);
        lua_register(L, "RawRooms", RawRooms);
        // The first calls fill the App's list and set the catalogue's clock minutes ahead, list
        // the rooms (the sign-in asked for that) and cache their logos.
        const char* code = "app = OLK.App()\n"
                           "assert(app:GetPackages():length() == 200)\n"
                           "assert(app:GetRoomsList():length() == 200)\n"
                           "assert(RawRooms() == 200)\n"
                           "function Rooms(n) local l for i = 1, n do l = app:GetRoomsList() end return l end\n"
                           "function Records(n) local c for i = 1, n do c = RawRooms() end return c end\n"
                           "function Packages(n) local l for i = 1, n do l = app:GetPackages() end return l end\n"
                           "function Copies(n) local c for i = 1, n do c = RawCopy() end return c end\n";
        if (luaL_dostring(L, code) != LUA_OK) qFatal("benchmark script failed: %s", lua_tostring(L, -1));
        lua_settop(L, 0);
        return L;
    }();
    return s_L;
}

void Call(lua_State* L, const char* name, int n)
{
    lua_getglobal(L, name);
    lua_pushinteger(L, n);
    if (lua_pcall(L, 1, 0, 0) != LUA_OK) qFatal("benchmark call failed: %s", lua_tostring(L, -1));
}

void BM_GetPackagesBetweenRefreshes(benchmark::State& state)
{
    if (!Setup().SignedIn()) {
        state.SkipWithError("the controller is not signed in and online");
        return;
    }
    lua_State* L = State();
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { Call(L, "Packages", kCalls); }, [&] { Call(L, "Copies", kCalls); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kCalls);
    state.counters["ns_work"] = times.WorkPerOperation<std::nano>(state, kCalls);
    state.counters["ns_reference"] = times.ReferencePerOperation<std::nano>(state, kCalls);
    times.SetRatio(state, "x_copy");
    state.counters["allocs"] = double(BenchAllocations::Count([&] { Call(L, "Packages", 100); })) / 100;
}
BENCHMARK(BM_GetPackagesBetweenRefreshes)->UseManualTime();

void BM_GetRoomsListBetweenRefreshes(benchmark::State& state)
{
    if (!Setup().SignedIn()) {
        state.SkipWithError("the controller is not signed in and online");
        return;
    }
    lua_State* L = State();
    BenchSupport::S_TTimes times;
    for (auto _ : state) times.Round(state, [&] { Call(L, "Rooms", kRoomCalls); }, [&] { Call(L, "Records", kRoomCalls); });
    state.SetItemsProcessed(int64_t(state.iterations()) * kRoomCalls);
    state.counters["us_work"] = times.WorkPerOperation<std::micro>(state, kRoomCalls);
    state.counters["us_reference"] = times.ReferencePerOperation<std::micro>(state, kRoomCalls);
    times.SetRatio(state, "x_records");
    state.counters["allocs"] = double(BenchAllocations::Count([&] { Call(L, "Rooms", 10); })) / 10;
}
BENCHMARK(BM_GetRoomsListBetweenRefreshes)->UseManualTime();
}  // namespace

BENCHMARK_MAIN();
