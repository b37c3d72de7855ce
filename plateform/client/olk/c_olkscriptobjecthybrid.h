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

    // Each calls the script method of its name without arguments and answers its result.
    virtual bool OnCreate() { return this->CallScriptEvent("OnCreate"); }
    virtual bool OnDelete() { return this->CallScriptEvent("OnDelete"); }
    virtual bool BeforeRelease() { return this->CallScriptEvent("BeforeRelease"); }
    virtual bool OnUpdate() { return this->CallScriptEvent("OnUpdate"); }
    virtual bool OnReleased() { return this->CallScriptEvent("OnReleased"); }
    virtual bool OnUnlock() { return this->CallScriptEvent("OnUnlock"); }

    bool CallOnMigrate(const QString& version) override { return this->CallScriptEvent("OnMigrate", version); }

protected:
    C_OLKScriptObjectHybrid() = default;
    C_OLKScriptObjectHybrid(quint32 id, bool global) : C_OLKSynchObject(id, global) {}
    ~C_OLKScriptObjectHybrid() override
    {
        if (!IsOwned()) C_TStateOwnedHybrids::Forget(this);
    }

    // The script class "name": made by scripts with (item id, global), owned by its item, or
    // by the script state when the id names none.
    // withDrag binds StartDrag, which the shape classes have and "SynchObject" has not.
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
