// The item globals as a package's scripts call them: numbers of new items by mode, the
// item tree and zones, owners, deletion, the system item names, the items made once per
// user and found again, the user key, the forced repaint and the plug-in messages.
#include "c_titemglobalsworld.h"
#include "c_tnolube.h"
#include "c_trecordingadmingui.h"
#include "c_trenderer2dqtsoft.h"

// Runs short script calls through the fixture's Call, which hands the results back as text, and
// checks them against the item objects, the announced items and the log. Reading the log empties
// it, so a bare Log() before a step drops the lines of the setup. The creation mode is a static of
// C_TLUABridge: SharedItem() switches it on and leaves it on, so later calls in the same test also
// run in global mode. The items for all need a fixed order: InitGlobalRes(), a template from
// SharedItem(), TCreateForAll, then TGetItemForAll.
class ItemGlobals : public C_TItemGlobalsWorld
{
protected:
    static constexpr quint32 kFirstLocal = C_TItem::ItemFirstLocal;
    // The property number on the referencer under which the list of copies is kept. The find table
    // and the expected messages further down spell 300 out as text, so a new value has to be
    // changed there too.
    static constexpr quint16 kReference = 300;
    static constexpr quint16 kReferences = I_TProperty::PROPERTY_REFERENCES_FOR_ALL;

    static bool IsLocalNumber(const QString& text)
    {
        bool ok = false;
        const double value = text.toDouble(&ok);
        return ok && value >= double(kFirstLocal);
    }
    // The table's global resources: the referencer and its list of references.
    void InitGlobalRes()
    {
        // ASSERT_* returns from the enclosing function without a value, which is why this helper
        // is void, while SharedItem() returns a number and has to use EXPECT_TRUE.
        ASSERT_TRUE(I_TPackageManager::Get()->GetCurrentPackage()->InitGlobalRes(false));
        ASSERT_NE(Item(C_TItem::ItemReferencer), nullptr);
        Log();
    }
    // A shared item under scene 65, made by the script in the global mode.
    quint32 SharedItem()
    {
        C_TLUABridge::s_globalMode = true;
        // The explicit false matters: in global mode a call without the second argument still
        // makes a local item.
        const QString number = Call(QStringLiteral("TCreateItem(65, false)"));
        bool ok = false;
        const quint32 id = quint32(number.toDouble(&ok));
        EXPECT_TRUE(ok && C_TItem::IsGlobalID(id)) << number.toStdString();
        return id;
    }
};

TEST_F(ItemGlobals, ANewItemIsLocalUnlessTheGlobalModeAndAFalseOrNilSecondArgumentMakeItShared)
{
    struct S_TCase
    {
        bool globalMode;
        const char* call;
        bool shared;
    };
    // A missing second argument and a written nil are different cases: in global mode
    // TCreateItem(65) stays local while TCreateItem(65, nil) is shared. With the mode off, the
    // second argument changes nothing. A third argument is ignored.
    const S_TCase cases[] = {
        {false, "TCreateItem(65, false)", false}, {false, "TCreateItem(65, nil)", false},
        {false, "TCreateItem(65)", false},        {true, "TCreateItem(65, true)", false},
        {true, "TCreateItem(65)", false},         {true, "TCreateItem(65, 0)", false},  // 0 is true
        {true, "TCreateItem(65, false)", true},   {true, "TCreateItem(65, nil)", true},
        {true, "TCreateItem(65, false, 9)", true},
    };
    // Shared numbers are handed out without gaps, and the local items made in between use none of
    // them: the three shared cases get kFirstShared, kFirstShared + 1 and kFirstShared + 2.
    quint32 nextShared = kFirstShared;
    for (const S_TCase& test : cases) {
        C_TLUABridge::s_globalMode = test.globalMode;
        const QString result = Call(QLatin1String(test.call));
        if (test.shared) {
            EXPECT_EQ(result, QString::number(nextShared)) << test.call;
            ++nextShared;
        } else {
            EXPECT_TRUE(IsLocalNumber(result)) << test.call << " gave " << result.toStdString();
        }
        const quint32 id = quint32(result.toDouble());
        C_TItem* item = Item(id);
        ASSERT_NE(item, nullptr) << test.call;
        EXPECT_EQ(item->GetParentID(), 65u);
        // Both kinds of new item belong to the local user at once, so the script may write to them
        // without acquiring them first.
        EXPECT_EQ(item->GetOwner(), kMe);
        EXPECT_EQ(Call(QStringLiteral("TGetParent(%1)").arg(id)), QStringLiteral("65"));
        EXPECT_EQ(ScriptErrors(), QStringList()) << test.call;
    }
}

