// The registration hub: every class it describes, under its name, with its members, the
// same after every new state.
#include "c_tvaluestestnatives.h"

#include <gtest/gtest.h>
#include <map>

namespace {
// Script name -> member names as the class dump lists them (by name).
const std::map<QByteArray, QString>& ExpectedMembers()
{
    static const std::map<QByteArray, QString> s_members = {
        {"StringList", QStringLiteral("append,at,clear,empty,length,size,takefirst,takelast")},
        {"ULong32List", QStringLiteral("append,at,clear,contains,empty,insert,length,removeAt,size,takefirst,takelast")},
        {"PackageList", QStringLiteral("append,at,clear,contains,empty,length,size,takefirst,takelast")},
        {"SynchObjectList", QStringLiteral("append,at,clear,empty,lenght,size,takefirst,takelast")},
        {"PointF", QStringLiteral("GetX,GetY,SetX,SetY")},
        {"Point", QStringLiteral("GetX,GetY,SetX,SetY")},
        {"Rect", QStringLiteral("GetBottom,GetHeight,GetLeft,GetRight,GetTop,GetWidth,GetX,GetY,"
                                "SetBottom,SetHeight,SetLeft,SetRight,SetTop,SetWidth,SetX,SetY")},
        {"RectF", QStringLiteral("GetBottom,GetHeight,GetLeft,GetRight,GetTop,GetWidth,GetX,GetY,"
                                 "SetBottom,SetHeight,SetLeft,SetRight,SetTop,SetWidth,SetX,SetY")},
        {"Color", QStringLiteral("GetAlpha,GetBlue,GetGreen,GetRed,SetAlpha,SetBlue,SetGreen,SetNamedColor,SetRed")},
    };
    return s_members;
}

// A value of the class: the colour takes its four components.
QByteArray Made(const QByteArray& name)
{
    return "OLK." + name + (name == "Color" ? "(1, 2, 3, 4)" : "()");
}

QString Sorted(const QString& names)
{
    QStringList list = names.split(QLatin1Char(','), Qt::SkipEmptyParts);
    list.sort(Qt::CaseSensitive);
    return list.join(QLatin1Char(','));
}
}  // namespace

TEST(Hub, EveryClassUnderItsNameWithItsMembers)
{
    C_TValuesHarness harness;
    for (const auto& [name, members] : ExpectedMembers()) {
        EXPECT_TRUE(harness.Holds("OLK.type(" + Made(name) + ") == '" + name + "'")) << name.constData();
        // The dump lists members by name; every expected list is in that order already.
        EXPECT_EQ(harness.Eval("members(OLK." + name + ")"), members) << name.constData();
        EXPECT_EQ(Sorted(members), members) << name.constData();
        EXPECT_TRUE(harness.Holds("OLK.allTypes()['" + name + "'] == OLK." + name)) << name.constData();
    }
    // The bases the member bindings recorded, named as the class dump shows them.
    const struct
    {
        const char* name;
        const char* base;
    } bases[] = {
        {"StringList", "OLK::TypeID<class QList<class QString> >::Name"},
        {"ULong32List", "OLK::TypeID<class QList<unsigned int> >::Name"},
        {"PackageList", "OLK::TypeID<class QList<class C_OLKPackage *> >::Name"},
        {"SynchObjectList", "OLK::TypeID<class QList<class C_OLKSynchObject *> >::Name"},
        {"Color", "OLK::TypeID<class QColor>::Name"},
    };
    for (const auto& row : bases)
        EXPECT_TRUE(harness.Eval(QByteArray("OLK.") + row.name).contains(QStringLiteral("\n\tinherits from %1 (").arg(QString::fromUtf8(row.base))))
            << row.name;
    EXPECT_FALSE(harness.Eval("OLK.Rect").contains(QStringLiteral("inherits from")));
    // The element parameter of the list members.
    EXPECT_TRUE(harness.Eval("OLK.StringList").contains(QStringLiteral("\n\tfunction (append) []\n\t\t[0] (OLK::TypeID<class QString const &>::Name) []")));
    EXPECT_TRUE(harness.Eval("OLK.PackageList").contains(QStringLiteral("(OLK::TypeID<class C_OLKPackage * const &>::Name)")));
    EXPECT_EQ(OLK::Manager::getInstance()->typeNameCollisions(), 0);
}

TEST(Hub, TenStatesGiveTheSameClasses)
{
    QString firstDumps;
    int liveAfterFirstClose = -1;
    for (int cycle = 0; cycle < 10; ++cycle) {
        C_TValuesHarness harness;
        QString dumps;
        for (const auto& [name, members] : ExpectedMembers()) {
            dumps += harness.Eval("OLK." + name) + QLatin1Char('\n');
            EXPECT_TRUE(harness.Holds("OLK.type(" + Made(name) + ") == '" + name + "'")) << cycle << name.constData();
        }
        // Values of every class, dropped with the state.
        ASSERT_EQ(harness.Run("keep = {make('StringList', 'a'), make('ULong32List', 1), OLK.Color(1, 2, 3, 4), OLK.Rect(), OLK.PointF(),"
                              " make('PackageList', OLK.Values.PackageA()), make('SynchObjectList', OLK.Values.SynchA())}"),
                  QString());
        if (cycle == 0) firstDumps = dumps;
        EXPECT_EQ(dumps, firstDumps) << cycle;
        harness.Close();
        if (cycle == 0) liveAfterFirstClose = OLK::Object::liveObjects();
        EXPECT_EQ(OLK::Object::liveObjects(), liveAfterFirstClose) << cycle;
    }
}

// A second run finds the descriptions the first made and replaces like with like.
TEST(Hub, ASecondRunInTheSameStateChangesNothing)
{
    C_TValuesHarness harness;
    const QString before = harness.Eval("OLK.StringList") + harness.Eval("OLK.Color") + harness.Eval("OLK.Rect");
    ASSERT_EQ(harness.Run("l = make('StringList', 'a'); c = OLK.Color(1, 2, 3, 4)"), QString());
    RegisterScriptClasses();
    EXPECT_EQ(harness.Eval("OLK.StringList") + harness.Eval("OLK.Color") + harness.Eval("OLK.Rect"), before);
    // Values made before the second run still work.
    EXPECT_TRUE(harness.Holds("l[1] == 'a' and c:GetBlue() == 3 and OLK.StringList()[1] == ''"));
}
