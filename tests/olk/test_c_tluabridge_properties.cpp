// The property and flag globals as a package's scripts call them: values converted by the
// property's type, runs of values and their bad elements, missing properties, sizes and
// their range, the write right of shared properties, creation with and without values,
// custom names, and the flags.
#include "c_titemglobalsworld.h"

#include <QRegularExpression>

// Fixture that creates one item through TCreateItem for the test to act on. A test sends script
// text through On() or Call() and compares the returned values as text, empty text meaning the
// call gave no value. It then looks at the C++ item itself and at the log. Log() and
// ScriptErrors() hand over the lines gathered so far and drop them, so every check sees only what
// was logged since the one before, and the order of these reads matters.
class PropertyGlobals : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        // The result comes back as text. Text that is no number converts to 0, which the assertion
        // below is there to catch before a test runs on a bad ID.
        m_item = quint32(Call(QStringLiteral("TCreateItem(65)")).toDouble());
        ASSERT_GE(m_item, C_TItem::ItemFirstLocal);
        // Drops the lines logged while the item was created, so that a test starts with an empty
        // log.
        Log();
    }
    // The call with "I" standing for the test's item.
    QString On(const QString& call)
    {
        static const QRegularExpression placeholder(QStringLiteral("\\bI\\b"));
        return Call(QString(call).replace(placeholder, QString::number(m_item)));
    }
    // Looks the item up by its ID on each use instead of keeping a pointer.
    C_TItem* TheItem() const { return Item(m_item); }
    QString Name(quint16 number) const { return C_TProperty::GetPropertyName(number); }

    quint32 m_item = 0;
};

TEST_F(PropertyGlobals, ValuesAreConvertedByThePropertysType)
{
    // One property of each type with a single element, so index 0 is the only valid one in the
    // cases below.
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1001, 'TDouble', 1)")), QStringLiteral("true"));
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1002, 'TLong', 1)")), QStringLiteral("true"));
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1003, 'TString', 1)")), QStringLiteral("true"));
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1004, 'TBool', 1)")), QStringLiteral("true"));
    struct S_TCase
    {
        int property;
        const char* value;
        // Null where the value can't be compared as text; its length is checked instead.
        const char* readBack;
    };
    // TDouble keeps 32-bit float precision: 0.1 comes back as 0.10000000149011612, 2^24 + 1 as
    // 2^24, and 1e300 as inf. TLong drops the fraction and keeps the low 32 bits, so 2^32 + 7
    // gives 7 and 2^31 turns negative, while NaN and infinity give 0. TString takes only strings,
    // so the number 12 becomes empty. TBool follows Lua's truth rule, where 0 and '' are true.
    const S_TCase cases[] = {
        {1001, "0.1", "0.10000000149011612"}, {1001, "16777217", "16777216"},  {1001, "'2.5'", "2.5"},
        {1001, "'x'", "0"},                    {1001, "1e300", "inf"},          {1001, "-1e300", "-inf"},
        {1001, "true", "0"},                   {1002, "3.9", "3"},              {1002, "-3.9", "-3"},
        {1002, "true", "0"},                   {1002, "'12'", "12"},            {1002, "2^32 + 7", "7"},
        {1002, "2^31", "-2147483648"},         {1002, "0/0", "0"},              {1002, "math.huge", "0"},
        {1003, "12", "\"\""},                  {1003, "'12'", "\"12\""},        {1003, "{}", "\"\""},
        {1003, "'a\\0b'", nullptr},            {1004, "0", "true"},             {1004, "nil", "false"},
        {1004, "''", "true"},                  {1004, "false", "false"},        {1004, "print", "true"},
    };
    for (const S_TCase& test : cases) {
        EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, %1, 0, %2)").arg(test.property).arg(QLatin1String(test.value))),
                  QString())
            << test.value;
        if (test.readBack)
            EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, %1, 0)").arg(test.property)), QLatin1String(test.readBack))
                << test.property << " " << test.value;
        else
            EXPECT_EQ(On(QStringLiteral("#TGetPropertyValue(I, %1, 0)").arg(test.property)), QStringLiteral("3"));
        // A value of the wrong type is converted silently; it is not a script error.
        EXPECT_EQ(ScriptErrors(), QStringList()) << test.value;
    }
}

