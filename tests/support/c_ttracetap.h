#pragma once
// A trace hook that hands every entry on to the process's recorder and, when an entry equal
// to a given text passes, runs a check at that very moment: what another object holds when
// a traced call is made. Installed for its own lifetime.
#include "c_tcalltrace.h"
#include "c_tcalltracerecorder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <functional>

class C_TTraceTap final : public I_TCallTrace
{
public:
    C_TTraceTap(const QString& entry, std::function<void()> atEntry)
        : m_entry(entry), m_atEntry(std::move(atEntry)), m_previous(C_TCallTrace::Get())
    {
        C_TCallTrace::Set(this);
    }
    ~C_TTraceTap() override { C_TCallTrace::Set(m_previous); }
    C_TTraceTap(const C_TTraceTap&) = delete;
    C_TTraceTap& operator=(const C_TTraceTap&) = delete;

    void Record(const QString& entry) override
    {
        if (m_previous) m_previous->Record(entry);
        if (entry != m_entry) return;
        {
            QMutexLocker lock(&m_mutex);
            ++m_hits;
        }
        m_atEntry();
    }
    int Hits() const
    {
        QMutexLocker lock(&m_mutex);
        return m_hits;
    }

private:
    const QString m_entry;
    const std::function<void()> m_atEntry;
    I_TCallTrace* const m_previous;
    mutable QMutex m_mutex;
    int m_hits = 0;  // guarded by m_mutex
};
