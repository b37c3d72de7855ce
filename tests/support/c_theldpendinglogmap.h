#pragma once
#include "c_tpendinglogmap.h"

// A pending-log map whose lock a test holds on a thread of its choice: Hold takes it and
// keeps it until Release, called on the same thread.
class C_THeldPendingLogMap : public C_TPendingLogMap
{
public:
    void Hold() { m_mutex.lock(); }
    void Release() { m_mutex.unlock(); }
};
