// What scripts may throw at the kit: metamethods called directly with foreign values, odd
// globals, script methods that fail, and a seeded fuzz of every bound member.
#include "c_tkittestnatives.h"
#include "c_tscriptharness.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <cstring>
#include <random>

namespace {
// The texts a bound member, handler or "OLK" function may raise.
bool IsKitError(const QString& error)
{
    // The pattern is built once and anchored at both ends, so a known text with anything before or
    // after it fails. Parts that vary, such as counts, addresses and type names, are matched by
    // shape: "Error number of arguments (given 3 -> expected 2)" passes through the \d+ parts. An
    // alternative that ends in a space needs that space in the message.
    static const QRegularExpression kTexts(QStringLiteral(
        "^(Invalid object for this method"
        "|Error number of arguments \\(given -?\\d+ -> expected \\d+\\)"
        "|Can not get a reference of class OLK::TypeID<.+>::Name"
        "|Unknown class OLK::TypeID<.+>::Name"
        "|Expected object of type .+ at #\\d+"
        "|native failure"
        "|ClassInfo '.+' is abstract \\( or doesn't have a constructor \\) "
        "|\\(0x[0-9a-f]+\\)__newindex metamethod not implemented"
        "|\\(0x[0-9a-f]+\\)__call metamethod not implemented"
        "|\\(0x[0-9a-f]+\\) __gc metamethod not implemented"
        "|__eq metamethod called but no implementation was given"
        "|OLK check ERROR: __garbageCollector called on a no-instance value"
        "|Can not push copy from NULL of class .+"
        "|Invalid instance at #1"
        "|Hybrid instance not attached or invalid method"
        "|Can not use that object outside its lua_state\\(0x[0-9a-f]+\\)"
        "|Only functions can be added to hybrid classes \\(invalid .* of type .+\\)"
        "|hybrid instances can only have new methods \\(functions\\) indexed by strings \\( called with: class\\[ \\(.+\\) \\] = \\(.+\\) \\)"
        "|Hybrid Class\\(.+\\) doesn't have constructor\\. You can not subclass\\(.*\\) from it"
        "|Expected a valid class\\."
        "|Invalid Class at #1"
        "|Invalid Hybrid object \\(index=1\\) (found .+|userdata \\(NOT REGISTERED WITH OLK\\) 0x[0-9a-f]+|  0x[0-9a-f]+)"
        "|Instance\\(0x[0-9a-f]+\\) not attached to any lua_State\\.\\.\\."
        "|Output\\(1\\) of constructor should be an HybridBase instance"
        "|Invalid number of arguments \\(instance, class\\)"
        "|bad argument #\\d+ to .+"
        "|table index is (nil|NaN))$"));
    // The position has to go first: the pattern is anchored at the start, so a leading "test:1: "
    // would make even a known text fail.
    return kTexts.match(C_TScriptHarness::AfterPosition(error)).hasMatch();
}

// Deletes in its destructor, so the objects also go when a failed ASSERT leaves the test early.
// Declare it before the harness: locals are destroyed in reverse order, so the Lua state closes
// first and its finalisers still find the objects they refer to.
struct S_THybridCleanup
{
    ~S_THybridCleanup()
    {
        C_TTestHybrid::DeleteAll();
        C_TDefaultHybrid::DeleteAll();
        C_TNoCtorHybrid::DeleteAll();
        C_TNoDestroy::DeleteAllBut({});
    }
};
}  // namespace

