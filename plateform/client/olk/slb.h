#pragma once
// The binding kit OLK: native classes, objects and functions for Lua 5.2 scripts, and
// native calls into script methods. This header holds the templates: class registration,
// bound calls, value conversions, instance policies, hybrids and typed Lua calls.
#include "slb_classbase.h"
#include "slb_classinfo.h"
#include "slb_defaulterrorhandler.h"
#include "slb_errorhandler.h"
#include "slb_funccall.h"
#include "slb_hybridbase.h"
#include "slb_instancebase.h"
#include "slb_instancefactory.h"
#include "slb_internalhybridsubclass.h"
#include "slb_luacallbase.h"
#include "slb_luacfunction.h"
#include "slb_luautils.h"
#include "slb_manager.h"
#include "slb_memory.h"
#include "slb_namespace.h"
#include "slb_object.h"
#include "slb_refptr.h"
#include "slb_table.h"
#include "slb_tracked.h"
#include "slb_typeid.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cfloat>
#include <climits>
#include <limits>
#include <lua.hpp>
#include <tuple>
#include <type_traits>
#include <utility>

namespace OLK {
// A conversion between two views that start at the same address.
inline void* identityCast(void* pointer)
{
    return pointer;
}

namespace Private {
// ---------------------------------------------------------------------------------------
// Classes of a state

// The description of T in L's Manager; false with "Unknown class %s" on the stack.
// T's description in the process's Manager, looked up once: descriptions are never removed
// or replaced, so the first answer holds for the whole run.
template <class T>
ClassInfo* CachedClass(Manager* manager)
{
    static std::atomic<ClassInfo*> s_class{nullptr};
    if (manager != Manager::getInstance()) return manager->getClass(TypeID::of<T>());
    ClassInfo* classInfo = s_class.load(std::memory_order_acquire);
    if (classInfo) return classInfo;
    classInfo = manager->getClass(TypeID::of<T>());
    if (classInfo) s_class.store(classInfo, std::memory_order_release);
    return classInfo;
}

template <class T>
bool FindClass(lua_State* L, ClassInfo*& classInfo)
{
    Manager* manager = Manager::fromLuaState(L);
    classInfo = manager ? CachedClass<T>(manager) : nullptr;
    if (classInfo) return true;
    Raise(L, "Unknown class %s", TypeID::of<T>().name);
    return false;
}

// For hand-written Lua C functions. These raise with lua_error at once: call them before any
// C++ object that needs destroying exists in the calling frame.
template <class T>
ClassInfo* GetClass(lua_State* L)
{
    ClassInfo* classInfo = nullptr;
    if (!FindClass<T>(L, classInfo)) lua_error(L);
    return classInfo;
}

// The object at index seen as T, or null (nil, no instance, no conversion).
template <class T>
T* GetPointer(lua_State* L, int index)
{
    ClassInfo* classInfo = nullptr;
    void* object = nullptr;
    if (!FindClass<T>(L, classInfo) || !classInfo->getPtr(L, index, object)) lua_error(L);
    return static_cast<T*>(object);
}

// The object at index seen as T; raises "Can not get a reference of class %s" without one.
template <class T>
T& GetReference(lua_State* L, int index)
{
    T* object = GetPointer<T>(L, index);
    if (!object) {
        Raise(L, "Can not get a reference of class %s", TypeID::of<T>().name);
        lua_error(L);
    }
    return *object;
}

// ---------------------------------------------------------------------------------------
// Value conversions. Each Type<X> reads an argument into a Holder (get: false with the
// error message on the stack), hands the native its value (pass), and pushes a result
// (push: 1, or kRaise with the message on the stack). A type without a Type does not compile.

template <class T, class Enable = void>
struct Type;

template <class T>
struct IntegerType
{
    using Holder = T;
    // Lua's own conversion; anything that is not a number gives 0. Cut to T's width.
    static bool get(lua_State* L, int index, T& value)
    {
        value = static_cast<T>(lua_tointegerx(L, index, nullptr));
        return true;
    }
    static T pass(T& value) { return value; }
    static int push(lua_State* L, T value)
    {
        lua_pushinteger(L, static_cast<lua_Integer>(value));
        return 1;
    }
};

template <>
struct Type<int> : IntegerType<int>
{
};
template <>
struct Type<unsigned int> : IntegerType<unsigned int>
{
};
template <>
struct Type<short> : IntegerType<short>
{
};
template <>
struct Type<unsigned short> : IntegerType<unsigned short>
{
};
template <>
struct Type<signed char> : IntegerType<signed char>
{
};
template <>
struct Type<unsigned char> : IntegerType<unsigned char>
{
};
template <>
struct Type<char> : IntegerType<char>
{
};
template <>
struct Type<qint64> : IntegerType<qint64>
{
};

// A double as an unsigned 64-bit integer: values at or above 2^63 stay exact, negative ones
// wrap as integers do; NaN and values outside the two ranges give 0.
quint64 ToUnsigned64(double value);

template <>
struct Type<quint64>
{
    using Holder = quint64;
    static bool get(lua_State* L, int index, quint64& value)
    {
        value = ToUnsigned64(lua_tonumberx(L, index, nullptr));
        return true;
    }
    static quint64 pass(quint64& value) { return value; }
    // As a double: above 2^53 it loses precision.
    static int push(lua_State* L, quint64 value)
    {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    }
};

template <>
struct Type<double>
{
    using Holder = double;
    static bool get(lua_State* L, int index, double& value)
    {
        value = lua_tonumberx(L, index, nullptr);
        return true;
    }
    static double pass(double& value) { return value; }
    static int push(lua_State* L, double value)
    {
        lua_pushnumber(L, value);
        return 1;
    }
};

template <>
struct Type<float>
{
    using Holder = float;
    static bool get(lua_State* L, int index, float& value)
    {
        const double number = lua_tonumberx(L, index, nullptr);
        // Out of float's range the conversion is undefined; the nearest infinity is meant.
        constexpr float kInfinity = std::numeric_limits<float>::infinity();
        value = number > FLT_MAX ? kInfinity : number < -FLT_MAX ? -kInfinity : static_cast<float>(number);
        return true;
    }
    static float pass(float& value) { return value; }
    static int push(lua_State* L, float value)
    {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return 1;
    }
};

template <>
struct Type<bool>
{
    using Holder = bool;
    static bool get(lua_State* L, int index, bool& value)
    {
        value = lua_toboolean(L, index) != 0;
        return true;
    }
    static bool pass(bool& value) { return value; }
    static int push(lua_State* L, bool value)
    {
        lua_pushboolean(L, value);
        return 1;
    }
};

// A pointer into the Lua string, valid while the value stays on the stack; null when the
// value is neither a string nor a number.
template <>
struct Type<const char*>
{
    using Holder = const char*;
    static bool get(lua_State* L, int index, const char*& value)
    {
        value = lua_tolstring(L, index, nullptr);
        return true;
    }
    static const char* pass(const char*& value) { return value; }
    static int push(lua_State* L, const char* value)
    {
        lua_pushstring(L, value);
        return 1;
    }
};

// UTF-8 both ways; a value that is neither a string nor a number gives a null string.
struct StringType
{
    using Holder = QString;
    static bool get(lua_State* L, int index, QString& value)
    {
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        value = text ? QString::fromUtf8(text, length > size_t(INT_MAX) ? INT_MAX : int(length)) : QString();
        return true;
    }
    static int push(lua_State* L, const QString& value)
    {
        const QByteArray bytes = value.toUtf8();
        lua_pushlstring(L, bytes.constData(), size_t(bytes.size()));
        return 1;
    }
};

template <>
struct Type<QString> : StringType
{
    static QString pass(QString& value) { return value; }
};
template <>
struct Type<const QString&> : StringType
{
    static const QString& pass(QString& value) { return value; }
};
// The function writes into a temporary that does not go back to Lua.
template <>
struct Type<QString&> : StringType
{
    static QString& pass(QString& value) { return value; }
};

// References to plain values: read into a temporary; what the function writes there is
// not returned to Lua.
template <class T>
struct Type<T&, std::enable_if_t<std::is_arithmetic_v<T>>>
{
    using Plain = std::remove_const_t<T>;
    using Holder = Plain;
    static bool get(lua_State* L, int index, Plain& value) { return Type<Plain>::get(L, index, value); }
    static T& pass(Plain& value) { return value; }
    static int push(lua_State* L, const Plain& value) { return Type<Plain>::push(L, value); }
};

// Bound classes.

// Pointer: null for nil, for values that are no instance and for instances without a
// conversion to T. A null result is nil.
template <class T>
struct Type<T*, std::enable_if_t<std::is_class_v<T> && !std::is_const_v<T>>>
{
    using Holder = T*;
    static bool get(lua_State* L, int index, T*& value)
    {
        value = nullptr;
        ClassInfo* classInfo = nullptr;
        void* object = nullptr;
        if (!FindClass<T>(L, classInfo) || !classInfo->getPtr(L, index, object)) return false;
        value = static_cast<T*>(object);
        return true;
    }
    static T* pass(T*& value) { return value; }
    static int push(lua_State* L, T* value)
    {
        if (!value) {
            lua_pushnil(L);
            return 1;
        }
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushPtr(L, value) ? 1 : kRaise;
    }
};

template <class T>
struct Type<const T*, std::enable_if_t<std::is_class_v<T>>>
{
    using Holder = const T*;
    static bool get(lua_State* L, int index, const T*& value)
    {
        value = nullptr;
        ClassInfo* classInfo = nullptr;
        const void* object = nullptr;
        if (!FindClass<T>(L, classInfo) || !classInfo->getConstPtr(L, index, object)) return false;
        value = static_cast<const T*>(object);
        return true;
    }
    static const T* pass(const T*& value) { return value; }
    static int push(lua_State* L, const T* value)
    {
        if (!value) {
            lua_pushnil(L);
            return 1;
        }
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushConstPtr(L, value) ? 1 : kRaise;
    }
};

// An object to read: a value without one raises "Can not get a reference of class %s".
template <class T>
bool GetObject(lua_State* L, int index, const T*& value)
{
    value = nullptr;
    ClassInfo* classInfo = nullptr;
    const void* object = nullptr;
    if (!FindClass<T>(L, classInfo) || !classInfo->getConstPtr(L, index, object)) return false;
    if (!object) {
        Raise(L, "Can not get a reference of class %s", TypeID::of<T>().name);
        return false;
    }
    value = static_cast<const T*>(object);
    return true;
}

template <class T>
struct Type<const T&, std::enable_if_t<std::is_class_v<T>>>
{
    using Holder = const T*;
    static bool get(lua_State* L, int index, const T*& value) { return GetObject<T>(L, index, value); }
    static const T& pass(const T*& value) { return *value; }
    static int push(lua_State* L, const T& value)
    {
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushConstPtr(L, &value) ? 1 : kRaise;
    }
};

// A modifiable reference: a const instance gives none.
template <class T>
struct Type<T&, std::enable_if_t<std::is_class_v<T> && !std::is_const_v<T>>>
{
    using Holder = T*;
    static bool get(lua_State* L, int index, T*& value)
    {
        value = nullptr;
        ClassInfo* classInfo = nullptr;
        void* object = nullptr;
        if (!FindClass<T>(L, classInfo) || !classInfo->getPtr(L, index, object)) return false;
        if (!object) {
            Raise(L, "Can not get a reference of class %s", TypeID::of<T>().name);
            return false;
        }
        value = static_cast<T*>(object);
        return true;
    }
    static T& pass(T*& value) { return *value; }
    static int push(lua_State* L, T& value)
    {
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushReference(L, &value) ? 1 : kRaise;
    }
};

// By value: the native receives a copy; a result reaches the script as an owned copy
// (under Default; an empty record under the other policies).
template <class T>
struct Type<T, std::enable_if_t<std::is_class_v<T>>>
{
    using Holder = const T*;
    static bool get(lua_State* L, int index, const T*& value) { return GetObject<T>(L, index, value); }
    static const T& pass(const T*& value) { return *value; }
    static int push(lua_State* L, const T& value)
    {
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushCopy(L, &value) ? 1 : kRaise;
    }
};

// A result as a copy the script owns and may only read (ReadOnlyCopy, slb_typeid.h).
template <class T>
struct Type<ReadOnlyCopy<T>, std::enable_if_t<std::is_class_v<ReadOnlyCopy<T>>>>
{
    static int push(lua_State* L, const ReadOnlyCopy<T>& result)
    {
        ClassInfo* classInfo = nullptr;
        if (!FindClass<T>(L, classInfo)) return kRaise;
        return classInfo->pushConstCopy(L, &result.m_value) ? 1 : kRaise;
    }
};

// A const reference to a pointer of a bound class (the element of a pointer list): the
// object through the pointer conversion; nil or a value that gives none raises the
// reference error with the pointer type's name.
template <class T>
struct Type<T* const&, std::enable_if_t<std::is_class_v<T>>>
{
    using Holder = T*;
    static bool get(lua_State* L, int index, T*& value)
    {
        if (!Type<T*>::get(L, index, value)) return false;
        if (value) return true;
        Raise(L, "Can not get a reference of class %s", TypeID::of<T*>().name);
        return false;
    }
    static T* const& pass(T*& value) { return value; }
    static int push(lua_State* L, T* const& value) { return Type<T*>::push(L, value); }
};

// Converts the arguments from index first on, calls, pushes the result: the count of
// results or kRaise. Converted arguments are destroyed before the caller raises.
template <class... A>
struct Arguments
{
    template <class R, class F, std::size_t... I>
    static int run(lua_State* L, int first, F&& function, std::index_sequence<I...>)
    {
        [[maybe_unused]] std::tuple<typename Type<A>::Holder...> holders{};
        const bool converted = (Type<A>::get(L, first + int(I), std::get<I>(holders)) && ...);
        if (!converted) return kRaise;
        if constexpr (std::is_void_v<R>) {
            function(Type<A>::pass(std::get<I>(holders))...);
            return 0;
        } else {
            return Type<R>::push(L, function(Type<A>::pass(std::get<I>(holders))...));
        }
    }
};

int RaiseArgumentCount(lua_State* L, int given, int expected);

// The receiver at index 1 seen as C (modifiable, or const when constant): through the
// closure's cache when it answers, else the full check, whose class the cache then notes.
// False with the message on the stack.
template <class C>
bool MethodReceiver(lua_State* L, FuncCall::S_ReceiverCache* cache, bool constant, void*& object)
{
    if (FuncCall::CachedReceiver(L, cache, constant, object)) return true;
    ClassInfo* classInfo = nullptr;
    if (!FindClass<C>(L, classInfo)) return false;
    if (constant) {
        const void* constObject = nullptr;
        if (!classInfo->getConstPtr(L, 1, constObject)) return false;
        object = const_cast<void*>(constObject);
    } else if (!classInfo->getPtr(L, 1, object)) {
        return false;
    }
    if (object) FuncCall::RememberReceiver(L, cache, classInfo);
    return true;
}

// ---------------------------------------------------------------------------------------
// Bound calls

// A member function; receiver at index 1, arguments from 2. A const one (Constant) accepts
// const instances too; any other finds no object in them.
template <class C, bool Constant, class R, class... A>
class FC_Member : public FuncCall
{
public:
    using T_Self = std::conditional_t<Constant, const C, C>;
    using T_Method = std::conditional_t<Constant, R (C::*)(A...) const, R (C::*)(A...)>;
    explicit FC_Member(T_Method method) : m_method(method) { setSignature(TypeID::of<R>(), {TypeID::of<A>()...}); }

