// ctest: one process per case
// (Its cases read state an earlier case leaves in the kit's process-wide tables: not traced yet.)
// The kit's core: type identity, kit objects and their representations, name tables, the
// Manager's conversions and names, the "OLK" table, the call-stack text and the error
// handler.
#include "c_olkpackage.h"
#include "c_tkittestnatives.h"
#include "c_tscriptharness.h"

#include <QList>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// A class of its own per test that renames or registers it.
struct C_TRenamed
{
};
}  // namespace
OLK_TYPE_NAME(C_TRenamed, "class C_TRenamed")

TEST(TypeIdentity, HashOfANameIsTheMaskedFnvProduct)
{
    // The hash starts at zero; each character multiplies it by 16777619, modulo 2^32, and is then
    // xored in, and the low 31 bits are kept. "a" gives 0 ^ 97 = 97. "ab" gives 0x610098B3 ^ 0x62
    // = 0x610098D1, and "abc" gives 0x84F09103 ^ 0x63 = 0x84F09160, whose low 31 bits are
    // 0x04F09160 = 82874720. The empty name never enters the loop and stays 0.
    const struct
    {
        const char* name;
        int hash;
    } kCases[] = {
        {"abc", 82874720}, {"a", 97}, {"", 0}, {"OLK::TypeID<class QList<class QString> >::Name", 1164255989}};
    for (const auto& c : kCases) EXPECT_EQ(OLK::TypeID::hashOf(c.name), c.hash) << c.name;
}

// The expected spelling is fixed text: "class" before class names, const after the type it
// qualifies, __int64 for the 64-bit integers, a blank between closing angle brackets, and the
// whole wrapped as OLK::TypeID<...>::Name. Hashes are taken over this text, so a changed blank
// changes the hash too.
TEST(TypeIdentity, NamesAreSpelledAsTheKitSpellsThem)
{
    const struct
    {
        OLK::TypeID type;
        const char* name;
    } kCases[] = {
        {OLK::TypeID::of<const QString&>(), "OLK::TypeID<class QString const &>::Name"},
        {OLK::TypeID::of<QList<QString>>(), "OLK::TypeID<class QList<class QString> >::Name"},
        {OLK::TypeID::of<quint64>(), "OLK::TypeID<unsigned __int64>::Name"},
        {OLK::TypeID::of<qint64>(), "OLK::TypeID<__int64>::Name"},
        {OLK::TypeID::of<const char*>(), "OLK::TypeID<char const *>::Name"},
        {OLK::TypeID::of<bool>(), "OLK::TypeID<bool>::Name"},
        {OLK::TypeID::of<void>(), "OLK::TypeID<void>::Name"},
        {OLK::TypeID::of<OLK::Table>(), "OLK::TypeID<class OLK::Table>::Name"},
        {OLK::TypeID::of<C_OLKPackage*>(), "OLK::TypeID<class C_OLKPackage *>::Name"},
        {OLK::TypeID::of<C_OLKPackage* const&>(), "OLK::TypeID<class C_OLKPackage * const &>::Name"},
        {OLK::TypeID::of<QRect>(), "OLK::TypeID<class QRect>::Name"},
        {OLK::TypeID::of<QList<QList<QString>>>(), "OLK::TypeID<class QList<class QList<class QString> > >::Name"},
        {OLK::TypeID::of<OLK::HybridBase>(), "OLK::TypeID<class OLK::HybridBase>::Name"},
        {OLK::TypeID::of<OLK::ClassInfo>(), "OLK::TypeID<class OLK::ClassInfo>::Name"},
        {OLK::TypeID::of<OLK::FuncCall>(), "OLK::TypeID<class OLK::FuncCall>::Name"},
        {OLK::TypeID::of<OLK::Namespace>(), "OLK::TypeID<class OLK::Namespace>::Name"},
    };
    for (const auto& c : kCases) {
        EXPECT_STREQ(c.type.name, c.name);
        // The hash covers the full wrapped name, not just the type between the brackets.
        EXPECT_EQ(c.type.hash, OLK::TypeID::hashOf(c.name)) << c.name;
    }
    // One name string per type: the same pointer on every use.
    EXPECT_EQ(OLK::TypeID::of<QRect>().name, OLK::TypeID::of<QRect>().name);
}

// The two names differ only in their digits and were picked because they hash alike. The order of
// the noteType calls matters: a repeated name must stay silent, the second name must log one line,
// and noting either again must add nothing.
TEST(TypeIdentity, TwoNamesWithOneHashAreLoggedOnceNamingBoth)
{
    const OLK::TypeID first = OLK::TypeID::fromName("OLK::TypeID<class C_TCollide229618>::Name");
    const OLK::TypeID second = OLK::TypeID::fromName("OLK::TypeID<class C_TCollide801496>::Name");
    // Without equal hashes the rest of the case would prove nothing, so it stops here.
    ASSERT_EQ(first.hash, second.hash);
    OLK::Manager* manager = OLK::Manager::getInstance();
    // The count belongs to the process-wide Manager, so the case compares with the value found
    // here and not with zero.
    const int before = manager->typeNameCollisions();
    // Taking the lines also empties the log, so what is read later comes from the noteType calls
    // alone.
    TestSupport::TakeLogLines();
    manager->noteType(first);
    manager->noteType(first);
    EXPECT_TRUE(TestSupport::TakeLogLines().isEmpty());
    manager->noteType(second);
    manager->noteType(second);
    manager->noteType(first);
    const QStringList lines = TestSupport::TakeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" <ERROR> ")));
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(first.name)));
    EXPECT_TRUE(lines[0].contains(QString::fromUtf8(second.name)));
    EXPECT_EQ(manager->typeNameCollisions(), before + 1);
}

