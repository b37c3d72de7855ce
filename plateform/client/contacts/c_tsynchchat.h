#pragma once
#include "i_tserialize.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// A room chat as it travels in ALL_CHAT: a u16 count, then per entry, oldest first, the
// sender (u64), the time (i64 ms since the epoch, UTC), the zone (u8) and the UTF-8 text
// (u16 length and bytes). Little-endian.
class C_TSynchChat : public I_TSerialize
{
public:
    struct S_TEntry
    {
        quint64 m_uid = 0;
        qint64 m_time = 0;  // ms since the epoch, UTC
        quint8 m_zone = 0;
        QByteArray m_text;  // UTF-8
    };
    // Bytes of an entry before its text.
    static constexpr int kEntryHeaderSize = 19;
    // What a u16 can count or measure.
    static constexpr int kMaxEntries = 0xFFFF;
    static constexpr int kMaxTextBytes = 0xFFFF;

    // The newest kMaxEntries entries, each text cut to kMaxTextBytes at a character boundary:
    // a wrapped count or length would make every reader misread the rest.
    QByteArray Serialize() const override;
    quint32 GetSerializedSize() const override;
    // Keeps the entries read before a fault (false then); reserves nothing from the count.
    bool Deserialize(const QByteArray& bytes) override;
    I_TSerialize* Clone() const override { return new C_TSynchChat(*this); }

    void Append(const S_TEntry& entry) { m_entries.append(entry); }
    const QList<S_TEntry>& GetEntries() const { return m_entries; }
    int GetCount() const { return m_entries.size(); }

private:
    // The entries that go into the blob, with their texts as written.
    int FirstWritten() const;
    static QByteArray WrittenText(const QByteArray& text);

    QList<S_TEntry> m_entries;  // oldest first
};