    int call(lua_State* L) override { return run(L, nullptr); }

protected:
    int callCached(lua_State* L, S_ReceiverCache* cache) override { return run(L, cache); }
    void pushImplementation(lua_State* L) override { pushMethodClosure(L); }

private:
    int run(lua_State* L, S_ReceiverCache* cache)
    {
        void* object = nullptr;
        if (!MethodReceiver<C>(L, cache, Constant, object)) return kRaise;
        if (!object) return Raise(L, "Invalid object for this method");
        const int given = lua_gettop(L) - 1;
        if (given != int(sizeof...(A))) return RaiseArgumentCount(L, given, int(sizeof...(A)));
        T_Self* self = static_cast<T_Self*>(object);
        const T_Method method = m_method;
        return Arguments<A...>::template run<R>(
            L, 2, [self, method](auto&&... arguments) -> decltype(auto) { return (self->*method)(std::forward<decltype(arguments)>(arguments)...); },
            std::index_sequence_for<A...>{});
    }

    T_Method m_method;
};

// A free function; arguments from index 1, counted all.
template <class R, class... A>
class FC_Function : public FuncCall
{
public:
    using T_Function = R (*)(A...);
    explicit FC_Function(T_Function function) : m_function(function) { setSignature(TypeID::of<R>(), {TypeID::of<A>()...}); }