// Every type the hub and the test classes register: classes, bases, parameters and results.
TEST(TypeIdentity, NoTwoRegisteredTypesShareAHash)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    OLK::Manager* manager = OLK::Manager::getInstance();
    // Expects zero outright, so it needs a process in which the colliding names of the case above
    // were not noted: that case raises this same count.
    EXPECT_EQ(manager->typeNameCollisions(), 0);

    // A second check that does not lean on the Manager's own detection: it maps each hash to the
    // first name met with it.
    std::map<int, std::string> names;
    int checked = 0;
    // emplace leaves an existing entry alone. A hash met again is therefore fine when the stored
    // name has the same text, as for a type used by many functions, and fails when the text
    // differs.
    auto note = [&](const OLK::TypeID& type) {
        ++checked;
        auto [it, inserted] = names.emplace(type.hash, type.name);
        EXPECT_TRUE(inserted || it->second == type.name) << it->second << " and " << type.name;
    };
    // A std::function, because the lambda has to call itself for nested tables.
    std::function<void(OLK::Table*)> walk = [&](OLK::Table* table) {
        for (const auto& [key, member] : table->entries()) {
            if (!member) continue;
            note(member->typeId());
            // castTo answers a pointer when the member is of the type asked for and null
            // otherwise, so it both tests and converts. Functions add their result and parameter
            // types, which need not be registered classes themselves.
            if (auto* call = static_cast<OLK::FuncCall*>(member->castTo(OLK::TypeID::of<OLK::FuncCall>()))) {
                note(call->resultType());
                for (const auto& argument : call->arguments()) note(argument.type);
            } else if (auto* sub = static_cast<OLK::Table*>(member->castTo(OLK::TypeID::of<OLK::Table>()))) {
                // Classes found inside a namespace are not entered here: the loop over the
                // Manager's classes walks their members, and entering them again would only repeat
                // that work.
                if (!member->castTo(OLK::TypeID::of<OLK::ClassInfo>())) walk(sub);
            }
        }
    };
    // Bases are noted from the class's own list, so a base that has no entry in the global
    // namespace is still compared.
    for (const auto& [type, classInfo] : manager->classes()) {
        note(classInfo->classType());
        for (const auto& [baseType, base] : classInfo->bases()) note(baseType);
        walk(classInfo.get());
    }
    walk(manager->globalNamespace());
    // Keeps the case from passing on an empty walk. Repeated visits to one type count too, so this
    // is no number of distinct types.
    EXPECT_GT(checked, 50);
}