TEST_F(PropertyGlobals, ARunOfValuesWritesEachElementOnItsOwnAndStopsAtNothing)
{
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1001, 'TLong', 2)")), QStringLiteral("true"));
    // Three values for two elements: 5 and 6 go to indexes 0 and 1, and 7 is aimed at index 2.
    // That last one is reported by the property's own index line, not by a script error, and does
    // not undo the first two.
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, 0, 5, 6, 7)")), QString());
    EXPECT_EQ(LongsOf(TheItem(), 1001), (QList<qint32>{5, 6}));
    const QStringList lines = Log();
    EXPECT_TRUE(Containing(lines, QStringLiteral("<SCRIPT> ")).isEmpty());
    EXPECT_EQ(Containing(lines, QStringLiteral("index invalid : index=2 and size=2")).size(), 1);
    EXPECT_EQ(TheItem()->FindProperty(1001)->GetSize(), 2) << "nothing else changed";

    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, 1, 8)")), QString());
    EXPECT_EQ(LongsOf(TheItem(), 1001), (QList<qint32>{5, 8}));
    // A negative start refuses the whole run, including the second 9, which would have landed on
    // the valid index 0.
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, -1, 9, 9)")), QString());
    EXPECT_EQ(ScriptErrors(),
              QStringList{ScriptError(QStringLiteral("TSetPropertyValue() > index < 0, don't forget LUA index start at 1, property =") +
                                          Name(1001),
                                      StackNumber(m_item) + QStringLiteral(", 1001, -1, 9, 9"))});
    EXPECT_EQ(LongsOf(TheItem(), 1001), (QList<qint32>{5, 8})) << "nothing written";
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, 2^32, 4)")), QString()) << "index 0 in 32 bits";
    EXPECT_EQ(LongsOf(TheItem(), 1001), (QList<qint32>{4, 8}));
    // 1001 + 65536 keeps only its low 16 bits, which is 1001 again, so element 1 of the same
    // property is written.
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001 + 65536, 1, 3)")), QString()) << "16-bit numbers";
    EXPECT_EQ(LongsOf(TheItem(), 1001), (QList<qint32>{4, 3}));
}

TEST_F(PropertyGlobals, AMissingPropertyIsNamedAndGetsNothingOrOneNil)
{
    const QString item = QString::number(m_item);
    const QString shown = StackNumber(m_item);
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 999, 0, 1)")), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TSetPropertyValue() > property null, item ID=") + item +
                                                          QStringLiteral(", property =USER_PROPERTY_999"),
                                                      shown + QStringLiteral(", 999, 0, 1"))});
    // This message gives the bare number 999, while the other three give the property's name.
    EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, 999, 0)")), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TGetPropertyValue() > property null, item ID=") + item +
                                                          QStringLiteral(", property ID=999"),
                                                      shown + QStringLiteral(", 999, 0"))});
    // A size query answers with one nil, unlike TGetPropertyValue, which gives no value at all.
    // Call() shows the two differently, as nil and as empty text.
    EXPECT_EQ(On(QStringLiteral("TGetPropertySize(I, 999)")), QStringLiteral("nil"));
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TGetPropertySize() > property null, item ID=") + item +
                                                          QStringLiteral(", property =USER_PROPERTY_999"),
                                                      shown + QStringLiteral(", 999"))});
    EXPECT_EQ(On(QStringLiteral("TSetPropertySize(I, 999, 3)")), QString());
    EXPECT_EQ(ScriptErrors(), QStringList{ScriptError(QStringLiteral("TSetPropertySize() > property null, item ID=") + item +
                                                          QStringLiteral(", property =USER_PROPERTY_999"),
                                                      shown + QStringLiteral(", 999, 3"))});

    // Property 0, in each global that reads one.
    const std::pair<const char*, const char*> zero[] = {
        {"TSetPropertyValue(I, 0, 0, 1)", ""}, {"TGetPropertyValue(I, 0, 0)", ""}, {"TGetPropertySize(I, 0)", ""},
        {"TSetPropertySize(I, 0, 1)", ""},     {"TPropertyExists(I, 0)", "false"},  {"TDeleteProperty(I, 0)", "false"},
        {"TGetPropertySize(I, 65536)", ""},
    };
    for (const auto& [call, result] : zero) {
        EXPECT_EQ(On(QLatin1String(call)), QLatin1String(result)) << call;
        // The global's name is the text before the first bracket, since each message starts with
        // the name of the global that was called.
        const QString name = QString::fromLatin1(call).section(QLatin1Char('('), 0, 0);
        const QStringList errors = ScriptErrors();
        ASSERT_EQ(errors.size(), 1) << call;
        // Compared as a prefix, so the arguments listed in the stack part are not checked.
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + name + QStringLiteral("() > property ID NULL") +
                                         Stack(QString())))
            << errors[0].toStdString();
    }
}

