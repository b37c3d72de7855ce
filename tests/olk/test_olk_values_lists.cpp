// The four script lists: index syntax from 1, members from 0, conversions and copies.
#include "c_tvaluestestnatives.h"

#include <gtest/gtest.h>

// Brackets count from 1 and at() counts from 0, so l[2] and l:at(1) name the same element. A
// bracket write outside 1 to size is dropped instead of growing the list: with two elements, l[3]
// = 'z' still leaves a,b. Reads outside give the empty text and raise nothing.
TEST(StringList, IndexSyntaxCountsFromOneAndNeverGrows)
{
    C_TValuesHarness harness;
    const char* two = "l = make('StringList', 'a', 'b')";
    // A row holds a script to run, an expression to evaluate and the text it must give. Rows that
    // write build their own list, so a write in one row cannot reach the next. tostring() is
    // needed around booleans because Lua's .. joins only strings and numbers. In the fraction row,
    // l[1.9] becomes index 1 and gives a, while at(1.9) becomes position 1 and gives b. The text
    // with an embedded zero byte must keep its length of 3, which fails if any conversion stops at
    // the zero.
    RunValueCases(harness, {
                               {two, "l[1] .. l[2]", "ab"},
                               {two, "l[3] == '' and l[0] == '' and l[-1] == ''", "true"},
                               {two, "l:at(0) .. l:at(1)", "ab"},
                               {two, "l:size() .. l:length() .. tostring(l:empty())", "22false"},
                               // A key that is no number reads position 0.
                               {two, "l.foo == '' and l[true] == ''", "true"},
                               {two, "l['2']", "b"},
                               {"l = make('StringList', 'a', 'b'); l[5] = 'z'; l[0] = 'z'; l[3] = 'z'", "joined(l)", "a,b"},
                               {"l = make('StringList', 'a', 'b'); l.foo = 'z'", "joined(l)", "a,b"},
                               {"l = make('StringList', 'a', 'b'); l[2] = 'c'", "joined(l)", "a,c"},
                               {"l = make('StringList', 'a', 'b'); l['1'] = 'c'", "joined(l)", "c,b"},
                               // Element conversions: numbers in Lua's format, anything else the empty text.
                               {"l = make('StringList', 'a', 'b'); l[2] = 5", "l[2]", "5"},
                               {"l = make('StringList', 'a', 'b'); l[2] = 2.5", "l[2]", "2.5"},
                               {"l = make('StringList', 'a', 'b'); l[2] = true", "l[2] == ''", "true"},
                               {"l = make('StringList', 'a', 'b'); l[1] = {}", "l[1] == ''", "true"},
                               {"l = make('StringList', 'a', 'b'); l:append(OLK.Color(1, 2, 3, 4))", "l[3] == '' and l:size() == 3", "true"},
                               {"l = make('StringList', 'a\\0b')", "#l[1]", "3"},
                               // A position given as a fraction is truncated.
                               {two, "l[1.9] .. l:at(1.9)", "ab"},
                           });
}

// Taking from either end both returns and removes the element: from a, b, c the two calls return a
// and c and leave b, hence "acb". Arguments to the constructor are ignored, so OLK.StringList(1,
// 2, 3) is empty and the other rows fill their lists through make().
TEST(StringList, MembersAndTheirBounds)
{
    C_TValuesHarness harness;
    // Assignment and OLK.copy differ here: m = l gives a second name for one list, so an append
    // through m shows in l, while the copy grows alone. In the last row contains, insert and
    // removeAt read as the empty text because this class has no such members and the keys fall
    // through to the index read. A script that calls them therefore fails, unlike with
    // ULong32List.
    RunValueCases(harness, {
                               {"l = OLK.StringList()", "l:size() .. l:length() .. tostring(l:empty()) .. '[' .. l[1] .. ']'", "00true[]"},
                               {"l = OLK.StringList(1, 2, 3)", "l:size()", "0"},
                               {"l = make('StringList', 'a', 'b', 'c'); first = l:takefirst(); last = l:takelast()",
                                "first .. last .. joined(l)", "acb"},
                               // Outside the list: the empty text, and the list unchanged.
                               {"l = OLK.StringList(); f = l:takefirst(); t = l:takelast()", "f == '' and t == '' and l:size() == 0", "true"},
                               {"l = make('StringList', 'a', 'b')", "l:at(2) == '' and l:at(-1) == '' and l:size() == 2", "true"},
                               {"l = make('StringList', 'a', 'b'); l:clear()", "l:size() .. tostring(l:empty())", "0true"},
                               // Within scripts a list is one value shared by every variable.
                               {"l = make('StringList', 'a'); m = l; m:append('b')", "joined(l)", "a,b"},
                               {"l = make('StringList', 'a'); c = OLK.copy(l); c:append('b')", "joined(l) .. '|' .. joined(c)", "a|a,b"},
                               {"l = OLK.StringList()", "l.contains == '' and l.insert == '' and l.removeAt == ''", "true"},
                           });
}

