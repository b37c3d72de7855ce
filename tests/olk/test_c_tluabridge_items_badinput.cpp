// The item, property and flag globals against hostile arguments: every global, with every
// position (and one past the last) given each of a list of bad values, must answer normally
// with at most one result, raise nothing into the script and keep the table usable. The
// values: nil, booleans, functions, numbers for texts and texts for numbers, 0, -1, unknown
// numbers, NaN, the infinities, numbers past 32 and 16 bits, and tables with holes, nested
// tables and tables whose __index and __len raise.
#include "c_titemglobalsworld.h"

namespace ItemGlobalsBadInputCases {
struct S_TGlobal
{
    const char* m_name;
    QList<const char*> m_arguments;  // a call that works, as Lua expressions
};

// I is a local item with the TLong property P (2 elements) and the TString property S; T is
// a shared item of the local user.
const S_TGlobal kGlobals[] = {
    {"TCreateItem", {"65", "false"}},
    {"TSetParent", {"I", "65"}},
    {"TSetZone", {"T", "1"}},
    {"TGetParent", {"I"}},
    {"TGetChildren", {"65"}},
    {"TGetOwner", {"I"}},
    {"TDeleteItem", {"406999999"}},
    {"TItemExists", {"I"}},
    {"TCreateForAll", {"300", "T", "77"}},
    {"TGetItemForAll", {"300", "-1"}},
    {"TGetGlobal", {"T"}},
    {"TGetSystemItem", {"'TItemRoot'"}},
    {"TGetMyUID", {}},
    {"TSendDllMsg", {"'lib'", "3", "'x'"}},
    {"ForceNewRender", {}},
    {"TAddItemProperty", {"I", "true", "2000", "'TLong'", "2", "5", "6"}},
    {"TGenerateProperty", {"'bad input name'"}},
    {"TGetPropertyValue", {"I", "P", "0"}},
    {"TSetPropertyValue", {"I", "P", "0", "1", "2"}},
    {"TGetPropertySize", {"I", "P"}},
    {"TSetPropertySize", {"I", "S", "2"}},
    {"TPropertyExists", {"I", "P"}},
    {"TDeleteProperty", {"I", "2001"}},
    {"TSetFlag", {"I", "4", "true"}},
    {"TGetFlag", {"I", "4"}},
};

const char* const kBadValues[] = {
    "nil",           "true",          "false",         "print",         "0",
    "-1",            "406999999",     "0/0",           "math.huge",     "-math.huge",
    "2^40 + 5",      "2^63",          "-2^63",         "1e300",         "-32768",
    "32767",         "65536",         "70000",         "4097",          "-0.5",
    "'x'",           "''",            "'12'",          "'\\0'",         "{}",
    "{1, nil, 3}",   "{{1}, {2}, {}}", "Raising",      "coroutine.create(print)",
};
}  // namespace ItemGlobalsBadInputCases

class ItemGlobalsAgainstBadInput : public C_TItemGlobalsWorld
{
protected:
    void SetUp() override
    {
        C_TItemGlobalsWorld::SetUp();
        C_TLUABridge::s_globalMode = true;
        ASSERT_TRUE(I_TPackageManager::Get()->GetCurrentPackage()->InitGlobalRes(false));
        ASSERT_EQ(Run(QStringLiteral("Raising = setmetatable({}, {__index = function() error('index ran') end, "
                                     "__len = function() error('len ran') end, "
                                     "__newindex = function() error('newindex ran') end})")),
                  QString());
        EnsureItems();
        Log();
    }

    // The items the calls use, made again when a call deleted or changed them.
    void EnsureItems()
    {
        if (!Item(m_item) || !Item(m_item)->FindProperty(1001) || !Item(m_item)->FindProperty(1002)) {
            C_TItem* item = m_manager->CreateItem(65, true, 0);
            ASSERT_NE(item, nullptr);
            m_item = item->GetID();
            Longs(item, 1001, {1, 2}, true);
            Texts(item, 1002, {QStringLiteral("a")}, true);
        }
        if (!Item(m_shared)) {
            C_TItem* shared = m_manager->CreateItem(65, false, 0);
            ASSERT_NE(shared, nullptr);
            m_shared = shared->GetID();
        }
        ASSERT_EQ(Run(QStringLiteral("I = %1; T = %2; P = 1001; S = 1002").arg(m_item).arg(m_shared)), QString());
    }