// Registration must be stack-neutral, and what it leaves behind is looked up by the registry keys
// and the global name that other code relies on.
TEST(KitObjects, RegisterInLuaLeavesTheStackAndItsRegistryEntries)
{
    lua_State* L = luaL_newstate();
    // A value of the caller's own lies on the stack first; with an empty stack, a registration
    // that popped too much could go unnoticed.
    lua_pushinteger(L, 7);
    OLK::Manager::getInstance()->registerInLua(L);
    EXPECT_EQ(lua_gettop(L), 1);

    lua_getfield(L, LUA_REGISTRYINDEX, "OLK::Manager");
    EXPECT_TRUE(lua_islightuserdata(L, -1));
    EXPECT_EQ(lua_touserdata(L, -1), OLK::Manager::getInstance());
    EXPECT_EQ(OLK::Manager::fromLuaState(L), OLK::Manager::getInstance());
    const struct
    {
        // Mode "v" lets a cached value be collected once nothing else holds it, and mode "k" does
        // the same for an entry whose key is gone. With strong tables the objects pushed into a
        // state would stay until it closes.
        const char* key;
        const char* mode;
    } kWeakTables[] = {{"OLK_Objects", "v"}, {"OLK_References", "k"}};
    for (const auto& weak : kWeakTables) {
        lua_getfield(L, LUA_REGISTRYINDEX, weak.key);
        ASSERT_TRUE(lua_istable(L, -1)) << weak.key;
        ASSERT_TRUE(lua_getmetatable(L, -1));
        lua_getfield(L, -1, "__mode");
        EXPECT_STREQ(lua_tostring(L, -1), weak.mode);
        // Drops the mode string, the metatable and the weak table, so the next round starts from
        // the same height.
        lua_pop(L, 3);
    }
    lua_getglobal(L, "OLK");
    ASSERT_TRUE(lua_istable(L, -1));
    for (const char* name : {"type", "copy", "using", "rawptr", "isA", "allTypes"}) {
        lua_getfield(L, -1, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_settop(L, 1);
    lua_close(L);

    // A state where it did not run has no Manager.
    lua_State* bare = luaL_newstate();
    EXPECT_EQ(OLK::Manager::fromLuaState(bare), nullptr);
    lua_close(bare);
}

// Each state that holds a representation owns one reference to the native object, however often
// the object is pushed there. The counts run 1 for the native holder, 2 after the first state, 3
// after the second, then back to 2 and 1 as the states let go.
TEST(KitObjects, OneRepresentationPerStateThatLivesAsLongAsTheObject)
{
    C_TScriptHarness first;
    C_TScriptHarness second;
    lua_State* L = first.L();
    OLK::Table* table = OLK::New<OLK::Table>();
    table->ref();  // the native holder

    ASSERT_TRUE(table->push(L));
    ASSERT_TRUE(table->push(L));
    // The second push finds the first representation again, so raw equality holds and the count
    // stays at 2.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(table->referenceCount(), 2);
    ASSERT_TRUE(table->push(second.L()));
    EXPECT_EQ(table->referenceCount(), 3);
    // Independent values: a field stored in one state's table is not in the other's.
    lua_pushliteral(L, "mark");
    lua_pushboolean(L, 1);
    // The raw access goes past any metamethods, so the field lands in this state's table itself.
    lua_rawset(L, -3);
    lua_pushliteral(second.L(), "mark");
    lua_rawget(second.L(), -2);
    EXPECT_TRUE(lua_isnil(second.L(), -1));
    lua_settop(second.L(), 0);

    lua_settop(L, 0);
    // A value with a finalizer survives the cycle that runs it, so what hangs on it may go only in
    // the next one. Hence two full collections.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(table->referenceCount(), 2);
    // Closing a state finalizes what is left in it, which gives back its reference without a
    // collection being asked for.
    second.Close();
    EXPECT_EQ(table->referenceCount(), 1);

    // Held by nobody else, the object goes with its representation.
    const int live = OLK::Object::liveObjects();
    // Push before unref: the count goes 1, 2, 1. The other way round it would reach zero and the
    // object would be gone before the push.
    table->push(L);
    table->unref();
    EXPECT_EQ(OLK::Object::liveObjects(), live);
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // The representation held the last reference, so collecting it destroys the native object as
    // well.
    EXPECT_EQ(OLK::Object::liveObjects(), live - 1);
}

// The new object has to be counted before the old one is released: if both are the same object
// with one reference, releasing first would destroy it during the assignment.
TEST(KitObjects, ACountedReferenceTakesTheNewObjectBeforeDroppingTheOld)
{
    const int live = OLK::Object::liveObjects();
    OLK::Table* a = OLK::New<OLK::Table>();
    OLK::Table* b = OLK::New<OLK::Table>();
    {
        OLK::ref_ptr<OLK::Table> holder(a);
        OLK::ref_ptr<OLK::Table> other(a);
        // Two holders give a count of two, so New hands out an object that nobody has counted yet.
        // It needs a holder or an explicit ref() to be released later.
        EXPECT_EQ(a->referenceCount(), 2);
        holder = a;  // the same object: nothing
        EXPECT_EQ(a->referenceCount(), 2);
        holder = b;
        EXPECT_EQ(a->referenceCount(), 1);
        EXPECT_EQ(b->referenceCount(), 1);
        // Assigning away the last reference destroys the old object.
        other = holder;
        // The assignment takes b to two references and a from one to none, so of the two new
        // objects just b is left.
        EXPECT_EQ(OLK::Object::liveObjects(), live + 1);
    }
    EXPECT_EQ(OLK::Object::liveObjects(), live);
}

namespace {
// These count the blocks handed out and returned while the hooks are installed. They are never
// reset, so their comparison needs a process where nothing used the hooks before.
int g_allocations = 0;
int g_frees = 0;
bool g_failAllocations = false;
void* CountingAlloc(std::size_t size)
{
    // A refused request is not counted, since no block will come back for it.
    if (g_failAllocations) return nullptr;
    ++g_allocations;
    return std::malloc(size);
}
void CountingFree(void* block)
{
    // Counts every call, even one with a null block, so the kit must call this hook exactly once
    // per block for the totals to match.
    ++g_frees;
    std::free(block);
}
}  // namespace

TEST(KitObjects, EveryBlockGoesThroughTheHooksAndFailuresAreLogged)
{
    // Both hooks go in together and before the first table is made: a block allocated outside them
    // but freed through them would upset the balance.
    OLK::allocHook = CountingAlloc;
    OLK::freeHook = CountingFree;
    {
        OLK::Table* table = OLK::New<OLK::Table>("::");
        table->ref();
        table->setByPath("A::B", OLK::New<OLK::Table>());
        // The path makes three tables: the root, the one for A and the one stored as B. More than
        // three blocks shows that other storage of the tables goes through the hook too.
        EXPECT_GT(g_allocations, 3);
        // Drops the only counted reference to the root, which must take the nested tables with it
        // for the totals to agree.
        table->unref();
    }
    EXPECT_EQ(g_frees, g_allocations);

    TestSupport::TakeLogLines();
    OLK::Allocator<double> allocator;
    // With a 64-bit size_t this asks for 2^62 - 1 doubles of 8 bytes, 2^65 - 8 bytes, which does
    // not fit. The hook still works at this point, so the null comes from the size check and not
    // from a failed allocation.
    EXPECT_EQ(allocator.allocate(std::numeric_limits<std::size_t>::max() / 4), nullptr);
    g_failAllocations = true;
    EXPECT_EQ(allocator.allocate(3), nullptr);
    // New reports a failed allocation by answering null and constructs nothing.
    EXPECT_EQ(OLK::New<OLK::Table>(), nullptr);
    g_failAllocations = false;
    // The hooks are cleared before the log is examined, so later blocks are neither counted nor
    // refused.
    OLK::allocHook = nullptr;
    OLK::freeHook = nullptr;
    const QStringList lines = TestSupport::TakeLogLines();
    // One line per failure, in the order they were caused: the overflow, the refused three
    // doubles, the refused table.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" <ERROR> Allocator<T>::allocate() - Integer overflow.\r\n")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" <ERROR> Allocator<T>::allocate() - Out of memory.\r\n")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral(" <ERROR> Allocator<T>::allocate() - Out of memory.\r\n")));
}

TEST(NameTables, PathsCreateTablesOnlyWhenStoring)
{
    OLK::ref_ptr<OLK::Namespace> root(OLK::New<OLK::Namespace>());
    OLK::ref_ptr<OLK::Table> x(OLK::New<OLK::Table>());
    root->setByPath("A::B::C", x.get());
    EXPECT_EQ(root->get("A::B::C"), x.get());
    // A lookup through a missing part answers null. The count of "X" checked below shows that it
    // did not create the part on the way.
    EXPECT_EQ(root->get("A::X::C"), nullptr);
    auto* a = static_cast<OLK::Table*>(root->get("A"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->entries().size(), 1u);
    EXPECT_EQ(a->entries().count("X"), 0u);
    // The table made for A takes over the separator of the namespace, so a path can also be
    // resolved starting from it.
    EXPECT_EQ(a->separator(), OLK::String("::"));

    // A non-table under a path's head is replaced by a table.
    OLK::ref_ptr<OLK::Table> y(OLK::New<OLK::Table>());
    OLK::ref_ptr<OLK::FuncCall> function(OLK::Private::MakeCall(&KitTest::Add));
    root->setEntry("D", function.get());
    root->setByPath("D::E", y.get());
    OLK::Object* d = root->get("D");
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, function.get());
    // The entry for D held a second reference to the function. Replacing D by a table gives it
    // back and leaves the one in the local holder.
    EXPECT_EQ(function->referenceCount(), 1);
    EXPECT_NE(d->castTo(OLK::TypeID::of<OLK::Table>()), nullptr);
    EXPECT_EQ(root->get("D::E"), y.get());

    // Null under a missing key changes nothing; null under a present key erases it.
    const size_t count = root->entries().size();
    root->setEntry("missing", nullptr);
    EXPECT_EQ(root->entries().size(), count);
    const int references = x->referenceCount();
    root->setEntry("Z", x.get());
    root->setEntry("Z", x.get());
    // Storing the same object twice under one key counts once: x is at 2 from its holder and
    // A::B::C, goes to 3 here, and returns to 2 when the key is erased.
    EXPECT_EQ(x->referenceCount(), references + 1);
    root->setEntry("Z", nullptr);
    EXPECT_EQ(x->referenceCount(), references);
    EXPECT_EQ(root->get("Z"), nullptr);

    // A table without separator takes the whole name as one key.
    OLK::ref_ptr<OLK::Table> flat(OLK::New<OLK::Table>());
    // With no separator to split at, "A::B" is an ordinary key and no table is made for A.
    flat->setByPath("A::B", x.get());
    EXPECT_EQ(flat->get("A::B"), x.get());
    EXPECT_EQ(flat->entries().size(), 1u);
}

TEST(NameTables, TheOlkTableReadsTheGlobalNamespace)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // A key that is no member name answers nil and raises nothing.
    EXPECT_TRUE(harness.Holds("OLK[1] == nil"));
    EXPECT_TRUE(harness.Holds("OLK.Test.Add(2, 3) == 5"));
    EXPECT_TRUE(harness.Holds("OLK.NothingHere == nil and OLK.Test.Nothing == nil"));
    // A member read twice is the same cached value.
    EXPECT_TRUE(harness.Holds("rawequal(OLK.Test.Add, OLK.Test.Add)"));
    // Reading a member leaves its value in the metatable's __indexCache, which is why a second
    // read yields the identical value.
    EXPECT_TRUE(harness.Holds("rawget(getmetatable(OLK.Test).__indexCache, 'Add') == OLK.Test.Add"));
    // A namespace is no class: it answers nothing to calls, assignments and collection.
    const struct
    {
        const char* code;
        const char* pattern;
    } kErrors[] = {
        {"OLK.Test()", "^\\(0x[0-9a-f]+\\)__call metamethod not implemented$"},
        {"OLK.Test.x = 1", "^\\(0x[0-9a-f]+\\)__newindex metamethod not implemented$"},
        {"getmetatable(OLK.Test).__gc(OLK.Test)", "^\\(0x[0-9a-f]+\\) __gc metamethod not implemented$"},
        {"return getmetatable(OLK.Test).__eq(OLK.Test, OLK.Test)", "^__eq metamethod called but no implementation was given$"},
    };
    // The patterns are anchored at both ends and keep the messages' uneven form: no blank before
    // __call and __newindex, one before __gc, and no address at all for __eq.
    for (const auto& c : kErrors)
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.pattern)).match(harness.RunError(c.code)).hasMatch()) << c.code;
    const QString dump = harness.Eval("OLK.Test");
    EXPECT_TRUE(dump.startsWith(QStringLiteral("Table(0x")));
    // Add must come first and Big directly after it, so this fixes the order of the keys as well
    // as the line format. Addresses change between runs, so the checks stop at their 0x.
    EXPECT_TRUE(dump.contains(QStringLiteral(" [OLK::TypeID<class OLK::Table>::Name] with keys:\n\tAdd -> 0x")));
    EXPECT_TRUE(dump.contains(QStringLiteral(" [OLK::TypeID<class OLK::FuncCall>::Name]\n\tBig -> 0x")));
}

