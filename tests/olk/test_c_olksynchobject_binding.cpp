// The script class "SynchObject": its methods in order, call errors and conversions, field
// access, values that outlive their object, the hooks and argument lists of the calls into
// scripts, the generated constructor lines of sprites and files, objects presented under
// other classes, and a seeded run of calls with bad arguments.
#include "c_tsynchobjectworld.h"
#include "c_tsynchobjectnames.h"

#include "c_olkscriptobjecthybrid.h"
#include "c_olkspritehybrid.h"
#include "c_olksynchobjecthybrid.h"
#include "c_tscriptharness.h"
#include "slb.h"

#include <QRandomGenerator>

// A script class of the tests' own, derived from the script object as every hybrid is.
class C_TTestShapeHybrid : public C_OLKScriptObjectHybrid<C_TTestShapeHybrid>
{
public:
    // Takes the id and the global flag that the script constructor passes and hands them on, so
    // that an object of this class binds to an item as the kit's own classes do.
    C_TTestShapeHybrid(quint32 id, bool global) : C_OLKScriptObjectHybrid(id, global) {}
    // The value matters only as a mark: a script that reads 77 has reached an object of this very
    // class.
    int Own() { return 77; }
    // Has to run before a script names OLK.TestShape; the test that uses the class calls it first.
    static void RegisterScriptClass()
    {
        OLK::Class<C_TTestShapeHybrid, OLK::Instance::NoCopyNoDestroy> c("TestShape");
        // GetID is bound to the member of the common base, Own to one that exists only here. The
        // pair lets a test tell a call that any synch object can answer from one that needs the
        // real class.
        c.constructor<quint32, bool>().set("GetID", &C_OLKSynchObject::GetID).set("Own", &C_TTestShapeHybrid::Own);
        c.hybrid();
    }
};
OLK_TYPE_NAME(C_TTestShapeHybrid, "class C_TTestShapeHybrid")

namespace SynchObjectBindingTest {
constexpr quint32 kShared = 3355443;
constexpr quint32 kLocal = 406008603;

// The 115 names, in binding order.
const QStringList& kMethods = SynchObjectNames::kMethods;

class SynchObjectBinding : public C_TSynchObjectWorld
{
protected:
    // The error text of a chunk after its position prefix.
    QString Error(const QByteArray& code)
    {
        // Lua puts the chunk name and line before the message, so the text is cut after the first
        // ": ". A chunk that succeeds gives an empty text, which has no such mark and comes back
        // as it is; comparing with an empty string thus means "no error".
        const QString error = Run(code);
        const int at = error.indexOf(QStringLiteral(": "));
        return at < 0 ? error : error.mid(at + 2);
    }
    // Sends an event that carries only its code and item, past the queue, and returns the script
    // method's answer as DispatchEvent reports it.
    bool Dispatch(int code, quint32 item)
    {
        TEvent event(code);
        event.m_itemId = item;
        return Events()->DispatchEvent(event);
    }
};

// Both lists are sorted before they are compared, so this checks the set of names and not their
// order. A method added to or dropped from the binding has to be entered in kMethods, and the
// count changed with it.
TEST_F(SynchObjectBinding, TheClassHoldsExactlyItsMethods)
{
    EXPECT_EQ(kMethods.size(), 115);
    OLK::ClassInfo* classInfo = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_OLKSynchObjectHybrid>());
    ASSERT_NE(classInfo, nullptr);
    EXPECT_EQ(QString::fromUtf8(classInfo->getName().c_str()), "SynchObject");
    QStringList names;
    for (const auto& [name, member] : classInfo->entries()) names << QString::fromUtf8(name.c_str());
    QStringList expected = kMethods;
    expected.sort();
    names.sort();
    EXPECT_EQ(names, expected);
    for (const char* absent : {"StartDrag", "FitInsideScreen", "SetFlag", "GetFlag", "ToLine", "ToSpriteStream", "GetSynchLong"})
        EXPECT_FALSE(names.contains(absent)) << absent;
    for (const char* view : {"SynchObjectMapObject", "SynchObjectMapSprite", "SynchObjectMapSpriteStream",
                             "SynchObjectMapSpline", "SynchObjectMapText", "SynchObjectMapLong", "SynchObjectMapBool",
                             "SynchObjectMapFloat", "SynchObjectMapString"})
        EXPECT_EQ(Eval(QByteArray("OLK.type(OLK.") + view + ")"), view);
}