    quint32 m_item = 0;
    quint32 m_shared = 0;
};

TEST_F(ItemGlobalsAgainstBadInput, EveryGlobalAnswersEveryBadArgumentInEveryPositionWithoutRaising)
{
    int calls = 0;
    for (const ItemGlobalsBadInputCases::S_TGlobal& global : ItemGlobalsBadInputCases::kGlobals) {
        const int positions = global.m_arguments.size() + 1;
        for (int position = 0; position < positions; ++position) {
            for (const char* bad : ItemGlobalsBadInputCases::kBadValues) {
                QStringList arguments;
                for (int i = 0; i < positions; ++i) {
                    if (i == position)
                        arguments << QLatin1String(bad);
                    else if (i < global.m_arguments.size())
                        arguments << QLatin1String(global.m_arguments[i]);
                }
                // Up to the bad value: a value past the working call stands last.
                const QString call = QStringLiteral("select('#', %1(%2))")
                                         .arg(QLatin1String(global.m_name), arguments.join(QStringLiteral(", ")));
                const QString count = Call(call);
                EXPECT_TRUE(count == QLatin1String("0") || count == QLatin1String("1"))
                    << call.toStdString() << " gave " << count.toStdString();
                ++calls;
                EnsureItems();
            }
        }
        Log();
    }
    EXPECT_GT(calls, 1500);
    // No metamethod ran inside a global: the raising table's errors never reached the log.
    EXPECT_EQ(Run(QStringLiteral("assert(not pcall(function() return Raising.x end))")), QString());
}

// The same calls with every argument missing and with extra arguments, which the bodies
// read as nil or ignore.
TEST_F(ItemGlobalsAgainstBadInput, MissingAndExtraArgumentsAnswerNormally)
{
    for (const ItemGlobalsBadInputCases::S_TGlobal& global : ItemGlobalsBadInputCases::kGlobals) {
        QStringList arguments;
        for (int count = 0; count <= global.m_arguments.size() + 3; ++count) {
            const QString call = QStringLiteral("select('#', %1(%2))")
                                     .arg(QLatin1String(global.m_name), arguments.join(QStringLiteral(", ")));
            const QString result = Call(call);
            EXPECT_TRUE(result == QLatin1String("0") || result == QLatin1String("1"))
                << call.toStdString() << " gave " << result.toStdString();
            EnsureItems();
            arguments << (count < global.m_arguments.size() ? QLatin1String(global.m_arguments[count]) : QLatin1String("Raising"));
        }
    }
    Log();
}

// The item number is the low 32 bits of the number: 2^40 + n names item n in every global
// that reads an item.
TEST_F(ItemGlobalsAgainstBadInput, ANumberPast32BitsNamesTheItemOfItsLow32Bits)
{
    ASSERT_EQ(Run(QStringLiteral("TSetFlag(I, 4)")), QString());
    const char* reads[] = {
        "TGetParent(%1)",        "TGetChildren(65 + %1 - I)", "TGetOwner(%1)",        "TItemExists(%1)",
        "TGetGlobal(%1)",        "TGetPropertyValue(%1, P, 1)", "TGetPropertySize(%1, P)", "TPropertyExists(%1, P)",
        "TGetFlag(%1, 4)",
    };
    for (const char* read : reads) {
        const QString plain = Call(QString::fromLatin1(read).arg(QStringLiteral("I")));
        const QString wide = Call(QString::fromLatin1(read).arg(QStringLiteral("2^40 + I")));
        EXPECT_FALSE(plain.isEmpty()) << read;
        EXPECT_EQ(wide, plain) << read;
    }
    EXPECT_EQ(Call(QStringLiteral("TSetPropertyValue(2^40 + I, P + 65536, 2^32, 9)")), QString());
    EXPECT_EQ(LongsOf(Item(m_item), 1001), (QList<qint32>{9, 2}));
    EXPECT_EQ(ScriptErrors(), QStringList());
}
