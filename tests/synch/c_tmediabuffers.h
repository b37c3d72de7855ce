#pragma once
#include "s_tsoundbuffer.h"
#include "s_tvideobuffer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <functional>
#include <memory>

// Media buffers as the room server relays them: the engines' payload headers (little-endian
// fields) and the payload; the payload bytes live with the message.
namespace MediaBuffers {

inline QByteArray AudioHeader(quint16 sequence, quint32 ssrc, quint32 timestamp = 0, int size = 16)
{
    QByteArray header(qMax(size, 16), '\0');
    header[0] = 1;     // marker
    header[1] = 111;   // payload type
    header[2] = 0x0a;  // the audio fields
    header[3] = 0x0b;
    header[4] = 0x0c;
    header[5] = 0x0d;
    auto* bytes = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint16>(sequence, bytes + 6);
    qToLittleEndian<quint32>(ssrc, bytes + 8);
    qToLittleEndian<quint32>(timestamp, bytes + 12);
    header.truncate(size);
    return header;
}

inline QByteArray VideoHeader(quint16 sequence, quint32 ssrc, quint8 payloadType = 100, quint8 rotation = 0,
                              int size = 20)
{
    QByteArray header(qMax(size, 20), '\0');
    header[0] = 0;
    header[1] = static_cast<char>(payloadType);
    header[2] = 0x22;
    auto* bytes = reinterpret_cast<uchar*>(header.data());
    qToLittleEndian<quint16>(sequence, bytes + 4);
    qToLittleEndian<quint32>(ssrc, bytes + 6);
    qToLittleEndian<quint32>(quint32(sequence) * 3000u, bytes + 10);
    qToLittleEndian<quint16>(0x1414, bytes + 14);
    qToLittleEndian<quint16>(0x1616, bytes + 16);
    header[18] = 1;
    header[19] = static_cast<char>(rotation);
    header.truncate(size);
    return header;
}

// A sound buffer whose payload it owns (the message points at the bytes).
struct S_TSound
{
    S_TSound(quint64 sender, const QByteArray& header, const QByteArray& payload, quint32 counter = 0)
        : m_payload(payload)
    {
        m_message.m_senderId = sender;
        m_message.m_mediaHeader = header;
        m_message.m_counter = counter;
        m_message.SetSamples(m_payload.constData(), static_cast<quint16>(m_payload.size()));
    }
    QByteArray m_payload;
    S_TSoundBuffer m_message;
};

struct S_TVideo
{
    S_TVideo(quint64 sender, const QByteArray& header, const QByteArray& payload, quint32 counter = 0)
        : m_payload(payload)
    {
        m_message.m_senderId = sender;
        m_message.m_mediaHeader = header;
        m_message.m_counter = counter;
        m_message.SetVideo(m_payload.constData(), static_cast<quint16>(m_payload.size()));
    }
    QByteArray m_payload;
    S_TVideoBuffer m_message;
};

// The frame of a sound buffer.
inline QByteArray SoundBytes(quint64 sender, quint16 sequence, quint32 ssrc, quint32 counter, int payloadSize = 100,
                             int headerSize = 16)
{
    S_TSound sound(sender, AudioHeader(sequence, ssrc, quint32(sequence) * 960u, headerSize),
                   QByteArray(payloadSize, char('a' + sequence % 26)), counter);
    return S_TMessage::ToByte(&sound.m_message);
}

// Runs this thread's events until the condition holds; false when the time is over first.
inline bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace MediaBuffers
