#pragma once
#include <QtGlobal>

// The scrambler's sweeps per instruction set. C_TCryptoXOR32 takes the widest one the
// processor has; these run a chosen one, so that each can be checked against the others.
namespace TCryptoXOR32Sweeps {
enum T_InstructionSet { kSse2, kAvx2, kAvx512, kAvx512Gfni };

// SSE2 always; AVX2, AVX-512 (F, BW and VL), and AVX-512 with VBMI and GFNI, when the
// processor and the system support them.
bool IsAvailable(T_InstructionSet set);
// Encrypt (scramble) or Decrypt of variant 0-14 with the key, in place; false, with nothing
// logged and the buffer unchanged, for an unavailable set, a variant outside 0-14 or a bad buffer.
bool Run(T_InstructionSet set, bool scramble, char* buffer, int length, quint64 key, int variant);
}  // namespace TCryptoXOR32Sweeps
