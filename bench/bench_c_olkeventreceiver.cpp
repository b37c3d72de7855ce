// Global events over the event receivers, against the bare method gates in the same rounds:
// counter "x_gates" = 1,000 events delivered by DispatchEvent over 10 receivers (each
// receiver's gate, and the call of the five whose class defines the method) / 10,000 gate
// lookups alone. The 1,000 events are also given as a share of the 30 ms step ("step_share").
#include "bench_olk_support.h"
#include "c_olkeventreceiver.h"
#include "c_teventmanager.h"
#include "tevent.h"
#include "tscripteventtypes.h"

#include <QList>

namespace {
struct S_TFixture
{
    OlkBench::C_TState lua;
    QList<C_OLKEventReceiver*> receivers;
    // The receivers' route: no controller here, so the receivers are listed by hand, in
    // creation order, as their constructor lists them with the controller's manager.
    C_TEventManager events;

    S_TFixture()
    {
        C_OLKEventReceiver::RegisterScriptClass();
        lua.Run("local With = OLK.EventReceiver.With\n"
                "function With:UserEnter(user, place) return place > 0 end\n"
                "local Without = OLK.EventReceiver.Without\n"
                "function Without:HideAll() return true end\n"
                "made = {}\n"
                "for i = 1, 10 do made[i] = (i % 2 == 1) and With() or Without() end");
        OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_OLKEventReceiver>());
        lua_getglobal(lua.L(), "made");
        for (int i = 1; i <= 10; ++i) {
            lua_rawgeti(lua.L(), -1, i);
            const void* pointer = nullptr;
            classInfo->getConstPtr(lua.L(), -1, pointer);
            receivers << const_cast<C_OLKEventReceiver*>(static_cast<const C_OLKEventReceiver*>(pointer));
            events.AddReceiver(receivers.last());
            lua_pop(lua.L(), 1);
        }
        lua_settop(lua.L(), 0);
    }

    // The gate of one receiver: whether its class defines the method.
    static bool Defines(C_OLKEventReceiver* receiver, const char* name)
    {
        if (!receiver->getMethod(name)) return false;
        lua_pop(receiver->getLuaState(), 1);
        return true;
    }
};

S_TFixture& Fixture()
{
    static S_TFixture* s_fixture = new S_TFixture();
    return *s_fixture;
}

void BM_GlobalEventsOverTenReceivers(benchmark::State& state)
{
    S_TFixture& fixture = Fixture();
    TEvent event(TScriptEvent::UserEnter);
    event.m_userId = 0xabcdef;
    event.m_value = 3;
    constexpr int kEvents = 1000;
    BenchSupport::S_TTimes times;
    for (auto _ : state) {
        times.Round(
            state,
            [&] {
                for (int i = 0; i < kEvents; ++i) benchmark::DoNotOptimize(fixture.events.DispatchEvent(event));
            },
            [&] {
                for (int i = 0; i < kEvents; ++i)
                    for (C_OLKEventReceiver* receiver : fixture.receivers)
                        benchmark::DoNotOptimize(S_TFixture::Defines(receiver, "UserEnter"));
            });
        lua_gc(fixture.lua.L(), LUA_GCSTEP, 0);
    }
    OlkBench::Report(state, times, "x_gates", kEvents);
    // The 1,000 events of one round as a share of one 30 ms step.
    state.counters["step_share"] = times.WorkPerOperation<std::milli>(state, 1) / 30.0;
}
BENCHMARK(BM_GlobalEventsOverTenReceivers)->UseManualTime();
}  // namespace

BENCHMARK_MAIN();