// The two failures differ for the script: parent 0 returns no value at all, which Call shows as an
// empty text, while a parent that does not exist returns the number 0.
TEST_F(ItemGlobals, AParentOfZeroGivesNothingAndAMissingParentGivesZeroWithBothLines)
{
    EXPECT_EQ(Call(QStringLiteral("TCreateItem(0)")), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TCreateItem() > parent ID  = 0"), "0")});
    EXPECT_EQ(Call(QStringLiteral("TCreateItem(0, false)")), QString());
    Log();

    // None of these numbers belongs to an item. 2^40 is a multiple of 2^32, so the last one keeps
    // 406999999 in its low 32 bits and fails like the first.
    for (const char* parent : {"406999999", "-1", "2^40 + 406999999"}) {
        EXPECT_EQ(Call(QStringLiteral("TCreateItem(%1)").arg(QLatin1String(parent))), QStringLiteral("0")) << parent;
        const QStringList lines = Log();
        // A missing parent is reported twice, once by the item manager and once as a script error
        // with ID 0, so both kinds are counted separately in the same batch of lines.
        EXPECT_EQ(Containing(lines, QStringLiteral("C_TItemManager::CreateItem() > parent doesn't exists, parentID=")).size(), 1)
            << parent;
        const QStringList errors = Containing(lines, QStringLiteral("<SCRIPT> "));
        ASSERT_EQ(errors.size(), 1) << parent;
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > TCreateItem() > ID  0 ") + Stack(QString())))
            << errors[0].toStdString();
    }
}

TEST_F(ItemGlobals, TheDebugItemAndTheDebugModeLogTheNewNumber)
{
    // The first number is the base for the rest of the test: local numbers follow one another, so
    // the next three calls must give first + 1, first + 2 and first + 3.
    const quint32 first = quint32(Call(QStringLiteral("TCreateItem(65)")).toDouble());
    ASSERT_GE(first, kFirstLocal);
    EXPECT_EQ(ScriptErrors(), QStringList());

    // Set two ahead, so that the next creation misses the watched number and the one after it
    // hits. This shows that the line depends on the number and not on the watch merely being set.
    C_TLUABridge::s_debugItemId = first + 2;
    EXPECT_EQ(Call(QStringLiteral("TCreateItem(65)")), QString::number(first + 1));
    EXPECT_EQ(ScriptErrors(), QStringList()) << "another number: no line";
    EXPECT_EQ(Call(QStringLiteral("TCreateItem(65)")), QString::number(first + 2));
    EXPECT_EQ(ScriptErrors(), QStringList{QStringLiteral("ERROR <SCRIPT> CALL to TCreateItem() > ID  = %1 : ").arg(first + 2) +
                                          Stack(QStringLiteral("65"))});

    // The watch is cleared first, so that the line with the new number can only come from the
    // debug mode.
    C_TLUABridge::s_debugItemId = 0;
    C_TLUABridge::s_scriptDebugMode = true;
    EXPECT_EQ(Call(QStringLiteral("TCreateItem(65, true)")), QString::number(first + 3));
    const QStringList lines = Log();
    // The two patterns do not catch each other's line: this one has "SCRIPT CALL" without a
    // bracket, while the line with the number reads "<SCRIPT> CALL".
    EXPECT_EQ(Containing(lines, QStringLiteral("SCRIPT CALL to TCreateItem() : ")).size(), 1) << "the frame's line";
    EXPECT_EQ(Containing(lines, QStringLiteral("<SCRIPT> CALL to TCreateItem() > ID  = %1 : ").arg(first + 3)).size(), 1);
}

TEST_F(ItemGlobals, GlobalOrLocalFollowsTheNumberAlone)
{
    // The shared numbers run from 3355443 to 406008602, which is 121 * 3355443 - 1, and both ends
    // are tested with their outer neighbours. 1024, the referencer, lies below that range and is
    // global all the same. 2^40 + 1024 is cut to its low 32 bits and gives 1024; a text that reads
    // as a number counts as one, and text or NaN that gives no number is local.
    const std::pair<const char*, const char*> cases[] = {
        {"1024", "Global"},      {"3355443", "Global"},   {"406008602", "Global"}, {"3355442", "Local"},
        {"406008603", "Local"},  {"1", "Local"},          {"0", "Local"},          {"-1", "Local"},
        {"2^40 + 1024", "Global"}, {"'3355443'", "Global"}, {"'x'", "Local"},       {"0/0", "Local"},
    };
    for (const auto& [number, kind] : cases)
        EXPECT_EQ(Call(QStringLiteral("TGetGlobal(%1)").arg(QLatin1String(number))),
                  QStringLiteral("\"%1\"").arg(QLatin1String(kind)))
            << number;
    EXPECT_EQ(Log(), QStringList()) << "the number is not looked up";
}

// Owners reach the script as text because they have 64 bits: a double cannot hold
// 0xFFFFFFFFFFFFFFFF exactly, whereas "ffffffffffffffff" loses nothing.
TEST_F(ItemGlobals, OwnersAreHexadecimalAndChildrenComeInTheirOrder)
{
    Make(kFirstShared + 50);
    Make(kFirstShared + 51, 0, 255);
    Make(kFirstShared + 52, 0, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_EQ(Call(QStringLiteral("TGetOwner(%1)").arg(kFirstShared + 50)), QStringLiteral("\"0\""));
    EXPECT_EQ(Call(QStringLiteral("TGetOwner(%1)").arg(kFirstShared + 51)), QStringLiteral("\"ff\""));
    EXPECT_EQ(Call(QStringLiteral("TGetOwner(%1)").arg(kFirstShared + 52)), QStringLiteral("\"ffffffffffffffff\""));

    const QString parent = Call(QStringLiteral("TCreateItem(65)"));
    // Hexadecimal like the others, so the local user's key is 0x42, which is 66 in decimal.
    EXPECT_EQ(Call(QStringLiteral("TGetOwner(%1)").arg(parent)), QStringLiteral("\"42\""));
    EXPECT_EQ(Call(QStringLiteral("TGetChildren(%1)").arg(parent)), QStringLiteral("{}"));
    const QString a = Call(QStringLiteral("TCreateItem(%1)").arg(parent));
    const QString b = Call(QStringLiteral("TCreateItem(%1)").arg(parent));
    EXPECT_EQ(Call(QStringLiteral("TGetChildren(%1)").arg(parent)), QStringLiteral("{%1, %2}").arg(a, b));
    EXPECT_EQ(Call(QStringLiteral("TGetParent(%1)").arg(b)), parent);
    // Item 1 is the root, which has no parent. It answers 0 without an error, unlike a deleted
    // item, for which TGetParent returns nothing.
    EXPECT_EQ(Call(QStringLiteral("TGetParent(1)")), QStringLiteral("0"));
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(ItemGlobals, DeletingAnswersTrueForAnyNumberButZeroAndExistenceIsSilent)
{
    const QString item = Call(QStringLiteral("TCreateItem(65)"));
    const QString child = Call(QStringLiteral("TCreateItem(%1)").arg(item));
    EXPECT_EQ(Call(QStringLiteral("TItemExists(%1)").arg(item)), QStringLiteral("true"));
    EXPECT_EQ(Call(QStringLiteral("TItemExists(0)")), QStringLiteral("false"));
    EXPECT_EQ(Call(QStringLiteral("TItemExists(12345)")), QStringLiteral("false"));
    // Only the low 32 bits count, so this asks for item 65, the last scene.
    EXPECT_EQ(Call(QStringLiteral("TItemExists(2^40 + 65)")), QStringLiteral("true"));
    EXPECT_EQ(Log(), QStringList());

    // The answer true does not prove that something was deleted: a number without an item gets it
    // too, and no script error. Only 0 is refused, with an error and no return value.
    EXPECT_EQ(Call(QStringLiteral("TDeleteItem(12345)")), QStringLiteral("true"));
    EXPECT_EQ(ScriptErrors(), QStringList());
    EXPECT_EQ(Call(QStringLiteral("TDeleteItem(0)")), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TDeleteItem() > GetItemID parameter #1 = 0"), "0")});

    EXPECT_EQ(Call(QStringLiteral("TDeleteItem(%1)").arg(item)), QStringLiteral("true"));
    EXPECT_EQ(Call(QStringLiteral("TItemExists(%1)").arg(item)), QStringLiteral("false"));
    // Deleting takes the whole branch: the child was never named in a call, yet it is gone
    // together with its parent.
    EXPECT_EQ(Call(QStringLiteral("TItemExists(%1)").arg(child)), QStringLiteral("false")) << "children go first";
    EXPECT_EQ(Call(QStringLiteral("TGetParent(%1)").arg(item)), QString());
}

// TSetParent and TSetZone return nothing whether they worked or not, so the outcome has to be read
// from the item itself. The refusals here are silent, except for parent 0.
TEST_F(ItemGlobals, ParentsAndZonesChangeOnlyWhereTheItemMayBeWritten)
{
    const quint32 shared = SharedItem();
    // Local although SharedItem() has just switched the global mode on, because the second
    // argument is missing.
    const QString local = Call(QStringLiteral("TCreateItem(65)"));
    // One block of 3355443 numbers further than the local user's shared items, so the number falls
    // into the range of slot 1.
    C_TItem* foreign = Make(kFirstShared + 3355443 + 7);
    foreign->SetParentID(65);
    foreign->TryAcquire(0x99);  // held by slot 1's user
    Log();

    // An item cannot become its own parent, which would make a loop in the tree. The call is
    // ignored without an error and the old parent stays.
    EXPECT_EQ(Call(QStringLiteral("TSetParent(%1, %1)").arg(shared)), QString());
    EXPECT_EQ(Item(shared)->GetParentID(), 65u);
    EXPECT_EQ(Call(QStringLiteral("TSetParent(%1, 0)").arg(shared)), QString());
    EXPECT_EQ(ScriptErrors(),
              QStringList{ScriptError(QStringLiteral("TSetParent() > GetItemID parameter #2 = 0"),
                                      StackNumber(shared) + QStringLiteral(", 0"))});
    EXPECT_EQ(Call(QStringLiteral("TSetParent(%1, 50)").arg(shared)), QString());
    EXPECT_EQ(Item(shared)->GetParentID(), 50u);
    // A move has to change three places together: the item's parent number, the new parent's list
    // of children and the old parent's list.
    EXPECT_TRUE(Item(50)->GetChildren().contains(shared));
    EXPECT_FALSE(Item(65)->GetChildren().contains(shared));
    EXPECT_EQ(Call(QStringLiteral("TSetParent(%1, 50)").arg(foreign->GetID())), QString());
    EXPECT_EQ(foreign->GetParentID(), 65u) << "another user holds it";

    EXPECT_EQ(Call(QStringLiteral("TSetZone(%1, 7)").arg(shared)), QString());
    EXPECT_EQ(Item(shared)->GetZone(), 7);
    // 256 is 0x100, whose low 8 bits are 0. Zone 7 was set just before, so the 0 shows that the
    // call did write and was not refused.
    EXPECT_EQ(Call(QStringLiteral("TSetZone(%1, 256)").arg(shared)), QString());
    EXPECT_EQ(Item(shared)->GetZone(), 0) << "the low 8 bits";
    // The zone is read before the call, so the test holds whatever zone a new local item starts
    // with.
    const quint8 localZone = Item(quint32(local.toDouble()))->GetZone();
    EXPECT_EQ(Call(QStringLiteral("TSetZone(%1, 7)").arg(local)), QString());
    EXPECT_EQ(Item(quint32(local.toDouble()))->GetZone(), localZone) << "a local item keeps its zone";
    const quint8 foreignZone = foreign->GetZone();
    EXPECT_EQ(Call(QStringLiteral("TSetZone(%1, 9)").arg(foreign->GetID())), QString());
    EXPECT_EQ(foreign->GetZone(), foreignZone);
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(ItemGlobals, SystemItemNamesAreComparedExactly)
{
    const std::pair<const char*, int> known[] = {
        {"TItemRoot", 1},           {"TItemRendererView", 10}, {"TItemRendererSound", 11}, {"TItemRendererTouch", 12},
        {"TItemRoom", 20},          {"TItemTime", 21},         {"TItemSymbolStream", 22},  {"TItemPackageManager", 23},
        {"TItemRoomManager", 24},   {"TItemOutputDebug", 25},  {"TItemSceneFirst", 50},    {"TItemSceneLast", 65},
        {"TItemGuest", 100},        {"TItemReferencer", 1024},
    };
    for (const auto& [name, number] : known)
        EXPECT_EQ(Call(QStringLiteral("TGetSystemItem('%1')").arg(QLatin1String(name))), QString::number(number)) << name;
    EXPECT_EQ(Log(), QStringList());

    // Each text is close to a known name: another case, a space at the end, a zero byte at the
    // end. The zero byte would go unnoticed if the name were compared as a C string. Where the
    // second field is null, only the start of the error line is compared; the empty name is not
    // null and is compared in full.
    const std::pair<const char*, const char*> unknown[] = {
        {"'titemroot'", "titemroot"}, {"'TItemRoot '", "TItemRoot "}, {"'TItemRoot\\0'", nullptr}, {"''", ""}, {"12", nullptr},
    };
    for (const auto& [argument, name] : unknown) {
        EXPECT_EQ(Call(QStringLiteral("TGetSystemItem(%1)").arg(QLatin1String(argument))), QStringLiteral("0")) << argument;
        const QStringList errors = ScriptErrors();
        ASSERT_EQ(errors.size(), 1) << argument;
        const QString start = QStringLiteral("ERROR <SCRIPT> SYSTEM > TGetSystemItem() > try to get an unknow system item with name=");
        if (name)
            EXPECT_EQ(errors[0], start + QLatin1String(name) + Stack(QLatin1String(name))) << argument;
        else
            EXPECT_TRUE(errors[0].startsWith(start)) << argument;
    }
}

// The template doubles as the first element of the list, at index 0, and each other slot gets a
// copy. With the six slots in force here that makes five copies, model + 1 to model + 5, so the
// index in the list is the slot.
TEST_F(ItemGlobals, ItemsForAllAreOneCopyPerOtherSlotReleasedAnnouncedAndListed)
{
    InitGlobalRes();
    const quint32 model = SharedItem();
    Log();
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("true"));
    EXPECT_EQ(ScriptErrors(), QStringList());

    QList<QPair<quint32, quint64>> expected;
    QList<qint32> listed{qint32(model)};
    for (quint32 id = model + 1; id <= model + 5; ++id) {
        expected << qMakePair(id, quint64(0));
        listed << qint32(id);
    }
    // Only the copies are announced, in slot order and with 0, the owner they are also checked for
    // below. The template is not among them.
    EXPECT_EQ(AddedItems(), expected);
    C_TItem* referencer = Item(C_TItem::ItemReferencer);
    EXPECT_EQ(LongsOf(referencer, kReference), listed);
    // The referencer keeps two kinds of list: under 300 the items of that reference, and under
    // kReferences the numbers of the references made so far.
    EXPECT_EQ(LongsOf(referencer, kReferences), QList<qint32>{kReference});
    EXPECT_TRUE(Item(model)->GetFlag(C_TItem::FLAG_HIDE));
    EXPECT_EQ(Item(model)->GetOwner(), kMe) << "the template is the local user's copy";
    for (quint32 id = model + 1; id <= model + 5; ++id) {
        C_TItem* copy = Item(id);
        ASSERT_NE(copy, nullptr) << id;
        EXPECT_TRUE(copy->GetFlag(C_TItem::FLAG_HIDE)) << id;
        EXPECT_EQ(copy->GetOwner(), 0u) << id;
        EXPECT_EQ(copy->GetParentID(), 65u) << id;
    }

    // The same reference again: refused, listed twice, and nothing announced.
    m_channel.ClearSent();
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("false"));
    const QStringList lines = Log();
    EXPECT_EQ(Containing(lines, QStringLiteral("TCreateForAll() reference property invalid 300")).size(), 1);
    EXPECT_TRUE(Containing(lines, QStringLiteral("<SCRIPT> ")).isEmpty()) << "an error line, not a script error";
    EXPECT_EQ(LongsOf(referencer, kReferences), (QList<qint32>{kReference, kReference}));
    EXPECT_EQ(LongsOf(referencer, kReference), listed);
    EXPECT_TRUE(AddedItems().isEmpty());

    // Found again by slot; the own slot shows its copy.
    struct S_TFind
    {
        const char* arguments;
        qint64 result;
        const char* line;
    };
    // Both arguments are cut to 16 bits, and the slot is read with its sign. So 65536 + 2 is slot
    // 2, 70000 becomes 4464 and lies past the six elements, and reference 65536 becomes 0 and is
    // refused as null. The negative slots stand for the local user's own, here element 0, the
    // template.
    const S_TFind finds[] = {
        {"300, 3", model + 3, nullptr},
        {"300, 65536 + 2", model + 2, nullptr},  // 16 bits
        {"300, 500", 0, "TGetItemForAll() invalid item for reference property 300"},
        {"300, 32767", 0, "TGetItemForAll() invalid item for reference property 300"},
        {"300, 70000", 0, "TGetItemForAll() invalid item for reference property 300"},
        {"301, 1", 0, "TGetItemForAll() invalid item for reference property 301"},
        {"0, 1", 0, "TGetItemForAll() reference property ID NULL"},
        {"65536, 1", 0, "TGetItemForAll() reference property ID NULL"},
        {"300, -1", model, nullptr},
        {"300, -32768", model, nullptr},
        {"300 + 65536, 1", model + 1, nullptr},
    };
    for (const S_TFind& find : finds) {
        EXPECT_EQ(Call(QStringLiteral("TGetItemForAll(%1)").arg(QLatin1String(find.arguments))), QString::number(find.result))
            << find.arguments;
        const QStringList found = Log();
        if (find.line)
            EXPECT_EQ(Containing(found, QLatin1String(find.line)).size(), 1) << find.arguments;
        else
            EXPECT_TRUE(Containing(found, QStringLiteral("TGetItemForAll()")).isEmpty()) << find.arguments;
    }
    // TCreateForAll hid the template as well; it was the lookups with a negative slot that showed
    // it. Slot 3's copy was looked up too and remained hidden, so finding an item does not show it
    // by itself.
    EXPECT_FALSE(Item(model)->GetFlag(C_TItem::FLAG_HIDE)) << "the own copy is shown";
    EXPECT_TRUE(Item(model + 3)->GetFlag(C_TItem::FLAG_HIDE)) << "another slot's copy stays hidden";
}

TEST_F(ItemGlobals, ARoomOfOneUserMakesNoCopyAndParentReferencesPlaceTheCopies)
{
    InitGlobalRes();
    // With one slot there is nobody to copy for: the call still succeeds, and the list holds the
    // template alone.
    ConcreteServersManager()->SetMaxUser(1);
    const quint32 alone = SharedItem();
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(alone)), QStringLiteral("true"));
    EXPECT_TRUE(AddedItems().isEmpty());
    C_TItem* referencer = Item(C_TItem::ItemReferencer);
    EXPECT_EQ(LongsOf(referencer, kReference), QList<qint32>{qint32(alone)});

    // Parents from the copies of reference 301: the copy of slot s goes under its element s.
    ConcreteServersManager()->SetMaxUser(3);
    const quint32 parents = SharedItem();
    ASSERT_EQ(Call(QStringLiteral("TCreateForAll(301, %1)").arg(parents)), QStringLiteral("true"));
    const QList<qint32> parentCopies = LongsOf(referencer, 301);
    ASSERT_EQ(parentCopies.size(), 3);
    const quint32 placed = SharedItem();
    Log();
    ASSERT_EQ(Call(QStringLiteral("TCreateForAll(302, %1, 301)").arg(placed)), QStringLiteral("true"));
    EXPECT_TRUE(Containing(Log(), QStringLiteral("invalid parent")).isEmpty());
    const QList<qint32> placedCopies = LongsOf(referencer, 302);
    ASSERT_EQ(placedCopies.size(), 3);
    EXPECT_EQ(placedCopies[0], qint32(placed));
    // Starts at 1 because element 0 is the template itself and not a copy. The copy of slot 1 must
    // lie under parentCopies[1], that of slot 2 under parentCopies[2].
    for (int slot = 1; slot < 3; ++slot)
        EXPECT_EQ(Item(quint32(placedCopies[slot]))->GetParentID(), quint32(parentCopies[slot])) << slot;

    // A parent reference whose elements are 0, and one that does not exist, read as 0: the
    // copies keep the template's parent, one line per copy.
    ASSERT_EQ(Call(QStringLiteral("TAddItemProperty(1024, false, 77, 'TLong', 3)")), QStringLiteral("true"));
    for (const char* parentReference : {"77", "78"}) {
        const quint32 model = SharedItem();
        Log();
        // arg() replaces both %1 at once, so for "77" the script runs TCreateForAll(303 + 77,
        // model, 77). The sum gives each round a reference of its own, 380 and then 381, since a
        // reference used before would be refused.
        ASSERT_EQ(Call(QStringLiteral("TCreateForAll(303 + %1, %2, %1)").arg(QLatin1String(parentReference)).arg(model)),
                  QStringLiteral("true"));
        // Two lines, because three slots mean two copies and each is reported by itself. The call
        // still answers true.
        EXPECT_EQ(Containing(Log(), QStringLiteral("TCreateForAll() invalid parent for reference property %1")
                                        .arg(QLatin1String(parentReference)))
                      .size(),
                  2)
            << parentReference;
        // mid(1) skips the template at the head of the list, so that only the copies are checked.
        for (qint32 copy : LongsOf(referencer, quint16(303 + QByteArray(parentReference).toInt())).mid(1))
            EXPECT_EQ(Item(quint32(copy))->GetParentID(), 65u) << parentReference;
    }
    // A fourth argument: no parent reference at all.
    const quint32 four = SharedItem();
    Log();
    // Property 77 still holds zeros, so a parent reference of 77 would log "invalid parent" again.
    // The silence shows that it is not used when a fourth argument follows.
    ASSERT_EQ(Call(QStringLiteral("TCreateForAll(400, %1, 77, 1)").arg(four)), QStringLiteral("true"));
    EXPECT_TRUE(Containing(Log(), QStringLiteral("invalid parent")).isEmpty());
}

// Without the table's global resources there is no list to write: nothing changes.
TEST_F(ItemGlobals, WithoutTheReferencerOrItsListItemsForAllAreRefusedAndTheTemplateStaysVisible)
{
    const quint32 model = SharedItem();
    Log();
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("false"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("TCreateForAll() critical error : no referencer")).size(), 1);
    // The refusal must come before the template is hidden; otherwise a failed call would leave the
    // item invisible with no list through which it could be found and shown again.
    EXPECT_FALSE(Item(model)->GetFlag(C_TItem::FLAG_HIDE));
    EXPECT_TRUE(AddedItems().isEmpty());
    EXPECT_EQ(Call(QStringLiteral("TGetItemForAll(%1, 1)").arg(kReference)), QStringLiteral("0"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("TGetItemForAll() critical error : no referencer")).size(), 1);

    // The referencer without its list.
    ASSERT_NE(m_manager->CreateItem(C_TItem::ItemRootID, false, C_TItem::ItemReferencer), nullptr);
    Log();
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("false"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("TCreateForAll() critical error : no referencer")).size(), 1);
    EXPECT_FALSE(Item(model)->GetFlag(C_TItem::FLAG_HIDE));
    EXPECT_EQ(Item(C_TItem::ItemReferencer)->FindProperty(kReference), nullptr);
    EXPECT_TRUE(AddedItems().isEmpty());

    // Reference 0 and a missing template come first, as before.
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(0, %1)").arg(model)), QStringLiteral("false"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("TCreateForAll() reference property ID NULL")).size(), 1);
    // A missing template is refused without any line. Since the referencer still has no list here,
    // the silence also shows that the template is checked before the referencer.
    EXPECT_EQ(Call(QStringLiteral("TCreateForAll(300, -1)")), QStringLiteral("false"));
    EXPECT_EQ(Log(), QStringList());
}

