// The script class "Linkline": a new line's properties and answers, the arrow length and the
// anchor as its scene object takes them, the anchor's object made on demand, and the release
// that deletes an unanchored line this participant may write.
#include "c_tshapesworld.h"

#include "c_titemlinklinesprite.h"
#include "c_tsceneobjectlinkline.h"
#include "s_taskrelease.h"
#include "s_taskremoveitem.h"
#include "tpropertyids.h"

namespace LinkLineTest {
class LinkLine : public C_TShapesWorld
{
protected:
    // Null when the item has no scene object yet or has one of another class; the item itself must
    // not be null.
    static C_TSceneObjectLinkLine* Line(C_TItem* item) { return dynamic_cast<C_TSceneObjectLinkLine*>(item->GetSceneObject()); }
    // Works off what the item manager has put aside, pending items first and pending deletions
    // after them. Tests call it before reading sent messages or checking that a script handle has
    // died.
    void Flush()
    {
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
};

TEST_F(LinkLine, ANewLineHasOnlyItsTypeAndAnswersItsDefaults)
{
    ASSERT_EQ(Run("l = OLK.Linkline(0, false)"), QString());
    C_TItem* item = ItemOf("l");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), C_TItem::TypeLinkline);
    EXPECT_EQ(Prop(item, 4), "L[11]");
    // None of these properties is stored on a new line, so the answers in the table below are
    // defaults and not stored values.
    for (quint16 id : {7, 19, 91, 92, 94, 95}) EXPECT_EQ(Prop(item, id), "none") << id;
    const struct
    {
        const char* call;
        const char* answer;
    } rows[] = {{"GetPenWidth()", "0"},   {"GetStartArrow()", "false"}, {"GetEndArrow()", "false"},
                {"GetArrowLength()", "0"}, {"GetAnchor()", "nil"},      {"GetColor():GetGreen()", "255"}};
    for (const auto& row : rows) EXPECT_EQ(Eval(QByteArray("l:") + row.call), row.answer) << row.call;

    ASSERT_EQ(Run("TSetParent(l:GetID(), 65)"), QString());
    Step();
    ASSERT_NE(Line(item), nullptr);
    auto* sprite = dynamic_cast<C_TItemLinkLineSprite*>(Line(item)->GetSprite());
    ASSERT_NE(sprite, nullptr);
    // With no length stored the sprite draws with 30, although the script's GetArrowLength answers
    // 0.
    EXPECT_EQ(sprite->GetArrowSize(), 30.0f);
    // The scene object already exists, so the new arrow length must reach the living sprite and
    // not only the property. 2.5 has an exact binary form and reads back unchanged.
    ASSERT_EQ(Run("l:SetArrowLength(12) l:SetColor(Color(10, 20, 30, 40)) l:SetPenWidth(2.5) l:SetEndArrow(true)"), QString());
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_LINK_ARROW_SIZE), "L[12]");
    EXPECT_EQ(sprite->GetArrowSize(), 12.0f);
    EXPECT_EQ(Prop(item, 19), "L[10,20,30,40]");
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_PEN_WIDTH), "F[2.5]");
    EXPECT_EQ(Prop(item, TPropertyId::PROPERTY_LINK_END_ARROW), "B[true]");
    EXPECT_EQ(Eval("l:GetArrowLength() .. ' ' .. l:GetPenWidth() .. ' ' .. tostring(l:GetEndArrow())"), "12 2.5 true");
}

