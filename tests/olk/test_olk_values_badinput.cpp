// Script values of every kind given to the value classes: the kit's errors or Lua's
// conversions, never a crash, and nothing left behind after a full collection.
#include "c_tvaluestestnatives.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
QByteArray FixtureScript(const char* name)
{
    // The support main always sets the source tree.
    QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}
}  // namespace

TEST(ValuesBadInput, EveryMemberWithDrawnArgumentsRaisesOnlyTheKitsTexts)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run(FixtureScript("kit_errors.lua"), "=kit_errors"), QString());
    ASSERT_EQ(harness.Run(FixtureScript("values_fuzz.lua"), "=values_fuzz"), QString());
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    const int liveBefore = OLK::Object::liveObjects();
    const int top = lua_gettop(harness.L());

    ASSERT_EQ(harness.Run("unexpected, calls = fuzz({'StringList', 'ULong32List', 'PackageList', 'SynchObjectList',"
                          " 'PointF', 'Point', 'Rect', 'RectF', 'Color'}, 20261216, 60)"),
              QString());
    EXPECT_EQ(harness.Eval("unexpected"), QString());
    EXPECT_GT(harness.Eval("calls").toInt(), 4000);
    EXPECT_EQ(lua_gettop(harness.L()), top);

    ASSERT_EQ(harness.Run("unexpected, calls = nil, nil"), QString());
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    EXPECT_EQ(OLK::Object::liveObjects(), liveBefore);
}

// A script that finalises a value itself: the value is then one without object.
TEST(ValuesBadInput, FinalisedByTheScriptThenUsed)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("c = OLK.Color(1, 2, 3, 4); getmetatable(c).__gc(c); l = make('StringList', 'a'); getmetatable(l).__gc(l);"
                          " r = OLK.Rect(); getmetatable(r).__gc(r); getmetatable(r).__gc(r)"),
              QString());
    const char* invalid = "Invalid object for this method";
    const struct
    {
        const char* use;
        const char* error;
    } cases[] = {
        {"c:GetRed()", invalid},
        {"c.red", invalid},
        {"l[1]", invalid},
        {"l:size()", invalid},
        {"r:GetWidth()", invalid},
        {"OLK.Values.Red(c)", "Can not get a reference of class OLK::TypeID<class C_TColor>::Name"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(harness.Eval(QByteArray("caught(function() return ") + row.use + " end)"), QString::fromUtf8(row.error)) << row.use;
    ASSERT_EQ(harness.Run("c, l, r = nil; collectgarbage(); collectgarbage()"), QString());
}