    int call(lua_State* L) override
    {
        const int given = lua_gettop(L);
        if (given != int(sizeof...(A))) return RaiseArgumentCount(L, given, int(sizeof...(A)));
        const T_Function function = m_function;
        return Arguments<A...>::template run<R>(
            L, 1, [function](auto&&... arguments) -> decltype(auto) { return function(std::forward<decltype(arguments)>(arguments)...); },
            std::index_sequence_for<A...>{});
    }

private:
    T_Function m_function;
};

// The constructor a script runs by calling the class: a new T in a block of the hook,
// pushed as a pointer that the class's "__call" then marks owned. Without parameters,
// extra arguments are ignored.
template <class T, class... A>
class FC_DefaultClassConstructor : public FuncCall
{
public:
    FC_DefaultClassConstructor() { setSignature(TypeID::of<T*>(), {TypeID::of<A>()...}); }

    int call(lua_State* L) override
    {
        Manager* manager = Manager::fromLuaState(L);
        ClassInfo* classInfo = manager ? manager->getClass(TypeID::of<T>()) : nullptr;
        if (!classInfo) return Raise(L, "Class %s is not avaliable! ", TypeID::of<T>().name);
        if constexpr (sizeof...(A) > 0) {
            const int given = lua_gettop(L);
            if (given != int(sizeof...(A))) return RaiseArgumentCount(L, given, int(sizeof...(A)));
        }
        T* object = nullptr;
        const int converted = Arguments<A...>::template run<void>(
            L, 1, [&object](auto&&... arguments) { object = New<T>(std::forward<decltype(arguments)>(arguments)...); },
            std::index_sequence_for<A...>{});
        if (converted == kRaise) return kRaise;
        if (!object) {
            lua_pushnil(L);
            return 1;
        }
        if (!classInfo->pushPtr(L, object)) {
            Delete(object);
            return kRaise;
        }
        return 1;
    }
};

// A bound call for any native callable the kit binds.
template <class C, class R, class... A>
FuncCall* MakeCall(R (C::*method)(A...))
{
    return New<FC_Member<C, false, R, A...>>(method);
}
template <class C, class R, class... A>
FuncCall* MakeCall(R (C::*method)(A...) const)
{
    return New<FC_Member<C, true, R, A...>>(method);
}
template <class R, class... A>
FuncCall* MakeCall(R (*function)(A...))
{
    return New<FC_Function<R, A...>>(function);
}
inline FuncCall* MakeCall(lua_CFunction function)
{
    return New<LuaCFunction>(function);
}

// ---------------------------------------------------------------------------------------
// Instance records

// The record of one policy: deletes an owned object when Destroys, copies when Copies.
// For a Tracked class it holds the object's liveness token and answers null once native
// code deleted the object.
template <class T, bool Copies, bool Destroys>
class Record : public InstanceBase
{
public:
    Record(ClassInfo* classInfo, T* object, int flags) : InstanceBase(flags, classInfo), m_object(object)
    {
        if constexpr (std::is_base_of_v<Tracked, T>)
            if (object) m_token = static_cast<const Tracked*>(object)->retainToken();
    }
    ~Record() override
    {
        if (Destroys && (m_flags & kOwned) && alive()) Delete(m_object);
        Tracked::ReleaseToken(m_token);
    }