TEST(BadInput, MetamethodsCalledWithForeignValues)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // An error starting with '@' is a marker and not a text: the message holds an address or a
    // function name that can vary, so the loop below matches it by pattern. The other entries are
    // compared whole, down to the trailing space of the "ClassInfo" text.
    const struct
    {
        const char* code;
        const char* error;  // after the position; "" when the call returns
    } kCases[] = {
        {"return getmetatable(OLK.TDefault).__index(5, 'k')", ""},
        {"return getmetatable(OLK.TDefault).__index()", ""},
        {"return getmetatable(OLK.TDefault).__index(5, 'value')", "Invalid object for this method"},
        {"return getmetatable(OLK.TDefault).__index(OLK.TestColor(1, 2, 3, 4), 'value')", "Invalid object for this method"},
        {"getmetatable(OLK.TDefault).__newindex(5, 'value', 1)", "Invalid object for this method"},
        {"getmetatable(OLK.TDefault).__newindex()", "@newindex"},
        {"getmetatable(OLK.TDefault).__gc(5)", "OLK check ERROR: __garbageCollector called on a no-instance value"},
        {"getmetatable(OLK.TDefault).__gc()", "OLK check ERROR: __garbageCollector called on a no-instance value"},
        {"getmetatable(OLK.TDefault).__gc(OLK.TDefault)", "OLK check ERROR: __garbageCollector called on a no-instance value"},
        {"getmetatable(OLK.TDefault).__gc(getmetatable(OLK.TDefault).__class_ptr)",
         "OLK check ERROR: __garbageCollector called on a no-instance value"},
        {"getmetatable(OLK.TDefault).__gc(coroutine.create(print))", "OLK check ERROR: __garbageCollector called on a no-instance value"},
        {"getmetatable(OLK.TDefault).__gc(OLK.TNoCopy())", ""},
        {"return getmetatable(OLK.TDefault).__eq(1, 2)", "__eq metamethod called but no implementation was given"},
        {"return getmetatable(OLK.TDefault).__call()", ""},
        {"return getmetatable(OLK.TDefault).__call(5, 6)", ""},
        {"return getmetatable(OLK.NoCtor).__call()", "ClassInfo 'NoCtor' is abstract ( or doesn't have a constructor ) "},
        {"return getmetatable(OLK.TDefault).__tostring(5)", ""},
        {"return getmetatable(OLK.TDefault).__tostring()", ""},
        {"return getmetatable(OLK.THybrid).__index(5, 'x')", "Invalid instance at #1"},
        {"return getmetatable(OLK.THybrid).__index({}, 'x')", "Expected a valid class."},
        {"return getmetatable(OLK.THybrid).__index(OLK.TDefault, 'x')", "Expected a valid class."},
        {"return getmetatable(OLK.THybrid).__index(OLK.THybrid, 5)", ""},
        {"return getmetatable(OLK.THybrid).__index(OLK.THybrid, {})", "@badargument"},
        {"getmetatable(OLK.THybrid).__newindex({}, 'x', print)", "Invalid Class at #1"},
        {"getmetatable(OLK.THybrid).__newindex(OLK.TDefault, 'x', print)", "Invalid Class at #1"},
        {"getmetatable(OLK.THybrid.S).__newindex(5, {}, print)", "@badargument"},
        {"return getmetatable(OLK.THybrid.S).__call()", ""},
        {"return getmetatable(OLK.Test).__index(5, 5)", ""},
        {"return getmetatable(OLK.Test).__index()", ""},
        {"return getmetatable(OLK.Test).__tostring(5)", ""},
        {"return OLK.TDefault.GetValue(setmetatable({}, getmetatable(OLK.TDefault)))", "Expected object of type TDefault at #1"},
    };
    for (const auto& c : kCases) {
        const QString error = harness.RunError(c.code);
        // Whether the snippet returned or raised, nothing may stay on the stack; a leftover value
        // would shift the indexes of later calls on the same state.
        EXPECT_EQ(lua_gettop(harness.L()), 0);
        // strcmp gives 0 for equal strings, hence the negation. The markers must be tested before
        // the plain comparison, which would take "@newindex" as a literal error text.
        if (!std::strcmp(c.error, "@newindex"))
            EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\(0x[0-9a-f]+\\)__newindex metamethod not implemented$")).match(error).hasMatch())
                << c.code << ": " << error.toStdString();
        else if (!std::strcmp(c.error, "@badargument"))
            EXPECT_TRUE(error.startsWith(QStringLiteral("bad argument #2 to "))) << c.code << ": " << error.toStdString();
        else
            EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.code;
    }

    // The cache taken away from the class's metatable: a new subclass cannot be stored.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Invalid setCache;  [a-z_]+\\.cpp:\\d+$"))
                    .match(harness.RunError("getmetatable(OLK.THybrid).__indexCache = nil; return OLK.THybrid.Fresh"))
                    .hasMatch());

    // A table dressed with a class's metatable is finalised quietly by the collector, and
    // a class table given its own metatable again is left alone.
    EXPECT_EQ(harness.Run("for i = 1, 50 do setmetatable({}, getmetatable(OLK.TDefault)) end\n"
                          "setmetatable(OLK.TDefault, getmetatable(OLK.TDefault))\n"
                          "collectgarbage(); collectgarbage(); local s = string.rep('x', 1000)"),
              QString());
}

