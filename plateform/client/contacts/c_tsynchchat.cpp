/*
 * Packs a list of chat lines into one block of bytes and reads such a block back. FirstWritten and
 * WrittenText decide which entries and how much of each text go in; GetSerializedSize and
 * Serialize both rely on them, so the announced size and the bytes agree.
 */
#include "c_tsynchchat.h"

#include "tlog.h"
#include "tprotocolfields.h"

int C_TSynchChat::FirstWritten() const
{
    // With 65540 entries this gives 5: entries 0 to 4, the oldest, are left out.
    return m_entries.size() > kMaxEntries ? m_entries.size() - kMaxEntries : 0;
}

QByteArray C_TSynchChat::WrittenText(const QByteArray& text)
{
    if (text.size() <= kMaxTextBytes) return text;
    // This index is the first byte that would be cut off. If a two-byte character occupies bytes
    // 65534 and 65535, end steps back to 65534 and the whole character is dropped.
    int end = kMaxTextBytes;
    // Back off continuation bytes (10xxxxxx) so the cut falls before a character's first byte.
    while (end > 0 && (static_cast<quint8>(text.at(end)) & 0xC0) == 0x80) --end;
    return text.left(end);
}

quint32 C_TSynchChat::GetSerializedSize() const
{
    quint32 size = 2;
    for (int i = FirstWritten(); i < m_entries.size(); ++i)
        size += kEntryHeaderSize + static_cast<quint32>(WrittenText(m_entries[i].m_text).size());
    return size;
}

QByteArray C_TSynchChat::Serialize() const
{
    const int first = FirstWritten();
    if (first > 0)
        TLOG_WARNING(QStringLiteral("C_TSynchChat::Serialize() > ") + QString::number(m_entries.size()) +
                     QStringLiteral(" lines, only the newest ") + QString::number(kMaxEntries) + QStringLiteral(" are sent"));
    QList<QByteArray> texts;
    int size = 2;
    for (int i = first; i < m_entries.size(); ++i) {
        texts.append(WrittenText(m_entries[i].m_text));
        if (texts.last().size() != m_entries[i].m_text.size())
            TLOG_WARNING(QStringLiteral("C_TSynchChat::Serialize() > a line of ") + QString::number(m_entries[i].m_text.size()) +
                         QStringLiteral(" bytes is cut to ") + QString::number(texts.last().size()));
        size += kEntryHeaderSize + texts.last().size();
    }
    // The size has to be exact, since the bytes start uninitialized and the writer fills them all:
    // one entry with a text of 5 bytes takes 2 + 19 + 5 = 26.
    QByteArray bytes(size, Qt::Uninitialized);
    S_TFieldWriter writer(bytes, 0);
    writer.U16(static_cast<quint16>(texts.size()));
    for (int i = first; i < m_entries.size(); ++i) {
        const S_TEntry& entry = m_entries[i];
        writer.U64(entry.m_uid);
        writer.I64(entry.m_time);
        writer.U8(entry.m_zone);
        // texts starts at the first written entry, hence the shifted index.
        writer.Buffer(texts[i - first]);
    }
    return bytes;
}

bool C_TSynchChat::Deserialize(const QByteArray& bytes)
{
    m_entries.clear();
    S_TFieldReader reader(bytes, 0);
    quint16 count = 0;
    reader.U16(count);
    if (reader.Failed()) return false;
    for (int i = 0; i < count; ++i) {
        // A count larger than the data allows ends here, with the entries read so far kept.
        if (!reader.Has(kEntryHeaderSize)) return false;
        S_TEntry entry;
        reader.U64(entry.m_uid);
        reader.I64(entry.m_time);
        reader.U8(entry.m_zone);
        reader.Buffer(entry.m_text);
        m_entries.append(entry);
    }
    return true;
}