// Three kinds of refusal have their own texts: a wrong number of arguments, a missing or wrong
// object before the method, and a wrong argument to a native that takes a list. Scripts can see
// these texts, so the comparison is exact.
TEST(StringList, ErrorsOfCallsAndReferences)
{
    C_TValuesHarness harness;
    // Both globals stay in the Lua state for all rows below. u is a valid list of another class,
    // which shows that the class is checked and not just whether the value is an object.
    ASSERT_EQ(harness.Run("l = make('StringList', 'a'); u = OLK.ULong32List()"), QString());
    // The counts in the messages leave out the object itself: l:append('a', 'b') reports 2 given,
    // not 3. l.size() with a dot passes no object at all, so it fails on the object and not on the
    // count. A plain text is not turned into a list of one element, as the JoinAndSpoil row shows.
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"l:append('a', 'b')", "Error number of arguments (given 2 -> expected 1)"},
        {"l:at()", "Error number of arguments (given 0 -> expected 1)"},
        {"l:size(1)", "Error number of arguments (given 1 -> expected 0)"},
        {"l.size()", "Invalid object for this method"},
        {"OLK.StringList.at(u, 0)", "Invalid object for this method"},
        {"OLK.StringList.append(5, 'a')", "Invalid object for this method"},
        {"OLK.Values.StringCount(nil)", "Can not get a reference of class OLK::TypeID<class C_OLKStringList>::Name"},
        {"OLK.Values.StringCount(u)", "Can not get a reference of class OLK::TypeID<class C_OLKStringList>::Name"},
        {"OLK.Values.JoinAndSpoil('a')", "Can not get a reference of class OLK::TypeID<class C_OLKStringList>::Name"},
    };
    // caught() hands back the raised message as a value, so one failing call does not end the
    // loop, and the streamed call text tells which row broke.
    for (const auto& row : cases)
        EXPECT_EQ(harness.Eval(QByteArray("caught(function() return ") + row.call + " end)"), QString::fromUtf8(row.error)) << row.call;
    // A refused call must have no partial effect: the append with two arguments may not have added
    // its first one.
    EXPECT_TRUE(harness.Holds("joined(l) == 'a'"));
    // The same native accepts the right class, so the refusals above come from the argument and
    // not from a broken binding.
    EXPECT_TRUE(harness.Holds("OLK.Values.StringCount(l) == 1"));
}

