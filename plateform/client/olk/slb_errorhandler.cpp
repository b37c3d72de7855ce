/*
 * Turns a Lua error value into a report while the failing stack still exists. call reads the
 * message, then fills m_debug anew for each level and runs the subclass's begin, stackElement and
 * end around that walk. The accessors read m_debug, so what they answer in stackElement holds for
 * that level only.
 */
#include "slb_errorhandler.h"

OLK::ErrorHandler::ErrorHandler() : m_debug()
{
}

OLK::ErrorHandler::~ErrorHandler() = default;

int OLK::ErrorHandler::currentLine() const
{
    return m_L ? m_debug.currentline : -1;
}

const char* OLK::ErrorHandler::shortSource() const
{
    return m_L ? m_debug.short_src : nullptr;
}

const char* OLK::ErrorHandler::what() const
{
    return m_L ? m_debug.what : nullptr;
}

const char* OLK::ErrorHandler::nameWhat() const
{
    return m_L ? m_debug.namewhat : nullptr;
}

const char* OLK::ErrorHandler::name() const
{
    return m_L ? m_debug.name : nullptr;
}

int OLK::ErrorHandler::call(lua_State* L)
{
    std::string message;
    const int type = lua_type(L, -1);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        // A copy, so that a number error value stays a number.
        lua_pushvalue(L, -1);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        message.assign(text, length);
        lua_pop(L, 1);
    } else {
        // A table raised as the error gives "(error object is a table value)"; its contents are
        // not read.
        message = std::string("(error object is a ") + lua_typename(L, type) + " value)";
    }
    m_L = L;
    begin(message);
    // lua_getstack answers 0 past the outermost level, which ends the walk.
    for (int level = 0; lua_getstack(L, level, &m_debug); ++level)
        if (lua_getinfo(L, "Slnu", &m_debug)) stackElement(level);
    const std::string text = end();
    m_L = nullptr;
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}