    void* getPtr() override { return (m_flags & kConst) || !alive() ? nullptr : static_cast<void*>(m_object); }
    const void* getConstPtr() override { return alive() ? static_cast<const void*>(m_object) : nullptr; }

    // The copy operation of the policy's factory.
    static InstanceBase* MakeCopy(ClassInfo* classInfo, const T* object)
    {
        if constexpr (Copies && std::is_copy_constructible_v<T>) {
            T* copy = New<T>(*object);
            if (!copy) return nullptr;
            Record* record = New<Record>(classInfo, copy, kOwned);
            if (!record) Delete(copy);
            return record;
        } else {
            (void)object;
            return New<Record>(classInfo, nullptr, 0);
        }
    }

private:
    bool alive() const { return !m_token || m_token->alive; }

    T* m_object;
    Tracked::S_Token* m_token = nullptr;
};
}  // namespace Private

// The three instance policies.
namespace Instance {
// Copies pushed to scripts; Lua deletes copies and script-made objects.
struct Default
{
    template <class T>
    using Implementation = Private::Record<T, true, true>;
};
// No copies (a copy is a value without object); Lua deletes script-made objects.
struct NoCopy
{
    template <class T>
    using Implementation = Private::Record<T, false, true>;
};
// No copies; Lua never deletes an object.
struct NoCopyNoDestroy
{
    template <class T>
    using Implementation = Private::Record<T, false, false>;
};
}  // namespace Instance

template <class T, class Implementation>
class InstanceFactoryAdapter : public InstanceFactory
{
public:
    InstanceBase* reference(Manager* manager, void* object) override
    {
        return New<Implementation>(manager->getClass(TypeID::of<T>()), static_cast<T*>(object), InstanceBase::kReference);
    }
    InstanceBase* pointer(Manager* manager, void* object) override
    {
        return New<Implementation>(manager->getClass(TypeID::of<T>()), static_cast<T*>(object), InstanceBase::kPointer);
    }
    InstanceBase* constPointer(Manager* manager, const void* object) override
    {
        return New<Implementation>(manager->getClass(TypeID::of<T>()), const_cast<T*>(static_cast<const T*>(object)),
                                   InstanceBase::kConst);
    }
    InstanceBase* copy(Manager* manager, const void* object) override
    {
        return Implementation::MakeCopy(manager->getClass(TypeID::of<T>()), static_cast<const T*>(object));
    }
};

namespace Private {
template <class From, class To>
void* UpCast(void* pointer)
{
    return static_cast<To*>(static_cast<From*>(pointer));
}
template <class From, class To>
void* StaticDownCast(void* pointer)
{
    return static_cast<To*>(static_cast<From*>(pointer));
}
template <class From, class To>
void* DynamicDownCast(void* pointer)
{
    return dynamic_cast<To*>(static_cast<From*>(pointer));
}
}  // namespace Private

// Registration of a native class T under a script name, configured in one chained
// expression: OLK::Class<C_TColor>("Color").constructor<int, int, int, int>().set("GetRed", &QColor::red);
template <class T, class Policy = Instance::Default>
class Class : public ClassBase
{
public:
    explicit Class(const char* name) : ClassBase(TypeID::of<T>())
    {
        if (!m_class) return;
        m_class->setName(String(name ? name : ""));
        m_class->setInstanceFactory(New<InstanceFactoryAdapter<T, typename Policy::template Implementation<T>>>());
    }

