#pragma once
#include "c_olksynchobject.h"
#include "c_tstateownedconstructor.h"
#include "c_tstateownedhybrids.h"
#include "slb.h"

// What the eight script classes of table items share: the hybrid part scripts extend, the
// six hooks, and the registration of the names every class binds. T is the script class
// itself (class C_OLKSpriteHybrid : public C_OLKScriptObjectHybrid<C_OLKSpriteHybrid>).
template <class T>
class C_OLKScriptObjectHybrid : public C_OLKSynchObject, public OLK::Hybrid<T>
{
public:
    OLK::HybridBase* GetHybridBase() override { return this; }
    // An object that scripts made for an id naming no item belongs to their state instead.
    bool IsOwned() const { return GetItem() != nullptr; }
    QString GetNativeClass() const override
    {
        const OLK::ClassInfo* classInfo = this->getClassInfo();
        return classInfo ? QString::fromUtf8(classInfo->getName().c_str()) : QString();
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
        return call && CallPresented(call, this, version);
    }

protected:
    C_OLKScriptObjectHybrid() = default;
    C_OLKScriptObjectHybrid(quint32 id, bool global) : C_OLKSynchObject(id, global) {}
    ~C_OLKScriptObjectHybrid() override
    {
        if (!IsOwned()) C_TStateOwnedHybrids::Forget(this);
    }
    void* GetOwnPointer() override { return static_cast<T*>(this); }

    // The script class "name" of the shape stand-ins: made by scripts with (item id, global),
    // owned by its item, or by the script state when the id names none, with the names every
    // class binds. withDrag binds StartDrag.
    static void Register(const char* name, bool withDrag)
    {
        OLK::Class<T, OLK::Instance::NoCopyNoDestroy> c(name);
        c.template constructor<quint32, bool>()
            .set("GetID", &C_OLKSynchObject::GetID)
            .set("Acquire", &C_OLKSynchObject::Acquire)
            .set("RegisterEvent", &C_OLKSynchObject::RegisterEvent)
            .set("UnregisterEvent", &C_OLKSynchObject::UnregisterEvent);
        if (withDrag) c.set("StartDrag", &C_OLKSynchObject::StartDrag);
        c.hybrid();
        C_TStateOwnedConstructor<T, quint32, bool>::Install();
    }
};
