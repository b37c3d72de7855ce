/*
 * Holds the samples in a ring between m_read and m_write. The two positions are equal both when
 * the ring is empty and when it is full, so m_available tells the cases apart. Write appends in at
 * most two copies; Read, Peek, DiscardZeroed and Skip find their samples through Walk and differ
 * in what they do with each piece. Walk itself changes no member, so the caller decides whether to
 * store the new position.
 */
#include "c_tsoundbuffer.h"

#include "tlog.h"

#include <algorithm>
#include <cstring>
#include <new>

C_TSoundBuffer::C_TSoundBuffer(quint32 capacity)
{
    if (capacity == 0) return;
    m_samples = new (std::nothrow) qint16[capacity]();
    if (m_samples) m_capacity = capacity;
}

C_TSoundBuffer::~C_TSoundBuffer()
{
    TLOG1(QStringLiteral("C_TSoundBuffer::~C_TSoundBuffer()"));
    delete[] m_samples;
}

int C_TSoundBuffer::Write(const qint16* source, int n, bool* overrun)
{
    if (!m_samples || !source || n <= 0) return 0;
    const quint32 count = quint32(n);
    if (count >= m_capacity) {
        // With capacity 8 and 10 samples, the first 2 are skipped and the last 8 fill the ring
        // from offset 0.
        std::memcpy(m_samples, source + (count - m_capacity), m_capacity * sizeof(qint16));
        m_available = m_capacity;
        m_read = m_write = 0;
        return int(m_capacity);
    }
    // The part that fits before the end of the storage; the rest continues at offset 0.
    const quint32 first = std::min(count, m_capacity - m_write);
    std::memcpy(m_samples + m_write, source, first * sizeof(qint16));
    bool crossed = m_write < m_read && m_read < m_write + first;
    if (count > first) {
        const quint32 second = count - first;
        std::memcpy(m_samples, source + first, second * sizeof(qint16));
        crossed = crossed || second > m_read;
        m_write = second;
    } else {
        m_write += first;
        if (m_write == m_capacity) m_write = 0;
    }
    if (crossed) m_read = (m_write + 1) % m_capacity;
    m_available = std::min(m_capacity, m_available + count);
    // Full with the positions apart means unread samples were overwritten, and the oldest one left
    // is at m_write. With capacity 8, full and both positions at 2, writing 3 samples moves
    // m_write to 5 and m_read follows. A write that exactly fills the ring leaves the positions
    // equal and is no overrun.
    if (m_available == m_capacity && m_read != m_write) {
        m_read = m_write;
        if (overrun) *overrun = true;
    }
    return n;
}

template <typename F>
quint32 C_TSoundBuffer::Walk(quint32 n, quint32& newRead, F piece) const
{
    const quint32 m = std::min(n, m_available);
    quint32 read = m_read;
    // Unread samples run up to m_write, or to the end of the storage when they wrap or the ring is
    // full.
    const quint32 end = read < m_write ? m_write : m_capacity;
    const quint32 first = std::min(m, end - read);
    piece(read, first, 0u);
    read += first;
    if (read == m_capacity) read = 0;
    quint32 walked = first;
    // With capacity 8, m_read 6, m_write 3 and n 4, the first piece is 2 samples at offset 6, the
    // second 2 at offset 0, and the new position is 2.
    if (read == 0) {
        const quint32 second = std::min(m - first, m_write);
        piece(0u, second, first);
        read = second;
        walked += second;
    }
    newRead = read;
    return walked;
}

int C_TSoundBuffer::Read(qint16* destination, int n)
{
    if (!m_samples || !destination || n <= 0) return 0;
    quint32 read = 0;
    const quint32 walked = Walk(quint32(n), read, [&](quint32 from, quint32 count, quint32 to) {
        std::memcpy(destination + to, m_samples + from, count * sizeof(qint16));
    });
    m_read = read;
    // Walk never returns more than m_available, so this cannot wrap below zero.
    m_available -= walked;
    return int(walked);
}

int C_TSoundBuffer::Peek(qint16* destination, int n) const
{
    if (!m_samples || !destination || n <= 0) return 0;
    // The new position is dropped, which leaves the samples unread.
    quint32 read = 0;
    return int(Walk(quint32(n), read, [&](quint32 from, quint32 count, quint32 to) {
        std::memcpy(destination + to, m_samples + from, count * sizeof(qint16));
    }));
}

int C_TSoundBuffer::DiscardZeroed(int n)
{
    if (!m_samples) return 0;
    if (n < 0) {
        std::memset(m_samples, 0, m_capacity * sizeof(qint16));
        // Counts the unread samples only, although the whole storage is zeroed.
        const int dropped = int(m_available);
        m_read = m_write = m_available = 0;
        return dropped;
    }
    quint32 read = 0;
    const quint32 walked = Walk(quint32(n), read, [&](quint32 from, quint32 count, quint32) {
        std::memset(m_samples + from, 0, count * sizeof(qint16));
    });
    m_read = read;
    m_available -= walked;
    return int(walked);
}

int C_TSoundBuffer::Skip(int n)
{
    if (!m_samples) return 0;
    if (n < 0) {
        const int dropped = int(m_available);
        // The old samples stay in the storage, and the next write continues at the same position.
        m_read = m_write;
        m_available = 0;
        return dropped;
    }
    quint32 read = 0;
    const quint32 walked = Walk(quint32(n), read, [](quint32, quint32, quint32) {});
    m_read = read;
    m_available -= walked;
    return int(walked);
}
