#include "c_tsmallstack.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>

// The sanitizer runtime's fiber calls, present only in the programs that link it: the support
// objects are compiled once, without the sanitizers, for both kinds of program.
extern "C" {
void __sanitizer_start_switch_fiber(void** fakeStack, const void* bottom, std::size_t size) __attribute__((weak));
void __sanitizer_finish_switch_fiber(void* fakeStack, const void** bottomOld, std::size_t* sizeOld) __attribute__((weak));
}

namespace {
struct S_TSwitch
{
    ucontext_t m_caller{};
    ucontext_t m_walk{};
    const std::function<void()>* m_fn = nullptr;
    const void* m_callerBottom = nullptr;
    std::size_t m_callerSize = 0;
};
// The switch under way on this thread: makecontext passes only int arguments.
thread_local S_TSwitch* t_switch = nullptr;

void RunWalk()
{
    S_TSwitch* s = t_switch;
    if (__sanitizer_finish_switch_fiber) __sanitizer_finish_switch_fiber(nullptr, &s->m_callerBottom, &s->m_callerSize);
    (*s->m_fn)();
    // This stack is left for good: the runtime drops what it kept of it.
    if (__sanitizer_start_switch_fiber) __sanitizer_start_switch_fiber(nullptr, s->m_callerBottom, s->m_callerSize);
    // Returning resumes m_caller through uc_link.
}
}  // namespace

bool C_TSmallStack::Run(const std::function<void()>& fn, std::size_t bytes)
{
    if (t_switch) {
        std::fprintf(stderr, "C_TSmallStack::Run: already on a small stack\n");
        return false;
    }
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    bytes = (bytes + page - 1) / page * page;
    void* area = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (area == MAP_FAILED) {
        std::perror("C_TSmallStack::Run: mmap");
        return false;
    }
    // Stacks grow down: the lowest page is the guard.
    if (mprotect(area, page, PROT_NONE) != 0) {
        std::perror("C_TSmallStack::Run: mprotect");
        munmap(area, bytes + page);
        return false;
    }
    S_TSwitch s;
    s.m_fn = &fn;
    bool ran = getcontext(&s.m_walk) == 0;
    if (ran) {
        char* bottom = static_cast<char*>(area) + page;
        s.m_walk.uc_stack.ss_sp = bottom;
        s.m_walk.uc_stack.ss_size = bytes;
        s.m_walk.uc_link = &s.m_caller;
        makecontext(&s.m_walk, RunWalk, 0);
        t_switch = &s;
        void* fakeStack = nullptr;
        if (__sanitizer_start_switch_fiber) __sanitizer_start_switch_fiber(&fakeStack, bottom, bytes);
        ran = swapcontext(&s.m_caller, &s.m_walk) == 0;
        if (__sanitizer_finish_switch_fiber) __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
        t_switch = nullptr;
    }
    if (!ran) std::perror("C_TSmallStack::Run: context switch");
    munmap(area, bytes + page);
    return ran;
}