TEST_F(SynchObjectBinding, CallErrorsAndConversions)
{
    Make(kShared, 0, kMe);
    ASSERT_EQ(Run("o = OLK.SynchObject(3355443, true)"), QString());
    // The receiver before the colon is not counted: o:GetX(1) is reported as one given and none
    // expected.
    EXPECT_EQ(Error("o:GetX(1)"), "Error number of arguments (given 1 -> expected 0)");
    EXPECT_EQ(Error("o:SetPos(1, 2)"), "Error number of arguments (given 2 -> expected 3)");
    // The receiver is checked before the number of arguments, so the call with nothing at all
    // reports a bad object and not a wrong count.
    for (const char* call : {"OLK.SynchObject.GetX(nil)", "OLK.SynchObject.GetX(5)", "OLK.SynchObject.GetX()"})
        EXPECT_EQ(Error(call), "Invalid object for this method") << call;
    EXPECT_EQ(Error("OLK.SynchObject(5)"), "Error number of arguments (given 1 -> expected 2)");

    // Text that reads as a number is converted, and other text becomes 0 without an error. X is
    // first moved away from 0, so the final 0 is a value that was really written.
    ASSERT_EQ(Run("o:SetPos(0, 0, 0) o:SetX('12.5')"), QString());
    EXPECT_EQ(Eval("o:GetX()"), "12.5");
    ASSERT_EQ(Run("o:SetX('abc')"), QString());
    EXPECT_EQ(Eval("o:GetX()"), "0");
    // The zone is kept in one byte: 257 wraps to 1, 258.7 loses its fraction and wraps to 2, and
    // -1 becomes 255.
    const struct
    {
        const char* value;
        const char* zone;
    } zones[] = {{"257", "1"}, {"258.7", "2"}, {"-1", "255"}};
    for (const auto& row : zones) {
        ASSERT_EQ(Run(QByteArray("o:SetZone(") + row.value + ")"), QString());
        EXPECT_EQ(Eval("o:GetZone()"), row.zone) << row.value;
    }
    // Fractions are cut towards zero, which only the negative value can show: -2.9 gives -2, where
    // rounding down would give -3.
    ASSERT_EQ(Run("o:SetDock(2.9)"), QString());
    EXPECT_EQ(Eval("o:GetDock()"), "2");
    ASSERT_EQ(Run("o:SetDock(-2.9)"), QString());
    EXPECT_EQ(Eval("o:GetDock()"), "-2");

    // Assigning a field goes through the setter of that name, and reading one through the getter,
    // where the first letter may also be small.
    ASSERT_EQ(Run("o.Zone = 2"), QString());
    EXPECT_EQ(Eval("o:GetZone()"), "2");
    EXPECT_EQ(Eval("o.zone"), "2");
    EXPECT_EQ(Eval("o:GetMemberOf()"), "nil");
    EXPECT_EQ(Eval("o:GetID()"), "3355443");
}

TEST_F(SynchObjectBinding, CopiesAndCollectedValuesDeleteNothing)
{
    Make(kLocal, 0);
    // The copy is a value without an object behind it. Its methods refuse with an error, so a
    // script cannot reach the item through it, and collecting it cannot delete the original.
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false) c = OLK.copy(o)"), QString());
    for (const char* call : {"c:GetID()", "c:GetX()", "c:SetX(1)", "c:GetMemberLongs()"})
        EXPECT_EQ(Error(call), "Invalid object for this method") << call;
    // A hundred values for the same item become garbage, and two collections give their finalisers
    // time to run. The object named o must still answer afterwards.
    ASSERT_EQ(Run("for i = 1, 100 do local v = OLK.SynchObject(406008603, false) end collectgarbage() collectgarbage()"),
              QString());
    EXPECT_EQ(Eval("o:GetID()"), "406008603");
    // Each call returns a new box; the loop is long enough for the collector to work in between,
    // and it must end without an error.
    ASSERT_EQ(Run("for i = 1, 100000 do local r = o:GetBBox() end collectgarbage()"), QString());
}

