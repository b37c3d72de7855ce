/*
 * Folds a zero-terminated name into the non-negative hash by which types compare.
 */
#include "slb_typeid.h"

int OLK::TypeID::hashOf(const char* name)
{
    quint32 hash = 0;
    // Read as unsigned, so that a byte above 127 cannot sign-extend into the upper bits.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = ((hash * 16777619u) & 0x7fffffffu) ^ *c;
    return int(hash);
}
