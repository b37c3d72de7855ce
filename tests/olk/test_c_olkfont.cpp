// The script class "Font": the family-and-size thresholds onto the system font resources,
// the name and size as given, a name without font resource, and what a text stores of it.
#include "c_tshapesworld.h"

#include "c_olkfont.h"

namespace FontTest {
class Font : public C_TShapesWorld
{
protected:
    // The id of the resource created under that name; 0 without one.
    quint32 IdOf(const char* name) const
    {
        const C_TResource* resource = m_resources->GetResourceByName(QString::fromLatin1(name));
        return resource ? resource->GetID() : 0;
    }
};

TEST_F(Font, FamilyAndSizeChooseTheSystemFont)
{
    const struct
    {
        const char* name;
        const char* size;
        const char* resource;
    } rows[] = {
        {"Serif", "-1", "Serif_6"},         {"Serif", "6", "Serif_6"},          {"Serif", "7", "Serif_8"},
        {"Serif", "8", "Serif_8"},          {"Serif", "10", "Serif_10"},        {"Serif", "11", "Serif_12"},
        {"roboto", "0", "roboto"},          {"roboto", "300", "roboto"},        {"verdana", "0", "verdana_tiny"},
        {"verdana", "-3", "verdana_tiny"},  {"verdana", "6", "verdana_tiny"},   {"verdana", "7", "verdana_7"},
        {"verdana", "8", "verdana_8"},      {"verdana", "9", "verdana_small"},  {"verdana", "10", "verdana_10"},
        {"verdana", "11", "verdana_11"},    {"verdana", "12", "verdana_medium"}, {"verdana", "13", "verdana_13"},
        {"verdana", "14", "verdana_14"},    {"verdana", "15", "verdana_medium2"}, {"verdana", "16", "verdana_medium2"},
        {"verdana", "17", "verdana_18"},    {"verdana", "18", "verdana_18"},    {"verdana", "19", "verdana_large"},
        {"verdana", "24", "verdana_large"}, {"verdana", "25", "verdana_big"},   {"verdana", "32", "verdana_big"},
        {"verdana", "48", "verdana_huge"},  {"verdana", "64", "verdana_giant"}, {"verdana", "65", "verdana_kraken"},
        {"verdana", "96", "verdana_kraken"}, {"verdana", "97", "verdana_titan"}, {"verdana", "2^31", "verdana_tiny"},
        {"Handwriting", "16", "Handwriting"}, {"Handwriting", "17", "Handwriting_2"}, {"Handwriting", "32", "Handwriting_2"},
        {"Handwriting", "48", "Handwriting_3"}, {"Handwriting", "64", "Handwriting_4"}, {"Handwriting", "65", "Handwriting_5"},
        // Any other name is a resource name of its own, which no family reaches otherwise.
        {"verdana_keyboard", "3", "verdana_keyboard"},
    };
    for (const auto& row : rows) {
        const QByteArray call = QByteArray("OLK.Font('") + row.name + "', " + row.size + ")";
        EXPECT_EQ(Eval(call + ":GetID()"), QString::number(IdOf(row.resource))) << call.constData();
        EXPECT_EQ(Eval(call + ":GetName()"), QString::fromLatin1(row.name)) << call.constData();
    }
    // The ids as the resource model derives them from the names.
    EXPECT_EQ(Eval("OLK.Font('verdana', 12):GetID()"), "412640149");
    EXPECT_EQ(Eval("OLK.Font('verdana', 16):GetID()"), "413604711");
    EXPECT_EQ(Eval("OLK.Font('verdana', 97):GetID()"), "411499671");
    EXPECT_EQ(Eval("OLK.Font('verdana', -3):GetID()"), "406182446");
    EXPECT_EQ(Eval("OLK.Font('Serif', 11):GetID()"), "419969599");
    EXPECT_EQ(Eval("OLK.Font('Handwriting', 65):GetID()"), "406837931");
    EXPECT_EQ(Eval("OLK.Font('roboto', 0):GetID()"), "421120786");
    EXPECT_EQ(Log(), QStringList());
}

TEST_F(Font, NameAndSizeAreTheScriptsAndASizeOf0ReadsTheResource)
{
    const struct
    {
        const char* call;
        const char* answer;
    } rows[] = {
        {"OLK.Font('verdana', 12)", "412640149 verdana 12"},
        // The size given, not the resource's 16 points.
        {"OLK.Font('verdana', 15)", "413604711 verdana 15"},
        {"OLK.Font('roboto', 0)", "421120786 roboto 12"},
        {"OLK.Font('Verdana', 12)", "0 Verdana 12"},
        {"OLK.Font('nothing', 5)", "0 nothing 5"},
        {"OLK.Font('nothing', 0)", "0 nothing 0"},
        {"OLK.Font('', 0)", "0  0"},
        {"OLK.Font(12, 2.9)", "0 12 2"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Eval(QByteArray("(function(f) return f:GetID() .. ' ' .. f:GetName() .. ' ' .. f:GetSize() end)(") + row.call + ")"),
                  QString::fromLatin1(row.answer))
            << row.call;
    // A Font has no kind or location of its own, and its id does not change.
    EXPECT_EQ(Eval("OLK.Font('verdana', 12).GetType"), "nil");
    EXPECT_EQ(Eval("OLK.Font('verdana', 12).GetLocation"), "nil");
    ASSERT_EQ(Run("f = OLK.Font('verdana', 12) f:SetID(7)"), QString());
    EXPECT_EQ(Eval("f:GetID()"), "412640149");
    EXPECT_EQ(Error("return OLK.Font('verdana')"), "Error number of arguments (given 1 -> expected 2)");
    EXPECT_EQ(Log(), QStringList());
}

TEST_F(Font, OnlyAFontResourceIsWrapped)
{
    // A named picture is no font, even when a script names it.
    LocalPicture(QStringLiteral("card"), 4, 4);
    EXPECT_EQ(Eval("OLK.Font('card', 12):GetID()"), "0");
    // The latest Font is the resource's object, which a text hands back.
    ASSERT_EQ(Run("a = OLK.Font('verdana', 12) b = OLK.Font('verdana', 12)"), QString());
    C_TResource* medium = m_resources->GetResource(412640149);
    ASSERT_NE(medium, nullptr);
    EXPECT_EQ(dynamic_cast<C_OLKFont*>(medium->GetObject())->GetName(), QStringLiteral("verdana"));
    EXPECT_EQ(Eval("a:GetID()"), "412640149");
}

TEST_F(Font, ATextStoresTheResourceNameOfItsFont)
{
    ASSERT_EQ(Run("t = OLK.Text(0, true) f = OLK.Font('verdana', 12) t:SetFont(f)"), QString());
    C_TItem* text = ItemOf("t");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Prop(text, I_TProperty::PROPERTY_TEXT_FONT_NAME), "S[verdana_medium]");
    EXPECT_EQ(Eval("OLK.rawptr(t:GetFont()) == OLK.rawptr(f)"), "true");
    // A Font without resource gives the text an empty name.
    ASSERT_EQ(Run("t:SetFont(OLK.Font('nothing', 5))"), QString());
    EXPECT_EQ(Prop(text, I_TProperty::PROPERTY_TEXT_FONT_NAME), "S[]");
    EXPECT_EQ(Eval("t:GetFont()"), "nil");
}
}  // namespace FontTest
