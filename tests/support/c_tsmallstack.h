#pragma once
// Runs a walk on the calling thread over a small stack of its own, so that a walk holding a
// stack frame per level overflows and crashes the case, where the thread's 8 MiB would let it
// pass. The thread stays the caller's: the GUI-thread checks and the objects' thread affinity
// see the thread they always see, and the walk may paint, post and step as it does there.
#include <cstddef>
#include <functional>

class C_TSmallStack
{
public:
    // The walks of the deep-chain tests, with a frame's painting and the test's own checks, took
    // at most 35 KiB of it, plain and under the sanitizers.
    static constexpr std::size_t kStackBytes = 64 * 1024;
    // A chain this deep overflows kStackBytes under any recursion of more than 13 bytes a level,
    // so under every one: a call alone takes 16 (its return address, the stack kept aligned).
    // The recursive walks put back for a trial took 32 to 830 bytes a level.
    static constexpr int kDeepChain = 5000;

    // Runs fn to its end over a stack of bytes, below which lies a page that faults. False, with
    // a message on standard error, when the stack cannot be made.
    static bool Run(const std::function<void()>& fn, std::size_t bytes = kStackBytes);
};
