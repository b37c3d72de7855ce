// The script class "Sprite": the defaults of a new sprite, its bitmap list, size fallback,
// current index, alpha, flags and magnet steps in the item, the three error lines, and a
// sprite this participant may not write.
#include "c_tshapesworld.h"

#include "s_taskupdateitem.h"
#include "tpropertyids.h"

namespace SpriteTest {
// Drives sprites through script calls and checks the result twice, by the script's getters and by
// the raw properties and flags of the item. SetUp registers three pictures of different sizes, and
// their ids are shared by the C++ members and the script globals p, q and r, so an expected value
// can be computed on either side. Property 5 holds the bitmap ids, 8 the size, 6 the current index
// and 19 the colour with its alpha. In Prop's text a star, as in L*[2], marks a property that
// stays on this client.
class Sprite : public C_TShapesWorld
{
protected:
    void SetUp() override
    {
        C_TShapesWorld::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the pictures would be made on a half-built world.
        if (HasFatalFailure()) return;
        // The sizes differ on purpose: 200x100, 50x50 and 100x100 show which bitmap a width or
        // height came from.
        m_p = LocalPicture(QStringLiteral("p"), 200, 100);
        m_q = LocalPicture(QStringLiteral("q"), 50, 50);
        m_r = LocalPicture(QStringLiteral("r"), 100, 100);
        ASSERT_EQ(Run("p, q, r = " + QByteArray::number(m_p) + ", " + QByteArray::number(m_q) + ", " +
                      QByteArray::number(m_r)),
                  QString());
    }
    quint32 m_p = 0;
    quint32 m_q = 0;
    quint32 m_r = 0;
};

TEST_F(Sprite, ANewSpriteHasItsDefaultsAndNothingElse)
{
    ASSERT_EQ(Run("s = OLK.Sprite(0, true)"), QString());
    C_TItem* item = ItemOf("s");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), C_TItem::TypeSprite);
    EXPECT_EQ(Prop(item, I_TProperty::PROPERTY_RESSOURCE_TYPE), "L[1]");
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_RELEASE_ON_TOP));
    const struct
    {
        const char* call;
        const char* answer;
    } rows[] = {{"GetBitmapCount()", "0"}, {"GetBitmap()", "nil"},         {"GetBitmapAt(0)", "nil"},
                {"GetBitmapID()", "0"},    {"GetAlpha()", "0"},            {"GetMagnetStepX()", "0"},
                {"GetMagnetStepY()", "0"}, {"GetCurrentBitmapIndex()", "0"}, {"GetWidth()", "0"},
                {"GetHeight()", "0"},      {"GetRender3DIso()", "false"},  {"GetScaleAnnotation()", "true"}};
    for (const auto& row : rows) EXPECT_EQ(Eval(QByteArray("s:") + row.call), row.answer) << row.call;
    // Runs after the getters above, so it also proves that asking for an alpha or an index does
    // not create the property behind it.
    for (quint16 id : {5, 6, 8, 10, 11, 19, 46}) EXPECT_EQ(Prop(item, id), "none") << id;
}