TEST_F(SynchObjectBinding, TheAnswerOfAScriptMethodIsItsFirstResult)
{
    Make(kLocal, 0, 0, QStringLiteral("Counter"));
    Step();
    // The first result is judged as Lua judges it: 0 and the empty text are true, while nil and no
    // result are false. Further results are ignored, so "false, true" is false. A method that
    // raises counts as having answered true.
    const struct
    {
        const char* body;
        bool answer;
    } rows[] = {{"return 0", true}, {"return ''", true}, {"return", false}, {"return nil", false},
                {"return false, true", false}, {"return true, false", true}, {"error('bad')", true}};
    for (const auto& row : rows) {
        ASSERT_EQ(Run(QByteArray("function Counter:OnUpdate() ") + row.body + " end"), QString());
        // The method cache keeps what it found first: a fresh object for every row.
        Make(kLocal + 1, 0, 0, QStringLiteral("Counter"));
        Log();
        EXPECT_EQ(Dispatch(TScriptEvent::OnUpdate, kLocal + 1), row.answer) << row.body;
        if (QByteArray(row.body).startsWith("error")) {
            EXPECT_FALSE(Log().filter("OLK Exception: ").isEmpty());
        }
        // The item is fully removed in each round, because the next one makes its object under the
        // same id.
        ASSERT_TRUE(m_manager->RemoveItem(kLocal + 1));
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
    // A method that deletes its own item answers its own result.
    ASSERT_EQ(Run("function Counter:OnUpdate() TDeleteItem(self:GetID()) return 1 end"), QString());
    Make(kLocal + 2, 0, 0, QStringLiteral("Counter"));
    EXPECT_TRUE(Dispatch(TScriptEvent::OnUpdate, kLocal + 2));
    EXPECT_FALSE(m_manager->ItemExists(kLocal + 2));
    m_manager->ProcessPendingItems();
    m_manager->DeletePendingItems();
}

TEST_F(SynchObjectBinding, AMethodFoundMissingStaysMissingForThatObject)
{
    C_TItem* first = Make(kLocal, 0, 0, QStringLiteral("Counter"));
    auto* object = dynamic_cast<C_OLKSynchObjectHybrid*>(first->GetSynchObject(true));
    ASSERT_NE(object, nullptr);
    // Two rounds, since the missing method is remembered but still reported with its call stack
    // every time it is called directly.
    for (int call = 0; call < 2; ++call) {
        Log();
        EXPECT_FALSE(object->CallScriptEvent("Foo"));
        const QStringList log = Log().filter("Invalid method Foo");
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log.first().contains("callstack:")) << log.first().toStdString();
    }
    // Defining the method afterwards does not help this object, which has already noted it as
    // missing. An object made later finds it. The gate, in contrast, looks each time and keeps
    // nothing.
    ASSERT_EQ(Run("function Counter:Foo() note('Foo') return true end"), QString());
    EXPECT_FALSE(object->CallScriptEvent("Foo"));
    auto* later = dynamic_cast<C_OLKSynchObjectHybrid*>(Make(kLocal + 1, 0, 0, QStringLiteral("Counter"))->GetSynchObject(true));
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->CallScriptEvent("Foo"));
    // Redefined after its first call: the object keeps what it found.
    ASSERT_EQ(Run("function Counter:Foo() note('Foo2') return false end"), QString());
    EXPECT_TRUE(later->CallScriptEvent("Foo"));
    EXPECT_EQ(TakeNotes(), (QStringList{"Foo", "Foo"}));

    // Through the gate, a missing method logs nothing.
    Make(kLocal + 2, 0, 0, QStringLiteral("Quiet"));
    Log();
    EXPECT_FALSE(Dispatch(TScriptEvent::OnUpdate, kLocal + 2));
    EXPECT_EQ(Log().filter("Invalid method"), QStringList());
    EXPECT_FALSE(HybridHasMethod(nullptr, QStringLiteral("x")));
}