    // A member function of T or of a base of T (which becomes a direct base of T).
    template <class C, class R, class... A>
    Class& set(const char* name, R (C::*method)(A...))
    {
        memberBase<C>();
        ClassBase::set(name, Private::MakeCall(method));
        return *this;
    }
    template <class C, class R, class... A>
    Class& set(const char* name, R (C::*method)(A...) const)
    {
        memberBase<C>();
        ClassBase::set(name, Private::MakeCall(method));
        return *this;
    }
    template <class R, class... A>
    Class& set(const char* name, R (*function)(A...))
    {
        ClassBase::set(name, Private::MakeCall(function));
        return *this;
    }
    Class& set(const char* name, lua_CFunction function)
    {
        ClassBase::set(name, Private::MakeCall(function));
        return *this;
    }
    Class& set(const char* name, Object* member)
    {
        ClassBase::set(name, member);
        return *this;
    }

    template <class... A>
    Class& constructor()
    {
        if (m_class) m_class->setConstructor(New<Private::FC_DefaultClassConstructor<T, A...>>());
        return *this;
    }

    // A base whose two views adjust the pointer. Down from a polymorphic base the object's
    // class is tested; down from any other base the cast cannot check, and a conversion
    // search takes it only as its first step.
    template <class B>
    Class& inherits()
    {
        static_assert(std::is_base_of_v<B, T>, "not a base");
        if (!m_class) return *this;
        if constexpr (std::is_polymorphic_v<B>)
            m_class->addBaseClass(TypeID::of<B>(), &Private::UpCast<T, B>, &Private::DynamicDownCast<B, T>, true);
        else
            m_class->addBaseClass(TypeID::of<B>(), &Private::UpCast<T, B>, &Private::StaticDownCast<B, T>, false);
        return *this;
    }
    // A base from which the way down tests the object's class (null for another class).
    template <class B>
    Class& dynamic_inherits()
    {
        static_assert(std::is_base_of_v<B, T> && std::is_polymorphic_v<B>, "not a polymorphic base");
        if (m_class) m_class->addBaseClass(TypeID::of<B>(), &Private::UpCast<T, B>, &Private::DynamicDownCast<B, T>, true);
        return *this;
    }
    // Scripts may subclass T and define methods that native code calls by name.
    Class& hybrid()
    {
        dynamic_inherits<HybridBase>();
        if (m_class) m_class->setHybrid();
        return *this;
    }