TEST_F(Sprite, TheFirstBitmapSizesTheSpriteOnce)
{
    ASSERT_EQ(Run("s = OLK.Sprite(0, true) s:SetBitmap(Bitmap(p))"), QString());
    C_TItem* item = ItemOf("s");
    EXPECT_EQ(Prop(item, 5), "L[" + QString::number(m_p) + "]");
    EXPECT_EQ(Prop(item, 8), "F[200,100]");
    EXPECT_EQ(Eval("s:GetWidth()"), "200");
    // Only the id list follows the second bitmap. The size written by the first stays at 200x100
    // although q is 50x50.
    ASSERT_EQ(Run("s:SetBitmap(Bitmap(q))"), QString());
    EXPECT_EQ(Prop(item, 5), "L[" + QString::number(m_q) + "]");
    EXPECT_EQ(Prop(item, 8), "F[200,100]");
    // A zero in the size falls back to the bitmap's.
    ASSERT_TRUE(item->FindProperty(8)->SetDouble(0, 0.0f));
    // The fallback works per axis: with 0 by 80 stored and q as bitmap, the width is q's 50 while
    // the height stays 80.
    ASSERT_TRUE(item->FindProperty(8)->SetDouble(1, 80.0f));
    EXPECT_EQ(Eval("s:GetWidth()"), "50");
    EXPECT_EQ(Eval("s:GetHeight()"), "80");

    // SetBitmapID stores the id alone, so unlike SetBitmap it leaves the size property missing.
    ASSERT_EQ(Run("t = OLK.Sprite(0, true) t:SetBitmapID(p)"), QString());
    C_TItem* byId = ItemOf("t");
    EXPECT_EQ(Prop(byId, 5), "L[" + QString::number(m_p) + "]");
    EXPECT_EQ(Prop(byId, 8), "none");
    EXPECT_EQ(Eval("t:GetBitmapID()"), QString::number(m_p));
    // An id of the local range that names no resource is stored, and answers 0.
    ASSERT_EQ(Run("t:SetBitmapID(406999999)"), QString());
    EXPECT_EQ(Prop(byId, 5), "L[406999999]");
    EXPECT_EQ(Eval("t:GetBitmapID()"), "0");
}

TEST_F(Sprite, AddBitmapAppendsAndAnswersTheNewIndex)
{
    ASSERT_EQ(Run("s = OLK.Sprite(0, true)"), QString());
    // The calls run from left to right, and each answer is the index of the entry just added. The
    // second p gets its own index 3, so duplicates are not merged.
    EXPECT_EQ(Eval("s:AddBitmap(Bitmap(p)) .. s:AddBitmap(Bitmap(q)) .. s:AddBitmap(Bitmap(r)) .. s:AddBitmap(Bitmap(p))"),
              "0123");
    EXPECT_EQ(Eval("s:GetBitmapCount()"), "4");
    // The refusal answers 0, which is also the index of a first bitmap, so only the unchanged
    // count tells the two apart.
    EXPECT_EQ(Eval("s:AddBitmap(nil)"), "0");
    EXPECT_EQ(Eval("s:GetBitmapCount()"), "4");
    EXPECT_EQ(Eval("s:GetBitmapAt(2):GetID()"), QString::number(m_r));
    // Reading the log empties it, so the two lines counted below can come only from the indices -1
    // and 4, the neighbours of the valid range 0 to 3.
    Log();
    EXPECT_EQ(Eval("s:GetBitmapAt(-1)"), "nil");
    EXPECT_EQ(Eval("s:GetBitmapAt(4)"), "nil");
    EXPECT_EQ(Log().filter("index invalid").size(), 2) << "the list's own lines";
}

TEST_F(Sprite, ALocalIndexStaysOnThisClient)
{
    ASSERT_EQ(Run("s = OLK.Sprite(0, true)"), QString());
    C_TItem* item = ItemOf("s");
    // The sprite has no bitmaps, and the index 2 is stored all the same: the setter does not check
    // it against the list.
    ASSERT_EQ(Run("s:SetCurrentLocalBitmapIndex(2)"), QString());
    EXPECT_EQ(Eval("s:GetCurrentBitmapIndex() .. s:GetCurrentLocalBitmapIndex()"), "22");
    EXPECT_EQ(Prop(item, 6), "L*[2]");
    EXPECT_FALSE(item->GetChangedPropertyIDs().contains(6));
    // The property already exists as a local one, and the ordinary setter writes into it without
    // making it travel. The order matters, as this case says nothing about a sprite whose index
    // was never set locally.
    ASSERT_EQ(Run("s:SetCurrentBitmapIndex(1)"), QString());
    EXPECT_EQ(Prop(item, 6), "L*[1]");
    EXPECT_FALSE(item->GetChangedPropertyIDs().contains(6)) << "nothing of it travels";
}