TEST_F(SynchObjectBinding, EachArgumentListReachesTheScript)
{
    Make(kLocal, 0, 0, QStringLiteral("Counter"));
    Step();
    TakeNotes();
    // The event's general fields are turned into the arguments of each method. For a drop these
    // are the text, the value and a field that is left unset here, hence "a.txt 12 0".
    TEvent drop(TScriptEvent::OnFileDrop);
    drop.m_itemId = kLocal;
    drop.m_text = QStringLiteral("a.txt");
    drop.m_value = 12;
    Events()->DispatchEvent(drop);
    TEvent somewhere(TScriptEvent::ClickSomewhere);
    somewhere.m_itemId = kLocal;
    somewhere.m_value = 1;
    somewhere.m_flag = true;
    Events()->DispatchEvent(somewhere);
    TEvent pan(TScriptEvent::GesturePan);
    pan.m_itemId = kLocal;
    pan.m_x = 1;
    pan.m_y = 2;
    // A pan takes its position and three further values, five arguments in all. With only two in
    // the list the script is not called, so the notes hold one GesturePan, and the event still
    // answers true.
    pan.m_values = {3, 4, 5};
    Events()->DispatchEvent(pan);
    pan.m_values = {3, 4};
    EXPECT_TRUE(Events()->DispatchEvent(pan));
    TEvent move(TScriptEvent::MouseMove);
    move.m_itemId = kLocal;
    // The position passes through single precision on its way, so 0.1 arrives as 0.10000000149012
    // and not as the double that was set.
    move.m_x = 0.1;
    move.m_y = 0;
    Events()->DispatchEvent(move);
    TEvent lock(TScriptEvent::OnLock);
    lock.m_itemId = kLocal;
    // User ids reach scripts as lower-case hexadecimal text, so 0xABCDEF is noted as "abcdef".
    lock.m_userId = 0xABCDEF;
    Events()->DispatchEvent(lock);
    EXPECT_EQ(TakeNotes(), (QStringList{"OnFileDrop 406008603 a.txt 12 0", "ClickSomewhere 406008603 1 true",
                                        "GesturePan 406008603 1 2 3 4 5", "MouseMove 406008603 0.10000000149012 0",
                                        "OnLock 406008603 abcdef"}));
}

TEST_F(SynchObjectBinding, OnMigrateReceivesTheObjectAsASynchObject)
{
    // The method is defined on the sprite's subclass and is found there, although the value passed
    // as self is presented as a SynchObject. A script may therefore not count on sprite methods
    // being offered on self in OnMigrate.
    ASSERT_EQ(Run("function OLK.Sprite.Card:OnMigrate(v) note('OnMigrate', OLK.type(self), self:GetID(), v) return false end"),
              QString());
    C_OLKSynchObject* sprite = Make(kLocal, 1, 0, QStringLiteral("Card"))->GetSynchObject(true);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FALSE(sprite->CallOnMigrate(QStringLiteral("5.2")));
    C_OLKSynchObject* counter = Make(kLocal + 1, 0, 0, QStringLiteral("Counter"))->GetSynchObject(true);
    ASSERT_EQ(Run("ANSWERS.OnMigrate = true"), QString());
    EXPECT_TRUE(counter->CallOnMigrate(QStringLiteral("5.2")));
    EXPECT_EQ(TakeNotes(), (QStringList{"OnMigrate SynchObject 406008603 5.2", "OnMigrate 406008604 5.2"}));
}

