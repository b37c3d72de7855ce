#pragma once
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <utility>

// Every block of the binding kit (objects, instance records, copies, bound calls, map nodes,
// strings) comes from one pair of process-wide hooks; unset, the C heap serves. Nothing in
// this program sets them.
namespace OLK {
using T_AllocHook = void* (*)(std::size_t size);
using T_FreeHook = void (*)(void* block);
extern T_AllocHook allocHook;
extern T_FreeHook freeHook;

void* Malloc(std::size_t size);
void Free(void* block);

namespace Private {
void LogAllocatorOverflow();
void LogAllocatorOutOfMemory();
}

// The kit's container allocator. Refuses a count whose byte size overflows and reports a
// failed allocation; both answer null.
template <class T>
class Allocator
{
public:
    using value_type = T;

    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t count)
    {
        if (count > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            Private::LogAllocatorOverflow();
            return nullptr;
        }
        void* block = Malloc(count * sizeof(T));
        if (!block) {
            Private::LogAllocatorOutOfMemory();
            return nullptr;
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t) noexcept { Free(block); }

    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept
    {
        return false;
    }
};

// Byte strings of the kit: names, info texts, keys.
using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

// Makes a T in a block of the hook; null when the block could not be had. The block goes
// back when T's constructor throws.
template <class T, class... A>
T* New(A&&... args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "the hooks give max_align_t alignment");
    T* block = Allocator<T>().allocate(1);
    if (!block) return nullptr;
    struct S_Guard
    {
        void* block;
        ~S_Guard()
        {
            if (block) Free(block);
        }
    } guard{block};
    T* object = ::new (static_cast<void*>(block)) T(std::forward<A>(args)...);
    guard.block = nullptr;
    return object;
}

// Destroys an object of exactly type T made by New.
template <class T>
void Delete(T* object)
{
    if (!object) return;
    object->~T();
    Free(object);
}
}  // namespace OLK
