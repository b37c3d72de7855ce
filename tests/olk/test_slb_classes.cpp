// Bound classes, their instances and bound calls as scripts see them.
#include "c_tkittestnatives.h"
#include "c_tscriptharness.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// Two cycles, because Lua keeps an object with a finaliser through the cycle that runs it and
// frees its memory in a later one. What such an object still referred to can go then as well.
void FullCollect(C_TScriptHarness& harness)
{
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
    lua_gc(harness.L(), LUA_GCCOLLECT, 0);
}

// The search is not anchored: a pattern must bring its own ^ and $ when the whole text has to
// match.
bool Matches(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern)).match(text).hasMatch();
}
}  // namespace

TEST(Lifetime, ThePolicySaysWhetherLuaDeletesTheObject)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Called before the counts are read, so that an object made by this first use is not taken for
    // one made by the script.
    KitTest::SharedDefault();
    const S_TCounts defaults = C_TDefault::Counts();
    const S_TCounts noCopies = C_TNoCopy::Counts();
    const S_TCounts noDestroys = C_TNoDestroy::Counts();

    // Of the four values three are new objects. PointerDefault hands out an object that exists
    // already, so C_TDefault's created count rises by one and not by two.
    ASSERT_EQ(harness.Run("a = OLK.TDefault(); b = OLK.TNoCopy(); c = OLK.TNoDestroy(); p = OLK.Test.PointerDefault()"), QString());
    EXPECT_EQ(C_TDefault::Counts().created, defaults.created + 1);
    EXPECT_EQ(C_TNoCopy::Counts().created, noCopies.created + 1);
    EXPECT_EQ(C_TNoDestroy::Counts().created, noDestroys.created + 1);
    // The address has to be taken while c still refers to the object; after the next script line
    // nothing in Lua leads to it.
    C_TNoDestroy* kept = reinterpret_cast<C_TNoDestroy*>(quintptr(harness.Eval("string.format('%d', OLK.rawptr(c))").toULongLong()));

    // One nil is enough for four names, since Lua fills the missing values of an assignment with
    // nil.
    ASSERT_EQ(harness.Run("a, b, c, p = nil"), QString());
    FullCollect(harness);
    // Exactly one more deletion: a is gone, while p, of the same class but pushed by pointer, has
    // not been deleted along with its Lua value.
    EXPECT_EQ(C_TDefault::Counts().deleted, defaults.deleted + 1);
    EXPECT_EQ(C_TNoCopy::Counts().deleted, noCopies.deleted + 1);
    EXPECT_EQ(C_TNoDestroy::Counts().deleted, noDestroys.deleted);
    // The object pushed by pointer stays its owner's.
    EXPECT_EQ(C_TDefault::Live().count(&KitTest::SharedDefault()), 1u);
    // Fatal on purpose: the next line deletes through this pointer, which must not happen if the
    // object is already gone.
    ASSERT_EQ(C_TNoDestroy::Live().count(kept), 1u);
    // Lua does not delete objects of this class, so the test has to do it or the object would
    // outlive it.
    OLK::Delete(kept);

    // Closing the state collects what it still holds.
    ASSERT_EQ(harness.Run("a = OLK.TDefault()"), QString());
    // Nothing set a to nil this time, so the object can go only through the finalisers that run
    // while the state closes.
    harness.Close();
    EXPECT_EQ(C_TDefault::Counts().Alive(), defaults.Alive());
}

