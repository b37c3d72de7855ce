#pragma once
// A Lua state made the way the script host makes it, for the kit's tests and the tests of
// every script class: registerInLua before any library, the libraries through
// luaL_requiref, the hub's registration, then (optionally) the test natives.
#include "slb.h"
#include "testsupport.h"
#include "tluacallstack.h"
#include "tscriptclasses.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <lua.hpp>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

class C_TScriptHarness
{
public:
    // Registers the test natives of c_tkittestnatives.h (and the global probe()) when given.
    using T_Registration = void (*)(lua_State* L);

    explicit C_TScriptHarness(T_Registration natives = nullptr)
    {
        m_L = luaL_newstate();
        OLK::Manager::getInstance()->registerInLua(m_L);
        static const luaL_Reg kLibraries[] = {{"_G", luaopen_base},           {LUA_STRLIBNAME, luaopen_string},
                                              {LUA_MATHLIBNAME, luaopen_math}, {LUA_TABLIBNAME, luaopen_table},
                                              {LUA_LOADLIBNAME, luaopen_package}, {LUA_COLIBNAME, luaopen_coroutine}};
        for (const luaL_Reg& library : kLibraries) {
            luaL_requiref(m_L, library.name, library.func, 1);
            lua_pop(m_L, 1);
        }
        RegisterScriptClasses();  // the hub's script classes, in every state the harness makes
        if (natives) natives(m_L);
    }
    ~C_TScriptHarness() { Close(); }
    C_TScriptHarness(const C_TScriptHarness&) = delete;
    C_TScriptHarness& operator=(const C_TScriptHarness&) = delete;

    lua_State* L() const { return m_L; }
    void Close()
    {
        if (m_L) lua_close(m_L);
        m_L = nullptr;
    }

    // Runs the code in a protected call from native code: "" when it succeeded, else the
    // error text. The stack is left as it was found.
    QString Run(const QByteArray& code, const char* chunk = "=test")
    {
        const int top = lua_gettop(m_L);
        QString error;
        if (luaL_loadbuffer(m_L, code.constData(), size_t(code.size()), chunk) != LUA_OK ||
            lua_pcall(m_L, 0, 0, 0) != LUA_OK)
            error = ErrorText();
        lua_settop(m_L, top);
        Collect();
        return error;
    }
    // The error text after luaL_error's "chunk:line: " prefix; "" when the code succeeded.
    QString RunError(const QByteArray& code, const char* chunk = "=test") { return AfterPosition(Run(code, chunk)); }
    // tostring of the value of the expression; the error text prefixed "error: " on failure.
    QString Eval(const QByteArray& expression)
    {
        const int top = lua_gettop(m_L);
        const QByteArray code = "return tostring(" + expression + ")";
        QString result;
        if (luaL_loadbuffer(m_L, code.constData(), size_t(code.size()), "=eval") != LUA_OK || lua_pcall(m_L, 0, 1, 0) != LUA_OK)
            result = QStringLiteral("error: ") + ErrorText();
        else
            result = QString::fromUtf8(lua_tostring(m_L, -1));
        lua_settop(m_L, top);
        Collect();
        return result;
    }
    // Runs "assert(<condition>)"; true when it holds.
    bool Holds(const QByteArray& condition) { return Eval("(" + condition + ") == true") == QStringLiteral("true"); }

    // The log lines written since the last call.
    QStringList TakeLog()
    {
        Collect();
        QStringList lines = m_log;
        m_log.clear();
        return lines;
    }
    // The messages of the ERROR lines written since the last call, without time stamp,
    // level and line end.
    QStringList TakeErrors()
    {
        QStringList messages;
        for (const QString& line : TakeLog()) {
            const int at = line.indexOf(QStringLiteral(" <ERROR> "));
            if (at < 0) continue;
            QString message = line.mid(at + 9);
            if (message.endsWith(QStringLiteral("\r\n"))) message.chop(2);
            messages << message;
        }
        return messages;
    }

    static QString AfterPosition(const QString& error)
    {
        static const QRegularExpression kPosition(QStringLiteral("^[^\\r\\n:]*:\\d+: "));
        QString text = error;
        return text.remove(kPosition);
    }

private:
    QString ErrorText()
    {
        const char* text = lua_tostring(m_L, -1);
        return text ? QString::fromUtf8(text) : QStringLiteral("(error object is not a string)");
    }
    void Collect() { m_log += TestSupport::TakeLogLines(); }

    lua_State* m_L = nullptr;
    QStringList m_log;
};
