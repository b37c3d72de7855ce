// Hybrids: script subclasses and methods of native classes, and native calls into them.
#include "c_tkittestnatives.h"
#include "c_tscriptharness.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// The address crosses from Lua as decimal text: '%d' writes every digit, where Lua's default
// number format would round a long address to 14 digits and add an exponent. The cast checks
// nothing, so T must be the native class the expression really yields. Text that is no number
// parses to 0 and gives a null pointer.
template <class T>
T* ObjectOf(C_TScriptHarness& harness, const char* expression)
{
    const QString address = harness.Eval(QByteArray("string.format('%d', OLK.rawptr(") + expression + "))");
    return reinterpret_cast<T*>(quintptr(address.toULongLong()));
}

// For messages that hold an address, which differs from run to run. The search is unanchored, so a
// pattern needs its own ^ and $ to pin the whole text.
bool HybridMatches(const QString& text, const char* pattern)
{
    return QRegularExpression(QString::fromUtf8(pattern)).match(text).hasMatch();
}

void FullCollectState(lua_State* L)
{
    // One cycle is not enough: Lua runs a userdata's "__gc" in the cycle that finds it unreachable
    // and frees its memory, with whatever only it held, in a later one.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
}

// Deletes the test hybrids that nobody owns when the case ends.
struct S_THybridCleanup
{
    // Cases declare this before their harness, so it runs after the harness has gone: the Lua
    // state closes first and the hybrids are deleted afterwards. It also runs when an ASSERT
    // leaves the case early.
    ~S_THybridCleanup()
    {
        C_TTestHybrid::DeleteAll();
        C_TNoCtorHybrid::DeleteAll();
    }
};
}  // namespace

TEST(Hybrids, NativeCodeCallsTheMethodsOfAScriptSubclass)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Reading the unknown name MySub on the class table is what creates the subclass; S() then
    // constructs an instance of it. An empty string from Run means the chunk raised no error.
    ASSERT_EQ(harness.Run("local S = OLK.THybrid.MySub\n"
                          "function S:OnClick() assert(OLK.type(self) == 'THybrid'); self:SetValue(42); return true end\n"
                          "function S:OnArgs(i, f, t) got = {i, f, t}; return true end\n"
                          "function S:OnNil() return nil end\n"
                          "function S:OnNothing() end\n"
                          "s = S()"),
              QString());
    auto* object = ObjectOf<C_TTestHybrid>(harness, "s");
    // Confirms that the address read back is a living hybrid before anything dereferences it; as
    // an ASSERT it ends the case otherwise.
    ASSERT_EQ(C_TTestHybrid::Live().count(object), 1u);
    EXPECT_EQ(object->getLuaState(), harness.L());
    // The four native calls below end in true, true, nil and no value at all. The stack must be
    // back at this height after them, since a leaked slot would pile up with each event.
    const int top = lua_gettop(harness.L());
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
    EXPECT_EQ(object->GetValue(), 42);
    // 0.5 has an exact binary form, so it survives the trip from float to Lua number and can be
    // compared with ==. The math.type check pins a Lua older than 5.3, where 3 is a plain number
    // with no integer subtype.
    EXPECT_TRUE(object->CallScriptEvent("OnArgs", 3, 0.5f, QStringLiteral("x")));
    EXPECT_TRUE(harness.Holds("got[1] == 3 and got[2] == 0.5 and got[3] == 'x' and math.type == nil"));
    // Returning nil and returning nothing both count as false, and neither is an error: the log is
    // still empty below.
    EXPECT_FALSE(object->CallScriptEvent("OnNil"));
    EXPECT_FALSE(object->CallScriptEvent("OnNothing"));
    EXPECT_EQ(lua_gettop(harness.L()), top);
    EXPECT_TRUE(harness.TakeErrors().isEmpty());

    EXPECT_TRUE(harness.Holds("rawequal(OLK.THybrid.MySub, OLK.THybrid.MySub)"));
    // The subclass sits in the class's member cache, so instances read it too.
    EXPECT_TRUE(harness.Holds("rawequal(s.MySub, OLK.THybrid.MySub)"));
    // Scripts call the methods the same way.
    EXPECT_TRUE(harness.Holds("s:OnClick() == true"));
}

