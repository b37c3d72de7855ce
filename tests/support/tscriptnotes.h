#pragma once
// The notes that scripts write through the test native "Test::Note" (OLK.Test.Note), in
// order; a test registers ScriptNote before the package's state is made.
#include <QString>
#include <QStringList>
#include <lua.hpp>

namespace TestSupport {
inline QStringList& ScriptNotes()
{
    static QStringList notes;
    return notes;
}

// [text] -> []
inline int ScriptNote(lua_State* L)
{
    ScriptNotes() << QString::fromUtf8(lua_tostring(L, 1));
    return 0;
}
}  // namespace TestSupport
