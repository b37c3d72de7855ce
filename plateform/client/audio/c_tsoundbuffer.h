#pragma once
#include <QtGlobal>

// One local sound clip: a ring of 16-bit mono samples at the playout rate. A clip is written
// by the engine before it is listed and read only by the playout thread afterwards, so the
// ring has no lock of its own.
class C_TSoundBuffer
{
public:
    // Capacity in samples. When the storage cannot be allocated the clip has capacity 0 and
    // IsAllocated is false; every operation then does nothing.
    explicit C_TSoundBuffer(quint32 capacity);
    virtual ~C_TSoundBuffer();
    C_TSoundBuffer(const C_TSoundBuffer&) = delete;
    C_TSoundBuffer& operator=(const C_TSoundBuffer&) = delete;

    // Appends n samples, overwriting the oldest when full (then *overrun is set). Returns n,
    // or the capacity when n is at least the capacity (only the last capacity samples stay).
    virtual int Write(const qint16* source, int n, bool* overrun = nullptr);
    // Takes min(n, available) samples in order; returns their number.
    virtual int Read(qint16* destination, int n);
    // As Read, leaving the clip unchanged.
    virtual int Peek(qint16* destination, int n) const;
    virtual quint32 Available() const { return m_available; }
    // Drops min(n, available) samples, zeroing them; a negative n empties and zeroes it all.
    virtual int DiscardZeroed(int n);
    // Drops min(n, available) samples; a negative n empties the clip.
    virtual int Skip(int n);

    quint32 Capacity() const { return m_capacity; }
    quint32 ReadPosition() const { return m_read; }
    quint32 WritePosition() const { return m_write; }
    bool IsAllocated() const { return m_samples != nullptr; }

private:
    // Walks the unread samples in at most two pieces, as Read takes them: calls
    // piece(offset, count) for each and returns the new read position and the count walked.
    template <typename F>
    quint32 Walk(quint32 n, quint32& newRead, F piece) const;

    quint32 m_read = 0;
    quint32 m_write = 0;
    quint32 m_available = 0;
    quint32 m_capacity = 0;
    qint16* m_samples = nullptr;  // owned, m_capacity samples
};
