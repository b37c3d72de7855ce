#pragma once
#include <QString>
#include <QtGlobal>

class C_TItem;
struct lua_State;

// The script global functions and constants that every package's state gets.

// A global's body: what it does once the shared frame has written its debug line and tested
// its argument count (a lua_CFunction: the state in, the number of results pushed out).
using T_ScriptGlobalBody = int (*)(lua_State*);
// Whether a global is live at all: while its gate answers false the global does nothing, not
// even its debug line or its count test.
using T_ScriptGlobalGate = bool (*)();

// How many arguments a global accepts; a call outside the rule gets the count error and no
// results.
struct S_TArgCount
{
    static constexpr int kNotTested = -1;  // m_min: the count is not tested
    static constexpr int kNoLimit = -1;    // m_max: any number from m_min up

    int m_min = kNotTested;
    int m_max = kNoLimit;

    static constexpr S_TArgCount NotTested() { return {kNotTested, kNoLimit}; }
    static constexpr S_TArgCount Exactly(int count) { return {count, count}; }
    static constexpr S_TArgCount AtLeast(int count) { return {count, kNoLimit}; }
    static constexpr S_TArgCount Between(int low, int high) { return {low, high}; }

    bool IsTested() const { return m_min != kNotTested; }
    bool Accepts(int count) const
    {
        return !IsTested() || (count >= m_min && (m_max == kNoLimit || count <= m_max));
    }
};

// One row of the registry of the global functions.
struct S_TScriptGlobal
{
    const char* m_name;     // the global's name in every state
    const char* m_logName;  // how its log lines name it, usually the name followed by "()"
    S_TArgCount m_count;
    bool m_callLine;           // whether debug mode writes its "CALL to" line
    T_ScriptGlobalBody m_body; // null: the global answers no results
    T_ScriptGlobalGate m_gate = nullptr;  // null: always live
};

// The number of registry rows and each row, in registration order. A name may stand in two
// rows: both register the same C function.
constexpr int kScriptGlobalRows = 127;
int ScriptGlobalCount();
const S_TScriptGlobal& ScriptGlobal(int row);

// Gives every row of that name another body (null: no results) and returns the one it
// replaced, null for a name that is not in the registry. States opened before the change
// run the new body too. GUI thread only.
T_ScriptGlobalBody SetScriptGlobalBody(const char* name, T_ScriptGlobalBody body);

// Registers every global function in registry order (TExcelFileChosenByUser twice).
void RegisterScriptGlobals(lua_State* L);
// Sets the global constants in their order; the double-click pair follows the input device.
void SetScriptConstants(lua_State* L);

// The text at the stack index, decoded as UTF-8; "" for any other type, numbers included.
QString LuaGetString(lua_State* L, int index);
// Pushes the text as UTF-8, whole (a NUL inside stays in the string).
void LuaPushString(lua_State* L, const QString& text);

// The item number a global reads, and the one that means no item (a script's -1).
constexpr quint32 kScriptNoItem = 4294967295u;
// The number at the stack index as a 64-bit integer (truncated toward zero), its low 32
// bits; a non-number, NaN, an infinity or a value outside the 64-bit range reads as 0.
quint32 LuaGetItemNumber(lua_State* L, int index);
// The same number as a signed 32-bit integer: the low 32 bits, as counts, sizes and pages read.
inline qint32 LuaGetInt(lua_State* L, int index) { return qint32(LuaGetItemNumber(L, index)); }
// The item of that number: 0 and numbers that name no item are logged under the function's
// name and give null.
C_TItem* LuaGetItem(lua_State* L, const QString& function, quint32 id);
// The item argument at the stack index: null without a line for kScriptNoItem, else
// LuaGetItem under the function's name.
C_TItem* LuaGetItemArgument(lua_State* L, int index, const QString& function);