TEST(Hybrids, ScriptErrorsAreLoggedAndMissingMethodsLoggedOnEveryCall)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The "=t" chunk name makes Lua report positions as plain "t:<line>". error('boom') stands on
    // the third line of the chunk, hence "t:3: boom" in the expected text.
    ASSERT_EQ(harness.Run("local S = OLK.THybrid.Sub\nfunction S:OnBoom()\n  error('boom')\nend\ns = S()", "=t"), QString());
    auto* object = ObjectOf<C_TTestHybrid>(harness, "s");
    harness.TakeLog();

    // A method that was found but raised an error still gives true; the failure shows only in the
    // log. False is left for a missing method or a false result.
    EXPECT_TRUE(object->CallScriptEvent("OnBoom"));
    QStringList errors = harness.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("OLK Exception: \n") + QString(55, QLatin1Char('-')) +
                                     QStringLiteral("\nLua Error:\n\tt:3: boom\nTraceback:\n")))
        << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QStringLiteral("(Lua) ] t:3")));
    EXPECT_TRUE(errors[0].endsWith(QStringLiteral("\n\r\n callstack:"))) << errors[0].toStdString();

    // Three calls must give three log entries: remembering that the method is missing saves the
    // search, not the message.
    for (int call = 0; call < 3; ++call) EXPECT_FALSE(object->CallScriptEvent("OnFoo", 1));
    errors = harness.TakeErrors();
    const QString missing = QStringLiteral("Invalid method OnFoo\r\n callstack:");
    EXPECT_EQ(errors, QStringList({missing, missing, missing}));
    // The miss is kept: a method defined later is not seen by this object.
    ASSERT_EQ(harness.Run("function OLK.THybrid.Sub:OnFoo() return true end"), QString());
    EXPECT_FALSE(object->CallScriptEvent("OnFoo"));
    // A call from script looks the name up afresh and does not consult the miss remembered for
    // native calls, so it finds the new method at once.
    EXPECT_TRUE(harness.Holds("s:OnFoo() == true"));
}

