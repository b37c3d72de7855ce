/*
 * Passes packets through a bounded queue to several receivers without keeping the whole data.
 * GetMissing names the range to request next, AddPacket checks and queues what arrives, and
 * GetNextPacketFor hands it out. m_missing holds, per user, the packets not yet handed to that
 * user; a queued packet is dropped once no receiver lacks it.
 */
#include "c_tresourcestreamer.h"

#include "s_tresourcedata.h"
#include "tlog.h"

C_TResourceStreamer::C_TResourceStreamer(const s_TPacketDescription& description)
    : m_description(description), m_packetCount(s_TResourcePacket::CountFor(description.m_dataSize))
{
}

bool C_TResourceStreamer::AddPacket(const S_TResourceData* packet)
{
    if (!packet) return false;
    const quint32 index = packet->m_packetIndex;
    const quint32 length = quint32(packet->m_buff.size());
    const quint32 count = quint32(m_packetCount);
    const quint32 rest = m_description.m_dataSize % s_TResourcePacket::kPayloadSize;
    // With a count of 0 every index is refused here, so count - 1 below cannot wrap.
    if (index >= count) {
        TLOG_ERROR(QStringLiteral("C_TResourceStreamer::AddPacket Index overflow ") + QString::number(index));
        m_state = kCorrupt;
        return false;
    }
    const bool last = index == count - 1;
    // A rest of 0 means the data ends on a packet boundary, so the last packet must be full too.
    const quint32 expected = (last && rest != 0) ? rest : s_TResourcePacket::kPayloadSize;
    if (length != expected) {
        TLOG_ERROR(QStringLiteral("C_TResourceStreamer::AddPacket buffer bad size ") + QString::number(length));
        m_state = kCorrupt;
        return false;
    }
    s_TResourcePacket kept;
    kept.m_index = index;
    kept.m_data = packet->m_buff;
    m_pending.push_back(kept);
    return true;
}

void C_TResourceStreamer::AddReceiver(quint32 user)
{
    if (m_receivers.contains(user)) return;
    m_receivers << user;
    // A late joiner also lacks packets already dropped from the queue; GetMissing asks for them
    // again once this user heads the list.
    if (!m_missing.contains(user)) m_missing.insert(user, C_TMissingPackets(quint32(m_packetCount)));
}

void C_TResourceStreamer::RemoveReceiver(quint32 user)
{
    m_receivers.removeAll(user);
    m_missing.remove(user);
}

bool C_TResourceStreamer::Lacks(quint32 user, quint32 index) const
{
    const auto it = m_missing.constFind(user);
    return it != m_missing.constEnd() && it.value().IsMissing(index);
}

bool C_TResourceStreamer::OtherLacks(quint32 user, quint32 index) const
{
    for (quint32 other : m_receivers)
        if (other != user && Lacks(other, index)) return true;
    return false;
}

bool C_TResourceStreamer::GetNextPacketFor(s_TResourcePacket& packet, quint32 user)
{
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const quint32 index = it->m_index;
        if (Lacks(user, index)) {
            m_missing[user].Remove(index);
            // Copied before the erase, which invalidates the iterator.
            packet = *it;
            if (!OtherLacks(user, index)) m_pending.erase(it);
            return true;
        }
        // Nobody needs a packet the asker already holds and no other receiver lacks.
        if (OtherLacks(user, index))
            ++it;
        else
            it = m_pending.erase(it);
    }
    return false;
}

bool C_TResourceStreamer::IsCompleteFor(quint32 user)
{
    const auto it = m_missing.constFind(user);
    // GetMissing removes finished receivers, so a user without an entry must count as complete; so
    // does one never added.
    return it == m_missing.constEnd() || it.value().IsEmpty();
}

bool C_TResourceStreamer::GetMissing(quint32& first, quint32& count)
{
    if (m_receivers.isEmpty()) return false;
    const int pending = int(m_pending.size());
    if (pending >= kMaxPending) return false;
    while (m_missing.value(m_receivers.first()).IsEmpty()) {
        RemoveReceiver(m_receivers.first());
        if (m_receivers.isEmpty()) return false;
    }
    quint32 rangeFirst = 0;
    quint32 rangeCount = 0;
    m_missing[m_receivers.first()].GetFirstRange(rangeFirst, rangeCount);
    // Capped to the free room: with 25 packets missing from 40 and 10 places free, the request is
    // 40 to 49.
    rangeCount = qMin<quint32>(rangeCount, quint32(kMaxPending - pending));
    // The same range is not requested twice in a row; false here does not mean that nothing is
    // missing.
    if (rangeFirst == m_lastFirst && rangeCount == m_lastCount) return false;
    m_lastFirst = rangeFirst;
    m_lastCount = rangeCount;
    first = rangeFirst;
    count = rangeCount;
    return rangeCount > 0;
}

void C_TResourceStreamer::Reset()
{
    // A count of 0 matches no real range, so the first request after a reset goes through.
    m_lastFirst = 0;
    m_lastCount = 0;
    for (quint32 user : m_receivers) m_missing.insert(user, C_TMissingPackets(quint32(m_packetCount)));
}
