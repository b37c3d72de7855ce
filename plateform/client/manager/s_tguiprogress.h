#pragma once
#include "tguirecordfields.h"

// CORE_PROGRESS's text: the steps done (-1 when the message only announces the total) and the
// total.
class S_TGuiProgress : public S_TGuiRecord<S_TGuiProgress>
{
public:
    static constexpr bool kTerminated = false;

    explicit S_TGuiProgress(qint64 done = 0, qint64 total = 0) : m_done(done), m_total(total) {}

    template <class V>
    void Fields(V& v)
    {
        v.Int("done", m_done);
        v.Int("total", m_total);
    }

    qint64 m_done = 0;
    qint64 m_total = 0;
};