TEST(BadInput, GlobalsTheKitDoesNotRelyOn)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Through "using" the global table looks itself up until Lua stops the C calls.
    const QString deep = harness.Run("OLK.using(_G); return NotThere");
    // Searched for as a part, since Lua puts its own wording and a position around these words.
    // What counts is that the endless lookup ends in an ordinary Lua error and not in a crash of
    // the process.
    EXPECT_TRUE(deep.contains(QStringLiteral("C stack overflow"))) << deep.toStdString();
    EXPECT_EQ(lua_gettop(harness.L()), 0);

    // Replacing or emptying the global OLK leaves kit values working.
    EXPECT_EQ(harness.Run("local c = OLK.TDefault(); local K = OLK; OLK = nil; c:SetValue(3); assert(c:GetValue() == 3)\n"
                          "OLK = {}; assert(K.type(c) == 'TDefault'); c.value = 4; assert(c.value == 4)"),
              QString());
    // The global OLK is an empty table by now, so the class description is fetched from the C++
    // manager by its type and not through a script name.
    OLK::ClassInfo* defaults = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TDefault>());
    // A fatal check, because lua_setglobal pops the value pushed here; had nothing been pushed, it
    // would pop from an empty stack.
    ASSERT_TRUE(defaults->pushPtr(harness.L(), &KitTest::SharedDefault()));
    lua_setglobal(harness.L(), "shared");
    // Reads the object once through the method and once through the property, so both ways of
    // access are shown to work with the global OLK replaced.
    EXPECT_TRUE(harness.Holds("shared:GetValue() == shared.value"));
}

