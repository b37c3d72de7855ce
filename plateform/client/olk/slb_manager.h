#pragma once
#include "slb_namespace.h"

#include <map>
#include <set>
#include <utility>

namespace OLK {
class ClassInfo;

// The process-wide registry of the kit: class descriptions by type, script names, the
// global namespace and the pointer conversions between types. Made on first use, never
// destroyed: it outlives every Lua state, each of which only needs registerInLua.
class Manager
{
public:
    // Turns a pointer to an object of one type into a pointer to the same object seen as
    // another type; null stays null.
    using T_Conversion = void* (*)(void*);

    static Manager* getInstance();
    // The Manager stored in L's registry, or null when registerInLua did not run there.
    static Manager* fromLuaState(lua_State* L);

    // Readies L for the kit: the global "OLK", the registry entries. Stack unchanged.
    void registerInLua(lua_State* L);

    ClassInfo* getClass(const TypeID& type);
    ClassInfo* findOrCreateClass(const TypeID& type);
    void renameClass(ClassInfo* classInfo, const String& name);

    // Stores or replaces the conversion of the ordered pair. A conversion that cannot check
    // its object (a static cast from a base down to a derived class) is not chainable: a
    // search takes it only as its first step, since after a step up to a base it would
    // reinterpret an object of a sibling class.
    void addConversion(const TypeID& source, const TypeID& target, T_Conversion conversion, bool chainable = true);
    void* convert(const TypeID& source, const TypeID& target, void* pointer);
    // True when convert from source to target is one stored step (conversion) or none
    // (conversion null, the same type).
    bool directConversion(const TypeID& source, const TypeID& target, T_Conversion& conversion) const;
    // Changes whenever a conversion is stored, so that what was found before can be checked.
    int conversionGeneration() const { return m_conversionGeneration; }

    Namespace* globalNamespace() const { return m_globalNamespace.get(); }

    // Every class description by type hash.
    using T_Classes = std::map<TypeID, ref_ptr<ClassInfo>, TypeIDLess, Allocator<std::pair<const TypeID, ref_ptr<ClassInfo>>>>;
    const T_Classes& classes() const { return m_classes; }

    // The name string of every hash met so far. A second name for a known hash makes two
    // types one for the kit; it is logged once, naming both, and counted.
    void noteType(const TypeID& type);
    int typeNameCollisions() const { return m_collisions; }

private:
    Manager();
    // The registry key of the Manager's light userdata, besides its name "OLK::Manager".
    static const void* RegistryKey();

    struct S_Conversion
    {
        T_Conversion function;
        bool chainable;
    };
    using T_Key = std::pair<int, int>;
    struct S_Path;
    void* search(int current, int from, int target, void* pointer, S_Path& path);

    T_Classes m_classes;
    std::map<String, TypeID, std::less<>, Allocator<std::pair<const String, TypeID>>> m_names;
    ref_ptr<Namespace> m_globalNamespace;
    std::map<T_Key, S_Conversion, std::less<>, Allocator<std::pair<const T_Key, S_Conversion>>> m_conversions;
    std::map<int, String, std::less<>, Allocator<std::pair<const int, String>>> m_typeNames;
    std::set<String, std::less<>, Allocator<String>> m_reportedNames;
    int m_collisions = 0;
    int m_conversionGeneration = 0;
};
}  // namespace OLK
