#pragma once
// Heap allocations counted while asked: malloc and friends of the whole program forwarded to
// glibc. Include it in one source of a benchmark program only.
#include <atomic>
#include <cstddef>
#include <functional>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace BenchAllocations {
inline std::atomic<bool> g_counting{false};
inline std::atomic<long> g_allocations{0};

inline void Note()
{
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
}

// The allocations f makes (on any thread) while it runs.
inline long Count(const std::function<void()>& f)
{
    g_allocations = 0;
    g_counting = true;
    f();
    g_counting = false;
    return g_allocations.load();
}
}  // namespace BenchAllocations

extern "C" void* malloc(size_t n)
{
    BenchAllocations::Note();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t n, size_t m)
{
    BenchAllocations::Note();
    return __libc_calloc(n, m);
}
extern "C" void* realloc(void* p, size_t n)
{
    BenchAllocations::Note();
    return __libc_realloc(p, n);
}
extern "C" void free(void* p)
{
    __libc_free(p);
}
