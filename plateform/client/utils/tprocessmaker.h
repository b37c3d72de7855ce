#pragma once
#include <QMutex>

#include <utility>

// A process-wide maker that may be replaced (a function object, empty for the default),
// read and written under its own lock from any thread.
template <typename Maker>
class TProcessMaker
{
public:
    Maker Get() const
    {
        QMutexLocker lock(&m_mutex);
        return m_maker;
    }
    void Set(Maker maker)
    {
        QMutexLocker lock(&m_mutex);
        m_maker = std::move(maker);
    }

private:
    mutable QMutex m_mutex;
    Maker m_maker;  // guarded by m_mutex
};