namespace {
// Makes a type identity from a name alone, so conversion graphs can be built without real classes
// behind them.
OLK::TypeID Fake(const char* name)
{
    return OLK::TypeID::fromName(name);
}
// Counts the conversion steps taken, which shows how much of a graph a search has walked. The case
// with the long chain sets it back to zero before measuring.
int g_conversions = 0;
// Hands the pointer on unchanged, so a successful chain of any length must end at the address it
// began with.
void* Counted(void* pointer)
{
    ++g_conversions;
    return pointer;
}
}  // namespace

TEST(Conversions, EqualTypesKeepThePointerAndCyclesEnd)
{
    OLK::Manager* manager = OLK::Manager::getInstance();
    int object = 0;
    const OLK::TypeID a = Fake("OLK::TypeID<class C_TCycleA>::Name");
    const OLK::TypeID b = Fake("OLK::TypeID<class C_TCycleB>::Name");
    const OLK::TypeID c = Fake("OLK::TypeID<class C_TCycleC>::Name");
    const OLK::TypeID d = Fake("OLK::TypeID<class C_TCycleD>::Name");
    // Equal types need no registered conversion, and a null pointer stays null.
    EXPECT_EQ(manager->convert(a, a, &object), &object);
    EXPECT_EQ(manager->convert(a, a, nullptr), nullptr);
    // Links A, B and C to each other in both directions, while nothing leads to D. A search for D
    // that forgot where it had been would go round for ever.
    for (auto [from, to] : {std::pair(a, b), std::pair(b, a), std::pair(b, c), std::pair(c, b), std::pair(c, a), std::pair(a, c)})
        manager->addConversion(from, to, Counted);
    // There is no way to D yet, so the search must give up with null, and within the step limit
    // checked next.
    EXPECT_EQ(manager->convert(a, d, &object), nullptr);
    EXPECT_LT(g_conversions, 20);
    // A chain reaches a type two steps away.
    manager->addConversion(c, d, Counted);
    // The chain is B to C to D.
    EXPECT_EQ(manager->convert(b, d, &object), &object);
}

