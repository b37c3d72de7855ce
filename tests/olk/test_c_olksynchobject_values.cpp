// The named values, references and members of script objects: the name lists and their
// value ids, the views and their conversions, members and references by name, the id list,
// and what another user's item refuses.
#include "c_tsynchobjectworld.h"

#include "c_olksynchobjecthybrid.h"
#include "tinstancecounters.h"

namespace SynchObjectValuesTest {
// Shared ids run from 3355443 to 406008602 and local ids start at 406008603, so these are the
// first of each kind. The script texts spell the numbers out, for example 3355444 for kShared + 1,
// and must change with them.
constexpr quint32 kShared = 3355443;
constexpr quint32 kLocal = 406008603;

// Adds readers of an item's raw properties, so a test can compare what a script sees with what is
// stored. Names sit in one text list per value type, and the value of the name at index i has its
// own property at the type's first id plus i: longs start at 5096, floats at 9192, references at
// 21480.
class SynchObjectValues : public C_TSynchObjectWorld
{
protected:
    // The texts of a text list property.
    QStringList Names(C_TItem* item, quint16 id)
    {
        QStringList names;
        const C_TProperty* list = item->FindProperty(id);
        for (int i = 0; list && i < list->GetSize(); ++i) {
            QString text;
            list->GetString(i, text);
            names << text;
        }
        return names;
    }
    static qint32 Long(C_TItem* item, quint16 id)
    {
        // This start value comes back when the property is missing, so absence is not mistaken for
        // a stored 0.
        qint32 value = -12345;
        const C_TProperty* property = item->FindProperty(id);
        if (property) property->GetLong(0, value);
        return value;
    }
    static QList<qint32> Longs(C_TItem* item, quint16 id)
    {
        QList<qint32> values;
        const C_TProperty* property = item->FindProperty(id);
        for (int i = 0; property && i < property->GetSize(); ++i) {
            qint32 value = 0;
            property->GetLong(i, value);
            values << value;
        }
        return values;
    }
    // Every property id of the item with its value type.
    static QList<QPair<quint16, qint32>> Shape(C_TItem* item)
    {
        QList<QPair<quint16, qint32>> shape;
        // The counter is wider than the id: a quint16 would wrap from 65535 to 0 and never reach
        // 0x10000. Values are not part of the shape, so a changed number of the same type needs
        // its own check.
        for (quint32 id = 0; id < 0x10000; ++id)
            if (const C_TProperty* p = item->FindProperty(quint16(id))) shape << qMakePair(quint16(id), p->GetType());
        return shape;
    }
    static int Live()
    {
        return GetInstanceCreatedCount(QStringLiteral("C_OLKSynchObject")) - GetInstanceDeletedCount(QStringLiteral("C_OLKSynchObject"));
    }
    // Runs both pending steps at once, so that the item is gone when the call returns. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    void Drop(quint32 id)
    {
        ASSERT_TRUE(m_manager->DeleteItem(id));
        m_manager->ProcessPendingItems();
        m_manager->DeletePendingItems();
    }
};

// Writing through the view appends the name to list 302 and makes a long property for the value,
// here 5096 + 0 for the first name. Run answers with the error text, so an empty string means the
// script ran through.
TEST_F(SynchObjectValues, ANamedLongMakesItsNameAndValue)
{
    C_TItem* item = Make(kLocal, 0);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false) o:GetMemberLongs().score = 5"), QString());
    EXPECT_EQ(Names(item, 302), QStringList{"score"});
    ASSERT_NE(item->FindProperty(5096), nullptr);
    EXPECT_EQ(item->FindProperty(5096)->GetType(), I_TProperty::TLong);
    EXPECT_EQ(Long(item, 5096), 5);
    EXPECT_EQ(Eval("o:GetMemberLongs().score"), "5");
    EXPECT_EQ(Eval("o:MemberLongExists('score')"), "true");
    EXPECT_EQ(Eval("o:MemberLongExists('other')"), "false");
    EXPECT_EQ(Eval("rawequal(o:GetMemberLongs(), o:GetMemberLongs())"), "false");
    // v2 was made before the write and still reads 8: a view goes to the item for its values
    // instead of keeping a copy.
    ASSERT_EQ(Run("v1 = o:GetMemberLongs() v2 = o:GetMemberLongs() v1.score = 8"), QString());
    EXPECT_EQ(Eval("v2.score"), "8");
    EXPECT_EQ(item->GetSynchObject(false)->GetMemberLongsName(), QStringList{"score"});
}

