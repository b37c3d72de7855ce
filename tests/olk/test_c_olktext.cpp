// The script class "Text": a new text's answers, the alignment codes both ways, the line
// window counted from 1 and what the scene object shows of it, the text's limits, the font
// and the colours, and the pointer methods that call the object's own handlers.
#include "c_tshapesworld.h"

#include "c_titemtextsprite.h"
#include "c_tsceneobjecttext.h"
#include "tpropertyids.h"

namespace TextTest {
// Each test drives the script object t and compares three views of it: the script getters, the
// properties stored in the item behind it, and the string its scene object's sprite shows. Setters
// are checked against the stored form, such as L[3,1], because the script's codes and line numbers
// differ from the stored ones. The sprite can be read only after the text has been given a parent
// and a step has run.
class Text : public C_TShapesWorld
{
protected:
    void SetUp() override
    {
        C_TShapesWorld::SetUp();
        if (HasFatalFailure()) return;
        Font(QStringLiteral("shape_font"), QStringLiteral("Arial"), 24);
        ASSERT_EQ(Run("t = OLK.Text(0, true)"), QString());
        m_item = ItemOf("t");
        ASSERT_NE(m_item, nullptr);
    }
    QString Shown() const
    {
        // A missing object or sprite gives a marker string, so it cannot pass for an empty text.
        auto* object = dynamic_cast<C_TSceneObjectText*>(m_item->GetSceneObject());
        return object && object->GetTextSprite() ? object->GetTextSprite()->GetText() : QStringLiteral("(no object)");
    }
    C_TItem* m_item = nullptr;
};

TEST_F(Text, ANewTextAnswersItsDefaults)
{
    EXPECT_EQ(m_item->GetType(), C_TItem::TypeText);
    EXPECT_EQ(Prop(m_item, 4), "L[2]");
    const struct
    {
        const char* call;
        const char* answer;
    } rows[] = {{"GetText()", ""},
                {"GetFont()", "nil"},
                {"GetHAlign()", "0"},
                {"GetVAlign()", "3"},
                {"GetNbLine()", "0"},
                {"GetStartLine()", "0"},
                {"GetWordWrap()", "false"},
                {"GetUnderline()", "false"},
                {"GetItalic()", "false"},
                {"GetBold()", "false"}};
    for (const auto& row : rows) EXPECT_EQ(Eval(QByteArray("t:") + row.call), row.answer) << row.call;
    for (const char* getter : {"GetColor", "GetHighlightColor"})
        EXPECT_EQ(Eval(QByteArray("(function(c) return c:GetRed() .. ',' .. c:GetGreen() .. ',' .. c:GetBlue() .. ',' .. "
                                  "c:GetAlpha() end)(t:") + getter + "())"),
                  "255,255,255,255")
            << getter;
    // Checked after all the getters: the defaults are answers for absent properties, and reading
    // them adds none to the item.
    EXPECT_EQ(Ids(m_item), (QList<quint16>{1, 4}));
}

TEST_F(Text, AlignmentCodesMapBothWays)
{
    // The rows build on each other, since a setter changes its own element and keeps the other:
    // after SetHAlign(5) stores 3, SetVAlign(1) gives L[3,1]. The codes are not the stored
    // numbers: horizontal 5 is stored as 3, vertical 3 as 0 and vertical 4 as 2. SetHAlign(-1)
    // leaves the pair as it was.
    const struct
    {
        const char* setter;
        int code;
        const char* stored;
    } writes[] = {{"SetHAlign", 0, "L[0,0]"}, {"SetHAlign", 1, "L[1,0]"}, {"SetHAlign", 2, "L[2,0]"},
                  {"SetHAlign", 5, "L[3,0]"}, {"SetHAlign", 3, "L[3,0]"}, {"SetVAlign", 1, "L[3,1]"},
                  {"SetVAlign", 3, "L[3,0]"}, {"SetVAlign", 4, "L[3,2]"}, {"SetVAlign", 2, "L[3,2]"},
                  {"SetHAlign", -1, "L[3,2]"}};
    for (const auto& row : writes) {
        ASSERT_EQ(Run(QByteArray("t:") + row.setter + "(" + QByteArray::number(row.code) + ")"), QString());
        EXPECT_EQ(Prop(m_item, I_TProperty::PROPERTY_TEXT_ALIGN), row.stored) << row.setter << " " << row.code;
    }
    // The property exists here because the setters above created it. Writing to it directly
    // reaches stored values, such as 7 and 9, that none of those rows produced.
    C_TProperty* align = m_item->FindProperty(I_TProperty::PROPERTY_TEXT_ALIGN);
    // Both elements get the same number, so one row tests both mappings: stored 2 reads as 2
    // horizontally but 4 vertically. Numbers without a mapping read as the defaults, 0 and 3.
    const struct
    {
        int stored;
        const char* horizontal;
        const char* vertical;
    } reads[] = {{0, "0", "3"}, {1, "1", "1"}, {2, "2", "4"}, {3, "5", "3"}, {7, "0", "3"}, {9, "0", "3"}};
    for (const auto& row : reads) {
        ASSERT_TRUE(align->SetLong(0, row.stored));
        ASSERT_TRUE(align->SetLong(1, row.stored));
        EXPECT_EQ(Eval("t:GetHAlign()"), row.horizontal) << row.stored;
        EXPECT_EQ(Eval("t:GetVAlign()"), row.vertical) << row.stored;
    }
    // A text without alignment gets both elements from its first setter.
    ASSERT_EQ(Run("u = OLK.Text(0, true) u:SetVAlign(1) w = OLK.Text(0, true) w:SetHAlign(3)"), QString());
    EXPECT_EQ(Prop(ItemOf("u"), I_TProperty::PROPERTY_TEXT_ALIGN), "L[0,1]");
    // Horizontal code 3 is not the stored 3: on a fresh text it leaves 0, though the pair is still
    // created. In the table above it seemed to store 3 only because the element already held it.
    EXPECT_EQ(Prop(ItemOf("w"), I_TProperty::PROPERTY_TEXT_ALIGN), "L[0,0]");
}

TEST_F(Text, TheLineWindowCountsFromOneAndTheObjectShowsIt)
{
    // The arguments are the number of lines, then the first line. The first line is stored counted
    // from zero, so 2 becomes 1 and the getter adds it back; "32" below is the two answers joined.
    ASSERT_EQ(Run("t:SetRange(3, 2)"), QString());
    EXPECT_EQ(Prop(m_item, TPropertyId::PROPERTY_TEXT_RANGE), "L[3,1]");
    EXPECT_EQ(Eval("t:GetNbLine() .. t:GetStartLine()"), "32");

    ASSERT_EQ(Run("t:SetText('a\\nb\\nc\\nd\\ne') t:SetFont(Font('shape_font', 0)) TSetParent(t:GetID(), 65)"), QString());
    Step();
    ASSERT_NE(m_item->GetSceneObject(), nullptr);
    ASSERT_EQ(Run("t:SetRange(2, 5)"), QString());
    EXPECT_EQ(Prop(m_item, TPropertyId::PROPERTY_TEXT_RANGE), "L[2,4]");
    EXPECT_EQ(Shown(), "d\ne");
    ASSERT_EQ(Run("t:SetStartLine(0)"), QString());
    EXPECT_EQ(Prop(m_item, TPropertyId::PROPERTY_TEXT_RANGE), "L[2,-1]");
    EXPECT_EQ(Eval("t:GetStartLine()"), "0");
    EXPECT_EQ(Shown(), "a\nb");
}

TEST_F(Text, TheTextKeepsWhatTheItemCanHold)
{
    ASSERT_EQ(Run("t:SetText(string.rep('x', 70000))"), QString());
    EXPECT_EQ(Eval("#t:GetText()"), "60000");
    // The item keeps the control character that Lua's \7 stands for, while the sprite leaves it
    // out.
    ASSERT_EQ(Run("t:SetText('a\\7b') t:SetFont(Font('shape_font', 0)) TSetParent(t:GetID(), 65)"), QString());
    Step();
    EXPECT_EQ(Eval("t:GetText() == 'a\\7b'"), "true");
    EXPECT_EQ(Shown(), "ab");
    const struct
    {
        const char* argument;
        const char* stored;
    } rows[] = {{"nil", "S[]"}, {"42", "S[42]"}, {"'h\\195\\169llo'", "S[h\xc3\xa9llo]"}};
    for (const auto& row : rows) {
        ASSERT_EQ(Run(QByteArray("t:SetText(") + row.argument + ")"), QString());
        EXPECT_EQ(Prop(m_item, 5), QString::fromUtf8(row.stored)) << row.argument;
    }
    // An explicit nil counts as an argument and clears the text, as the first row shows; leaving
    // the argument out is an error.
    EXPECT_EQ(Error("t:SetText()"), "Error number of arguments (given 0 -> expected 1)");
}

TEST_F(Text, FontAndColoursLiveInTheItem)
{
    ASSERT_EQ(Run("f = Font('shape_font', 0) t:SetFont(f)"), QString());
    EXPECT_EQ(Prop(m_item, 15), "S[shape_font]");
    EXPECT_EQ(Eval("OLK.rawptr(t:GetFont()) == OLK.rawptr(f)"), "true");
    // Neither nil nor a number raises an error here, and the font stays set. SetColor below
    // differs: it refuses a wrong value with an error, and the stored colour is kept.
    ASSERT_EQ(Run("t:SetFont(nil) t:SetFont(5)"), QString());
    EXPECT_EQ(Prop(m_item, 15), "S[shape_font]");

    ASSERT_EQ(Run("t:SetColor(Color(1, 2, 3, 4)) t:SetHighlightColor(Color(5, 6, 7, 8))"), QString());
    EXPECT_EQ(Prop(m_item, 19), "L[1,2,3,4]");
    EXPECT_EQ(Prop(m_item, TPropertyId::PROPERTY_HIGHLIGHT_COLOR), "L[5,6,7,8]");
    for (const char* value : {"5", "nil", "Bitmap(0)", "'red'"})
        EXPECT_EQ(Error(QByteArray("t:SetColor(") + value + ")"),
                  "Can not get a reference of class OLK::TypeID<class C_TColor>::Name")
            << value;
    EXPECT_EQ(Prop(m_item, 19), "L[1,2,3,4]");
    // Every GetColor call makes a new colour object, unlike GetFont, which gives back the very
    // font that was set.
    EXPECT_EQ(Eval("OLK.rawptr(t:GetColor()) ~= OLK.rawptr(t:GetColor())"), "true");
    EXPECT_EQ(Eval("t:GetColor():GetBlue() .. t:GetColor():GetAlpha()"), "34");
    // Creates and drops many colour objects. Lua may need two full collections: the first runs the
    // finalizers, the second frees the memory.
    ASSERT_EQ(Run("for i = 1, 100000 do local c = t:GetColor() end collectgarbage() collectgarbage()"), QString());

    for (const char* style : {"WordWrap", "Underline", "Italic", "Bold"}) {
        ASSERT_EQ(Run(QByteArray("t:Set") + style + "(true)"), QString());
        EXPECT_EQ(Eval(QByteArray("t:Get") + style + "()"), "true") << style;
    }
    EXPECT_EQ(Prop(m_item, I_TProperty::PROPERTY_TEXT_BOLD), "B[true]");
}

TEST_F(Text, PointerMethodsCallTheObjectsOwnHandlerWithoutTheGate)
{
    // This object is made before its class has any handler. The first pass of the loop ends by
    // defining MouseWheel, yet the second pass expects the same error, so a handler added later
    // does not reach an existing object.
    ASSERT_EQ(Run("old = OLK.Text.Wheel(0, true)"), QString());
    for (int call = 0; call < 2; ++call) {
        Log();
        EXPECT_EQ(Eval("old:MouseWheel(1, 2, 3)"), "false");
        EXPECT_EQ(Errors(), QStringList{"Invalid method MouseWheel"}) << call;
        ASSERT_EQ(Run("function OLK.Text.Wheel:MouseWheel(a, b, c) note('wheel', self:GetID(), a, b, c) return true end"),
                  QString());
    }
    // Made after the definition, so this object has the handler, and its return value becomes the
    // call's answer.
    ASSERT_EQ(Run("new = OLK.Text.Wheel(0, true)"), QString());
    EXPECT_EQ(Eval("new:MouseWheel(1, 2, 3)"), "true");
    EXPECT_EQ(TakeNotes(), QStringList{"wheel " + Eval("new:GetID()") + " 1 2 3"});
    ASSERT_EQ(Run("function OLK.Text.Wheel:MousePress(b, x, y) note('press', b, x, y) return 0 end "
                  "function OLK.Text.Wheel:MouseMove(x, y) note('move', x, y) end"),
              QString());
    // MousePress returns 0, which counts as true in Lua; MouseMove returns nothing, which gives
    // false. The fractional coordinate 4.5 reaches the handlers unrounded.
    EXPECT_EQ(Eval("OLK.Text.Wheel(0, true):MousePress(1, 4.5, 5)"), "true");
    EXPECT_EQ(Eval("OLK.Text.Wheel(0, true):MouseMove(4.5, 5)"), "false");
    EXPECT_EQ(TakeNotes(), (QStringList{"press 1 4.5 5", "move 4.5 5"}));
}
}  // namespace TextTest
