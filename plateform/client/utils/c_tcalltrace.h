#pragma once
#include "i_tcalltrace.h"

#include <atomic>

// Process-wide access to the call trace hook, null unless a test installs one.
class C_TCallTrace
{
public:
    static I_TCallTrace* Get() { return s_hook.load(std::memory_order_acquire); }
    // Installs a hook (not owned); null removes it.
    static void Set(I_TCallTrace* hook) { s_hook.store(hook, std::memory_order_release); }

    // "true" / "false", as entries write booleans.
    static QString Bool(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

private:
    static inline std::atomic<I_TCallTrace*> s_hook{nullptr};
};

// A trace point: the entry is built only while a hook is installed, so the program pays one
// null test.
#define TTRACE(entry)                                              \
    do {                                                           \
        if (I_TCallTrace* traceHook_ = C_TCallTrace::Get())        \
            traceHook_->Record(entry);                             \
    } while (0)

// The trace point of a stand-in body: an operation whose subsystem is not built yet.
// scripts/standins.sh lists every one left in the tree.
#define TSTANDIN(entry) TTRACE(entry)