TEST(Lifetime, CopiesFollowThePolicy)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Default: a separate owned object.
    ASSERT_EQ(harness.Run("a = OLK.TDefault(); a:SetValue(4); b = OLK.copy(a); b:SetValue(9)"), QString());
    // Different values show that writing to b leaves a alone; different addresses show that there
    // are two native objects.
    EXPECT_TRUE(harness.Holds("a:GetValue() == 4 and b:GetValue() == 9 and OLK.rawptr(a) ~= OLK.rawptr(b)"));
    // Taken while both a and b live, so dropping b must lower it by exactly one.
    const int alive = C_TDefault::Counts().Alive();
    ASSERT_EQ(harness.Run("b = nil"), QString());
    FullCollect(harness);
    EXPECT_EQ(C_TDefault::Counts().Alive(), alive - 1);
    // A copy of a pointer instance is owned too; the original stays.
    ASSERT_EQ(harness.Run("c = OLK.copy(OLK.Test.PointerDefault())"), QString());
    // PointerDefault is called again for the comparison: it gives the same native object as
    // before, so a differing address proves that c is a copy.
    EXPECT_TRUE(harness.Holds("OLK.rawptr(c) ~= OLK.rawptr(OLK.Test.PointerDefault())"));

    // NoCopy: a value without object, on which every method refuses.
    ASSERT_EQ(harness.Run("n = OLK.copy(OLK.TNoCopy())"), QString());
    // The value still knows its class although it holds no object, which is why the calls below
    // fail in the method and not in the lookup of its name.
    EXPECT_TRUE(harness.Holds("OLK.type(n) == 'TNoCopy'"));
    for (const char* call : {"n:GetValue()", "n:SetValue(1)", "n.value"})
        EXPECT_EQ(harness.RunError(QByteArray("return ") + call), QStringLiteral("Invalid object for this method")) << call;
    EXPECT_EQ(harness.RunError("OLK.copy(n)"), QStringLiteral("Can not push copy from NULL of class TNoCopy"));
    // select('#', ...) counts results, so 0 means that copy returns nothing at all; a returned nil
    // would count as 1. Neither a number nor a class table is something to copy.
    EXPECT_TRUE(harness.Holds("select('#', OLK.copy(5)) == 0 and select('#', OLK.copy(OLK.TDefault)) == 0"));
}

TEST(ClassErrors, ConstructionAssignmentEqualityAndReceivers)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    EXPECT_EQ(harness.RunError("OLK.NoCtor()"), QStringLiteral("ClassInfo 'NoCtor' is abstract ( or doesn't have a constructor ) "));
    EXPECT_TRUE(Matches(harness.RunError("OLK.TestColor.foo = 1"), "^\\(0x[0-9a-f]+\\)__newindex metamethod not implemented$"));
    EXPECT_TRUE(Matches(harness.RunError("OLK.TestColor(1, 2, 3, 4).foo = 1"), "^\\(0x[0-9a-f]+\\)__newindex metamethod not implemented$"));
    // The address is the class description's, for the class table and its instances alike.
    EXPECT_EQ(harness.RunError("OLK.TestColor.foo = 1"), harness.RunError("OLK.TestColor(1, 2, 3, 4).foo = 1"));

    // Two pushes of one object give two separate Lua values around the same pointer, which the
    // equality checks below need.
    ASSERT_EQ(harness.Run("a = OLK.Test.PointerDefault(); b = OLK.Test.PointerDefault()"), QString());
    EXPECT_TRUE(harness.Holds("not rawequal(a, b) and OLK.rawptr(a) == OLK.rawptr(b)"));
    // Lua turns to "__eq" only when two userdata are not the same value. So a == b raises even
    // though both wrap one object, while a == a is answered by Lua itself.
    EXPECT_EQ(harness.RunError("return a == b"), QStringLiteral("__eq metamethod called but no implementation was given"));
    EXPECT_TRUE(harness.Holds("a == a"));
    // Values of two classes never reach "__eq".
    EXPECT_TRUE(harness.Holds("a ~= OLK.TNoCopy()"));

    // A class table carries the class's metatable but is no instance, so it gets the "Expected
    // object" text and not the "Invalid object" one that foreign values receive.
    EXPECT_EQ(harness.RunError("OLK.TDefault.GetValue(OLK.TDefault)"), QStringLiteral("Expected object of type TDefault at #1"));
    EXPECT_EQ(harness.RunError("OLK.TDefault.SetValue(OLK.TestColor, 1)"), QStringLiteral("Expected object of type TDefault at #1"));
    // "Class(TDefault)" is 15 characters long, hence the cut at 15; the rest of the text is the
    // dump of the class.
    EXPECT_TRUE(harness.Holds("tostring(OLK.TDefault()):sub(1, 15) == 'Class(TDefault)'"));
}