// A path longer than a short one, with edges back to classes met early and late on it.
TEST(Conversions, ALongChainIsFollowedToItsEndAndItsLoopsEnd)
{
    OLK::Manager* manager = OLK::Manager::getInstance();
    // Static, so the name texts outlive the case: the identities are made from their c_str()
    // pointers and the conversions go into the process-wide Manager.
    static std::vector<std::string> s_names;
    std::vector<OLK::TypeID> types;
    for (int i = 0; i < 40; ++i) {
        s_names.push_back("OLK::TypeID<class C_TLong" + std::to_string(i) + ">::Name");
        types.push_back(Fake(s_names.back().c_str()));
    }
    // Joins neighbours both ways, 39 pairs and 78 conversions. With the two extra edges below the
    // graph has 80.
    for (int i = 0; i + 1 < 40; ++i) {
        manager->addConversion(types[i], types[i + 1], Counted);
        manager->addConversion(types[i + 1], types[i], Counted);
    }
    // Type 30 leads back to 5, met early on the path, and 35 back to 20, met late, so the search
    // has to recognise both as already visited.
    manager->addConversion(types[30], types[5], Counted);
    manager->addConversion(types[35], types[20], Counted);
    int object = 0;
    // From one end to the other takes 39 steps, so a fixed small limit on the depth would fail
    // here.
    EXPECT_EQ(manager->convert(types[0], types[39], &object), &object);
    EXPECT_EQ(manager->convert(types[39], types[0], &object), &object);
    g_conversions = 0;
    // Nothing leads to this type, so the search exhausts the graph. The limit of 200 leaves room
    // for 80 edges to be tried about twice, but not for repeated rounds through the loops.
    EXPECT_EQ(manager->convert(types[0], Fake("OLK::TypeID<class C_TLongNowhere>::Name"), &object), nullptr);
    EXPECT_LT(g_conversions, 200);
}

TEST(Conversions, ChainsAdjustPointersAndSkipSiblings)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    OLK::Manager* manager = OLK::Manager::getInstance();
    const OLK::TypeID left = OLK::TypeID::of<C_TLeft>();
    const OLK::TypeID right = OLK::TypeID::of<C_TRight>();

    // From one base's view to the other's, through the class: as a static_cast would.
    C_TTwoBases both;
    C_TLeft* leftView = &both;
    // The second base must lie at another address than the whole object; otherwise a conversion
    // that forgot to adjust the pointer would pass too.
    ASSERT_NE(static_cast<void*>(static_cast<C_TRight*>(&both)), static_cast<void*>(&both));
    // The way goes down from the left base to the class and then up to the right base. Each step
    // adjusts the pointer, so the result is the address of the other part of the same object.
    EXPECT_EQ(manager->convert(left, right, leftView), static_cast<C_TRight*>(&both));
    EXPECT_EQ(manager->convert(right, left, static_cast<C_TRight*>(&both)), leftView);
    EXPECT_EQ(manager->convert(OLK::TypeID::of<C_TTwoBases>(), right, &both), static_cast<C_TRight*>(&both));

    // Under a polymorphic base the way down tests the class: a circle is no square, and a
    // square seen as a shape is found again.
    C_TCircle circle;
    C_TSquare square;
    // Up from circle to shape works, but the step down to square checks the real class of the
    // object and yields null.
    EXPECT_EQ(manager->convert(OLK::TypeID::of<C_TCircle>(), OLK::TypeID::of<C_TSquare>(), &circle), nullptr);
    EXPECT_EQ(manager->convert(OLK::TypeID::of<C_TShape>(), OLK::TypeID::of<C_TSquare>(), static_cast<C_TShape*>(&square)),
              &square);

    // Under a plain base the way down cannot check: it is taken only from the base's own
    // view, never after a step up, which would read one sibling as another.
    C_TSiblingA a;
    // Sibling A would have to go up to the left base and then down to sibling B. That down step
    // comes after a step up, so it is refused.
    EXPECT_EQ(manager->convert(OLK::TypeID::of<C_TSiblingA>(), OLK::TypeID::of<C_TSiblingB>(), &a), nullptr);
    // Here the pointer starts as the base's own view, so the step down is taken unchecked; it is
    // right because the object really is a sibling A.
    EXPECT_EQ(manager->convert(left, OLK::TypeID::of<C_TSiblingA>(), static_cast<C_TLeft*>(&a)), &a);
    // The refused conversion reaches the script as an error of the method call, not as a read from
    // the wrong class.
    EXPECT_EQ(harness.RunError("return OLK.TSiblingB.OnlyB(OLK.TSiblingA())"), QStringLiteral("Invalid object for this method"));
    EXPECT_TRUE(harness.Holds("OLK.TLeft.GetLeft(OLK.TSiblingB()) == 11"));
    EXPECT_TRUE(harness.Holds("OLK.TRight.GetRight(OLK.TwoBases()) == 22"));
    // The inherited method must get the adjusted pointer: 22 comes from the right base, and the
    // sum is 11 + 22 = 33.
    EXPECT_TRUE(harness.Holds("OLK.TwoBases():GetRight() == 22 and OLK.TwoBases():Sum() == 33"));
}

TEST(Conversions, RenamingAClassLeavesOnlyTheNewName)
{
    OLK::Class<C_TRenamed> registration("X");
    OLK::ClassInfo* classInfo = registration.getClassInfo();
    classInfo->setName("Y");
    OLK::Namespace* root = OLK::Manager::getInstance()->globalNamespace();
    // Renaming moves the entry in the global namespace: the old key is gone and the same ClassInfo
    // object stands under the new one.
    EXPECT_EQ(root->get("X"), nullptr);
    EXPECT_EQ(root->get("Y"), classInfo);
    EXPECT_EQ(classInfo->getName(), OLK::String("Y"));

    // The state is made after the first rename, so what the script sees is the current name alone.
    C_TScriptHarness harness;
    EXPECT_TRUE(harness.Holds("OLK.X == nil and OLK.Y ~= nil"));
    EXPECT_TRUE(harness.Holds("OLK.allTypes().Y == OLK.Y and OLK.allTypes().X == nil"));

    // A name with "::" lands in a sub-namespace; moving away leaves the old path empty.
    classInfo->setName("Deep::Z");
    EXPECT_EQ(root->get("Deep::Z"), classInfo);
    EXPECT_EQ(root->get("Y"), nullptr);
    classInfo->setName("Y");
    // Moving back to a plain name must also clear the entry inside the sub-namespace.
    EXPECT_EQ(root->get("Deep::Z"), nullptr);
}

