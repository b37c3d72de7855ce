#pragma once
#include <QtGlobal>

#include <map>

// The packets of a transfer still missing: disjoint ranges (first index, count), ascending.
// It starts as the single range [0, packet count); with no packets that is the range (0, 0),
// which nothing removes. Kept in a map by first index, so Remove costs log(ranges) whatever
// the order packets arrive in.
class C_TMissingPackets
{
public:
    explicit C_TMissingPackets(quint32 packetCount = 0);

    // True outside [0, count) or inside a range.
    bool IsMissing(quint32 index) const;
    // True inside [0, count) and in no range.
    bool HasPacket(quint32 index) const;
    // False when no range is left.
    bool GetFirstRange(quint32& first, quint32& count) const;
    // Takes the index out of its range; false when it was in none.
    bool Remove(quint32 index);
    bool IsEmpty() const { return m_ranges.empty(); }
    quint32 GetPacketCount() const { return m_packetCount; }
    int GetRangeCount() const { return int(m_ranges.size()); }

private:
    // The range holding index, or end().
    std::map<quint32, quint32>::const_iterator Find(quint32 index) const;

    quint32 m_packetCount = 0;
    std::map<quint32, quint32> m_ranges;  // first index -> count
};
