#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest gap between two ticks of a 10 ms timer on the calling thread, while it lives:
// how long that thread's event loop was held at the most.
class C_TTickGaps
{
public:
    C_TTickGaps()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(10);
    }
    qint64 Longest() const { return m_longest; }
    int Ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