TEST(OlkFunctions, TypeCopyRawptrIsAAndAllTypes)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    EXPECT_TRUE(harness.Holds("OLK.type(OLK.TDefault()) == 'TDefault'"));
    EXPECT_TRUE(harness.Holds("OLK.type(OLK.TDefault) == 'TDefault'"));
    // Counting with select tells "no result" from a nil result, which a comparison with nil could
    // not. A namespace such as OLK.Test counts as no class here.
    for (const char* value : {"5", "nil", "{}", "'x'", "OLK.Test"})
        EXPECT_TRUE(harness.Holds(QByteArray("select('#', OLK.type(") + value + ")) == 0")) << value;
    EXPECT_TRUE(harness.Holds("select('#', OLK.type()) == 0"));
    // The topmost argument is the one examined.
    EXPECT_TRUE(harness.Holds("OLK.type(5, OLK.TNoCopy()) == 'TNoCopy'"));

    EXPECT_EQ(harness.RunError("OLK.isA(OLK.TDefault())"), QStringLiteral("Invalid number of arguments (instance, class)"));
    // The first argument may be an instance or a class. A class counts as derived from itself, and
    // an argument that is neither gives false and no error.
    const struct
    {
        const char* code;
        bool result;
    } kIsA[] = {
        {"OLK.isA(OLK.TGrandchild(), OLK.TBase)", true},   {"OLK.isA(OLK.TGrandchild, OLK.TDerived)", true},
        {"OLK.isA(OLK.TBase(), OLK.TGrandchild)", false},  {"OLK.isA(OLK.TDefault(), OLK.TDefault)", true},
        {"OLK.isA(5, OLK.TBase)", false},                  {"OLK.isA(OLK.TBase(), {})", false},
        {"OLK.isA(OLK.TDefault(), OLK.TNoCopy)", false},
    };
    for (const auto& c : kIsA) EXPECT_EQ(harness.Eval(c.code), c.result ? "true" : "false") << c.code;

    // rawptr: the address native code pushed.
    OLK::ClassInfo* defaults = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TDefault>());
    // Pushes the address of an object that native code owns. The global set on the next line keeps
    // the value for the scripts that follow.
    ASSERT_TRUE(defaults->pushPtr(harness.L(), &KitTest::SharedDefault()));
    lua_setglobal(harness.L(), "shared");
    // Formatting as a whole number and comparing as text shows that the address passes through Lua
    // with no digit lost.
    EXPECT_EQ(harness.Eval("string.format('%d', OLK.rawptr(shared))"),
              QString::number(reinterpret_cast<quintptr>(&KitTest::SharedDefault())));
    // A class stands for no object, so rawptr gives no result for it, just as for a plain number.
    EXPECT_TRUE(harness.Holds("select('#', OLK.rawptr(5)) == 0 and select('#', OLK.rawptr(OLK.TDefault)) == 0"));

    // allTypes: every class by its script name, unnamed bases by their type name.
    EXPECT_TRUE(harness.Holds("OLK.allTypes().TestColor == OLK.TestColor"));
    EXPECT_TRUE(harness.Holds("OLK.allTypes()['OLK::TypeID<class QColor>::Name'] ~= nil"));
    // Two separate calls must yield the same class value, not merely equal contents.
    EXPECT_TRUE(harness.Holds("OLK.allTypes()['OLK::TypeID<class QColor>::Name'] == "
                              "OLK.allTypes()['OLK::TypeID<class QColor>::Name']"));
}

TEST(OlkFunctions, UsingLooksUpMissingGlobalsInTheTablesGiven)
{
    C_TScriptHarness harness;
    EXPECT_EQ(harness.Run("Bar = 'mine'; OLK.using({Foo = 1, Bar = 2}); OLK.using({Foo = 3, Baz = 4})"), QString());
    // Real globals win, because a lookup function for missing globals is asked only when the name
    // is absent. Among the tables given the first wins, so Foo is 1 and not 3. Nothing is tested
    // now because the table added next answers to any string key.
    EXPECT_TRUE(harness.Holds("Foo == 1 and Bar == 'mine' and Baz == 4 and Nothing == nil"));
    // A table with its own metamethods answers through them.
    EXPECT_EQ(harness.Run("OLK.using(setmetatable({}, {__index = function(_, k) return k .. '!' end}))"), QString());
    EXPECT_TRUE(harness.Holds("Anything == 'Anything!'"));

    C_TScriptHarness taken;
    // The setmetatable call takes effect before the error, so _G keeps its metatable in this
    // state.
    EXPECT_EQ(taken.RunError("setmetatable(_G, {}); OLK.using({})"), QStringLiteral("Can not use OLK.using, _G already has a metatable"));
    // _G still has a metatable here, yet the message is about the argument: the argument is
    // checked first.
    EXPECT_TRUE(taken.RunError("OLK.using(5)").startsWith(QStringLiteral("bad argument #1 to 'using'")));
}

TEST(CallStackText, OneLinePerLuaLevelAboveTheReportingFunction)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The result goes through a local because "return probe()" would be a tail call, which drops
    // f's own level from the stack. The "=" makes Lua show the chunk name as plain t.
    EXPECT_EQ(harness.Run("function f()\nlocal s = probe()\nreturn s\nend\nresult = f()", "=t"), QString());
    EXPECT_EQ(harness.Eval("result"), QStringLiteral("\r\n callstack:\r\n file=t line=2 : f\r\n file=t line=5 : "));
    // With no script running, or with no state at all, just the header is left.
    EXPECT_EQ(LuaCallStackText(harness.L()), QStringLiteral("\r\n callstack:"));
    EXPECT_EQ(LuaCallStackText(nullptr), QStringLiteral("\r\n callstack:"));
}

namespace {
// Calls the global function name through a typed Lua call, as native code does.
bool CallGlobal(C_TScriptHarness& harness, const char* name)
{
    lua_getglobal(harness.L(), name);
    // The function is popped right after this, so the call object must have kept its own hold on
    // it.
    OLK::LuaCall<bool()> call(harness.L());
    lua_pop(harness.L(), 1);
    const int top = lua_gettop(harness.L());
    const bool result = call();
    // The stack must be level after the call whether the script returned or failed; the error
    // cases below pass through here as well.
    EXPECT_EQ(lua_gettop(harness.L()), top);
    return result;
}
}  // namespace