TEST_F(SynchObjectBinding, ASpritesSecondLineMakesItsBitmap)
{
    // A second line that fails: the script's own Bitmap raises.
    ASSERT_EQ(Run("Bitmap = function() error('no bitmap') end"), QString());
    TakeEvents();
    C_TItem* card = Make(kShared, 0);
    card->SetType(1);
    card->SetClass(QStringLiteral("Card"));
    C_TProperty* resource = card->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
    ASSERT_TRUE(resource->SetLong(0, 42, true));
    // The lines are generated when the object is made, from the type, class and resource the item
    // has at that moment. The item was made plain, so an object from that time is dropped and the
    // next request builds the line from the new state.
    card->DeleteSynchObject();
    TakeEvents();
    Log();
    C_OLKSynchObject* object = card->GetSynchObject(true);
    const QStringList log = Log().filter("OLKSys.New");
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().startsWith("ERROR <SCRIPT> SYSTEM > OLKSys.New > T_Item_3355443 = OLK.Sprite.Card(3355443,true)\n"
                                       "T_Item_3355443Res = Bitmap(42)\n > "))
        << log.first().toStdString();
    // One failing line is enough to withhold OnCreate, even though the object itself was made.
    for (const TEvent& event : TakeEvents()) EXPECT_NE(event.m_type, TScriptEvent::OnCreate);
    // The first line's object stays the item's.
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<C_OLKSpriteHybrid*>(object), nullptr);
    EXPECT_EQ(Eval("T_Item_3355443:GetID()"), "3355443");
    // The item keeps the object from the first line, so asking again does not run the lines a
    // second time or repeat the error.
    Log();
    EXPECT_EQ(card->GetSynchObject(true), object);
    EXPECT_EQ(Log().filter("OLKSys.New"), QStringList());

    // The class "Bitmap" again, with a picture to name.
    ASSERT_EQ(Run("Bitmap = nil"), QString());
    const quint32 picture = LocalPicture(QStringLiteral("second_line"), 4, 4);
    C_TItem* second = Make(kShared + 1, 0);
    second->SetType(1);
    C_TProperty* value = second->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
    // The property holds signed 32-bit values, so the resource id is cast on its way in. The
    // script side reads it back as the same number, which the comparison of T_Item_3355444Res
    // confirms.
    ASSERT_TRUE(value->SetLong(0, qint32(picture), true));
    second->DeleteSynchObject();
    TakeEvents();
    Log();
    ASSERT_NE(second->GetSynchObject(true), nullptr);
    EXPECT_EQ(Log().filter("OLKSys.New"), QStringList());
    EXPECT_EQ(Eval("T_Item_3355444Res:GetID()"), QString::number(picture));
    int creates = 0;
    for (const TEvent& event : TakeEvents()) creates += event.m_type == TScriptEvent::OnCreate;
    EXPECT_EQ(creates, 1);

    // Resource 0: no second line.
    C_TItem* third = Make(kShared + 2, 0);
    third->SetType(1);
    // The property is made but no value is written, so the resource stays 0 and nothing is there
    // to make a bitmap from.
    third->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TLong, 1, false);
    third->DeleteSynchObject();
    ASSERT_NE(third->GetSynchObject(true), nullptr);
    EXPECT_EQ(Eval("T_Item_3355445Res"), "nil");

    // A resource list of another type: no second line either.
    C_TItem* fourth = Make(kShared + 4, 0);
    fourth->SetType(1);
    // Only a list of longs is read as resources. The text "42" is not converted, although it looks
    // like a number.
    C_TProperty* text = fourth->CreateProperty(I_TProperty::PROPERTY_RESSOURCE_VALUE, I_TProperty::TString, 1, false);
    ASSERT_TRUE(text->SetString(0, "42", true));
    fourth->DeleteSynchObject();
    ASSERT_NE(fourth->GetSynchObject(true), nullptr);
    EXPECT_EQ(Eval("T_Item_3355447Res"), "nil");

    // A file has no script class: its line fails, and no object is kept.
    Log();
    C_TItem* file = Make(kShared + 3, 6);
    // Clears what the item's arrival may have left, and the log is emptied after it, so the one
    // line counted below belongs to the request that follows.
    file->DeleteSynchObject();
    Log();
    EXPECT_EQ(file->GetSynchObject(true), nullptr);
    const QStringList fileLog = Log().filter("OLKSys.New");
    ASSERT_EQ(fileLog.size(), 1);
    EXPECT_TRUE(fileLog.first().startsWith("ERROR <SCRIPT> SYSTEM > OLKSys.New > T_Item_3355446 = OLK.File(3355446,true)\n > "));
}

