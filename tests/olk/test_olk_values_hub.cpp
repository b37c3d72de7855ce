// The registration hub: every class it describes, under its name, with its members, the
// same after every new state.
#include "c_olkbitmap.h"
#include "c_olkfont.h"
#include "c_olkinput.h"
#include "c_olkpackage.h"
#include "c_olkrenderer.h"
#include "c_olkrenderermapscene.h"
#include "c_olkshortcut.h"
#include "c_tinput.h"
#include "c_trendererview2dm.h"
#include "c_tvaluestestnatives.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <vector>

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
        {"Renderer", QStringLiteral("FindNObjects,FindObject,GetHeight,GetScene,GetWidth,SetHeight,SetSize,SetWidth")},
        {"MapRendererScene", QString()},
        {"Shortcut", QString()},
        {"Input", QStringLiteral("GetKeyModifier,HideVirtualKeyboard,ShowVirtualKeyboard")},
        {"Package", QStringLiteral("GetDescription,GetKey,GetName,SetDescription,SetKey,SetName")},
        {"Bitmap", QStringLiteral("DisableAlphaTest,GetFileName,GetHeight,GetID,GetLocation,GetPatch9,GetSubrect,GetType,"
                                  "GetWidth,InitPatch9Bitmap,InitSubBitmap,Initialize,InitializeRound,IsSubImage,SetID")},
        {"Font", QStringLiteral("GetID,GetName,GetSize,SetID")},
    };
    return s_members;
}

