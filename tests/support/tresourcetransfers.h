#pragma once
// The channel-4 messages another user's client sends for a picture, built for a receiver under
// test: the announcement of its data, the data's RESOURCE_DATA packets and its preview.
#include "c_tresourcepacketizer.h"
#include "s_tnewresourcedata.h"
#include "s_tresourcedata.h"
#include "s_ttexturebuffer.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <memory>

namespace ResourceTransfers {

inline QByteArray Md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

inline std::unique_ptr<S_TNewResourceData> Announce(quint32 id, const QByteArray& data, quint8 type = 0)
{
    auto message = std::make_unique<S_TNewResourceData>();
    message->m_resID = id;
    message->m_dataSize = quint32(data.size());
    message->m_type = type;
    message->m_md5 = Md5(data);
    return message;
}

// Every packet of the data, in order, cut as the owner's packetizer cuts it.
inline QList<std::shared_ptr<S_TResourceData>> Packets(quint32 id, const QByteArray& data)
{
    QList<std::shared_ptr<S_TResourceData>> out;
    C_TResourcePacketizer source(id, data);
    s_TResourcePacket packet;
    while (source.GetNextPacket(packet)) {
        auto message = std::make_shared<S_TResourceData>();
        message->m_resID = id;
        message->m_packetIndex = packet.m_index;
        message->m_buff = packet.m_data;
        out << message;
    }
    return out;
}

inline std::unique_ptr<S_TTextureBuffer> Preview(quint32 id, const QByteArray& bytes, bool fullRes = false)
{
    auto message = std::make_unique<S_TTextureBuffer>();
    message->m_resID = id;
    message->m_buff = bytes;
    message->m_fullRes = fullRes;
    return message;
}

// The announcement and every packet handed to a receiver.
template <class T_Receiver>
void Deliver(T_Receiver& receiver, quint32 id, const QByteArray& data)
{
    receiver.ReceiveMessage(Announce(id, data).get());
    for (const auto& packet : Packets(id, data)) receiver.ReceiveMessage(packet.get());
}

}  // namespace ResourceTransfers