TEST(StringList, CopiesAcrossTheNativeBoundaryStaySeparate)
{
    C_TValuesHarness harness;
    // This writes through the reference that NativeStrings() returns, so the test can look at the
    // native list itself after the script has worked on its copy.
    ValuesTest::NativeStrings() = QStringList{QStringLiteral("x"), QStringLiteral("y")};
    // Each edit would show in the native list if c were only another view of it. c goes from x,y
    // to x,y,z, then changed,y,z, then changed,y, and ends empty.
    ASSERT_EQ(harness.Run("c = OLK.Values.Strings(); c:append('z'); c[1] = 'changed'; c:takelast(); c:clear()"), QString());
    EXPECT_EQ(ValuesTest::NativeStrings(), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
    EXPECT_TRUE(harness.Holds("OLK.type(c) == 'StringList' and c:size() == 0"));
    // A second call starts again from the native content, so the edits to c did not leak into
    // later results either.
    EXPECT_TRUE(harness.Holds("OLK.Values.Strings()[2] == 'y'"));

    // Taken by value: what the callee does to its copy stays there.
    ASSERT_EQ(harness.Run("s = make('StringList', 'p', 'q'); j = OLK.Values.JoinAndSpoil(s)"), QString());
    // j shows that the elements reached the callee, and joined(s) shows that its changes did not
    // come back.
    EXPECT_TRUE(harness.Holds("j == 'p,q' and joined(s) == 'p,q'"));
}

// insert and removeAt count from 1 like brackets, not from 0 like at(). insert puts the number
// before the element now at that position, so insert(2, 5) on 10,20 gives 10,5,20. Positions
// outside 1 to size do nothing, which means that insert cannot put a first element into an empty
// list; append has to do that.
TEST(ULong32List, PositionsFromOneForInsertAndRemove)
{
    C_TValuesHarness harness;
    const char* two = "l = make('ULong32List', 10, 20)";
    // A number list answers 0 where the text list answers the empty text, so the sum 10 + 20 + 0 +
    // 0 + 0 is 30. A script cannot tell a stored 0 from a position outside the list without asking
    // for the size. In the last row the joined text "132" is the first taken 1, the last taken 3
    // and the remaining 2.
    RunValueCases(harness, {
                               {"l = make('ULong32List', 10, 20); l:insert(1, 5)", "joined(l)", "5,10,20"},
                               {"l = make('ULong32List', 10, 20); l:insert(2, 5)", "joined(l)", "10,5,20"},
                               // It cannot append: size + 1 is outside.
                               {"l = make('ULong32List', 10, 20); l:insert(3, 7); l:insert(0, 7); l:insert(-1, 7)", "joined(l)", "10,20"},
                               {"l = make('ULong32List', 5, 10, 20); l:insert(4, 7)", "joined(l)", "5,10,20"},
                               {"l = make('ULong32List', 5, 10, 20); l:insert(3, 7)", "joined(l)", "5,10,7,20"},
                               {"l = OLK.ULong32List(); l:insert(1, 3); l:insert(0, 3); l:insert(2, 3)", "l:size()", "0"},
                               {"l = make('ULong32List', 5, 10, 20); l:removeAt(0); l:removeAt(4); l:removeAt(-1)", "joined(l)", "5,10,20"},
                               {"l = make('ULong32List', 5, 10, 20); l:removeAt(3)", "joined(l)", "5,10"},
                               {"l = make('ULong32List', 5, 10, 20); l:removeAt(1)", "joined(l)", "10,20"},
                               {two, "tostring(l:contains(10)) .. tostring(l:contains(30))", "truefalse"},
                               {two, "l[1] + l[2] + l[3] + l[0] + l.foo", "30"},
                               {"l = make('ULong32List', 10, 20); l[2] = 7; l[3] = 9; l[0] = 9", "joined(l)", "10,7"},
                               {two, "l:at(1.9) .. '|' .. l:at(2) .. '|' .. l:at(-1)", "20|0|0"},
                               {"l = OLK.ULong32List(); a = l:takefirst(); b = l:takelast()", "a + b + l:size()", "0"},
                               {"l = make('ULong32List', 1, 2, 3); a = l:takefirst(); b = l:takelast()", "a .. b .. joined(l)", "132"},
                           });
}

// Fractions are cut towards zero first and the result wraps modulo 4294967296. So -2.9 becomes -2
// and is stored as 4294967294, and 4294967297 is stored as 1.
TEST(ULong32List, NumbersAreReducedToUnsigned32Bits)
{
    C_TValuesHarness harness;
    // contains() reduces its argument in the same way as append, which is why both 4294967295 and
    // -1 find the stored -1. Texts that read as numbers are converted, while other texts,
    // booleans, nil and tables become 0 and are still added or stored.
    RunValueCases(harness, {
                               {"l = OLK.ULong32List(); l:append(-1)", "string.format('%d', l:at(0))", "4294967295"},
                               {"l = OLK.ULong32List(); l:append(-1)", "tostring(l:contains(4294967295)) .. tostring(l:contains(-1))", "truetrue"},
                               {"l = OLK.ULong32List(); l:append(4294967296); l:append(4294967297)", "joined(l)", "0,1"},
                               {"l = OLK.ULong32List(); l:append(2.9); l:append(-2.9)", "string.format('%d,%d', l[1], l[2])", "2,4294967294"},
                               {"l = OLK.ULong32List(); l:append('12'); l:append('abc'); l:append(true); l:append(nil)", "joined(l)", "12,0,0,0"},
                               {"l = make('ULong32List', 1); l[1] = '8'", "l[1]", "8"},
                               {"l = make('ULong32List', 1); l[1] = {}", "l[1]", "0"},
                           });
    // Handed to and from natives by value.
    ValuesTest::NativeNumbers() = QList<quint32>{1, 2, 3};
    // The script's copy goes from 1,2,3 to 2,3 by removing position 1, then to 9,3 by the index
    // write. The count of 2 therefore shows that the native receives the edited copy and not its
    // own three numbers.
    ASSERT_EQ(harness.Run("n = OLK.Values.Numbers(); n:removeAt(1); n[1] = 9; c = OLK.Values.NumberCount(n)"), QString());
    EXPECT_EQ(ValuesTest::NativeNumbers(), (QList<quint32>{1, 2, 3}));
    EXPECT_TRUE(harness.Holds("c == 2 and joined(n) == '9,3'"));
}

// Reading gives the object itself or nil. Two script values can stand for one native object, so
// the rows compare OLK.rawptr() results instead of the values.
TEST(PointerLists, ElementsAreReferencesOrNull)
{
    C_TValuesHarness harness;
    // The three globals are made once and used by all rows, which only put them into lists and
    // take them out again.
    ASSERT_EQ(harness.Run("a = OLK.Values.PackageA(); b = OLK.Values.PackageB(); s = OLK.Values.SynchA()"), QString());
    // A null element still takes up a place: after l[1] = 5 the size stays as it was and the read
    // gives nil. nil from takefirst() can thus mean an empty list or a stored null, and only the
    // size tells them apart. The class of the object counts too, so a synchronised object written
    // into a package list is stored as null, and the same holds the other way round.
    RunValueCases(harness, {
                               {"l = make('PackageList', a)", "OLK.rawptr(l[1]) == OLK.rawptr(a) and OLK.rawptr(l:at(0)) == OLK.rawptr(a)", "true"},
                               // "this very object": the same package through another value, not another package.
                               {"l = make('PackageList', a)", "tostring(l:contains(a)) .. tostring(l:contains(OLK.Values.PackageA())) .. tostring(l:contains(b))",
                                "truetruefalse"},
                               {"l = make('PackageList', a, b)", "l:size() .. l:length() .. tostring(l:empty())", "22false"},
                               {"l = make('PackageList', a, b)", "l[3] == nil and l[0] == nil and l:at(9) == nil and l:at(-1) == nil", "true"},
                               {"l = make('PackageList', a, b); l[1] = b", "OLK.rawptr(l[1]) == OLK.rawptr(b)", "true"},
                               // Through index syntax anything but a package stores null.
                               {"l = make('PackageList', a, b); l[1] = 5; l[2] = s", "l[1] == nil and l[2] == nil and l:size() == 2", "true"},
                               {"l = make('PackageList', a, b); l[3] = a", "l:size()", "2"},
                               {"l = OLK.PackageList(); x = l:takefirst(); y = l:takelast()", "x == nil and y == nil and l:size() == 0", "true"},
                               {"l = make('PackageList', a, b); x = l:takefirst(); y = l:takelast()",
                                "OLK.rawptr(x) == OLK.rawptr(a) and OLK.rawptr(y) == OLK.rawptr(b) and l:empty()", "true"},
                               {"l = make('PackageList', a); l[1] = 0", "tostring(l:takefirst())", "nil"},
                               {"l = make('SynchObjectList', s)", "OLK.rawptr(l[1]) == OLK.rawptr(s) and l:lenght() == 1 and l:size() == 1", "true"},
                               {"l = make('SynchObjectList', s); l[1] = 5", "l[1] == nil and l:lenght() == 1", "true"},
                               {"l = make('SynchObjectList', s); l[1] = a", "l[1] == nil", "true"},
                               {"l = make('SynchObjectList', s, s); l:clear()", "tostring(l:empty()) .. tostring(l:takelast())", "truenil"},
                           });
}

// The two pointer lists differ in their members: SynchObjectList answers to lenght and not to
// length, while PackageList has length and contains but no lenght. Scripts depend on these exact
// spellings.
TEST(PointerLists, MembersEachClassAnswers)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("l = OLK.SynchObjectList()"), QString());
    // Not members: the keys reach the index handler, which reads position 0.
    EXPECT_TRUE(harness.Holds("l.length == nil and l.contains == nil and l.insert == nil"));
    EXPECT_TRUE(harness.Holds("type(l.lenght) == 'function' and type(l.size) == 'function'"));
    // length reads as nil here, so calling it is Lua's own error. Only a part of the message is
    // compared because Lua adds the place and the name of the call around it.
    EXPECT_TRUE(harness.Eval("caught(function() return l:length() end)").contains(QStringLiteral("a nil value")));
    ASSERT_EQ(harness.Run("p = OLK.PackageList()"), QString());
    EXPECT_TRUE(harness.Holds("type(p.contains) == 'function' and type(p.length) == 'function' and p.lenght == nil"));
}

