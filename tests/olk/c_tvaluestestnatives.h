#pragma once
// The script value classes in a harness state (the hub registers them): natives that take
// and hand out packages, lists, colours and rectangles, and the fixture script's helpers.
#include "c_olkpackagelist.h"
#include "c_olkstringlist.h"
#include "c_olksynchobjecthybrid.h"
#include "c_olksynchobjecthybridlist.h"
#include "c_olkulong32list.h"
#include "c_tcolor.h"
#include "c_troom.h"
#include "c_tscriptharness.h"
#include "slb.h"
#include "tscriptclasses.h"

#include <QFile>
#include <QFileInfo>
#include <QRect>
#include <gtest/gtest.h>

namespace ValuesTest {
inline C_OLKPackage& PackageA()
{
    static C_OLKPackage s_package(QStringLiteral("pk-a"), QStringLiteral("Alpha"), QStringLiteral("First"));
    return s_package;
}
inline C_OLKPackage& PackageB()
{
    static C_OLKPackage s_package(QStringLiteral("pk-b"), QStringLiteral("Beta"), QString());
    return s_package;
}
inline C_OLKSynchObjectHybrid& SynchA()
{
    static C_OLKSynchObjectHybrid s_object;
    return s_object;
}

// Native lists that scripts only see as copies.
inline C_OLKStringList& NativeStrings()
{
    static C_OLKStringList s_list;
    return s_list;
}
inline C_OLKPackageList& NativePackages()
{
    static C_OLKPackageList s_list;
    return s_list;
}
inline C_OLKULong32List& NativeNumbers()
{
    static C_OLKULong32List s_list;
    return s_list;
}

inline C_OLKPackage* GetPackageA()
{
    return &PackageA();
}
inline C_OLKPackage* GetPackageB()
{
    return &PackageB();
}
inline C_OLKSynchObjectHybrid* GetSynchA()
{
    return &SynchA();
}
// A room of its own for the class checks (never deleted: scripts may hold it to the end).
inline C_TRoom* GetRoom()
{
    static C_TRoom* s_room = new C_TRoom();
    return s_room;
}
inline C_OLKStringList Strings()
{
    return NativeStrings();
}
inline C_OLKPackageList Packages()
{
    return NativePackages();
}
inline C_OLKULong32List Numbers()
{
    return NativeNumbers();
}
inline int StringCount(const C_OLKStringList& list)
{
    return list.size();
}
// By value: the callee's changes stay in its copy.
inline QString JoinAndSpoil(C_OLKStringList list)
{
    const QString joined = list.join(QLatin1Char(','));
    list.append(QStringLiteral("spoiled"));
    if (!list.isEmpty()) list[0] = QStringLiteral("spoiled");
    return joined;
}
inline int NumberCount(C_OLKULong32List list)
{
    return list.size();
}
inline int Red(const C_TColor& color)
{
    return color.red();
}
inline int GreenOfCopy(C_TColor color)
{
    const int green = color.green();
    color.setGreen(0);
    return green;
}
inline int RectWidth(const QRect& rect)
{
    return rect.width();
}
inline double PointFX(const QPointF& point)
{
    return point.x();
}
}  // namespace ValuesTest

// The test classes and natives; the harness has run the hub before them, as the host does.
inline void RegisterValuesTestNatives(lua_State*)
{
    using namespace ValuesTest;
    OLK::setFunction("Values::PackageA", &GetPackageA);
    OLK::setFunction("Values::PackageB", &GetPackageB);
    OLK::setFunction("Values::SynchA", &GetSynchA);
    OLK::setFunction("Values::Room", &GetRoom);
    OLK::setFunction("Values::Strings", &Strings);
    OLK::setFunction("Values::Packages", &Packages);
    OLK::setFunction("Values::Numbers", &Numbers);
    OLK::setFunction("Values::StringCount", &StringCount);
    OLK::setFunction("Values::JoinAndSpoil", &JoinAndSpoil);
    OLK::setFunction("Values::NumberCount", &NumberCount);
    OLK::setFunction("Values::Red", &Red);
    OLK::setFunction("Values::GreenOfCopy", &GreenOfCopy);
    OLK::setFunction("Values::RectWidth", &RectWidth);
    OLK::setFunction("Values::PointFX", &PointFX);
}

// A harness with the value classes and the fixture script's helpers loaded.
class C_TValuesHarness : public C_TScriptHarness
{
public:
    C_TValuesHarness() : C_TScriptHarness(RegisterValuesTestNatives)
    {
        // The support main always sets the source tree.
        const QString path = qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/tests/olk/scripts/values_fixture.lua");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_EQ(Run(file.readAll(), "=values_fixture"), QString());
    }
};

// One row of a table of script cases: after setup runs, tostring(expression) is expected.
struct S_TValueCase
{
    const char* setup;
    const char* expression;
    const char* expected;
};

inline void RunValueCases(C_TScriptHarness& harness, std::initializer_list<S_TValueCase> cases)
{
    for (const S_TValueCase& row : cases) {
        ASSERT_EQ(harness.Run(row.setup), QString()) << row.setup;
        EXPECT_EQ(harness.Eval(row.expression), QString::fromUtf8(row.expected)) << row.setup << "  =>  " << row.expression;
    }
}
