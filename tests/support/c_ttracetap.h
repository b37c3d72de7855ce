#pragma once
// A trace hook that hands every entry on to the process's recorder and, when an entry equal
// to a given text (or, for kPrefix, starting with it) passes, runs a check at that very
// moment: what another object holds when a traced call is made, or code that re-enters the
// caller from inside the call. Installed for its own lifetime.
#include "c_tcalltrace.h"
#include "c_tcalltracerecorder.h"

#include <QMutex>
#include <QMutexLocker>
#include <QString>

#include <functional>

class C_TTraceTap final : public I_TCallTrace
{
public:
    enum class E_Match
    {
        kWhole,
        kPrefix,
    };

    C_TTraceTap(const QString& entry, std::function<void()> atEntry, E_Match match = E_Match::kWhole)
        : m_entry(entry), m_atEntry(std::move(atEntry)), m_match(match), m_previous(C_TCallTrace::Get())
    {
        C_TCallTrace::Set(this);
    }
    ~C_TTraceTap() override { C_TCallTrace::Set(m_previous); }
    C_TTraceTap(const C_TTraceTap&) = delete;
    C_TTraceTap& operator=(const C_TTraceTap&) = delete;

    void Record(const QString& entry) override
    {
        if (m_previous) m_previous->Record(entry);
        if (m_match == E_Match::kWhole ? entry != m_entry : !entry.startsWith(m_entry)) return;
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
    const E_Match m_match;
    I_TCallTrace* const m_previous;
    mutable QMutex m_mutex;
    int m_hits = 0;  // guarded by m_mutex
};