TEST(Hybrids, ScriptSideRules)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // Each row is run on its own and its error compared in full. An empty error means the chunk
    // must succeed: an instance, unlike a class table, takes a table as key and a number as value.
    const struct
    {
        const char* code;
        const char* error;
    } kErrors[] = {
        {"OLK.THybrid.S.x = 5", "Only functions can be added to hybrid classes (invalid x of type number)"},
        {"local X = OLK.NoCtorHybrid.Sub", "Hybrid Class(NoCtorHybrid) doesn't have constructor. You can not subclass(Sub) from it"},
        {"OLK.THybrid[1] = function() end",
         "hybrid instances can only have new methods (functions) indexed by strings ( called with: class[ (number) ] = (function) )"},
        {"OLK.THybrid.y = 5",
         "hybrid instances can only have new methods (functions) indexed by strings ( called with: class[ (string) ] = (number) )"},
        {"OLK.THybrid.S.OnClick(5)", "Invalid Hybrid object (index=1) found number"},
        {"OLK.THybrid.S()[{}] = 1", ""},
    };
    // Needed before the loop, because the OnClick(5) row calls this method. The dot instead of a
    // colon makes 5 the self argument, which is why the error names index 1.
    ASSERT_EQ(harness.Run("function OLK.THybrid.S:OnClick() return true end"), QString());
    for (const auto& c : kErrors) EXPECT_EQ(harness.RunError(c.code), QString::fromUtf8(c.error)) << c.code;
    EXPECT_TRUE(HybridMatches(harness.RunError("OLK.THybrid.S.OnClick(OLK.TDefault())"),
                        "^Invalid Hybrid object \\(index=1\\) userdata \\(NOT REGISTERED WITH OLK\\) 0x[0-9a-f]+$"));

    // A method defined on the native class is found on instances.
    ASSERT_EQ(harness.Run("function OLK.THybrid:Direct() return 'direct' end\n"
                          "function OLK.THybrid:Shadowed() return 'method' end\nt = OLK.THybrid()"),
              QString());
    EXPECT_TRUE(harness.Holds("t:Direct() == 'direct' and t:Shadowed() == 'method'"));
    auto* object = ObjectOf<C_TTestHybrid>(harness, "t");
    EXPECT_TRUE(object->CallScriptEvent("Direct"));

    // Fields of an instance: read back, shadowing a script method, after the native members.
    ASSERT_EQ(harness.Run("t.field = 7; t.Shadowed = 'shadow'; t.value = 9"), QString());
    // The order of lookup shows here: t.value reaches the native member, as GetValue() returns the
    // same 9, while the string stored under Shadowed hides the class's method of that name.
    EXPECT_TRUE(harness.Holds("t.field == 7 and t.Shadowed == 'shadow' and t:GetValue() == 9 and t.value == 9"));
    // Fields belong to one instance, so a new one does not see them, and reading an unset name
    // gives nil, not an error.
    EXPECT_TRUE(harness.Holds("OLK.THybrid().field == nil and t.other == nil"));
    // Attached again to its state, the object starts a new instance table.
    object->attach(harness.L());
    EXPECT_TRUE(harness.Holds("t.field == nil and t:Shadowed() == 'method'"));

    // Read on the class table, the method's name makes a subclass, which the class's member
    // cache then gives instances too.
    EXPECT_TRUE(harness.Holds("type(OLK.THybrid.Direct) == 'table' and rawequal(OLK.THybrid.Direct, OLK.THybrid.Direct)"));
    // This has to stay last in the case: from here on t.Direct yields the subclass table, so the
    // earlier t:Direct() call would no longer reach the method.
    EXPECT_TRUE(harness.Holds("rawequal(t.Direct, OLK.THybrid.Direct)"));
}

TEST(Hybrids, AnObjectBelongsToOneState)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness first(RegisterKitTestNatives);
    C_TScriptHarness second(RegisterKitTestNatives);
    ASSERT_EQ(first.Run("function OLK.THybrid:OnClick() return true end\nh = OLK.THybrid(); h.field = 1"), QString());
    auto* object = ObjectOf<C_TTestHybrid>(first, "h");
    first.TakeLog();

    OLK::ClassInfo* hybrids = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TTestHybrid>());
    // Pushes the first state's object into the second without constructing or attaching anything.
    // The class info comes from the one Manager instance and serves both states; lua_setglobal
    // then pops the value.
    ASSERT_TRUE(hybrids->pushPtr(second.L(), object));
    lua_setglobal(second.L(), "h");
    // Script fields live in the owner's state, so both reading and writing them from elsewhere are
    // refused.
    for (const char* code : {"return h.field", "h.field = 2"})
        EXPECT_TRUE(HybridMatches(second.RunError(code), "^Can not use that object outside its lua_state\\(0x[0-9a-f]+\\)$")) << code;
    // The address in the message is that of the state that owns the object, not of the one running
    // the script.
    EXPECT_TRUE(second.RunError("return h.field").endsWith(
        QString::asprintf("(%p)", static_cast<void*>(first.L()))));
    ASSERT_EQ(second.Run("function OLK.THybrid.Other:OnClick() end"), QString());
    // Here the method is found on the second state's own subclass, so the refusal comes from the
    // check of self and has a different text from the one for field access.
    EXPECT_TRUE(HybridMatches(second.RunError("OLK.THybrid.Other.OnClick(h)"),
                        "^This instance\\(0x[0-9a-f]+\\) is attached to another lua_State\\(0x[0-9a-f]+\\)$"));
    // Native members still work: they need no state.
    EXPECT_TRUE(second.Holds("h:GetValue() == 0"));

    // Attaching to a different state is refused with one logged error, and the object keeps its
    // state, fields and methods. Attaching again to its own state is accepted and empties the
    // instance table instead.
    object->attach(second.L());
    const QStringList errors = second.TakeErrors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], QStringLiteral("Trying to reattach an Hybrid instance \r\n callstack:"));
    EXPECT_EQ(object->getLuaState(), first.L());
    EXPECT_TRUE(first.Holds("h.field == 1"));
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
}

