// Item events reach the item's script object by its script class: which method is called,
// with which arguments, what the answer means, and that nothing is touched after a handler
// deleted its own item.
#include "c_teventtestworld.h"

#include "c_olkspritehybrid.h"
#include "c_olksynchobjecthybrid.h"
#include "slb.h"

namespace EventDispatchTest {
// Sends item events through the event manager and checks which script method runs on the item's
// object, with which arguments, and what DispatchEvent answers. The cases define Lua methods that
// write a line with note, make items with a type and class, dispatch an event and compare the
// notes and the answer. Reading the notes or the log also empties them, so a case reads them once
// beforehand to drop what its set-up wrote. Two native functions let a handler delete its item or
// look at its scene object in the middle of a delivery.
constexpr quint32 kSprite = 3355443;
// The scripts below write these ids, and the one after, as plain digits (T_Item_3355443, 3355444,
// 3355445), so a change here must be made there too.
constexpr quint32 kOther = 3355444;

// [item id] -> []: the item manager removes the item, as TDeleteItem does.
int DeleteItem(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    auto* items = main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
    // The removal happens at once, while the calling handler is still running, which is what the
    // deletion case depends on. Without a main object or an item manager of this type the call
    // does nothing.
    if (items) items->RemoveItem(quint32(lua_tointeger(L, 1)));
    return 0;
}
// [item id] -> [whether the item has a scene object]
int HasSceneObject(lua_State* L)
{
    C_TMain* main = C_TMain::Get();
    auto* items = main ? dynamic_cast<C_TItemManager*>(main->GetItemManager()) : nullptr;
    C_TItem* item = items ? items->GetTableItem(quint32(lua_tointeger(L, 1))) : nullptr;
    // An unknown item answers false just like an item without a scene object, so a false alone
    // does not tell the two apart.
    lua_pushboolean(L, item && item->GetSceneObject());
    return 1;
}

class EventDispatch : public C_TEventTestWorld
{
protected:
    void SetUp() override
    {
        // The "::" in the name becomes a table level: scripts call this as OLK.Test.DeleteItem.
        OLK::setFunction("Test::DeleteItem", &DeleteItem);
        OLK::setFunction("Test::HasSceneObject", &HasSceneObject);
        C_TEventTestWorld::SetUp();
    }
    // The handler has finished when this returns, so notes can be read right after it without an
    // Update.
    bool Dispatch(const TEvent& event) { return Events()->DispatchEvent(event); }
};

TEST_F(EventDispatch, AMethodIsCalledOnlyWhenTheClassDefinesItAndItsAnswerIsTheResult)
{
    // The button picks the way the method ends: 1 returns 0, 2 returns nothing, 3 raises, and
    // others return an empty text. The note comes first, so the raising call is recorded too.
    ASSERT_EQ(Run("local Card = OLK.Sprite.Card\n"
                  "function Card:OnClick(b, x, y) note('OnClick', self:GetID(), b, x, y)\n"
                  "  if b == 1 then return 0 elseif b == 2 then return elseif b == 3 then error('boom') end\n"
                  "  return ''\n"
                  "end"),
              QString());
    ScriptItem(kSprite, 1, QStringLiteral("Card"));
    TakeNotes();
    Log();

    // Card has no MousePress method, so the event is not handled.
    EXPECT_FALSE(Dispatch(ItemEvent(TScriptEvent::MousePress, kSprite)));
    EXPECT_EQ(TakeNotes(), QStringList());
    EXPECT_EQ(Log(), QStringList()) << "the gate logs nothing for a missing method";

    // Lua treats only nil and false as false, so the returned 0 and empty text both count as
    // handled. Returning nothing gives false. A method that raises counts as handled, with its
    // error in the log.
    const struct
    {
        int button;
        bool result;
    } rows[] = {{1, true}, {2, false}, {3, true}, {4, true}};
    for (const auto& row : rows) {
        TEvent click = ItemEvent(TScriptEvent::OnClick, kSprite);
        click.m_value = row.button;
        click.m_x = 4;
        click.m_y = 3;
        EXPECT_EQ(Dispatch(click), row.result) << row.button;
        EXPECT_EQ(TakeNotes(), QStringList{QStringLiteral("OnClick %1 %2 4 3").arg(kSprite).arg(row.button)});
    }
    EXPECT_TRUE(Log().join('\n').contains("boom")) << "the raising method is logged by the kit";

    // Code 0 calls nothing and counts as not handled.
    EXPECT_FALSE(Dispatch(ItemEvent(0, kSprite)));
    EXPECT_EQ(TakeNotes(), QStringList());
}

TEST_F(EventDispatch, EveryClassMakesTheSameCallsOnItsOwnObject)
{
    // Type numbers of the eight classes and of one outside them.
    const struct
    {
        quint8 type;
        const char* cppClass;
    } classes[] = {{0, "SynchObject"}, {1, "Sprite"},    {11, "Spline"}, {13, "Linkline"},
                   {12, "Stabiline"},  {9, "Text"},      {10, "Layer"},  {5, "SpriteStream"}};
    // Each class gets its own pair of methods, and OLK.type(self) puts the class of the receiving
    // object into the note, so an object made from the wrong class would show.
    QByteArray script;
    for (const auto& c : classes)
        script += QByteArray("function OLK.") + c.cppClass +
                  ":MouseMove(x, y) note(OLK.type(self), self:GetID(), x, y) return true end\n" +
                  "function OLK." + c.cppClass + ":OnLock(user) note('OnLock', self:GetID(), user) return true end\n";
    ASSERT_EQ(Run(script), QString());
    quint32 id = kSprite;
    for (const auto& c : classes) {
        ScriptItem(id, c.type, QString());
        TEvent move = ItemEvent(TScriptEvent::MouseMove, id);
        move.m_x = 0.5;
        move.m_y = -2;
        EXPECT_TRUE(Dispatch(move)) << c.cppClass;
        TEvent lock = ItemEvent(TScriptEvent::OnLock, id);
        // User ids reach scripts as lower-case hex text, so 255 arrives as "ff". The second class,
        // for example, notes "Sprite 3355444 0.5 -2" and "OnLock 3355444 ff".
        lock.m_userId = 255;
        EXPECT_TRUE(Dispatch(lock)) << c.cppClass;
        EXPECT_EQ(TakeNotes(), (QStringList{QStringLiteral("%1 %2 0.5 -2").arg(c.cppClass).arg(id),
                                            QStringLiteral("OnLock %1 ff").arg(id)}));
        // A fresh id per class keeps the items apart; after eight classes it stands at 3355451,
        // unused, for the audio item below.
        ++id;
    }
    // An "Audio" item has no script class of its own: no object, no call, false.
    Make(id, 2);
    // Emptied here so that the single creation line found below comes from the dispatch, which
    // tries to make the object before giving up.
    Log();
    EXPECT_FALSE(Dispatch(ItemEvent(TScriptEvent::MouseMove, id)));
    EXPECT_EQ(TakeNotes(), QStringList());
    EXPECT_EQ(Log().filter("SYSTEM > OLKSys.New > T_Item_" + QString::number(id) + " = OLK.Audio(").size(), 1);
}

TEST_F(EventDispatch, ArgumentsFollowTheTableAtSinglePrecision)
{
    // Numbers are written with 17 digits so that rounding to single precision becomes visible. The
    // count from select includes nil arguments, which the length of a table could miss.
    ASSERT_EQ(Run("local function f(v) return type(v) == 'number' and string.format('%.17g', v) or tostring(v) end\n"
                  "local function all(name) return function(self, ...) local t = {name}\n"
                  "  for i = 1, select('#', ...) do t[#t + 1] = f((select(i, ...))) end\n"
                  "  note(table.concat(t, ' ')) return true end end\n"
                  "for _, m in ipairs({'ClickSomewhere', 'OnDrop', 'OnFileDrop', 'GesturePan', 'GesturePinch',\n"
                  "                    'GestureSwipe', 'OnAcquire', 'OnAcquireRefused'}) do OLK.Sprite[m] = all(m) end"),
              QString());
    ScriptItem(kSprite, 1, QString());
    TakeNotes();
    // Every field is filled, whatever the code, so a note also shows which fields a method does
    // not get. As floats, 0.1 widens to 0.10000000149011612, and 16777217, which is 2^24 + 1,
    // becomes 16777216.
    auto event = [](int code) {
        TEvent e = ItemEvent(code, kSprite);
        e.m_x = 0.1;
        e.m_y = 16777217;
        e.m_value = 7;
        e.m_value2 = -2;
        e.m_flag = true;
        e.m_text = QStringLiteral("é.txt");
        e.m_userId = 255;
        return e;
    };
    // A null note means the method must not be called: a pan needs exactly three values, a pinch
    // two and a swipe one. The dispatch still answers true for a wrong count. The acquire rows get
    // tag 0 because nothing was requested with a tag.
    const struct
    {
        int code;
        QList<float> values;
        bool result;
        const char* note;
    } rows[] = {
        {TScriptEvent::ClickSomewhere, {}, true, "ClickSomewhere 7 true"},
        {TScriptEvent::OnDrop, {}, true, "OnDrop 7"},
        {TScriptEvent::OnFileDrop, {}, true, "OnFileDrop é.txt 7 -2"},
        {TScriptEvent::GesturePan, {1, 2, 3}, true, "GesturePan 0.10000000149011612 16777216 1 2 3"},
        {TScriptEvent::GesturePan, {1, 2}, true, nullptr},
        {TScriptEvent::GesturePinch, {1.5f, 30}, true, "GesturePinch 0.10000000149011612 16777216 1.5 30"},
        {TScriptEvent::GesturePinch, {1, 2, 3}, true, nullptr},
        {TScriptEvent::GestureSwipe, {90}, true, "GestureSwipe 0.10000000149011612 16777216 90 7 -2"},
        {TScriptEvent::GestureSwipe, {}, true, nullptr},
        {TScriptEvent::OnAcquire, {}, true, "OnAcquire 0 ff"},
        {TScriptEvent::OnAcquireRefused, {}, true, "OnAcquireRefused 0"},
    };
    for (const auto& row : rows) {
        TEvent e = event(row.code);
        e.m_values = row.values;
        EXPECT_EQ(Dispatch(e), row.result) << row.code;
        EXPECT_EQ(TakeNotes(), row.note ? QStringList{QString::fromUtf8(row.note)} : QStringList()) << row.code;
    }
}

TEST_F(EventDispatch, TheAcquireTagIsSpentByTheFirstAnswerAndFoundUpTheMemberOfChain)
{
    ASSERT_EQ(Run("function OLK.SynchObject:OnAcquire(tag, owner) note('OnAcquire', self:GetID(), tag, owner) end\n"
                  "function OLK.SynchObject:OnAcquireRefused(tag) note('OnAcquireRefused', self:GetID(), tag) end"),
              QString());
    C_TItem* owner = ScriptItem(kSprite, 0, QString());
    C_TItem* member = ScriptItem(kOther, 0, QString());
    // The member has no tag of its own, so the 7 its methods get below can only come from the
    // owner.
    ASSERT_TRUE(member->SetMemberOf(owner));
    auto* ownerObject = dynamic_cast<C_OLKSynchObjectHybrid*>(owner->GetSynchObject(false));
    ASSERT_NE(ownerObject, nullptr);
    ASSERT_EQ(Run("T_Item_3355443:Acquire(7)"), QString());
    // Delivered now, and its notes dropped, so that the events below are the only ones counted.
    Events()->Update();  // what the shared item's request posted, if anything
    TakeNotes();

    TEvent acquired = ItemEvent(TScriptEvent::OnAcquire, kOther);
    acquired.m_userId = 10;
    Dispatch(acquired);
    // The member's first answer did not use up the owner's tag, so the refusal still gets 7. User
    // 10 shows as "a" in the notes.
    Dispatch(ItemEvent(TScriptEvent::OnAcquireRefused, kOther));
    EXPECT_EQ(TakeNotes(), (QStringList{"OnAcquire 3355444 7 a", "OnAcquireRefused 3355444 7"}));
    EXPECT_EQ(ownerObject->GetOwnAcquireTag(), 7) << "the owner keeps its tag";

    // The same event now goes to the owner itself: the first delivery passes 7 and clears it, and
    // the second finds 0.
    acquired.m_itemId = kSprite;
    Dispatch(acquired);
    Dispatch(acquired);
    EXPECT_EQ(TakeNotes(), (QStringList{"OnAcquire 3355443 7 a", "OnAcquire 3355443 0 a"}));
}

TEST_F(EventDispatch, AHandlerThatDeletesItsOwnItemEndsTheDelivery)
{
    // OnClick reads its id, deletes the item and still returns true, and that answer must come
    // through although the item is gone. The layer's method deletes only 3355445, so the two
    // layers differ in nothing but the deletion.
    ASSERT_EQ(Run("function OLK.Sprite:OnClick() note('OnClick') OLK.Test.DeleteItem(self:GetID()) return true end\n"
                  "function OLK.Layer:OnCreate()\n"
                  "  note('OnCreate', OLK.Test.HasSceneObject(self:GetID()), select('#', TGetSceneBBox(self:GetID())))\n"
                  "  if self:GetID() == 3355445 then OLK.Test.DeleteItem(self:GetID()) end return true end"),
              QString());
    ScriptItem(kSprite, 1, QString());
    EXPECT_TRUE(Dispatch(ItemEvent(TScriptEvent::OnClick, kSprite)));
    EXPECT_FALSE(m_manager->ItemExists(kSprite));
    EXPECT_EQ(TakeNotes(), QStringList{"OnClick"});

    // OnCreate runs before the scene object is made, and an item it deleted gets none.
    for (quint32 id : {kOther, kOther + 1}) {
        C_TItem* layer = Make(id, 10);
        layer->SetParentID(C_TItem::ItemSceneFirst + 15);
        Floats(layer, 1, {10, 20, 0, 0});
    }
    // The script objects are made before the events, so OnCreate has an object to run on.
    ASSERT_EQ(Run("OLK.Layer(3355444, true); OLK.Layer(3355445, true)"), QString());
    Events()->DispatchEvent(ItemEvent(TScriptEvent::OnCreate, kOther));
    Events()->DispatchEvent(ItemEvent(TScriptEvent::OnCreate, kOther + 1));
    // Both layers note the same line: no scene object yet, and a bounding box call that returns no
    // values at all.
    EXPECT_EQ(TakeNotes(), (QStringList{"OnCreate false 0", "OnCreate false 0"}));
    // The layer that was kept must have a scene object after the dispatch, and its bounding box
    // then has four values. The existence check stops the case before the item is used.
    ASSERT_TRUE(m_manager->ItemExists(kOther));
    EXPECT_NE(m_manager->GetTableItem(kOther)->GetSceneObject(), nullptr);
    EXPECT_EQ(Eval("select('#', TGetSceneBBox(3355444))"), "4") << "shown once OnCreate has run";
    EXPECT_FALSE(m_manager->ItemExists(kOther + 1));
}

TEST_F(EventDispatch, BeforeReleaseAnswersHoldTheReleaseBack)
{
    // True holds the release back, and so does an error, since a raising method counts as handled.
    // False lets it go on, as does a class without the method, which "Plain" stands for.
    ASSERT_EQ(Run("function OLK.Sprite.Yes:BeforeRelease() return true end\n"
                  "function OLK.Sprite.Boom:BeforeRelease() error('held') end\n"
                  "function OLK.Sprite.No:BeforeRelease() return false end"),
              QString());
    const struct
    {
        const char* className;
        bool held;
    } rows[] = {{"Yes", true}, {"Boom", true}, {"No", false}, {"Plain", false}};
    quint32 id = kSprite;
    for (const auto& row : rows) {
        ScriptItem(id, 1, QString::fromLatin1(row.className));
        EXPECT_EQ(Dispatch(ItemEvent(TScriptEvent::BeforeRelease, id)), row.held) << row.className;
        ++id;
    }
}
}  // namespace EventDispatchTest