TEST_F(PropertyGlobals, ReadingAtTheSizeGivesTheTypesZeroAndThePropertysLine)
{
    const std::pair<const char*, const char*> types[] = {
        {"TLong", "0"}, {"TDouble", "0"}, {"TBool", "false"}, {"TString", "\"\""}};
    quint16 number = 1100;
    for (const auto& [type, zero] : types) {
        // Raised before use, so the four types get 1101 to 1104 and never share a property.
        ++number;
        ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, %1, '%2', 2)").arg(number).arg(QLatin1String(type))),
                  QStringLiteral("true"));
        // With size 2 the valid indexes are 0 and 1, so index 2 is the first one past the end. The
        // script still gets a value of the property's type, not nil.
        EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, %1, 2)").arg(number)), QLatin1String(zero)) << type;
        const QStringList lines = Log();
        EXPECT_TRUE(Containing(lines, QStringLiteral("<SCRIPT> ")).isEmpty()) << type;
        EXPECT_EQ(Containing(lines, QStringLiteral("index invalid : index=2 and size=2")).size(), 1) << type;
        // Lines logged by this read stay until Log() runs in the next round. They must therefore
        // hold neither a script error nor the index=2 text that is counted there.
        EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, %1, -1)").arg(number)), QLatin1String(zero)) << type;
        EXPECT_EQ(On(QStringLiteral("TGetPropertySize(I, %1)").arg(number)), QStringLiteral("2")) << type;
    }
}

TEST_F(PropertyGlobals, SizesAreRefusedOutsideZeroTo4096)
{
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1001, 'TString', 2, 'a', 'b')")), QStringLiteral("true"));
    // An expected -1 stands for a refusal. The number is cut to 32 bits before the range check:
    // 2^32 + 4097 becomes 4097 and is refused, 2^32 + 1 becomes 1 and is accepted. Text that is no
    // number and NaN both become 0, which is a valid size here.
    const std::pair<const char*, int> cases[] = {
        {"-1", -1}, {"4097", -1}, {"2^32 + 4097", -1}, {"0", 0}, {"4096", 4096}, {"3", 3}, {"2^32 + 1", 1},
        {"'x'", 0}, {"0/0", 0},
    };
    for (const auto& [size, expected] : cases) {
        // Read before the call because the size depends on the cases already run; a refused call
        // has to leave exactly this size.
        const int before = TheItem()->FindProperty(1001)->GetSize();
        EXPECT_EQ(On(QStringLiteral("TSetPropertySize(I, 1001, %1)").arg(QLatin1String(size))), QString()) << size;
        const QStringList errors = ScriptErrors();
        if (expected < 0) {
            ASSERT_EQ(errors.size(), 1) << size;
            EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > TSetPropertySize() > property size must be in [0;4096]") +
                                             Stack(QString())))
                << errors[0].toStdString();
            EXPECT_EQ(TheItem()->FindProperty(1001)->GetSize(), before) << size;
        } else {
            EXPECT_EQ(errors, QStringList()) << size;
            EXPECT_EQ(TheItem()->FindProperty(1001)->GetSize(), expected) << size;
            EXPECT_EQ(On(QStringLiteral("TGetPropertySize(I, 1001)")), QString::number(expected));
        }
    }
    // Grown again: new elements are empty, the old ones were dropped.
    EXPECT_EQ(On(QStringLiteral("TSetPropertySize(I, 1001, 2)")), QString());
    EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, 1001, 0)")), QStringLiteral("\"\""));
}