TEST_F(Sprite, AlphaFlagsAndMagnetStepsLiveInTheItem)
{
    ASSERT_EQ(Run("s = OLK.Sprite(0, true)"), QString());
    C_TItem* item = ItemOf("s");
    // The rows build on each other: the 20 in the last one was left there by SetMagnetStepX. The
    // first SetAlpha creates the whole colour as white, and neither 300 nor -3 is clamped.
    const struct
    {
        const char* call;
        quint16 property;
        const char* value;
    } writes[] = {{"SetAlpha(128)", 19, "L[255,255,255,128]"},
                  {"SetAlpha(300)", 19, "L[255,255,255,300]"},
                  {"SetMagnetStepX(20)", TPropertyId::PROPERTY_MAGNET_STEPS, "L*[20,0]"},
                  {"SetMagnetStepY(-3)", TPropertyId::PROPERTY_MAGNET_STEPS, "L*[20,-3]"}};
    for (const auto& row : writes) {
        ASSERT_EQ(Run(QByteArray("s:") + row.call), QString());
        EXPECT_EQ(Prop(item, row.property), row.value) << row.call;
    }
    EXPECT_EQ(Eval("s:GetAlpha()"), "300");
    EXPECT_EQ(Eval("s:GetMagnetStepY()"), "-3");

    // Turning the 3D flag on also clears FLAG_RELEASE_ON_TOP, which a new sprite has set.
    ASSERT_EQ(Run("s:SetRender3DIso(true)"), QString());
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_3D_ISO));
    EXPECT_FALSE(item->GetFlag(C_TItem::FLAG_RELEASE_ON_TOP));
    // Release on top is set again while the 3D flag is still on, and turning that flag off
    // afterwards must leave it alone.
    ASSERT_EQ(Run("s:SetReleaseOnTop(true) s:SetRender3DIso(false)"), QString());
    EXPECT_FALSE(item->GetFlag(C_TItem::FLAG_3D_ISO));
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_RELEASE_ON_TOP));
    // The flag is the inverse of the script's value: false sets FLAG_NO_SCALE_CHILDREN.
    ASSERT_EQ(Run("s:SetScaleAnnotation(false)"), QString());
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_NO_SCALE_CHILDREN));
    EXPECT_EQ(Eval("s:GetScaleAnnotation()"), "false");

    ASSERT_EQ(Run("s:SetHighlightBitmap(Bitmap(q)) s:SetLocalOverwriteBitmap(Bitmap(r))"), QString());
    EXPECT_EQ(Prop(item, 11), "L[" + QString::number(m_q) + "]");
    EXPECT_EQ(Prop(item, 10), "L[" + QString::number(m_r) + "]");
    EXPECT_EQ(Eval("s:GetHighlightBitmap():GetID() .. ' ' .. s:GetLocalOverwriteBitmap():GetID()"),
              QString::number(m_q) + " " + QString::number(m_r));
    Log();
    // Here nil is ignored without a log line, unlike in SetBitmap, and the highlight id stored
    // before stays.
    ASSERT_EQ(Run("s:SetHighlightBitmap(nil) s:SetLocalOverwriteBitmap(nil)"), QString());
    EXPECT_EQ(Log(), QStringList());
    EXPECT_EQ(Prop(item, 11), "L[" + QString::number(m_q) + "]");
}

TEST_F(Sprite, RefusedBitmapsLogTheirLinesAndWriteNothing)
{
    // The class name is set because the expected lines end with it.
    ASSERT_EQ(Run("s = OLK.Sprite(0, true) s:SetClass('Card')"), QString());
    C_TItem* item = ItemOf("s");
    const QString id = QString::number(item->GetID());
    const struct
    {
        const char* call;
        QString error;
    } rows[] = {{"s:SetBitmap(nil)", "C_OLKSprite::SetBitmapID() bitmap NULL item " + id + " class Card : "},
                {"s:SetBitmap(Bitmap(0))", "C_OLKSprite::SetBitmap() bitmap  res id 0 for item " + id + " class Card : "},
                {"s:SetBitmapID(0)", "C_OLKSprite::SetBitmapID() bitmap id 0 item " + id + " class Card : "}};
    for (const auto& row : rows) {
        // Drops what earlier rows logged, so that exactly one line has to come from this call.
        Log();
        ASSERT_EQ(Run(row.call), QString()) << row.call;
        const QStringList lines = Log().filter("C_OLKSprite::");
        ASSERT_EQ(lines.size(), 1) << row.call;
        // The call stack varies, so only the text before it is compared. Were the marker missing,
        // indexOf would give -1 and left(-1) the whole line, which is why the marker has its own
        // check below.
        EXPECT_EQ(lines.first().left(lines.first().indexOf("\r\n callstack:")), "ERROR " + row.error) << row.call;
        EXPECT_TRUE(lines.first().contains("\r\n callstack:")) << row.call;
        EXPECT_EQ(Prop(item, 5), "none") << row.call;
        EXPECT_EQ(Prop(item, 8), "none") << row.call;
    }
}