TEST(BadInput, ScriptMethodsThatFailOrReturnNothing)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The methods are added to S, a subclass made by indexing OLK.THybrid with a new name. The
    // instance goes into the global h so that it stays reachable while C++ calls it through a raw
    // pointer.
    ASSERT_EQ(harness.Run("local S = OLK.THybrid.S\n"
                          "function S:RaiseTable() error({}) end\n"
                          "function S:RaiseNil() error() end\n"
                          "function S:RaiseText() error('text', 0) end\n"
                          "function S:Nothing() end\n"
                          "function S:Yields() coroutine.yield() end\n"
                          "h = S()"),
              QString());
    // The pointer travels as decimal text: '%d' writes the whole number without fraction or
    // exponent, and toULongLong turns it back into an address. The cast holds as long as h is an
    // instance of a C_TTestHybrid subclass.
    const QString address = harness.Eval("string.format('%d', OLK.rawptr(h))");
    auto* object = reinterpret_cast<C_TTestHybrid*>(quintptr(address.toULongLong()));
    // The result is dropped on purpose: the call empties the log, so that what the setup wrote is
    // not counted with the output of the calls below.
    harness.TakeLog();
    const struct
    {
        // The expected result does not tell success from failure: a method that raises or yields
        // gives true, while one that returns nothing and one that does not exist both give false.
        // The logged text tells those two apart; a null there means that no error may be logged.
        const char* method;
        bool result;
        const char* logged;
    } kCases[] = {
        {"RaiseTable", true, "\tLua Error:\n\t(error object is a table value)\n"},
        {"RaiseNil", true, "\tLua Error:\n\t(error object is a nil value)\n"},
        {"RaiseText", true, "\tLua Error:\n\ttext\n"},
        {"Nothing", false, nullptr},
        {"Yields", true, "attempt to yield from outside a coroutine"},
        {"NeverDefined", false, "Invalid method NeverDefined\r\n callstack:"},
    };
    for (const auto& c : kCases) {
        // The number and the string are passed to methods that declare no parameters; Lua drops
        // surplus arguments, so the outcome depends on the method's body alone.
        EXPECT_EQ(object->CallScriptEvent(c.method, 1, QStringLiteral("two")), c.result) << c.method;
        EXPECT_EQ(lua_gettop(harness.L()), 0);
        const QStringList errors = harness.TakeErrors();
        // Must come before the checks below, which read logged[0] and would follow a null pointer
        // for "Nothing".
        if (!c.logged) {
            EXPECT_TRUE(errors.isEmpty()) << c.method;
            continue;
        }
        ASSERT_EQ(errors.size(), 1) << c.method;
        // A leading tab is cut from the expected text before the search, so "\tLua Error:" is
        // looked for as "Lua Error:"; a text without a tab is searched for whole.
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.logged).remove(0, c.logged[0] == '\t' ? 1 : 0))) << errors[0].toStdString();
    }
}