// A shared property is part of the item's synchronised state: its size changes only where
// the item may be written, and the change travels with the item's next change record.
TEST_F(PropertyGlobals, ASharedPropertysSizeNeedsTheWriteRightAndIsRecordedAsChanged)
{
    C_TItem* mine = Make(kFirstShared + 10, 0, kMe);
    C_TItem* theirs = Make(kFirstShared + 3355443 + 10);
    Longs(mine, 1000, {1, 2});
    Longs(theirs, 1000, {1, 2});
    // Same item, but a local property, to show that the write right is asked for shared properties
    // and not for the item as a whole.
    Longs(theirs, 1001, {1, 2}, true);  // local
    theirs->TryAcquire(0x99);           // held by slot 1's user
    mine->SerializeChangeRecord();      // empties the changed list
    theirs->SerializeChangeRecord();
    ASSERT_TRUE(mine->GetChangedPropertyIDs().isEmpty());
    // No later step reads the log until the check after the refused call, so that check also
    // proves that the accepted calls on the first item logged nothing.
    Log();

    EXPECT_EQ(Call(QStringLiteral("TSetPropertySize(%1, 1000, 5)").arg(mine->GetID())), QString());
    EXPECT_EQ(mine->FindProperty(1000)->GetSize(), 5);
    // The resize alone must list the property, as no value was written. Without that entry the new
    // size would not be part of the next change record.
    EXPECT_EQ(mine->GetChangedPropertyIDs(), QList<quint16>{1000});
    EXPECT_TRUE(mine->IsModified());
    // The size it has already: nothing to send.
    mine->SerializeChangeRecord();
    EXPECT_EQ(Call(QStringLiteral("TSetPropertySize(%1, 1000, 5)").arg(mine->GetID())), QString());
    EXPECT_TRUE(mine->GetChangedPropertyIDs().isEmpty());

    // Cleared first, so that the flag read after the refused call can only have been set by that
    // call.
    theirs->SetModified(false);
    EXPECT_EQ(Call(QStringLiteral("TSetPropertySize(%1, 1000, 5)").arg(theirs->GetID())), QString());
    EXPECT_EQ(theirs->FindProperty(1000)->GetSize(), 2) << "refused";
    EXPECT_TRUE(theirs->GetChangedPropertyIDs().isEmpty());
    EXPECT_FALSE(theirs->IsModified());
    EXPECT_EQ(Log(), QStringList()) << "refused silently, like the setters";

    // A local property resizes whoever holds the item, and records nothing.
    EXPECT_EQ(Call(QStringLiteral("TSetPropertySize(%1, 1001, 4)").arg(theirs->GetID())), QString());
    EXPECT_EQ(theirs->FindProperty(1001)->GetSize(), 4);
    EXPECT_TRUE(theirs->GetChangedPropertyIDs().isEmpty());

    // The same item writes its values through the setters, also refused for the other user.
    EXPECT_EQ(Call(QStringLiteral("TSetPropertyValue(%1, 1000, 0, 7)").arg(theirs->GetID())), QString());
    EXPECT_EQ(LongsOf(theirs, 1000), (QList<qint32>{1, 2}));
}

