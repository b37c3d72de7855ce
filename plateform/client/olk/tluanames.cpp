/*
 * Decides whether a text can stand in Lua source as a name, or as names joined by dots, by running
 * the name check on each dotted part.
 */
#include "tluanames.h"

#include <QSet>
#include <QStringList>

namespace {
// Lua 5.2's reserved words: no name may be one.
bool IsReservedWord(const QString& name)
{
    static const QSet<QString> kWords{"and",   "break", "do",  "else", "elseif", "end",    "false", "for",
                                      "function", "goto", "if",  "in",   "local",  "nil",    "not",   "or",
                                      "repeat", "return", "then", "true", "until",  "while"};
    return kWords.contains(name);
}
}  // namespace

bool IsPlainLuaName(const QString& name)
{
    // The empty test must come first, since at(0) needs a character to read.
    if (name.isEmpty() || name.at(0).isDigit()) return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok) return false;
    }
    return !IsReservedWord(name);
}

bool IsPlainLuaPath(const QString& path)
{
    // Empty parts are kept, so "A..B" splits into "A", "" and "B" and fails, as does an empty
    // path.
    const QStringList parts = path.split(QLatin1Char('.'));
    for (const QString& part : parts)
        if (!IsPlainLuaName(part)) return false;
    return true;
}
