#pragma once
#include "slb_manager.h"
#include "slb_namespace.h"

#include <map>

namespace OLK {
class ClassInfo;
class FuncCall;
class InstanceBase;
class InstanceFactory;
}  // namespace OLK
OLK_TYPE_NAME(OLK::ClassInfo, "class OLK::ClassInfo")

namespace OLK {
// The description of one bound class, owned by the Manager. Its entries are the class's
// members. Scripts see it as the class table; every instance is a full userdata holding
// one InstanceBase pointer, sharing the class table's metatable.
//
// Operations taking lua_State answer false (or Private::kRaise) after leaving the error
// message on top of the stack.
class ClassInfo : public Namespace
{
public:
    using T_Bases = std::map<TypeID, ClassInfo*, TypeIDLess, Allocator<std::pair<const TypeID, ClassInfo*>>>;

    ClassInfo(Manager* manager, const TypeID& type);
    ~ClassInfo() override;

    Manager* getManager() const { return m_manager; }
    const TypeID& classType() const { return m_type; }
    const String& getName() const { return m_name; }
    void setName(const String& name);

    InstanceFactory* getInstanceFactory() const { return m_factory; }
    // Owned; the previous factory is destroyed.
    void setInstanceFactory(InstanceFactory* factory);
    Object* getConstructor() const { return m_constructor.get(); }
    void setConstructor(Object* constructor) { m_constructor = constructor; }
    void setClassIndexHandler(Object* handler) { m_classIndex = handler; }
    void setObjectIndexHandler(Object* handler) { m_objectIndex = handler; }
    void setClassNewIndexHandler(Object* handler) { m_classNewIndex = handler; }
    void setObjectNewIndexHandler(Object* handler) { m_objectNewIndex = handler; }
    void setEqualityFunction(Object* function) { m_equality = function; }

    // Stores both conversions in the Manager and the base's description among the bases.
    void addBaseClass(const TypeID& base, Manager::T_Conversion toBase, Manager::T_Conversion fromBase,
                      bool fromBaseChainable = true);
    const T_Bases& bases() const { return m_bases; }
    bool isSubclassOf(const ClassInfo* other) const;

    bool isHybrid() const { return m_hybrid; }
    // Installs the four hybrid handlers; the class must have OLK::HybridBase as a base.
    void setHybrid();

    // The record of the value at index; null for values that are no instance. A value
    // whose metatable has "__class_ptr" but is no userdata (a class table) is an error.
    bool getInstance(lua_State* L, int index, InstanceBase*& record);
    // The value's object seen as this class; null without record or conversion.
    bool getPtr(lua_State* L, int index, void*& object);
    bool getConstPtr(lua_State* L, int index, const void*& object);

    bool pushInstance(lua_State* L, InstanceBase* record);
    bool pushReference(lua_State* L, void* object);
    bool pushPtr(lua_State* L, void* object);
    bool pushConstPtr(lua_State* L, const void* object);
    bool pushCopy(lua_State* L, const void* object);
    // An owned copy that only const operations accept: a list element the script may keep
    // after the list changed or died.
    bool pushConstCopy(lua_State* L, const void* object);

    TypeID typeId() const override;
    Object* castTo(const TypeID& type) override;

    int index(lua_State* L) override;
    int newIndex(lua_State* L) override;
    int call(lua_State* L) override;
    int garbageCollector(lua_State* L) override;
    int toString(lua_State* L) override;
    int equal(lua_State* L) override;

protected:
    void pushImplementation(lua_State* L) override;

private:
    // [receiver, ...] -> results of member (a getter or setter)
    static int RunMember(lua_State* L, FuncCall* member);
    // [arguments...] -> [results...]: the handler called with every argument.
    static int RunHandler(lua_State* L, Object* handler);
    // The getter or setter for the key at index 2 ("Get"/"Set" + the key with its first
    // byte upper-cased), or null; also the direct bases' member of that key for Get.
    FuncCall* accessor(lua_State* L, const char* prefix, Object** baseMember);

    Manager* m_manager;
    TypeID m_type;
    String m_name;
    InstanceFactory* m_factory = nullptr;
    T_Bases m_bases;
    ref_ptr<Object> m_constructor;
    ref_ptr<Object> m_classIndex;
    ref_ptr<Object> m_objectIndex;
    ref_ptr<Object> m_classNewIndex;
    ref_ptr<Object> m_objectNewIndex;
    ref_ptr<Object> m_equality;
    bool m_hybrid = false;
};
}  // namespace OLK