TEST_F(PropertyGlobals, CreationChecksItsArgumentsAndTakesTheValuesCount)
{
    const QString item = QString::number(m_item);
    struct S_TCase
    {
        const char* call;
        const char* result;
        const char* error;  // the script error's text, or null
    };
    // Bad arguments give a script error and no value. A well-formed call that can't be carried
    // out, such as one for an item that doesn't exist, gives false without a script error. Type
    // names must match exactly, in case and without spaces, and a number is not taken as a type
    // name.
    const S_TCase cases[] = {
        {"TAddItemProperty(0, true, 5, 'TLong', 1)", "", "TAddItemProperty() > GetItemID parameter #1 = 0"},
        {"TAddItemProperty(I, true, 0, 'TLong', 1)", "", "TAddItemProperty() > property ID NULL"},
        {"TAddItemProperty(I, true, 65536, 'TLong', 1)", "", "TAddItemProperty() > property ID NULL"},
        {"TAddItemProperty(I, true, 5, 'tlong', 1)", "", "TAddItemProperty() > type unknow, type=0"},
        {"TAddItemProperty(I, true, 5, 'TLong ', 1)", "", "TAddItemProperty() > type unknow, type=0"},
        {"TAddItemProperty(I, true, 5, 1, 1)", "", "TAddItemProperty() > type empty"},
        {"TAddItemProperty(I, true, 5, '', 1)", "", "TAddItemProperty() > type empty"},
        {"TAddItemProperty(I, true, 5, 'TLong', 0)", "", "TAddItemProperty() > size = 0"},
        {"TAddItemProperty(I, true, 5, 'TLong', 'x')", "", "TAddItemProperty() > size = 0"},
        {"TAddItemProperty(406999999, true, 5, 'TLong', 1)", "false", nullptr},
        {"TAddItemProperty(-1, true, 5, 'TLong', 1)", "false", nullptr},
        {"TAddItemProperty(I, true, 5, 'TLong', 65536)", "false", nullptr},  // 16 bits: size 0
    };
    for (const S_TCase& test : cases) {
        EXPECT_EQ(On(QLatin1String(test.call)), QLatin1String(test.result)) << test.call;
        const QStringList errors = ScriptErrors();
        // Without an expected error there must be no script error at all, though other log lines
        // are allowed.
        if (!test.error) {
            EXPECT_EQ(errors, QStringList()) << test.call;
            continue;
        }
        ASSERT_EQ(errors.size(), 1) << test.call;
        EXPECT_TRUE(errors[0].startsWith(QStringLiteral("ERROR <SCRIPT> SYSTEM > ") + QLatin1String(test.error) + Stack(QString())))
            << errors[0].toStdString();
    }
    // None of the refused calls may leave a half-made property behind.
    EXPECT_EQ(TheItem()->FindProperty(5), nullptr);
    // Called again because the loop has already used up the log; this time the manager's own line
    // is checked. 65536 passes the script's test for a non-zero size, but is 0 once cut to 16
    // bits.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 5, 'TLong', 65536)")), QStringLiteral("false"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("C_TItemManager::AddItemProperty() > property size null")).size(), 1);
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(406999999, true, 5, 'TLong', 1)")), QStringLiteral("false"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("C_TItemManager::AddItemProperty() > item doesn't exists, itemID=406999999")).size(), 1);

    // The values count; the size only has to be non-zero.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, nil, 6, 'TLong', 3, 7)")), QStringLiteral("true"));
    EXPECT_EQ(LongsOf(TheItem(), 6), QList<qint32>{7});
    // Without values the given size counts, cut to 16 bits: 70000 - 65536 = 4464. The 4096 limit
    // of TSetPropertySize is not applied on creation.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 7, 'TLong', 70000)")), QStringLiteral("true"));
    EXPECT_EQ(TheItem()->FindProperty(7)->GetSize(), 4464) << "70000 in 16 bits";
    // Three values beat the given size of 1, and each is converted as in TSetPropertyValue: '2'
    // becomes 2 and the table becomes 0.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 8, 'TDouble', 1, 0.1, '2', {})")), QStringLiteral("true"));
    EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, 8, 0), TGetPropertyValue(I, 8, 1), TGetPropertyValue(I, 8, 2)")),
              QStringLiteral("0.10000000149011612, 2, 0"));
    // An explicit nil counts as a value, so the size is 3 and element 1 is false.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 9, 'TBool', 1, 0, nil, false)")), QStringLiteral("true"));
    EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, 9, 0), TGetPropertyValue(I, 9, 1), TGetPropertySize(I, 9)")),
              QStringLiteral("true, false, 3"));
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 10, 'TString', 1, 'a', 12)")), QStringLiteral("true"));
    EXPECT_EQ(On(QStringLiteral("TGetPropertyValue(I, 10, 0), TGetPropertyValue(I, 10, 1)")), QStringLiteral("\"a\", \"\""));

    // The same number and kind again: refused, the first one kept.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 6, 'TString', 1, 'x')")), QStringLiteral("false"));
    EXPECT_EQ(LongsOf(TheItem(), 6), QList<qint32>{7});
    EXPECT_EQ(ScriptErrors(), QStringList());

    // More values than 16 bits count: the size wraps, and the values past it get the
    // property's index lines.
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 11, 'TLong', 1, table.unpack((function() local t = {} "
                                "for i = 1, 65538 do t[i] = i end return t end)()))")),
              QStringLiteral("true"));
    EXPECT_EQ(LongsOf(TheItem(), 11), (QList<qint32>{1, 2}));
    // Discards the index lines of the surplus values.
    Log();
}

