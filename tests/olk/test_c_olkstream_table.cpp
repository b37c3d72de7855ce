// A stream on the table: the screen share's new resource is announced to the room once, and
// its stop reaches the package's event receivers as "AppShareStatus".
#include "c_tsynchobjectworld.h"
#include "s_taskadditem.h"
#include "tscripteventtypes.h"

namespace {
class C_TStreamTableTest : public C_TSynchObjectWorld
{
};
}  // namespace

TEST_F(C_TStreamTableTest, TheShareIsAnnouncedOnceAndItsStopReachesTheReceivers)
{
    Started(true);
    ASSERT_EQ(Run("local R = OLK.EventReceiver.Share\n"
                  "shares = {}\n"
                  "function R:AppShareStatus(value) shares[#shares + 1] = 'AppShareStatus ' .. tostring(value) end\n"
                  "receiver = R()\n"
                  "s = OLK.Stream(0)\n"
                  "ok = s:InitializeFromAppSharing()"),
              QString());
    EXPECT_EQ(Eval("ok"), QStringLiteral("true"));
    EXPECT_EQ(TakeSent().count(S_TAskAddItem::kResourceType), 1);
    TakeEvents();
    ASSERT_EQ(Run("s:Start()"), QString());
    EXPECT_TRUE(TakeEvents().isEmpty());
    ASSERT_EQ(Run("s:Stop()"), QString());
    const QList<TEvent> posted = TakeEvents();
    ASSERT_EQ(posted.size(), 1);
    EXPECT_EQ(posted.first().m_type, int(TScriptEvent::AppShareStatus));
    // Delivered as the step delivers it: to every receiver that defines the method.
    Events()->DispatchEvent(posted.first());
    EXPECT_EQ(Eval("table.concat(shares, ',')"), QStringLiteral("AppShareStatus 0"));
    // A failed initialiser announces nothing.
    ASSERT_EQ(Run("t = OLK.Stream(0) t:InitializeFromBitmapDevice(3)"), QString());
    EXPECT_EQ(TakeSent().count(S_TAskAddItem::kResourceType), 0);
    Events()->Reset();  // the receiver goes with the event manager's receivers
}