TEST_F(SynchObjectValues, NameListsGiveTheirIndicesAndAreFullAt4096)
{
    C_TItem* item = Make(kLocal, 0);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    ASSERT_NE(o, nullptr);
    o->SetSynchFloat("a", 1);
    o->SetSynchFloat("b", 2);
    o->SetSynchFloat("c", 3);
    // The third float name has index 2, so its value is at 9192 + 2.
    EXPECT_NE(item->FindProperty(9194), nullptr);
    EXPECT_FLOAT_EQ(o->GetSynchFloat("c"), 3);

    // Fills indices 0 to 4095, the last value landing on id 9191. One more would get 9192, the
    // first float's id, so the list must stop growing here.
    for (int i = 0; i < 4096; ++i) o->SetSynchLong(QString::number(i), i);
    // Log hands over the lines gathered since its last call and forgets them. Calling it here
    // keeps earlier lines out of the exact comparison below.
    Log();
    o->SetSynchLong("late", 1);
    EXPECT_EQ(Log(), QStringList{"ERROR OLK >  C_OLKSynchObject::GetSynchPropertyIdx(late) to much synch object"});
    EXPECT_EQ(item->FindProperty(302)->GetSize(), 4096);
    EXPECT_FALSE(o->MemberLongExists("late"));
    EXPECT_EQ(o->GetSynchLong("4095"), 4095);
    o->SetSynchLong("4095", -7);
    EXPECT_EQ(o->GetSynchLong("4095"), -7);
}

TEST_F(SynchObjectValues, MissingValuesReadAsDefaults)
{
    C_TItem* item = Make(kLocal, 0);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    Log();
    EXPECT_FALSE(o->GetSynchBool("never"));
    EXPECT_EQ(o->GetSynchLong("never"), 0);
    EXPECT_EQ(Log(), QStringList());
    // Lists a name without giving it a value property. It reads as the default too, but with an
    // error line, and it still counts as existing because the list alone decides that.
    C_TProperty* names = item->CreateProperty(304, I_TProperty::TString, 1, false);
    ASSERT_TRUE(names->SetString(0, "s"));
    EXPECT_EQ(o->GetSynchString("s"), QString());
    EXPECT_EQ(Log(), QStringList{"ERROR OLK >  C_OLKSynchObject::GetSynchString() property name s exists but not the value"});
    EXPECT_TRUE(o->MemberStringExists("s"));

    // A name list of another type is no list: nothing grows or is written.
    item->CreateProperty(305, I_TProperty::TLong, 1, false);
    // -1 means no index could be given. The bool write after it leaves the long property at one
    // entry and makes nothing at 13288, the first id past the floats (9192 + 4096).
    EXPECT_EQ(o->GetSynchPropertyIdx("x", 305), -1);
    o->SetSynchBool("x", true);
    EXPECT_EQ(item->FindProperty(305)->GetSize(), 1);
    EXPECT_EQ(item->FindProperty(13288), nullptr);
}