TEST(ErrorHandler, ScriptErrorsAreLoggedWithTheBannerAndTraceback)
{
    C_TScriptHarness harness;
    // The chunk is named t and the error call is on its third line, which is where "t:3" in the
    // expected texts comes from.
    ASSERT_EQ(harness.Run("function m()\n  local x = 1\n  error('boom')\nend\n"
                          "function t() error({}) end\nfunction n() error() end\nfunction five() error(5, 0) end\n"
                          "function ok() return 1 end\nfunction nothing() end",
                          "=t"),
              QString());
    // Empties what has been logged so far, so the errors read below belong to the calls made here.
    harness.TakeLog();
    EXPECT_TRUE(CallGlobal(harness, "m"));  // the error text reads as true
    QStringList errors = harness.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    const QString expectedStart = QStringLiteral("OLK Exception: \n") + QString(55, QLatin1Char('-')) +
                                  QStringLiteral("\nLua Error:\n\tt:3: boom\nTraceback:\n");
    EXPECT_TRUE(errors[0].startsWith(expectedStart)) << errors[0].toStdString();
    // The error is reported after the script has ended, so no Lua level is left to list under the
    // header.
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\r\n callstack:")));
    int failingFrames = 0;
    for (const QString& line : errors[0].split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("\t [ ")) && line.contains(QStringLiteral("(Lua) ] t:3"))) ++failingFrames;
    // The failing line must appear in one frame of the traceback and not be listed twice.
    EXPECT_EQ(failingFrames, 1);
    // Called from native code, the method's frame has no name.
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\t [ 2 (Lua) ] t:3\n"))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("\t [ 1 (C) ]  @ error(global)\n"))) << errors[0].toStdString();

    const struct
    {
        const char* function;
        const char* message;
    } kValues[] = {{"t", "\tLua Error:\n\t(error object is a table value)\n"},
                   {"n", "\tLua Error:\n\t(error object is a nil value)\n"},
                   {"five", "\tLua Error:\n\t5\n"}};
    // Tables and nil have no text of their own and are described by their type. The number keeps
    // its digits, and level 0 in error(5, 0) keeps Lua from adding a position.
    for (const auto& c : kValues) {
        EXPECT_TRUE(CallGlobal(harness, c.function));
        errors = harness.TakeErrors();
        ASSERT_EQ(errors.size(), 1) << c.function;
        // mid(1) drops the leading tab of the expected text, because in the log "Lua Error:"
        // stands at the start of its line.
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.message).mid(1))) << errors[0].toStdString();
    }
    EXPECT_TRUE(CallGlobal(harness, "ok"));
    // A function that returns nothing reads as false, without an error.
    EXPECT_FALSE(CallGlobal(harness, "nothing"));
    EXPECT_TRUE(harness.TakeErrors().isEmpty());

    // No function: logged when taken, and a call of it fails without raising.
    lua_pushinteger(harness.L(), 3);
    // The value on the stack is a number, so the call object is made without a function and logs
    // this at once.
    OLK::LuaCall<bool()> none(harness.L());
    lua_pop(harness.L(), 1);
    errors = harness.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("No Lua function was found at the index you provided \r\n callstack:"));
    // The call fails inside Lua, and its error text reads as true, as it does for a script error.
    EXPECT_TRUE(none());
    errors = harness.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QStringLiteral("attempt to call a nil value")));
}

TEST(ErrorHandler, AccessorsAnswerNothingOutsideACall)
{
    // A handler on its own, with no failing call behind it: the line is -1 and the texts are null.
    OLK::DefaultErrorHandler handler;
    EXPECT_EQ(handler.currentLine(), -1);
    EXPECT_EQ(handler.shortSource(), nullptr);
    EXPECT_EQ(handler.what(), nullptr);
    EXPECT_EQ(handler.nameWhat(), nullptr);
    EXPECT_EQ(handler.name(), nullptr);
    handler.begin("m");
    // The text between begin and end has the same banner with 55 dashes but no frames, and it
    // lacks the call-stack line that ends the logged errors.
    EXPECT_EQ(handler.end(), std::string("OLK Exception: \n") + std::string(55, '-') + "\nLua Error:\n\tm\nTraceback:\n");
}

// lua_Integer is 64-bit here and Lua converts doubles toward zero.
TEST(LuaNumbers, IntegerArgumentsTruncateTowardZero)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    const struct
    {
        // After truncation the value is cut to 32 bits: 2^31 wraps to -2147483648, and 2^32 + 5 =
        // 4294967301 leaves 5. Numeric strings are converted, blanks around them included, while
        // other text, booleans and nil count as 0 and raise nothing.
        const char* argument;
        const char* integer;
    } kCases[] = {{"2.9", "2"}, {"-2.9", "-2"}, {"'12'", "12"}, {"'abc'", "0"}, {"true", "0"}, {"nil", "0"},
                  {"-0.0", "0"}, {"2^31", "-2147483648"}, {"2^32 + 5", "5"}, {"' 7 '", "7"}};
    for (const auto& c : kCases)
        EXPECT_EQ(harness.Eval(QByteArray("OLK.Test.Integer(") + c.argument + ")"), QString::fromUtf8(c.integer)) << c.argument;
}

namespace {
// A kit object whose representation is two values.
class C_TTwoValues : public OLK::Table
{
protected:
    // Breaks the rule that a representation is exactly one stack value, so that Object::push has
    // to notice it.
    void pushImplementation(lua_State* L) override
    {
        lua_pushnil(L);
        lua_pushnil(L);
    }
};

// Shows how the two conversions treat nil: the reference raises an error, the pointer becomes
// null. The 100 marks a pointer that was found, so two default objects of value 0 give 100.
int HandWritten(lua_State* L)
{
    C_TDefault& object = OLK::Private::GetReference<C_TDefault>(L, 1);
    C_TDefault* pointer = OLK::Private::GetPointer<C_TDefault>(L, 2);
    lua_pushinteger(L, object.GetValue() + (pointer ? 100 : 0));
    return 1;
}
}  // namespace