    // Handlers of keys that no member answers, of assignments no setter takes, and of "==".
    template <class F>
    Class& object__index(F handler)
    {
        if (m_class) m_class->setObjectIndexHandler(handlerCall(handler));
        return *this;
    }
    template <class F>
    Class& object__newindex(F handler)
    {
        if (m_class) m_class->setObjectNewIndexHandler(handlerCall(handler));
        return *this;
    }
    template <class F>
    Class& class__index(F handler)
    {
        if (m_class) m_class->setClassIndexHandler(handlerCall(handler));
        return *this;
    }
    template <class F>
    Class& class__newindex(F handler)
    {
        if (m_class) m_class->setClassNewIndexHandler(handlerCall(handler));
        return *this;
    }
    template <class F>
    Class& __eq(F function)
    {
        if (m_class) m_class->setEqualityFunction(handlerCall(function));
        return *this;
    }

private:
    template <class C>
    void memberBase()
    {
        if constexpr (!std::is_same_v<C, T>) inherits<C>();
    }
    template <class C, class R, class... A>
    Object* handlerCall(R (C::*method)(A...))
    {
        memberBase<C>();
        return Private::MakeCall(method);
    }
    template <class C, class R, class... A>
    Object* handlerCall(R (C::*method)(A...) const)
    {
        memberBase<C>();
        return Private::MakeCall(method);
    }
    template <class R, class... A>
    Object* handlerCall(R (*function)(A...))
    {
        return Private::MakeCall(function);
    }
    Object* handlerCall(lua_CFunction function) { return Private::MakeCall(function); }
    // A call made by the binding itself (its own checks and pushes).
    Object* handlerCall(Object* call) { return call; }
};

// A free function stored in the global namespace under a path ("Sys::Debug").
template <class F>
void setFunction(const char* path, F function)
{
    Manager* manager = Manager::getInstance();
    FuncCall* call = Private::MakeCall(function);
    if (!manager || !call) return;
    ref_ptr<FuncCall> keep(call);
    for (const FuncCall::S_Argument& argument : call->arguments()) manager->noteType(argument.type);
    manager->noteType(call->resultType());
    manager->globalNamespace()->setByPath(String(path ? path : ""), call);
}

// The locking policy of every hybrid: no lock. Scripts and the calls into them run on the
// thread of the Lua state (the GUI thread) only.
struct ActiveWaitCriticalSection
{
};

// A native class T whose objects scripts extend: class C_OLKSprite : public OLK::Hybrid<C_OLKSprite>.
template <class T, class LockPolicy = ActiveWaitCriticalSection>
class Hybrid : public HybridBase, private LockPolicy
{
public:
    ClassInfo* getClassInfo() const override { return m_manager->getClass(TypeID::of<T>()); }