TEST(Hybrids, ObjectsNotAttachedRefuseScriptFields)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // OLK::New leaves the object without a state, and pushing it does not attach it either; only a
    // script constructor or attach() does. No script owns it, so the cleanup deletes it.
    C_TTestHybrid* object = OLK::New<C_TTestHybrid>();
    OLK::ClassInfo* hybrids = OLK::Manager::getInstance()->getClass(OLK::TypeID::of<C_TTestHybrid>());
    ASSERT_TRUE(hybrids->pushPtr(harness.L(), object));
    lua_setglobal(harness.L(), "h");
    EXPECT_EQ(harness.RunError("return h.field"), QStringLiteral("Hybrid instance not attached or invalid method"));
    ASSERT_EQ(harness.Run("function OLK.THybrid.S:M() end"), QString());
    EXPECT_TRUE(HybridMatches(harness.RunError("OLK.THybrid.S.M(h)"), "^Instance\\(0x[0-9a-f]+\\) not attached to any lua_State\\.\\.\\.$"));
    EXPECT_TRUE(harness.Holds("h:GetValue() == 0"));
}

// A script calls "__gc" itself; the record goes and the userdata becomes a value without
// instance, which a second "__gc" and the collector leave alone.
TEST(Faults, CollectingAnInstanceTwiceDeletesOnce)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The counters are shared by the whole class and may hold counts from other cases, so only
    // differences from this snapshot mean anything.
    const S_TCounts before = C_TDefault::Counts();
    ASSERT_EQ(harness.Run("c = OLK.TDefault(); getmetatable(c).__gc(c)"), QString());
    EXPECT_EQ(C_TDefault::Counts().deleted, before.deleted + 1);
    EXPECT_EQ(harness.RunError("return c:GetValue()"), QStringLiteral("Invalid object for this method"));
    EXPECT_EQ(harness.RunError("return c.name"), QStringLiteral("Invalid object for this method"));
    EXPECT_EQ(harness.Run("getmetatable(c).__gc(c)"), QString());
    // select('#', ...) counts results, so 0 means that copy and rawptr return nothing at all, not
    // even nil. The type name is still known because it does not need the instance.
    EXPECT_TRUE(harness.Holds("select('#', OLK.copy(c)) == 0 and select('#', OLK.rawptr(c)) == 0 and OLK.type(c) == 'TDefault'"));
    ASSERT_EQ(harness.Run("c = nil"), QString());
    FullCollectState(harness.L());
    // Closing the state finalises whatever userdata is left, so the counts are compared only
    // afterwards, when a second delete would have shown.
    harness.Close();
    EXPECT_EQ(C_TDefault::Counts().deleted, before.deleted + 1);
    EXPECT_EQ(C_TDefault::Counts().created, before.created + 1);
}

