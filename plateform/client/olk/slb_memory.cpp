/*
 * Routes the kit's memory through optional hooks, with the C heap as fallback.
 */
#include "slb_memory.h"

#include "tlog.h"

#include <cstdlib>

namespace OLK {
// Change both hooks together and before the first allocation: a block must return to the allocator
// it came from.
T_AllocHook allocHook = nullptr;
T_FreeHook freeHook = nullptr;

void* Malloc(std::size_t size)
{
    return allocHook ? allocHook(size) : std::malloc(size);
}

void Free(void* block)
{
    if (!block) return;
    if (freeHook)
        freeHook(block);
    else
        std::free(block);
}

void Private::LogAllocatorOverflow()
{
    TLOG_ERROR(QStringLiteral("Allocator<T>::allocate() - Integer overflow."));
}

void Private::LogAllocatorOutOfMemory()
{
    TLOG_ERROR(QStringLiteral("Allocator<T>::allocate() - Out of memory."));
}
}  // namespace OLK