TEST_F(LinkLine, TheAnchorIsAnItemIdAndItsObjectComesOnDemand)
{
    const quint32 picture = LocalPicture(QStringLiteral("anchor"), 10, 10);
    ASSERT_EQ(Run("l = OLK.Linkline(0, false) TSetParent(l:GetID(), 65) s = OLK.Sprite(0, false) "
                  "s:SetBitmap(Bitmap(" + QByteArray::number(picture) + ")) TSetParent(s:GetID(), 65)"),
              QString());
    C_TItem* line = ItemOf("l");
    C_TItem* sprite = ItemOf("s");
    Step();
    ASSERT_NE(Line(line), nullptr);
    ASSERT_NE(sprite->GetSceneObject(), nullptr);
    // The item manager takes id 0 for no item, without a warning.
    ASSERT_EQ(Run("l:SetAnchor(nil)"), QString());
    EXPECT_EQ(Prop(line, TPropertyId::PROPERTY_LINK_TARGET), "L[0]");
    EXPECT_EQ(Eval("l:GetAnchor()"), "nil");
    EXPECT_EQ(Line(line)->GetTarget(), nullptr);
    // Empties the log, so the warning looked for below can only come from the GetAnchor call that
    // follows.
    Log();
    // Written straight into the property, because SetAnchor takes an object and no item has this
    // id. kLocal + 99 is 406008702, the number in the expected warning, and fits a signed 32-bit
    // value.
    line->FindProperty(TPropertyId::PROPERTY_LINK_TARGET)->SetLong(0, qint32(kLocal + 99));
    EXPECT_EQ(Eval("l:GetAnchor()"), "nil");
    EXPECT_FALSE(Log().filter("WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=406008702").isEmpty());

    ASSERT_EQ(Run("l:SetAnchor(s)"), QString());
    EXPECT_EQ(Prop(line, TPropertyId::PROPERTY_LINK_TARGET), "L[" + QString::number(sprite->GetID()) + "]");
    EXPECT_EQ(Line(line)->GetTarget(), sprite->GetSceneObject());
    // The anchor is handed out under the general type SynchObject, while GetCppClass still names
    // the real class.
    EXPECT_EQ(Eval("OLK.type(l:GetAnchor()) .. ' ' .. l:GetAnchor():GetCppClass()"), "SynchObject Sprite");
    EXPECT_EQ(Eval("l:GetAnchor():GetID()"), QString::number(sprite->GetID()));

    // An anchor item without script object gets one, with its OnCreate queued.
    C_TItem* bare = Make(kLocal + 100, C_TItem::TypeSprite);
    // Takes the script object away from the item, so GetAnchor has to make one.
    bare->DeleteSynchObject();
    ASSERT_EQ(Run("l2 = OLK.Linkline(0, false) l2:SetAnchor(l) "), QString());
    line->FindProperty(TPropertyId::PROPERTY_LINK_TARGET)->SetLong(0, qint32(kLocal + 100));
    // Drops the events queued so far; the count below then covers only what GetAnchor causes.
    TakeEvents();
    EXPECT_EQ(Eval("l:GetAnchor():GetID()"), QString::number(kLocal + 100));
    EXPECT_NE(bare->GetSynchObject(false), nullptr);
    int creates = 0;
    // The comparison adds 0 or 1 for each event. Exactly one OnCreate for this item is expected,
    // although the object is made by a getter.
    for (const TEvent& event : TakeEvents()) creates += event.m_type == TScriptEvent::OnCreate && event.m_itemId == kLocal + 100;
    EXPECT_EQ(creates, 1);
}