TEST(Lookup, MembersPropertiesBasesAndKeysThatFindNothing)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    ASSERT_EQ(harness.Run("v = OLK.TDefault(); v:SetName('first')"), QString());
    EXPECT_TRUE(harness.Holds("v.name == 'first'"));
    // Writing to the property runs the setter with the usual conversions, so the number 3 arrives
    // as the text '3'.
    ASSERT_EQ(harness.Run("v.name = 3"), QString());
    EXPECT_TRUE(harness.Holds("v:GetName() == '3' and v.Name == '3'"));
    // The property path is not cached: it follows the object.
    ASSERT_EQ(harness.Run("v:SetName('second')"), QString());
    EXPECT_TRUE(harness.Holds("v.name == 'second'"));
    // Reads the cache with rawget, which bypasses metamethods. A value stored there would go on
    // answering 'first' after the name had changed.
    EXPECT_TRUE(harness.Holds("rawget(getmetatable(v).__indexCache, 'name') == nil"));
    // Properties are for instances: the class table is no object to read.
    EXPECT_EQ(harness.RunError("return OLK.TDefault.name"), QStringLiteral("Expected object of type TDefault at #1"));

    ASSERT_EQ(harness.Run("g = OLK.TGrandchild()"), QString());
    EXPECT_TRUE(harness.Holds("g:DerivedOnly() == 2 and g:GrandOnly() == 3"));
    // Lookup and conversion differ here: g finds DerivedOnly by name but not BaseOnly, although g
    // counts as a TBase. Called through OLK.TBase, the method accepts g as its receiver.
    EXPECT_TRUE(harness.Holds("g.BaseOnly == nil"));
    EXPECT_TRUE(harness.Holds("OLK.TBase.BaseOnly(g) == 1 and OLK.isA(g, OLK.TBase)"));
    // Keys of other types, the empty string and a fractional number find nil as in a plain table;
    // none of them may raise an error.
    for (const char* key : {"v[1]", "v[true]", "v.nothing", "v['']", "v[2.5]", "v[OLK]", "OLK.TDefault[1]"})
        EXPECT_TRUE(harness.Holds(QByteArray(key) + " == nil")) << key;
    // Two lookups give the same function value, from an instance or from the class, so scripts may
    // compare methods or use them as table keys.
    EXPECT_TRUE(harness.Holds("rawequal(v.GetValue, v.GetValue) and rawequal(v.GetValue, OLK.TDefault.GetValue)"));
}

// Once a key's getter is found, later reads of the key run it at once: each read still
// answers, and fails, as the first lookup did, position included.
TEST(Lookup, AGetterFoundOnceAnswersAsTheLookupDid)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Calling "__gc" by hand takes the native object away while the Lua value stays reachable,
    // which makes gone an instance without an object.
    ASSERT_EQ(harness.Run("v = OLK.TDefault(); w = OLK.TDefault(); gone = OLK.TDefault(); getmetatable(gone).__gc(gone)\n"
                          "c = OLK.Test.ConstDefault()"),
              QString());
    const char* kReads[] = {"return OLK.TDefault.name", "return gone.name", "return OLK.TDefault.value"};
    // Uses Run and not RunError, because the position in front of the text, as in "test:1: ", is
    // part of what must stay the same.
    QStringList first;
    for (const char* read : kReads) first << harness.Run(read);
    EXPECT_EQ(first[0], QStringLiteral("test:1: Expected object of type TDefault at #1"));
    EXPECT_EQ(first[1], QStringLiteral("test:1: Invalid object for this method"));
    for (int round = 0; round < 3; ++round) {
        // New values are written in each round, so a getter that remembered a result would be
        // caught: round 2 must read 'n2' and 2, not what round 1 left.
        ASSERT_EQ(harness.Run(QByteArray("v:SetName('n") + QByteArray::number(round) + "') w:SetValue(" +
                              QByteArray::number(round) + ")"),
                  QString());
        EXPECT_TRUE(harness.Holds(QByteArray("v.name == 'n") + QByteArray::number(round) + "' and w.value == " +
                                  QByteArray::number(round) + " and c.value == 0"))
            << round;
        // The failing reads come after successful ones on the same keys, so by now the getters
        // have been found and the errors come from the short way.
        for (int i = 0; i < 3; ++i) EXPECT_EQ(harness.Run(kReads[i]), first[i]) << kReads[i] << " round " << round;
    }
    // A member under the key still comes first, and the getter cache is no member cache.
    EXPECT_TRUE(harness.Holds("rawequal(v.GetName, OLK.TDefault.GetName) and rawget(getmetatable(v).__indexCache, 'name') == nil"));
}