TEST_F(SynchObjectBinding, AValueKeepsTheClassItsObjectReallyIs)
{
    // A plain object presented as a sprite.
    Make(kLocal, 1);
    ASSERT_EQ(Run("p = OLK.SynchObject(406008603, false)"), QString());
    EXPECT_EQ(Eval("p:GetCppClass()"), "Sprite");
    // ToSprite changes the class under which the value is presented and not the object behind it:
    // the same item id answers.
    EXPECT_EQ(Eval("OLK.type(p:ToSprite())"), "Sprite");
    EXPECT_EQ(Eval("p:ToSprite():GetID()"), "406008603");
    // An operation of the script object itself reaches it whatever class presents it.
    EXPECT_EQ(Error("p:ToSprite():StartDrag(1, 2, 0)"), QString());

    // An event for a sprite item whose object is a plain subclass reaches that subclass.
    ASSERT_EQ(Run("function OLK.SynchObject.Plain:OnClick(b, x, y) note('plain click', b) return true end "
                  "q = OLK.SynchObject.Plain(406008603, false)"),
              QString());
    TEvent click(TScriptEvent::OnClick);
    click.m_itemId = kLocal;
    click.m_value = 1;
    EXPECT_TRUE(Events()->DispatchEvent(click));
    EXPECT_EQ(TakeNotes(), QStringList{"plain click 1"});

    // A class of the tests' own, read through a member view.
    C_TTestShapeHybrid::RegisterScriptClass();
    Make(kLocal + 1, 0);
    Make(kLocal + 2, 0);
    ASSERT_EQ(Run("function OLK.TestShape.Mine:OnCreate() note('mine created', self:GetID()) return true end "
                  "box = OLK.SynchObject(406008604, false) shape = OLK.TestShape.Mine(406008605, false) "
                  "box:GetMemberObjects().s = shape"),
              QString());
    // The view hands back a value for the stored item, and that value still leads to the script
    // subclass Mine: its OnCreate runs and its note carries the id 406008605.
    EXPECT_EQ(Eval("box:GetMemberObjects().s:GetID()"), "406008605");
    EXPECT_EQ(Eval("box:GetMemberObjects().s:OnCreate()"), "true");
    EXPECT_EQ(TakeNotes(), QStringList{"mine created 406008605"});
    EXPECT_EQ(Eval("shape:Own()"), "77");
    EXPECT_EQ(Error("OLK.TestShape.Own(box:GetMemberObjects().s)"), QString()) << "the object is one";
    // A plain object presented under the test class finds no object for the class's method.
    EXPECT_EQ(Error("OLK.TestShape.Own(box)"), "Invalid object for this method");
}

TEST_F(SynchObjectBinding, TheGatePopsFromTheObjectsOwnState)
{
    Make(kLocal, 0);
    C_TScriptHarness other;
    lua_State* L2 = other.L();
    // Everything happens in a second Lua state: the object is made there, and Foo is defined there
    // afterwards. The package's own state knows nothing of either.
    ASSERT_EQ(luaL_dostring(L2, "x = OLK.SynchObject.Elsewhere(406008603, false) "
                                "function OLK.SynchObject.Elsewhere:Foo() return true end"),
              LUA_OK)
        << lua_tostring(L2, -1);
    // Asked with false, so that only an existing object is returned; true could make a new one in
    // the package's state and miss the case under test.
    C_OLKSynchObject* object = m_manager->GetTableItem(kLocal)->GetSynchObject(false);
    ASSERT_NE(object, nullptr);
    lua_State* L1 = State();
    const int top1 = lua_gettop(L1);
    const int top2 = lua_gettop(L2);
    // The lookup pushes onto the stack of the object's own state and has to pop from that same
    // one. Popping from the package's state would leave one stack too high and the other too low,
    // so both are compared.
    EXPECT_TRUE(HybridHasMethod(object->GetHybridBase(), QStringLiteral("Foo")));
    EXPECT_EQ(lua_gettop(L1), top1);
    EXPECT_EQ(lua_gettop(L2), top2);
    // The object depends on the second state, which closes when the harness leaves scope. It is
    // deleted here, while that state is still open.
    m_manager->GetTableItem(kLocal)->DeleteSynchObject();
}