TEST_F(PropertyGlobals, SharedPropertiesOnlyInTheGlobalModeByNilOrFalse)
{
    struct S_TCase
    {
        bool globalMode;
        const char* local;
        bool shared;
    };
    // Outside the global mode the argument makes no difference and the property is local. In the
    // global mode nil and false make it shared, while any value that Lua holds true makes it
    // local, and 0 is one of them.
    const S_TCase cases[] = {
        {false, "false", false}, {false, "nil", false}, {false, "true", false},
        {true, "false", true},   {true, "nil", true},   {true, "true", false}, {true, "0", false},
    };
    C_TItem* item = Make(kFirstShared + 20, 0, kMe);
    quint16 number = 2000;
    for (const S_TCase& test : cases) {
        C_TLUABridge::s_globalMode = test.globalMode;
        // A new number for each row, since a number that is already taken would be refused and
        // hide the result.
        ++number;
        EXPECT_EQ(Call(QStringLiteral("TAddItemProperty(%1, %2, %3, 'TLong', 1)").arg(item->GetID()).arg(QLatin1String(test.local)).arg(number)),
                  QStringLiteral("true"))
            << test.local;
        EXPECT_EQ(item->FindGlobalProperty(number) != nullptr, test.shared) << test.globalMode << " " << test.local;
        // Both lookups are checked, so the property must be in the one list and absent from the
        // other.
        EXPECT_EQ(item->FindLocalProperty(number) != nullptr, !test.shared) << test.globalMode << " " << test.local;
    }
    // A shared property needs the write right; a local one does not.
    C_TLUABridge::s_globalMode = true;
    C_TItem* theirs = Make(kFirstShared + 3355443 + 20, 0, 0x99);
    EXPECT_EQ(Call(QStringLiteral("TAddItemProperty(%1, false, 5, 'TLong', 1)").arg(theirs->GetID())), QStringLiteral("false"));
    EXPECT_EQ(Call(QStringLiteral("TAddItemProperty(%1, true, 5, 'TLong', 1)").arg(theirs->GetID())), QStringLiteral("true"));
}

TEST_F(PropertyGlobals, GeneratedNumbersAreTheNamesChecksumOnce)
{
    // 36974 is 0x906E, the CRC-16/X-25 checksum of these nine characters. The name must not have
    // been generated before this call, or the answer would be 0.
    EXPECT_EQ(Call(QStringLiteral("TGenerateProperty('123456789')")), QStringLiteral("36974"));
    EXPECT_EQ(Log(), QStringList());
    // A name that is already known gives 0 and a log line, not its number again, so a script has
    // to keep the number from the first call.
    EXPECT_EQ(Call(QStringLiteral("TGenerateProperty('123456789')")), QStringLiteral("0"));
    EXPECT_EQ(Containing(Log(), QStringLiteral("C_TProperty::GeneratePropertyID(123456789) already exists")).size(), 1);
    EXPECT_EQ(Call(QStringLiteral("TGenerateProperty(123456789)")), QStringLiteral("0")) << "a number gives its text";
    EXPECT_EQ(Containing(Log(), QStringLiteral("C_TProperty::GeneratePropertyID(123456789) already exists")).size(), 1);
    // A generated number is now shown by its text instead of the USER_PROPERTY_ form used for
    // unnamed numbers.
    EXPECT_EQ(C_TProperty::GetPropertyName(36974), QStringLiteral("123456789"));
    // For arguments that are no text only the result's type is fixed; which number comes back is
    // left open.
    for (const char* other : {"{}", "true", "nil"})
        EXPECT_EQ(Call(QStringLiteral("type(TGenerateProperty(%1))").arg(QLatin1String(other))), QStringLiteral("\"number\"")) << other;
    Log();
}