TEST(Lookup, TheClassDumpListsBasesAndMembersInOrder)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    const QString dump = harness.Eval("OLK.TestColor");
    EXPECT_TRUE(dump.startsWith(QStringLiteral("Class(TestColor) []\n\tinherits from OLK::TypeID<class QColor>::Name (0x"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\n\tfunction (SetRed) []\n\t\t[0] (OLK::TypeID<int>::Name) []")));
    // Members are listed by name: GetRed stands before SetRed.
    EXPECT_LT(dump.indexOf(QStringLiteral("(GetRed)")), dump.indexOf(QStringLiteral("(SetRed)")));
    // An instance prints the description of its class and none of its own values, so both texts
    // are the same.
    EXPECT_EQ(harness.Eval("OLK.TestColor(1, 2, 3, 4)"), dump);

    const QString defaults = harness.Eval("OLK.TDefault");
    // Compared whole, which also shows that the properties name and value are not listed, just the
    // functions behind them.
    EXPECT_EQ(defaults, QStringLiteral("Class(TDefault) []\n\tfunction (GetName) []\n\tfunction (GetValue) []\n\tfunction (SetName) []"
                                       "\n\t\t[0] (OLK::TypeID<class QString const &>::Name) []\n\tfunction (SetValue) []"
                                       "\n\t\t[0] (OLK::TypeID<int>::Name) []"));
    // A member that is no bound call shows its address and type.
    OLK::Class<C_TDefault>("TDefault").set("Nested::Inner", OLK::Private::MakeCall(&KitTest::Add));
    // The address varies, hence a pattern. The "::" in the key made a table Nested with Inner
    // inside it. The exact comparison above has to come before this member is added, as the dump
    // has one more entry from here on.
    EXPECT_TRUE(Matches(harness.Eval("OLK.TDefault"), "\n\tNested -> 0x[0-9a-f]+ \\[OLK::TypeID<class OLK::Table>::Name\\] \\[\\]"));
    EXPECT_TRUE(harness.Holds("OLK.TDefault.Nested.Inner(1, 2) == 3"));
}

TEST(Calls, ArgumentCountsAndReceivers)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    ASSERT_EQ(harness.Run("v = OLK.TDefault(); c = OLK.Test.ConstDefault()"), QString());
    const struct
    {
        // The receiver is not part of the count: v:SetValue(1, 2) reports 2 given, while the free
        // function Test.Add(1, 2, 3) reports all 3. A const object is refused by SetValue with the
        // same text as a foreign value.
        const char* code;
        const char* error;
    } kErrors[] = {
        {"v:SetValue(1, 2)", "Error number of arguments (given 2 -> expected 1)"},
        {"v:SetValue()", "Error number of arguments (given 0 -> expected 1)"},
        {"v:GetValue(1)", "Error number of arguments (given 1 -> expected 0)"},
        {"OLK.Test.Negate()", "Error number of arguments (given 0 -> expected 1)"},
        {"OLK.Test.Add(1, 2, 3)", "Error number of arguments (given 3 -> expected 2)"},
        {"v.GetValue()", "Invalid object for this method"},
        {"OLK.TDefault.GetValue(OLK.TNoCopy())", "Invalid object for this method"},
        {"OLK.TDefault.GetValue(5)", "Invalid object for this method"},
        {"OLK.TDefault.GetValue({})", "Invalid object for this method"},
        {"c:SetValue(1)", "Invalid object for this method"},
        {"OLK.TestColor(1, 2, 3)", "Error number of arguments (given 3 -> expected 4)"},
        {"OLK.Test.Throw()", "native failure"},
    };
    for (const auto& c : kErrors) EXPECT_EQ(harness.RunError(c.code), QString::fromUtf8(c.error)) << c.code;
    // The receiver is checked before the count.
    EXPECT_EQ(harness.RunError("OLK.TDefault.SetValue(5, 1, 2)"), QStringLiteral("Invalid object for this method"));
    // A native exception's text is the whole error, without a position.
    EXPECT_EQ(harness.Run("OLK.Test.Throw()"), QStringLiteral("native failure"));

    // The const object refused SetValue above but still answers GetValue, which does not change
    // it.
    EXPECT_TRUE(harness.Holds("c:GetValue() == OLK.Test.PointerDefault():GetValue()"));
    EXPECT_TRUE(harness.Holds("OLK.TBase.BaseOnly(OLK.TDerived()) == 1"));
    // A constructor without parameters ignores extra arguments.
    EXPECT_TRUE(harness.Holds("OLK.TDefault(1, 2, 3):GetValue() == 0"));
    EXPECT_TRUE(harness.Holds("OLK.TestColor(1, 2, 3, 4):GetRed() == 1"));
}

// A method remembers the class of its last receiver: whatever it remembers, every receiver
// gets what the first call on it got.
TEST(Calls, AMethodAnswersEveryReceiverAsItsFirstCallDid)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The error cases below need debug for upvalueid and setmetatable, and io for a file handle.
    // The last argument of luaL_requiref makes the library a global; the call also leaves the
    // module on the stack, so it is popped.
    for (const luaL_Reg& library : {luaL_Reg{LUA_DBLIBNAME, luaopen_debug}, luaL_Reg{LUA_IOLIBNAME, luaopen_io}}) {
        luaL_requiref(harness.L(), library.name, library.func, 1);
        lua_pop(harness.L(), 1);
    }
    ASSERT_EQ(harness.Run("two = OLK.TwoBases(); right = OLK.TRight(); a = OLK.TSiblingA(); b = OLK.TSiblingB()\n"
                          "v = OLK.TDefault(); c = OLK.Test.ConstDefault(); gone = OLK.TDefault()\n"
                          "getmetatable(gone).__gc(gone)"),
              QString());
    // Two receivers whose conversions to the method's class differ (the second base sits at
    // another offset in the object): alternating them, each reads its own field.
    EXPECT_TRUE(harness.Holds("(function() local f = OLK.TwoBases.GetRight for i = 1, 3 do\n"
                              "  if f(two) ~= 22 or f(right) ~= 22 or two:GetLeft() ~= 11 then return false end end\n"
                              "  return true end)()"));
    // One method meets three classes in turn, three times over. Each call has another class than
    // the one before it, so a remembered conversion can not be reused unchecked.
    EXPECT_TRUE(harness.Holds("(function() local f = OLK.TBase.BaseOnly for i = 1, 3 do\n"
                              "  if f(OLK.TGrandchild()) ~= 1 or f(OLK.TDerived()) ~= 1 or f(OLK.TBase()) ~= 1 then return false end end\n"
                              "  return true end)()"));

    // Each error after a call that succeeded and left the method's memory on a class.
    const struct
    {
        // Run first so that the method has just served a valid receiver. The two debug cases lend
        // the class's metatable to foreign values: all light userdata share one metatable, and the
        // file needs its own back to be closed, so both undo the change before raising the caught
        // error again.
        const char* warm;
        const char* code;
        const char* error;
    } kErrors[] = {
        {"v:SetValue(1)", "OLK.TDefault.SetValue(c, 1)", "Invalid object for this method"},
        {"v:GetValue()", "OLK.TDefault.GetValue(gone)", "Invalid object for this method"},
        {"v:GetValue()", "OLK.TDefault.GetValue(OLK.TNoCopy())", "Invalid object for this method"},
        {"v:GetValue()", "OLK.TDefault.GetValue(OLK.TDefault)", "Expected object of type TDefault at #1"},
        {"v:GetValue()", "OLK.TDefault.GetValue({})", "Invalid object for this method"},
        {"v:GetValue()", "OLK.TDefault.GetValue(nil)", "Invalid object for this method"},
        {"v:GetValue()", "OLK.TDefault.GetValue(v, 1)", "Error number of arguments (given 1 -> expected 0)"},
        // The way from one sibling to the other goes up and down a base that cannot check.
        {"a:OnlyA()", "OLK.TSiblingA.OnlyA(b)", "Invalid object for this method"},
        // Values of other kinds given the class's metatable: a light userdata and a block of
        // another size are no instances.
        {"v:GetValue()",
         "local p = debug.upvalueid(OLK.TDefault.GetValue, 1) debug.setmetatable(p, getmetatable(v))\n"
         "local ok, e = pcall(OLK.TDefault.GetValue, p) debug.setmetatable(p, nil) error(e, 0)",
         "Expected object of type TDefault at #1"},
        {"v:GetValue()",
         "local f = io.tmpfile() local own = getmetatable(f) debug.setmetatable(f, getmetatable(v))\n"
         "local ok, e = pcall(OLK.TDefault.GetValue, f) debug.setmetatable(f, own) f:close() error(e, 0)",
         "Expected object of type TDefault at #1"},
    };
    for (const auto& c : kErrors) {
        // The second round shows that a refused call leaves nothing behind: the valid call must
        // work again after it, and the error must come out the same.
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(harness.Run(c.warm), QString()) << c.warm;
            EXPECT_EQ(harness.RunError(c.code), QString::fromUtf8(c.error)) << c.code << " after " << c.warm;
        }
    }
}

