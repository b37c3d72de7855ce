// The class checks of the script shape classes: a value of one class never reaches another
// class's operations or hybrid part, the pair of the object's own class runs its events, and
// the wrappers that items name are used only when they are of the class wanted.
#include "c_tshapesworld.h"

#include "c_olkbitmap.h"
#include "c_olkstream.h"

namespace ShapesClassChecksTest {
class ShapesClassChecks : public C_TShapesWorld
{
protected:
    void SetUp() override
    {
        C_TShapesWorld::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(Run("o = {} for _, c in ipairs({'SynchObject', 'Layer', 'Sprite', 'SpriteStream', 'Text', 'Spline', "
                      "'Linkline', 'Stabiline'}) do o[c] = OLK[c](0, false) end"),
                  QString());
    }
};

TEST_F(ShapesClassChecks, AValueNeverReachesAnotherClassesOperations)
{
    const struct
    {
        const char* call;
        const char* answer;
    } rows[] = {
        {"OLK.Sprite.SetAlpha(o.Text, 5)", "Invalid object for this method"},
        {"OLK.Spline.SetPenWidth(o.Stabiline, 3)", "Invalid object for this method"},
        {"OLK.Text.MousePress(o.Sprite, 1, 0, 0)", "Invalid object for this method"},
        {"OLK.Text.SetText(o.SynchObject, 'x')", "Invalid object for this method"},
        {"OLK.Linkline.SetAnchor(o.Stabiline, nil)", "Invalid object for this method"},
        {"OLK.Stabiline.SetEndPoint(o.Linkline, 1, 2)", "Invalid object for this method"},
        {"OLK.SpriteStream.SetAlpha(o.Sprite, 1)", "Invalid object for this method"},
        {"OLK.Sprite.GetBitmapCount(o.SpriteStream)", "Invalid object for this method"},
        {"OLK.Sprite.GetBitmapCount(o.SynchObject:ToSprite())", "Invalid object for this method"},
        {"OLK.Text.GetText(o.Layer)", "Invalid object for this method"},
    };
    for (const auto& row : rows) EXPECT_EQ(Error(row.call), row.answer) << row.call;
    // The operations every class shares take any of them.
    for (const char* c : {"SynchObject", "Layer", "Sprite", "SpriteStream", "Text", "Spline", "Linkline", "Stabiline"})
        EXPECT_EQ(Error(QByteArray("OLK.SynchObject.SetX(o.") + c + ", 3)"), QString()) << c;
    EXPECT_EQ(Eval("OLK.Sprite.GetX(o.Text)"), "3");
    // A cast of another class's object gives nothing; of its own, the object.
    const struct
    {
        const char* cast;
        const char* answer;
    } casts[] = {{"o.SynchObject:ToSprite()", "nil"},         {"OLK.SynchObject.ToSprite(o.Text)", "nil"},
                 {"OLK.SynchObject.ToText(o.Sprite)", "nil"},   {"OLK.SynchObject.ToLayer(o.Spline)", "nil"},
                 {"OLK.SynchObject.ToLinkLine(o.Stabiline)", "nil"}, {"OLK.SynchObject.ToSpline(o.Linkline)", "nil"},
                 {"OLK.type(OLK.SynchObject.ToText(o.Text))", "Text"},
                 {"OLK.type(OLK.SynchObject.ToLayer(o.Layer))", "Layer"}};
    for (const auto& row : casts) EXPECT_EQ(Eval(row.cast), row.answer) << row.cast;
}

TEST_F(ShapesClassChecks, ObjectsKeepTheirOwnClassWhateverPresentsThem)
{
    // A new sprite stream has no type until its stream: its own class still runs OnCreate.
    ASSERT_EQ(Run("function OLK.SpriteStream.Early:OnCreate() note('created', OLK.type(self)) return true end "
                  "e = OLK.SpriteStream.Early(0, false)"),
              QString());
    Step();
    EXPECT_EQ(TakeNotes(), QStringList{"created SpriteStream"});

    // A layer object on a sprite item is called as the layer it is.
    ASSERT_EQ(Run("s = OLK.Sprite(0, false) l = OLK.Layer.Rec(s:GetID(), false)"), QString());
    const quint32 id = ItemOf("s")->GetID();
    C_TItem* sprite = ItemOf("s");
    ASSERT_EQ(sprite->GetSynchObject(false)->GetNativeClass(), "Layer");
    TakeNotes();
    TEvent click = ItemEvent(TScriptEvent::OnClick, id);
    click.m_value = 1;
    Events()->DispatchEvent(click);
    EXPECT_EQ(TakeNotes(), QStringList{"OnClick Layer 1 0 0"});
    EXPECT_EQ(Eval("l:GetCppClass()"), "Sprite");
    EXPECT_EQ(Error("OLK.Sprite.GetAlpha(l)"), "Invalid object for this method");

    // Objects handed out as "SynchObject" keep their class: OnMigrate of each runs its own.
    ASSERT_EQ(Run("ANSWERS.OnMigrate = true"), QString());
    C_OLKSynchObject* sprites = Make(kLocal + 200, C_TItem::TypeSprite, 0, QStringLiteral("Rec"))->GetSynchObject(true);
    C_OLKSynchObject* layers = Make(kLocal + 201, C_TItem::TypeLayer, 0, QStringLiteral("Rec"))->GetSynchObject(true);
    TakeNotes();
    EXPECT_TRUE(sprites->CallOnMigrate(QStringLiteral("1")));
    EXPECT_TRUE(layers->CallOnMigrate(QStringLiteral("2")));
    EXPECT_EQ(TakeNotes(), (QStringList{"OnMigrate SynchObject 1", "OnMigrate SynchObject 2"}));
    ASSERT_EQ(Run("p = OLK.Sprite(0, false) p:SetAlpha(9) c = OLK.Layer(0, false) c:SetParent(p)"), QString());
    EXPECT_EQ(Eval("OLK.type(c:GetParent()) .. ' ' .. c:GetParent():GetCppClass()"), "SynchObject Sprite");
    EXPECT_EQ(Eval("OLK.Sprite.GetAlpha(c:GetParent())"), "9");
    EXPECT_EQ(Error("OLK.Text.GetText(c:GetParent())"), "Invalid object for this method");
}

// The load of a saved table hands each item's own object to its own class's OnMigrate.
TEST_F(ShapesClassChecks, ASavedTableRunsOnMigrateOfEachItemsOwnObject)
{
    ASSERT_EQ(Run("function OLK.Sprite.Saved:OnMigrate(v) "
                  "  note('Sprite.OnMigrate', OLK.type(self), self:GetCppClass(), self:GetID(), OLK.Sprite.GetAlpha(self), v) "
                  "  return true end "
                  "function OLK.Layer.Saved:OnMigrate(v) "
                  "  note('Layer.OnMigrate', OLK.type(self), self:GetCppClass(), self:GetID(), v) "
                  "  return false end"),
              QString());
    const quint32 sprite = kShared + 60, layer = kShared + 61;
    TakeNotes();
    EXPECT_TRUE(LoadSavedTable({{sprite, C_TItem::TypeSprite, "Saved"}, {layer, C_TItem::TypeLayer, "Saved"}}));
    EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("Sprite.OnMigrate SynchObject Sprite %1 0 5.2").arg(sprite),
                                        QStringLiteral("Layer.OnMigrate SynchObject Layer %1 5.2").arg(layer)}));
    EXPECT_TRUE(m_manager->ItemExists(sprite));
    EXPECT_FALSE(m_manager->ItemExists(layer));
}

