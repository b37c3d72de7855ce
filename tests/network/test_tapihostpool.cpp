/*
 * Tests the process-wide pool of API hosts: its table of one to ten names, a failed flag for a
 * slot, the current slot and the seeded random choice. The tests work through free functions on
 * that shared state, so they reset the pool before and after use. ChooseApiHost() only draws a
 * slot, while CurrentHost() draws and stores one when no usable host is current. Tests that need a
 * particular slot search for a seed that draws it, then mark the resulting current host failed.
 */
#include "c_tdeploymentsettings.h"
#include "tapihostpool.h"
#include "testsupport.h"

#include <gtest/gtest.h>

namespace {
// The pool is filled from the built-in settings here, not from the loopback ones the tests
// start with; the other tests of the program get those back.
class ApiHostPool : public ::testing::Test
{
protected:
    // The order matters: Reload() must see the variable gone, and the reset then fills the pool
    // from the settings just loaded. TearDown() takes the same steps with the variable set again.
    void SetUp() override
    {
        qunsetenv(C_TDeploymentSettings::kOverrideVariable);
        C_TDeploymentSettings::Reload();
        ResetApiHostsToDefaults();
    }
    void TearDown() override
    {
        qputenv(C_TDeploymentSettings::kOverrideVariable, TestSupport::LoopbackDeploymentFile().toUtf8());
        C_TDeploymentSettings::Reload();
        ResetApiHostsToDefaults();
    }
};

// Names h0 to h(n-1); 0 gives the empty list, which serves as a refused input.
QStringList PoolHosts(int n)
{
    QStringList hosts;
    for (int i = 0; i < n; ++i) hosts << QStringLiteral("h%1").arg(i);
    return hosts;
}

// Reads the pool back slot by slot, so one comparison with a list checks count, names and order
// together.
QStringList Pool()
{
    QStringList hosts;
    for (int i = 0; i < GetApiHostCount(); ++i) hosts << GetApiHost(i);
    return hosts;
}

// The position in this list is the slot number; tests index it with the slot that was drawn.
const QStringList kDefaults = {
    QStringLiteral("api1.qellan.example"), QStringLiteral("api2.qellan.example"), QStringLiteral("api3.qellan.example"),
    QStringLiteral("api4.qellan.example"), QStringLiteral("api5.qellan.example"), QStringLiteral("api6.qellan.example")};
}

TEST_F(ApiHostPool, StartsWithTheSixDeploymentHosts)
{
    ResetApiHostsToDefaults();
    EXPECT_EQ(Pool(), kDefaults);
    EXPECT_EQ(GetLogHost(), QStringLiteral("log.qellan.example"));
    for (int slot = 0; slot < 6; ++slot) EXPECT_FALSE(IsApiHostFailed(slot)) << slot;
}

