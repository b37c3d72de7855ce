/*
 * Relays packets out of the receive buffer while it is still filling, with one cursor per user in
 * m_next. A cursor moves only when a packet is handed out, so a refused call can be repeated once
 * that packet has arrived.
 */
#include "c_tresourcepacketdispatcher.h"

C_TResourcePacketDispatcher::C_TResourcePacketDispatcher(const s_TPacketDescription& description)
    : C_TResourceUnPacketizer(description, true)
{
}

bool C_TResourcePacketDispatcher::GetNextPacketFor(s_TResourcePacket& packet, quint32 user)
{
    auto it = m_next.find(user);
    if (it == m_next.end()) it = m_next.insert(user, 0);
    const qint64 next = it.value();
    if (next < 0 || next >= GetPacketCount()) return false;
    const quint32 index = quint32(next);
    if (Missing().IsMissing(index)) return false;
    const qint64 offset = s_TResourcePacket::OffsetOf(index);
    packet.m_index = index;
    packet.m_data = Buffer().mid(int(offset), int(s_TResourcePacket::kPayloadSize));
    it.value() = next + 1;
    return true;
}

bool C_TResourcePacketDispatcher::IsCompleteFor(quint32 user)
{
    // Looks up without inserting: even with zero packets, a user is complete only after a first
    // GetNextPacketFor.
    const auto it = m_next.constFind(user);
    return it != m_next.constEnd() && it.value() >= GetPacketCount();
}

void C_TResourcePacketDispatcher::Reset()
{
    C_TResourceUnPacketizer::Reset();
    m_next.clear();
}