TEST_F(ShapesClassChecks, WrappersOfAnotherClassAreNotUsed)
{
    const quint32 stream = StreamResource(C_TResource::TVideoStream);
    const quint32 picture = LocalPicture(QStringLiteral("pic"), 20, 10);
    Font(QStringLiteral("fault_font"), QStringLiteral("Arial"));
    ASSERT_EQ(Run("st = Stream(" + QByteArray::number(stream) + ") st:SetWidth(640) bm = Bitmap(" +
                  QByteArray::number(picture) + ") fb = Bitmap(0)"),
              QString());
    // A sprite's list names the stream, a stream item the picture, a text a font with a Bitmap on it.
    ASSERT_EQ(Run("s = OLK.Sprite(0, false) s:SetBitmapID(" + QByteArray::number(stream) + ") "
                  "v = OLK.SpriteStream(0, false) t = OLK.Text(0, false)"),
              QString());
    EXPECT_EQ(Eval("s:GetBitmap()"), "nil");
    EXPECT_EQ(Eval("s:GetBitmapAt(0)"), "nil");
    EXPECT_EQ(Eval("s:GetWidth()"), "0");
    C_TItem* item = ItemOf("v");
    item->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false)->SetLong(0, qint32(picture));
    EXPECT_EQ(Eval("v:GetStream()"), "nil");
    EXPECT_EQ(Eval("v:GetWidth()"), "0");
    EXPECT_EQ(Eval("v:GetStreamID()"), QString::number(picture));
    C_TResource* font = m_resources->GetResourceByName(QStringLiteral("fault_font"));
    ASSERT_NE(font, nullptr);
    ASSERT_EQ(Run("fb2 = Bitmap(" + QByteArray::number(font->GetID()) + ")"), QString());
    ASSERT_NE(dynamic_cast<C_OLKBitmap*>(font->GetObject()), nullptr);
    ItemOf("t")->CreateProperty(I_TProperty::PROPERTY_TEXT_FONT_NAME, I_TProperty::TString, 1, false)->SetString(0, "fault_font");
    EXPECT_EQ(Eval("t:GetFont()"), "nil");
    // The wrappers themselves stay as they were.
    EXPECT_EQ(Eval("st:GetWidth() .. ' ' .. bm:GetWidth() .. ' ' .. fb2:GetWidth()"), "640 20 0");
}

TEST_F(ShapesClassChecks, WrappersLiveAsLongAsTheirResourceOrState)
{
    const quint32 picture = LocalPicture(QStringLiteral("pic"), 20, 10);
    ASSERT_EQ(Run("first = Bitmap(" + QByteArray::number(picture) + ") second = Bitmap(" + QByteArray::number(picture) +
                  ") none = Bitmap(406999999)"),
              QString());
    // The replaced wrapper stays usable; the one attached dies with its resource.
    EXPECT_EQ(Eval("first:GetID() .. ' ' .. second:GetID() .. ' ' .. none:GetID()"),
              QString::number(picture) + " " + QString::number(picture) + " 0");
    ASSERT_TRUE(m_resources->DeleteResource(picture));
    EXPECT_EQ(Error("second:GetWidth()"), "Invalid object for this method");
    EXPECT_EQ(Eval("first:GetID()"), "0");
    ASSERT_EQ(Run("for i = 1, 1000 do local b = Bitmap(406999999) end collectgarbage()"), QString());
}
}  // namespace ShapesClassChecksTest