TEST_F(ApiHostPool, SetApiHostsTakesOneToTenNamesAndRefusesOtherCounts)
{
    ResetApiHostsToDefaults();
    // The counts sit on both sides of the limits 1 and 10. After 11 names are refused, the ten
    // from the case before must still be there; the last case then shrinks the pool from 10 to 6,
    // so no old name may remain at the end.
    const struct
    {
        int names;
        bool accepted;
        QStringList poolAfter;  // each case starts from the previous one's pool
    } cases[] = {
        {0, false, kDefaults},
        {1, true, PoolHosts(1)},
        {10, true, PoolHosts(10)},
        {11, false, PoolHosts(10)},
        {6, true, PoolHosts(6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetApiHosts(PoolHosts(c.names)), c.accepted) << c.names << " names";
        EXPECT_EQ(Pool(), c.poolAfter) << c.names << " names";
    }
    ResetApiHostsToDefaults();
    EXPECT_EQ(Pool(), kDefaults);
}

TEST_F(ApiHostPool, SlotsOutsideTheTableAreEmptyAndCountAsFailed)
{
    ResetApiHostsToDefaults();
    // One below the first slot, the first past the ten a list may fill, and one far beyond.
    for (int slot : {-1, 10, 1000}) {
        EXPECT_EQ(GetApiHost(slot), QString()) << slot;
        EXPECT_TRUE(IsApiHostFailed(slot)) << slot;
    }
}

namespace {
// A seed whose next draw picks the slot (the slot must not have failed).
quint32 SeedPicking(int slot)
{
    // The trial draw uses up the value it finds, so the caller must seed again with the result to
    // get the slot. A slot that has failed is not drawn while others are left, and the search
    // would then run through all 100000 seeds and report a failure.
    for (quint32 seed = 0; seed < 100000; ++seed) {
        SeedApiHostPool(seed);
        if (ChooseApiHost() == slot) return seed;
    }
    ADD_FAILURE() << "no seed picks slot " << slot;
    return 0;
}

// A fresh pool of the hosts, with the slots failed one by one as the current host.
void PoolWithFailed(const QStringList& hosts, const QList<int>& failed)
{
    // The reset drops the current slot, so the first CurrentHost() below has to draw. After each
    // mark the current host is unusable, which makes the next call draw again. The slot failed
    // last stays the current index. A failed ASSERT leaves only this helper, not the test that
    // called it.
    ResetApiHostsToDefaults();
    ASSERT_TRUE(SetApiHosts(hosts));
    for (int slot : failed) {
        SeedApiHostPool(SeedPicking(slot));
        CurrentHost();
        ASSERT_EQ(GetCurrentApiHostIndex(), slot);
        MarkCurrentHostFailed();
    }
}
}  // namespace

TEST_F(ApiHostPool, TheCurrentHostIsChosenOnceAndKeptUntilItFails)
{
    ResetApiHostsToDefaults();
    EXPECT_EQ(GetCurrentApiHostIndex(), -1);
    EXPECT_FALSE(IsCurrentHostUsable());
    MarkCurrentHostFailed();  // none current: nothing to mark
    for (int slot = 0; slot < 6; ++slot) EXPECT_FALSE(IsApiHostFailed(slot));

    // Before any request the ping address chooses a host first.
    const QString ping = GetApiPingUrl();
    const int chosen = GetCurrentApiHostIndex();
    ASSERT_GE(chosen, 0);
    ASSERT_LT(chosen, 6);
    EXPECT_EQ(ping, kDefaults[chosen] + "/assets/ping.txt");
    EXPECT_TRUE(IsCurrentHostUsable());
    // If each call drew afresh among six hosts, fifty equal answers would be practically
    // impossible.
    for (int i = 0; i < 50; ++i) EXPECT_EQ(CurrentHost(), kDefaults[chosen]);

    MarkCurrentHostFailed();
    EXPECT_TRUE(IsApiHostFailed(chosen));
    EXPECT_FALSE(IsCurrentHostUsable());
    // The failed slot stays current until this call, which draws another one and stores it.
    EXPECT_NE(CurrentHost(), kDefaults[chosen]);
    EXPECT_TRUE(IsCurrentHostUsable());
    ResetApiHostsToDefaults();
}

TEST_F(ApiHostPool, TheSameSeedGivesTheSameChoices)
{
    ResetApiHostsToDefaults();
    QList<int> first, second;
    SeedApiHostPool(42);
    for (int i = 0; i < 20; ++i) first << ChooseApiHost();
    SeedApiHostPool(42);
    for (int i = 0; i < 20; ++i) second << ChooseApiHost();
    EXPECT_EQ(first, second);
    // A choice is not stored.
    EXPECT_EQ(GetCurrentApiHostIndex(), -1);
}

TEST_F(ApiHostPool, ChoicesAreSpreadOverEveryHost)
{
    ResetApiHostsToDefaults();
    SeedApiHostPool(7);
    // An even spread gives 6000 / 6 = 1000 draws a slot, with a standard deviation of about 29.
    // The bound of 800 is therefore wide, and the fixed seed makes the counts repeatable.
    int counts[6] = {};
    for (int i = 0; i < 6000; ++i) {
        const int slot = ChooseApiHost();
        ASSERT_GE(slot, 0);
        ASSERT_LT(slot, 6);
        ++counts[slot];
    }
    for (int slot = 0; slot < 6; ++slot) EXPECT_GT(counts[slot], 800) << slot;
}

TEST_F(ApiHostPool, TheChoiceAvoidsFailedHosts)
{
    const struct
    {
        const char* name;
        QList<int> failed;
        QList<int> allowed;
    } cases[] = {
        {"one failed", {2}, {0, 1, 3, 4, 5}},
        {"all but the last", {0, 1, 2, 3, 4}, {5}},
        {"all but the first", {5, 4, 3, 2, 1}, {0}},
        {"half", {1, 3, 5}, {0, 2, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PoolWithFailed(kDefaults, c.failed);
        // Many seeds, since a single draw could miss a failed slot by luck. The flags are read
        // again after the loop to show that drawing did not clear them.
        for (quint32 seed = 0; seed < 300; ++seed) {
            SeedApiHostPool(seed);
            ASSERT_TRUE(c.allowed.contains(ChooseApiHost())) << "seed " << seed;
        }
        for (int slot : c.failed) EXPECT_TRUE(IsApiHostFailed(slot));
    }
    ResetApiHostsToDefaults();
}

TEST_F(ApiHostPool, WhenEveryHostHasFailedAllFlagsAreCleared)
{
    PoolWithFailed(kDefaults, {0, 1, 2, 3, 4});
    // Only slot 5 is left, so the first seed tried, 0, already picks it.
    SeedApiHostPool(SeedPicking(5));
    CurrentHost();
    MarkCurrentHostFailed();
    for (int slot = 0; slot < 6; ++slot) ASSERT_TRUE(IsApiHostFailed(slot));

    // Marking the sixth host left all flags set; it is this request that clears them and draws
    // from the full pool.
    const QString host = CurrentHost();
    EXPECT_TRUE(kDefaults.contains(host));
    EXPECT_TRUE(IsCurrentHostUsable());
    for (int slot = 0; slot < 6; ++slot) EXPECT_FALSE(IsApiHostFailed(slot)) << slot;
    ResetApiHostsToDefaults();
}

TEST_F(ApiHostPool, NewHostsClearTheirFlagsAndKeepTheCurrentSlot)
{
    PoolWithFailed(kDefaults, {3});
    ASSERT_EQ(GetCurrentApiHostIndex(), 3);
    // Hosts with a port, as a test back end gives them.
    const QStringList local = {"127.0.0.1:4431", "127.0.0.1:4432", "127.0.0.1:4433", "127.0.0.1:4434"};
    // Four names have the slots 0 to 3, so the current slot 3 still exists and now stands for the
    // last of them. The two names set further down have no slot 3.
    ASSERT_TRUE(SetApiHosts(local));
    EXPECT_EQ(GetCurrentApiHostIndex(), 3);
    EXPECT_FALSE(IsApiHostFailed(3));
    EXPECT_EQ(CurrentHost(), "127.0.0.1:4434");
    EXPECT_EQ(GetApiPingUrl(), "127.0.0.1:4434/assets/ping.txt");

    // A current slot beyond the new list is dropped: the next request chooses among the new hosts.
    ASSERT_TRUE(SetApiHosts({"a.example", "b.example"}));
    EXPECT_EQ(GetCurrentApiHostIndex(), -1);
    EXPECT_TRUE(QStringList({"a.example", "b.example"}).contains(CurrentHost()));

    // Refused lists change nothing, the current slot included.
    const int current = GetCurrentApiHostIndex();
    EXPECT_FALSE(SetApiHosts({}));
    EXPECT_FALSE(SetApiHosts(PoolHosts(11)));
    EXPECT_EQ(Pool(), QStringList({"a.example", "b.example"}));
    EXPECT_EQ(GetCurrentApiHostIndex(), current);
    ResetApiHostsToDefaults();
}

TEST_F(ApiHostPool, OneHostIsAlwaysTheChoice)
{
    PoolWithFailed({"only.example"}, {});
    for (quint32 seed = 0; seed < 50; ++seed) {
        SeedApiHostPool(seed);
        ASSERT_EQ(ChooseApiHost(), 0);
    }
    // ChooseApiHost() stored nothing, so a host must be made current before it can be marked
    // failed. With a single host that mark fails the whole pool, and the next request clears it
    // and returns the same host.
    CurrentHost();
    MarkCurrentHostFailed();
    EXPECT_EQ(CurrentHost(), "only.example");
    EXPECT_FALSE(IsApiHostFailed(0));
    ResetApiHostsToDefaults();
}