// Native code deletes a hybrid that a script still holds.
TEST(Faults, AHybridDeletedNativelyIsNoObjectAnyMore)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    ASSERT_EQ(harness.Run("function OLK.THybrid.S:OnClick() return true end\n"
                          "h = OLK.THybrid.S(); h.field = 1; d = OLK.TDefaultHybrid(); e = OLK.copy(d)"),
              QString());
    auto* object = ObjectOf<C_TTestHybrid>(harness, "h");
    auto* owned = ObjectOf<C_TDefaultHybrid>(harness, "d");
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
    // Taken once d and its copy e both exist, so the deletions counted from here are those two
    // alone.
    const S_TCounts ownedBefore = C_TDefaultHybrid::Counts();
    // The userdata h and d stay in the script while their objects go. Both native pointers dangle
    // from here, and the rest of the case works through script values only.
    OLK::Delete(object);
    OLK::Delete(owned);

    const struct
    {
        const char* code;
        const char* error;
    } kErrors[] = {
        {"return h:GetValue()", "Invalid object for this method"},
        {"h:SetValue(1)", "Invalid object for this method"},
        {"return h.field", "Invalid instance at #1"},
        {"h.field = 2", "Invalid instance at #1"},
        {"return h:OnClick()", "Invalid instance at #1"},
        {"return OLK.copy(h)", "Can not push copy from NULL of class THybrid"},
        {"return d:GetValue()", "Invalid object for this method"},
        {"return d.value", "Invalid object for this method"},
    };
    for (const auto& c : kErrors) EXPECT_EQ(harness.RunError(c.code), QString::fromUtf8(c.error)) << c.code;
    // h:OnClick() above already fails while looking up the name on h. Taking OnClick from the
    // class gets past that, and the dead object is then caught by the check of self.
    EXPECT_TRUE(HybridMatches(harness.RunError("OLK.THybrid.S.OnClick(h)"),
                        "^Invalid Hybrid object \\(index=1\\) userdata \\(NOT REGISTERED WITH OLK\\) 0x[0-9a-f]+$"));
    // The copy e is an object of its own and outlives d. For a deleted hybrid rawptr gives 0,
    // whereas a collected plain instance gives no result.
    EXPECT_TRUE(harness.Holds("OLK.rawptr(h) == 0 and e:GetValue() == 0"));

    // The owned one is not deleted again when its value goes.
    ASSERT_EQ(harness.Run("h, d, e = nil"), QString());
    FullCollectState(harness.L());
    // One deletion is the native one of d, the other the collector's of e. A third would mean that
    // d was deleted again through its userdata.
    EXPECT_EQ(C_TDefaultHybrid::Counts().deleted, ownedBefore.deleted + 1 + 1);
    EXPECT_EQ(C_TDefaultHybrid::Counts().Alive(), 0);
}

// A hybrid whose state was closed first: it forgets the state and touches it no more.
TEST(Faults, AHybridOutlivingItsStateTouchesNothing)
{
    S_THybridCleanup cleanup;
    // On the heap so that the state can be closed in the middle of the case, while the hybrids
    // live on.
    auto* harness = new C_TScriptHarness(RegisterKitTestNatives);
    ASSERT_EQ(harness->Run("function OLK.THybrid.S:OnClick() return true end\nh = OLK.THybrid.S(); h.field = 1"), QString());
    auto* object = ObjectOf<C_TTestHybrid>(*harness, "h");
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
    // With the call before it, this leaves the object with one method found and one miss looked up
    // in the state that is about to close.
    EXPECT_FALSE(object->CallScriptEvent("OnMissing"));
    // A second hybrid on the same state, with no call made on it: closing must detach each
    // attached object, not just one that has looked up methods.
    auto* other = OLK::New<C_TTestHybrid>();
    other->attach(harness->L());
    delete harness;

    EXPECT_FALSE(object->isAttached());
    EXPECT_EQ(object->getLuaState(), nullptr);
    // Empties the log, so that the single line expected below can only come from the next call.
    TestSupport::TakeLogLines();
    EXPECT_FALSE(object->CallScriptEvent("OnClick"));
    const QStringList lines = TestSupport::TakeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" <ERROR> HybridBase::getMethod() Hybrid instance not attached \r\n")));
    // Deleting a hybrid after its state has closed must work without that state.
    OLK::Delete(object);
    OLK::Delete(other);

    // Attached to a new state, it works there.
    C_TScriptHarness next(RegisterKitTestNatives);
    auto* again = OLK::New<C_TTestHybrid>();
    again->attach(next.L());
    ASSERT_EQ(next.Run("function OLK.THybrid:OnClick() return true end"), QString());
    EXPECT_TRUE(again->CallScriptEvent("OnClick"));
}

