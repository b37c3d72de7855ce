#pragma once
// What the packet tests share: data with a recognisable pattern, RESOURCE_DATA messages and
// descriptions made from bytes, and the log lines of one level.
#include "s_tnewresourcedata.h"
#include "s_tpacketdescription.h"
#include "s_tresourcedata.h"
#include "s_tresourcepacket.h"
#include "tloglevellines.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QStringList>

#include <random>

namespace PacketTesting {
// size bytes that differ from packet to packet and within one (a seeded generator).
inline QByteArray Data(qint64 size, quint32 seed = 1)
{
    QByteArray out(int(size), Qt::Uninitialized);
    std::mt19937 random(seed);
    for (int i = 0; i < out.size(); ++i) out[i] = char(random() & 0xFF);
    return out;
}

inline QByteArray Md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

inline s_TPacketDescription Describe(const QByteArray& bytes, quint32 resID = 77, quint32 type = 1)
{
    s_TPacketDescription d;
    d.m_md5 = Md5(bytes);
    d.m_dataSize = quint32(bytes.size());
    d.m_resID = resID;
    d.m_type = type;
    return d;
}

inline s_TPacketDescription FromMessage(const S_TNewResourceData& message)
{
    s_TPacketDescription d;
    d.m_md5 = message.m_md5;
    d.m_dataSize = message.m_dataSize;
    d.m_resID = message.m_resID;
    d.m_type = message.m_type;
    return d;
}

inline S_TNewResourceData ToMessage(const s_TPacketDescription& d)
{
    S_TNewResourceData message;
    message.m_md5 = d.m_md5;
    message.m_dataSize = d.m_dataSize;
    message.m_resID = d.m_resID;
    message.m_type = quint8(d.m_type);
    return message;
}

inline S_TResourceData Message(quint32 index, const QByteArray& payload, quint32 resID = 77)
{
    S_TResourceData message;
    message.m_buff = payload;
    message.m_resID = resID;
    message.m_packetIndex = index;
    return message;
}

inline S_TResourceData Message(const s_TResourcePacket& packet, quint32 resID = 77)
{
    return Message(packet.m_index, packet.m_data, resID);
}

// Packet i of the bytes by the packet rule, as a message.
inline S_TResourceData PacketOf(const QByteArray& bytes, quint32 index, quint32 resID = 77)
{
    return Message(index, bytes.mid(int(s_TResourcePacket::OffsetOf(index)), int(s_TResourcePacket::kPayloadSize)),
                   resID);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The "LEVEL text" lines logged since the last call that start with the prefix.
inline QStringList TakeLines(const QString& prefix = QString())
{
    QStringList out;
    for (const QString& line : TestLogLines::TakeLevelAndText())
        if (line.startsWith(prefix)) out << line;
    return out;
}
}  // namespace PacketTesting