TEST_F(PropertyGlobals, ExistenceIsTheNumberOneAndDeletionAnswersOnlyForZero)
{
    ASSERT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1001, 'TLong', 1)")), QStringLiteral("true"));
    EXPECT_EQ(On(QStringLiteral("TPropertyExists(I, 1001)")), QStringLiteral("1"));
    // The type is checked because 1 is not equal to true in Lua: a script may test the result in a
    // condition, but comparing it with true fails.
    EXPECT_EQ(On(QStringLiteral("type(TPropertyExists(I, 1001))")), QStringLiteral("\"number\""));
    EXPECT_EQ(On(QStringLiteral("TPropertyExists(I, 1002)")), QStringLiteral("false"));
    for (const char* item : {"0", "406999999", "-1", "'x'", "{}"})
        EXPECT_EQ(Call(QStringLiteral("TPropertyExists(%1, 1001)").arg(QLatin1String(item))), QStringLiteral("false")) << item;
    EXPECT_EQ(Log(), QStringList()) << "no line for a missing item";

    // Deleting a missing property and deleting an existing one look the same to the script: no
    // value and no error. Only TPropertyExists tells whether the property is gone.
    EXPECT_EQ(On(QStringLiteral("TDeleteProperty(I, 999)")), QString());
    EXPECT_EQ(On(QStringLiteral("TDeleteProperty(I, 1001)")), QString());
    EXPECT_EQ(On(QStringLiteral("TPropertyExists(I, 1001)")), QStringLiteral("false"));
    EXPECT_EQ(ScriptErrors(), QStringList());
}

TEST_F(PropertyGlobals, FlagsDefaultToOnReachTheMembersForFlag11AndReadFalseBeyondTheWords)
{
    C_TItem* item = Make(kFirstShared + 30, 0, kMe);
    C_TItem* member = new C_TItem(m_manager, kFirstShared + 31);
    C_TItem* inner = new C_TItem(m_manager, kFirstShared + 32);
    // Builds two levels, item to member to inner, so that flag 11 below has to pass through a
    // member to reach the innermost item.
    ASSERT_TRUE(member->AddMember(inner));
    ASSERT_TRUE(item->AddMember(member));
    const QString id = QString::number(item->GetID());
    Log();

    EXPECT_EQ(Call(QStringLiteral("TGetFlag(%1, 500)").arg(id)), QStringLiteral("false"));
    // Leaving the value out switches the flag on, but an explicit nil switches it off, as the call
    // with nil below shows. The two must be told apart by the number of arguments.
    EXPECT_EQ(Call(QStringLiteral("TSetFlag(%1, 4)").arg(id)), QString());
    EXPECT_EQ(Call(QStringLiteral("TGetFlag(%1, 4)").arg(id)), QStringLiteral("true"));
    EXPECT_EQ(Call(QStringLiteral("TSetFlag(%1, 4, nil)").arg(id)), QString());
    EXPECT_EQ(Call(QStringLiteral("TGetFlag(%1, 4)").arg(id)), QStringLiteral("false"));
    // Flag numbers are cut to 16 bits, so 65536 + 200 sets flag 200.
    EXPECT_EQ(Call(QStringLiteral("TSetFlag(%1, 65536 + 200, 1)").arg(id)), QString());
    EXPECT_EQ(Call(QStringLiteral("TGetFlag(%1, 200)").arg(id)), QStringLiteral("true"));
    // The highest 16-bit number lies far beyond the stored flags and has to read as false, without
    // an error.
    EXPECT_EQ(Call(QStringLiteral("TGetFlag(%1, 65535)").arg(id)), QStringLiteral("false"));

    EXPECT_EQ(Call(QStringLiteral("TSetFlag(%1, 11, true)").arg(id)), QString());
    EXPECT_TRUE(item->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_TRUE(member->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));
    EXPECT_TRUE(inner->GetFlag(C_TItem::FLAG_KEEP_OWNERSHIP));

    C_TItem* theirs = Make(kFirstShared + 3355443 + 30, 0, 0x99);
    EXPECT_EQ(Call(QStringLiteral("TSetFlag(%1, 4)").arg(theirs->GetID())), QString());
    EXPECT_FALSE(theirs->GetFlag(C_TItem::FLAG_HIDE)) << "refused silently";
    EXPECT_EQ(ScriptErrors(), QStringList());
}