    // Calls the script method of that name with this object and the arguments and answers
    // its result as a boolean. A missing method, an object not attached and a script error
    // are logged; a script error answers true, the others false.
    template <class... A>
    bool CallScriptEvent(const char* name, const A&... arguments)
    {
        LuaCallBase* call = methodCall(name);
        if (!call) return false;
        lua_State* L = call->getLuaState();
        const int top = lua_gettop(L);
        if (!lua_checkstack(L, int(sizeof...(A)) + 8)) return false;
        call->pushFunction();
        pushSelf(L);
        const bool pushed = ((Private::Type<A>::push(L, arguments) != Private::kRaise) && ...);
        if (!pushed) {
            lua_settop(L, top);
            return false;
        }
        call->execute(int(sizeof...(A)) + 1);
        const bool result = lua_toboolean(L, -1) != 0;
        lua_settop(L, top);
        return result;
    }

protected:
    // Describes T to the Manager; a class without factory gets a NoCopyNoDestroy one until
    // its registration sets its own.
    Hybrid() : m_manager(Manager::getInstance())
    {
        ClassInfo* classInfo = m_manager->findOrCreateClass(TypeID::of<T>());
        if (classInfo && !classInfo->getInstanceFactory())
            classInfo->setInstanceFactory(
                New<InstanceFactoryAdapter<T, typename Instance::NoCopyNoDestroy::template Implementation<T>>>());
    }
    Hybrid(const Hybrid& other) : HybridBase(other), LockPolicy(other), m_manager(other.m_manager) {}
    Hybrid& operator=(const Hybrid&) { return *this; }

private:
    // [] -> [this object as a pointer instance of T, or nil]
    void pushSelf(lua_State* L)
    {
        ClassInfo* classInfo = getClassInfo();
        if (classInfo && classInfo->pushPtr(L, static_cast<T*>(this))) return;
        if (classInfo) lua_pop(L, 1);
        lua_pushnil(L);
    }

    Manager* m_manager;
};

// A Lua function that native code calls with typed arguments.
template <class Signature>
class LuaCall;

template <class R, class... A>
class LuaCall<R(A...)> : public LuaCallBase
{
public:
    using LuaCallBase::LuaCallBase;

    // The function's first result converted to R; R() when the call could not be made.
    R operator()(const A&... arguments)
    {
        lua_State* L = m_L;
        if (!L) return R();
        const int top = lua_gettop(L);
        if (!lua_checkstack(L, int(sizeof...(A)) + 8)) return R();
        pushFunction();
        const bool pushed = ((Private::Type<A>::push(L, arguments) != Private::kRaise) && ...);
        if (!pushed) {
            lua_settop(L, top);
            return R();
        }
        execute(int(sizeof...(A)));
        if constexpr (std::is_void_v<R>) {
            lua_settop(L, top);
        } else {
            typename Private::Type<R>::Holder holder{};
            const bool read = Private::Type<R>::get(L, -1, holder);
            R result = read ? R(Private::Type<R>::pass(holder)) : R();
            lua_settop(L, top);
            return result;
        }
    }
};
}  // namespace OLK
