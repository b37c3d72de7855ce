#pragma once
#include "c_tmutexlocker.h"

#include <utility>

// A process-wide maker that may be replaced (a function object, empty for the default),
// read and written under its own lock from any thread.
template <typename Maker>
class TProcessMaker
{
public:
    Maker Get() const
    {
        C_TMutexLocker lock(&m_mutex);
        return m_maker;
    }
    void Set(Maker maker)
    {
        C_TMutexLocker lock(&m_mutex);
        m_maker = std::move(maker);
    }

private:
    mutable C_TMutex m_mutex;
    Maker m_maker TGUARDED_BY(m_mutex);
};
