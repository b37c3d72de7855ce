#pragma once
#include "c_tcalltrace.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

// Keeps every entry of the call trace; the support main installs one for the whole process.
class C_TCallTraceRecorder final : public I_TCallTrace
{
public:
    void Record(const QString& entry) override
    {
        QMutexLocker lock(&m_mutex);
        m_entries.append(entry);
    }
    QStringList Entries() const
    {
        QMutexLocker lock(&m_mutex);
        return m_entries;
    }
    void Clear()
    {
        QMutexLocker lock(&m_mutex);
        m_entries.clear();
    }

private:
    mutable QMutex m_mutex;
    QStringList m_entries;  // guarded by m_mutex
};

namespace TestSupport {
// The process's recorder (never destroyed: destructors that run at exit still record).
C_TCallTraceRecorder& TraceRecorder();

inline QStringList Trace()
{
    return TraceRecorder().Entries();
}
// How many entries equal the text exactly.
inline int TraceCount(const QString& exactEntry)
{
    return Trace().count(exactEntry);
}
// Position of the first entry equal to the text, -1 when absent.
inline int TraceIndex(const QString& exactEntry)
{
    return Trace().indexOf(exactEntry);
}
inline void TraceClear()
{
    TraceRecorder().Clear();
}
}  // namespace TestSupport