TEST(Calls, ValueConversions)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    const struct
    {
        // Some results follow from the number formats: 2^64 - 2^11 is the largest double below
        // 2^64, and -1 wraps round to 2^64 - 1. NaN and 1e300 fit no unsigned value and give 0.
        // Bytes that are not valid UTF-8 become the replacement character, so '\xff' comes back as
        // three bytes. Boolean(0) is true, as in Lua.
        const char* expression;
        const char* result;
    } kResults[] = {
        {"OLK.Test.Text('\\xff') == '\\xef\\xbf\\xbd'", "true"},
        {"OLK.Test.Text('a\\0b') == 'a\\0b'", "true"},
        {"OLK.Test.Text(3)", "3"},
        {"OLK.Test.Text(0.5)", "0.5"},
        {"OLK.Test.Text({}) == ''", "true"},
        {"OLK.Test.Text(nil) == ''", "true"},
        {"OLK.Test.IsNull(nil)", "true"},
        {"OLK.Test.IsNull(5)", "true"},
        {"OLK.Test.IsNull(OLK.TNoCopy())", "true"},
        {"OLK.Test.IsNull(OLK.TDefault())", "false"},
        {"OLK.Test.IsNull(OLK.Test.ConstDefault())", "true"},
        {"OLK.Test.ValueOf(OLK.Test.ConstDefault())", "0"},
        {"string.format('%.0f', OLK.Test.Big())", "9007199254740992"},
        {"OLK.Test.Unsigned(2^63)", "9223372036854775808"},
        {"OLK.Test.Unsigned(2^64 - 2^11)", "18446744073709549568"},
        {"OLK.Test.Unsigned(-1)", "18446744073709551615"},
        {"OLK.Test.Unsigned(0/0)", "0"},
        {"OLK.Test.Unsigned(1e300)", "0"},
        {"OLK.Test.Number('abc')", "0"},
        {"OLK.Test.Number('0x10')", "16"},
        {"OLK.Test.Boolean(nil)", "false"},
        {"OLK.Test.Boolean(0)", "true"},
        {"OLK.Test.Null()", "nil"},
        {"OLK.Test.Width(OLK.TestRect and OLK.TestRect() or OLK.Rect())", "0"},
    };
    for (const auto& c : kResults) EXPECT_EQ(harness.Eval(c.expression), QString::fromUtf8(c.result)) << c.expression;

    // Where IsNull(nil) above simply receives null, these natives need an object to refer to, so
    // nil or a value of another class is an error.
    const QString rectError = QStringLiteral("Can not get a reference of class OLK::TypeID<class QRect>::Name");
    EXPECT_EQ(harness.RunError("OLK.Test.Width(nil)"), rectError);
    EXPECT_EQ(harness.RunError("OLK.Test.Width(OLK.TDefault())"), rectError);
    // The first two arguments convert without trouble, so the error comes from the third, and it
    // names the class that was wanted.
    EXPECT_EQ(harness.RunError("OLK.Test.Three('a', 'b', nil)"), rectError);
    EXPECT_EQ(harness.RunError("OLK.Test.ValueOf(nil)"), QStringLiteral("Can not get a reference of class OLK::TypeID<class C_TDefault>::Name"));

    // By value: the native works on a copy, the result is another owned copy.
    ASSERT_EQ(harness.Run("v = OLK.TDefault(); v:SetValue(4); w = OLK.Test.Copied(v)"), QString());
    // The native's change shows up in the result, 4 becoming 5, while v keeps its 4.
    EXPECT_TRUE(harness.Holds("v:GetValue() == 4 and w:GetValue() == 5"));
    EXPECT_EQ(harness.RunError("OLK.Test.Copied(nil)"), QStringLiteral("Can not get a reference of class OLK::TypeID<class C_TDefault>::Name"));
    // A number argument read as text becomes a string in its stack slot, as Lua does.
    EXPECT_TRUE(harness.Holds("OLK.Test.Three(1, 2.5, OLK.TestRect and OLK.TestRect() or OLK.Rect()) == '12.50'"));
}