// -1 is "no item": every global that resolves its item does nothing and logs nothing but
// the debug line.
TEST_F(PropertyGlobals, MinusOneIsNoItemSilently)
{
    // The last two calls give -1 by wrapping: the low 32 bits of 2^32 - 1 and of 2^40 - 1 are all
    // ones.
    const char* calls[] = {
        "TSetParent(-1, 65)",         "TSetZone(-1, 1)",           "TGetParent(-1)",
        "TGetChildren(-1)",           "TGetOwner(-1)",             "TGetPropertyValue(-1, 1, 0)",
        "TSetPropertyValue(-1, 1, 0, 1)", "TGetPropertySize(-1, 1)", "TSetPropertySize(-1, 1, 1)",
        "TDeleteProperty(-1, 1)",     "TSetFlag(-1, 4)",           "TGetFlag(-1, 4)",
        "TGetParent(2^32 - 1)",       "TGetParent(2^40 - 1)",
    };
    // With the debug mode on, a call logs one line of its own. Exactly one line therefore proves
    // both that the global ran and that it logged nothing more.
    C_TLUABridge::s_scriptDebugMode = true;
    for (const char* call : calls) {
        EXPECT_EQ(Call(QLatin1String(call)), QString()) << call;
        const QStringList lines = Log();
        ASSERT_EQ(lines.size(), 1) << call << ": " << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("SCRIPT CALL to "))) << call;
    }
    C_TLUABridge::s_scriptDebugMode = false;
    // These two are not in the list above because they answer false for -1 instead of giving no
    // value.
    EXPECT_EQ(Call(QStringLiteral("TPropertyExists(-1, 1)")), QStringLiteral("false"));
    EXPECT_EQ(Call(QStringLiteral("TAddItemProperty(-1, true, 1, 'TLong', 1)")), QStringLiteral("false"));
    // Only script errors are ruled out here; a line from the item manager would not fail the
    // check.
    EXPECT_EQ(Containing(Log(), QStringLiteral("<SCRIPT> ")), QStringList());
}

TEST_F(PropertyGlobals, TheDebugItemLogsItsWritesAndItsNewProperties)
{
    C_TLUABridge::s_debugItemId = m_item;
    const QString item = StackNumber(m_item);
    EXPECT_EQ(On(QStringLiteral("TAddItemProperty(I, true, 1001, 'TLong', 1)")), QStringLiteral("true"));
    // The whole log is compared, so the debug item's call must give this one line and nothing
    // else. Strings appear in it without quotes.
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SCRIPT CALL to TAddItemProperty : ") + Stack(item + QStringLiteral(", true, 1001, TLong, 1"))});
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, 0, 5)")), QString());
    EXPECT_EQ(Log(), QStringList{QStringLiteral("SCRIPT CALL to TSetPropertyValue : ") + Stack(item + QStringLiteral(", 1001, 0, 5"))});
    // With another item's ID set, the same kind of write must log nothing, which shows that the
    // line depends on the item and not on the global.
    C_TLUABridge::s_debugItemId = m_item + 1;
    EXPECT_EQ(On(QStringLiteral("TSetPropertyValue(I, 1001, 0, 6)")), QString());
    EXPECT_EQ(Log(), QStringList());
}