// Failures that reach native callers as false with the message on the stack.
TEST(KitObjects, NativeFailuresLeaveTheirMessageOnTheStack)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    lua_State* L = harness.L();
    // Copies the text before clearing the stack, since Lua may collect a string that is no longer
    // on it. Clearing also gives the next check an empty stack.
    auto message = [L] {
        const QString text = QString::fromUtf8(lua_tostring(L, -1));
        lua_settop(L, 0);
        return text;
    };

    OLK::ref_ptr<C_TTwoValues> two(OLK::New<C_TTwoValues>());
    EXPECT_FALSE(two->push(L));
    // Both pushed values have been removed again and the message has taken their place.
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(message(), QStringLiteral("Error on Object::push the current stack has 2 elments and should have only one."));

    OLK::ref_ptr<OLK::Table> table(OLK::New<OLK::Table>());
    // getCache expects a key on the stack and setCache a key and a value, so the empty stack and
    // the lone key are each refused.
    EXPECT_FALSE(table->getCache(L));
    EXPECT_EQ(message(), QStringLiteral("Not enough elements to perform Table::getCache"));
    lua_pushliteral(L, "key");
    EXPECT_FALSE(table->setCache(L));
    EXPECT_EQ(message(), QStringLiteral("Not enough elements to perform Table::setCache"));
    lua_pushliteral(L, "key");
    lua_pushinteger(L, 5);
    EXPECT_TRUE(table->setCache(L));
    // A successful setCache takes both the key and the value off the stack.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_pushliteral(L, "key");
    EXPECT_TRUE(table->getCache(L));
    EXPECT_EQ(lua_tointeger(L, -1), 5);
    lua_settop(L, 0);

    // Two plain C functions of one function are one Lua value: neither keeps a holder.
    OLK::ref_ptr<OLK::LuaCFunction> first(OLK::New<OLK::LuaCFunction>(&KitTest::Probe));
    OLK::ref_ptr<OLK::LuaCFunction> second(OLK::New<OLK::LuaCFunction>(&KitTest::Probe));
    ASSERT_TRUE(first->push(L));
    ASSERT_TRUE(second->push(L));
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(lua_tocfunction(L, -1), &KitTest::Probe);
    // Since both objects share one Lua value, neither could tell when that value is collected. The
    // counts therefore stay at the local holders' 1 despite the pushes.
    EXPECT_EQ(first->referenceCount(), 1);
    EXPECT_EQ(second->referenceCount(), 1);
    lua_settop(L, 0);

    OLK::LuaCFunction plain(&KitTest::Probe);
    // The failure is told by the kRaise result, with the message left on the stack for whoever
    // raises it.
    EXPECT_EQ(plain.call(L), OLK::Private::kRaise);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Code should never be reached [a-z_]+\\.cpp:\\d+$")).match(message()).hasMatch());

    // Pushes through a class without instance factory (an unnamed base) or of null objects.
    OLK::ClassInfo* base = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<QColor>());
    ASSERT_NE(base, nullptr);
    QColor colour;
    // The class was never given a script name, so its name is the type name, and that is what the
    // messages show.
    const QString baseName = QString::fromUtf8(base->getName().c_str());
    EXPECT_FALSE(base->pushReference(L, &colour));
    EXPECT_EQ(message(), QStringLiteral("Unknown class %1 (push_reference)").arg(baseName));
    EXPECT_FALSE(base->pushPtr(L, &colour));
    EXPECT_EQ(message(), QStringLiteral("Can not push a ptr of class %1").arg(baseName));
    EXPECT_FALSE(base->pushConstPtr(L, &colour));
    EXPECT_EQ(message(), QStringLiteral("Can not push a const_ptr of class %1").arg(baseName));
    EXPECT_FALSE(base->pushCopy(L, &colour));
    EXPECT_EQ(message(), QStringLiteral("Can not push a copy of class %1").arg(baseName));
    OLK::ClassInfo* defaults = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TDefault>());
    // A reference or a copy needs an object, so null is refused even for a class that can make
    // instances.
    EXPECT_FALSE(defaults->pushReference(L, nullptr));
    EXPECT_EQ(message(), QStringLiteral("Can not push a NULL reference of class TDefault"));
    EXPECT_FALSE(defaults->pushCopy(L, nullptr));
    EXPECT_EQ(message(), QStringLiteral("Can not push copy from NULL of class TDefault"));
    // A null pointer still makes a record: a value without object.
    EXPECT_TRUE(defaults->pushPtr(L, nullptr));
    lua_setglobal(L, "empty");
    // The record carries its class but no object, so the method is found and the call then fails
    // on the missing object.
    EXPECT_EQ(harness.RunError("return empty:GetValue()"), QStringLiteral("Invalid object for this method"));

    // Hand-written Lua C functions use the same conversions.
    lua_register(L, "handWritten", &HandWritten);
    EXPECT_TRUE(harness.Holds("handWritten(OLK.TDefault(), OLK.TDefault()) == 100 and handWritten(OLK.TDefault(), nil) == 0"));
    EXPECT_EQ(harness.RunError("handWritten(nil)"), QStringLiteral("Can not get a reference of class OLK::TypeID<class C_TDefault>::Name"));
}

// A state the kit was not registered in has no classes.
TEST(KitObjects, BoundCallsInAStateWithoutTheKit)
{
    // Registers the classes for the process through another state first, so that what is absent
    // below is the kit in this state and not the classes as such.
    lua_State* registered = luaL_newstate();
    RegisterKitTestNatives(registered);
    lua_close(registered);
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    OLK::ref_ptr<OLK::FuncCall> method(OLK::Private::MakeCall(&C_TDefault::GetValue));
    OLK::ref_ptr<OLK::FuncCall> constructor(OLK::New<OLK::Private::FC_DefaultClassConstructor<C_TDefault>>());
    const struct
    {
        OLK::FuncCall* call;
        const char* error;
    } kCases[] = {{method.get(), "Unknown class OLK::TypeID<class C_TDefault>::Name"},
                  {constructor.get(), "Class OLK::TypeID<class C_TDefault>::Name is not avaliable! "}};
    for (const auto& c : kCases) {
        ASSERT_TRUE(c.call->push(L));
        // The bound function is called without arguments, and the message is about the class, so
        // the lookup in the state comes before any complaint about a missing object.
        ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
        EXPECT_EQ(QString::fromUtf8(lua_tostring(L, -1)), QString::fromUtf8(c.error));
        lua_settop(L, 0);
    }
    lua_close(L);
}