TEST_F(ItemGlobals, TheUserKeyThePluginMessageAndTheForcedRepaint)
{
    // A pair of quotes is an empty string that the script did receive; a call without a result
    // would give an empty text without quotes.
    EXPECT_EQ(Call(QStringLiteral("TGetMyUID()")), QStringLiteral("\"\""));
    C_TNoluBE::Get()->SetUserKey(QStringLiteral("1a2b"));
    EXPECT_EQ(Call(QStringLiteral("TGetMyUID()")), QStringLiteral("\"1a2b\""));
    EXPECT_EQ(Call(QStringLiteral("TGetMyUID(1, {}, nil)")), QStringLiteral("\"1a2b\""));
    EXPECT_EQ(Log(), QStringList());

    // The first argument becomes the name: the number 12 turns into "12", while true gives an
    // empty name. The Lua escapes 195 and 169 are the bytes 0xC3 and 0xA9, so the expected name
    // has to be read as UTF-8. The other arguments may be of any type shown here without adding a
    // line.
    const std::pair<const char*, const char*> messages[] = {
        {"'lib', 3, 'x'", "lib"}, {"12, '3', {}", "12"}, {"true, nil, print", ""}, {"'\\195\\169', 0/0, 1", "\xc3\xa9"},
    };
    for (const auto& [arguments, name] : messages) {
        EXPECT_EQ(Call(QStringLiteral("TSendDllMsg(%1)").arg(QLatin1String(arguments))), QString()) << arguments;
        EXPECT_EQ(Log(), QStringList{QStringLiteral("WARNING C_TAppInterface::ReceiveLuaMessage(") + QString::fromUtf8(name) +
                                     QStringLiteral(") unknown dll")})
            << arguments;
    }

    C_TRecordingAdminGUI gui;
    m_main->AttachGUI(&gui, nullptr, false);
    if (!C_TRenderer2DQtSoft::GetInstance()) C_TRenderer2DQtSoft::Create();
    m_main->SetRendererReady(true);
    // Attaching the GUI and making the renderer ready may record calls of their own. They are
    // dropped so that the count covers ForceNewRender alone.
    gui.m_calls.clear();
    EXPECT_EQ(Call(QStringLiteral("ForceNewRender(1, 2)")), QString());
    int refreshes = 0;
    for (const auto& call : gui.m_calls)
        if (call.operation == QLatin1String("RefreshCenterPanel")) ++refreshes;
    EXPECT_EQ(refreshes, 1);
    m_main->SetRendererReady(false);
    // The GUI lives on this test's stack, so it has to be detached before the function ends or
    // m_main would keep a dangling pointer. The checks since the attachment are EXPECT, which do
    // not return early, so this line is reached even when one fails.
    m_main->AttachGUI(nullptr, nullptr, false);
}