// append and contains raise on an unfit argument, where an index write quietly stores null. A null
// can therefore enter through brackets but not through append(nil).
TEST(PointerLists, AppendAndContainsNeedAnElement)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("p = OLK.PackageList(); s = OLK.SynchObjectList(); a = OLK.Values.PackageA()"), QString());
    // Each message names the pointer type that was asked for, so a row also checks that the list
    // wanted its own element class.
    const char* package = "Can not get a reference of class OLK::TypeID<class C_OLKPackage *>::Name";
    const char* object = "Can not get a reference of class OLK::TypeID<class C_OLKSynchObject *>::Name";
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"p:append(nil)", package},
        {"p:append(5)", package},
        {"p:append('a')", package},
        {"p:append(OLK.Color(1, 2, 3, 4))", package},
        {"p:append(OLK.Values.SynchA())", package},
        {"p:contains(nil)", package},
        {"p:contains({})", package},
        {"s:append(nil)", object},
        {"s:append(a)", object},
        {"s:append(true)", object},
    };
    for (const auto& row : cases)
        EXPECT_EQ(harness.Eval(QByteArray("caught(function() return ") + row.call + " end)"), QString::fromUtf8(row.error)) << row.call;
    // The refused appends must leave nothing behind, not even a null element, which would still
    // count in the size.
    EXPECT_TRUE(harness.Holds("p:size() == 0 and s:size() == 0"));
}

