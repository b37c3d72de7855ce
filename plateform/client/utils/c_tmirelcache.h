#pragma once
#include "c_tsingleton.h"

// The process-wide disk cache. The body is a stand-in until the disk cache is built; it is
// never deleted.
class C_TMirelCache
{
public:
    static void Create();
    static C_TMirelCache* GetInstance();

    void Init();

private:
    friend class C_TSingleton<C_TMirelCache>;

    C_TMirelCache() = default;
    ~C_TMirelCache() = default;
};
