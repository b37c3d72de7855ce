#pragma once
#include "slb_object.h"

#include <functional>
#include <map>
#include <utility>

namespace OLK {
class Table;
}
OLK_TYPE_NAME(OLK::Table, "class OLK::Table")

namespace OLK {
// A kit name table: counted entries by name, a path separator, and a Lua representation
// (a table whose metatable holds a member cache and six metamethods bound to the object).
// Metamethod operations answer the results they left, a negative count for none, or
// Private::kRaise with the error message on top.
class Table : public Object
{
public:
    using T_Entries = std::map<String, ref_ptr<Object>, std::less<>, Allocator<std::pair<const String, ref_ptr<Object>>>>;

    explicit Table(const char* separator = "", bool cacheable = true);
    ~Table() override;

    // The object under the name (a path when the separator is not empty), or null.
    Object* get(const String& name);
    // Resolves the path, creating missing tables, and stores the object under its last part.
    void setByPath(const String& name, Object* object);
    // Stores, replaces or, for a null object, erases one entry of this table.
    void setEntry(const String& key, Object* object);
    // The table that holds the last part of the name and that part; null when a part is
    // missing and create is false.
    std::pair<Table*, String> resolvePath(const String& name, bool create);

    // [key] -> [value cached under key in this table's "__indexCache", or nil]
    bool getCache(lua_State* L);
    // [key value] -> []: stores the value under the key in the cache.
    bool setCache(lua_State* L);

    const T_Entries& entries() const { return m_entries; }
    bool isCacheable() const { return m_cacheable; }
    const String& separator() const { return m_separator; }

    TypeID typeId() const override;
    Object* castTo(const TypeID& type) override;

    virtual int index(lua_State* L);
    virtual int newIndex(lua_State* L);
    virtual int call(lua_State* L);
    virtual int garbageCollector(lua_State* L);
    virtual int toString(lua_State* L);
    virtual int equal(lua_State* L);

protected:
    void pushImplementation(lua_State* L) override;

private:
    // [...] -> [...] with this table's cache pushed; false (message on top) when the
    // representation has none.
    bool pushCache(lua_State* L, int line);
    static int MetaMethodTrampoline(lua_State* L);
    static int IndexTrampoline(lua_State* L);

    T_Entries m_entries;
    bool m_cacheable;
    String m_separator;
};
}  // namespace OLK
