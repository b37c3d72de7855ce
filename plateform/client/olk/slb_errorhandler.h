#pragma once
#include <lua.hpp>

#include <string>

namespace OLK {
// The message handler of the kit's protected calls: a text made of the error message and
// one element per stack level. The state is set only while call runs.
class ErrorHandler
{
public:
    ErrorHandler();
    ErrorHandler(const ErrorHandler&) = delete;
    ErrorHandler& operator=(const ErrorHandler&) = delete;
    virtual ~ErrorHandler();

    virtual void begin(const std::string& message) = 0;
    virtual std::string end() = 0;
    virtual void stackElement(int level) = 0;
    // [error value] -> [error value, handler text]
    virtual int call(lua_State* L);

    // The current stack element; -1 or null while no state is set.
    int currentLine() const;
    const char* shortSource() const;
    const char* what() const;
    const char* nameWhat() const;
    const char* name() const;

private:
    lua_Debug m_debug;
    lua_State* m_L = nullptr;
};
}  // namespace OLK