// The copies are items of their own: the template's children stay the template's, so that
// deleting a copy leaves them.
TEST_F(ItemGlobals, CopiesForAllDoNotTakeTheTemplatesChildren)
{
    InitGlobalRes();
    ConcreteServersManager()->SetMaxUser(2);
    const quint32 model = SharedItem();
    // Shared too, since SharedItem() left the global mode on. The child uses up a shared number
    // after the template's, so the copy is looked up by its slot below instead of being counted as
    // model + 1.
    const QString child = Call(QStringLiteral("TCreateItem(%1, false)").arg(model));
    ASSERT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("true"));
    const QString copy = Call(QStringLiteral("TGetItemForAll(%1, 1)").arg(kReference));
    ASSERT_NE(copy, QStringLiteral("0"));
    EXPECT_EQ(Call(QStringLiteral("TGetChildren(%1)").arg(copy)), QStringLiteral("{}"));
    EXPECT_EQ(Call(QStringLiteral("TGetChildren(%1)").arg(model)), QStringLiteral("{%1}").arg(child));
    // Deleting an item takes its children along, so a copy that had listed the template's child
    // would remove it here. The child and the template's list must both be unchanged afterwards.
    EXPECT_EQ(Call(QStringLiteral("TDeleteItem(%1)").arg(copy)), QStringLiteral("true"));
    EXPECT_EQ(Call(QStringLiteral("TItemExists(%1)").arg(child)), QStringLiteral("true"));
    EXPECT_EQ(Call(QStringLiteral("TGetChildren(%1)").arg(model)), QStringLiteral("{%1}").arg(child));
}

// The own copy is shown when the local user may write it; otherwise the line says so, and
// the number still comes back.
TEST_F(ItemGlobals, AnOwnCopyThatCannotBeShownIsStillFoundAndSaysSo)
{
    InitGlobalRes();
    ConcreteServersManager()->SetMaxUser(2);
    const quint32 model = SharedItem();
    ASSERT_EQ(Call(QStringLiteral("TCreateForAll(%1, %2)").arg(kReference).arg(model)), QStringLiteral("true"));
    // The template still belongs to the local user after TCreateForAll, so it is released first to
    // let user 0x99 take it. From then on the local user may no longer write to it.
    Item(model)->Release();
    ASSERT_TRUE(Item(model)->TryAcquire(0x99));
    Log();
    EXPECT_EQ(Call(QStringLiteral("TGetItemForAll(%1, -1)").arg(kReference)), QString::number(model));
    EXPECT_EQ(Containing(Log(), QStringLiteral("TGetItemForAll() Failed to show item %1").arg(model)).size(), 1);
    // The hidden flag is still set, so the returned number alone does not tell the script that its
    // own copy is visible.
    EXPECT_TRUE(Item(model)->GetFlag(C_TItem::FLAG_HIDE));
}
