#pragma once
#include <QString>
#include <QtGlobal>

class C_TItem;
struct lua_State;

// The script global functions and constants that every package's state gets.

// Registers every global function in registry order (TExcelFileChosenByUser twice).
void RegisterScriptGlobals(lua_State* L);
// Sets the global constants in their order; the double-click pair follows the input device.
void SetScriptConstants(lua_State* L);

// The text at the stack index, decoded as UTF-8; "" for any other type, numbers included.
QString LuaGetString(lua_State* L, int index);
// The item of that number: 0 and numbers that name no item are logged under the function's
// name and give null.
C_TItem* LuaGetItem(lua_State* L, const QString& function, quint32 id);
