/*
 * Cuts one starting range into smaller ones as packets arrive; ranges are split or erased, never
 * merged. Remove and both queries go through Find, where end() means the index lies in no range.
 */
#include "c_tmissingpackets.h"

C_TMissingPackets::C_TMissingPackets(quint32 packetCount) : m_packetCount(packetCount)
{
    m_ranges.emplace(0u, packetCount);
}

std::map<quint32, quint32>::const_iterator C_TMissingPackets::Find(quint32 index) const
{
    // Ranges are disjoint, so only the last one starting at or before the index can hold it;
    // begin() here means there is none.
    auto it = m_ranges.upper_bound(index);
    if (it == m_ranges.begin()) return m_ranges.end();
    --it;
    // A range of 0 packets holds nothing.
    if (quint64(index) < quint64(it->first) + it->second) return it;
    return m_ranges.end();
}

bool C_TMissingPackets::IsMissing(quint32 index) const
{
    if (index >= m_packetCount) return true;
    return Find(index) != m_ranges.end();
}

bool C_TMissingPackets::HasPacket(quint32 index) const
{
    return index < m_packetCount && Find(index) == m_ranges.end();
}

bool C_TMissingPackets::GetFirstRange(quint32& first, quint32& count) const
{
    if (m_ranges.empty()) return false;
    first = m_ranges.begin()->first;
    count = m_ranges.begin()->second;
    return true;
}

bool C_TMissingPackets::Remove(quint32 index)
{
    const auto found = Find(index);
    if (found == m_ranges.end()) return false;
    const quint32 first = found->first;
    const quint32 count = found->second;
    // `next` is the range after the one split, the hint for both parts left of it.
    const auto next = m_ranges.erase(found);
    if (index > first) m_ranges.emplace_hint(next, first, index - first);
    // Removing 4 from (0, 10) leaves (0, 4) and 0 + 10 - 4 - 1 = 5 packets from 5.
    const quint32 after = first + count - index - 1;
    if (after > 0) m_ranges.emplace_hint(next, index + 1, after);
    return true;
}
