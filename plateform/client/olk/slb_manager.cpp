#include "slb_manager.h"

#include "slb_classinfo.h"
#include "tlog.h"

#include <climits>
#include <cstring>
#include <lua.hpp>
#include <vector>

OLK::Manager::Manager() : m_globalNamespace(New<Namespace>())
{
}

OLK::Manager* OLK::Manager::getInstance()
{
    // Reachable for the whole run; never freed, since Lua states may outlive any owner.
    static Manager* s_instance = ::new (Malloc(sizeof(Manager))) Manager();
    return s_instance;
}

const void* OLK::Manager::RegistryKey()
{
    static const char s_key = 0;
    return &s_key;
}

// Every bound call asks: a light userdata key, not the entry's name.
OLK::Manager* OLK::Manager::fromLuaState(lua_State* L)
{
    // Only registerInLua stores under this key, always a light userdata.
    lua_rawgetp(L, LUA_REGISTRYINDEX, RegistryKey());
    Manager* manager = static_cast<Manager*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return manager;
}

void OLK::Manager::noteType(const TypeID& type)
{
    if (type.hash == 0) return;
    auto it = m_typeNames.find(type.hash);
    if (it == m_typeNames.end()) {
        m_typeNames.emplace(type.hash, String(type.name));
        return;
    }
    if (it->second == type.name) return;
    if (!m_reportedNames.insert(String(type.name)).second) return;
    ++m_collisions;
    TLOG_ERROR(QStringLiteral("OLK::Manager::noteType() Two type names share the hash %1: %2 and %3")
                   .arg(type.hash)
                   .arg(QString::fromUtf8(it->second.c_str()), QString::fromUtf8(type.name)));
}

OLK::ClassInfo* OLK::Manager::getClass(const TypeID& type)
{
    auto it = m_classes.find(type);
    if (it == m_classes.end()) return nullptr;
    const char* known = it->second->classType().name;
    // Name strings are one per type, so the pointers match unless two names share a hash.
    if (known != type.name && std::strcmp(known, type.name) != 0) noteType(type);
    return it->second.get();
}

OLK::ClassInfo* OLK::Manager::findOrCreateClass(const TypeID& type)
{
    noteType(type);
    auto it = m_classes.find(type);
    if (it != m_classes.end()) return it->second.get();
    ClassInfo* classInfo = New<ClassInfo>(this, type);
    if (!classInfo) return nullptr;
    m_classes.emplace(type, ref_ptr<ClassInfo>(classInfo));
    return classInfo;
}

void OLK::Manager::renameClass(ClassInfo* classInfo, const String& name)
{
    // Keeps the class alive while its namespace entry is replaced.
    ref_ptr<ClassInfo> keep(classInfo);
    auto it = m_names.find(classInfo->getName());
    // Only when the old name is still this class's: a class that took the name over keeps it.
    if (it != m_names.end() && it->second == classInfo->classType()) {
        auto [table, key] = m_globalNamespace->resolvePath(it->first, true);
        if (table) table->setEntry(key, nullptr);
        m_names.erase(it);
    }
    m_globalNamespace->setByPath(name, classInfo);
    auto named = m_names.find(name);
    if (named == m_names.end()) named = m_names.emplace(name, kInvalidTypeID).first;
    named->second = classInfo->classType();
}

void OLK::Manager::addConversion(const TypeID& source, const TypeID& target, T_Conversion conversion, bool chainable)
{
    noteType(source);
    noteType(target);
    m_conversions[T_Key(source.hash, target.hash)] = S_Conversion{conversion, chainable};
    ++m_conversionGeneration;
}

bool OLK::Manager::directConversion(const TypeID& source, const TypeID& target, T_Conversion& conversion) const
{
    conversion = nullptr;
    if (source.hash == target.hash) return true;
    auto direct = m_conversions.find(T_Key(source.hash, target.hash));
    if (direct == m_conversions.end()) return false;
    conversion = direct->second.function;
    return true;
}

// The classes of the conversion path being searched, in the order taken. A path is short;
// one deeper than the inline part goes on in a vector.
struct OLK::Manager::S_Path
{
    bool contains(int type) const
    {
        const int inlineCount = count < int(kInline) ? count : int(kInline);
        for (int i = 0; i < inlineCount; ++i)
            if (items[i] == type) return true;
        for (int item : more)
            if (item == type) return true;
        return false;
    }
    void push(int type)
    {
        if (count < int(kInline))
            items[count] = type;
        else
            more.push_back(type);
        ++count;
    }
    void pop()
    {
        --count;
        if (count >= int(kInline)) more.pop_back();
    }

    static constexpr size_t kInline = 16;
    int items[kInline];
    int count = 0;
    std::vector<int, Allocator<int>> more;
};

void* OLK::Manager::convert(const TypeID& source, const TypeID& target, void* pointer)
{
    if (source.hash == target.hash) return pointer;
    auto direct = m_conversions.find(T_Key(source.hash, target.hash));
    if (direct != m_conversions.end()) return direct->second.function(pointer);
    if (!pointer) return nullptr;
    S_Path path;
    path.push(source.hash);
    return search(source.hash, kInvalidTypeID.hash, target.hash, pointer, path);
}

// Depth first over the conversion table in its order; never enters a type already on the
// path, so it ends on any graph.
void* OLK::Manager::search(int current, int from, int target, void* pointer, S_Path& path)
{
    const bool firstStep = from == kInvalidTypeID.hash;
    for (auto it = m_conversions.lower_bound(T_Key(current, INT_MIN));
         it != m_conversions.end() && it->first.first == current; ++it) {
        const int next = it->first.second;
        if (!firstStep && !it->second.chainable) continue;
        if (next == target) return it->second.function(pointer);
        if (next == from || path.contains(next)) continue;
        void* converted = it->second.function(pointer);
        if (!converted) continue;
        path.push(next);
        void* found = search(next, current, target, converted, path);
        path.pop();
        if (found) return found;
    }
    return nullptr;
}