TEST_F(LinkLine, ReleasingAnUnanchoredLineDeletesItWithItsChildrenButCursors)
{
    // Two children of the same script class hang on the line and differ only in that one has the
    // class 'Cursor'. The other has an empty class, hence the trailing blank in its note.
    ASSERT_EQ(Run("function OLK.Linkline.Link:OnDelete() note('line deleted') end "
                  "function OLK.Sprite.Child:OnDelete() note('child deleted', self:GetClass()) end "
                  "l = OLK.Linkline.Link(0, false) a = OLK.Sprite.Child(0, false) c = OLK.Sprite.Child(0, false) "
                  "c:SetClass('Cursor') TSetParent(a:GetID(), l:GetID()) TSetParent(c:GetID(), l:GetID())"),
              QString());
    // The ids are read first, since after the release the script handles can no longer be relied
    // on to give them.
    const quint32 line = ItemOf("l")->GetID();
    const quint32 child = ItemOf("a")->GetID();
    const quint32 cursor = ItemOf("c")->GetID();
    TakeNotes();
    ASSERT_EQ(Run("l:Release()"), QString());
    // The child goes before the line, and the cursor child leaves no note because it is not
    // deleted.
    EXPECT_EQ(TakeNotes(), (QStringList{"child deleted ", "line deleted"}));
    EXPECT_FALSE(m_manager->ItemExists(line));
    EXPECT_FALSE(m_manager->ItemExists(child));
    EXPECT_TRUE(m_manager->ItemExists(cursor));
    // After the pending deletions are carried out, the script's handle is refused with an error
    // instead of reaching a dead object.
    Flush();
    EXPECT_EQ(Error("l:GetID()"), "Invalid object for this method");

    // ReleaseAll deletes nothing; a line seen as a SynchObject deletes itself too.
    ASSERT_EQ(Run("m = OLK.Linkline(0, false) m:ReleaseAll() n = OLK.Linkline(0, false) n:SetAnchor(m)"), QString());
    const quint32 m = ItemOf("m")->GetID();
    EXPECT_TRUE(m_manager->ItemExists(m));
    ASSERT_EQ(Run("n:GetAnchor():Release()"), QString());
    EXPECT_FALSE(m_manager->ItemExists(m));
    Flush();
}

TEST_F(LinkLine, AnAnchoredLineIsReleasedAsAnyObject)
{
    // The anchor is what sets this line apart: with it, Release takes the ordinary path and keeps
    // the item.
    ASSERT_EQ(Run("l = OLK.Linkline.Rec(0, true) s = OLK.Sprite(0, true) l:SetAnchor(s)"), QString());
    C_TItem* line = ItemOf("l");
    Started(true);
    // Clears pending work and then the sent messages, so what remains after the release was caused
    // by it alone.
    Flush();
    TakeSent();
    ASSERT_EQ(Run("function OLK.Linkline.Rec:BeforeRelease() note('BeforeRelease') return false end"), QString());
    TakeNotes();
    ASSERT_EQ(Run("l:Release()"), QString());
    EXPECT_EQ(TakeNotes(), QStringList{"BeforeRelease"});
    // The release message goes out although BeforeRelease returned false, and no remove message
    // joins it.
    EXPECT_EQ(TakeSent(), QList<quint16>{S_TAskRelease::kType});
    EXPECT_TRUE(m_manager->ItemExists(line->GetID()));
}

TEST_F(LinkLine, AnotherUsersUnanchoredLineIsOnlyReleased)
{
    // An item of another user; its id kShared + 40 is the 3355483 the script uses below.
    C_TItem* theirs = Make(kShared + 40, C_TItem::TypeLinkline, kOther);
    Started(true);
    // The precondition of the case: if this participant could write the line, Release would delete
    // it.
    ASSERT_FALSE(theirs->CanWrite());
    ASSERT_EQ(Run("l = OLK.Linkline(3355483, true)"), QString());
    TakeSent();
    ASSERT_EQ(Run("l:Release()"), QString());
    EXPECT_TRUE(m_manager->ItemExists(kShared + 40));
    const QList<quint16> sent = TakeSent();
    EXPECT_FALSE(sent.contains(S_TAskRemoveItem::kType));
    EXPECT_EQ(sent, QList<quint16>{S_TAskRelease::kType});

    // The owner's own unanchored line goes on every machine.
    ASSERT_EQ(Run("mine = OLK.Linkline(0, true)"), QString());
    const quint32 mine = ItemOf("mine")->GetID();
    Flush();
    TakeSent();
    ASSERT_EQ(Run("mine:Release()"), QString());
    EXPECT_FALSE(m_manager->ItemExists(mine));
    // Deleting replaces releasing: the remove message is the only one sent, with no release before
    // or after it.
    EXPECT_EQ(TakeSent(), QList<quint16>{S_TAskRemoveItem::kType});
}
}  // namespace LinkLineTest