TEST_F(SynchObjectValues, AListOfMoreThan4096NamesFromAPeerOverwritesNothing)
{
    C_TItem* item = Make(kLocal, 0);
    C_TProperty* names = item->CreateProperty(302, I_TProperty::TString, 5000, false);
    for (int i = 0; i < 5000; ++i) names->SetString(i, QStringLiteral("n%1").arg(i));
    // Id 10096 is also the float at index 904 (9192 + 904). A name appended after the 5000 would
    // get index 5000 and this same id, so the value shows whether such a write went through.
    C_TProperty* floatValue = item->CreateProperty(10096, I_TProperty::TDouble, 1, false);
    floatValue->SetDouble(0, 1.5f);
    C_OLKSynchObject* o = item->GetSynchObject(true);
    Log();
    // n5000's value id would be 10096, a float's.
    EXPECT_EQ(o->GetSynchLong("n4999"), 0);
    EXPECT_FALSE(o->MemberLongExists("n4999"));
    EXPECT_EQ(Log(), QStringList());
    // Reads passed over the surplus name silently, but each write logs a refusal: the first name
    // is listed beyond the limit, at index 4999, and the second is new to a list already too long.
    o->SetSynchLong("n4999", 9);
    o->SetSynchLong("fresh", 9);
    EXPECT_EQ(Log().filter("to much synch object").size(), 2);
    float value = 0;
    ASSERT_TRUE(item->FindProperty(10096)->GetDouble(0, value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_EQ(item->FindProperty(302)->GetSize(), 5000);
}

TEST_F(SynchObjectValues, ReferencesStoreIdsAndFollowNoRemoval)
{
    Make(kLocal, 0);
    Make(kLocal + 1, 0);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false) t = OLK.SynchObject(406008604, false)"), QString());
    // Assigning nil to a new name lists it in 306 but makes no value at 21480, so reading it back
    // gives nil together with an error line.
    ASSERT_EQ(Run("o:GetRefObjects().target = nil"), QString());
    C_TItem* item = ItemOf("o");
    EXPECT_EQ(Names(item, 306), QStringList{"target"});
    EXPECT_EQ(item->FindProperty(21480), nullptr);
    Log();
    EXPECT_EQ(Eval("o:GetRefObjects().target"), "nil");
    EXPECT_EQ(Log(), QStringList{"ERROR OLK >  C_OLKSynchObject::GetSynchObject() property name target exists but not the value"});
    ASSERT_EQ(Run("o:GetRefObjects().target = t"), QString());
    EXPECT_EQ(Long(item, 21480), qint32(kLocal + 1));
    EXPECT_EQ(Eval("o:GetRefObjects().target:GetID()"), QString::number(kLocal + 1));
    EXPECT_EQ(Eval("OLK.type(o:GetRefObjects().target)"), "SynchObject");

    C_OLKSynchObject* o = item->GetSynchObject(false);
    Log();
    // The target exists but is no Text, so the typed getter gives null and a line instead of a
    // wrongly cast object.
    EXPECT_EQ(o->GetReferenceText("target"), nullptr);
    EXPECT_EQ(Log(), QStringList{"ERROR OLK > GetReferenceText() object target is not a Text."});

    // Removing the target leaves its id in the reference. The next read looks that id up again,
    // which is why the warning comes from the item manager and names 406008604.
    Drop(kLocal + 1);
    Log();
    EXPECT_EQ(Eval("o:GetRefObjects().target"), "nil");
    EXPECT_EQ(Log(), QStringList{"WARNING C_TItemManager::GetItem() > item doesn't exists, itemID=406008604"});
    o->SetSynchObject("none", nullptr);
    EXPECT_EQ(o->GetSynchObject("none"), nullptr);
}

TEST_F(SynchObjectValues, MembersByName)
{
    Make(kShared, 0, kMe);
    Make(kShared + 1, 9, kMe);
    Make(kShared + 2, 0, kMe);
    ASSERT_EQ(Run("c = OLK.SynchObject(3355443, true) t = OLK.SynchObject(3355444, true) u = OLK.SynchObject(3355445, true)"),
              QString());
    Started(true);
    // The assignment changes the member itself: its item takes the key as name and c as container.
    // Lookup by name, the script view and the text collection then all lead to it.
    ASSERT_EQ(Run("c:GetMemberObjects().m_edit = t"), QString());
    C_TItem* container = ItemOf("c");
    C_TItem* text = ItemOf("t");
    EXPECT_EQ(text->GetName(), "m_edit");
    EXPECT_EQ(text->GetContainer(), container);
    EXPECT_EQ(container->GetMemberByName("m_edit"), text);
    EXPECT_EQ(Eval("c:GetMemberObjectsName():at(0)"), "m_edit");
    EXPECT_EQ(Eval("c:GetMemberObjects().m_edit:GetID()"), QString::number(kShared + 1));
    EXPECT_EQ(container->GetSynchObject(false)->GetMemberTexts().Get("m_edit"), text->GetSynchObject(false));

    // Two members under one name: the second is found, and the name is listed twice.
    text->SetName(QString());
    ASSERT_EQ(Run("c:GetMemberObjects().m_edit = u"), QString());
    EXPECT_EQ(Eval("c:GetMemberObjects().m_edit:GetID()"), QString::number(kShared + 2));
    EXPECT_EQ(Eval("c:GetMemberObjectsName():size()"), "2");
    EXPECT_EQ(Eval("c:GetMemberObjectsName():at(1)"), "m_edit");

    ASSERT_EQ(Run("c:GetMemberObjects().m_edit = nil"), QString());
    EXPECT_EQ(container->GetMemberByName("m_edit"), nullptr);
    EXPECT_TRUE(m_manager->ItemExists(kShared + 2));
    // The item whose membership ended is nobody's: the manager takes it back, so that it is
    // deleted with the other items.
    if (C_TItem* left = m_manager->GetItem(qint32(kShared + 2))) {
        // The item is taken from the detached ones first, then loses its container, and only then
        // is added back as an ordinary item.
        m_manager->RemoveDetachedItem(kShared + 2);
        EXPECT_TRUE(left->SetMemberOf(nullptr));
        EXPECT_TRUE(m_manager->AddItem(left));
    }

    // On a container another user owns.
    Make(kShared + 3, 0, kOther);
    ASSERT_EQ(Run("theirs = OLK.SynchObject(3355446, true)"), QString());
    Log();
    ASSERT_EQ(Run("theirs:GetMemberObjects().m_edit = u"), QString());
    // The refusal is a log line and no script error, so Run still gives an empty text. The filter
    // leaves out other lines the attempt may cause.
    EXPECT_EQ(Log().filter("SetSynchMemberObject"),
              QStringList{"ERROR OLK >  C_OLKSynchObject::SetSynchMemberObject(m_edit) Cannot add a member not owned"});
}

TEST_F(SynchObjectValues, ViewsConvertTheirValues)
{
    Make(kLocal, 0);
    ASSERT_EQ(Run("o = OLK.SynchObject(406008603, false)"), QString());
    ASSERT_EQ(Run("o:GetMemberLongs().n = 5.7 o:GetMemberFloats().f = 0.1 o:GetMemberStrings().s = '\xc3\xa9\xe2\x82\xac' "
                  "o:GetMemberBools().a = nil o:GetMemberBools().b = 0"),
              QString());
    // The fraction of 5.7 is cut off, not rounded up to 6. The bools below follow Lua's truth,
    // where only nil and false are false, so 0 reads as true.
    EXPECT_EQ(Eval("o:GetMemberLongs().n"), "5");
    // Seventeen digits show the stored precision: 0.1 kept as a double would print
    // 0.10000000000000001, while this is 0.1 rounded to a float.
    EXPECT_EQ(Eval("string.format('%.17g', o:GetMemberFloats().f)"), "0.10000000149011612");
    EXPECT_EQ(Eval("o:GetMemberStrings().s"), QString::fromUtf8("\xc3\xa9\xe2\x82\xac"));
    EXPECT_EQ(Eval("o:GetMemberBools().a"), "false");
    EXPECT_EQ(Eval("o:GetMemberBools().b"), "true");
    // A name ends at its first zero byte; a key that is no string is no name.
    ASSERT_EQ(Run("o:GetMemberLongs()['k\\0tail'] = 3"), QString());
    EXPECT_EQ(Eval("o:GetMemberLongs().k"), "3");
    ASSERT_EQ(Run("o:GetMemberLongs()[true] = 4"), QString());
    EXPECT_EQ(Eval("o:GetMemberLongs()['']"), "4");
}

TEST_F(SynchObjectValues, AnotherUsersItemChangesNothing)
{
    C_TItem* item = Make(kShared, 0);
    C_TProperty* list = item->CreateProperty(400, I_TProperty::TLong, 3, false);
    for (int i = 0; i < 3; ++i) list->SetLong(i, 7 + i);
    ASSERT_TRUE(item->TryAcquire(kOther));
    Started(true);
    // Taken after the preparation, so only the script can cause a difference. The numbers in 400
    // are compared separately because the shape leaves values out.
    const auto before = Shape(item);
    ASSERT_EQ(Run("o = OLK.SynchObject(3355443, true) o:GetMemberLongs().a = 1 o:GetMemberFloats().b = 1 "
                  "o:GetMemberStrings().c = 'x' o:GetMemberBools().d = true o:GetRefObjects().e = o "
                  "l = OLK.ULong32List() l:append(1) o:SetULong32List(l)"),
              QString());
    EXPECT_EQ(Shape(item), before);
    EXPECT_EQ(Longs(item, 400), (QList<qint32>{7, 8, 9}));
}

TEST_F(SynchObjectValues, TheIdListIsReplacedWholeAndTravels)
{
    C_TItem* item = Make(kShared, 0, kMe);
    ASSERT_EQ(Run("o = OLK.SynchObject(3355443, true) l = OLK.ULong32List() l:append(7) l:append(8) l:append(9) "
                  "o:SetULong32List(l)"),
              QString());
    EXPECT_EQ(Longs(item, 400), (QList<qint32>{7, 8, 9}));
    EXPECT_EQ(Eval("o:GetULong32List():size()"), "3");
    Started(true);
    // Pending work and sent messages are cleared first, so that the changed mark on 400 checked
    // below can be put down to the shorter list.
    m_manager->ProcessPendingItems();
    TakeSent();
    ASSERT_EQ(Run("s = OLK.ULong32List() s:append(7) o:SetULong32List(s)"), QString());
    EXPECT_EQ(Longs(item, 400), QList<qint32>{7});
    EXPECT_TRUE(item->GetChangedPropertyIDs().contains(400));
    // Longer than a property can hold: refused whole, with the item and the length.
    C_OLKULong32List longList;
    for (int i = 0; i < 70000; ++i) longList.append(quint32(i));
    Log();
    item->GetSynchObject(false)->SetULong32List(longList);
    EXPECT_EQ(Log(), QStringList{"ERROR OLK >  C_OLKSynchObject::SetULong32List() item 3355443 list of 70000 numbers is too long"});
    EXPECT_EQ(Longs(item, 400), QList<qint32>{7});
    EXPECT_TRUE(Run("o:SetULong32List(5)").endsWith("Can not get a reference of class OLK::TypeID<class C_OLKULong32List>::Name"))
        << Run("o:SetULong32List(5)").toStdString();
    EXPECT_EQ(Longs(item, 400), QList<qint32>{7});
}

TEST_F(SynchObjectValues, ObjectsBoundToOneItemAllGoWithIt)
{
    const int live = Live();
    Make(kLocal, 0);
    ASSERT_EQ(Run("a = OLK.SynchObject(406008603, false) b = OLK.SynchObject(406008603, false) v = a:GetMemberLongs()"),
              QString());
    C_TItem* item = m_manager->GetTableItem(kLocal);
    EXPECT_EQ(Eval("a:GetID()"), QString::number(kLocal));
    ASSERT_EQ(Run("b:SetX(1)"), QString());
    EXPECT_EQ(Eval("b:GetID()"), QString::number(kLocal));
    EXPECT_NE(item->GetSynchObject(false), nullptr);
    Drop(kLocal);
    // The script variables outlive the item, so using them must end in a script error instead of
    // reaching a deleted object. The view fails the same way, for reading and for writing.
    EXPECT_TRUE(Run("return a:GetID()").endsWith("Invalid object for this method"));
    EXPECT_TRUE(Run("return b:GetX()").endsWith("Invalid object for this method"));
    EXPECT_TRUE(Run("return v.score").endsWith("Invalid object for this method")) << Run("return v.score").toStdString();
    EXPECT_TRUE(Run("v.score = 1").endsWith("Invalid object for this method"));
    // The script still holds a, b and v here. The count is back at its start because the C++
    // objects go with the item and do not wait for Lua's garbage collection.
    EXPECT_EQ(Live(), live);
}

TEST_F(SynchObjectValues, AMemberOfItsOwnMemberIsRefused)
{
    Make(kLocal, 0);
    Make(kLocal + 1, 0);
    Make(kLocal + 2, 0);
    ASSERT_EQ(Run("a = OLK.SynchObject(406008603, false) b = OLK.SynchObject(406008604, false) "
                  "c = OLK.SynchObject(406008605, false)"),
              QString());
    EXPECT_EQ(Eval("a:SetMemberOf(b)"), "true");
    Log();
    // b already holds a, so putting b in a would close a ring. The line names the refused item
    // first: 406008604 is b, 406008603 is a. Neither may keep an acquire tag from the attempt.
    EXPECT_EQ(Eval("b:SetMemberOf(a)"), "false");
    EXPECT_EQ(Log(), QStringList{"ERROR C_TItem::SetMemberOf() > item 406008604 cannot be a member of 406008603: it holds it"});
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(ItemOf("a")->GetSynchObject(false)), 0);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(ItemOf("b")->GetSynchObject(false)), 0);
    // Depth is no obstacle: c in a in b is a chain, not a ring.
    EXPECT_EQ(Eval("c:SetMemberOf(a)"), "true");

    ASSERT_EQ(Run("a:SetMemberOf(nil) b:SetMemberOf(nil) c:SetMemberOf(nil)"), QString());
    ASSERT_EQ(Run("a:GetMemberObjects().x = b"), QString());
    Log();
    ASSERT_EQ(Run("b:GetMemberObjects().y = a"), QString());
    // The same ring, tried through the view: the item logs why it refused, then the script object
    // adds its general line. Afterwards b can still take c as a member.
    EXPECT_EQ(Log(), (QStringList{"ERROR C_TItem::SetMemberOf() > item 406008603 cannot be a member of 406008604: it holds it",
                                  "ERROR OLK >  C_OLKSynchObject::SetSynchMemberObject(y) Cannot add a member not owned"}));
    EXPECT_EQ(ItemOf("a")->GetContainer(), nullptr);
    EXPECT_EQ(C_OLKSynchObject::GetAcquireTag(ItemOf("a")->GetSynchObject(false)), 0);
    ASSERT_EQ(Run("b:GetMemberObjects().z = c"), QString());
    EXPECT_EQ(ItemOf("c")->GetContainer(), ItemOf("b"));
}
}  // namespace SynchObjectValuesTest
