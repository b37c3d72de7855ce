#pragma once
// The script class "Shortcut" as far as the event manager's list needs it, registered by the
// tests only (the program's own comes with the application script classes): each object
// joins the manager's shortcut list once and leaves it when it is destroyed, so the list
// never holds an object that is gone. Scripts own what they make (the default policy): the
// collector deletes it.
#include "c_teventmanager.h"
#include "c_tmain.h"
#include "i_tshortcut.h"
#include "slb.h"

#include <cstddef>

class C_OLKShortcut : public OLK::Hybrid<C_OLKShortcut>, public I_TShortcut
{
public:
    C_OLKShortcut()
    {
        if (C_TEventManager* events = Events()) events->AddShortcut(this);
    }
    ~C_OLKShortcut() override
    {
        if (C_TEventManager* events = Events()) events->RemoveShortcut(this);
    }
    C_OLKShortcut(const C_OLKShortcut&) = delete;
    C_OLKShortcut& operator=(const C_OLKShortcut&) = delete;

    // Made by the kit in its blocks, deleted with delete by the list's owner.
    static void* operator new(std::size_t size) noexcept { return OLK::Malloc(size); }
    static void operator delete(void* block) noexcept { OLK::Free(block); }

    static void RegisterScriptClass() { OLK::Class<C_OLKShortcut>("Shortcut").constructor().hybrid(); }

private:
    static C_TEventManager* Events()
    {
        C_TMain* main = C_TMain::Get();
        return main ? main->GetEventManager() : nullptr;
    }
};
OLK_TYPE_NAME(C_OLKShortcut, "class C_OLKShortcut")