TEST(Faults, CallingAnUnattachedHybridCachesNothing)
{
    S_THybridCleanup cleanup;
    auto* object = OLK::New<C_TTestHybrid>();
    TestSupport::TakeLogLines();
    // Fails for want of a state, not of a method. If this were remembered like a miss on an
    // attached object, the same call after attach() would still return false.
    EXPECT_FALSE(object->CallScriptEvent("OnClick"));
    const QStringList lines = TestSupport::TakeLogLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" <ERROR> HybridBase::getMethod() Hybrid instance not attached \r\n")));

    C_TScriptHarness harness(RegisterKitTestNatives);
    object->attach(harness.L());
    ASSERT_EQ(harness.Run("function OLK.THybrid:OnClick() return true end"), QString());
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
    EXPECT_TRUE(harness.TakeErrors().isEmpty());
}

// A coroutine's thread goes with the coroutine: objects made there belong to the main state.
TEST(Faults, HybridsMadeInACoroutineOutliveIt)
{
    S_THybridCleanup cleanup;
    C_TScriptHarness harness(RegisterKitTestNatives);
    // The coroutine is left suspended at its yield and then collected, while the global t keeps
    // the hybrid alive. Had the object stored the thread that created it, its state pointer would
    // now dangle.
    ASSERT_EQ(harness.Run("function OLK.THybrid:OnClick() return self.field end\n"
                          "co = coroutine.create(function() t = OLK.THybrid(); t.field = 'set'; coroutine.yield() end)\n"
                          "coroutine.resume(co); co = nil; collectgarbage(); collectgarbage()"),
              QString());
    auto* object = ObjectOf<C_TTestHybrid>(harness, "t");
    EXPECT_EQ(object->getLuaState(), harness.L());
    EXPECT_TRUE(object->CallScriptEvent("OnClick"));
    // Inside another coroutine the running lua_State differs from the stored main one, yet access
    // is allowed: threads of one state count as the same owner.
    EXPECT_EQ(harness.Run("coroutine.wrap(function() t.other = 3; assert(t.other == 3 and t.field == 'set') end)()"), QString());
    EXPECT_TRUE(harness.TakeErrors().isEmpty());
}

TEST(TypedCalls, ArgumentsAndResultsConvert)
{
    C_TScriptHarness harness(RegisterKitTestNatives);
    ASSERT_EQ(harness.Run("function f(i, b, t) return string.format('%d %s %s', i, tostring(b), t) end\n"
                          "function g(v) return v:GetValue() * 2 end"),
              QString());
    lua_getglobal(harness.L(), "f");
    // Takes the function at the top of the stack but leaves it there, so the caller pops it; the
    // call still works after the pop. Declared after the harness, the wrapper is destroyed before
    // the state closes.
    OLK::LuaCall<QString(int, bool, QString)> f(harness.L());
    lua_pop(harness.L(), 1);
    EXPECT_EQ(f(7, true, QStringLiteral("é")), QStringLiteral("7 true é"));
    lua_getglobal(harness.L(), "g");
    OLK::LuaCall<int(const C_TDefault*)> g(harness.L());
    lua_pop(harness.L(), 1);
    // A local handed to Lua by pointer: g reads 21 from it and returns 21 * 2 = 42. The local is
    // destroyed before the harness closes the state, so Lua must not own it.
    C_TDefault value;
    value.SetValue(21);
    EXPECT_EQ(g(&value), 42);
    EXPECT_EQ(lua_gettop(harness.L()), 0);
}