// A value of the class: the colour takes its four components, a shortcut its keys; scripts
// make no package or scene map, they are handed out.
QByteArray Made(const QByteArray& name)
{
    if (name == "Package") return "OLK.Values.PackageA()";
    if (name == "MapRendererScene") return "OLK.Renderer():GetScene()";
    if (name == "Shortcut") return "OLK.Shortcut('Ctrl+S')";
    if (name == "Bitmap") return "OLK.Bitmap(0)";
    if (name == "Font") return "OLK.Font('verdana', 12)";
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

// ---- the class contract: every script class of the application and document layers, one row
// each. Later script classes add their rows here.
namespace {
enum class E_Policy { Default, NoCopy, NoCopyNoDestroy };

struct S_TMember
{
    const char* name;
    int arguments;
};

struct S_TClassContract
{
    const char* name;
    const char* typeName;  // as OLK_TYPE_NAME gives it
    OLK::TypeID (*type)();
    E_Policy policy;
    int constructorArity;  // -1: no script constructor
    // An object of the class, made or handed out; and arguments for a constructor call.
    const char* made;
    const char* constructorArguments;
    std::vector<S_TMember> members;
};

const std::vector<S_TClassContract>& Contracts()
{
    static const std::vector<S_TClassContract> s_rows = {
        {"Renderer", "class C_OLKRenderer", &OLK::TypeID::of<C_OLKRenderer>, E_Policy::NoCopy, 0, "OLK.Renderer()", "",
         {{"SetWidth", 1}, {"GetWidth", 0}, {"SetHeight", 1}, {"GetHeight", 0}, {"FindObject", 6}, {"FindNObjects", 7},
          {"SetSize", 2}, {"GetScene", 0}}},
        {"MapRendererScene", "class C_OLKRendererMapScene", &OLK::TypeID::of<C_OLKRendererMapScene>, E_Policy::Default, -1, "OLK.Renderer():GetScene()", "", {}},
        {"Shortcut", "class C_OLKShortcut", &OLK::TypeID::of<C_OLKShortcut>, E_Policy::Default, 1, "OLK.Shortcut('Ctrl+S')", "'Ctrl+S'", {}},
        {"Input", "class C_OLKInput", &OLK::TypeID::of<C_OLKInput>, E_Policy::NoCopy, 0, "OLK.Input()", "",
         {{"GetKeyModifier", 0}, {"ShowVirtualKeyboard", 1}, {"HideVirtualKeyboard", 0}}},
        {"Package", "class C_OLKPackage", &OLK::TypeID::of<C_OLKPackage>, E_Policy::NoCopy, -1, "OLK.Values.PackageA()", "",
         {{"SetName", 1}, {"GetName", 0}, {"SetKey", 1}, {"GetKey", 0}, {"SetDescription", 1}, {"GetDescription", 0}}},
        // The resource wrappers Bitmap and Font, with the resource base's members.
        {"Bitmap", "class C_OLKBitmap", &OLK::TypeID::of<C_OLKBitmap>, E_Policy::NoCopyNoDestroy, 1, "OLK.Bitmap(0)", "0",
         {{"Initialize", 5}, {"InitializeRound", 5}, {"InitSubBitmap", 6}, {"InitPatch9Bitmap", 10}, {"GetWidth", 0},
          {"GetHeight", 0}, {"IsSubImage", 0}, {"GetSubrect", 0}, {"GetPatch9", 0}, {"DisableAlphaTest", 0},
          {"GetFileName", 0}, {"GetID", 0}, {"SetID", 1}, {"GetType", 0}, {"GetLocation", 0}}},
        {"Font", "class C_OLKFont", &OLK::TypeID::of<C_OLKFont>, E_Policy::NoCopyNoDestroy, 2, "OLK.Font('verdana', 12)",
         "'verdana', 12", {{"GetName", 0}, {"GetSize", 0}, {"GetID", 0}, {"SetID", 1}}},
    };
    return s_rows;
}

// "1, 2, ..., n" (numbers: every argument type of these classes accepts one without raising).
QByteArray ArgumentList(int count)
{
    QByteArray list;
    for (int i = 1; i <= count; ++i) list += (i > 1 ? ", " : "") + QByteArray::number(i);
    return list;
}

QString CountError(int given, int expected)
{
    return QStringLiteral("Error number of arguments (given %1 -> expected %2)").arg(given).arg(expected);
}
}  // namespace

TEST(HubContract, EveryClassKeepsTheCommonForm)
{
    for (const S_TClassContract& row : Contracts()) {
        SCOPED_TRACE(row.name);
        C_TValuesHarness harness;
        const QByteArray name(row.name);
        ASSERT_EQ(harness.Run(QByteArray("o = ") + row.made), QString());
        EXPECT_TRUE(harness.Holds("OLK.type(o) == '" + name + "'"));
        // The description of the native class is the one stored under the script name.
        const OLK::TypeID type = row.type();
        EXPECT_EQ(QByteArray(type.name), "OLK::TypeID<" + QByteArray(row.typeName) + ">::Name");
        OLK::ClassInfo* described = OLK::Manager::getInstance()->getClass(type);
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(QByteArray(described->getName().c_str()), name);

        // The constructor: its arity, or the abstract-class error.
        if (row.constructorArity < 0) {
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "() end)"),
                      QStringLiteral("ClassInfo '%1' is abstract ( or doesn't have a constructor ) ").arg(QLatin1String(row.name)));
        } else {
            EXPECT_TRUE(harness.Holds("OLK.type(OLK." + name + "(" + row.constructorArguments + ")) == '" + name + "'"));
            if (row.constructorArity > 0) {
                EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "(" + ArgumentList(row.constructorArity + 1) + ") end)"),
                          CountError(row.constructorArity + 1, row.constructorArity));
            } else {
                // Without parameters extra arguments are ignored.
                EXPECT_TRUE(harness.Holds("OLK.type(OLK." + name + "(1)) == '" + name + "'"));
            }
        }

        for (const S_TMember& member : row.members) {
            SCOPED_TRACE(member.name);
            const QByteArray method(member.name);
            // One argument too many.
            EXPECT_EQ(harness.Eval("caught(function() return o:" + method + "(" + ArgumentList(member.arguments + 1) + ") end)"),
                      CountError(member.arguments + 1, member.arguments));
            // A receiver of another class, and none at all.
            const QByteArray arguments = member.arguments ? ", " + ArgumentList(member.arguments) : QByteArray();
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "(OLK.Color(1, 2, 3, 4)" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "({}" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            EXPECT_EQ(harness.Eval("caught(function() return OLK." + name + "." + method + "(5" + arguments + ") end)"),
                      QStringLiteral("Invalid object for this method"));
            // A NoCopy class copies into a value without an object.
            if (row.policy != E_Policy::Default)
                EXPECT_EQ(harness.Eval("caught(function() return OLK.copy(o):" + method + "(" + ArgumentList(member.arguments) + ") end)"),
                          QStringLiteral("Invalid object for this method"));
        }
        EXPECT_EQ(lua_gettop(harness.L()), 0);
    }
}

