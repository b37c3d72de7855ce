#pragma once
#include "slb_memory.h"
#include "slb_refptr.h"
#include "slb_typeid.h"

#include <atomic>

struct lua_State;

namespace OLK {
class Object;
}
OLK_TYPE_NAME(OLK::Object, "class OLK::Object")

namespace OLK {
// A counted kit object that can stand in a name table and has one Lua representation per
// Lua state. Made with OLK::New; the last unref destroys it and gives its block back.
class Object
{
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void ref();
    void unref();
    int referenceCount() const { return m_refCount; }

    // Pushes the object's one representation in L (stack: +1), reusing the one made before
    // while it is alive. False when the push implementation misbehaved: the one value
    // pushed is then the error message.
    bool push(lua_State* L);

    const String& getInfo() const { return m_info; }
    void setInfo(const char* info) { m_info = info ? info : ""; }

    virtual TypeID typeId() const;
    // This object when it is of that type or of one of its kit base types, else null.
    virtual Object* castTo(const TypeID& type);
    // The start of the block that holds the whole object.
    virtual void* memoryRaw();
    virtual ~Object();

    // Kit objects alive in the process, for the tests' balance checks.
    static int liveObjects() { return s_live.load(std::memory_order_relaxed); }

protected:
    Object();
    // Pushes exactly one value that represents the object.
    virtual void pushImplementation(lua_State* L) = 0;
    // The representation in L was collected.
    virtual void onCollect(lua_State* L);

private:
    static int CollectHolder(lua_State* L);

    int m_refCount = 0;
    String m_info;
    static std::atomic<int> s_live;
};

}  // namespace OLK