TEST_F(Sprite, AutoReplaceMakesTheSceneObjectOfAShownSprite)
{
    // Both sprites get the same bitmap and parent and differ only in visibility. No Step follows,
    // so neither has a scene object until AutoReplace is called.
    ASSERT_EQ(Run("s = OLK.Sprite(0, false) s:SetBitmap(Bitmap(p)) TSetParent(s:GetID(), 65) "
                  "h = OLK.Sprite(0, false) h:SetBitmap(Bitmap(p)) h:SetVisible(false) TSetParent(h:GetID(), 65)"),
              QString());
    C_TItem* shown = ItemOf("s");
    C_TItem* hidden = ItemOf("h");
    ASSERT_EQ(shown->GetSceneObject(), nullptr);
    ASSERT_EQ(Run("s:AutoReplace(1, 2) h:AutoReplace(1, 2)"), QString());
    EXPECT_NE(shown->GetSceneObject(), nullptr);
    EXPECT_EQ(hidden->GetSceneObject(), nullptr);
    EXPECT_EQ(Error("s:AutoReplace()"), "Error number of arguments (given 0 -> expected 2)");
}

TEST_F(Sprite, ASpriteOfAnotherUserChangesNothing)
{
    C_TItem* theirs = Make(kShared + 50, C_TItem::TypeSprite);
    // Gives the item a bitmap list with one entry, so that a write which slipped through would
    // show as a changed id or a longer list.
    C_TProperty* list = theirs->CreateProperty(5, I_TProperty::TLong, 1, false);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->SetLong(0, qint32(m_p), true));
    theirs->TryAcquire(kOther);
    Started(true);
    // If the item were writable, the comparison below would prove nothing about refusal, so the
    // case stops here.
    ASSERT_FALSE(theirs->CanWrite());
    // The literal has to stay equal to kShared + 50; otherwise the setters would work on some
    // other item and this one would look untouched for the wrong reason.
    ASSERT_EQ(Run("s = OLK.Sprite(3355493, true)"), QString());
    // Taken after the wrapper is built, so that only the effects of the setters are compared.
    QStringList before;
    for (quint16 id : Ids(theirs)) before << QString::number(id) + Prop(theirs, id);
    const QList<quint64> flags = theirs->GetFlagWords();
    const char* setters[] = {"SetAlpha(3)",          "SetRender3DIso(true)",      "SetScaleAnnotation(false)",
                             "SetBitmap(Bitmap(q))", "SetMagnetStepY(4)",         "SetBitmapID(5)",
                             "SetHighlightBitmap(Bitmap(q))", "SetCurrentBitmapIndex(1)", "SetLocalOverwriteBitmap(Bitmap(q))"};
    // A refused write is no script error: each call has to return quietly.
    for (const char* setter : setters) ASSERT_EQ(Run(QByteArray("s:") + setter), QString()) << setter;
    EXPECT_EQ(Eval("s:AddBitmap(Bitmap(q))"), "0");
    QStringList after;
    // The magnet steps are local to this client, so SetMagnetStepY may add them even here. They
    // are left out of this list only, which works as long as the item had none before.
    for (quint16 id : Ids(theirs))
        if (id != TPropertyId::PROPERTY_MAGNET_STEPS) after << QString::number(id) + Prop(theirs, id);
    EXPECT_EQ(after, before);
    EXPECT_EQ(theirs->GetFlagWords(), flags);
    EXPECT_EQ(list->GetSize(), 1);
}
}  // namespace SpriteTest
