// The script colour: construction with exactly four components, QColor's accessors, property
// access, and colours taken by natives.
#include "c_tvaluestestnatives.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

// Each row holds a script to run, an expression to evaluate after it and the text expected. The
// component rows show the conversion: 10.7 loses its fraction and gives 10, '20' is read as a
// number, and 'abc', a table and nil each become 0 without an error. In these cases it is the
// number of arguments, not their kind, that raises.
TEST(Color, ConstructionConvertsEachComponent)
{
    C_TValuesHarness harness;
    const char* components = "string.format('%d,%d,%d,%d', c:GetRed(), c:GetGreen(), c:GetBlue(), c:GetAlpha())";
    RunValueCases(harness, {
                               {"c = OLK.Color(255, 0, 0, 255)", components, "255,0,0,255"},
                               {"c = OLK.Color(1, 2, 3, 4)", components, "1,2,3,4"},
                               {"c = OLK.Color(10.7, 0, 0, 255)", components, "10,0,0,255"},
                               {"c = OLK.Color('20', 0, 0, 255)", components, "20,0,0,255"},
                               {"c = OLK.Color('abc', {}, nil, 255)", components, "0,0,0,255"},
                               {"c = OLK.Color(0, 0, 0, 0)", "OLK.type(c)", "Color"},
                           });
    for (const char* call : {"OLK.Color(1, 2, 3)", "OLK.Color()", "OLK.Color(1, 2, 3, 4, 5)"}) {
        // The count comes from the text of the call: commas plus one, or 0 for empty parentheses.
        // OLK.Color(1, 2, 3) has two commas and gives 3, the longest call gives 4 + 1 = 5. A call
        // added here must have no comma inside an argument.
        const int given = QByteArray(call).count(',') + (QByteArray(call).contains("()") ? 0 : 1);
        EXPECT_EQ(harness.RunError(call), QStringLiteral("Error number of arguments (given %1 -> expected 4)").arg(given)) << call;
    }
}

// A property reaches its accessors with the first letter in either case: after c.red = 7, GetRed,
// c.Red and c.red all read 7. Reading an unknown name or an index gives nil, while assigning to
// one raises.
TEST(Color, AccessorsNamedColoursAndProperties)
{
    C_TValuesHarness harness;
    const char* make = "c = OLK.Color(0, 0, 0, 255)";
    RunValueCases(harness, {
                               {"c = OLK.Color(0, 0, 0, 255); c:SetNamedColor('#00ff00')", "c:GetGreen() .. ',' .. c:GetRed()", "255,0"},
                               {"c = OLK.Color(0, 0, 0, 255); c:SetNamedColor('blue')", "c:GetBlue() .. ',' .. c:GetGreen()", "255,0"},
                               {"c = OLK.Color(0, 0, 0, 255); c:SetRed(7.9); c:SetGreen('8'); c:SetBlue(9); c:SetAlpha(10)",
                                "string.format('%d,%d,%d,%d', c:GetRed(), c:GetGreen(), c:GetBlue(), c:GetAlpha())", "7,8,9,10"},
                               {"c = OLK.Color(0, 0, 0, 255); c.red = 7", "c:GetRed() .. ',' .. c.Red .. ',' .. c.red", "7,7,7"},
                               {"c = OLK.Color(0, 0, 0, 255); c.Alpha = 3; c.green = 4", "c:GetAlpha() .. ',' .. c.Green", "3,4"},
                               {"c = OLK.Color(0, 0, 0, 255); c.NamedColor = '#0000ff'", "c.blue", "255"},
                               // A copy is a colour of its own.
                               {"c = OLK.Color(1, 2, 3, 4); d = OLK.copy(c); d:SetRed(99)", "c:GetRed() .. ',' .. d:GetRed()", "1,99"},
                               {make, "c.foo == nil and c[1] == nil", "true"},
                           });
    // The error text begins with a hexadecimal number the test cannot know in advance, so it is
    // matched by a pattern, anchored at both ends to allow no other text around it.
    const QRegularExpression notImplemented(QStringLiteral("^\\(0x[0-9a-f]+\\)__newindex metamethod not implemented$"));
    for (const char* assignment : {"c.foo = 1", "c[1] = 1", "OLK.Color.foo = 1"}) {
        // A new colour for each assignment, so that no case depends on what the one before it did.
        ASSERT_EQ(harness.Run(make), QString());
        EXPECT_TRUE(notImplemented.match(harness.RunError(assignment)).hasMatch()) << assignment << ": " << harness.RunError(assignment).toStdString();
    }
}

TEST(Color, ErrorsOfReceiversArgumentsAndReferences)
{
    C_TValuesHarness harness;
    ASSERT_EQ(harness.Run("c = OLK.Color(1, 2, 3, 4); r = OLK.Rect()"), QString());
    const char* reference = "Can not get a reference of class OLK::TypeID<class C_TColor>::Name";
    const struct
    {
        const char* call;
        const char* error;
    } cases[] = {
        {"c:GetRed(1)", "Error number of arguments (given 1 -> expected 0)"},
        {"c:SetRed()", "Error number of arguments (given 0 -> expected 1)"},
        {"c:SetNamedColor('a', 'b')", "Error number of arguments (given 2 -> expected 1)"},
        {"c.GetRed()", "Invalid object for this method"},
        {"OLK.Color.GetRed(r)", "Invalid object for this method"},
        {"OLK.Color.SetRed(OLK.StringList(), 1)", "Invalid object for this method"},
        {"OLK.Color.SetNamedColor(OLK.Color, 'red')", "Expected object of type Color at #1"},
        // QColor's own members check the receiver as the base, under its type name.
        {"OLK.Color.GetRed(OLK.Color)", "Expected object of type OLK::TypeID<class QColor>::Name at #1"},
        {"OLK.Values.Red(nil)", reference},
        {"OLK.Values.Red(5)", reference},
        {"OLK.Values.Red(r)", reference},
        {"OLK.Values.GreenOfCopy(nil)", reference},
        {"OLK.Values.GreenOfCopy('#ff0000')", reference},
    };
    // The call runs inside a function given to caught, which hands back the error text as an
    // ordinary value to compare.
    for (const auto& row : cases)
        EXPECT_EQ(harness.Eval(QByteArray("caught(function() return ") + row.call + " end)"), QString::fromUtf8(row.error)) << row.call;

    // By reference the native reads the script's colour, by value a copy it may change.
    EXPECT_TRUE(harness.Holds("OLK.Values.Red(c) == 1 and OLK.Values.GreenOfCopy(c) == 2 and c:GetGreen() == 2"));
}

TEST(Color, TheClassDumpShowsItsQColorBase)
{
    C_TValuesHarness harness;
    const QString dump = harness.Eval("OLK.Color");
    // The prefix ends at the opening parenthesis, so whatever the dump prints inside it is left
    // open.
    EXPECT_TRUE(dump.startsWith(QStringLiteral("Class(Color) []\n\tinherits from OLK::TypeID<class QColor>::Name ("))) << dump.toStdString();
    // The setter's parameter is listed as an int, which fits SetRed(7.9) storing 7.
    EXPECT_TRUE(dump.contains(QStringLiteral("\n\tfunction (SetRed) []\n\t\t[0] (OLK::TypeID<int>::Name) []"))) << dump.toStdString();
    EXPECT_TRUE(harness.Holds("OLK.allTypes()['Color'] == OLK.Color"));
    EXPECT_TRUE(harness.Holds("OLK.allTypes()['OLK::TypeID<class QColor>::Name'] ~= nil"));
}