// Every new state runs the registrations again and finds the descriptions they left.
TEST(Registration, TenStatesAnswerTheSameClassesAndReleaseWhatTheyHeld)
{
    QStringList firstDumps;
    // Not a possible count, so it can not be mistaken for a figure before the first cycle has set
    // it.
    int liveAfterClose = -1;
    for (int cycle = 0; cycle < 10; ++cycle) {
        // Made inside the loop, so every cycle starts from a new Lua state while the class
        // descriptions live on in the process.
        C_TScriptHarness harness(RegisterKitTestNatives);
        // The names are sorted because pairs visits them in no fixed order, and the dumps of two
        // states must line up. Names with "::" are no direct keys of OLK and skip that check. x
        // and y leave an object and a subclass for the closing state to release.
        ASSERT_EQ(harness.Run("names = {} for name, class in pairs(OLK.allTypes()) do names[#names + 1] = name end "
                              "table.sort(names) "
                              "dumps = {} for _, name in ipairs(names) do local class = OLK.allTypes()[name] "
                              "  assert(OLK.type(class) == name) "
                              "  if not name:find('::') then assert(OLK[name] == class, name) end "
                              "  dumps[#dumps + 1] = name .. '=' .. tostring(class) end "
                              "x = OLK.TDefault(); y = OLK.THybrid.Sub"),
                  QString());
        QStringList dumps;
        lua_State* L = harness.L();
        lua_getglobal(L, "dumps");
        // Both rawlen and rawgeti address the table as -1, so each string must be popped before
        // the next turn. fromUtf8 copies the text first, since Lua may free a string once it has
        // left the stack.
        for (int i = 1; i <= int(lua_rawlen(L, -1)); ++i) {
            lua_rawgeti(L, -1, i);
            dumps << QString::fromUtf8(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        if (cycle == 0) {
            firstDumps = dumps;
        } else {
            // The dumps contain addresses of class descriptions, so equal texts mean that the same
            // descriptions are in use and not new ones with the same content.
            EXPECT_EQ(dumps, firstDumps) << "cycle " << cycle;
        }
        // Closed by hand, because the count below must be read after the state has let go of its
        // objects but before the cycle ends.
        harness.Close();
        if (cycle == 0) {
            // The starting figure is taken after the first close and not before the first state,
            // since the registrations leave descriptions behind that stay alive. From the second
            // cycle on nothing may be added.
            liveAfterClose = OLK::Object::liveObjects();
        } else {
            EXPECT_EQ(OLK::Object::liveObjects(), liveAfterClose) << "cycle " << cycle;
        }
    }
    // Ten empty lists would be equal as well, so this makes sure that the comparison had classes
    // to work on.
    EXPECT_GT(firstDumps.size(), 20);
    C_TTestHybrid::DeleteAll();
}