// The hub registers its rows in the order the classes depend on being described; the rows not
// built yet are skipped. Read from the hub's own source: the order is its sequence of calls.
TEST(HubContract, RowsComeInTheirOrder)
{
    // The registration order of the script classes, by the class that registers each row.
    const QStringList order = {
        QStringLiteral("C_OLKSys"),         QStringLiteral("C_OLKApp"),         QStringLiteral("C_OLKSettings"),
        QStringLiteral("C_OLKRenderer"),    QStringLiteral("C_OLKSynchObject"), QStringLiteral("C_OLKSprite"),
        QStringLiteral("C_OLKSpriteStream"), QStringLiteral("C_OLKLayer"),      QStringLiteral("C_OLKSpline"),
        QStringLiteral("C_OLKLinkLine"),    QStringLiteral("C_OLKStabiline"),   QStringLiteral("C_OLKText"),
        QStringLiteral("C_OLKBitmap"),      QStringLiteral("C_OLKStream"),      QStringLiteral("C_OLKFont"),
        QStringLiteral("C_OLKSharedFile"),  QStringLiteral("C_OLKRoom"),        QStringLiteral("C_OLKShortcut"),
        QStringLiteral("C_OLKHand"),        QStringLiteral("C_OLKUser"),        QStringLiteral("C_OLKEventReceiver"),
        QStringLiteral("C_OLKHistory"),     QStringLiteral("C_OLKEditor"),      QStringLiteral("C_OLKGUI"),
        QStringLiteral("C_OLKInput"),       QStringLiteral("C_OLKPackage"),     QStringLiteral("C_OLKRoomList"),
        QStringLiteral("C_OLKExcelBook"),   QStringLiteral("C_OLKExcelSheet"),
    };
    QFile file(qEnvironmentVariable("QELLAN_SOURCE_DIR") + QStringLiteral("/plateform/client/olk/tscriptclasses.cpp"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(file.readAll());
    const qsizetype body = source.indexOf(QStringLiteral("\nvoid RegisterScriptClasses()"));
    ASSERT_GE(body, 0);
    QStringList rows;
    const QRegularExpression call(QStringLiteral("\\b(C_OLK\\w+)::Register\\w+\\(\\);"));
    for (auto it = call.globalMatch(source.mid(body)); it.hasNext();) rows << it.next().captured(1);
    // The rows this tree has: every later one comes after every earlier one in the order.
    for (const char* built : {"C_OLKRenderer", "C_OLKShortcut", "C_OLKInput", "C_OLKPackage"})
        EXPECT_TRUE(rows.contains(QLatin1String(built))) << built;
    int last = -1;
    for (const QString& row : rows) {
        const int place = int(order.indexOf(row));
        EXPECT_GE(place, 0) << row.toStdString() << " is not a row of the hub";
        EXPECT_GT(place, last) << row.toStdString() << " comes too early";
        last = std::max(last, place);
    }
}

// In a state of its own, without the controller's view, widget, input object or event
// manager: the classes answer nothing, and a shortcut says once why it never fires.
TEST(HubContract, WithoutTheViewOrTheInputObjectTheClassesAnswerNothing)
{
    if (C_TRendererView2DM::GetInstance() || C_TInput::GetInstance()) GTEST_SKIP() << "this process made a view or an input object";
    C_TValuesHarness harness;
    harness.TakeLog();
    RunValueCases(harness, {
                               {"r = OLK.Renderer(); r:SetSize(640, 480); r:SetWidth(5)", "r:GetWidth() .. 'x' .. r:GetHeight()", "0x0"},
                               {"m = r:GetScene()", "tostring(m[1]) .. tostring(m[16])", "nilnil"},
                               {"", "r:FindObject(400, 300, -1, nil, -1, 0)", "nil"},
                               {"", "r:FindNObjects(-1, 400, 300, -1, nil, -1, 0):lenght()", "0"},
                               {"", "OLK.Input():GetKeyModifier()", "0"},
                               {"s = OLK.Shortcut('Ctrl+S')", "OLK.type(s)", "Shortcut"},
                           });
    const QStringList warnings = harness.TakeLog().filter(QStringLiteral("C_OLKShortcut::C_OLKShortcut()"));
    EXPECT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
}