TEST_F(SynchObjectBinding, BadArgumentsNeverBreakTheState)
{
    C_TItem* item = Make(kLocal, 0);
    Make(kLocal + 1, 1);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false) s = OLK.SynchObject(406008604, false) o:SetPos(1, 2, 3)"), QString());
    // Source texts and not values: each is pasted into the generated code and evaluated anew. They
    // mix wrong types, values outside the usual range of numbers, text with NUL and invalid UTF-8,
    // and objects of other classes.
    const QList<QByteArray> values = {"nil", "true", "false", "0/0", "1/0", "-1/0", "1e300", "2^53 + 1", "-1", "0",
                                      "'a\\0b'", "'\\xff\\xfe'", "{}", "OLK.SynchObject", "o:GetMemberLongs()", "s",
                                      "o", "OLK.Rect()", "OLK.ULong32List()", "'12.5'"};
    QList<QByteArray> methods;
    for (const QString& m : kMethods)
        if (m != "Release" && m != "ReleaseAll" && m != "DropIt") methods << m.toUtf8();
    // The fixed seed makes a failing call come up again on the next run. Adding a value or a
    // method shifts the draws that follow, so the sequence is then a different one.
    QRandomGenerator random(2312);
    lua_State* L = State();
    const int top = lua_gettop(L);
    for (int call = 0; call < 3000; ++call) {
        // The call runs inside pcall, so an error comes back as a text to be judged instead of
        // ending the chunk; success comes back as "ok".
        QByteArray code = "(function() local ok, e = pcall(function() return ";
        // Kind 0 calls with a colon on a good object, kind 1 with a dot, so that the first drawn
        // argument stands in for the receiver, and kind 2 writes and reads through a member view
        // with drawn keys. Up to three arguments are drawn in each case, though kind 2 leaves them
        // unused.
        const int kind = random.bounded(3);
        QByteArray arguments;
        const int count = random.bounded(4);
        for (int i = 0; i < count; ++i) arguments += (i ? ", " : "") + values.at(random.bounded(values.size()));
        if (kind == 0)
            code += "o:" + methods.at(random.bounded(methods.size())) + "(" + arguments + ")";
        else if (kind == 1)
            code += "OLK.SynchObject." + methods.at(random.bounded(methods.size())) + "(" + arguments + ")";
        else
            code += "(function() local v = o:GetMember" + QByteArray(random.bounded(2) ? "Longs" : "Objects") + "() v[" +
                    values.at(random.bounded(values.size())) + "] = " + values.at(random.bounded(values.size())) +
                    " return v[" + values.at(random.bounded(values.size())) + "] end)()";
        code += " end) if ok then return 'ok' end return e end)()";
        const QString answer = Eval(code);
        // The list of error texts a bad call may give. Any other text fails and is printed with
        // the code that caused it, so a new message in the binding has to be added here.
        const bool known = answer == "ok" || answer.contains("Invalid object for this method") ||
                           answer.contains("Error number of arguments") || answer.contains("Can not get a reference") ||
                           answer.contains("Expected object of type") ||
                           answer.contains("index a nil value");
        EXPECT_TRUE(known) << code.constData() << " -> " << answer.toStdString();
        // Stops at the first difference, since every later call would otherwise be measured
        // against a stack that is already off.
        ASSERT_EQ(lua_gettop(L), top);
    }
    // After 3000 calls, setters with unfit values among them, the position must still be a
    // property of four doubles.
    const C_TProperty* position = item->FindProperty(I_TProperty::PROPERTY_POSITION_VALUE);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->GetType(), I_TProperty::TDouble);
    EXPECT_EQ(position->GetSize(), 4);
}
}  // namespace SynchObjectBindingTest