// A few thousand protected calls of every bound member, handler and "OLK" function with
// receivers and arguments drawn from values scripts can make; each returns or raises one of
// the kit's texts, the stack stays as high as it was, and what the calls made is released.
TEST(BadInput, SeededFuzzOfEveryBoundMember)
{
    // The objects are also deleted by hand at the end of the test, before the counts are compared.
    // This one covers the early exits through ASSERT, where the harness, declared later, is
    // destroyed first.
    S_THybridCleanup cleanup;
    // Called before the counts are read, so that the shared object belongs to the starting figures
    // even if this call is what creates it.
    KitTest::SharedDefault();
    const S_TCounts defaults = C_TDefault::Counts();
    const S_TCounts noCopies = C_TNoCopy::Counts();
    // Held by pointer so that the state can be closed in the middle of the test, before the final
    // counts are compared.
    auto harness = std::make_unique<C_TScriptHarness>(RegisterKitTestNatives);
    lua_State* L = harness->L();
    // Read after the registrations have run, so the class descriptions they made are part of the
    // figure the end of the test must return to.
    const int liveObjects = OLK::Object::liveObjects();

    // Both tables are globals, which keeps their values reachable during the collections below.
    // The drawn calls include "__gc", so a pool object may lose its native object on the way and
    // serve later as an emptied receiver. A metamethod that a class lacks adds nothing, because
    // assigning nil past the end of callables leaves the table as it was.
    ASSERT_EQ(harness->Run(
                  "function OLK.THybrid.S:OnClick(...) return select('#', ...) end\n"
                  "function OLK.THybrid:Direct() return self end\n"
                  "pool = { true, false, 0, -0.0, 1, -1, 2.9, -2.9, 0/0, 1/0, -1/0, 2^53 + 1, 2^63, 1e300, -1e300,\n"
                  "  '', 'abc', '\\xff\\xfe', 'a\\0b', '12', 'GetValue', 'value', 'x', 'OnClick', 'Test::Add',\n"
                  "  {}, {1, 2}, function() end, print, coroutine.create(function() end), getmetatable(OLK.TDefault).__class_ptr,\n"
                  "  OLK.TDefault(), OLK.TNoCopy(), OLK.TNoDestroy(), OLK.Test.ConstDefault(), OLK.Test.PointerDefault(),\n"
                  "  OLK.TwoBases(), OLK.TSiblingA(), OLK.TSiblingB(), OLK.TCircle(), OLK.TSquare(), OLK.TGrandchild(),\n"
                  "  OLK.TestColor(1, 2, 3, 4), OLK.copy(OLK.TNoCopy()), OLK.THybrid(), OLK.THybrid.S(), OLK.TDefaultHybrid(),\n"
                  "  OLK.TDefaultHybrid.T(), OLK.Test.NoCtorObject(), OLK.TDefault, OLK.TestColor, OLK.THybrid, OLK.THybrid.S,\n"
                  "  OLK.NoCtorHybrid, OLK.NoCtor, OLK.Test, setmetatable({}, getmetatable(OLK.TDefault)),\n"
                  // Receivers for the many methods of the table items' classes (objects without item).
                  "  OLK.SynchObject(0, false), OLK.Sprite(0, false), OLK.Text(0, false), OLK.Linkline(0, false),\n"
                  "  OLK.Stabiline(0, false), OLK.Spline(0, false), OLK.Layer(0, false), OLK.SpriteStream(0, false) }\n"
                  "for _, c in ipairs({'SynchObject', 'Sprite', 'Text', 'Linkline', 'Stabiline', 'Spline', 'Layer',\n"
                  "  'SpriteStream', 'Sprite', 'Text'}) do pool[#pool + 1] = OLK[c](0, false) end\n"
                  "callables = {}\n"
                  "local function add(f) callables[#callables + 1] = f end\n"
                  "for name, class in pairs(OLK.allTypes()) do\n"
                  "  add(class)\n"
                  "  local meta = getmetatable(class)\n"
                  "  for _, m in ipairs({'__index', '__newindex', '__gc', '__eq', '__call', '__tostring'}) do add(meta[m]) end\n"
                  "end\n"
                  "for _, m in ipairs({'__index', '__newindex', '__gc', '__eq', '__call', '__tostring'}) do\n"
                  "  add(getmetatable(OLK.Test)[m]); add(getmetatable(OLK.THybrid.S)[m]) end\n"
                  "for _, f in ipairs({'type', 'copy', 'rawptr', 'isA', 'allTypes'}) do add(OLK[f]) end\n"
                  "add(OLK.THybrid.S.OnClick); add(OLK.THybrid.T.OnClick)\n"),
              QString());
    // Every bound member of every class and of the "Test" namespace, read from the classes.
    std::function<void(const QByteArray&, OLK::Table*)> addMembers = [&](const QByteArray& path, OLK::Table* table) {
        // Walks a table and its nested tables, extending the Lua path as it goes: from "OLK" the
        // key Test leads to "OLK['Test']", and its member Add is stored as "OLK['Test']['Add']". A
        // std::function is used because the lambda has to call itself.
        for (const auto& [key, member] : table->entries()) {
            // Classes are skipped here since the loop over the manager's classes visits them. The
            // test must precede the Table cast: a ClassInfo is a Table too, so it would be walked
            // as a namespace and its members added again.
            if (!member || member->castTo(OLK::TypeID::of<OLK::ClassInfo>())) continue;
            const QByteArray entry = path + "['" + QByteArray(key.data(), int(key.size())) + "']";
            if (auto* sub = static_cast<OLK::Table*>(member->castTo(OLK::TypeID::of<OLK::Table>())))
                addMembers(entry, sub);
            else
                ASSERT_EQ(harness->Run("callables[#callables + 1] = " + entry), QString()) << entry.toStdString();
        }
    };
    // The path goes through allTypes() because not every class name is a direct key of OLK; names
    // with "::" in them are not looked up there.
    for (const auto& [type, classInfo] : OLK::Manager::getInstance()->classes())
        addMembers("OLK.allTypes()['" + QByteArray(classInfo->getName().c_str()) + "']", classInfo.get());
    addMembers("OLK", OLK::Manager::getInstance()->globalNamespace());

    lua_getglobal(L, "pool");
    lua_getglobal(L, "callables");
    // The pushes above started from an empty stack, so the tables sit at absolute indexes 1 and 2.
    // The loop never cuts the stack below them.
    const int pool = 1;
    const int callables = 2;
    const int poolSize = int(lua_rawlen(L, pool));
    const int callableCount = int(lua_rawlen(L, callables));
    // Guards against an empty fuzz: if the walk above found next to nothing, the calls below would
    // pass without testing much.
    ASSERT_GT(callableCount, 150);

    // The fixed seed repeats the same numbers, and the plain % keeps them independent of the
    // library's distributions. Which function a number selects also depends on the order in which
    // pairs visits the classes, which Lua does not define.
    std::mt19937 random(20261216);
    int raised = 0;
    const int kCalls = 10000;
    for (int call = 0; call < kCalls; ++call) {
        const int top = lua_gettop(L);
        // Lua arrays start at 1, so the remainder 0 to callableCount - 1 is moved up by one.
        lua_rawgeti(L, callables, int(random() % unsigned(callableCount)) + 1);
        const int arguments = int(random() % 5u);
        for (int i = 0; i < arguments; ++i) {
            // Draws 0 to poolSize. The extra 0 stands for nil, which a Lua list such as the pool
            // cannot hold as an element.
            const int index = int(random() % unsigned(poolSize + 1));
            if (index == 0)
                lua_pushnil(L);
            else
                lua_rawgeti(L, pool, index);
        }
        // Function and arguments are popped either way. A failure leaves one error object, hence
        // top + 1; a success may leave any number of results, which is why the check after it asks
        // for at least top.
        if (lua_pcall(L, arguments, LUA_MULTRET, 0) != LUA_OK) {
            ++raised;
            ASSERT_EQ(lua_gettop(L), top + 1);
            // lua_tostring gives null for an error that is neither string nor number, so the check
            // after it also shows that no call raises a bare table or nil.
            const char* text = lua_tostring(L, -1);
            ASSERT_NE(text, nullptr) << "call " << call;
            EXPECT_TRUE(IsKitError(QString::fromUtf8(text))) << "call " << call << ": " << text;
        }
        ASSERT_GE(lua_gettop(L), top);
        lua_settop(L, top);
        // Collects on calls 0, 500, 1000 and so on, 20 times in all, so finalisers run between the
        // drawn calls and not just when the state closes.
        if (call % 500 == 0) lua_gc(L, LUA_GCCOLLECT, 0);
    }
    RecordProperty("calls_raised", raised);
    RecordProperty("callables", callableCount);
    // Most drawn calls are refused by the kit, but a fair share must reach the bodies: with
    // every application and document class bound, about 87 % raise.
    EXPECT_GT(raised, kCalls / 8);
    // With 10000 calls the two limits are 1250 and 9375, and the usual 87 % comes to about 8700.
    // More errors than that would mean that hardly any call gets into a bound body.
    EXPECT_LT(raised, kCalls - kCalls / 16);

    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    // Closing the state runs the finalisers of whatever the globals still held, so it has to
    // happen before the counts are compared.
    harness.reset();
    // What no owner deletes by policy: objects made through subclasses and NoCopyNoDestroy ones.
    C_TTestHybrid::DeleteAll();
    C_TDefaultHybrid::DeleteAll();
    C_TNoCtorHybrid::DeleteAll();
    C_TNoDestroy::DeleteAllBut({});
    // Compares the living objects and not those created, since the calls may make any number as
    // long as they are released again.
    EXPECT_EQ(C_TDefault::Counts().Alive(), defaults.Alive());
    EXPECT_EQ(C_TNoCopy::Counts().Alive(), noCopies.Alive());
    EXPECT_EQ(OLK::Object::liveObjects(), liveObjects);
}