TEST(PointerLists, CopiesShareTheElementsNotTheList)
{
    C_TValuesHarness harness;
    ValuesTest::NativePackages() = QList<C_OLKPackage*>{&ValuesTest::PackageA(), &ValuesTest::PackageB()};
    // c goes from A,B to B, then to a single null, then to null,A. Taking, overwriting and
    // appending are all tried on the copy, so a list shared with native code would show at least
    // one of them.
    ASSERT_EQ(harness.Run("c = OLK.Values.Packages(); c:takefirst(); c[1] = nil; c:append(OLK.Values.PackageA())"), QString());
    EXPECT_EQ(ValuesTest::NativePackages(), (QList<C_OLKPackage*>{&ValuesTest::PackageA(), &ValuesTest::PackageB()}));
    EXPECT_TRUE(harness.Holds("OLK.rawptr(OLK.Values.Packages()[2]) == OLK.rawptr(OLK.Values.PackageB())"));
    // The size of 2 counts the null, and c[2] is the same package as the native one, because
    // copying a list copies its pointers and not the packages.
    EXPECT_TRUE(harness.Holds("c:size() == 2 and c[1] == nil and OLK.rawptr(c[2]) == OLK.rawptr(OLK.Values.PackageA())"));

    // Dropping and collecting lists never deletes the packages they pointed at.
    ASSERT_EQ(harness.Run("c = nil; l = make('PackageList', OLK.Values.PackageA()); l:clear(); l = nil; collectgarbage(); collectgarbage()"),
              QString());
    harness.Close();
}
