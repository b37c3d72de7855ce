#include "tapihostpool.h"

#include <gtest/gtest.h>

namespace {
QStringList Hosts(int n)
{
    QStringList hosts;
    for (int i = 0; i < n; ++i) hosts << QStringLiteral("h%1").arg(i);
    return hosts;
}

QStringList Pool()
{
    QStringList hosts;
    for (int i = 0; i < GetApiHostCount(); ++i) hosts << GetApiHost(i);
    return hosts;
}

const QStringList kDefaults = {
    QStringLiteral("api1.qellan.example"), QStringLiteral("api2.qellan.example"), QStringLiteral("api3.qellan.example"),
    QStringLiteral("api4.qellan.example"), QStringLiteral("api5.qellan.example"), QStringLiteral("api6.qellan.example")};
}

TEST(ApiHostPool, StartsWithTheSixDeploymentHosts)
{
    ResetApiHostsToDefaults();
    EXPECT_EQ(Pool(), kDefaults);
    EXPECT_EQ(GetLogHost(), QStringLiteral("log.qellan.example"));
    for (int slot = 0; slot < 6; ++slot) EXPECT_FALSE(IsApiHostFailed(slot)) << slot;
}

TEST(ApiHostPool, SetApiHostsTakesOneToTenNamesAndRefusesOtherCounts)
{
    ResetApiHostsToDefaults();
    const struct
    {
        int names;
        bool accepted;
        QStringList poolAfter;  // each case starts from the previous one's pool
    } cases[] = {
        {0, false, kDefaults},
        {1, true, Hosts(1)},
        {10, true, Hosts(10)},
        {11, false, Hosts(10)},
        {6, true, Hosts(6)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetApiHosts(Hosts(c.names)), c.accepted) << c.names << " names";
        EXPECT_EQ(Pool(), c.poolAfter) << c.names << " names";
    }
    ResetApiHostsToDefaults();
    EXPECT_EQ(Pool(), kDefaults);
}

TEST(ApiHostPool, SlotsOutsideTheTableAreEmptyAndCountAsFailed)
{
    ResetApiHostsToDefaults();
    for (int slot : {-1, 10, 1000}) {
        EXPECT_EQ(GetApiHost(slot), QString()) << slot;
        EXPECT_TRUE(IsApiHostFailed(slot)) << slot;
    }
}
