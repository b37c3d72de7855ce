#pragma once
#include "c_olkscriptbinding.h"
#include "c_olksynchobject.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "slb.h"

#include <cstddef>
#include <type_traits>

// What the eight script classes of table items share: the hybrid part scripts extend, the
// six hooks and the calls into scripts (one implementation for every class), and the
// registration of a class from its table of bindings. T is the script class itself, Base the
// native class it extends (class C_OLKSpriteHybrid : public
// C_OLKScriptObjectHybrid<C_OLKSpriteHybrid, C_OLKSprite>); the classes differ only in the
// class under which they push themselves.
template <class T, class Base = C_OLKSynchObject>
class C_OLKScriptObjectHybrid : public Base, public OLK::Hybrid<T>
{
    static_assert(std::is_base_of_v<C_OLKSynchObject, Base>, "a script object of a table item");

public:
    OLK::HybridBase* GetHybridBase() override { return this; }
    // An object that scripts made for an id naming no item belongs to their state instead.
    bool IsOwned() const { return this->GetItem() != nullptr; }
    QLatin1String GetNativeClass() const override
    {
        // The class record keeps its name for the life of the state: no copy per event.
        const OLK::ClassInfo* classInfo = this->getClassInfo();
        return classInfo ? QLatin1String(classInfo->getName().c_str(), int(classInfo->getName().size())) : QLatin1String();
    }

    bool OnCreate() override { return this->CallScriptEvent("OnCreate"); }
    bool OnDelete() override { return this->CallScriptEvent("OnDelete"); }
    bool BeforeRelease() override { return this->CallScriptEvent("BeforeRelease"); }
    bool OnUpdate() override { return this->CallScriptEvent("OnUpdate"); }
    bool OnReleased() override { return this->CallScriptEvent("OnReleased"); }
    bool OnUnlock() override { return this->CallScriptEvent("OnUnlock"); }

    // Through the object's own method cache; the script receives it as a "SynchObject".
    bool CallOnMigrate(const QString& version) override
    {
        OLK::LuaCallBase* call = this->methodCall("OnMigrate");
        return call && C_OLKSynchObject::CallPresented(call, this, version);
    }

protected:
    C_OLKScriptObjectHybrid() = default;
    C_OLKScriptObjectHybrid(quint32 id, bool global) : Base(id, global) {}
    ~C_OLKScriptObjectHybrid() override
    {
        if (!IsOwned()) C_TStateOwnedHybrids::Forget(this);
    }
    void* GetOwnPointer() override { return static_cast<T*>(this); }

    // The script class "name": made by scripts with (item id, global), owned by its item, or
    // by the script state when the id names none, with the bindings of the table in its
    // order. The conversions down to T and to Base test the object's class.
    template <std::size_t N>
    static void RegisterClass(const char* name, const S_OLKScriptBinding (&rows)[N])
    {
        RegisterClass(name, nullptr, 0, rows, N);
    }
    // The same with the rows of "SynchObject" first, in their order, but those left out.
    template <std::size_t L, std::size_t N>
    static void RegisterClass(const char* name, const char* const (&leftOut)[L], const S_OLKScriptBinding (&rows)[N])
    {
        RegisterClass(name, leftOut, L, rows, N);
    }

private:
    static void RegisterClass(const char* name, const char* const* leftOut, std::size_t left,
                              const S_OLKScriptBinding* rows, std::size_t count)
    {
        OLK::Class<T, OLK::Instance::NoCopyNoDestroy> c(name);
        c.template constructor<int, bool>();
        c.template inherits<C_OLKSynchObject>();
        if constexpr (!std::is_same_v<Base, C_OLKSynchObject>) c.template inherits<Base>();
        if (leftOut) OLKBinding::BindSynchObjectRows(c, leftOut, left);
        OLKBinding::BindRows(c, rows, count);
        c.hybrid();
        C_TStateOwnedConstructor<T, int, bool>::Install();
    }
};
